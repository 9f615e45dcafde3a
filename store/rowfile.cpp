#include "store/rowfile.h"

#include "store/safefile.h"

#include <algorithm>

namespace store {

namespace {

// How far a walk reads ahead: whole records, about 256 KiB.
constexpr qsizetype kReadAheadRecords = 411;

} // namespace

RowFile::RowFile(const QString& path) : m_path(path) {}

bool RowFile::open(Mode mode)
{
    m_error.clear();
    m_atEnd = false;
    m_blockFill = 0;
    // Unbuffered: the read-ahead block is the only buffer between the file and a walk.
    const QIODevice::OpenMode flags = mode == Mode::ReadWrite ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    return openRegularFile(m_file, m_path, flags | QIODevice::Unbuffered, true, &m_error);
}

void RowFile::close()
{
    m_file.close();
    m_blockFill = 0;
}

QByteArray RowFile::readRecord(RecordNumber n)
{
    return readRecordView(n).toByteArray();
}

// Record n when the block does not hold it: the block is filled from it on.
QByteArrayView RowFile::readAheadRecord(RecordNumber n)
{
    Q_ASSERT(n >= 1);
    const qint64 offset = (n - 1) * kRecordSize;
    readAheadFrom(offset);
    if (m_blockFill >= kRecordSize) {
        m_atEnd = false;
        return QByteArrayView(m_block.constData(), kRecordSize);
    }
    // The file ends inside the record or before it: what is there, then zero bytes.
    m_atEnd = true;
    m_shortRecord = QByteArray(kRecordSize, '\0');
    std::copy_n(m_block.constData(), m_blockFill, m_shortRecord.data());
    return m_shortRecord;
}

// Fills the block with the file's bytes from offset on, as many as the file
// holds up to the block's size. A read error is kept; the block then holds
// what was read before it.
void RowFile::readAheadFrom(qint64 offset)
{
    if (m_block.isEmpty())
        m_block = QByteArray(kReadAheadRecords * kRecordSize, Qt::Uninitialized);
    m_blockStart = offset;
    m_blockFill = 0;
    if (!m_file.isOpen() || (m_file.pos() != offset && !m_file.seek(offset)))
        return;
    while (m_blockFill < m_block.size()) {
        const qint64 r = m_file.read(m_block.data() + m_blockFill, m_block.size() - m_blockFill);
        if (r < 0) {
            m_error = m_file.errorString();
            break;
        }
        if (r == 0)
            break;
        m_blockFill += r;
    }
}

RowFileImage::RowFileImage(QByteArray bytes) : m_bytes(std::move(bytes)), m_records(m_bytes.size() / kRecordSize) {}

QByteArrayView RowFileImage::record(RecordNumber n) const
{
    Q_ASSERT(n >= 1 && n <= m_records);
    return QByteArrayView(m_bytes).sliced((n - 1) * kRecordSize, kRecordSize);
}

QByteArrayView RowFileImage::tail() const
{
    return QByteArrayView(m_bytes).sliced(m_records * kRecordSize);
}

void RowFileImage::insertRecord(qsizetype position, QByteArrayView form)
{
    Q_ASSERT(position >= 0 && position <= m_records && form.size() == kRecordSize);
    m_bytes.insert(position * kRecordSize, form);
    ++m_records;
}

void RowFileImage::removeRecord(RecordNumber n)
{
    Q_ASSERT(n >= 1 && n <= m_records);
    m_bytes.remove((n - 1) * kRecordSize, kRecordSize);
    --m_records;
}

void RowFileImage::removeTail()
{
    m_bytes.truncate(m_records * kRecordSize);
}

std::optional<RowFileImage> readRowFileImage(const QString& path, QString* error)
{
    RowFile file(path);
    QFile raw;
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!file.open())
        return fail(file.errorString());
    QString reason;
    if (!openRegularFile(raw, path, QIODevice::ReadOnly | QIODevice::Unbuffered, false, &reason))
        return fail(reason);
    // Read into room for the file and one record more, so that registration
    // puts its record in without moving the file to a larger array.
    QByteArray bytes(raw.size() + kRecordSize, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(bytes.size() * 2); // the file grew since its size was taken
        const qint64 r = raw.read(bytes.data() + got, bytes.size() - got);
        if (r < 0)
            return fail(raw.errorString());
        if (r == 0)
            break;
        got += r;
    }
    bytes.truncate(got); // keeps the room
    return RowFileImage(std::move(bytes));
}

bool replaceRowFile(const QString& path, QByteArrayView content, QString* error)
{
    ReplacementFile file(path);
    if (!file.open(error))
        return false;
    if (file.device().write(content.data(), content.size()) != content.size()) {
        if (error)
            *error = file.device().errorString();
        return false;
    }
    return file.commit(error);
}

} // namespace store
