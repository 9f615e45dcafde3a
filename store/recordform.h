#pragma once

#include "store/personrecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <optional>

namespace store {

// Why a record form could not be built: the field, and either the character
// CP932 cannot hold or (unencodable == 0) a text longer than its field.
struct RecordFormError
{
    Field field;
    char32_t unencodable;
};

// The 638 bytes of a record: each field's CP932 text padded with spaces to its
// width; 著作 padded to 60 bytes, then CR LF and 20 spaces. Refuses (never
// truncates) a text that does not fit or cannot be encoded.
std::optional<QByteArray> buildRecordForm(const PersonRecord& record, RecordFormError* error = nullptr);

// Decodes one field of a record.
QString decodeField(QByteArrayView record, Field field);

// The bytes of one field of a record, undecoded; fewer (or none) where the
// record is cut short.
inline QByteArrayView fieldBytes(QByteArrayView record, Field field)
{
    const FieldInfo& info = fieldInfo(field);
    if (info.offset >= record.size())
        return {};
    return record.sliced(info.offset, std::min<qsizetype>(info.width, record.size() - info.offset));
}

// The text area of 著作: its first 60 bytes, everything before the CR LF.
QString decodeSakuText(QByteArrayView record);

} // namespace store
