#include "text/year.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <string_view>

namespace text {

// The characters that spell the number are gathered first and converted
// once, so that 1.7 is the double nearest to 1.7: adding up its digits one
// by one gives another. The conversion does not depend on the user's locale.
// A year field is 8 bytes, so what it spells fits the string's own room.
std::optional<double> yearNumber(QStringView text)
{
    std::string spelled; // ASCII digits and at most one point
    bool negative = false;
    bool started = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n')
            continue;
        if (!started && (u == u'-' || u == u'+')) {
            negative = u == u'-';
            started = true;
            continue;
        }
        started = true;
        if (u >= u'0' && u <= u'9')
            spelled.push_back(char(u));
        else if (u >= u'０' && u <= u'９')
            spelled.push_back(char(u - u'０' + u'0'));
        else if (u == u'.' && spelled.find('.') == std::string::npos)
            spelled.push_back('.');
        else
            break;
    }
    double value = 0;
    const char* begin = spelled.data();
    const std::errc error = std::from_chars(begin, begin + spelled.size(), value).ec;
    if (error == std::errc::invalid_argument)
        return std::nullopt; // nothing, or a point alone
    if (error == std::errc::result_out_of_range) {
        // Too large, or so small that it is 0: only the latter has no whole part.
        const std::string_view whole = std::string_view(spelled).substr(0, spelled.find('.'));
        const bool small = std::all_of(whole.begin(), whole.end(), [](char c) { return c == '0'; });
        value = small ? 0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

} // namespace text
