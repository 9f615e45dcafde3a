// The card's year values and 享年: any two year texts give a number that
// strtod agrees with, and an age that is that difference written out, or "?"
// alone when a year spells no number.
//
// Input: the 生年 text's bytes, a zero byte, the 没年 text's bytes. ASCII
// bytes are themselves; the others stand for full-width digits, the
// full-width question mark and space, 年 and a surrogate half.

#include "browse/cardtexts.h"
#include "fuzz/fuzzing.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// What the bytes other than ASCII stand for.
constexpr char16_t kOthers[16] = {u'０', u'１', u'２', u'３',     u'４', u'５',  u'６', u'７',
                                  u'８', u'９', u'？', u'\u3000', u'年', 0xD840, u'．', u'－'};

// What strtod is given for the text: blanks dropped, full-width digits made
// ASCII, then the longest run of a sign, digits, a point and digits.
QByteArray referenceSpelling(const QString& text)
{
    QByteArray spelled;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n')
            continue;
        const char ascii = u >= u'０' && u <= u'９' ? char(u - u'０' + u'0') : u < 0x80 ? char(u) : '\0';
        const bool sign = ascii == '-' || ascii == '+';
        const bool digit = ascii >= '0' && ascii <= '9';
        const bool point = ascii == '.' && !spelled.contains('.');
        if ((sign && !spelled.isEmpty()) || !(sign || digit || point))
            break;
        spelled.append(ascii);
    }
    return spelled;
}

// A text spells a number when a digit comes before the first other character.
bool spellsNumber(const QString& text)
{
    const QByteArray spelled = referenceSpelling(text);
    return std::any_of(spelled.cbegin(), spelled.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

void checkValue(const QString& text)
{
    const double value = browse::yearValue(text);
    const double reference = std::strtod(referenceSpelling(text).constData(), nullptr);
    FUZZ_CHECK(!std::isnan(value));
    // Below the smallest normal double, 0 is as good an answer as strtod's.
    if (std::fabs(reference) < DBL_MIN)
        FUZZ_CHECK(value == reference || value == 0);
    else
        FUZZ_CHECK(value == reference);
}

bool emptyOnceTrimmed(const QString& text)
{
    for (const QChar c : text) {
        if (c != u' ' && c != u'\u3000')
            return false;
    }
    return true;
}

void checkAge(const QString& seinen, const QString& botunen)
{
    const QString shown = browse::ageText(seinen, botunen);
    if (emptyOnceTrimmed(seinen) || emptyOnceTrimmed(botunen)) {
        FUZZ_CHECK(shown.isEmpty());
        return;
    }
    if (!spellsNumber(seinen) || !spellsNumber(botunen)) {
        FUZZ_CHECK(shown == u"?");
        return;
    }
    const bool doubtful = seinen.contains(u'?') || botunen.contains(u'?');
    FUZZ_CHECK(shown.endsWith(u'?') == doubtful);
    const QString number = doubtful ? shown.chopped(1) : shown;

    const double age = browse::yearValue(botunen) - browse::yearValue(seinen) + 1;
    // A year field holds 8 bytes, too few for a number that overflows.
    if (seinen.size() <= 8 && botunen.size() <= 8)
        FUZZ_CHECK(std::isfinite(age));
    if (!std::isfinite(age))
        return;
    bool ok = false;
    const double read = number.toDouble(&ok);
    FUZZ_CHECK(ok);
    FUZZ_CHECK(std::fabs(read - age) <= 1e-14 * std::fabs(age));
    FUZZ_CHECK(!number.startsWith(u' ') && !number.startsWith(u'+'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto [seinenBytes, botunenBytes] = splitAtZero(data, size);
    const QString seinen = textFromBytes(seinenBytes, kOthers);
    const QString botunen = textFromBytes(botunenBytes, kOthers);
    checkValue(seinen);
    checkValue(botunen);
    checkAge(seinen, botunen);
    return 0;
}
