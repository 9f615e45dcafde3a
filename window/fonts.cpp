#include "window/fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <cmath>

namespace window {

const QString kMincho = QStringLiteral("ＭＳ Ｐ明朝");
const QString kGothic = QStringLiteral("ＭＳ Ｐゴシック");

void installFontSubstitutions()
{
    QFont::insertSubstitutions(
        kMincho, {QStringLiteral("IPAPMincho"), QStringLiteral("IPAexMincho"), QStringLiteral("Noto Serif CJK JP")});
    QFont::insertSubstitutions(
        kGothic, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("Noto Sans CJK JP")});
}

QFont windowFont(const QString& family, double points)
{
    QFont font(family);
    font.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    font.setBold(true);
    font.setStyleHint(family == kMincho ? QFont::Serif : QFont::SansSerif);
    return font;
}

} // namespace window
