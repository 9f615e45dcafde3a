#include "store/rowsort.h"

#include "store/personrecord.h"
#include "store/safefile.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace store {
namespace {

// Whole records, about 1 MiB: the file is read and written a block at a time.
constexpr qsizetype kBlockRecords = 1644;

// A record's keys, its reading and then its name, where they stand in the
// keys of all records, and where the record stands in the file.
struct Entry
{
    qint64 record; // from 0
    qint64 at;
    quint8 yomiSize; // UTF-16 units
    quint8 nameSize;
};

// A UTF-16 unit's place in code point order: the surrogates, which stand for
// the code points above U+FFFF, come after every other unit.
char16_t codePointOrder(char16_t unit)
{
    if (unit < 0xD800)
        return unit;
    return unit >= 0xE000 ? char16_t(unit - 0x800) : char16_t(unit + 0x2000);
}

int compareKeys(std::u16string_view a, std::u16string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return codePointOrder(a[i]) < codePointOrder(b[i]) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The keys of every whole record of a file, in file order.
class Keys
{
public:
    void add(QByteArrayView record)
    {
        const qint64 at = qint64(m_text.size());
        const quint8 yomi = append(record, Field::Yomi);
        const quint8 name = append(record, Field::Namae);
        m_entries.push_back({qint64(m_entries.size()), at, yomi, name});
    }

    std::vector<Entry>& entries() { return m_entries; }

    // Reading, then name, then the place in the file: alike records keep their order.
    bool less(const Entry& a, const Entry& b) const
    {
        if (const int yomi = compareKeys(yomiOf(a), yomiOf(b)))
            return yomi < 0;
        if (const int name = compareKeys(nameOf(a), nameOf(b)))
            return name < 0;
        return a.record < b.record;
    }

private:
    // A field's text, trimmed; returns its size. A field of w bytes decodes
    // to at most 2w units, which for the wider key field, 読み, fits a byte.
    static constexpr qsizetype kWidest = fieldInfo(Field::Yomi).width;
    static_assert(fieldInfo(Field::Namae).width <= kWidest && 2 * kWidest <= 0xFF);

    quint8 append(QByteArrayView record, Field field)
    {
        const FieldInfo& info = fieldInfo(field);
        char16_t decoded[2 * kWidest];
        const qsizetype size = text::decodeCp932(record.sliced(info.offset, info.width), decoded);
        const QStringView trimmed = text::trimSpacesView(QStringView(decoded, size));
        m_text.append(trimmed.utf16(), size_t(trimmed.size()));
        return quint8(trimmed.size());
    }

    std::u16string_view yomiOf(const Entry& e) const
    {
        return std::u16string_view(m_text).substr(size_t(e.at), e.yomiSize);
    }
    std::u16string_view nameOf(const Entry& e) const
    {
        return std::u16string_view(m_text).substr(size_t(e.at) + e.yomiSize, e.nameSize);
    }

    std::u16string m_text;
    std::vector<Entry> m_entries;
};

// Whether path names nothing (or a link to nothing): a row file not made yet.
bool missing(const QByteArray& path)
{
    struct stat st;
    return (::lstat(path.constData(), &st) != 0 && errno == ENOENT) || isDanglingLink(path);
}

SortResult failed(RewriteStatus status, Fault fault = {})
{
    return {false, {status, fault, {}}};
}

// Reads exactly size bytes at offset: the file is the size it had when it
// was opened, or it changed meanwhile.
RewriteStatus readExactly(int fd, char* to, qsizetype size, qint64 offset, Fault* fault)
{
    int error = 0;
    if (readFully(fd, to, size, offset, &error) == size)
        return RewriteStatus::Done;
    if (error == 0)
        return RewriteStatus::Changed;
    *fault = Fault::system(error);
    return RewriteStatus::ReadFailed;
}

} // namespace

SortResult sortRowFile(const QString& path, std::unique_ptr<VersionKeeper> keeper)
{
    try {
        const QByteArray name = QFile::encodeName(path);
        QFile file;
        Fault fault;
        if (!openRegularFile(file, name, QIODevice::ReadOnly | QIODevice::Unbuffered, false, &fault)) {
            if (missing(name))
                return {true, {}};
            return failed(RewriteStatus::ReadFailed, fault);
        }
        const int fd = file.handle();
        // Stamped before the first read: a change made from here on stops the rename.
        ReplacementFile replacement(path, std::move(keeper));
        replacement.readFrom(fd);
        const qint64 size = file.size();
        const qint64 records = size / kRecordSize;
        const qsizetype tail = qsizetype(size % kRecordSize);

        QByteArray block(kBlockRecords * kRecordSize, Qt::Uninitialized);
        Keys keys;
        keys.entries().reserve(size_t(records));
        for (qint64 first = 0; first < records; first += kBlockRecords) {
            const qint64 count = std::min<qint64>(kBlockRecords, records - first);
            const RewriteStatus read =
                readExactly(fd, block.data(), qsizetype(count * kRecordSize), first * kRecordSize, &fault);
            if (read != RewriteStatus::Done)
                return failed(read, fault);
            for (qint64 i = 0; i < count; ++i)
                keys.add(QByteArrayView(block).sliced(qsizetype(i * kRecordSize), kRecordSize));
        }
        std::vector<Entry>& entries = keys.entries();
        const auto less = [&keys](const Entry& a, const Entry& b) { return keys.less(a, b); };
        if (std::is_sorted(entries.begin(), entries.end(), less))
            return {true, {}};
        std::sort(entries.begin(), entries.end(), less);

        if (!replacement.open(&fault))
            return {false, rewriteResultOf(replacement, fault)};
        // The records in their new order, each read where it stands, then the partial one.
        qsizetype filled = 0;
        const auto flush = [&] {
            const bool written = writeAll(replacement.device(), QByteArrayView(block).first(filled), &fault);
            filled = 0;
            return written;
        };
        for (const Entry& entry : entries) {
            const RewriteStatus read =
                readExactly(fd, block.data() + filled, kRecordSize, entry.record * kRecordSize, &fault);
            if (read != RewriteStatus::Done)
                return failed(read, fault); // the temporary file goes with replacement
            filled += kRecordSize;
            if (filled == block.size() && !flush())
                return failed(RewriteStatus::WriteFailed, fault);
        }
        if (tail > 0) {
            if (filled + tail > block.size() && !flush())
                return failed(RewriteStatus::WriteFailed, fault);
            const RewriteStatus read = readExactly(fd, block.data() + filled, tail, records * kRecordSize, &fault);
            if (read != RewriteStatus::Done)
                return failed(read, fault);
            filled += tail;
        }
        if (filled > 0 && !flush())
            return failed(RewriteStatus::WriteFailed, fault);
        // The source stays open through the rename, to be checked before and after it.
        replacement.commit(&fault);
        return {false, rewriteResultOf(replacement, fault)};
    } catch (const std::bad_alloc&) {
        return failed(RewriteStatus::OutOfMemory);
    }
}

} // namespace store
