#include "store/rowfile.h"

#include "store/safefile.h"

#include <algorithm>

namespace store {

namespace {

// How far a walk reads ahead: whole records, about 256 KiB.
constexpr qsizetype kReadAheadRecords = 411;

} // namespace

RowFile::RowFile(const QString& path) : m_path(path) {}

bool RowFile::open()
{
    m_fault = {};
    m_atEnd = false;
    m_blockFill = 0;
    // Unbuffered: the read-ahead block is the only buffer between the file and a walk.
    if (openRegularFile(m_file, m_path, QIODevice::ReadOnly | QIODevice::Unbuffered, true, &m_fault))
        return true;
    // A link to nothing reads as empty; what it names is never made.
    if (isDanglingLink(QFile::encodeName(m_path))) {
        m_fault = {};
        return true;
    }
    return false;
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
        errno = 0;
        const qint64 r = m_file.read(m_block.data() + m_blockFill, m_block.size() - m_blockFill);
        if (r < 0) {
            m_fault = Fault::lastSystemError();
            break;
        }
        if (r == 0)
            break;
        m_blockFill += r;
    }
}

bool replaceRowFile(const QString& path, QByteArrayView content, Fault* fault, ReplacementFile::Status* status)
{
    ReplacementFile file(path);
    bool ok = file.open(fault);
    if (ok && !writeAll(file.device(), content, fault))
        ok = false;
    else if (ok)
        ok = file.commit(fault);
    if (status)
        *status =
            ok || file.status() != ReplacementFile::Status::Done ? file.status() : ReplacementFile::Status::Failed;
    return ok;
}

} // namespace store
