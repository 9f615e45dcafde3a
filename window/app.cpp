#include "window/app.h"

#include "window/datafolder.h"
#include "window/fonts.h"
#include "window/launch.h"
#include "window/mainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

namespace window {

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

int runWindow(int& argc, char* argv[], const QString& given)
{
    QApplication app(argc, argv);
    setUpApplication(app);
    MessageBoxes messages;
    // Held until the window is gone: declared before it.
    std::optional<OpenedFolder> folder = openDataFolder(given, QDir::current(), messages);
    if (!folder)
        return 1;
    MainWindow window(folder->dir, std::make_unique<MessageBoxes>());
    window.show();
    if (folder->readOnly)
        window.setFolderReadOnly(folder->whyReadOnly); // said over the window
    return app.exec();
}

} // namespace window
