#include "search/fieldtest.h"

#include "text/cp932.h"
#include "text/trim.h"

#include <cstring>

namespace search {
namespace {

// Whether needle (not empty) stands anywhere in bytes. Fields are short, so
// a search for the first byte and a compare beats a general substring search.
bool containsBytes(QByteArrayView bytes, QByteArrayView needle)
{
    const char* at = bytes.data();
    const char* const last = bytes.data() + bytes.size() - needle.size(); // the last place needle can start
    while (at <= last) {
        at = static_cast<const char*>(std::memchr(at, needle.front(), size_t(last - at + 1)));
        if (!at)
            return false;
        if (std::memcmp(at + 1, needle.data() + 1, size_t(needle.size() - 1)) == 0)
            return true;
        ++at;
    }
    return false;
}

// The codes of the longest run of characters of text that each have a single code.
QByteArray longestSingleCodeRun(QStringView text)
{
    QByteArray longest;
    QByteArray run;
    for (const QChar c : text) {
        if (const std::optional<QByteArray> code = text::singleCp932Code(c)) {
            run += *code;
            if (run.size() > longest.size())
                longest = run;
        } else {
            run.clear();
        }
    }
    return longest;
}

// The codes of the characters text begins with, up to the first that has no single code.
QByteArray leadingSingleCodes(QStringView text)
{
    QByteArray codes;
    for (const QChar c : text) {
        const std::optional<QByteArray> code = text::singleCp932Code(c);
        if (!code)
            break;
        codes += *code;
    }
    return codes;
}

} // namespace

SubstringTest::SubstringTest(const QString& text) : m_text(text::asStored(text)), m_anchor(longestSingleCodeRun(m_text))
{
}

bool SubstringTest::occursIn(QByteArrayView field) const
{
    if (m_text.isEmpty())
        return !text::cp932AfterLeadingSpaces(field).isEmpty();
    if (!m_anchor.isEmpty() && !containsBytes(field, m_anchor))
        return false;
    return occursInStored(m_text, field);
}

ReadingTest::ReadingTest(const QString& typed)
    : m_pattern(text::asStored(typed) + u'*'), m_start(leadingSingleCodes(m_pattern.literalPrefix()))
{
}

bool ReadingTest::matches(QByteArrayView reading) const
{
    if (!text::cp932AfterLeadingSpaces(reading).startsWith(m_start))
        return false;
    const QString decoded = text::decodeCp932(reading);
    return m_pattern.matches(text::trimSpacesView(decoded));
}

bool occursInStored(QStringView stored, QByteArrayView field)
{
    const QString decoded = text::decodeCp932(field);
    const QStringView value = text::trimSpacesView(decoded);
    return stored.isEmpty() ? !value.isEmpty() : value.contains(stored);
}

} // namespace search
