/*
 * Trims half-width and full-width spaces from both ends, as a view or a copy, and decodes CP932
 * straight into a buffer before trimming.
 */
#include "text/trim.h"

#include "text/cp932.h"

#include <QVarLengthArray>

namespace text {
namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

} // namespace

QStringView trimSpacesView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    // For a text of spaces only, the first loop already reached end, so the result is empty.
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimSpaces(QStringView text)
{
    return trimSpacesView(text).toString();
}

QString decodeTrimmed(QByteArrayView bytes)
{
    // An escape takes two UTF-16 units, so decoding writes at most two per byte; fields up to 128
    // bytes stay on the stack.
    QVarLengthArray<char16_t, 256> buffer(bytes.size() * 2);
    const qsizetype length = decodeCp932(bytes, buffer.data());
    return trimSpacesView(QStringView(buffer.constData(), length)).toString();
}

} // namespace text
