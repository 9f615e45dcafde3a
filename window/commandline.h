#pragma once

#include <QString>
#include <QStringList>

namespace window {

// What the command line asks for.
struct CommandLine
{
    enum class Action { Window, Export, Import, History, Undo, Check, Help, Version, Error };

    Action action = Action::Window;
    QString folder;       // the data folder; empty when not given
    QString table;        // import: the table to read ("-" for standard input)
    qsizetype change = 0; // undo: the change's number
    bool force = false;
    QString error; // Action::Error: what is wrong, in Japanese
};

// Reads the arguments (the program's name first). Needs no application object.
CommandLine parseCommandLine(const QStringList& arguments);

// The text of --help and of --version, each ending in a line break.
QString helpText();
QString versionText();

} // namespace window
