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

// Reads the row file at path record by record from record 1 (a missing file
// is created empty) and hands each read to visit(record, number), until visit
// returns true or the file ends. Returns false when the file could not be
// opened or read, with the reason in *fault.
template <typename Visit>
bool walkRowFile(const QString& path, Visit visit, Fault* fault, WalkReads reads = WalkReads::WholeRecords)
{
    RowFile file(path);
    if (file.open()) {
        for (RecordNumber n = 1; !file.atEnd(); ++n) {
            const QByteArrayView record = file.readRecordView(n);
            if ((file.atEnd() && reads == WalkReads::WholeRecords) || visit(record, n))
                break;
        }
        file.close();
    }
    if (file.hasError()) {
        *fault = file.fault();
        return false;
    }
    return true;
}

} // namespace store
