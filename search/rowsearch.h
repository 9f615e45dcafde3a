#pragma once

#include "search/resultname.h"
#include "search/searchmodes.h"
#include "store/rowfile.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

// The searches over the row files, and finding the person of a result again.
namespace search {

// Where a person a search found is stored: the row file (its index in the
// table) and the record's number there.
struct Hit
{
    int rowFile = -1;
    store::RecordNumber record = 0;
};

// A row file a search could not read, and left out.
struct Unreadable
{
    QString fileName;
    store::Fault fault;
};

// What a search found.
struct SearchOutcome
{
    ResultNames names;            // the result list: the names found, in the order found
    QList<Hit> hits;              // for each name, the record it was read from
    QList<Unreadable> unreadable; // the row files left out, in their order
    bool readingRefused = false;  // the reading search: the first character selects no row file
    int rowFile = -1;             // the reading search: the row file it read (index into the table)
};

// Modes 2 to 8: every record of all ten row files, in their fixed order;
// each searched field that holds the text adds the record's name once.
SearchOutcome fieldSearch(const QDir& dir, SearchMode mode, const QString& text);

// Mode 1: the first character chooses one row file; the persons whose trimmed
// reading matches "text*" are listed.
SearchOutcome readingSearch(const QDir& dir, const QString& text);

} // namespace search
