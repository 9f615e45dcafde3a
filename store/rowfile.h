#pragma once

#include "store/personrecord.h"
#include "store/safefile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <span>

namespace store {

// How far a walk reads ahead: whole records, about 256 KiB.
constexpr qsizetype kReadAheadRecords = 411;

// Record numbers count from 1. They are 64-bit, so a row file longer than
// 32,767 records is read and written like any other.
using RecordNumber = qint64;

// A row file opened for record access: numbered 638-byte records, read by
// offset. The file is closed when the object goes away.
class RowFile
{
public:
    explicit RowFile(const QString& path);

    // Opens the file; a file that does not exist is created, empty, and stays.
    // A symlink to nothing reads as an empty file, and nothing is made.
    // Anything but a regular file (a FIFO, a device, a folder) is refused at
    // once, never waited on. The end-of-file condition is clear afterwards,
    // also for an empty file.
    bool open();
    void close();

    // The end-of-file condition: set by a read that did not find the whole
    // record it asked for, cleared by one that did.
    bool atEnd() const { return m_atEnd; }

    // Record n (n >= 1). Bytes the file does not hold read as zero bytes.
    QByteArray readRecord(RecordNumber n);

    // The same, as a view that stays valid until the next read, write or
    // close. The file is read ahead in large blocks, so a walk from record 1
    // costs one read call for every few hundred records and copies nothing.
    QByteArrayView readRecordView(RecordNumber n)
    {
        const qint64 offset = (n - 1) * kRecordSize;
        if (offset < m_blockStart || offset + kRecordSize > m_blockStart + m_blockFill)
            return readAheadRecord(n);
        m_atEnd = false;
        return QByteArrayView(m_block.constData() + (offset - m_blockStart), kRecordSize);
    }

    // The size of the open file, as the system gives it now.
    qint64 size() const { return m_file.isOpen() ? m_file.size() : 0; }

    // Copies the given fields of records first, first + 1, ... (at most
    // count of them, and only records the file holds whole) to `to`, each
    // record's fields one after the other in the order given. The file is
    // read a block at a time into the read-ahead block and only the fields'
    // bytes are copied from there. Returns fewer records than asked where
    // the file ends or a read failed; what remains is then read with
    // readRecordView, which takes the file as it is now and keeps the failure.
    qsizetype copyFieldsRead(RecordNumber first, qsizetype count, std::span<const Field> fields, char* to);

    // Set after a failed open or read.
    bool hasError() const { return !m_fault.isNone(); }
    Fault fault() const { return m_fault; }
    QString path() const { return m_path; }

private:
    QByteArrayView readAheadRecord(RecordNumber n);
    void readAheadFrom(qint64 offset);

    QString m_path;
    QFile m_file;
    bool m_atEnd = false;
    Fault m_fault;

    // The bytes read ahead: the file's bytes from m_blockStart on, m_blockFill
    // of them (fewer than the block's size where the file ended).
    QByteArray m_block;
    qint64 m_blockStart = 0;
    qsizetype m_blockFill = 0;
    // A record the file holds only in part (or not at all), filled up with zero bytes.
    QByteArray m_shortRecord;
};

// Replaces the file's content at once through a ReplacementFile: either the
// file holds all of content, or it keeps its old bytes and the call returns
// false with *fault set (or, when only the folder could not be synced after
// the rename, holds the new content and returns false). *status tells which.
// The old content is kept by keeper, where there is one. Also for settei.txt.
bool replaceRowFile(const QString& path, QByteArrayView content, Fault* fault = nullptr,
                    ReplacementFile::Status* status = nullptr, std::unique_ptr<VersionKeeper> keeper = nullptr);

} // namespace store
