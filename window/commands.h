#pragma once

#include "window/messages.h"

#include <QDir>
#include <QString>

class QIODevice;

namespace window {

struct CommandLine;

// Messages of the commands that run without a window: written to standard
// error, one line each, prefixed with the program's name. Questions are
// answered No.
class TerminalMessages final : public Messages
{
public:
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) override;
    void beep() override {}
};

// velunka export [folder]: the exchange table of the data folder to out.
// Returns the exit code.
int runExport(const QString& given, const QDir& current, QIODevice& out, Messages& messages);

// velunka import [--force] table folder: the ten row files from the table
// (standardInput when the table is "-"). Writes nothing unless the whole table
// reads well and no row file holding persons stands in the way. Returns the
// exit code.
int runImport(const CommandLine& line, QIODevice& standardInput, Messages& messages);

} // namespace window
