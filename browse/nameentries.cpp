#include "browse/nameentries.h"

#include "store/recordform.h"
#include "store/rowwalk.h"
#include "text/cp932.h"

#include <cstring>

namespace browse {
namespace {

constexpr qsizetype kNameWidth = store::fieldInfo(store::Field::Namae).width;
// How many records a name listing maps at a time: some 512 KiB of the file.
constexpr qsizetype kMappedRecords = 822;

} // namespace

void NameEntries::add(QByteArrayView nameField, store::RecordNumber record)
{
    if (nameField.isEmpty() || nameField.front() == '\0')
        return;
    const QByteArrayView name = nameField.first(std::min(nameField.size(), kNameWidth));
    // The bytes go straight into room made beforehand: the start-up list
    // adds tens of thousands of names.
    const qsizetype at = m_records.size() * kNameWidth;
    if (m_names.size() < at + kNameWidth)
        m_names.resize(std::max(2 * m_names.size(), at + kNameWidth));
    char* const bytes = m_names.data() + at;
    std::memcpy(bytes, name.data(), size_t(name.size()));
    std::memset(bytes + name.size(), 0, size_t(kNameWidth - name.size()));
    m_records.append(record);
}

void NameEntries::reserve(qsizetype count)
{
    if (m_names.size() < count * kNameWidth)
        m_names.resize(count * kNameWidth);
    m_records.reserve(count);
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
    store::RowFile file(path);
    if (!file.open()) {
        store::closeWalked(file, &listing.error);
        return listing;
    }
    // One entry for each record the file holds, in whole or in part.
    listing.entries.reserve((file.size() + store::kRecordSize - 1) / store::kRecordSize);
    // The names of the whole records, a piece of the file at a time, through
    // a mapping: only the name bytes are copied.
    QByteArray names(kMappedRecords * kNameWidth, Qt::Uninitialized);
    store::RecordNumber n = 1;
    for (qsizetype copied = kMappedRecords; copied == kMappedRecords; n += copied) {
        copied = file.copyFieldMapped(n, kMappedRecords, store::Field::Namae, names.data());
        for (qsizetype i = 0; i < copied; ++i)
            listing.entries.add(QByteArrayView(names).sliced(i * kNameWidth, kNameWidth), n + i);
    }
    // The rest as the file holds it now: the record it holds in part, the
    // records the mapping could not reach, the end of the file.
    const auto add = [&](QByteArrayView record, store::RecordNumber number) {
        listing.entries.add(store::fieldBytes(record, store::Field::Namae), number);
        return false;
    };
    store::walkRecordsFrom(file, n, add, store::WalkReads::All);
    store::closeWalked(file, &listing.error);
    return listing;
}

} // namespace browse
