#pragma once

#include <QStringView>

namespace store {

// The row file a reading belongs to, chosen by its first character (one kana):
// an index into store::kRowFiles, or -1 when the character selects no row
// (ぁ, ぢ, っ, ぽ, ゐ, ゑ, を, ん, katakana, kanji, anything else, or no text).
int readingRoute(QStringView text);

} // namespace store
