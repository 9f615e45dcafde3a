#pragma once

#include <QString>
#include <QStringList>

namespace cli {

// What the command line asks for.
struct CommandLine
{
    enum class Action { Window, Export, Html, Import, History, Undo, Check, Sort, Help, Version, Error };

    Action action = Action::Window;
    QString folder;    // the data folder; empty when not given
    QString table;     // import: the table to read ("-" for standard input)
    QString output;    // html: the file to write; empty (or "-") for standard output
    qint64 change = 0; // undo: the change's number, as history shows it
    QList<int> rows;   // sort: the row files named (indices, in their order); empty: all ten
    bool force = false;
    QString error; // Action::Error: what is wrong, in the language asked for
};

// The language of what the program says about running it (--help, a wrong
// command line, no display): the user's when it is Japanese, English
// otherwise. The window and the commands speak Japanese to everyone.
enum class Language { Japanese, English };

// The language of messages in the user's locale: LC_ALL, else LC_MESSAGES,
// else LANG (the first one set and not empty), Japanese when it starts with
// "ja". Needs no locale installed.
Language userLanguage();

// Reads the arguments (the program's name first). Needs no application object.
// A first argument that is not a command but close to one's name, and names
// no file or folder that exists, is a wrong command line (a typo).
CommandLine parseCommandLine(const QStringList& arguments, Language language = Language::Japanese);

// The caption of a row file's row button ("あお" for あ行.txt).
QString rowCaption(int rowFile);

// The text of --help and of --version, each ending in a line break.
QString helpText(Language language);
QString versionText();

// What a wrong command line prints: the error and where to find the usage.
QString usageErrorText(const QString& error, Language language);

// The one line said when the window cannot open because no display can be
// reached (none set, or the one set does not answer).
QString noDisplayText(Language language);

} // namespace cli
