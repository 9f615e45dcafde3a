#include "store/foldercheck.h"

#include "store/legacynames.h"
#include "store/mapping.h"
#include "store/readingroute.h"
#include "store/rowfiles.h"
#include "store/safefile.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace store {
namespace {

// Which bytes and byte pairs CP932 reads, worked out once from the decoder:
// a byte or pair reads when it decodes to no escape.
class Cp932Table
{
public:
    Cp932Table()
    {
        for (int b = 0; b < 256; ++b) {
            const char one = char(b);
            const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            m_class[size_t(b)] = lead ? kLead : readable(QByteArrayView(&one, 1)) ? kReads : kUnread;
            for (int t = 0; t < 256; ++t) {
                const char pair[2] = {char(b), char(t)};
                m_step[size_t(b << 8 | t)] = lead ? (t >= 0x40 && readable(QByteArrayView(pair, 2)) ? 2 : 0)
                                                  : (m_class[size_t(b)] == kReads ? 1 : 0);
            }
        }
    }

    // Whether every character of field reads, with none cut at its end.
    bool reads(QByteArrayView field) const { return firstUnread(field, field.size()) < 0; }

    // The first field of a record with a byte that does not read, or a
    // character cut at the field's end; none when all of it reads.
    std::optional<Field> unreadField(QByteArrayView record) const
    {
        // Field by field, so that a lead byte at a field's end joins nothing.
        qsizetype at = 0;
        for (const FieldInfo& info : kFields) {
            const qsizetype end = info.offset + info.width;
            at = firstUnread(record.first(end), at);
            if (at >= 0)
                return info.field;
            at = end;
        }
        return std::nullopt;
    }

private:
    enum : unsigned char { kReads, kLead, kUnread };

    // The first byte from `from` on that does not read, up to end; -1 for none.
    qsizetype firstUnread(QByteArrayView bytes, qsizetype from) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const qsizetype size = bytes.size();
        qsizetype i = from;
        while (i + 1 < size) {
            // Eight bytes of ASCII at a time: much of a record is spaces.
            if (i + 8 <= size) {
                quint64 word;
                std::memcpy(&word, p + i, 8);
                if ((word & 0x8080808080808080ULL) == 0) {
                    i += 8;
                    continue;
                }
            }
            // How far the character at i reaches, by it and the byte after it.
            const unsigned char step = m_step[size_t(p[i] << 8 | p[i + 1])];
            if (step == 0)
                return i;
            i += step;
        }
        // The last byte alone: a lead byte there is a character cut short.
        return i < size && m_class[p[i]] != kReads ? i : -1;
    }

private:
    static bool readable(QByteArrayView bytes)
    {
        const QString text = text::decodeCp932(bytes);
        for (const char32_t c : text.toUcs4()) {
            if (text::isEscape(c))
                return false;
        }
        return true;
    }

    std::array<unsigned char, 256> m_class{};
    // For a byte and the one after it: 1 for a character of one byte, 2 for
    // one of two, 0 where the first byte begins no character that reads.
    std::array<unsigned char, 65536> m_step{};
};

Finding finding(Finding::Kind kind, int rowFile = -1, RecordNumber n = 0)
{
    Finding f;
    f.kind = kind;
    f.rowFile = rowFile;
    f.n = n;
    return f;
}

QByteArrayView fieldOf(QByteArrayView record, Field field)
{
    const FieldInfo& info = fieldInfo(field);
    return record.sliced(info.offset, info.width);
}

// Whether a name's bytes read as the same text only as they are: no
// full-width space that trimming would take, no NEC or IBM duplicate code
// that reads as another code's character, nothing CP932 cannot read.
bool plainName(QByteArrayView name, const Cp932Table& table)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b == 0x87 || b == 0xED || b == 0xEE || b >= 0xFA)
            return false;
        if (b == 0x81 && i + 1 < name.size() && name[i + 1] == 0x40)
            return false;
    }
    return table.reads(name);
}

QByteArrayView trimAsciiSpaces(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && bytes.front() == ' ')
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && bytes.back() == ' ')
        bytes.chop(1);
    return bytes;
}

// The first character of a reading after its spaces, for its row.
int routeOf(QByteArrayView yomi)
{
    const QByteArrayView rest = text::cp932AfterLeadingSpaces(yomi);
    char16_t first[4];
    const qsizetype length = text::decodeCp932(rest.first(std::min<qsizetype>(rest.size(), 2)), first);
    return readingRoute(QStringView(first, length));
}

