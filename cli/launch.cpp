#include "cli/launch.h"

#include "cli/commandline.h"
#include "cli/commands.h"
#include "cli/htmlpage.h"
#include "core/memory.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace cli {

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Where the window's part of the program is: beside the program in a build,
// in the program's own library folder once installed. Both are found from
// where the program itself is, never from the environment.
QByteArray windowModulePath()
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || length >= ssize_t(sizeof self))
        return {};
    QByteArray folder(self, length);
    folder.truncate(folder.lastIndexOf('/') + 1);
    const QByteArray beside = folder + "velunka-window.so";
    return ::access(beside.constData(), R_OK) == 0 ? beside : folder + VELUNKA_WINDOW_MODULE_FROM_PROGRAM;
}

// The window and its libraries (Qt Widgets and Gui, fonts, the display
// connection) are loaded only here: the commands run without them, and so
// start in less than half the time. The window's part comes in the same
// package as the program; where it is missing all the same, only a terminal
// can be told.
int openWindow(int& argc, char* argv[], const QString& folder, Language language)
{
    const QByteArray path = windowModulePath();
    void* module = path.isEmpty() ? nullptr : ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    using RunWindow = int (*)(int*, char**, const char*, const char*);
    const auto runWindow = module ? reinterpret_cast<RunWindow>(::dlsym(module, "velunka_run_window")) : nullptr;
    if (!runWindow) {
        const char* why = path.isEmpty() ? "/proc/self/exe" : ::dlerror();
        TerminalMessages().tell(
            {core::Problem::Kind::WindowPartMissing, QString::fromLocal8Bit(why ? why : path.constData()), {}});
        return 1;
    }
    const QByteArray noDisplay = noDisplayText(language).toUtf8();
    return runWindow(&argc, argv, folder.toUtf8().constData(), noDisplay.constData());
}

} // namespace

int run(int& argc, char* argv[])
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
    case CommandLine::Action::Html:
    case CommandLine::Action::History:
    case CommandLine::Action::Check: {
        // No display is needed, nor asked for: these run in a bare terminal.
        QCoreApplication app(argc, argv);
        core::keepFreedMemory();
        TerminalMessages messages;
        QFile out;
        if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            messages.tell({core::Problem::Kind::StandardOutput, {}, {}});
            return 1;
        }
        if (line.action == CommandLine::Action::Html)
            return runHtml(line.folder, line.output, QDir::current(), out, messages);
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
    return openWindow(argc, argv, line.folder, language);
}

} // namespace cli
