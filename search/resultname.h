#pragma once

#include "store/recordform.h"
#include "text/trim.h"

#include <QByteArrayView>
#include <QString>

namespace search {

// A record's 名前, trimmed: what the result list shows and what opening a
// result compares with.
inline QString trimmedName(QByteArrayView record)
{
    return text::decodeTrimmed(store::fieldBytes(record, store::Field::Namae));
}

} // namespace search
