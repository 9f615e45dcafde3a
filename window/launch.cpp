#include "window/launch.h"

#include "window/commandline.h"
#include "window/commands.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace window {

// A search that finds everyone, a row of 32,767 names and each row file that
// check looks over build arrays of megabytes and let go of them. They are
// kept for the next rather than handed back to the system: memory the system
// hands out anew is filled with zeros page by page, which costs more than the
// work (on a virtual machine many times more).
void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> runCommand(int& argc, char* argv[], QString* windowFolder)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const Language language = userLanguage();
    const CommandLine line = parseCommandLine(arguments, language);
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, helpText(language));
        return 0;
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return 0;
    case CommandLine::Action::Error:
        print(stderr, usageErrorText(line.error, language));
        return 2;
    case CommandLine::Action::Export:
    case CommandLine::Action::History:
    case CommandLine::Action::Check: {
        // No display is needed, nor asked for: these run in a bare terminal.
        QCoreApplication app(argc, argv);
        keepFreedMemory();
        TerminalMessages messages;
        QFile out;
        if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            print(stderr, QStringLiteral("velunka: 標準出力に書けません。\n"));
            return 1;
        }
        const auto command = line.action == CommandLine::Action::Export    ? runExport
                             : line.action == CommandLine::Action::History ? runHistory
                                                                           : runCheck;
        return command(line.folder, QDir::current(), out, messages);
    }
    case CommandLine::Action::Import: {
        QCoreApplication app(argc, argv);
        TerminalMessages messages;
        QFile in;
        in.open(STDIN_FILENO, QIODevice::ReadOnly);
        return runImport(line, in, messages);
    }
    case CommandLine::Action::Undo: {
        QCoreApplication app(argc, argv);
        TerminalMessages messages;
        return runUndo(line, QDir::current(), messages);
    }
    case CommandLine::Action::Sort: {
        QCoreApplication app(argc, argv);
        TerminalMessages messages;
        return runSort(line, QDir::current(), messages);
    }
    case CommandLine::Action::Window:
        break;
    }
    *windowFolder = line.folder;
    return std::nullopt;
}

} // namespace window
