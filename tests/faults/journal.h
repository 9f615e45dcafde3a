#pragma once

#include "store/rowedit.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The journal a kill driver keeps while it changes row files, and the plain
// in-memory way of making the same changes, which the kill harness checks the
// files against.
//
// One line before each rewrite and one after it:
//   B <seq> <row file index> <insert|remove|replace> <n> <form hex> <expected hex>
//   E <seq> <Done|Changed|ReadFailed|WriteFailed|OutOfMemory>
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

// The file's bytes with edit made on them whole, the plain way; no value
// where the edit must be refused as Changed.
std::optional<QByteArray> applied(const QByteArray& file, const store::RowEdit& edit);

} // namespace faults
