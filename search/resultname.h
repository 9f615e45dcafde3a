#pragma once

#include "store/recordform.h"
#include "text/trim.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstring>

namespace search {

// A record's 名前, trimmed: what the result list shows and what opening a
// result compares with.
inline QString trimmedName(QByteArrayView record)
{
    return text::decodeTrimmed(store::fieldBytes(record, store::Field::Namae));
}

// The names of a result list, in the order found: each person's 名前 field
// as the file holds it, decoded only when the list shows it. A search that
// finds everyone makes no string at all. Copies share the bytes.
class ResultNames
{
public:
    static constexpr qsizetype kWidth = store::fieldInfo(store::Field::Namae).width;

    // The 名前 field of a whole record.
    void add(QByteArrayView nameField)
    {
        Q_ASSERT(nameField.size() == kWidth);
        // Straight into room made beforehand: a search may find everyone.
        if (m_bytes.size() < (m_count + 1) * kWidth)
            m_bytes.resize(std::max<qsizetype>(2 * m_bytes.size(), 4096));
        std::memcpy(m_bytes.data() + m_count * kWidth, nameField.data(), kWidth);
        ++m_count;
    }
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    QByteArrayView bytes(qsizetype i) const { return QByteArrayView(m_bytes).sliced(i * kWidth, kWidth); }
    // What the result list shows for entry i.
    QString name(qsizetype i) const { return text::decodeTrimmed(bytes(i)); }

private:
    QByteArray m_bytes; // kWidth bytes for each name, then room for more
    qsizetype m_count = 0;
};

} // namespace search
