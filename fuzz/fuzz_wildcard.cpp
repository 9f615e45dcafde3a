// The reading search's wildcard matcher against a plain backtracking matcher
// that reads the pattern as written, on short patterns and texts.
//
// Input: the pattern's bytes, a zero byte, the text's bytes. ASCII bytes are
// themselves; the others stand for kana, full-width digits, surrogate halves
// and the like, so that short inputs reach every kind of character.

#include "fuzz/fuzzing.h"
#include "search/wildcard.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>

namespace {

// What the bytes other than ASCII stand for.
constexpr char16_t kOthers[16] = {u'あ', u'う',     u'お',  u'か',  u'ぁ',  u'０',  u'５',  u'？',
                                  u'ー', u'\u3000', 0xD840, 0xDC0B, 0xDC0F, 0xD83D, 0xDE00, 0xFFFF};

class Reference
{
public:
    Reference(const QString& pattern, const QString& text)
        : p(codePoints(pattern)), t(codePoints(text)), memo((p.size() + 1) * (t.size() + 1), -1)
    {
    }

    bool matches() { return match(0, 0); }

private:
    bool match(qsizetype i, qsizetype j)
    {
        signed char& known = memo[i * (t.size() + 1) + j];
        if (known < 0)
            known = tryMatch(i, j);
        return known;
    }

    bool tryMatch(qsizetype i, qsizetype j)
    {
        if (i == p.size())
            return j == t.size();
        if (p[i] == U'*')
            return match(i + 1, j) || (j < t.size() && match(i, j + 1));
        if (j == t.size())
            return false;
        const char32_t c = t[j];
        switch (p[i]) {
        case U'?':
            return match(i + 1, j + 1);
        case U'#':
            return c >= U'0' && c <= U'9' && match(i + 1, j + 1);
        case U'[': {
            qsizetype first = i + 1;
            const bool negated = first < p.size() && p[first] == U'!';
            if (negated)
                ++first;
            const qsizetype close = p.indexOf(U']', first);
            if (close < 0)
                break; // no set: the bracket is itself
            return inSet(first, close, c) != negated && match(close + 1, j + 1);
        }
        }
        return c == p[i] && match(i + 1, j + 1);
    }

    // Members p[first, end): "x-y" a range, any other character itself.
    bool inSet(qsizetype first, qsizetype end, char32_t c) const
    {
        for (qsizetype k = first; k < end;) {
            if (k + 2 < end && p[k + 1] == U'-') {
                if (c >= p[k] && c <= p[k + 2])
                    return true;
                k += 3;
            } else {
                if (c == p[k])
                    return true;
                ++k;
            }
        }
        return false;
    }

    QList<char32_t> p;
    QList<char32_t> t;
    QList<signed char> memo; // -1 unknown, else the answer
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto [patternBytes, textBytes] = splitAtZero(data, size);
    const QString pattern = textFromBytes(patternBytes.first(std::min<qsizetype>(patternBytes.size(), 24)), kOthers);
    const QString text = textFromBytes(textBytes.first(std::min<qsizetype>(textBytes.size(), 48)), kOthers);

    const search::WildcardPattern wildcard(pattern);
    const bool matched = wildcard.matches(text);
    FUZZ_CHECK(matched == Reference(pattern, text).matches());

    const QString prefix = wildcard.literalPrefix();
    FUZZ_CHECK(pattern.startsWith(prefix));
    if (matched)
        FUZZ_CHECK(text.startsWith(prefix));
    return 0;
}
