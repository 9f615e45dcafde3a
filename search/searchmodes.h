#pragma once

#include "store/personrecord.h"

#include <QString>

#include <array>
#include <span>

namespace search {

// The search modes by their numbers (kop 1 to 8); the menu shows them in
// another order.
enum class SearchMode {
    Reading = 1, // 読み: the reading search through one row file
    Name,        // 名前
    Kani,        // 官位 1 to 3, each on its own
    Phrase,      // 語句: 備考
    Place,       // 出身地
    Azana,       // 字
    Works,       // 著作
    Province,    // 出身州
};

// What a search mode tells the user and which fields it tests.
struct SearchModeInfo
{
    const char16_t* prompt; // caption of lblken
    std::array<store::Field, 3> fieldList;
    int fieldCount;

    std::span<const store::Field> fields() const
    {
        return std::span<const store::Field>(fieldList).first(static_cast<size_t>(fieldCount));
    }
};

namespace detail {

using store::Field;

// In the order of the mode numbers.
constexpr std::array<SearchModeInfo, 8> kSearchModes{{
    {u"読みを入力", {Field::Yomi}, 1},
    {u"名前を入力", {Field::Namae}, 1},
    {u"官位を入力", {Field::Kani1, Field::Kani2, Field::Kani3}, 3},
    {u"語句を入力", {Field::Bikou}, 1},
    {u"地名を入力", {Field::Gun}, 1},
    {u"字を入力", {Field::Azana}, 1},
    {u"著作を入力", {Field::Saku}, 1},
    {u"州名を入力", {Field::Syu}, 1},
}};

} // namespace detail

inline const SearchModeInfo& modeInfo(SearchMode mode)
{
    return detail::kSearchModes[static_cast<size_t>(mode) - 1];
}

} // namespace search
