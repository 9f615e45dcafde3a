#include "window/app.h"

#include "core/cardfile.h"
#include "core/datafolder.h"
#include "core/memory.h"
#include "window/fonts.h"
#include "window/mainwindow.h"
#include "window/messages.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace window {

namespace {

// What Qt says while the application connects to the display, held until it
// has: when no display can be reached (none is set, the one set does not
// answer, or Qt has no way to it), Qt says so in English over several lines
// and aborts. Only Qt knows whether it can connect, so its fatal message is
// the one sure sign; the environment alone cannot tell a display that is
// gone from one that works.
struct HeldMessage
{
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};
// Qt's threads may speak while it connects, too.
std::mutex heldLock;
QList<HeldMessage> heldMessages;
const char* noDisplayLine = "";

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        // Nothing is open yet, so ending here loses nothing: one line in the
        // user's language, and the exit code of a failure, not of a crash.
        std::fputs(noDisplayLine, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard guard(heldLock);
    heldMessages.append({type, context.file, context.line, context.function, context.category, text});
}

// Passes on what was held, now that the display is there.
void releaseMessages(QtMessageHandler handler)
{
    qInstallMessageHandler(handler);
    QList<HeldMessage> held;
    {
        const std::lock_guard guard(heldLock);
        held.swap(heldMessages);
    }
    for (const HeldMessage& message : std::as_const(held))
        handler(message.type, QMessageLogContext(message.file, message.line, message.function, message.category),
                message.text);
}

} // namespace

void setUpApplication(QApplication& app)
{
    core::keepFreedMemory();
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

int runWindow(int& argc, char* argv[], const QString& given, const char* noDisplay)
{
    noDisplayLine = noDisplay;
    const QtMessageHandler handler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    releaseMessages(handler);
    setUpApplication(app);
    MessageBoxes messages;
    // Held until the window is gone: declared before it.
    std::optional<core::OpenedFolder> folder = core::openDataFolder(given, QDir::current(), messages);
    if (!folder)
        return 1;
    MainWindow window(std::make_unique<core::CardFile>(folder->dir), std::make_unique<MessageBoxes>());
    window.show();
    if (folder->readOnly)
        window.setFolderReadOnly(folder->whyReadOnly); // said over the window
    return app.exec();
}

} // namespace window
