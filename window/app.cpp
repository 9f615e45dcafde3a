#include "window/app.h"

#include "window/fonts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QStyleFactory>
#include <QTranslator>

namespace window {

void setUpApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("Velunka"));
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

} // namespace window
