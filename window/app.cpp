#include "window/app.h"

#include "window/commandline.h"
#include "window/commands.h"
#include "window/datafolder.h"
#include "window/fonts.h"
#include "window/mainwindow.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace window {
namespace {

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

} // namespace

void setUpApplication(QApplication& app)
{
    keepFreedMemory();
    app.setApplicationName(QStringLiteral("Velunka"));
    app.setApplicationVersion(QStringLiteral(VELUNKA_VERSION));
    // The installed desktop entry, so that a desktop shows its name and icon.
    app.setDesktopFileName(QStringLiteral("velunka"));
    // Messages shown before the window carry its icon too.
    QIcon icon;
    icon.addFile(QStringLiteral(":/icon16.png"));
    icon.addFile(QStringLiteral(":/icon32.png"));
    app.setWindowIcon(icon);
    // Fusion paints buttons and boxes in the colours the window gives them.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    installFontSubstitutions();
    // Menus and message boxes are Japanese too. In the Gothic family they need
    // no fallback: the default family lacks kana and kanji, and a third
    // Japanese font would be looked up and loaded just for them.
    QFont font = QApplication::font();
    font.setFamily(installedFamily(kGothic));
    QApplication::setFont(font);
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
}

namespace {

void print(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int runWindow(int& argc, char* argv[], const CommandLine& line)
{
    QApplication app(argc, argv);
    setUpApplication(app);
    MessageBoxes messages;
    // Held until the window is gone: declared before it.
    std::optional<OpenedFolder> folder = openDataFolder(line.folder, QDir::current(), messages);
    if (!folder)
        return 1;
    MainWindow window(folder->dir, std::make_unique<MessageBoxes>());
    if (folder->readOnly)
        window.setFolderReadOnly();
    window.show();
    return app.exec();
}

} // namespace

int run(int& argc, char* argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    const CommandLine line = parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        print(stdout, helpText());
        return 0;
    case CommandLine::Action::Version:
        print(stdout, versionText());
        return 0;
    case CommandLine::Action::Error:
        print(stderr, QStringLiteral("velunka: %1\n使い方は velunka --help で表示します。\n").arg(line.error));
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
    case CommandLine::Action::Window:
        break;
    }
    return runWindow(argc, argv, line);
}

} // namespace window