QList<Finding> checkRecords(int rowFile, QByteArrayView bytes, const Cp932Table& table)
{
    QList<Finding> findings;
    const qint64 whole = bytes.size() / kRecordSize;
    // Names as the bytes they are written back as: where the bytes read as
    // themselves, the bytes in the file; otherwise those of the trimmed text.
    struct Name
    {
        size_t hash;
        std::string_view key;
        RecordNumber n;
        bool operator<(const Name& other) const { return std::tie(hash, n) < std::tie(other.hash, other.n); }
    };
    std::vector<Name> names;
    names.reserve(size_t(whole));
    std::deque<QByteArray> written;
    for (qint64 i = 0; i < whole; ++i) {
        const QByteArrayView record = bytes.sliced(i * kRecordSize, kRecordSize);
        const RecordNumber n = i + 1;
        const QByteArrayView nameBytes = fieldOf(record, Field::Namae);
        const auto report = [&](Finding::Kind kind) -> Finding& {
            findings.append(finding(kind, rowFile, n));
            findings.back().name = text::decodeTrimmed(nameBytes);
            return findings.back();
        };
        QByteArrayView key = trimAsciiSpaces(nameBytes);
        if (!plainName(key, table)) {
            // Rare; the encoder is one for the whole program.
            static std::mutex encoder;
            const std::lock_guard<std::mutex> hold(encoder);
            written.push_back(text::encodeCp932(text::decodeTrimmed(nameBytes)).bytes);
            key = written.back();
        }
        if (nameBytes.front() == '\0') {
            report(Finding::Kind::NulName);
        } else if (key.isEmpty()) {
            report(Finding::Kind::EmptyName);
        } else {
            const std::string_view view(key.data(), size_t(key.size()));
            names.push_back({std::hash<std::string_view>()(view), view, n});
        }
        if (const std::optional<Field> unread = table.unreadField(record))
            report(Finding::Kind::BadBytes).field = *unread;
        const int route = routeOf(fieldOf(record, Field::Yomi));
        if (route >= 0 && route != rowFile)
            report(Finding::Kind::Misfiled).other = route;
    }
    // A name after its first record. Sorted by hash, then by record: whole
    // names are compared only within one hash, against each name first seen.
    std::sort(names.begin(), names.end());
    std::vector<const Name*> firsts;
    for (size_t k = 0; k < names.size(); ++k) {
        if (k == 0 || names[k].hash != names[k - 1].hash)
            firsts.clear();
        const auto same =
            std::find_if(firsts.begin(), firsts.end(), [&](const Name* first) { return first->key == names[k].key; });
        if (same == firsts.end()) {
            firsts.push_back(&names[k]);
            continue;
        }
        const QByteArrayView record = bytes.sliced((names[k].n - 1) * kRecordSize, kRecordSize);
        Finding twice = finding(Finding::Kind::DuplicateName, rowFile, names[k].n);
        twice.name = text::decodeTrimmed(fieldOf(record, Field::Namae));
        twice.other = (*same)->n;
        findings.append(twice);
    }
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.n < b.n; });
    if (bytes.size() % kRecordSize != 0) {
        Finding torn = finding(Finding::Kind::TornTail, rowFile, whole + 1);
        torn.bytes = bytes.size() % kRecordSize;
        findings.append(torn);
    }
    return findings;
}

// What one row file holds wrong.
QList<Finding> checkRowFile(const QByteArray& path, int rowFile, const Cp932Table& table)
{
    QFile file;
    Fault fault;
    FileMapping mapping;
    if (openRegularFile(file, path, QIODevice::ReadOnly, false, &fault) && file.size() > 0) {
        mapping = FileMapping(file.handle(), 0, file.size());
        fault = mapping.fault();
    }
    if (!fault.isNone()) {
        Finding unreadable = finding(Finding::Kind::Unreadable, rowFile);
        unreadable.fault = fault;
        return {unreadable};
    }
    return mapping.isValid() ? checkRecords(rowFile, mapping.bytes(), table) : QList<Finding>();
}

} // namespace

QList<Finding> checkFolder(const QDir& dir)
{
    static const Cp932Table table;
    std::array<QByteArray, kRowFileCount> paths;
    for (int i = 0; i < kRowFileCount; ++i) {
        if (rowFileNames(dir, i) != RowFileNames::None)
            paths[size_t(i)] = rowFileNativePath(dir, i);
    }
    // The row files are read side by side, one on each processor; the
    // findings keep their order.
    std::array<QList<Finding>, kRowFileCount> perFile;
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < kRowFileCount; i = next++) {
            if (!paths[size_t(i)].isEmpty())
                perFile[size_t(i)] = checkRowFile(paths[size_t(i)], i, table);
        }
    };
    std::vector<std::thread> helpers;
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned k = 1; k < std::min<unsigned>(processors, kRowFileCount); ++k)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
    QList<Finding> findings;
    for (QList<Finding>& some : perFile)
        findings += std::move(some);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (isTemporaryFileName(name)) {
            Finding leftover = finding(Finding::Kind::Leftover);
            leftover.path = name;
            findings.append(leftover);
        }
    }
    return findings;
}

} // namespace store
