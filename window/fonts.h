#pragma once

#include <QFont>

namespace window {

// The window's two families. Where the Windows fonts are missing, Qt is told
// which installed Japanese fonts stand in for them.
extern const QString kMincho; // "ＭＳ Ｐ明朝"
extern const QString kGothic; // "ＭＳ Ｐゴシック"

void installFontSubstitutions();

// The installed family that fonts of kMincho or kGothic are made in: the
// family itself when it is installed, else the first stand-in that is.
QString installedFamily(const QString& family);

// A bold font of the family at the size in points, fixed to 96 dots per inch
// like the rest of the layout.
QFont windowFont(const QString& family, double points);

} // namespace window
