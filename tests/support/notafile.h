#pragma once

// What can stand at the name of a file the program opens instead of a
// regular file it may read and write, made for the tests that check the
// program refuses it without waiting on it and writes nothing through it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

enum class NotAFile {
    Fifo,         // a named pipe: an open for reading waits for a writer
    Folder,       // a folder of that name
    Device,       // a character device (1,3: what /dev/null is); made by root only
    Socket,       // the name a bound Unix socket leaves
    LinkToDevice, // a symlink to /dev/zero, which never ends
    DanglingLink, // a symlink to a name in another folder where nothing is
    LinkOutside,  // a symlink to a regular file in another folder
    Unreadable,   // a regular file of mode 000 (see PermissionsApply)
};

QList<NotAFile> everyKindOfNotAFile();
const char* notAFileName(NotAFile kind);

// Where a link made for path leads: outside/<path's file name>.
QString linkTargetFor(const QString& path, const QString& outside);

// Puts kind at path in place of a file there. A link leads to
// linkTargetFor(path, outside), a file holding content for LinkOutside and
// nothing for DanglingLink; Unreadable holds content too. Returns an empty
// string, or why this machine cannot make it (for QSKIP).
QString makeNotAFile(NotAFile kind, const QString& path, const QString& outside, const QByteArray& content = {});

// For its lifetime, permission bits stop this thread as they stop any user.
// Root gives up the capabilities that read and write past them
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH) and takes them back at the end;
// they belong to the thread, so only calls made on it are stopped. ok() is
// false where they could not be given up.
class PermissionsApply
{
public:
    PermissionsApply();
    ~PermissionsApply();
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;

    bool ok() const { return m_ok; }

private:
    bool m_ok = false;
    bool m_dropped = false;
    std::array<quint32, 2> m_effective{}; // the capabilities in effect before, to take back
};
