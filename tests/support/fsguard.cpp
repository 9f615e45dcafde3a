/*
 * Test guards that take write or read access away from a path, or mount a small tmpfs on a fresh
 * folder, each undoing its change in its destructor. As root, permission bits do not stop the
 * process, so ReadOnlyGuard uses the immutable attribute instead, UnreadableGuard refuses, and the
 * mounts become possible; as non-root the mount classes stay not ok. Outside commands go through
 * run().
 */
#include "support/fsguard.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Success needs all three: finishing within ten seconds, a normal exit and exit code 0; a
    // command that cannot start, crashes or hangs counts as failure.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool isRoot()
{
    return geteuid() == 0;
}

} // namespace

ReadOnlyGuard::ReadOnlyGuard(const QString& path) : m_path(path)
{
    if (isRoot()) {
        m_immutable = true;
        m_ok = run(QStringLiteral("chattr"), {QStringLiteral("+i"), path});
    } else {
        QFile::Permissions p = QFile::permissions(path);
        // Only the write bits go; read and execute bits stay, so a folder can still be listed and
        // entered.
        p &= ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther);
        m_ok = QFile::setPermissions(path, p);
    }
}

ReadOnlyGuard::~ReadOnlyGuard()
{
    if (m_immutable) {
        run(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
    } else {
        QFile::setPermissions(m_path, QFile::permissions(m_path) | QFile::WriteOwner | QFile::WriteUser);
    }
}

UnreadableGuard::UnreadableGuard(const QString& path) : m_path(path)
{
    // As root nothing is changed and ok() stays false; an empty permission set gives mode 000.
    m_ok = !isRoot() && QFile::setPermissions(path, {});
}

UnreadableGuard::~UnreadableGuard()
{
    // The destructor sets a fixed read-write mode for owner and user rather than the mode the file
    // had before.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

ReadOnlyMount::ReadOnlyMount()
{
    if (!isRoot())
        return;
    // The process id in the folder name keeps test processes running side by side from sharing one
    // mount.
    m_path = QDir::tempPath() + QStringLiteral("/velunka-ro-%1").arg(getpid());
    QDir().mkpath(m_path);
    m_ok = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                         QStringLiteral("size=1m"), QStringLiteral("tmpfs"), m_path});
}

ReadOnlyMount::~ReadOnlyMount()
{
    if (m_ok)
        run(QStringLiteral("umount"), {m_path});
    QDir().rmdir(m_path);
}

bool ReadOnlyMount::makeReadOnly()
{
    // Remounting needs the tmpfs this object mounted, so it fails whenever ok() is false.
    return m_ok && run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_path});
}

FullDisk::FullDisk(const QString& options)
{
    if (!isRoot())
        return;
    m_path = QDir::tempPath() + QStringLiteral("/velunka-full-%1").arg(getpid());
    QDir().mkpath(m_path);
    m_ok = run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                         QStringLiteral("tmpfs"), m_path});
}

FullDisk::~FullDisk()
{
    if (m_ok)
        run(QStringLiteral("umount"), {m_path});
    QDir().rmdir(m_path);
}

bool FullDisk::fill()
{
    QFile filler(m_path + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'x');
    // Unbuffered writes reach the file at once, so the loop stops at the first write that stores
    // nothing or fails, which on a full tmpfs is when its space runs out.
    while (filler.write(block) > 0) {
    }
    return true;
}

bool FullDisk::useUpFiles()
{
    // True only when creation stops with ENOSPC; any other error, or making all 100000 files,
    // gives false.
    for (int i = 0; i < 100000; ++i) {
        const QByteArray path = QFile::encodeName(m_path + QStringLiteral("/filler-%1").arg(i));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno == ENOSPC;
        ::close(fd);
    }
    return false;
}
