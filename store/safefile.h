#pragma once

#include "store/fault.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <sys/types.h>

// Opening and replacing the data files so that neither a stray FIFO nor a
// killed save nor a failing disk can hang the program or cost a record.
namespace store {

// Opens path as a regular file, never blocking on what stands there: the file
// is opened with O_NONBLOCK, checked with fstat and only then handed to file,
// which must be closed (O_NONBLOCK cleared again; file keeps no name). Anything
// but a regular file is refused (Fault::Kind::NotRegularFile). A symlink to a
// regular file is followed, unless it leads to another of the program's own
// files (Fault::Kind::LinkToOwnFile). With create, a missing file is made, empty, with
// O_EXCL and O_NOFOLLOW, so that nothing is ever made at the far end of a
// dangling link (see isDanglingLink). On failure *fault tells why.
bool openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode, bool create, Fault* fault);
// The same by the name's own bytes, for a name that is no text (an old CP932
// file name on a UTF-8 system).
bool openRegularFile(QFile& file, const QByteArray& nativePath, QIODevice::OpenMode mode, bool create, Fault* fault);

// Reads a whole regular file by its native path, refusing what openRegularFile
// refuses. Sets *fault on failure.
std::optional<QByteArray> readRegularFile(const QByteArray& nativePath, Fault* fault = nullptr);

// Whether path is a symlink whose chain ends at a name where nothing is.
bool isDanglingLink(const QByteArray& nativePath);

// Which file stands at a name: its device and inode, or none.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;
    bool operator==(const FileIdentity&) const = default;
};

// The file at path now, following links; none where nothing is there.
FileIdentity identityOf(const QByteArray& nativePath);

// Writes all of bytes to device. A write that took only part of them is
// followed by one for the rest: on a full disk the first call comes back
// short without a reason, and only the next one fails with ENOSPC, which
// *fault then holds.
bool writeAll(QIODevice& device, QByteArrayView bytes, Fault* fault = nullptr);

// Reads size bytes of the file open on fd from offset on into `to`, in as
// many calls as it takes. Returns how many it read: fewer where the file
// ends, or where a read failed (then *error is its errno, 0 otherwise).
qsizetype readFully(int fd, char* to, qsizetype size, qint64 offset, int* error = nullptr);

// Syncs the folder, so that a rename in it reaches the disk. Returns the
// errno of a failure, 0 on success.
int syncFolder(const QString& folder);

// Whether name is one the program gives its temporary files, for any file.
bool isTemporaryFileName(const QString& name);

// Whether name, in a data folder, is one of the program's own files: a row
// file, the settings file, the lock, the history folder, the import note or
// a temporary file.
bool isOwnFileName(const QString& name);

// Whether path is a symlink whose chain ends at another of the program's own
// files in its folder, or in that folder's history. Such a link is never read
// or written through: a row file that led to the lock file would be saved over it.
bool linksToOwnFile(const QByteArray& nativePath);

// Keeps the old content of a file a ReplacementFile replaces, as a version
// of it somewhere else (a row file's go into the history of its folder). The
// replacement calls it around its rename and says what it reported.
class VersionKeeper
{
public:
    virtual ~VersionKeeper() = default;
    // Just before the rename, with the file the rename is about to replace
    // (the name given, or the file its links lead to; nothing may be there
    // yet). A version that cannot be kept does not stop the replacement: the
    // fault returned tells why, none when the version is kept.
    virtual Fault keep(const QString& target) = 0;
    // The rename failed after keep(): the old file stays, so its version goes.
    virtual void drop() = 0;
    // Replaced, but another program wrote into the old file, open on source,
    // at that very moment: the version takes what the file holds now.
    virtual Fault refresh(int source) = 0;
};

