#pragma once

#include "search/searchmodes.h"
#include "store/rowfile.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

// The searches over the row files, and finding the person of a result again.
namespace search {

// What a search found, and what it has to tell the user (title 検索).
struct SearchOutcome
{
    QStringList names; // the result list: trimmed names, in the order found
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

// A row file that could not be read, and why.
struct Unreadable
{
    QString fileName;
    QString reason;
};

// The last row file, in the fixed order, that holds a person of this name;
// -1 when none does. Files that cannot be read are added to *unreadable.
int lastRowFileHolding(const QDir& dir, const QString& name, QList<Unreadable>* unreadable);

// The first whole record of a row file whose trimmed name is `name`.
struct ResultRecord
{
    store::RecordNumber n = 0; // 0: none
    QByteArray bytes;
    QString error;
};
ResultRecord findResultRecord(const QString& path, const QString& name);

} // namespace search
