/*
 * Builds, at a given path, something other than a plain readable file of the test's own (a FIFO,
 * folder, device node, socket, symlinks, or a mode-000 file), for tests of how the program treats
 * such paths. Each maker returns an empty string on success and otherwise a short text, usually
 * with the system's error message. PermissionsApply gives up, for its lifetime, root's
 * capabilities that bypass permission checks, so that a mode-000 file stops a root process as
 * well, and gives them back on destruction.
 */
#include "support/notafile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

QString failed(const char* what, int error)
{
    // For example failed("mkfifo", EEXIST) yields "mkfifo: " followed by strerror's text for that
    // error.
    return QStringLiteral("%1: %2").arg(QLatin1StringView(what), QString::fromLocal8Bit(std::strerror(error)));
}

QString writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        return failed("cannot write the file", errno);
    return {};
}

QString bindSocket(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed address must keep a terminating zero, so a name of exactly sizeof sun_path bytes
    // is refused as well.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return QStringLiteral("the path is too long for a socket's name");
    std::copy_n(path.constData(), path.size(), address.sun_path);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return failed("socket", errno);
    // The name stays when the socket is closed.
    const int bound = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // errno is saved before close(), which could overwrite it.
    const int error = errno;
    ::close(socket);
    return bound == 0 ? QString() : failed("bind", error);
}

QString link(const QString& target, const QByteArray& path)
{
    return ::symlink(QFile::encodeName(target).constData(), path.constData()) == 0 ? QString()
                                                                                   : failed("symlink", errno);
}

} // namespace

QList<NotAFile> everyKindOfNotAFile()
{
    return {NotAFile::Fifo,         NotAFile::Folder,       NotAFile::Device,      NotAFile::Socket,
            NotAFile::LinkToDevice, NotAFile::DanglingLink, NotAFile::LinkOutside, NotAFile::Unreadable};
}

const char* notAFileName(NotAFile kind)
{
    switch (kind) {
    case NotAFile::Fifo:
        return "FIFO";
    case NotAFile::Folder:
        return "folder";
    case NotAFile::Device:
        return "device";
    case NotAFile::Socket:
        return "socket";
    case NotAFile::LinkToDevice:
        return "symlink to /dev/zero";
    case NotAFile::DanglingLink:
        return "dangling symlink";
    case NotAFile::LinkOutside:
        return "symlink to a file outside";
    case NotAFile::Unreadable:
        return "unreadable file";
    }
    return "?";
}

QString linkTargetFor(const QString& path, const QString& outside)
{
    // For example path "data/a.txt" with outside "/tmp/x" gives "/tmp/x/a.txt".
    return QDir(outside).filePath(QFileInfo(path).fileName());
}

QString makeNotAFile(NotAFile kind, const QString& path, const QString& outside, const QByteArray& content)
{
    const QByteArray native = QFile::encodeName(path);
    // Whatever is at path goes first so each kind is made fresh; a missing entry is fine, but
    // unlink cannot remove a folder, so a folder already at path ends here with an error.
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return failed("cannot remove what is there", errno);
    const QString target = linkTargetFor(path, outside);
    switch (kind) {
    case NotAFile::Fifo:
        return ::mkfifo(native.constData(), 0644) == 0 ? QString() : failed("mkfifo", errno);
    case NotAFile::Folder:
        return ::mkdir(native.constData(), 0755) == 0 ? QString() : failed("mkdir", errno);
    case NotAFile::Device:
        // Making a device node usually needs privilege; any refusal comes back as the error text.
        return ::mknod(native.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0
                   ? QString()
                   : failed("cannot make a device here", errno);
    case NotAFile::Socket:
        return bindSocket(native);
    case NotAFile::LinkToDevice:
        return link(QStringLiteral("/dev/zero"), native);
    case NotAFile::DanglingLink:
        // The link must lead to nothing, so an existing file, or even a dangling link, at the
        // target is refused rather than reused.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            return QStringLiteral("something is where the link is to lead to nothing");
        return link(target, native);
    case NotAFile::LinkOutside:
        // content goes to the outside target first, so the link resolves to a real file.
        if (const QString why = writeFile(target, content); !why.isEmpty())
            return why;
        return link(target, native);
    case NotAFile::Unreadable:
        if (const QString why = writeFile(path, content); !why.isEmpty())
            return why;
        // A root process can still read a mode-000 file unless its override capabilities are
        // dropped, as PermissionsApply does.
        return ::chmod(native.constData(), 0) == 0 ? QString() : failed("chmod", errno);
    }
    return QStringLiteral("no such kind");
}

namespace {

// These two bits let root bypass read, write and search permission checks; both lie in the first
// 32-bit capability word, so only data[0] is masked.
constexpr quint32 kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// The capabilities of this thread: header.pid 0 is the calling thread.
bool capabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3])
{
    // The version 3 header pairs with an array of _LINUX_CAPABILITY_U32S_3 data words, and pid 0
    // names the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

PermissionsApply::PermissionsApply()
{
    // Without root, permission bits already apply, so the guard is ok with nothing dropped.
    if (::geteuid() != 0) {
        m_ok = true;
        return;
    }
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!capabilities(data))
        return;
    // Both words of the effective set are kept so the destructor can put them back exactly.
    m_effective = {data[0].effective, data[1].effective};
    data[0].effective &= ~kOverrides;
    // Only the effective set changes; the permitted set keeps the capabilities, so they can be
    // raised again later, and a failed capset leaves m_ok false.
    m_ok = m_dropped = setCapabilities(data);
}

PermissionsApply::~PermissionsApply()
{
    // When nothing was dropped there is nothing to give back.
    if (!m_dropped)
        return;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // The current sets are read again so that the permitted and inheritable sets go back unchanged
    // and only the effective words are replaced.
    const bool got = capabilities(data);
    data[0].effective = m_effective[0];
    data[1].effective = m_effective[1];
    // A test that went on without them would fail for reasons of its own.
    if (!got || !setCapabilities(data))
        qFatal("cannot take back the capabilities given up");
}
