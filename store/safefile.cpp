#include "store/safefile.h"

#include "store/rowfiles.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {
namespace {

const QLatin1StringView kTemporaryMark(".velunka-");
constexpr qsizetype kTemporarySuffixLength = 6;
constexpr char kSuffixCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool fail(Fault* fault, Fault why)
{
    if (fault)
        *fault = why;
    return false;
}

bool failWith(Fault* fault, int error)
{
    return fail(fault, Fault::system(error));
}

constexpr Fault kNotRegularFile{Fault::Kind::NotRegularFile, 0};
constexpr Fault kLinkToOwnFile{Fault::Kind::LinkToOwnFile, 0};

int openRetrying(const char* path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

QString randomSuffix()
{
    QString suffix;
    for (qsizetype i = 0; i < kTemporarySuffixLength; ++i)
        suffix +=
            QLatin1Char(kSuffixCharacters[QRandomGenerator::global()->bounded(int(sizeof kSuffixCharacters) - 1)]);
    return suffix;
}

// The file a temporary file name stands for: "あ行.txt" for ".あ行.txt.velunka-Xa93Kd";
// empty when name is no such name.
QString temporaryBase(const QString& name)
{
    const qsizetype mark = name.lastIndexOf(kTemporaryMark);
    if (!name.startsWith(u'.') || mark <= 1 || name.size() != mark + kTemporaryMark.size() + kTemporarySuffixLength)
        return {};
    for (const QChar c : QStringView(name).sliced(mark + kTemporaryMark.size())) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
            return {};
    }
    return name.sliced(1, mark - 1);
}

} // namespace

bool openRegularFile(QFile& file, const QString& fileName, QIODevice::OpenMode mode, bool create, Fault* fault)
{
    return openRegularFile(file, QFile::encodeName(fileName), mode, create, fault);
}

bool openRegularFile(QFile& file, const QByteArray& path, QIODevice::OpenMode mode, bool create, Fault* fault)
{
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode.testFlag(QIODevice::ReadOnly) && mode.testFlag(QIODevice::WriteOnly))
        flags |= O_RDWR;
    else if (mode.testFlag(QIODevice::WriteOnly))
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;

    // Look before opening, since opening a device can do something by itself;
    // check again after, in case the name was replaced in between.
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(fault, kNotRegularFile);
    if (linksToOwnFile(path))
        return fail(fault, kLinkToOwnFile);
    int fd = openRetrying(path.constData(), flags, 0);
    // Made only where nothing stands, not even a link: O_CREAT alone would
    // make the file a dangling link names, wherever that is.
    if (fd < 0 && errno == ENOENT && create) {
        fd = openRetrying(path.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST) // made meanwhile by someone else, or a link
            fd = openRetrying(path.constData(), flags, 0);
    }
    if (fd < 0) {
        const int e = errno;
        return fail(fault, e == EISDIR || e == ENXIO ? kNotRegularFile : Fault::system(e));
    }
    auto closeAndFail = [&](Fault why) {
        ::close(fd);
        return fail(fault, why);
    };
    if (::fstat(fd, &st) != 0)
        return closeAndFail(Fault::lastSystemError());
    if (!S_ISREG(st.st_mode))
        return closeAndFail(kNotRegularFile);
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return closeAndFail(Fault::lastSystemError());
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return closeAndFail(Fault::lastSystemError());
    return true;
}

std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, Fault* fault)
{
    QFile file;
    if (!openRegularFile(file, nativePath, QIODevice::ReadOnly, false, fault))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(fault, Fault::lastSystemError());
        return std::nullopt;
    }
    return bytes;
}

bool isDanglingLink(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0 &&
           errno == ENOENT;
}

