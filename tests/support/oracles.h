#pragma once

// The plain ways of reading a record and testing a field, decoding every
// byte: what the program's faster steps must always agree with.

#include "search/fieldtest.h"
#include "search/wildcard.h"
#include "store/recordform.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QByteArrayView>
#include <QString>

namespace oracle {

// All the bytes of every field decoded (fill spaces and NULs included). A
// shorter input reads as if filled up with zero bytes.
inline store::PersonRecord parseRecord(QByteArrayView bytes)
{
    store::PersonRecord record;
    for (const store::FieldInfo& info : store::kFields)
        record[info.field] = store::decodeField(bytes, info.field);
    return record;
}

// Whether the field, decoded and trimmed, holds the text as typed (an empty
// text: whether the field holds anything).
inline bool occursInDecoded(const QString& text, QByteArrayView field)
{
    return search::occursInStored(text::asStored(text), field);
}

// Whether the reading, decoded and trimmed, begins as the typed pattern does.
inline bool matchesDecoded(const QString& typed, QByteArrayView reading)
{
    const QString decoded = text::decodeCp932(reading);
    return search::WildcardPattern(text::asStored(typed) + u'*').matches(text::trimSpacesView(decoded));
}

} // namespace oracle
