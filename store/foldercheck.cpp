#include "store/foldercheck.h"

#include "store/history.h"
#include "store/legacynames.h"
#include "store/readingroute.h"
#include "store/rowfiles.h"
#include "store/safefile.h"
#include "text/cp932.h"
#include "text/trim.h"
#include "text/year.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace store {
namespace {

// Where each field ends in a block of records read at once, a bit for each
// byte: a record's characters are read field by field, as the window reads
// them.
class FieldEnds
{
public:
    FieldEnds() : m_bits(size_t(kReadAheadRecords * kRecordSize + 63) / 64)
    {
        for (qsizetype record = 0; record < kReadAheadRecords; ++record) {
            for (const FieldInfo& info : kFields) {
                const qsizetype last = record * kRecordSize + info.offset + info.width - 1;
                m_bits[size_t(last / 64)] |= quint64(1) << (last % 64);
            }
        }
    }

    const quint64* bits() const { return m_bits.data(); }

private:
    std::vector<quint64> m_bits;
};

// The field that holds byte `at` of a record.
Field fieldAt(qsizetype at)
{
    return std::find_if(kFields.begin(), kFields.end(),
                        [at](const FieldInfo& info) { return at < info.offset + info.width; })
        ->field;
}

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
// that reads as another code's character, nothing CP932 cannot read
// (reads: whether the whole field does, which its spaces do not change).
// Looked at a character at a time: a trail byte may have any of those
// values and says nothing.
bool plainName(QByteArrayView name, bool reads)
{
    if (!reads)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x81 || (b >= 0xA0 && b <= 0xDF))
            continue; // ASCII or half-width kana
        if (b == 0x87 || b == 0xED || b == 0xEE || b >= 0xFA)
            return false;
        if (b == 0x81 && i + 1 < name.size() && name[i + 1] == 0x40)
            return false;
        ++i; // the trail byte
    }
    return true;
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

// A year field's number, read as the card reads it for 享年.
std::optional<double> yearOf(QByteArrayView record, Field field)
{
    constexpr qsizetype kWidth = fieldInfo(Field::Seinen).width;
    static_assert(fieldInfo(Field::Botunen).width == kWidth);
    char16_t text[2 * kWidth];
    return text::yearNumber(QStringView(text, text::decodeCp932(fieldOf(record, field), text)));
}

// Whether both years are numbers and the person died before being born:
// a year before the common era typed without its minus, most likely.
bool diedBeforeBorn(QByteArrayView record)
{
    const std::optional<double> born = yearOf(record, Field::Seinen);
    if (!born)
        return false;
    const std::optional<double> died = yearOf(record, Field::Botunen);
    return died && *died < *born;
}

// What the records of a row file hold wrong, taken a block at a time as
// they are read, record by record. One check looks over one row file after
// another, and the memory of its tables serves them all; the limits keep it
// from growing with the file.
class RecordCheck
{
public:
    explicit RecordCheck(const CheckLimits& limits) : m_limits(limits) {}

    // records: as many as the file holds when it is opened, and no more are
    // read.
    void start(int rowFile, qint64 records)
    {
        m_rowFile = rowFile;
        m_records = 0;
        m_found.clear();
        m_listed.fill(0);
        m_unlisted.fill(0);
        m_comparing = true;
        // Room for twice as many names, so that a name is found in a step or
        // two and there is always an empty slot.
        const qint64 names = std::min(records, m_limits.namesCompared);
        size_t room = 16;
        while (room < 2 * size_t(names))
            room *= 2;
        m_slots.assign(room, 0);
        m_firsts.clear();
        m_firsts.reserve(size_t(names));
        m_keys.clear();
        m_keys.reserve(size_t(names) * kNameWidth);
    }

    // Whole records, at most a read-ahead block of them.
    void addBlock(QByteArrayView records)
    {
        Q_ASSERT(records.size() <= kReadAheadRecords * kRecordSize && records.size() % kRecordSize == 0);
        // The records with a byte that does not read, and in which field:
        // looked for all at once, since most records have none.
        static const FieldEnds ends;
        m_unread.clear();
        for (qsizetype at = 0; (at = text::firstUnreadCp932Byte(records, ends.bits(), at)) >= 0;) {
            m_unread.emplace_back(at / kRecordSize, fieldAt(at % kRecordSize));
            at = (at / kRecordSize + 1) * kRecordSize;
        }
        // The names' places in the table, asked for from memory before they
        // are looked at: one record's wait then overlaps the next one's. A
        // name whose key is not its bytes is hashed again in add().
        const qsizetype count = records.size() / kRecordSize;
        const size_t mask = m_slots.size() - 1;
        m_names.resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            NameBytes& name = m_names[size_t(i)];
            name.trimmed = trimAsciiSpaces(fieldOf(records.sliced(i * kRecordSize), Field::Namae));
            if (m_comparing) {
                name.hash = hashOf(name.trimmed);
                __builtin_prefetch(&m_slots[name.hash & mask]);
            }
        }
        auto unread = m_unread.cbegin();
        for (qsizetype i = 0; i < count; ++i) {
            std::optional<Field> field;
            if (unread != m_unread.cend() && unread->first == i)
                field = (unread++)->second;
            add(records.sliced(i * kRecordSize, kRecordSize), field, m_names[size_t(i)]);
        }
    }

    // Everything listed, record by record, then how many more of each kind
    // there were, a torn tail of tornBytes last.
    QList<Finding> findings(qint64 tornBytes)
    {
        for (size_t kind = 0; kind < m_unlisted.size(); ++kind) {
            if (m_unlisted[kind] > 0) {
                Finding more = finding(Finding::Kind::More, m_rowFile);
                more.of = Finding::Kind(kind);
                more.other = m_unlisted[kind];
                m_found.append(more);
            }
        }
        if (tornBytes > 0) {
            Finding torn = finding(Finding::Kind::TornTail, m_rowFile, m_records + 1);
            torn.other = tornBytes;
            m_found.append(torn);
        }
        return std::move(m_found);
    }

