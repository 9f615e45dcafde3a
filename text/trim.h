#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace text {

// Removes the half-width (U+0020) and full-width (U+3000) spaces at both ends
// and nothing else: CR, LF, tabs and NUL stay where they are.
QString trimSpaces(QStringView text);

// The same, as a view into text, for comparing without a copy.
QStringView trimSpacesView(QStringView text);

// trimSpaces(decodeCp932(bytes)) with one string made instead of two.
QString decodeTrimmed(QByteArrayView bytes);

} // namespace text
