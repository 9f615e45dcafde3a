#pragma once

#include "store/recordform.h"
#include "store/rowfile.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <span>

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

// Closes a walked file: false when it could not be read, with the reason in *fault.
inline bool closeWalked(RowFile& file, Fault* fault)
{
    file.close();
    if (file.hasError()) {
        *fault = file.fault();
        return false;
    }
    return true;
}

// Reads the row file at path record by record from record 1 (a missing file
// is created empty) and hands each read to visit(record, number), until visit
// returns true or the file ends. Returns false when the file could not be
// opened or read, with the reason in *fault.
template <typename Visit>
bool walkRowFile(const QString& path, Visit visit, Fault* fault, WalkReads reads = WalkReads::WholeRecords)
{
    RowFile file(path);
    if (file.open())
        walkRecordsFrom(file, 1, visit, reads);
    return closeWalked(file, fault);
}

// A walk (see walkRowFile) that hands visit(fields, number) only the
// given fields of each record, one after the other in the order given, each
// as wide as the record form makes it. The file is read a block at a time
// and only those bytes are copied (RowFile::copyFieldsRead), a block's worth
// at a time, into room that stays in the processor's cache; the rest (a
// record the file holds in part, what could not be read) as the file holds
// it now.
template <typename Visit>
bool walkRowFileFields(const QString& path, std::span<const Field> fields, Visit visit, Fault* fault,
                       WalkReads reads = WalkReads::WholeRecords)
{
    const qsizetype width = fieldsWidth(fields);
    RowFile file(path);
    if (!file.open())
        return closeWalked(file, fault);
    QByteArray packed(kReadAheadRecords * width, Qt::Uninitialized);
    RecordNumber n = 1;
    for (qsizetype copied = kReadAheadRecords; copied == kReadAheadRecords; n += copied) {
        copied = file.copyFieldsRead(n, kReadAheadRecords, fields, packed.data());
        for (qsizetype i = 0; i < copied; ++i) {
            if (visit(QByteArrayView(packed).sliced(i * width, width), n + i))
                return closeWalked(file, fault);
        }
    }
    const auto visitFields = [&](QByteArrayView record, RecordNumber number) {
        char* to = packed.data();
        for (const Field field : fields) {
            const QByteArrayView bytes = fieldBytes(record, field);
            std::copy(bytes.begin(), bytes.end(), to);
            to += bytes.size();
        }
        return visit(QByteArrayView(packed).first(width), number);
    };
    walkRecordsFrom(file, n, visitFields, reads);
    return closeWalked(file, fault);
}

} // namespace store
