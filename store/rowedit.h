#pragma once

#include "store/rowfile.h"
#include "store/safefile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

namespace store {

// One change to a row file, made while the file is copied into the file that
// replaces it: 登録 inserts, 削除 removes, 上書 replaces. A record is never
// written in place, so a killed save leaves the file wholly old or wholly new.
struct RowEdit
{
    enum class Kind { InsertAfter, Remove, Replace };
    Kind kind;
    // InsertAfter: the new record goes right after record n (n = 0: first).
    //   When n is at or past the last whole record, it goes after the last
    //   whole record, in front of any bytes that follow it (a file cut short
    //   keeps those bytes at its end).
    // Remove: record n goes; the records after it move down. n = N + 1 where
    //   the file has N whole records and then a partial one: those bytes go.
    // Replace: record n becomes form; n = N + 1 with a partial last record:
    //   the partial bytes are replaced by the whole form.
    // Record 0 is no record: Remove and Replace of it, and InsertAfter 0 with
    // an expected beginning, are Changed.
    RecordNumber n = 0;
    QByteArray form; // InsertAfter, Replace: the 638 bytes of a record
    // What record n must still begin with for the edit to go ahead (record n
    // as a walk reads it: the file's bytes, zero bytes where the file has
    // none). Empty: nothing checked. A mismatch writes nothing.
    QByteArray expected;
};

// Changed: the file does not hold what the edit expects, or it changed while
// it was copied (another program wrote to it); nothing was written.
// NotSynced: the row file holds its new content, but the folder could not be
// synced after the rename, so the change may not survive a power cut.
// ChangedWhileSaving: the row file holds its new content, but another program
// wrote to the old file at the very moment it was replaced, and that change
// may be lost.
// DanglingLink, LinkOutsideFolder: the row file is a symlink to nothing, or
// to a file outside its folder; nothing was written (see ReplacementFile).
enum class RewriteStatus {
    Done,
    ReadFailed,
    WriteFailed,
    Changed,
    OutOfMemory,
    NotSynced,
    ChangedWhileSaving,
    DanglingLink,
    LinkOutsideFolder,
};

struct RewriteResult
{
    RewriteStatus status = RewriteStatus::Done;
    Fault fault; // why, for ReadFailed, WriteFailed and NotSynced
    // The file was replaced, but its old content could not be kept in the
    // history (why), so the change cannot be undone. None otherwise.
    Fault notKept;
    bool ok() const { return status == RewriteStatus::Done; }
};

// What a replacement's open() or commit() came to, with the reason it gave.
RewriteResult rewriteResultOf(const ReplacementFile& replacement, Fault fault);

// Copies in to out with edit applied, through a buffer of about 1 MiB,
// whatever the size of in. Returns Changed (and may have written part of out)
// when expected does not match, or when Remove or Replace name a record the
// file does not hold; WriteFailed for a form that is not 638 bytes long.
RewriteStatus copyWithEdit(QIODevice& in, QIODevice& out, const RowEdit& edit, Fault* fault = nullptr);

// Replaces the row file at path by its copy with edit applied, all or
// nothing (see ReplacementFile): every write, the sync and the close checked,
// permission bits kept, a symlink to a file in the same folder written
// through. A missing row file counts as empty (InsertAfter then creates it).
// The file must still be the one copied when the copy is done, or nothing is
// written (Changed). On any failure before the rename the old file is
// byte-identical and no temporary file is left. After it, NotSynced and
// ChangedWhileSaving tell of a new content in place with a doubt. The old
// content is kept by keeper (the history's, see store/history.h), and
// notKept tells why it could not be; with none, it is simply replaced.
RewriteResult rewriteRowFile(const QString& path, const RowEdit& edit, std::unique_ptr<VersionKeeper> keeper);

} // namespace store
