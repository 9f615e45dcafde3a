#pragma once

#include <QString>

namespace store {

// A folder taken for one process: the kernel's lock (flock) on a file in it.
// The kernel drops the lock when the process ends, however it ends, so a lock
// file left by a process that died, by a power cut or by another machine is
// simply locked again. Its content is never read: the holder writes its
// process number there for people to see, and nothing trusts it.
//
// The file stays when the lock goes: a file that is there already can be
// locked on a disk with no room left for a new one.
class FolderLock
{
public:
    enum class Outcome {
        Locked,
        // Another process holds the lock.
        Held,
        // Something other than a regular file (a symlink, a FIFO, a device, a
        // folder) stands at the lock file's name; nothing was opened through it.
        NotARegularFile,
        // The folder cannot be written, or another failure; see error().
        Failed,
    };

    // Tries to take the lock at once, never waiting: through the file at path,
    // made when missing, in a folder that must be writable.
    explicit FolderLock(const QString& path);
    // Releases the lock; the file stays.
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome outcome() const { return m_outcome; }
    bool isLocked() const { return m_outcome == Outcome::Locked; }
    // The errno of a failure; 0 when locked.
    int error() const { return m_error; }
    QString path() const { return m_path; }

private:
    Outcome take();
    Outcome fail(Outcome outcome, int error);

    QString m_path;
    int m_fd = -1;
    int m_error = 0;
    Outcome m_outcome = Outcome::Failed;
};

} // namespace store
