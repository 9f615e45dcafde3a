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

// What a search found, and what it has to tell the user (title 検索).
struct SearchOutcome
{
    ResultNames names; // the result list: the names found, in the order found
    QList<Hit> hits;   // for each name, the record it was read from
    QString warning;   // names the row files that could not be read, left out
    QString notice;    // nothing found, or a reading the route table refuses
    int rowFile = -1;  // the reading search: the row file it read (index into the table)
};

// Modes 2 to 8: every record of all ten row files, in their fixed order;
// each searched field that holds the text adds the record's name once.
SearchOutcome fieldSearch(const QDir& dir, SearchMode mode, const QString& text);

// Mode 1: the first character chooses one row file; the persons whose trimmed
// reading matches "text*" are listed.
SearchOutcome readingSearch(const QDir& dir, const QString& text);

} // namespace search
