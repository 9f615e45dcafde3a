#pragma once

#include "store/history.h"
#include "store/rowedit.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <optional>

// The journal a kill driver keeps while it changes row files, and the plain
// in-memory way of making the same changes, which the kill harness checks the
// files against.
//
// One line before each rewrite and one after it:
//   B <seq> <row file index> <insert|remove|replace> <n> <form hex> <expected hex>
//   E <seq> <Done|Changed|ReadFailed|WriteFailed|OutOfMemory|NotSynced|...> (statusName)
// A line cut short by the kill (no line feed) does not count.
namespace faults {

struct JournalEntry
{
    qint64 seq = 0;
    int file = 0; // index into store::kRowFiles
    store::RowEdit edit;
    std::optional<store::RewriteStatus> end; // none: the edit was under way when the driver died
};

QByteArray beginLine(qint64 seq, int file, const store::RowEdit& edit);
QByteArray endLine(qint64 seq, store::RewriteStatus status);

// The entries in order; no value when a whole line does not parse.
std::optional<QList<JournalEntry>> parseJournal(const QByteArray& content);

const char* statusName(store::RewriteStatus status);
const char* kindName(store::RowEdit::Kind kind);
std::optional<store::RowEdit::Kind> kindFromName(QByteArrayView name);

// What a driver works on: the row files present in its folder (indexes into
// store::kRowFiles) and its journal, opened for appending whole lines.
class DriverJournal
{
public:
    DriverJournal(const QDir& dir, const QString& journalPath);
    ~DriverJournal();
    DriverJournal(const DriverJournal&) = delete;
    DriverJournal& operator=(const DriverJournal&) = delete;

    // False when there is no row file or the journal cannot be written.
    bool usable() const { return !m_files.isEmpty() && m_fd >= 0; }
    const QList<int>& files() const { return m_files; }
    // One whole line, in a single write, so that a kill never leaves half of it.
    bool append(const QByteArray& line);

private:
    QList<int> m_files;
    int m_fd = -1;
};

// How much history a kill driver keeps, so that long series of kills stay
// small on disk: the three newest versions of each row file. A kill between
// the version's link and the rename may leave one more until the next save.
constexpr store::HistoryLimits kDriverHistoryLimits{0, 3, qint64(64) << 20};

// The file's bytes with edit made on them whole, the plain way; no value
// where the edit must be refused as Changed.
std::optional<QByteArray> applied(const QByteArray& file, const store::RowEdit& edit);

} // namespace faults
