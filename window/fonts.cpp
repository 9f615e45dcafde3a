#include "window/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>

namespace window {

const QString kMincho = QStringLiteral("ＭＳ Ｐ明朝");
const QString kGothic = QStringLiteral("ＭＳ Ｐゴシック");

namespace {

const QStringList& standIns(const QString& family)
{
    static const QStringList mincho{QStringLiteral("IPAPMincho"), QStringLiteral("IPAexMincho"),
                                    QStringLiteral("Noto Serif CJK JP")};
    static const QStringList gothic{QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                                    QStringLiteral("Noto Sans CJK JP")};
    return family == kMincho ? mincho : gothic;
}

QString firstInstalled(const QString& family)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(family))
        return family;
    for (const QString& standIn : standIns(family)) {
        if (installed.contains(standIn))
            return standIn;
    }
    return family; // Qt finds what it can
}

} // namespace

void installFontSubstitutions()
{
    QFont::insertSubstitutions(kMincho, standIns(kMincho));
    QFont::insertSubstitutions(kGothic, standIns(kGothic));
}

// Fonts are made in the installed family itself: a font of a family that is
// not installed sends Qt to fontconfig for fallbacks, once for every size.
QString installedFamily(const QString& family)
{
    static const QString mincho = firstInstalled(kMincho);
    static const QString gothic = firstInstalled(kGothic);
    return family == kMincho ? mincho : family == kGothic ? gothic : family;
}

QFont windowFont(const QString& family, double points)
{
    QFont font(installedFamily(family));
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setBold(true);
    font.setStyleHint(family == kMincho ? QFont::Serif : QFont::SansSerif);
    return font;
}

} // namespace window
