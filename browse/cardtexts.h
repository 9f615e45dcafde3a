#pragma once

#include "store/personrecord.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// What the card shows of a record.
namespace browse {

// The field step: each field trimmed; 著作 only its text area (the record's
// line break never shows). Opened from a search result, a 外字 that is only a
// line break shows as empty.
enum class ShownFrom { NameList, SearchResult };
store::PersonRecord cardTexts(QByteArrayView record, ShownFrom from);

// The number a year text spells at its start: spaces, tabs and line feeds are
// skipped anywhere; then a sign, digits (full-width ones count too) and a
// decimal fraction are read up to the first other character. A text that
// does not begin with a number is 0.
double yearValue(QStringView text);

// The age step: 享年 = 没年 - 生年 + 1 (the year of birth is the first year of
// life) in the general number form, with "?" after it when either year holds
// a half-width question mark; empty when either year is empty once trimmed,
// and "?" alone when either does not begin with a number.
QString ageText(QStringView seinen, QStringView botunen);

} // namespace browse
