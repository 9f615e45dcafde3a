#pragma once

#include "core/messages.h"
#include "core/problem.h"
#include "store/fault.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace cli {

struct CommandLine;

// Messages of the commands that run without a window: written to standard
// error, one line each, prefixed with the program's name.
class TerminalMessages final : public core::Messages
{
public:
    void tell(const core::Problem& problem) override;
};

// For the commands that write out what the row files hold (export, html):
// the folder to read, once it is there and holds no row file under both its
// names (which to read would be unclear); nothing, after telling the user so.
std::optional<QDir> folderToWriteOut(const QString& given, const QDir& current, core::Problem::Work work,
                                     core::Messages& messages);

// Reads a row file a block of records at a time, whole records in every block
// but the last, and writes to out what lines makes of each block.
enum class Copy { Done, ReadFailed, WriteFailed };
Copy copyRowFile(QIODevice& in, QIODevice& out, const std::function<QByteArray(QByteArrayView)>& lines,
                 store::Fault* fault);

// velunka export [folder]: the exchange table of the data folder to out.
// Returns the exit code.
int runExport(const QString& given, const QDir& current, QIODevice& out, core::Messages& messages);

// velunka import [--force] table folder: the ten row files from the table
// (standardInput when the table is "-"). Writes nothing unless the whole table
// reads well and no row file holding persons stands in the way. Returns the
// exit code.
int runImport(const CommandLine& line, QIODevice& standardInput, core::Messages& messages);

// velunka history [folder]: the changes kept in the folder's history, newest
// first, one line each, to out. Reads only. Returns the exit code.
int runHistory(const QString& given, const QDir& current, QIODevice& out, core::Messages& messages);

// velunka undo number [folder]: takes change number back, with the folder
// locked. Returns the exit code.
int runUndo(const CommandLine& line, const QDir& current, core::Messages& messages);

// velunka sort [folder] [rows]: puts the records of the row files named (all
// ten when none is) in order by reading, then name, with the folder locked.
// A row file in order already is not written. Returns the exit code.
int runSort(const CommandLine& line, const QDir& current, core::Messages& messages);

// velunka check [folder]: what is wrong in the folder, one line each, to out.
// Changes nothing. Returns 0 when nothing was found, 1 otherwise.
int runCheck(const QString& given, const QDir& current, QIODevice& out, core::Messages& messages);

} // namespace cli
