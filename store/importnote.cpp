/*
 * Writes, reads and removes the import note as ten tab-separated lines, one per row file, giving
 * its index and the device:inode of the file before and after the import. writeImportNote puts the
 * text in place through a ReplacementFile. readImportNote parses each line back and compares both
 * identities with the row file standing now. It sorts each file into fromTable, old or
 * changedSince. dropImportNote unlinks the note.
 */
#include "store/importnote.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace store {
namespace {

QString notePath(const QDir& dir)
{
    return dir.filePath(QString::fromUtf16(kImportNoteName));
}

// "device:inode", or "-" for no file.
QByteArray identityText(const FileIdentity& id)
{
    if (!id.exists)
        return "-";
    return QByteArray::number(quint64(id.device)) + ':' + QByteArray::number(quint64(id.inode));
}

// Inverse of identityText: "-" gives a default, non-existing identity; a missing colon or either
// number failing to parse (as "12:x") gives nullopt.
std::optional<FileIdentity> parseIdentity(QByteArrayView text)
{
    if (text == "-")
        return FileIdentity{};
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = text.first(colon).toULongLong(&deviceOk);
    const quint64 inode = text.sliced(colon + 1).toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk)
        return std::nullopt;
    return FileIdentity{dev_t(device), ino_t(inode), true};
}

} // namespace

bool writeImportNote(const QDir& dir, const ImportPlan& plan, Fault* fault)
{
    // One line for each row file: its index, the file there before, the new one.
    QByteArray text;
    for (int i = 0; i < kRowFileCount; ++i) {
        text += QByteArray::number(i) + '\t' + identityText(plan.before[size_t(i)]) + '\t' +
                identityText(plan.after[size_t(i)]) + '\n';
    }
    // A note in place whose folder could not be synced will do: the renames
    // that follow it would not be synced either.
    ReplacementFile note(notePath(dir));
    if (note.open(fault) && writeAll(note.device(), text, fault))
        note.commit(fault);
    return note.replaced();
}

// The folder is synced only when the unlink succeeded; a note already gone leaves the folder as it
// is.
void dropImportNote(const QDir& dir)
{
    if (::unlink(QFile::encodeName(notePath(dir)).constData()) == 0)
        syncFolder(dir.absolutePath());
}

std::optional<UnfinishedImport> readImportNote(const QDir& dir, Fault* fault)
{
    Fault why;
    const std::optional<QByteArray> text = readRegularFile(QFile::encodeName(notePath(dir)), &why);
    if (!text) {
        // A missing note is not a fault: it just means no import is under way.
        if (fault)
            *fault = why == Fault::system(ENOENT) ? Fault{} : why;
        return std::nullopt;
    }
    if (fault)
        *fault = {};
    UnfinishedImport unfinished;
    for (const QByteArray& line : text->split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        // Lines without exactly three fields, such as the empty piece after the final newline, are
        // passed over.
        if (parts.size() != 3)
            continue;
        bool ok = false;
        const int i = parts[0].toInt(&ok);
        const std::optional<FileIdentity> before = parseIdentity(parts[1]);
        const std::optional<FileIdentity> after = parseIdentity(parts[2]);
        if (!ok || i < 0 || i >= kRowFileCount || !before || !after)
            continue;
        const FileIdentity now = identityOf(QFile::encodeName(dir.filePath(rowFileName(i))));
        // After is tried first, so a file whose identity matches both counts as holding the table.
        if (now == *after)
            unfinished.fromTable.append(rowFileName(i));
        else if (now == *before)
            unfinished.old.append(rowFileName(i));
        else
            unfinished.changedSince.append(rowFileName(i));
    }
    // Only a mixed folder is reported: with all ten matching after, or none, there is nothing to
    // tell.
    if (unfinished.fromTable.isEmpty() || unfinished.old.isEmpty())
        return std::nullopt;
    return unfinished;
}

} // namespace store
