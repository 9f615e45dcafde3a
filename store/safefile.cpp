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

QString systemReason(int error)
{
    return qt_error_string(error);
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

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

QString notARegularFileReason()
{
    return QStringLiteral("通常のファイルではありません");
}

bool openRegularFile(QFile& file, const QString& fileName, QIODevice::OpenMode mode, bool create, QString* error)
{
    return openRegularFile(file, QFile::encodeName(fileName), mode, create, error);
}

bool openRegularFile(QFile& file, const QByteArray& path, QIODevice::OpenMode mode, bool create, QString* error)
{
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (mode.testFlag(QIODevice::ReadOnly) && mode.testFlag(QIODevice::WriteOnly))
        flags |= O_RDWR;
    else if (mode.testFlag(QIODevice::WriteOnly))
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if (create)
        flags |= O_CREAT;

    // Look before opening, since opening a device can do something by itself;
    // check again after, in case the name was replaced in between.
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail(error, notARegularFileReason());
    const int fd = openRetrying(path.constData(), flags, 0666);
    if (fd < 0) {
        const int e = errno;
        return fail(error, e == EISDIR || e == ENXIO ? notARegularFileReason() : systemReason(e));
    }
    auto closeAndFail = [&](const QString& reason) {
        ::close(fd);
        return fail(error, reason);
    };
    if (::fstat(fd, &st) != 0)
        return closeAndFail(systemReason(errno));
    if (!S_ISREG(st.st_mode))
        return closeAndFail(notARegularFileReason());
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return closeAndFail(systemReason(errno));
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle))
        return closeAndFail(file.errorString());
    return true;
}

std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, QString* error)
{
    QFile file;
    if (!openRegularFile(file, nativePath, QIODevice::ReadOnly, false, error))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(error, file.errorString());
        return std::nullopt;
    }
    return bytes;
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

QString replacementTarget(const QString& path)
{
    QFileInfo info(path);
    // Forty steps, as the kernel allows; a longer chain (a loop) fails when it is opened.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

bool isTemporaryFileName(const QString& name)
{
    return !temporaryBase(name).isEmpty();
}

ReplacementFile::ReplacementFile(const QString& path) : m_target(replacementTarget(path)) {}

ReplacementFile::~ReplacementFile()
{
    discard();
}

bool ReplacementFile::open(QString* error)
{
    discard();
    m_replaced = false;
    const QByteArray target = QFile::encodeName(m_target);
    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return fail(error, systemReason(errno));
    if (exists && !S_ISREG(old.st_mode))
        return fail(error, notARegularFileReason());
    // A file its owner made read-only stays as it is, though the folder would allow replacing it.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
        return fail(error, systemReason(errno));

    // Until it has the old file's permission bits, the copy is private.
    const QFileInfo info(m_target);
    const QString prefix = info.absolutePath() + QStringLiteral("/.") + info.fileName() + kTemporaryMark;
    for (int attempt = 0; m_fd < 0; ++attempt) {
        m_tempPath = prefix + randomSuffix();
        m_fd = openRetrying(QFile::encodeName(m_tempPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            exists ? 0600 : 0666);
        if (m_fd < 0) {
            const int e = errno;
            m_tempPath.clear();
            if (e != EEXIST || attempt == 100)
                return fail(error, systemReason(e));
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
            return fail(error, systemReason(e));
        }
    }
    m_device.setFileName(m_tempPath);
    if (!m_device.open(m_fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        const QString reason = m_device.errorString();
        discard();
        return fail(error, reason);
    }
    return true;
}

bool ReplacementFile::commit(QString* error)
{
    if (m_fd < 0)
        return fail(error, systemReason(EBADF));
    if (m_device.error() != QFileDevice::NoError) {
        const QString reason = m_device.errorString();
        discard();
        return fail(error, reason);
    }
    m_device.close();

    // The data and the permission bits reach the disk before the name does:
    // fsync, as a failed sync means bytes that may never arrive.
    auto failWithErrno = [&] {
        const int e = errno;
        discard();
        return fail(error, systemReason(e));
    };
    if (::fsync(m_fd) != 0)
        return failWithErrno();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) // the descriptor is gone either way; the data may not be
        return failWithErrno();
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(m_target).constData()) != 0)
        return failWithErrno();
    m_tempPath.clear();
    m_replaced = true;

    // The rename itself reaches the disk with the folder.
    if (const int e = syncFolder(QFileInfo(m_target).absolutePath())) {
        return fail(error,
                    QStringLiteral("新しい内容に置き換えましたが、フォルダーをディスクに書き込めませんでした（%1）")
                        .arg(systemReason(e)));
    }
    return true;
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
