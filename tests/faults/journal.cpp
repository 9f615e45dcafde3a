/*
 * Writes and reads back a line journal of row-file edits for the fault tests. beginLine logs an
 * edit before it is tried, and endLine logs how it ended under the same sequence number.
 * parseJournal rebuilds the entries from that text. applied computes the bytes a file should hold
 * after one edit, so that an entry can be compared with what is on disk. DriverJournal notes which
 * row files existed when it was made and appends lines to the journal file.
 */
#include "faults/journal.h"

#include "store/rowfiles.h"

#include <QFileInfo>

#include <array>
#include <fcntl.h>
#include <unistd.h>

namespace faults {
namespace {

// Entry i of this list is the name of kStatuses[i], so the two arrays must keep the same order and
// length.
constexpr std::array<const char*, 9> kStatusNames{
    "Done",         "Changed",          "ReadFailed", "WriteFailed", "OutOfMemory", "NotSynced", "ChangedWhileSaving",
    "DanglingLink", "LinkOutsideFolder"};
constexpr std::array<store::RewriteStatus, 9> kStatuses{store::RewriteStatus::Done,
                                                        store::RewriteStatus::Changed,
                                                        store::RewriteStatus::ReadFailed,
                                                        store::RewriteStatus::WriteFailed,
                                                        store::RewriteStatus::OutOfMemory,
                                                        store::RewriteStatus::NotSynced,
                                                        store::RewriteStatus::ChangedWhileSaving,
                                                        store::RewriteStatus::DanglingLink,
                                                        store::RewriteStatus::LinkOutsideFolder};

// An unknown name gives none, and parseJournal then refuses the whole journal.
std::optional<store::RewriteStatus> statusFromName(QByteArrayView name)
{
    for (size_t i = 0; i < kStatuses.size(); ++i) {
        if (name == kStatusNames[i])
            return kStatuses[i];
    }
    return std::nullopt;
}

// A hex field; "-" stands for no bytes, so that every line has all its fields.
QByteArray hexField(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

QByteArray fromHexField(const QByteArray& field)
{
    return field == "-" ? QByteArray() : QByteArray::fromHex(field);
}

} // namespace

QByteArray beginLine(qint64 seq, int file, const store::RowEdit& edit)
{
    // The fields are sequence number, file index, kind, record number, form and expected. Hex
    // keeps every byte of form and expected clear of the spaces and newlines that separate fields
    // and lines.
    return "B " + QByteArray::number(seq) + ' ' + QByteArray::number(file) + ' ' + kindName(edit.kind) + ' ' +
           QByteArray::number(edit.n) + ' ' + hexField(edit.form) + ' ' + hexField(edit.expected) + '\n';
}

QByteArray endLine(qint64 seq, store::RewriteStatus status)
{
    return "E " + QByteArray::number(seq) + ' ' + statusName(status) + '\n';
}

std::optional<QList<JournalEntry>> parseJournal(const QByteArray& content)
{
    QList<JournalEntry> entries;
    // Only the text up to the last newline is read, so a line cut short by a killed write is
    // dropped instead of failing the parse. Content without any newline yields no entries.
    const qsizetype whole = content.lastIndexOf('\n') + 1;
    for (const QByteArray& line : content.first(whole).split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        bool ok = true;
        if (fields[0] == "B" && fields.size() == 7) {
            JournalEntry entry;
            bool seqOk = false, fileOk = false, nOk = false;
            entry.seq = fields[1].toLongLong(&seqOk);
            entry.file = fields[2].toInt(&fileOk);
            const std::optional<store::RowEdit::Kind> kind = kindFromName(fields[3]);
            entry.edit.n = fields[4].toLongLong(&nOk);
            entry.edit.form = fromHexField(fields[5]);
            entry.edit.expected = fromHexField(fields[6]);
            // A file index outside 0..kRowFileCount-1, or any number that does not parse, refuses
            // the journal.
            ok = seqOk && fileOk && nOk && kind && entry.file >= 0 && entry.file < store::kRowFileCount;
            if (ok) {
                entry.edit.kind = *kind;
                entries.append(entry);
            }
        } else if (fields[0] == "E" && fields.size() == 3) {
            const std::optional<store::RewriteStatus> status = statusFromName(fields[2]);
            // An end line must close the begin line just before it, and only once. A second end,
            // or an end with another sequence number, refuses the journal.
            ok = status && !entries.isEmpty() && !entries.last().end && fields[1].toLongLong() == entries.last().seq;
            if (ok)
                entries.last().end = status;
        } else {
            ok = false;
        }
        if (!ok)
            return std::nullopt;
    }
    return entries;
}

const char* statusName(store::RewriteStatus status)
{
    for (size_t i = 0; i < kStatuses.size(); ++i) {
        if (kStatuses[i] == status)
            return kStatusNames[i];
    }
    // Statuses missing from the table are written as "?", which statusFromName never reads back.
    return "?";
}

const char* kindName(store::RowEdit::Kind kind)
{
    switch (kind) {
    case store::RowEdit::Kind::InsertAfter:
        return "insert";
    case store::RowEdit::Kind::Remove:
        return "remove";
    case store::RowEdit::Kind::Replace:
        return "replace";
    }
    return "?";
}

std::optional<store::RowEdit::Kind> kindFromName(QByteArrayView name)
{
    for (const auto kind :
         {store::RowEdit::Kind::InsertAfter, store::RowEdit::Kind::Remove, store::RowEdit::Kind::Replace}) {
        if (name == kindName(kind))
            return kind;
    }
    return std::nullopt;
}

std::optional<QByteArray> applied(const QByteArray& file, const store::RowEdit& edit)
{
    using store::kRecordSize;
    const qint64 whole = file.size() / kRecordSize;
    // Example: a file two and a half records long gives whole 2 and held 3.
    const qint64 held = whole + (file.size() % kRecordSize ? 1 : 0); // records held in whole or in part
    const qint64 n = edit.n;
    // Record n as a walk reads it: the file's bytes, then zero bytes.
    QByteArray record(kRecordSize, '\0');
    if (n >= 1 && n <= held) {
        const QByteArray bytes = file.mid((n - 1) * kRecordSize, kRecordSize);
        record.replace(0, bytes.size(), bytes);
    }
    const bool expectedHolds = edit.expected.size() <= kRecordSize && record.startsWith(edit.expected);

    QByteArray result = file;
    switch (edit.kind) {
    case store::RowEdit::Kind::InsertAfter:
        // Record 0 does not exist, so n 0 inserts at the start and only without expected. For 2.5
        // records, n 3 inserts at 2*kRecordSize, before the partial tail.
        if (n < 0 || (n == 0 && !edit.expected.isEmpty()) || !expectedHolds)
            return std::nullopt;
        result.insert(std::min(n, whole) * kRecordSize, edit.form);
        return result;
    case store::RowEdit::Kind::Remove:
    case store::RowEdit::Kind::Replace:
        if (n < 1 || n > held || !expectedHolds)
            return std::nullopt;
        // For n 3 of a 2.5-record file, the removal starts at 2*kRecordSize and takes only the
        // half record that is there.
        result.remove((n - 1) * kRecordSize, kRecordSize);
        if (edit.kind == store::RowEdit::Kind::Replace)
            result.insert((n - 1) * kRecordSize, edit.form);
        return result;
    }
    return std::nullopt;
}

DriverJournal::DriverJournal(const QDir& dir, const QString& journalPath)
{
    // Only the row files that are present at construction are listed.
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (QFileInfo::exists(dir.filePath(store::rowFileName(i))))
            m_files.append(i);
    }
    // If the open fails, m_fd stays -1 and every append then fails.
    m_fd = ::open(QFile::encodeName(journalPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

DriverJournal::~DriverJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DriverJournal::append(const QByteArray& line)
{
    // Returns true only when one write took the whole line. A short write is not followed by
    // another for the rest.
    return ::write(m_fd, line.constData(), size_t(line.size())) == line.size();
}

} // namespace faults
