// An LD_PRELOAD library that makes chosen system calls fail for chosen files,
// so that tests can show what a save does when the disk fails it.
//
//   VELUNKA_FAULT_CALL   open, read (also pread), write, fsync (also
//                        fdatasync), close,
//                        rename, link (also linkat), mkdir, or dirsync
//                        (fsync of a folder); or
//                        shortwrite, a full disk as Linux shows it: the first
//                        write writes half of its bytes and returns that
//                        count without an error, every write after it fails;
//                        or renameappend, no failure but another program's
//                        write at the worst moment: just before a rename onto
//                        a matching path, a line is appended to the file there
//   VELUNKA_FAULT_PATH   the calls fail only for paths holding this text
//   VELUNKA_FAULT_ERRNO  EIO (the default), ENOSPC, EPERM (a file system
//                        without hard links, for link) or EACCES
//   VELUNKA_FAULT_LOG    a file that gets one line for every failure made,
//                        so a test can tell that the library was in the way
//   VELUNKA_FAULT_AFTER  for read: so many reads of matching files go through
//                        before they fail (by default none)
//
// Descriptors opened on a matching path are remembered, so that read, write,
// fsync and close on them fail. A failing close still closes, as Linux does.

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Call { None, Open, Read, Write, ShortWrite, Fsync, Close, Rename, Link, Mkdir, Dirsync, RenameAppend };

constexpr int kMaxFd = 65536;
std::atomic<bool> g_tracked[kMaxFd];
std::atomic<bool> g_shortened{false}; // the short write was made

Call faultCall()
{
    const char* call = std::getenv("VELUNKA_FAULT_CALL");
    if (!call)
        return Call::None;
    static constexpr struct
    {
        const char* name;
        Call call;
    } kCalls[] = {{"open", Call::Open},
                  {"read", Call::Read},
                  {"write", Call::Write},
                  {"fsync", Call::Fsync},
                  {"close", Call::Close},
                  {"rename", Call::Rename},
                  {"link", Call::Link},
                  {"mkdir", Call::Mkdir},
                  {"dirsync", Call::Dirsync},
                  {"shortwrite", Call::ShortWrite},
                  {"renameappend", Call::RenameAppend}};
    for (const auto& entry : kCalls) {
        if (std::strcmp(call, entry.name) == 0)
            return entry.call;
    }
    return Call::None;
}

int faultErrno()
{
    const char* e = std::getenv("VELUNKA_FAULT_ERRNO");
    static constexpr struct
    {
        const char* name;
        int value;
    } kErrors[] = {{"ENOSPC", ENOSPC}, {"EPERM", EPERM}, {"EACCES", EACCES}, {"EROFS", EROFS}, {"EDQUOT", EDQUOT}};
    for (const auto& entry : kErrors) {
        if (e && std::strcmp(e, entry.name) == 0)
            return entry.value;
    }
    return EIO;
}

bool matches(const char* path)
{
    const char* wanted = std::getenv("VELUNKA_FAULT_PATH");
    return path && wanted && *wanted && std::strstr(path, wanted);
}

template <typename F> F real(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Whether this read of a matching file fails: every one after the first
// VELUNKA_FAULT_AFTER.
bool readFails()
{
    static const long after = [] {
        const char* n = std::getenv("VELUNKA_FAULT_AFTER");
        return n ? std::strtol(n, nullptr, 10) : 0L;
    }();
    static std::atomic<long> done{0};
    return done++ >= after;
}

bool tracked(int fd)
{
    return fd >= 0 && fd < kMaxFd && g_tracked[fd].load();
}

void track(int fd, const char* path)
{
    if (fd >= 0 && fd < kMaxFd)
        g_tracked[fd].store(matches(path));
}

// Fails the call: logs it and sets errno.
template <typename R> R inject(const char* what, R failure)
{
    if (const char* log = std::getenv("VELUNKA_FAULT_LOG")) {
        static const auto realOpen = real<int (*)(const char*, int, ...)>("open");
        static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
        static const auto realClose = real<int (*)(int)>("close");
        const int fd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char line[64];
            const int n = std::snprintf(line, sizeof line, "%s\n", what);
            if (realWrite(fd, line, size_t(n)) < 0) {
                // nothing to do: the failure is made all the same
            }
            realClose(fd);
        }
    }
    errno = faultErrno();
    return failure;
}

