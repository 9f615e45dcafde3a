#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <optional>
#include <sys/types.h>

// Opening and replacing the data files so that neither a stray FIFO nor a
// killed save nor a failing disk can hang the program or cost a record.
namespace store {

// Why a file was not opened or replaced: the reason shown for a FIFO, a device,
// a socket or a folder standing where a data file belongs.
QString notARegularFileReason();

// Opens path as a regular file, never blocking on what stands there: the file
// is opened with O_NONBLOCK, checked with fstat and only then handed to file,
// which must be closed (O_NONBLOCK cleared again; file keeps no name). Anything
// but a regular file is refused with notARegularFileReason(). A symlink to a
// regular file is followed. With create, a missing file is made, empty. On
// failure *error holds the reason.
bool openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, bool create, QString* error);
// The same by the name's own bytes, for a name that is no text (an old CP932
// file name on a UTF-8 system).
bool openRegularFile(QFile& file, const QByteArray& nativePath, QIODevice::OpenMode mode, bool create, QString* error);

// Reads a whole regular file by its native path, refusing what openRegularFile
// refuses. Sets *error on failure.
std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, QString* error = nullptr);

// Syncs the folder, so that a rename in it reaches the disk. Returns the
// errno of a failure, 0 on success.
int syncFolder(const QString& folder);

// The file a replacement writes: path with its chain of symlinks followed to
// the end, so that replacing a link writes through to its target and keeps
// the link. A dangling link leads to the file it names.
QString replacementTarget(const QString& path);

// Whether name is one the program gives its temporary files, for any file.
bool isTemporaryFileName(const QString& name);

// A new content for a file, written beside it under a name only the program
// makes (".あ行.txt.velunka-Xa93Kd", hidden) and renamed over it once every byte
// is on disk: the file holds either its old bytes or all the new ones, at
// every moment and after any failure. The temporary file is removed unless
// commit() succeeded.
class ReplacementFile
{
public:
    explicit ReplacementFile(const QString& path);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the temporary file with the permission bits (and, where allowed,
    // the owner) of the file it replaces; a file that does not exist yet gets
    // what a newly created file gets. Refuses to replace anything but a
    // regular file, and a file that may not be written.
    bool open(QString* error);

    // Where the new content goes: unbuffered, every write reaches the system.
    QFile& device() { return m_device; }

    // Syncs the data, closes, renames over the old name and syncs the folder.
    // Any failure before the rename keeps the old file. A failing sync of the
    // folder after the rename is reported too: the new content is then in
    // place but not known to survive a power cut.
    bool commit(QString* error);

    // Whether the new content took the file's name: true after a commit that
    // failed only in syncing the folder.
    bool replaced() const { return m_replaced; }

    // The temporary file's path while it exists, for tests.
    QString temporaryPath() const { return m_tempPath; }

private:
    void discard();

    QString m_target;
    QString m_tempPath;
    int m_fd = -1;
    bool m_replaced = false;
    QFile m_device;
};

// Removes what killed saves left in dir: the program's temporary files of the
// ten row files and settei.txt, and nothing else. Returns how many went.
// Call it only while no other copy of the program can be saving into dir.
int removeLeftoverTemporaryFiles(const QDir& dir);

} // namespace store
