#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>

namespace store {

// Record numbers count from 1. They are 64-bit, so a row file longer than
// 32,767 records is read and written like any other.
using RecordNumber = qint64;

// A row file opened for record access: numbered 638-byte records, read and
// written by offset. The file is closed when the object goes away.
class RowFile
{
public:
    enum class Mode { Read, ReadWrite };

    explicit RowFile(const QString& path);

    // Opens the file; a file that does not exist is created, empty, and stays.
    // The end-of-file condition is clear afterwards, also for an empty file.
    bool open(Mode mode = Mode::Read);
    void close();

    // The end-of-file condition: set by a read that did not find the whole
    // record it asked for, cleared by one that did.
    bool atEnd() const { return m_atEnd; }

    // Record n (n >= 1). Bytes the file does not hold read as zero bytes.
    QByteArray readRecord(RecordNumber n);

    // Writes 638 bytes at (n - 1) * 638; every other byte stays as it was.
    // Refuses a record the file does not hold at all (the file is gone or
    // was cut short since it was read).
    bool writeRecord(RecordNumber n, QByteArrayView form);

    // Set after a failed open, read or write.
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString path() const { return m_file.fileName(); }

private:
    QFile m_file;
    bool m_atEnd = false;
    RecordNumber m_next = 1; // the record the file position stands at
    QString m_error;
};

// A whole row file as registration and deletion rewrite it: its whole records
// and whatever bytes follow the last of them (a file changed by hand).
struct RowFileContents
{
    QList<QByteArray> records;
    QByteArray tail;
};

// Reads every whole record of the file (creating a missing file, empty).
std::optional<RowFileContents> readRowFile(const QString& path, QString* error = nullptr);

// Replaces the file's content at once: either the file holds all of content,
// or it keeps its old bytes and the call returns false with *error set.
bool replaceRowFile(const QString& path, QByteArrayView content, QString* error = nullptr);

} // namespace store
