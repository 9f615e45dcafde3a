#pragma once

#include "store/fault.h"
#include "store/rowfiles.h"
#include "store/safefile.h"

#include <QDir>
#include <QStringList>

#include <array>
#include <optional>

// The note an import leaves in the data folder while it puts its ten row
// files in place, one rename at a time. A kill between two renames leaves a
// folder in which some row files hold the table and some their old bytes;
// the note tells which, so that the next look at the folder can say so.
namespace store {

// What an import is about to do to each row file: the file that stands
// there now, and the new file that is to take its name.
struct ImportPlan
{
    std::array<FileIdentity, kRowFileCount> before;
    std::array<FileIdentity, kRowFileCount> after;
};

// Writes the note, synced, before the first rename. False, with *fault,
// when it could not be written: then the import must not go ahead.
bool writeImportNote(const QDir& dir, const ImportPlan& plan, Fault* fault);

// Removes the note once every row file has its new content. Never fails:
// a note left is looked at again, and dropped, by whoever reads it next.
void dropImportNote(const QDir& dir);

// An import that did not finish, as the row files stand now.
struct UnfinishedImport
{
    QStringList fromTable;    // row files that hold the table
    QStringList old;          // row files that still hold what they held before
    QStringList changedSince; // row files changed again after the import
};

// The unfinished import the folder's note tells of. Nothing when there is no
// note, or when it no longer matters: no row file is left with its old
// content (the import is as good as done), or none holds the table any more
// (it was taken back). An unreadable note says so in *fault.
std::optional<UnfinishedImport> readImportNote(const QDir& dir, Fault* fault = nullptr);

} // namespace store
