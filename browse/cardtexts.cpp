#include "browse/cardtexts.h"

#include "store/recordform.h"
#include "text/trim.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace browse {

store::PersonRecord cardTexts(QByteArrayView record, ShownFrom from)
{
    store::PersonRecord texts;
    for (const store::FieldInfo& info : store::kFields) {
        QString value =
            info.field == store::Field::Saku ? store::decodeSakuText(record) : store::decodeField(record, info.field);
        value = text::trimSpaces(value);
        if (from == ShownFrom::SearchResult && info.field == store::Field::Gaiji && value == u"\r\n")
            value.clear();
        texts[info.field] = value;
    }
    return texts;
}

// The characters that spell the number are gathered first and converted
// once, so that 1.7 is the double nearest to 1.7: adding up its digits one
// by one gives another. The conversion does not depend on the user's locale.
double yearValue(QStringView text)
{
    QByteArray spelled; // ASCII digits and at most one point
    bool negative = false;
    bool started = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n')
            continue;
        if (!started && (u == u'-' || u == u'+')) {
            negative = u == u'-';
            started = true;
            continue;
        }
        started = true;
        if (u >= u'0' && u <= u'9')
            spelled.append(char(u));
        else if (u >= u'０' && u <= u'９')
            spelled.append(char(u - u'０' + u'0'));
        else if (u == u'.' && !spelled.contains('.'))
            spelled.append('.');
        else
            break;
    }
    double value = 0; // stays 0 when nothing spells a number
    const char* begin = spelled.constData();
    if (std::from_chars(begin, begin + spelled.size(), value).ec == std::errc::result_out_of_range) {
        // Too large, or so small that it is 0: only the latter has no whole part.
        const qsizetype point = spelled.indexOf('.');
        const QByteArrayView whole = QByteArrayView(spelled).first(point < 0 ? spelled.size() : point);
        const bool small = std::all_of(whole.begin(), whole.end(), [](char c) { return c == '0'; });
        value = small ? 0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

QString ageText(QStringView seinen, QStringView botunen)
{
    if (text::trimSpacesView(seinen).isEmpty() || text::trimSpacesView(botunen).isEmpty())
        return {};
    const double age = yearValue(botunen) - yearValue(seinen) + 1;
    QString shown = QString::number(age, 'g', 15);
    if (seinen.contains(u'?') || botunen.contains(u'?'))
        shown += u'?';
    return shown;
}

} // namespace browse
