#include "store/history.h"

#include "store/rowfiles.h"
#include "store/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace store {
namespace {

// The kinds as version names spell them, in the order of ChangeKind.
constexpr std::array<const char*, 7> kKindTags{{"other", "insert", "remove", "replace", "import", "undo", "sort"}};
const QLatin1StringView kTimeFormat("yyyyMMdd'T'HHmmsszzz'Z'");

QString historyPath(const QDir& dataDir)
{
    return dataDir.filePath(historyFolderName());
}

// An undo's tag names the change it takes back: "undo.12".
QString versionName(qint64 sequence, const QDateTime& time, ChangeKind kind, qint64 undoes, int rowFile)
{
    QString tag = QLatin1StringView(kKindTags[size_t(kind)]);
    if (kind == ChangeKind::Undo && undoes > 0)
        tag += u'.' + QString::number(undoes);
    return QStringLiteral("%1-%2-%3-%4")
        .arg(sequence, 8, 10, QLatin1Char('0'))
        .arg(time.toString(kTimeFormat), tag, rowFileName(rowFile));
}

// A version name read back; nothing for any other name.
std::optional<Version> parseVersionName(const QString& name)
{
    const QStringList parts = name.split(u'-');
    if (parts.size() != 4)
        return std::nullopt;
    Version v;
    bool ok = false;
    v.sequence = parts[0].toLongLong(&ok);
    if (!ok || v.sequence <= 0)
        return std::nullopt;
    // Read as UTC from the start: as local time, an hour a clock change skips would not read.
    const QString& stamp = parts[1];
    if (stamp.size() != 19 || stamp[8] != u'T' || stamp[18] != u'Z')
        return std::nullopt;
    v.time = QDateTime(QDate::fromString(stamp.first(8), QStringLiteral("yyyyMMdd")),
                       QTime::fromString(stamp.sliced(9, 9), QStringLiteral("HHmmsszzz")), Qt::UTC);
    if (!v.time.isValid())
        return std::nullopt;
    QStringView kindTag = parts[2];
    if (kindTag.startsWith(u"undo.")) {
        v.undoes = kindTag.sliced(5).toLongLong(&ok);
        if (!ok || v.undoes <= 0)
            return std::nullopt;
        kindTag = kindTag.first(4);
    }
    const auto tag = std::find_if(kKindTags.begin(), kKindTags.end(),
                                  [&](const char* t) { return kindTag == QLatin1StringView(t); });
    if (tag == kKindTags.end())
        return std::nullopt;
    v.kind = ChangeKind(tag - kKindTags.begin());
    v.rowFile = rowFileIndex(parts[3]);
    if (v.rowFile < 0)
        return std::nullopt;
    return v;
}

int openRetrying(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Copies the file open on in, from its first byte, to a file at to (a new
// one, or one it then replaces), through a name of its own until every byte
// is on disk. Returns the errno of a failure, 0 on success.
int copyVersion(int in, const QString& folder, const QByteArray& to)
{
    struct stat kept;
    if (::fstat(in, &kept) != 0)
        return errno;
    const QByteArray temp = QFile::encodeName(folder + u'/' + QString::fromUtf16(kHistoryCopyPrefix) +
                                              QString::number(QRandomGenerator::global()->generate64(), 36));
    // Made private, then given the kept file's own bits: a copy is never
    // more readable than the file it keeps.
    const int out = openRetrying(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0)
        return errno;
    int e = ::fchmod(out, kept.st_mode & 0777) != 0 ? errno : 0;
    std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(1 << 20);
    for (off_t offset = 0; e == 0;) {
        const ssize_t got = ::pread(in, buffer.get(), 1 << 20, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            e = got < 0 ? errno : 0;
            break;
        }
        offset += got;
        for (ssize_t done = 0; done < got && e == 0;) {
            const ssize_t put = ::write(out, buffer.get() + done, size_t(got - done));
            if (put < 0 && errno != EINTR)
                e = errno;
            else if (put > 0)
                done += put;
        }
        if (e != 0)
            break;
    }
    if (e == 0 && ::fsync(out) != 0)
        e = errno;
    if (::close(out) != 0 && e == 0)
        e = errno;
    if (e == 0 && ::rename(temp.constData(), to.constData()) != 0)
        e = errno;
    if (e != 0)
        ::unlink(temp.constData());
    return e;
}

// Whether a failing link means a file system without hard links, where a copy will do.
bool noHardLinks(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS || error == EXDEV;
}

// How much of a content a comparison reads at a time: small enough to stay
// in the processor's cache between the read and the comparison.
constexpr qsizetype kPiece = 256 * 1024;

// A version's file, open while the object lives; an empty file or none has
// no bytes. They are read a piece at a time into a buffer the object keeps
// for the next file it opens. Reading beats mapping here: the buffer's pages
// are reused, while each mapped page must be put in place and taken away
// again; and a read that fails is told, where a mapped page that cannot be
// read ends the process.
class Content
{
public:
    // Opens path, closing the file the object had open.
    bool open(const QString& path, bool missingIsEmpty)
    {
        m_file.close();
        m_size = 0;
        m_fault = {};
        m_path = path;
        const QByteArray native = QFile::encodeName(path);
        if (!openRegularFile(m_file, native, QIODevice::ReadOnly, false, &m_fault)) {
            struct stat st;
            if (missingIsEmpty && ::lstat(native.constData(), &st) != 0 && errno == ENOENT) {
                m_fault = {};
                return true;
            }
            return false;
        }
        m_size = m_file.size();
        return true;
    }
    qint64 size() const { return m_size; }
    Fault fault() const { return m_fault; }
    const QString& path() const { return m_path; }
    int handle() const { return m_file.isOpen() ? m_file.handle() : -1; }

    // Read access: n bytes from offset on, in the buffer until the next
    // piece; cut short where the file could not be read (fault()).
    QByteArrayView piece(qint64 offset, qsizetype n)
    {
        if (m_buffer.size() < n)
            m_buffer.resize(std::max(n, kPiece));
        int error = 0;
        const qsizetype got = readFully(handle(), m_buffer.data(), n, offset, &error);
        // A row file is replaced, never cut short, and a version never changes.
        if (got < n)
            m_fault = Fault::system(error != 0 ? error : EIO);
        return QByteArrayView(m_buffer).first(got);
    }

private:
    QFile m_file;
    QString m_path;
    qint64 m_size = 0;
    QByteArray m_buffer;
    Fault m_fault;
};

// The bytes of a content in memory, a piece at a time, without a copy.
class ViewSource
{
public:
    explicit ViewSource(QByteArrayView bytes) : m_bytes(bytes) {}
    qint64 size() const { return m_bytes.size(); }
    QByteArrayView piece(qint64 offset, qsizetype n) { return m_bytes.sliced(offset, n); }

private:
    QByteArrayView m_bytes;
};

qint64 recordCount(qint64 size)
{
    return (size + kRecordSize - 1) / kRecordSize;
}

// Record i (from 0) of a content; the last one may be short.
QByteArrayView recordAt(QByteArrayView bytes, qint64 i)
{
    const qint64 offset = i * kRecordSize;
    return bytes.sliced(offset, std::min<qint64>(kRecordSize, bytes.size() - offset));
}

// How many bytes two pieces of one size share at their beginning, or with
// fromEnd at their end.
qsizetype sharedRun(QByteArrayView a, QByteArrayView b, bool fromEnd)
{
    Q_ASSERT(a.size() == b.size());
    const qsizetype size = a.size();
    // Where the length bytes next to the same ones start.
    const auto at = [&](qsizetype same, qsizetype length) { return fromEnd ? size - same - length : same; };
    constexpr qsizetype kStep = 4096;
    qsizetype same = 0;
    while (same < size) {
        const qsizetype step = std::min(kStep, size - same);
        if (std::memcmp(a.data() + at(same, step), b.data() + at(same, step), size_t(step)) != 0)
            break;
        same += step;
    }
    while (same < size && a[at(same, 1)] == b[at(same, 1)])
        ++same;
    return same;
}

// Record i (from 0) of a source, copied; the last one may be short. Null
// when the source could not give it.
template <typename Source> QByteArray recordOf(Source& source, qint64 i)
{
    const qint64 offset = i * kRecordSize;
    const qsizetype size = qsizetype(std::min<qint64>(kRecordSize, source.size() - offset));
    const QByteArrayView bytes = source.piece(offset, size);
    return bytes.size() == size ? bytes.toByteArray() : QByteArray();
}

// How many bytes, up to most, two sources share at their beginning, or with
// fromEnd at their end, read a piece at a time; -1 when one could not be read.
template <typename Source> qint64 sharedBytes(Source& earlier, Source& later, qint64 most, bool fromEnd)
{
    qint64 same = 0;
    while (same < most) {
        const qsizetype step = qsizetype(std::min<qint64>(kPiece, most - same));
        const auto pieceOf = [&](Source& source) {
            return source.piece(fromEnd ? source.size() - same - step : same, step);
        };
        const QByteArrayView a = pieceOf(earlier);
        const QByteArrayView b = pieceOf(later);
        if (a.size() != step || b.size() != step)
            return -1;
        const qsizetype run = sharedRun(a, b, fromEnd);
        same += run;
        if (run < step)
            break;
    }
    return same;
}

// compareContents over two sources; what it finds is only sound while
// neither source has failed.
template <typename Source> RecordDifference compareSources(Source& earlier, Source& later)
{
    RecordDifference d;
    const qint64 sizeA = earlier.size();
    const qint64 sizeB = later.size();
    const qint64 nA = recordCount(sizeA);
    const qint64 nB = recordCount(sizeB);

    // The bytes both share at their beginning.
    const qint64 prefix = sharedBytes(earlier, later, std::min(sizeA, sizeB), false);
    if (prefix < 0)
        return d;
    const qint64 p = std::min(prefix / kRecordSize, std::min(nA, nB));

    // The whole records both share at their end, of those after p. Records
    // of two lengths differ, so only contents whose last records are alike
    // long can share any; their records then lie at the same distance from
    // the end.
    const qint64 limit = std::min(nA, nB) - p;
    qint64 s = 0;
    const qint64 lastA = sizeA - (nA - 1) * kRecordSize;
    if (limit > 0 && lastA == sizeB - (nB - 1) * kRecordSize) {
        const qint64 most = lastA + (limit - 1) * kRecordSize;
        const qint64 suffix = sharedBytes(earlier, later, most, true);
        if (suffix < 0)
            return d;
        s = suffix < lastA ? 0 : 1 + (suffix - lastA) / kRecordSize;
    }

    const qint64 mA = nA - p - s;
    const qint64 mB = nB - p - s;
    d.n = p + 1;
    if (mA == 0 && mB == 0) {
        d.shape = RecordDifference::Shape::None;
        d.n = 0;
    } else if (mA == 0 && mB == 1) {
        d.shape = RecordDifference::Shape::Inserted;
        d.after = recordOf(later, p);
    } else if (mA == 1 && mB == 0) {
        d.shape = RecordDifference::Shape::Removed;
        d.before = recordOf(earlier, p);
    } else if (mA == 1 && mB == 1) {
        d.shape = RecordDifference::Shape::Replaced;
        d.before = recordOf(earlier, p);
        d.after = recordOf(later, p);
    } else {
        d.shape = RecordDifference::Shape::Many;
        d.earlierRecords = mA;
        d.laterRecords = mB;
    }
    return d;
}

// The record nearest to record near (from 1) that is exactly record; 0 for
// none, or where the content could not be read (its fault() tells).
RecordNumber findRecord(Content& content, QByteArrayView record, RecordNumber near)
{
    RecordNumber best = 0;
    const qint64 count = content.size() / kRecordSize;
    constexpr qint64 kPieceRecords = kPiece / kRecordSize;
    for (qint64 first = 0; first < count; first += kPieceRecords) {
        const qint64 records = std::min(kPieceRecords, count - first);
        const QByteArrayView piece = content.piece(first * kRecordSize, qsizetype(records * kRecordSize));
        if (!content.fault().isNone())
            return 0;
        for (qint64 i = 0; i < records; ++i) {
            const RecordNumber n = first + i + 1;
            if (recordAt(piece, i) == record && (best == 0 || std::abs(n - near) < std::abs(best - near)))
                best = n;
        }
    }
    return best;
}

// The whole records of a content by their hash, to find a record in it
// without reading it all again.
class RecordIndex
{
public:
    // False where the content could not be read (its fault() tells).
    bool build(Content& content)
    {
        m_entries.clear();
        const qint64 count = content.size() / kRecordSize;
        m_entries.reserve(size_t(count));
        constexpr qint64 kPieceRecords = kPiece / kRecordSize;
        for (qint64 first = 0; first < count; first += kPieceRecords) {
            const qint64 records = std::min(kPieceRecords, count - first);
            const QByteArrayView piece = content.piece(first * kRecordSize, qsizetype(records * kRecordSize));
            if (!content.fault().isNone())
                return false;
            for (qint64 i = 0; i < records; ++i)
                m_entries.emplace_back(qHash(recordAt(piece, i)), first + i + 1);
        }
        std::sort(m_entries.begin(), m_entries.end());
        return true;
    }

    // The record of content (the one built from) that is exactly record,
    // nearest to near; 0 for none; nothing where content could not be read.
    std::optional<RecordNumber> find(Content& content, QByteArrayView record, RecordNumber near) const
    {
        RecordNumber best = 0;
        const size_t hash = qHash(record);
        for (auto it = std::lower_bound(m_entries.begin(), m_entries.end(), std::pair<size_t, RecordNumber>(hash, 0));
             it != m_entries.end() && it->first == hash; ++it) {
            const RecordNumber m = it->second;
            const QByteArray candidate = recordOf(content, m - 1);
            if (!content.fault().isNone())
                return std::nullopt;
            if (candidate == record && (best == 0 || std::abs(m - near) < std::abs(best - near)))
                best = m;
        }
        return best;
    }

private:
    std::vector<std::pair<size_t, RecordNumber>> m_entries;
};

// How many of the older versions a removed record's place is looked for in.
constexpr qsizetype kOlderVersionsLooked = 20;

// Where a record removed from earlier, where it was record n, goes back into
// current, as the record it goes after (0: first). It goes between the
// nearest records around it in earlier that current still holds; where
// current has others between those two (put back by other undoes, or added
// since), after the last of them that was in front of it in the newest older
// version that holds both (older: the row file's versions before earlier,
// newest first). So persons removed one after another come back in their old
// order, whatever order they are undone in. At its old place where current
// holds none of earlier's records. Nothing where a content could not be read
// (its fault() tells).
std::optional<RecordNumber> placeOfRemoved(Content& earlier, RecordNumber n, Content& current,
                                           const QList<Version>& older)
{
    RecordIndex index;
    if (!index.build(current))
        return std::nullopt;
    const RecordNumber count = current.size() / kRecordSize;
    const RecordNumber earlierCount = earlier.size() / kRecordSize;
    // Where record i of earlier is in current; 0 for nowhere.
    const auto held = [&](RecordNumber i) -> std::optional<RecordNumber> {
        const QByteArray record = recordOf(earlier, i - 1);
        if (!earlier.fault().isNone())
            return std::nullopt;
        return index.find(current, record, std::min(i, count));
    };
    RecordNumber front = 0; // the nearest one in front held, 0 for none
    for (RecordNumber i = n - 1; i >= 1 && front == 0; --i) {
        const std::optional<RecordNumber> at = held(i);
        if (!at)
            return std::nullopt;
        front = *at;
    }
    RecordNumber back = 0; // the nearest one after it held, 0 for none
    for (RecordNumber i = n + 1; i <= earlierCount && back == 0; ++i) {
        const std::optional<RecordNumber> at = held(i);
        if (!at)
            return std::nullopt;
        back = *at;
    }
    if (front == 0 && back == 0)
        return std::min<RecordNumber>(n - 1, count);
    const RecordNumber end = back == 0 ? count + 1 : back;
    if (end <= front + 1)
        return front; // nothing between them, or the two have changed places since
    // The records between: which were in front of the removed one before.
    const QByteArray removed = recordOf(earlier, n - 1);
    QList<QByteArray> between;
    for (RecordNumber m = front + 1; m < end; ++m) {
        between.append(recordOf(current, m - 1));
        if (!current.fault().isNone())
            return std::nullopt;
    }
    QList<std::optional<bool>> inFront(between.size());
    for (qsizetype v = 0; v < std::min(older.size(), kOlderVersionsLooked); ++v) {
        Content version;
        RecordIndex versionIndex;
        if (!version.open(older[v].path, false) || !versionIndex.build(version))
            return std::nullopt;
        const std::optional<RecordNumber> at = versionIndex.find(version, removed, n);
        if (!at)
            return std::nullopt;
        if (*at == 0)
            continue;
        for (qsizetype k = 0; k < between.size(); ++k) {
            if (inFront[k])
                continue;
            const std::optional<RecordNumber> other = versionIndex.find(version, between[k], front + 1 + k);
            if (!other)
                return std::nullopt;
            if (*other != 0)
                inFront[k] = *other < *at;
        }
    }
    RecordNumber after = front;
    for (qsizetype k = 0; k < between.size(); ++k) {
        if (inFront[k].value_or(false))
            after = front + 1 + k;
    }
    return after;
}

// Whether two contents hold the same bytes; false too where one could not be
// read (its fault() tells).
bool sameBytes(Content& a, Content& b)
{
    return a.size() == b.size() && sharedBytes(a, b, a.size(), false) == a.size();
}

// An undo that stops at a file it cannot read.
UndoResult readFailed(UndoResult result, const Content& content)
{
    result.status = UndoStatus::ReadFailed;
    result.fault = content.fault();
    result.failedPath = content.path();
    return result;
}

// Writes a content's bytes to device a piece at a time.
bool copyTo(QIODevice& device, Content& content, Fault* fault)
{
    for (qint64 offset = 0; offset < content.size(); offset += kPiece) {
        const qsizetype n = qsizetype(std::min<qint64>(kPiece, content.size() - offset));
        const QByteArrayView piece = content.piece(offset, n);
        if (piece.size() < n) {
            *fault = content.fault();
            return false;
        }
        if (!writeAll(device, piece, fault))
            return false;
    }
    return true;
}

// Drops the newest version of each row file where it holds just what the row
// file holds: a save killed between keeping its version and its rename, or
// one that changed no byte. Such a version is no change, and nobody could
// ever see or undo it. versions loses them too.
void dropUnchanged(const QDir& dataDir, QList<Version>& versions)
{
    std::array<qsizetype, kRowFileCount> newest;
    newest.fill(-1);
    for (qsizetype i = 0; i < versions.size(); ++i)
        newest[size_t(versions[i].rowFile)] = i;
    QList<qsizetype> dropped;
    Content version;
    Content current;
    for (int f = 0; f < kRowFileCount; ++f) {
        const qsizetype i = newest[size_t(f)];
        if (i < 0)
            continue;
        const QString path = dataDir.filePath(rowFileName(f));
        struct stat kept;
        struct stat now;
        if (::lstat(QFile::encodeName(versions[i].path).constData(), &kept) != 0 ||
            ::stat(QFile::encodeName(path).constData(), &now) != 0 || kept.st_size != now.st_size)
            continue;
        // The same file (a link the kill left), or a copy with the same bytes.
        const bool same =
            (kept.st_dev == now.st_dev && kept.st_ino == now.st_ino) ||
            (version.open(versions[i].path, false) && current.open(path, false) && sameBytes(version, current));
        if (same && ::unlink(QFile::encodeName(versions[i].path).constData()) == 0)
            dropped.append(i);
    }
    std::sort(dropped.begin(), dropped.end(), std::greater<>());
    for (const qsizetype i : dropped)
        versions.removeAt(i);
}

} // namespace

QString historyFolderName()
{
    return QString::fromUtf16(kHistoryFolderName);
}

namespace {

// A version kept, or why it could not be.
struct KeptVersion
{
    QString path;        // the version, while it may have to be dropped again
    Fault fault;         // none when the version is kept
    bool copied = false; // a copy of the file, not the file itself (a hard link)
};

// Takes back a version kept for a change that did not happen after all.
void dropVersion(const KeptVersion& version)
{
    if (!version.path.isEmpty())
        ::unlink(QFile::encodeName(version.path).constData());
}

// Keeps the file at target (the one row file rowFile's rename is about to
// replace; an empty version when nothing is there yet) in the history of
// dataDir, with the history folder synced, before a change of kind. What the
// limits no longer keep is dropped first.
KeptVersion keepVersion(const QDir& dataDir, int rowFile, const QString& target, ChangeKind kind, qint64 undoes,
                        const HistoryLimits& limits)
{
    const QString folder = historyPath(dataDir);
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct stat st;
    if (::stat(QFile::encodeName(dataDir.absolutePath()).constData(), &st) != 0)
        return {{}, Fault::system(errno)};
    // Made private, then given the data folder's own bits, never wider.
    if (::mkdir(nativeFolder.constData(), 0700) == 0) {
        if (::chmod(nativeFolder.constData(), st.st_mode & 07777) != 0) {
            // It stays private: narrower than the data folder, never wider.
        }
    } else if (errno != EEXIST) {
        return {{}, Fault::system(errno)};
    }
    if (::lstat(nativeFolder.constData(), &st) != 0)
        return {{}, Fault::system(errno)};
    if (!S_ISDIR(st.st_mode))
        return {{}, {Fault::Kind::NotAFolder, 0}};
    // Before the new version, so that kills between a version and its rename
    // cannot pile versions up: there is at most one more than the limits keep.
    pruneHistory(dataDir, limits);

    Fault listed;
    qint64 sequence = 0;
    for (const Version& v : listVersions(dataDir, &listed))
        sequence = std::max(sequence, v.sequence);
    if (!listed.isNone())
        return {{}, listed};
    const QByteArray from = QFile::encodeName(target);
    const bool exists = ::stat(from.constData(), &st) == 0;
    if (!exists && errno != ENOENT)
        return {{}, Fault::system(errno)};
    // A version is a file nobody else writes: a row file with another name
    // elsewhere (a hard link) is kept as a copy, since the other name's
    // program may write into it later.
    const bool shared = exists && st.st_nlink > 1;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    KeptVersion kept;
    for (int attempt = 0;; ++attempt) {
        kept.path = folder + u'/' + versionName(++sequence, now, kind, undoes, rowFile);
        const QByteArray to = QFile::encodeName(kept.path);
        int e = 0;
        if (!exists) { // nothing there yet: the version is an empty file
            const int fd = openRetrying(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            e = fd < 0 ? errno : ::close(fd) != 0 ? errno : 0;
        } else if (shared || ::link(from.constData(), to.constData()) != 0) {
            e = shared ? 0 : errno;
            if (shared || noHardLinks(e)) {
                kept.copied = true;
                const int in = openRetrying(from, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
                e = in < 0 ? errno : copyVersion(in, folder, to);
                if (in >= 0)
                    ::close(in);
            }
        }
        if (e == EEXIST && attempt < 100)
            continue;
        if (e != 0)
            return {{}, Fault::system(e)};
        break;
    }
    // The version reaches the disk before the rename that needs it.
    if (const int e = syncFolder(folder)) {
        dropVersion(kept);
        return {{}, Fault::system(e)};
    }
    return kept;
}

// Makes a version that is a copy hold what the file open on source holds
// now: another program wrote into the file after it was copied, at the very
// moment it was replaced. A version that is the file itself holds it already.
Fault refreshVersion(const KeptVersion& version, int source)
{
    if (!version.copied)
        return {};
    const int e = copyVersion(source, QFileInfo(version.path).absolutePath(), QFile::encodeName(version.path));
    if (e == 0)
        syncFolder(QFileInfo(version.path).absolutePath());
    return e == 0 ? Fault{} : Fault::system(e);
}

// The history's part in a replacement of a row file.
class HistoryKeeper final : public VersionKeeper
{
public:
    HistoryKeeper(const QString& path, int rowFile, ChangeKind kind, qint64 undoes, const HistoryLimits& limits)
        : m_path(path), m_rowFile(rowFile), m_kind(kind), m_undoes(undoes), m_limits(limits)
    {
    }

    Fault keep(const QString& target) override
    {
        m_version = keepVersion(QDir(QFileInfo(m_path).absolutePath()), m_rowFile, target, m_kind, m_undoes, m_limits);
        return m_version.fault;
    }
    void drop() override { dropVersion(m_version); }
    Fault refresh(int source) override { return refreshVersion(m_version, source); }

private:
    QString m_path; // the row file's name, in the data folder whose history keeps it
    int m_rowFile;
    ChangeKind m_kind;
    qint64 m_undoes;
    HistoryLimits m_limits;
    KeptVersion m_version;
};

} // namespace

std::unique_ptr<VersionKeeper> historyKeeper(const QString& path, ChangeKind kind, const HistoryLimits& limits,
                                             qint64 undoes)
{
    const int rowFile = rowFileIndex(QFileInfo(path).fileName());
    if (rowFile < 0)
        return nullptr;
    return std::make_unique<HistoryKeeper>(path, rowFile, kind, undoes, limits);
}

RewriteResult rewriteWithHistory(const QString& path, const RowEdit& edit, const HistoryLimits& limits)
{
    static constexpr ChangeKind kByEdit[] = {ChangeKind::Insert, ChangeKind::Remove, ChangeKind::Replace};
    return rewriteRowFile(path, edit, historyKeeper(path, kByEdit[int(edit.kind)], limits));
}

QList<Version> listVersions(const QDir& dataDir, Fault* fault)
{
    if (fault)
        *fault = {};
    QList<Version> versions;
    const QString folder = historyPath(dataDir);
    const auto failed = [&](Fault why) {
        if (fault)
            *fault = why;
        return QList<Version>();
    };
    // Read with the system's own calls, which say why a folder cannot be
    // read: a history that cannot be read is not an empty one.
    const int fd = openRetrying(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0) {
        const int e = errno;
        struct stat st;
        if (e == ENOENT)
            return versions; // no change kept yet
        if (e == ENOTDIR || e == ELOOP ||
            (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && !S_ISDIR(st.st_mode)))
            return failed({Fault::Kind::NotAFolder, 0});
        return failed(Fault::system(e));
    }
    DIR* entries = ::fdopendir(fd);
    if (!entries) {
        const int e = errno;
        ::close(fd);
        return failed(Fault::system(e));
    }
    const auto closeEntries = qScopeGuard([entries] { ::closedir(entries); });
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(entries);
        if (!entry) {
            if (errno != 0)
                return failed(Fault::system(errno));
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        std::optional<Version> v = parseVersionName(name);
        struct stat st;
        if (!v || ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        v->path = folder + u'/' + name;
        v->size = st.st_size;
        versions.append(*v);
    }
    std::sort(versions.begin(), versions.end(),
              [](const Version& a, const Version& b) { return a.sequence < b.sequence; });
    return versions;
}

void pruneHistory(const QDir& dataDir, const HistoryLimits& limits, const QDateTime& now)
{
    const QDir folder(historyPath(dataDir));
    for (const QString& name : folder.entryList({QString::fromUtf16(kHistoryCopyPrefix) + u'*'},
                                                QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        ::unlink(QFile::encodeName(folder.filePath(name)).constData());

    QList<Version> versions = listVersions(dataDir); // oldest first
    dropUnchanged(dataDir, versions);
    std::array<qint64, kRowFileCount> count{};
    for (const Version& v : versions)
        ++count[size_t(v.rowFile)];
    // Newest first within each row file: a version is kept while it is one of
    // the newest of its file or young enough.
    std::array<qint64, kRowFileCount> seen{};
    QList<bool> keep(versions.size(), false);
    qint64 total = 0;
    const QDateTime oldest = now.addDays(-limits.keepDays);
    for (qsizetype i = versions.size() - 1; i >= 0; --i) {
        const Version& v = versions[i];
        const qint64 rank = seen[size_t(v.rowFile)]++;
        keep[i] = rank < limits.keepPerFile || v.time > oldest;
        if (keep[i])
            total += v.size;
    }
    for (qsizetype i = 0; i < versions.size() && total > limits.maxBytes; ++i) {
        const Version& v = versions[i];
        // The newest version of each row file stays: the last change can always be undone.
        if (keep[i] && --count[size_t(v.rowFile)] > 0) {
            keep[i] = false;
            total -= v.size;
        }
    }
    for (qsizetype i = 0; i < versions.size(); ++i) {
        if (!keep[i])
            ::unlink(QFile::encodeName(versions[i].path).constData());
    }
}

RecordDifference compareContents(QByteArrayView earlier, QByteArrayView later)
{
    ViewSource a(earlier);
    ViewSource b(later);
    return compareSources(a, b);
}

QList<Field> changedFields(QByteArrayView before, QByteArrayView after)
{
    QList<Field> fields;
    for (const FieldInfo& info : kFields) {
        const auto field = [&info](QByteArrayView record) {
            return record.size() <= info.offset
                       ? QByteArrayView()
                       : record.sliced(info.offset).first(std::min<qsizetype>(info.width, record.size() - info.offset));
        };
        if (field(before) != field(after))
            fields.append(info.field);
    }
    return fields;
}

ChangeList listChanges(const QDir& dataDir)
{
    ChangeList list;
    const QList<Version> versions = listVersions(dataDir, &list.fault);
    if (!list.ok()) {
        list.failedPath = historyPath(dataDir);
        return list;
    }
    std::array<QList<Version>, kRowFileCount> byFile;
    for (const Version& v : versions)
        byFile[size_t(v.rowFile)].append(v);
    const auto failed = [&list](const Content& content) {
        list.failedPath = content.path();
        list.fault = content.fault();
        return list;
    };
    // Each content is read once, as the later of one pair and then as the
    // earlier of the next; the two keep their buffers from file to file.
    auto earlier = std::make_unique<Content>();
    auto later = std::make_unique<Content>();
    for (int f = 0; f < kRowFileCount; ++f) {
        const QList<Version>& mine = byFile[size_t(f)];
        if (mine.isEmpty())
            continue;
        if (!earlier->open(mine[0].path, false))
            return failed(*earlier);
        for (qsizetype j = 0; j < mine.size(); ++j) {
            const bool last = j + 1 == mine.size();
            if (!later->open(last ? dataDir.filePath(rowFileName(f)) : mine[j + 1].path, last))
                return failed(*later);
            // A version the same as the next one is a save that changed no byte, or one a kill stopped.
            RecordDifference d = compareSources(*earlier, *later);
            for (const Content* content : {earlier.get(), later.get()}) {
                if (!content->fault().isNone())
                    return failed(*content);
            }
            if (d.shape != RecordDifference::Shape::None)
                list.changes.append({mine[j], std::move(d)});
            std::swap(earlier, later);
        }
    }
    std::sort(list.changes.begin(), list.changes.end(),
              [](const Change& a, const Change& b) { return a.version.sequence > b.version.sequence; });
    return list;
}

namespace {

// A change of many records taken back: the row file gets the version's bytes
// again, as long as it still holds what the change left.
UndoResult undoWholeFile(const QDir& dataDir, UndoResult result, const QList<Version>& versions,
                         const HistoryLimits& limits)
{
    const Version& v = result.change.version;
    QString laterPath = dataDir.filePath(rowFileName(v.rowFile));
    for (const Version& next : versions) {
        if (next.rowFile == v.rowFile && next.sequence > v.sequence) {
            laterPath = next.path;
            break;
        }
    }
    Content earlier;
    Content later;
    Content current;
    const QString path = dataDir.filePath(rowFileName(v.rowFile));
    for (auto [content, name] :
         {std::pair{&earlier, v.path}, std::pair{&later, laterPath}, std::pair{&current, path}}) {
        if (!content->open(name, name == path))
            return readFailed(result, *content);
    }
    if (!sameBytes(current, later)) {
        for (const Content* content : {&current, &later}) {
            if (!content->fault().isNone())
                return readFailed(result, *content);
        }
        result.status = UndoStatus::FileChanged;
        return result;
    }
    ReplacementFile replacement(path, historyKeeper(path, ChangeKind::Undo, limits, v.sequence));
    replacement.readFrom(current.handle());
    Fault fault;
    const bool copied = replacement.open(&fault) && copyTo(replacement.device(), earlier, &fault);
    // A version that cannot be read leaves the row file as it is.
    if (!earlier.fault().isNone())
        return readFailed(result, earlier);
    if (copied)
        replacement.commit(&fault);
    result.rewrite = rewriteResultOf(replacement, fault);
    result.status = result.rewrite.ok() ? UndoStatus::Done : UndoStatus::Rewrite;
    return result;
}

} // namespace

qint64 undoneBy(const QList<Change>& changes, qint64 number)
{
    // Newest first: the newest undo of it that stands decides.
    for (const Change& c : changes) {
        if (c.version.kind == ChangeKind::Undo && c.version.undoes == number &&
            undoneBy(changes, c.version.sequence) == 0)
            return c.version.sequence;
    }
    return 0;
}

UndoResult undoChange(const QDir& dataDir, qint64 number, const HistoryLimits& limits)
{
    UndoResult result;
    const ChangeList list = listChanges(dataDir);
    if (!list.ok()) {
        result.status = UndoStatus::ReadFailed;
        result.fault = list.fault;
        result.failedPath = list.failedPath;
        return result;
    }
    const auto change = std::find_if(list.changes.begin(), list.changes.end(),
                                     [number](const Change& c) { return c.version.sequence == number; });
    if (change == list.changes.end()) {
        result.status = UndoStatus::NoSuchChange;
        return result;
    }
    result.change = *change;
    if ((result.undoneBy = undoneBy(list.changes, number)) != 0) {
        result.status = UndoStatus::AlreadyUndone;
        return result;
    }
    const RecordDifference& d = result.change.difference;
    const bool wholeRecords = d.before.size() == (d.before.isEmpty() ? 0 : kRecordSize) &&
                              d.after.size() == (d.after.isEmpty() ? 0 : kRecordSize);
    if (d.shape == RecordDifference::Shape::Many || !wholeRecords)
        return undoWholeFile(dataDir, result, listVersions(dataDir), limits);

    const QString path = dataDir.filePath(rowFileName(result.change.version.rowFile));
    Content current;
    if (!current.open(path, true))
        return readFailed(result, current);
    RowEdit edit;
    switch (d.shape) {
    case RecordDifference::Shape::Inserted:
        edit = {RowEdit::Kind::Remove, findRecord(current, d.after, d.n), {}, d.after};
        break;
    case RecordDifference::Shape::Replaced:
        edit = {RowEdit::Kind::Replace, findRecord(current, d.after, d.n), d.before, d.after};
        break;
    case RecordDifference::Shape::Removed: {
        if (findRecord(current, d.before, d.n) != 0) {
            result.status = UndoStatus::AlreadyThere;
            return result;
        }
        Content earlier;
        if (!earlier.open(result.change.version.path, false))
            return readFailed(result, earlier);
        // The versions of the same row file before the change, newest first.
        QList<Version> older;
        for (const Version& v : listVersions(dataDir)) {
            if (v.rowFile == result.change.version.rowFile && v.sequence < result.change.version.sequence)
                older.prepend(v);
        }
        const std::optional<RecordNumber> after = placeOfRemoved(earlier, d.n, current, older);
        if (!after) {
            if (!current.fault().isNone() && earlier.fault().isNone())
                return readFailed(result, current);
            result = readFailed(result, earlier);
            if (result.fault.isNone())
                result.fault = Fault::system(EIO);
            return result;
        }
        const QByteArray expected = *after == 0 ? QByteArray() : recordOf(current, *after - 1);
        edit = {RowEdit::Kind::InsertAfter, *after, d.before, expected};
        break;
    }
    case RecordDifference::Shape::None:
    case RecordDifference::Shape::Many:
        break;
    }
    if (!current.fault().isNone())
        return readFailed(result, current);
    if (edit.kind != RowEdit::Kind::InsertAfter && edit.n == 0) {
        result.status = UndoStatus::RecordChanged;
        return result;
    }
    result.rewrite = rewriteRowFile(path, edit, historyKeeper(path, ChangeKind::Undo, limits, number));
    result.status = result.rewrite.ok() ? UndoStatus::Done : UndoStatus::Rewrite;
    return result;
}

} // namespace store
