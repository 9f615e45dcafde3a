#pragma once

#include <QString>
#include <QStringView>

namespace text {

// Removes the half-width (U+0020) and full-width (U+3000) spaces at both ends
// and nothing else: CR, LF, tabs and NUL stay where they are.
QString trimSpaces(QStringView text);

} // namespace text
