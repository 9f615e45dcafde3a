#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace search {

// A wildcard pattern for the reading search, matched against a whole text:
//
//   ?        any one character
//   *        any run of characters, none included
//   #        one decimal digit, 0 to 9 (not the full-width ０ to ９)
//   [set]    one character of the set; [!set] one character outside it.
//            Inside a set, a-z is the inclusive range in code-point order; a
//            "-" first or last in the set stands for itself. [] holds no
//            character and so matches none; [!] matches any one.
//   other    itself, compared exactly: case, width and kana all count.
//
// A "[" with no "]" after it stands for itself, and the characters after it
// keep their meaning: the user meant a bracket, not a set, so "そう[" finds
// the readings that begin with "そう[".
//
// Characters are code points: a surrogate pair counts as one character.
// Matching runs the pattern as a set of live states over the text, one step a
// character, so it takes time linear in the text and never backtracks.
class WildcardPattern
{
public:
    explicit WildcardPattern(QStringView pattern);

    bool matches(QStringView text) const;

    // The characters every text it matches begins with: the literal
    // characters before the pattern's first wildcard or set.
    QString literalPrefix() const;

private:
    enum class Kind : quint8 { Char, Any, Digit, Set, NotSet, Star };

    struct Token
    {
        Kind kind;
        char32_t ch = 0;          // Char
        qsizetype rangeBegin = 0; // Set, NotSet: m_ranges[rangeBegin, rangeEnd)
        qsizetype rangeEnd = 0;
    };

    struct Range
    {
        char32_t first;
        char32_t last;
    };

    // Reads a set whose "[" stands before position i; returns false (and
    // leaves everything as it was) when no "]" closes it.
    bool parseSet(QStringView pattern, qsizetype& i);
    bool accepts(const Token& token, char32_t c) const;
    bool inSet(const Token& token, char32_t c) const;

    QList<Token> m_tokens;
    QList<Range> m_ranges;
};

} // namespace search
