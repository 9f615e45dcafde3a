/*
 * Compiles a wildcard pattern into a token list, keeping the ranges of its sets apart in m_ranges,
 * then matches a text by stepping a set of live states forward one code point at a time. The
 * constructor calls parseSet at each "[" and makes the bracket a plain character when no "]"
 * follows. matches asks accepts, and through it inSet, about each live token that is not a star.
 * literalPrefix reads only the leading Char tokens.
 */
#include "search/wildcard.h"

#include <QVarLengthArray>

#include <algorithm>

namespace search {
namespace {

// The character at i, a surrogate pair taken whole; moves i past it.
char32_t takeCharacter(QStringView s, qsizetype& i)
{
    const QChar c = s[i++];
    // A high surrogate at the end, or one without a low surrogate after it, is returned on its
    // own.
    if (c.isHighSurrogate() && i < s.size() && s[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, s[i++]);
    return c.unicode();
}

} // namespace

WildcardPattern::WildcardPattern(QStringView pattern)
{
    qsizetype i = 0;
    while (i < pattern.size()) {
        const char32_t c = takeCharacter(pattern, i);
        switch (c) {
        case U'?':
            m_tokens.append({Kind::Any});
            break;
        case U'#':
            m_tokens.append({Kind::Digit});
            break;
        // "a**b" gives the tokens a, *, b, so two stars never stand side by side.
        case U'*':
            // A run of stars means no more than one.
            if (m_tokens.isEmpty() || m_tokens.back().kind != Kind::Star)
                m_tokens.append({Kind::Star});
            break;
        case U'[':
            // On success i has moved past the "]"; otherwise i still stands just after the "[", so
            // the rest is read normally.
            if (parseSet(pattern, i))
                break;
            [[fallthrough]]; // no "]": the bracket stands for itself
        default:
            m_tokens.append({Kind::Char, c});
        }
    }
}

bool WildcardPattern::parseSet(QStringView pattern, qsizetype& i)
{
    qsizetype j = i;
    // "[!]" becomes a NotSet with no ranges, which accepts any one character.
    const bool negated = j < pattern.size() && pattern[j] == u'!';
    if (negated)
        ++j;
    QVarLengthArray<char32_t, 16> members;
    bool closed = false;
    // The first "]" closes the set, so "]" cannot be a member, and "[]" closes at once with none.
    while (j < pattern.size()) {
        const char32_t c = takeCharacter(pattern, j);
        if (c == U']') {
            closed = true;
            break;
        }
        members.append(c);
    }
    if (!closed)
        return false;

    Token token{negated ? Kind::NotSet : Kind::Set};
    token.rangeBegin = m_ranges.size();
    for (qsizetype k = 0; k < members.size();) {
        // For "[a-c-]" the members are a - c -: k=0 makes the range a to c, and then k=3 is a "-"
        // with nothing after it, so it stands for itself.
        if (k + 2 < members.size() && members[k + 1] == U'-') {
            m_ranges.append({members[k], members[k + 2]});
            k += 3;
        } else {
            m_ranges.append({members[k], members[k]});
            ++k;
        }
    }
    token.rangeEnd = m_ranges.size();
    m_tokens.append(token);
    i = j;
    return true;
}

bool WildcardPattern::inSet(const Token& token, char32_t c) const
{
    for (qsizetype r = token.rangeBegin; r < token.rangeEnd; ++r) {
        if (c >= m_ranges[r].first && c <= m_ranges[r].last)
            return true;
    }
    return false;
}

bool WildcardPattern::accepts(const Token& token, char32_t c) const
{
    switch (token.kind) {
    case Kind::Char:
        return c == token.ch;
    case Kind::Any:
        return true;
    case Kind::Digit:
        return c >= U'0' && c <= U'9';
    case Kind::Set:
        return inSet(token, c);
    case Kind::NotSet:
        return !inSet(token, c);
    // matches deals with a star before it calls accepts, so a star accepts nothing here.
    case Kind::Star:
        break;
    }
    return false;
}

// State s means "the first s tokens have matched the text read so far";
// state m_tokens.size() at the end of the text is a match. A star both stays
// where it is (taking one more character) and lets its next state go live
// without taking any.
bool WildcardPattern::matches(QStringView text) const
{
    const qsizetype count = m_tokens.size();
    // Two rows of count+1 states swap roles at each character, so a step allocates nothing.
    QVarLengthArray<bool, 64> a(count + 1, false);
    QVarLengthArray<bool, 64> b(count + 1, false);
    QVarLengthArray<bool, 64>* live = &a;
    QVarLengthArray<bool, 64>* next = &b;
    // One ascending pass is enough, since the state a star makes live is never another star.
    const auto closeOverStars = [&](QVarLengthArray<bool, 64>& states) {
        for (qsizetype s = 0; s < count; ++s) {
            if (states[s] && m_tokens[s].kind == Kind::Star)
                states[s + 1] = true;
        }
    };
    (*live)[0] = true;
    closeOverStars(*live);

    qsizetype i = 0;
    while (i < text.size()) {
        const char32_t c = takeCharacter(text, i);
        bool any = false;
        std::fill(next->begin(), next->end(), false);
        for (qsizetype s = 0; s < count; ++s) {
            if (!(*live)[s])
                continue;
            if (m_tokens[s].kind == Kind::Star) {
                (*next)[s] = any = true;
            } else if (accepts(m_tokens[s], c)) {
                (*next)[s + 1] = any = true;
            }
        }
        // With no state left live, no longer text can match, so the matching stops early.
        if (!any)
            return false;
        closeOverStars(*next);
        std::swap(live, next);
    }
    // "そう*" gives count 3; for the text "そうか", そ and う reach state 2, whose star makes state 3
    // live, and か keeps both, so the match holds.
    return (*live)[count];
}

QString WildcardPattern::literalPrefix() const
{
    QString prefix;
    for (const Token& token : m_tokens) {
        if (token.kind != Kind::Char)
            break;
        // fromUcs4 writes a code point above U+FFFF as its surrogate pair.
        const char32_t c[1] = {token.ch};
        prefix += QString::fromUcs4(c, 1);
    }
    return prefix;
}

} // namespace search
