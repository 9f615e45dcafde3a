#include "store/rowfile.h"

#include "store/recordform.h"
#include "store/safefile.h"

#include <algorithm>
#include <cstring>

namespace store {

namespace {

// Two copies of a size known when compiled, the second ending where the
// field ends: a few moves for a width between N and 2N, no call.
template <int N> inline void copyEnds(char* to, const char* from, int width)
{
    std::memcpy(to, from, N);
    std::memcpy(to + width - N, from + width - N, N);
}

// A copy of a field's bytes; for the widths most searched, of a size known
// when compiled, which is a few moves instead of a call.
inline void copyField(char* to, const char* from, int width)
{
    switch (width) {
    case 10:
        std::memcpy(to, from, 10);
        break;
    case 20:
        std::memcpy(to, from, 20);
        break;
    case 30:
        std::memcpy(to, from, 30);
        break;
    default:
        if (width >= 64 && width <= 128)
            copyEnds<64>(to, from, width);
        else if (width >= 32 && width < 64)
            copyEnds<32>(to, from, width);
        else
            std::memcpy(to, from, size_t(width));
        break;
    }
}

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

qsizetype RowFile::copyFieldsRead(RecordNumber first, qsizetype count, std::span<const Field> fields, char* to)
{
    Q_ASSERT(first >= 1);
    if (m_block.isEmpty())
        m_block = QByteArray(kReadAheadRecords * kRecordSize, Qt::Uninitialized);
    m_blockFill = 0; // the block is this copy's now
    if (!m_file.isOpen())
        return 0;
    qsizetype copied = 0;
    while (copied < count) {
        const qsizetype want = std::min<qsizetype>(count - copied, kReadAheadRecords) * kRecordSize;
        const qsizetype got = readFully(m_file.handle(), m_block.data(), want, (first - 1 + copied) * kRecordSize);
        const qsizetype records = got / kRecordSize;
        for (qsizetype i = 0; i < records; ++i) {
            for (const Field field : fields) {
                const FieldInfo& info = fieldInfo(field);
                copyField(to, m_block.constData() + i * kRecordSize + info.offset, info.width);
                to += info.width;
            }
        }
        copied += records;
        if (got < want)
            break;
    }
    return copied;
}

bool replaceRowFile(const QString& path, QByteArrayView content, Fault* fault, ReplacementFile::Status* status,
                    std::unique_ptr<VersionKeeper> keeper)
{
    ReplacementFile file(path, std::move(keeper));
    bool ok = file.open(fault);
    if (ok && !writeAll(file.device(), content, fault))
        ok = false;
    else if (ok)
        ok = file.commit(fault);
    if (status)
        *status = file.status() == ReplacementFile::Status::Open ? ReplacementFile::Status::Failed : file.status();
    return ok;
}

} // namespace store