private:
    static constexpr qsizetype kNameWidth = fieldInfo(Field::Namae).width;

    // The first record of a name, and the bytes it is compared by.
    struct First
    {
        size_t hash;
        RecordNumber n;
        size_t at; // where its key begins in m_keys
        size_t size;
        bool plain;   // its name's bytes read as the same text only as they are
        QString text; // its name as text, once a record with its name is reported
    };

    // A record's name bytes without the spaces around them, and their hash.
    struct NameBytes
    {
        QByteArrayView trimmed;
        size_t hash = 0;
    };

    static size_t hashOf(QByteArrayView key)
    {
        return std::hash<std::string_view>()(std::string_view(key.data(), size_t(key.size())));
    }

    // One record; unread is its first field with a byte that does not read.
    // A name given twice is told after what else its record holds wrong.
    void add(QByteArrayView record, std::optional<Field> unread, const NameBytes& bytes)
    {
        const RecordNumber n = ++m_records;
        const QByteArrayView nameBytes = fieldOf(record, Field::Namae);
        // The name as text, decoded once for all the record's findings.
        QString name;
        bool named = false;
        // A finding beyond those listed of its kind is only counted.
        const auto report = [&](Finding::Kind kind) -> Finding* {
            if (m_listed[size_t(kind)] == m_limits.listedPerKind) {
                ++m_unlisted[size_t(kind)];
                return nullptr;
            }
            ++m_listed[size_t(kind)];
            if (!named) {
                name = text::decodeTrimmed(nameBytes);
                named = true;
            }
            Finding& f = m_found.emplace_back();
            f.kind = kind;
            f.rowFile = m_rowFile;
            f.n = n;
            f.name = name;
            return &f;
        };
        // A name as the bytes it is written back as: where the bytes read as
        // themselves, the bytes in the file; otherwise those of the trimmed text.
        QByteArrayView nameKey = bytes.trimmed;
        QByteArray written;
        const bool plain = plainName(nameKey, unread != Field::Namae);
        if (!plain) {
            written = text::encodeCp932(text::decodeTrimmed(nameBytes)).bytes;
            nameKey = written;
        }
        First* first = nullptr;
        bool stopsHere = false;
        if (nameBytes.front() == '\0')
            report(Finding::Kind::NulName);
        else if (nameKey.isEmpty())
            report(Finding::Kind::EmptyName);
        else if (m_comparing) {
            first = firstOf(nameKey, plain ? bytes.hash : hashOf(nameKey), n, plain);
            stopsHere = !m_comparing;
        }
        if (Finding* f = unread ? report(Finding::Kind::BadBytes) : nullptr)
            f->field = *unread;
        const QByteArrayView yomi = fieldOf(record, Field::Yomi);
        const int route = routeOf(yomi);
        if (Finding* f = route >= 0 && route != m_rowFile ? report(Finding::Kind::Misfiled) : nullptr)
            f->other = route;
        // An empty reading is one not known yet, not one typed wrong.
        const bool noRow = route < 0 && !text::cp932AfterLeadingSpaces(yomi).isEmpty();
        if (Finding* f = noRow ? report(Finding::Kind::NoRowReading) : nullptr)
            f->texts = {text::decodeTrimmed(yomi)};
        if (Finding* f = diedBeforeBorn(record) ? report(Finding::Kind::DiedBeforeBorn) : nullptr)
            f->texts = {text::decodeTrimmed(fieldOf(record, Field::Seinen)),
                        text::decodeTrimmed(fieldOf(record, Field::Botunen))};
        if (stopsHere) {
            // Told once, where it begins, after what else the record holds wrong.
            Finding stop = finding(Finding::Kind::TooManyNames, m_rowFile, n);
            stop.other = m_limits.namesCompared;
            m_found.append(stop);
        }
        if (first && first->n != n) {
            // Plain names with the same bytes read as the same text: the
            // text of the first reported is shared by those after it.
            const bool sameText = plain && first->plain;
            if (sameText && !named && !first->text.isNull()) {
                name = first->text;
                named = true;
            }
            if (Finding* f = report(Finding::Kind::DuplicateName)) {
                f->other = first->n;
                if (sameText && first->text.isNull())
                    first->text = name;
            }
        }
    }

    // The first record with this name, this one when it is the first, kept
    // as such. Open addressing: a slot holds a First's index plus one.
    // Nothing for a name that would be one more than the limit: the comparing
    // ends there.
    First* firstOf(QByteArrayView nameKey, size_t hash, RecordNumber n, bool plain)
    {
        const std::string_view key(nameKey.data(), size_t(nameKey.size()));
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            if (m_slots[slot] == 0) {
                if (qint64(m_firsts.size()) == m_limits.namesCompared) {
                    m_comparing = false;
                    return nullptr;
                }
                m_firsts.push_back({hash, n, m_keys.size(), key.size(), plain, {}});
                m_keys.append(key);
                m_slots[slot] = quint32(m_firsts.size());
                return &m_firsts.back();
            }
            First& seen = m_firsts[m_slots[slot] - 1];
            if (seen.hash == hash && std::string_view(m_keys).substr(seen.at, seen.size) == key)
                return &seen;
        }
    }

    static constexpr size_t kKinds = size_t(Finding::Kind::TooManyNames) + 1;

    const CheckLimits m_limits;
    int m_rowFile = -1;
    RecordNumber m_records = 0;
    std::array<qint64, kKinds> m_listed{};   // in the file at hand, of each kind
    std::array<qint64, kKinds> m_unlisted{}; // the same, beyond those listed
    bool m_comparing = true;                 // names are still compared
    std::vector<quint32> m_slots;
    std::vector<First> m_firsts;
    std::string m_keys;                                // the first names' keys one after another
    QList<Finding> m_found;                            // in record order
    std::vector<std::pair<qsizetype, Field>> m_unread; // in the block at hand: a record, its field
    std::vector<NameBytes> m_names;                    // in the block at hand
};

