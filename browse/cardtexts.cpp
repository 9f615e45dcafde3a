/*
 * Turns a raw record into the texts a card shows, and works out an age from two year texts. Every
 * field in store::kFields is decoded, 著作 through its own decoder, and then trimmed. yearValue and
 * ageText both read years through text::yearNumber.
 */
#include "browse/cardtexts.h"

#include "store/recordform.h"
#include "text/trim.h"
#include "text/year.h"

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

double yearValue(QStringView text)
{
    return text::yearNumber(text).value_or(0);
}

QString ageText(QStringView seinen, QStringView botunen)
{
    if (text::trimSpacesView(seinen).isEmpty() || text::trimSpacesView(botunen).isEmpty())
        return {};
    // A year that spells no number ("?", 不明) gives no age to work out.
    const std::optional<double> born = text::yearNumber(seinen);
    const std::optional<double> died = text::yearNumber(botunen);
    if (!born || !died)
        return QStringLiteral("?");
    // For example, born 1900 and died 1950 gives 51. The 'g' form with 15 digits prints a whole
    // number with no fraction.
    QString shown = QString::number(*died - *born + 1, 'g', 15);
    if (seinen.contains(u'?') || botunen.contains(u'?'))
        shown += u'?';
    return shown;
}

} // namespace browse
