#pragma once

#include "search/wildcard.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace search {

// The test of the field search for one field: the field decoded and trimmed,
// then a plain, exact substring test of the text as it would be stored
// (text::asStored), so that 〜 typed finds the ～ it was saved as. The empty
// text occurs in every value but the empty one.
//
// Most fields do not hold the text, so they are ruled out on their bytes
// before anything is decoded. A character with a single CP932 code can only
// be in a field that holds that code, so a field that lacks the codes of the
// longest run of such characters in the text cannot contain the text. (A
// character with two codes, such as 鄧 at EE 9D and FB B9, or one CP932
// lacks, leaves the run.) A field that passes is tested on its characters.
// And a field is empty once trimmed when its bytes are spaces and nothing else.
class SubstringTest
{
public:
    explicit SubstringTest(const QString& text);

    bool occursIn(QByteArrayView field) const;

private:
    QString m_text;      // as stored
    QByteArray m_anchor; // codes every field holding the text holds; may be empty
};

// The test of the reading search: the reading decoded and trimmed, matched
// against the search text as stored followed by "*". A reading whose bytes, after its
// leading spaces, do not begin with the codes of the literal characters the
// pattern begins with (as far as each has a single code) is ruled out
// without decoding.
class ReadingTest
{
public:
    explicit ReadingTest(const QString& typed);

    bool matches(QByteArrayView reading) const;

private:
    WildcardPattern m_pattern;
    QByteArray m_start; // codes every matching reading begins with; may be empty
};

// The substring test for a text already in its stored form.
bool occursInStored(QStringView stored, QByteArrayView field);

} // namespace search