// A new content for a file, written beside it under a name only the program
// makes (".あ行.txt.velunka-Xa93Kd", hidden, in the folder of the name given
// and after that name) and renamed over it once every byte is on disk: the
// file holds either its old bytes or all the new ones, at every moment and
// after any failure. The temporary file is removed unless commit() succeeded.
//
// A name that is a symlink is written through to the file at the end of its
// chain, but only where that file is in the link's own folder: a link to a
// file elsewhere is read like any file and never written (LinkOutsideFolder),
// a link to another of the program's own files is refused (Failed, with
// Fault::Kind::LinkToOwnFile), and a dangling link is never followed to make
// its target (DanglingLink).
class ReplacementFile
{
public:
    enum class Status {
        Open, // open() succeeded: the new content is being written; nothing replaced yet
        Done,
        Failed,             // the fault tells why; the old file is as it was
        DanglingLink,       // the name is a link to nothing; nothing was made
        LinkOutsideFolder,  // the name is a link to a file outside its folder; nothing was written
        SourceChanged,      // the file is no longer the one read (see readFrom); nothing was written
        ChangedWhileSaving, // replaced, but the old file was written to by another program at that moment
        NotSynced,          // replaced, but the folder could not be synced after the rename
    };

    // With a keeper, the old file is kept as a version just before the
    // rename; without one, it is simply replaced.
    explicit ReplacementFile(const QString& path, std::unique_ptr<VersionKeeper> keeper = nullptr);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The new content is made from the file open on source (-1: the file did
    // not exist). Just before the rename, commit() checks that the name still
    // leads to that very file, of the size and modification time it had now,
    // (or still to nothing), and refuses with SourceChanged when it does not:
    // a change another program made meanwhile would be lost. Call it before
    // reading from source.
    void readFrom(int source);

    // Why the keeper could not keep the old file, once it was replaced; none
    // when it was kept, or when there is no keeper.
    Fault versionNotKept() const { return m_versionNotKept; }

    // Creates the temporary file with the permission bits (and, where allowed,
    // the owner) of the file it replaces; a file that does not exist yet gets
    // what a newly created file gets. Refuses to replace anything but a
    // regular file, and a file that may not be written.
    bool open(Fault* fault);

    // Where the new content goes: unbuffered, every write reaches the system.
    QFile& device() { return m_device; }
    // The new file, from open() until commit() or failure: once renamed, the
    // file that stands at the name.
    FileIdentity newFile() const;

    // Syncs the data, closes, renames over the old name and syncs the folder.
    // Any failure before the rename keeps the old file. A failing sync of the
    // folder after the rename is reported too: the new content is then in
    // place but not known to survive a power cut. Returns true for Done and
    // ChangedWhileSaving.
    bool commit(Fault* fault);

    // What the last open() or commit() came to. Open until commit(): a
    // caller that stops writing part way has replaced nothing.
    Status status() const { return m_status; }

    // Whether the new content took the file's name.
    bool replaced() const
    {
        return m_status == Status::Done || m_status == Status::ChangedWhileSaving || m_status == Status::NotSynced;
    }

private:
    // What identifies the file read and tells whether it changed.
    struct Stamp
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modifiedSeconds = 0;
        long modifiedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };
    static std::optional<Stamp> stampOf(int fd);

    bool refuse(Status status, Fault* fault, Fault why);
    bool sourceUnchanged() const;
    void discard();

    QString m_path;   // the name given
    QString m_target; // what the rename replaces: m_path, or the file its links lead to in its folder
    QString m_tempPath;
    int m_fd = -1;
    Status m_status = Status::Failed;
    QFile m_device;
    // The file the new content is made from.
    bool m_checkSource = false;
    int m_source = -1;
    std::optional<Stamp> m_sourceStamp;
    std::unique_ptr<VersionKeeper> m_keeper;
    Fault m_versionNotKept;
};

// Removes what killed saves left in dir: the program's temporary files of the
// ten row files and settei.txt, and nothing else. Returns how many went.
// Call it only while no other copy of the program can be saving into dir.
int removeLeftoverTemporaryFiles(const QDir& dir);

} // namespace store
