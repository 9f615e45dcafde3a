#include "text/trim.h"

namespace text {
namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

} // namespace

QString trimSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace text
