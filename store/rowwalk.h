#pragma once

#include "store/rowfile.h"

#include <QByteArrayView>
#include <QString>

namespace store {

// Which reads of a walk are handed on. A walk's last read finds the end of
// the file: zero bytes, or the rest of a record the file holds only in part,
// filled up with zero bytes. The searches test whole records only; the name
// list takes every read, that last one included.
enum class WalkReads { WholeRecords, All };

// A walk (see walkRowFile) of a file opened already, from record first on.
template <typename Visit> void walkRecordsFrom(RowFile& file, RecordNumber first, Visit visit, WalkReads reads)
{
    for (RecordNumber n = first;; ++n) {
        const QByteArrayView record = file.readRecordView(n);
        if ((file.atEnd() && reads == WalkReads::WholeRecords) || visit(record, n) || file.atEnd())
            break;
    }
}

// Closes a walked file: false when it could not be read, with the reason in *error.
inline bool closeWalked(RowFile& file, QString* error)
{
    file.close();
    if (file.hasError()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Reads the row file at path record by record from record 1 (a missing file
// is created empty) and hands each read to visit(record, number), until visit
// returns true or the file ends. Returns false when the file could not be
// opened or read, with the reason in *error.
template <typename Visit>
bool walkRowFile(const QString& path, Visit visit, QString* error, WalkReads reads = WalkReads::WholeRecords)
{
    RowFile file(path);
    if (file.open())
        walkRecordsFrom(file, 1, visit, reads);
    return closeWalked(file, error);
}

} // namespace store
