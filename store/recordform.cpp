/*
 * Converts a PersonRecord to the fixed 638-byte CP932 form and reads single fields back out of
 * such a form. buildRecordForm walks kFields in order, so each field's bytes land at its offset
 * only because the table has no gaps. Decoding slices a field by its offset and width and
 * tolerates a record shorter than 638 bytes.
 */
#include "store/recordform.h"

#include "text/cp932.h"

namespace store {
namespace {

QByteArrayView fieldBytes(QByteArrayView record, int offset, int width)
{
    if (offset >= record.size())
        return {};
    // A 600-byte record gives 著作 (offset 556, width 82) only 44 bytes, and decodePadded then
    // appends 38 zero characters.
    return record.sliced(offset, std::min<qsizetype>(width, record.size() - offset));
}

// A field cut short by the end of the input reads as if the missing bytes were zero.
QString decodePadded(QByteArrayView bytes, int width)
{
    QString decoded = text::decodeCp932(bytes);
    if (bytes.size() < width)
        decoded.append(QString(width - bytes.size(), QChar(u'\0')));
    return decoded;
}

} // namespace

std::optional<QByteArray> buildRecordForm(const PersonRecord& record, RecordFormError* error)
{
    QByteArray form;
    form.reserve(kRecordSize);
    for (const FieldInfo& info : kFields) {
        const text::Cp932Encoding encoded = text::encodeCp932(record[info.field]);
        // For 著作 only the first 60 bytes may hold text; the other 22 are the fixed CR LF and
        // spaces.
        const int textWidth = info.field == Field::Saku ? kSakuTextWidth : info.width;
        if (!encoded.ok() || encoded.bytes.size() > textWidth) {
            if (error)
                *error = {info.field, encoded.unencodable};
            return std::nullopt;
        }
        form.append(encoded.bytes);
        form.append(textWidth - encoded.bytes.size(), ' ');
        if (info.field == Field::Saku) {
            form.append("\r\n");
            form.append(kSakuTailSpaces, ' ');
        }
    }
    Q_ASSERT(form.size() == kRecordSize);
    return form;
}

QString decodeField(QByteArrayView record, Field field)
{
    const FieldInfo& info = fieldInfo(field);
    return decodePadded(fieldBytes(record, info.offset, info.width), info.width);
}

QString decodeSakuText(QByteArrayView record)
{
    const FieldInfo& info = fieldInfo(Field::Saku);
    return decodePadded(fieldBytes(record, info.offset, kSakuTextWidth), kSakuTextWidth);
}

} // namespace store