FileIdentity identityOf(const QByteArray& nativePath)
{
    struct stat st;
    if (::stat(nativePath.constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, true};
}

qsizetype readFully(int fd, char* to, qsizetype size, qint64 offset, int* error)
{
    if (error)
        *error = 0;
    qsizetype got = 0;
    while (got < size) {
        const ssize_t r = ::pread(fd, to + got, size_t(size - got), off_t(offset + got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && error)
            *error = errno;
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

bool writeAll(QIODevice& device, QByteArrayView bytes, Fault* fault)
{
    while (!bytes.isEmpty()) {
        errno = 0;
        const qint64 written = device.write(bytes.data(), bytes.size());
        if (written <= 0)
            return fail(fault, Fault::lastSystemError());
        bytes = bytes.sliced(written);
    }
    return true;
}

int syncFolder(const QString& folder)
{
    const int fd = openRetrying(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return errno;
    int e = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && e == 0)
        e = errno;
    return e;
}

bool isTemporaryFileName(const QString& name)
{
    return !temporaryBase(name).isEmpty();
}

bool isOwnFileName(const QString& name)
{
    for (const char16_t* own : {kSettingsFileName, kLockFileName, kHistoryFolderName, kImportNoteName}) {
        if (name == QStringView(own))
            return true;
    }
    return rowFileIndex(name) >= 0 || isTemporaryFileName(name);
}

bool linksToOwnFile(const QByteArray& nativePath)
{
    struct stat st;
    if (::lstat(nativePath.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return false;
    // The file at the end of the chain, and the folder the link is in, each as the system names it.
    const QFileInfo link(QFile::decodeName(nativePath));
    const QString target = link.canonicalFilePath();
    const QString folder = QFileInfo(link.absolutePath()).canonicalFilePath();
    if (target.isEmpty() || folder.isEmpty())
        return false; // leads nowhere: refused as that, where it matters
    const QFileInfo end(target);
    const QString history = folder + u'/' + QString::fromUtf16(kHistoryFolderName);
    if (target == history || end.absolutePath() == history || end.absolutePath().startsWith(history + u'/'))
        return true;
    return end.absolutePath() == folder && isOwnFileName(end.fileName());
}

ReplacementFile::ReplacementFile(const QString& path, std::unique_ptr<VersionKeeper> keeper)
    : m_path(path), m_target(path), m_keeper(std::move(keeper))
{
}

ReplacementFile::~ReplacementFile()
{
    discard();
}

std::optional<ReplacementFile::Stamp> ReplacementFile::stampOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return Stamp{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
}

void ReplacementFile::readFrom(int source)
{
    m_checkSource = true;
    m_source = source;
    m_sourceStamp = source >= 0 ? stampOf(source) : std::nullopt;
}

// Whether the name still leads to the file read, unchanged (or still to
// nothing): the descriptor shows a write into the file, the name a file put
// in its place.
bool ReplacementFile::sourceUnchanged() const
{
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st;
    if (m_source < 0)
        return ::lstat(name.constData(), &st) != 0 && errno == ENOENT;
    if (!m_sourceStamp || ::stat(name.constData(), &st) != 0)
        return false;
    const Stamp named{st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
    return named == *m_sourceStamp && stampOf(m_source) == m_sourceStamp;
}

bool ReplacementFile::refuse(Status status, Fault* fault, Fault why)
{
    discard();
    m_status = status;
    return fail(fault, why);
}

bool ReplacementFile::open(Fault* fault)
{
    discard();
    m_status = Status::Failed;
    m_target = m_path;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat old;
    bool linkOutside = false;
    if (::lstat(name.constData(), &old) == 0 && S_ISLNK(old.st_mode)) {
        if (isDanglingLink(name))
            return refuse(Status::DanglingLink, fault, {Fault::Kind::DanglingLink, 0});
        // The file at the end of the chain, and the folder the link is in, each as the system names it.
        const QFileInfo link(m_path);
        const QString target = link.canonicalFilePath();
        const QString folder = QFileInfo(link.absolutePath()).canonicalFilePath();
        if (target.isEmpty() || folder.isEmpty()) // a loop of links, a folder not to be searched
            return failWith(fault, ::stat(name.constData(), &old) != 0 ? errno : ENOENT);
        m_target = target;
        linkOutside = QFileInfo(target).absolutePath() != folder;
        if (linksToOwnFile(name))
            return refuse(Status::Failed, fault, kLinkToOwnFile);
    }
    const QByteArray target = QFile::encodeName(m_target);
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failWith(fault, errno);
    if (exists && !S_ISREG(old.st_mode))
        return fail(fault, kNotRegularFile);
    if (linkOutside)
        return refuse(Status::LinkOutsideFolder, fault, {Fault::Kind::LinkOutsideFolder, 0});
    // A file its owner made read-only stays as it is, though the folder would allow replacing it.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return failWith(fault, errno);

    // Until it has the old file's permission bits, the copy is private.
    const QFileInfo info(m_path);
    const QString prefix = info.absolutePath() + QStringLiteral("/.") + info.fileName() + kTemporaryMark;
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_tempPath = prefix + randomSuffix();
        m_fd = openRetrying(QFile::encodeName(m_tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            exists ? 0600 : 0666);
        if (m_fd < 0) {
            const int e = errno;
            m_tempPath.clear();
            if (e != EEXIST || attempt == 100)
                return failWith(fault, e);
        }
    }
    if (exists) {
        // Only root may give a file away; for anyone else this keeps what it can.
        struct stat made;
        if (::fstat(m_fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
            if (::fchown(m_fd, old.st_uid, old.st_gid) != 0) {
                // Not allowed: the new file belongs to whoever saves it, as any new file would.
            }
        }
        if (::fchmod(m_fd, old.st_mode & 07777) != 0) {
            const int e = errno;
            discard();
            return failWith(fault, e);
        }
    }
    m_device.setFileName(m_tempPath);
    if (!m_device.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        const Fault why = Fault::lastSystemError();
        discard();
        return fail(fault, why);
    }
    m_status = Status::Open;
    return true;
}

bool ReplacementFile::commit(Fault* fault)
{
    m_status = Status::Failed;
    if (m_fd < 0)
        return failWith(fault, EBADF);
    if (m_device.error() != QFileDevice::NoError) {
        // The write that failed has said why already (writeAll); this is
        // for a caller that wrote by other means.
        discard();
        return fail(fault, Fault::system(EIO));
    }
    m_device.close();

    // The data and the permission bits reach the disk before the name does:
    // fsync, as a failed sync means bytes that may never arrive.
    auto failWithErrno = [&] {
        const int e = errno;
        discard();
        return failWith(fault, e);
    };
    if (::fsync(m_fd) != 0)
        return failWithErrno();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) // the descriptor is gone either way; the data may not be
        return failWithErrno();
    // As late as can be: what another program wrote into the file while it
    // was copied is not thrown away by the rename.
    if (m_checkSource && !sourceUnchanged())
        return refuse(Status::SourceChanged, fault, {});
    // The old file is kept just before the rename.
    m_versionNotKept = m_keeper ? m_keeper->keep(m_target) : Fault{};
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0) {
        const int e = errno;
        if (m_keeper)
            m_keeper->drop();
        m_versionNotKept = {};
        discard();
        return failWith(fault, e);
    }
    m_tempPath.clear();
    m_status = Status::Done;

    // The rename itself reaches the disk with the folder.
    if (const int e = syncFolder(QFileInfo(m_target).absolutePath())) {
        m_status = Status::NotSynced;
        return failWith(fault, e);
    }
    // A write that landed between the check and the rename went into the old
    // file, now gone. Looked for after the folder's sync, which gives a write
    // under way when the name changed the time to land where it is seen.
    if (m_checkSource && m_source >= 0 && stampOf(m_source) != m_sourceStamp) {
        m_status = Status::ChangedWhileSaving;
        // The old file, still open here, holds what the other program wrote;
        // a version copied from it before that gets it too.
        if (m_keeper && m_versionNotKept.isNone())
            m_versionNotKept = m_keeper->refresh(m_source);
    }
    return true;
}

FileIdentity ReplacementFile::newFile() const
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, true};
}

void ReplacementFile::discard()
{
    if (m_device.isOpen())
        m_device.close();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}

int removeLeftoverTemporaryFiles(const QDir& dir)
{
    QStringList ours{QString::fromUtf16(kSettingsFileName)};
    for (int i = 0; i < kRowFileCount; ++i)
        ours.append(rowFileName(i));

    int removed = 0;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!ours.contains(temporaryBase(name)))
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace store
