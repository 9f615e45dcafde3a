#pragma once

#include "core/messages.h"
#include "core/problem.h"
#include "core/settings.h"
#include "store/folderlock.h"

#include <QDir>
#include <QString>

#include <memory>
#include <optional>

namespace store {
struct LegacyNameReport;
} // namespace store

namespace core {

// The hidden file that marks a data folder as open in a Velunka.
extern const QString kLockFileName;

// The per-user data folder: $XDG_DATA_HOME/velunka, by default
// ~/.local/share/velunka.
QString userDataFolder();

// A folder in use already: it holds a row file (under either of its names)
// or the settings file.
bool isDataFolder(const QDir& dir);

// The data folder: the one given; without one, the current folder when it is
// a data folder; otherwise the per-user folder.
struct FolderChoice
{
    QString path;
    bool perUser = false;
};
FolderChoice chooseDataFolder(const QString& given, const QDir& current);

// Takes the folder for a command that writes it (import, undo, sort). A folder
// open in another Velunka (the command is run again once it is closed), one
// that cannot be written, or one with something other than a file at the
// lock file's name is refused after telling the user, and nothing in it is
// touched. The lock is never taken over from a live holder, however old; one
// left by a process that died, or on another machine, is.
std::unique_ptr<store::FolderLock> lockDataFolder(const QDir& dir, Messages& messages);

// Writes the ten sample row files into a folder that holds none. Never
// replaces a file. The problem, when not all ten could be written (then none is).
std::optional<Problem> seedSampleData(const QDir& dir);

// Tells the user, in one message, what giving the old row file names their
// proper ones did. Says nothing when there was nothing to do.
void reportLegacyNames(const QDir& dir, const store::LegacyNameReport& report, Messages& messages);

// A data folder ready for the window, held for this process while the object lives.
struct OpenedFolder
{
    QDir dir;
    std::unique_ptr<store::FolderLock> lock; // none for a read-only folder
    // Nobody may write the folder (a read-only medium or mount, no write
    // permission), or its disk has no room for the lock file: it opens
    // without a lock, for browsing and searching.
    bool readOnly = false;
    store::Fault whyReadOnly; // what the system said
};

// Everything before the window: choose the folder, check it, lock it, put
// old row file names right, and fill a new per-user folder with the sample.
// Returns nothing after telling the user why there will be no window.
std::optional<OpenedFolder> openDataFolder(const QString& given, const QDir& current, Messages& messages);

} // namespace core