bool hasMode(int flags)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

int openCommon(int dirfd, const char* path, int flags, mode_t mode)
{
    if (faultCall() == Call::Open && matches(path))
        return inject("open", -1);
    static const auto realOpenat = real<int (*)(int, const char*, int, ...)>("openat");
    const int fd = realOpenat(dirfd, path, flags, mode);
    track(fd, path);
    return fd;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (hasMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openCommon(AT_FDCWD, path, flags, mode);
}

// The large-file names are the same functions.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (hasMode(flags)) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, mode_t);
        va_end(ap);
    }
    return openCommon(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));

// What _FORTIFY_SOURCE builds call instead of open.
int __open_2(const char* path, int flags)
{
    return openCommon(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags) __attribute__((alias("__open_2")));

ssize_t read(int fd, void* buffer, size_t count)
{
    if (faultCall() == Call::Read && tracked(fd) && readFails())
        return inject<ssize_t>("read", -1);
    static const auto realRead = real<ssize_t (*)(int, void*, size_t)>("read");
    return realRead(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    if (faultCall() == Call::Read && tracked(fd) && readFails())
        return inject<ssize_t>("read", -1);
    static const auto realPread = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return realPread(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) __attribute__((alias("pread")));

ssize_t write(int fd, const void* buffer, size_t count)
{
    const Call call = faultCall();
    if (call == Call::Write && tracked(fd))
        return inject<ssize_t>("write", -1);
    static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (call == Call::ShortWrite && tracked(fd)) {
        if (count < 2 || g_shortened.exchange(true))
            return inject<ssize_t>("write", -1);
        const int before = errno;
        const ssize_t written = realWrite(fd, buffer, count / 2);
        inject<ssize_t>("shortwrite", 0);
        errno = before; // a short write sets no errno
        return written;
    }
    return realWrite(fd, buffer, count);
}

int fsync(int fd)
{
    const Call call = faultCall();
    if (tracked(fd) && (call == Call::Fsync || call == Call::Dirsync)) {
        struct stat st;
        const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        if (folder == (call == Call::Dirsync))
            return inject(folder ? "dirsync" : "fsync", -1);
    }
    static const auto realFsync = real<int (*)(int)>("fsync");
    return realFsync(fd);
}

int fdatasync(int fd)
{
    if (faultCall() == Call::Fsync && tracked(fd))
        return inject("fdatasync", -1);
    static const auto realFdatasync = real<int (*)(int)>("fdatasync");
    return realFdatasync(fd);
}

int close(int fd)
{
    const bool fail = faultCall() == Call::Close && tracked(fd);
    if (fd >= 0 && fd < kMaxFd)
        g_tracked[fd].store(false);
    static const auto realClose = real<int (*)(int)>("close");
    const int rc = realClose(fd);
    return fail ? inject("close", -1) : rc;
}

int rename(const char* from, const char* to)
{
    const Call call = faultCall();
    if (call == Call::Rename && (matches(from) || matches(to)))
        return inject("rename", -1);
    static const auto realRename = real<int (*)(const char*, const char*)>("rename");
    if (call == Call::RenameAppend && matches(to)) {
        static const auto realOpen = real<int (*)(const char*, int, ...)>("open");
        static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
        static const auto realClose = real<int (*)(int)>("close");
        const int fd = realOpen(to, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            static const char line[] = "another program\n";
            if (realWrite(fd, line, sizeof line - 1) == ssize_t(sizeof line - 1)) {
                const int before = errno;
                inject("renameappend", 0);
                errno = before;
            }
            realClose(fd);
        }
    }
    return realRename(from, to);
}

int link(const char* from, const char* to)
{
    if (faultCall() == Call::Link && (matches(from) || matches(to)))
        return inject("link", -1);
    static const auto realLink = real<int (*)(const char*, const char*)>("link");
    return realLink(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    if (faultCall() == Call::Link && (matches(from) || matches(to)))
        return inject("link", -1);
    static const auto realLinkat = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    return realLinkat(fromDir, from, toDir, to, flags);
}

int mkdir(const char* path, mode_t mode)
{
    if (faultCall() == Call::Mkdir && matches(path))
        return inject("mkdir", -1);
    static const auto realMkdir = real<int (*)(const char*, mode_t)>("mkdir");
    return realMkdir(path, mode);
}

} // extern "C"
