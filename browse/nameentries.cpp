#include "browse/nameentries.h"

#include "store/recordform.h"
#include "store/rowwalk.h"
#include "text/cp932.h"

#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace browse {
namespace {

constexpr qsizetype kNameWidth = store::fieldInfo(store::Field::Namae).width;

} // namespace

void NameEntries::add(QByteArrayView nameField, store::RecordNumber record)
{
    if (nameField.isEmpty() || nameField.front() == '\0')
        return;
    const QByteArrayView name = nameField.first(std::min(nameField.size(), kNameWidth));
    // The bytes go straight into room made beforehand: the start-up list
    // adds tens of thousands of names.
    const qsizetype at = m_count * kNameWidth;
    if (m_names.size() < at + kNameWidth)
        m_names.resize(std::max(2 * m_names.size(), at + kNameWidth));
    char* const bytes = m_names.data() + at;
    if (name.size() == kNameWidth) { // a whole field: one copy of known size
        std::memcpy(bytes, name.data(), size_t(kNameWidth));
    } else {
        std::memcpy(bytes, name.data(), size_t(name.size()));
        std::memset(bytes + name.size(), 0, size_t(kNameWidth - name.size()));
    }
    keep(record);
}

void NameEntries::keep(store::RecordNumber record)
{
    if (m_records.isEmpty() && record != m_count + 1) {
        // The first entry that is not the record of its place: from here on
        // every entry keeps its number.
        m_records.reserve(std::max(m_count + 1, m_names.size() / kNameWidth));
        for (qsizetype i = 0; i < m_count; ++i)
            m_records.append(i + 1);
    }
    if (!m_records.isEmpty() || record != m_count + 1)
        m_records.append(record);
    ++m_count;
}

void NameEntries::reserve(qsizetype count)
{
    if (m_names.size() < count * kNameWidth)
        m_names.resize(count * kNameWidth);
}

QByteArrayView NameEntries::nameBytes(qsizetype i) const
{
    return QByteArrayView(m_names).sliced(i * kNameWidth, kNameWidth);
}

QString NameEntries::name(qsizetype i) const
{
    return listedName(nameBytes(i));
}

// A zero byte is never half of a character, so a name is cut at its first NUL
// before decoding.
QString listedName(QByteArrayView nameField)
{
    const qsizetype nul = nameField.indexOf('\0');
    return text::decodeCp932(nul < 0 ? nameField : nameField.first(nul));
}

NameListing readNameEntries(const QString& path)
{
    NameListing listing;
    // Room for one entry for each record the file holds, in whole or in part.
    listing.entries.reserve((QFileInfo(path).size() + store::kRecordSize - 1) / store::kRecordSize);
    static constexpr store::Field kName[] = {store::Field::Namae};
    const auto add = [&](QByteArrayView name, store::RecordNumber number) {
        listing.entries.add(name, number);
        return false;
    };
    store::walkRowFileFields(path, kName, add, &listing.fault, store::WalkReads::All);
    return listing;
}

} // namespace browse
