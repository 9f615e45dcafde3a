#pragma once

#include "store/personrecord.h"
#include "store/rowfile.h"

#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a look over a data folder finds wrong: anything that costs the user a
// person the window cannot show or find, years that cannot both be right,
// and what a killed save left behind. It reads only.
namespace store {

struct Finding
{
    enum class Kind : quint8 {
        Unreadable,     // the row file could not be read (fault); rowFile -1: the history folder (name)
        TornTail,       // the file ends inside record n (other: how many bytes of it are there)
        EmptyName,      // record n has a name of spaces only
        NulName,        // record n's name begins with a zero byte
        BadBytes,       // record n has bytes CP932 cannot read in field
        Misfiled,       // record n's reading belongs to row file other
        NoRowReading,   // record n's reading begins with a character no row file is for (texts: the reading)
        DiedBeforeBorn, // record n's 没年 is a year before its 生年 (texts: 生年, 没年)
        DuplicateName,  // record n has the name of record other: two persons, or one typed twice
        Leftover,       // a temporary file a killed save left (name; in the history folder, after its name and /)
        More,           // the row file has other findings of kind `of`, beyond those listed
        TooManyNames,   // record n has one name more than are compared: from it on, names are not
    };
    Kind kind = Kind::Unreadable;
    Kind of = Kind::Unreadable; // More
    Field field = Field::Namae; // BadBytes
    int rowFile = -1;           // the row file; -1 for Leftover and for the history folder
    RecordNumber n = 0;         // the record, from 1
    QString name;               // the record's name, trimmed; Leftover: the file's; history folder: its name
    qint64 other = 0;           // Misfiled: a row file index; DuplicateName: a record number; TornTail: bytes;
                                // More: how many; TooManyNames: how many names are compared
    Fault fault;                // Unreadable
    QStringList texts;          // NoRowReading, DiedBeforeBorn: the fields told of, trimmed
};

// How much one look keeps of a row file, so that its memory does not grow
// with what the file holds: a few findings of each kind are listed and the
// rest counted, and only so many different names are compared, far more than
// a row file the window can use holds.
struct CheckLimits
{
    qint64 listedPerKind = 100;
    qint64 namesCompared = 1000000;
};

// Looks over the ten row files of dir (under either of their names), the
// folder itself and its history folder, row file by row file in their order,
// record by record.
QList<Finding> checkFolder(const QDir& dir, const CheckLimits& limits = {});

// The same, handing what it finds to take as it goes: what each row file
// holds wrong, in their order, then the leftovers of the folder and of its
// history folder, each in one call on the calling thread. take returns false
// to stop the look there.
void checkFolder(const QDir& dir, const std::function<bool(QList<Finding>&&)>& take, const CheckLimits& limits = {});

} // namespace store
