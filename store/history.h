#pragma once

#include "store/changekind.h"
#include "store/personrecord.h"
#include "store/rowedit.h"
#include "store/rowfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>

#include <memory>

// The history of the row files: every row file a save replaces is kept, just
// before the rename, as a version in a hidden folder of the data folder. A
// version is a hard link to the old file, which is never written again once it
// is replaced, so keeping it costs a folder entry; where the file system has no
// hard links it is copied. A change is worked out by comparing a version with
// the next one (or with the row file itself), record by record.
namespace store {

// The hidden folder of a data folder that holds the versions.
QString historyFolderName();

// How much history is kept: every version younger than keepDays and the
// keepPerFile newest of each row file; beyond maxBytes in all, the oldest go
// first, but never the newest version of a row file. A save drops what these
// do not keep, then adds its own version. As made, the program's own limits.
struct HistoryLimits
{
    int keepDays = 30;
    int keepPerFile = 100;
    qint64 maxBytes = qint64(1) << 30;
};

// What keeps the file a replacement of the row file at path replaces in the
// history of the row file's folder (see ReplacementFile), with the history
// folder synced, as the version before a change of kind; what limits no
// longer keep is dropped first. Nothing for a file that is no row file, such
// as settei.txt: it has no history. An undo names the change it takes back
// (undoes, its number).
std::unique_ptr<VersionKeeper> historyKeeper(const QString& path, ChangeKind kind, const HistoryLimits& limits = {},
                                             qint64 undoes = 0);

// rewriteRowFile as a save of a record makes it: the row file's old content
// kept in the history of its folder, within limits, as the version before
// the change edit makes.
RewriteResult rewriteWithHistory(const QString& path, const RowEdit& edit, const HistoryLimits& limits = {});

// Drops what the limits no longer keep, copies a killed save left
// unfinished, and the newest version of a row file where it holds just what
// the row file holds (a save killed before its rename, or one that changed no
// byte). Never fails: what cannot be removed stays until the next time.
void pruneHistory(const QDir& dataDir, const HistoryLimits& limits = {},
                  const QDateTime& now = QDateTime::currentDateTimeUtc());

// One version in the history.
struct Version
{
    // Counts up, one for every version of the folder: the number of the
    // change the version was kept for, as long as it is listed.
    qint64 sequence = 0;
    QDateTime time; // when the change was made (UTC)
    ChangeKind kind = ChangeKind::Other;
    qint64 undoes = 0; // an undo: the change it took back
    int rowFile = -1;
    QString path;
    qint64 size = 0;
};

// The versions in dataDir's history, oldest first. Anything else in the
// history folder is passed over. A history folder that is not there is an
// empty history; one that cannot be read (or is no folder) gives no versions
// and *fault tells why.
QList<Version> listVersions(const QDir& dataDir, Fault* fault = nullptr);

// What changed from one content of a row file to the next, record by record.
struct RecordDifference
{
    enum class Shape {
        None,     // the same bytes
        Inserted, // one record added
        Removed,  // one record gone
        Replaced, // one record with other bytes
        Many,     // anything else (a table imported, a file changed by hand)
    };
    Shape shape = Shape::None;
    // Inserted: the new record's number in the later content; Removed,
    // Replaced, Many: the first record that differs, in the earlier one.
    RecordNumber n = 0;
    QByteArray before; // Removed, Replaced: the record of the earlier content
    QByteArray after;  // Inserted, Replaced: the record of the later content
    // Many: how many records differ on each side, between the records both
    // share at their beginning and at their end.
    qint64 earlierRecords = 0;
    qint64 laterRecords = 0;
};

// Compares two contents of a row file. A partial record at the end counts
// as a record of its own.
RecordDifference compareContents(QByteArrayView earlier, QByteArrayView later);

// The fields whose bytes differ between two records.
QList<Field> changedFields(QByteArrayView before, QByteArrayView after);

// One change: the version kept before it, and what it did.
struct Change
{
    Version version;
    RecordDifference difference;
};

// The changes of a folder's history, newest first; a save that changed no
// byte is none. Stops at the first file that cannot be read (the history
// folder itself among them), with its path and the reason.
struct ChangeList
{
    QList<Change> changes;
    QString failedPath;
    Fault fault;
    bool ok() const { return fault.isNone(); }
};
ChangeList listChanges(const QDir& dataDir);

// What undoing a change came to.
enum class UndoStatus {
    Done,
    NoSuchChange,  // no change has that number
    RecordChanged, // the record is no longer as the change left it (changed since, or gone)
    AlreadyThere,  // a removed record is in the row file again
    AlreadyUndone, // an undo took the change back already (undoneBy), and stands
    FileChanged,   // a change of many records: the row file is no longer as it left it
    ReadFailed,    // the history or the row file could not be read (reason)
    Rewrite,       // the rewrite failed or ended with a doubt (see rewrite)
};

struct UndoResult
{
    UndoStatus status = UndoStatus::Done;
    Change change;         // the change undone, when there is one
    qint64 undoneBy = 0;   // AlreadyUndone: the number of the undo that took it back
    Fault fault;           // ReadFailed
    QString failedPath;    // ReadFailed: the file that could not be read (the row file, or one of the history's)
    RewriteResult rewrite; // Done and Rewrite: how the row file was replaced
};

// Takes back change number (its version's sequence, which stays its own as
// long as the change is listed) for the record it concerns, as long as that
// record is still as the change left it: a record added goes, a record
// removed comes back where it was among the records still there, a record
// replaced gets its old bytes. A change of many records is taken back only
// while the row file is still as it left it. A change an undo took back, as
// long as that undo was not taken back in turn, is not taken back twice. The
// undo is a change of its own, kept in the history with the number of the
// change it took back, within limits. Call it with the folder locked.
UndoResult undoChange(const QDir& dataDir, qint64 number, const HistoryLimits& limits = {});

// The undo that took change number back and still stands (was not taken
// back itself); 0 for none.
qint64 undoneBy(const QList<Change>& changes, qint64 number);

} // namespace store
