#pragma once

#include "store/personrecord.h"
#include "store/rowfile.h"

#include <QDir>
#include <QList>
#include <QString>

#include <functional>

// What a look over a data folder finds wrong: anything that costs the user a
// person the window cannot show or find, and what a killed save left behind.
// It reads only.
namespace store {

struct Finding
{
    // A folder may have a finding for nearly every record: a finding is
    // kept small.
    enum class Kind : quint8 {
        Unreadable,    // the row file could not be read (fault)
        TornTail,      // the file ends inside record n (other: how many bytes of it are there)
        EmptyName,     // record n has a name of spaces only
        NulName,       // record n's name begins with a zero byte
        BadBytes,      // record n has bytes CP932 cannot read in field
        Misfiled,      // record n's reading belongs to row file other
        DuplicateName, // record n has the name of record other: two persons, or one typed twice
        Leftover,      // a temporary file a killed save left (name)
    };
    Kind kind = Kind::Unreadable;
    Field field = Field::Namae; // BadBytes
    int rowFile = -1;           // the row file, -1 for Leftover
    RecordNumber n = 0;         // the record, from 1
    QString name;               // the record's name, trimmed; Leftover: the file's name
    qint64 other = 0;           // Misfiled: a row file index; DuplicateName: a record number; TornTail: bytes
    Fault fault;                // Unreadable
};

// Looks over the ten row files of dir (under either of their names) and the
// folder itself, row file by row file in their order, record by record.
QList<Finding> checkFolder(const QDir& dir);

// The same, handing what it finds to take as it goes: what each row file
// holds wrong, in their order, then the folder's leftovers, each in one call
// on the calling thread. take returns false to stop the look there.
void checkFolder(const QDir& dir, const std::function<bool(QList<Finding>&&)>& take);

} // namespace store
