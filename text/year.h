#pragma once

#include <QStringView>

#include <optional>

namespace text {

// The number a year text spells at its start: spaces, tabs and line feeds are
// skipped anywhere; then a sign, digits (full-width ones count too) and a
// decimal fraction are read up to the first other character. Nothing for a
// text that does not begin with a number ("?", "不詳", a sign alone).
std::optional<double> yearNumber(QStringView text);

} // namespace text