// What one row file holds wrong. It is read a block of records at a time
// into block, whose memory serves one file after another.
QList<Finding> checkRowFile(const QByteArray& path, int rowFile, RecordCheck& check, QByteArray& block)
{
    QFile file;
    Fault fault;
    const auto unreadable = [&] {
        Finding f = finding(Finding::Kind::Unreadable, rowFile);
        f.fault = fault;
        return QList<Finding>{f};
    };
    if (!openRegularFile(file, path, QIODevice::ReadOnly, false, &fault))
        return unreadable();
    // What is there when it is opened; a file cut short meanwhile ends sooner.
    const qint64 size = file.size();
    check.start(rowFile, size / kRecordSize);
    qint64 read = 0;
    while (read < size) {
        int error = 0;
        const qsizetype got =
            readFully(file.handle(), block.data(), std::min<qint64>(block.size(), size - read), read, &error);
        if (error != 0) {
            fault = Fault::system(error);
            return unreadable();
        }
        check.addBlock(QByteArrayView(block).first(got / kRecordSize * kRecordSize));
        read += got;
        if (got < block.size())
            break;
    }
    return check.findings(read % kRecordSize);
}

// The copies a killed save left unfinished in the history folder, those a
// save's pruning removes, or why the folder cannot be read; nothing when
// there is none. A link there is no folder: saves keep no versions through
// one.
void checkHistoryFolder(const QDir& dir, QList<Finding>& found)
{
    const QString folderName = historyFolderName();
    const QString path = dir.filePath(folderName);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return;
        Finding f = finding(Finding::Kind::Unreadable);
        f.name = folderName;
        f.fault = error == ENOTDIR || error == ELOOP ? Fault{Fault::Kind::NotAFolder, 0} : Fault::system(error);
        found.append(f);
        return;
    }
    ::close(fd);
    const QStringList copies = QDir(path).entryList({QString::fromUtf16(kHistoryCopyPrefix) + u'*'},
                                                    QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : copies) {
        Finding leftover = finding(Finding::Kind::Leftover);
        leftover.name = folderName + u'/' + name;
        found.append(leftover);
    }
}

} // namespace

void checkFolder(const QDir& dir, const std::function<bool(QList<Finding>&&)>& take, const CheckLimits& limits)
{
    RecordCheck check(limits);
    QByteArray block(kReadAheadRecords * kRecordSize, Qt::Uninitialized);
    for (int i = 0; i < kRowFileCount; ++i) {
        QList<Finding> found;
        if (rowFileNames(dir, i) != RowFileNames::None)
            found = checkRowFile(rowFileNativePath(dir, i), i, check, block);
        if (!take(std::move(found)))
            return;
    }
    QList<Finding> leftovers;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (isTemporaryFileName(name)) {
            Finding leftover = finding(Finding::Kind::Leftover);
            leftover.name = name;
            leftovers.append(leftover);
        }
    }
    checkHistoryFolder(dir, leftovers);
    take(std::move(leftovers));
}

QList<Finding> checkFolder(const QDir& dir, const CheckLimits& limits)
{
    QList<Finding> findings;
    checkFolder(
        dir,
        [&](QList<Finding>&& some) {
            findings += std::move(some);
            return true;
        },
        limits);
    return findings;
}

} // namespace store
