/*
 * Checks search::WildcardPattern::matches against a table of pattern, text and expected-result
 * rows. matches_data() builds the table and matches() compiles each pattern and compares the
 * result. The rows cover these cases: whole-text matching, exact characters, the ?, * and #
 * wildcards, bracket sets with ranges and negation, a "[" left unclosed, and surrogate pairs. A
 * separate timing case runs many stars against a 200000-character text, and it only finishes in
 * time if the matcher's work does not multiply with the number of stars.
 */
#include "search/wildcard.h"

#include <QtTest>

class TestWildcard : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
    void manyStarsOnALongTextStayLinear();
};

void TestWildcard::matches_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    // Takes UTF-16 literals so that kana, full-width forms and characters beyond the Basic
    // Multilingual Plane reach QString exactly as written.
    const auto row = [](const char* name, const char16_t* pattern, const char16_t* text, bool expected) {
        QTest::newRow(name) << QString::fromUtf16(pattern) << QString::fromUtf16(text) << expected;
    };
    // The whole text has to match.
    row("literal", u"そう", u"そう", true);
    row("literal is not a prefix", u"そう", u"そうそう", false);
    row("text shorter", u"そうそう", u"そう", false);
    row("empty pattern, empty text", u"", u"", true);
    row("empty pattern, text", u"", u"あ", false);
    // Exact characters.
    row("case", u"a", u"A", false);
    // The text is the full-width Latin small a, a different character from ASCII a.
    row("width", u"a", u"ａ", false);
    row("kana", u"そう", u"ソウ", false);
    // Only the ASCII ? is a wildcard; the full-width ？ in the pattern matches nothing but itself.
    row("full-width question mark is literal", u"そ？そう", u"そうそう", false);
    row("full-width question mark matches itself", u"そ？そう", u"そ？そう", true);
    // ? and *.
    row("? one character", u"そ?そう", u"そうそう", true);
    row("? not none", u"そ?", u"そ", false);
    row("? not two", u"?", u"ab", false);
    row("* none", u"そう*", u"そう", true);
    row("* run", u"そう*", u"そうそう", true);
    row("* alone, empty text", u"*", u"", true);
    row("* in the middle", u"a*b", u"axxb", true);
    row("* text goes on after the last b", u"a*b", u"axxbc", false);
    // Two stars in a row behave as one, and both may match nothing.
    row("stars in a row", u"a**b", u"ab", true);
    // #.
    row("# digit", u"#年", u"5年", true);
    row("# not a letter", u"#", u"x", false);
    // # accepts ASCII digits only, so the full-width five is refused.
    row("# not a full-width digit", u"#", u"５", false);
    // Sets.
    row("range first", u"[あ-お]", u"あ", true);
    row("range inside", u"[あ-お]", u"う", true);
    row("range last", u"[あ-お]", u"お", true);
    row("outside range", u"[あ-お]", u"か", false);
    // ぁ comes just before あ in Unicode, so this row checks that the range does not reach below its
    // first character.
    row("small kana before the range", u"[あ-お]", u"ぁ", false);
    row("single member", u"[だ]", u"だ", true);
    row("two ranges", u"[a-cx-z]", u"y", true);
    row("not in set", u"[!あ-お]", u"か", true);
    row("not in set, member", u"[!あ-お]", u"う", false);
    row("set takes one character", u"[ab]", u"ab", false);
    // A dash at either end of a set stands for itself rather than forming a range.
    row("leading dash literal", u"[-a]", u"-", true);
    row("trailing dash literal", u"[a-]", u"-", true);
    // A range whose first character comes after its last holds no character; the ends are not
    // swapped.
    row("reversed range holds nothing", u"[z-a]", u"m", false);
    row("question mark in set is literal", u"[?]", u"x", false);
    row("star in set is literal", u"[*]", u"*", true);
    // ! negates only when it is the set's first character.
    row("bang after first member is literal", u"[a!]", u"!", true);
    row("empty set matches nothing", u"[]", u"a", false);
    row("negated empty set matches anything", u"[!]", u"a", true);
    row("closing bracket alone is literal", u"a]", u"a]", true);
    // A "[" without "]" stands for itself.
    row("unclosed bracket literal", u"そう[*", u"そう[か", true);
    row("unclosed bracket needs the bracket", u"そう[*", u"そうか", false);
    // After the lone [, ? still acts as a wildcard and takes the x.
    row("unclosed bracket, wildcards after it", u"[?", u"[x", true);
    // A surrogate pair is one character.
    row("? takes a pair", u"?", u"𠀋", true);
    row("?? does not split a pair", u"??", u"𠀋", false);
    row("range of pairs", u"[𠀀-𠀏]", u"𠀋", true);
    row("pair outside range", u"[!𠀀-𠀏]", u"𠀐", true);
}

void TestWildcard::matches()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    // A fresh pattern is built for each row, so no state carries over from one row to the next.
    QCOMPARE(search::WildcardPattern(pattern).matches(text), expected);
}

// A backtracking matcher would try every way of splitting the text among the
// stars here and not finish within the test's time limit.
void TestWildcard::manyStarsOnALongTextStayLinear()
{
    // Twelve "*a" pieces and then "*b": the 200000 a's satisfy every a but not the final b, so a
    // search that retries every placement of the stars would run far too long before failing.
    const QString pattern = QStringLiteral("*a").repeated(12) + QStringLiteral("*b");
    const QString text(200000, u'a');
    const search::WildcardPattern wildcard(pattern);
    QVERIFY(!wildcard.matches(text));
    // With one b appended, the same pattern has to succeed.
    QVERIFY(wildcard.matches(text + u'b'));
}

// No widgets are used, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
