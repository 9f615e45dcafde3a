#include "store/folderlock.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

FolderLock::FolderLock(const QString& path) : m_path(path)
{
    m_outcome = take();
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FolderLock::Outcome FolderLock::fail(Outcome outcome, int error)
{
    m_error = error;
    return outcome;
}

FolderLock::Outcome FolderLock::take()
{
    const QByteArray native = QFile::encodeName(m_path);
    // A folder that cannot be written is refused, though a lock file left in it
    // could still be locked: nothing could be saved there.
    const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
    if (::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0)
        return fail(Outcome::Failed, errno);

    // A few rounds at most: another round is needed only when someone
    // removed the file between this open and this lock.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Look before opening, since opening a device can do something by itself.
        struct stat st;
        if (::lstat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return fail(Outcome::NotARegularFile, 0);
        int fd;
        do {
            // O_NONBLOCK: a FIFO put there meanwhile must not hold the open up.
            fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            const int e = errno;
            const bool notAFile = e == ELOOP || e == EISDIR || e == ENXIO || e == EOPNOTSUPP;
            return fail(notAFile ? Outcome::NotARegularFile : Outcome::Failed, e);
        }
        if (::fstat(fd, &st) != 0) {
            const int e = errno;
            ::close(fd);
            return fail(Outcome::Failed, e);
        }
        if (!S_ISREG(st.st_mode)) {
            ::close(fd);
            return fail(Outcome::NotARegularFile, 0);
        }
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int e = errno;
            ::close(fd);
            return fail(e == EWOULDBLOCK ? Outcome::Held : Outcome::Failed, e);
        }
        struct stat now;
        if (::lstat(native.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        // The process number, for people only. A file with other names (hard
        // links) is locked but never written: its bytes may be someone's.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (st.st_nlink == 1 && ::ftruncate(fd, 0) == 0 &&
            ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) != pid.size()) {
            // The lock holds all the same; the number is only a courtesy.
        }
        return Outcome::Locked;
    }
    return fail(Outcome::Failed, EAGAIN);
}

} // namespace store
