#include "store/readingroute.h"

namespace store {
namespace {

struct Range
{
    char16_t first;
    char16_t last;
};

struct Route
{
    Range a;
    Range b; // a second range, or {0, 0}
};

// Tested in order; the first row whose ranges hold the key wins.
constexpr Route kRoutes[] = {
    {{u'あ', u'お'}, {0, 0}},         {{u'か', u'か'}, {u'が', u'が'}}, {{u'き', u'こ'}, {u'ぎ', u'ご'}},
    {{u'さ', u'し'}, {u'ざ', u'じ'}}, {{u'す', u'そ'}, {u'ず', u'ぞ'}}, {{u'た', u'ち'}, {u'だ', u'だ'}},
    {{u'つ', u'の'}, {u'で', u'ど'}}, {{u'は', u'ほ'}, {u'ば', u'ぼ'}}, {{u'ま', u'よ'}, {0, 0}},
    {{u'ら', u'わ'}, {0, 0}},
};

bool inRange(char16_t c, Range r)
{
    return r.first != 0 && c >= r.first && c <= r.last;
}

} // namespace

int readingRoute(QStringView text)
{
    if (text.isEmpty())
        return -1;
    const char16_t key = text.front().unicode();
    for (int i = 0; i < int(std::size(kRoutes)); ++i) {
        if (inRange(key, kRoutes[i].a) || inRange(key, kRoutes[i].b))
            return i;
    }
    return -1;
}

} // namespace store
