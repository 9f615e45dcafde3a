#pragma once

#include "store/rowfile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace browse {

// The entries of the name list: for each record of a row file whose name does
// not begin with a zero byte, its 名前 bytes as the file holds them and the
// number of the record they were read from. A write goes to the record an
// entry names, never to one worked out from the entry's position.
//
// The bytes are kept undecoded: a file of tens of thousands of names fills
// the list without making a string for each. Copies share the bytes.
class NameEntries
{
public:
    // Adds the name of record `record` (the 名前 field, or what the file
    // holds of it), unless it begins with a zero byte.
    void add(QByteArrayView nameField, store::RecordNumber record);
    // Room for `count` entries, so that a long file is listed without the
    // entries being copied as they grow.
    void reserve(qsizetype count);

    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // The 20 name bytes of entry i, with zero bytes where the record was cut short.
    QByteArrayView nameBytes(qsizetype i) const;
    // The entry's text: the name as decoded, untrimmed, up to its first NUL.
    QString name(qsizetype i) const;
    store::RecordNumber record(qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < m_count);
        return m_records.isEmpty() ? i + 1 : m_records.at(i);
    }

private:
    // Entry m_count is record `record` from now on.
    void keep(store::RecordNumber record);

    QByteArray m_names; // 20 bytes for each entry, then room for more
    qsizetype m_count = 0;
    // The record of each entry; left empty while entry i is record i + 1,
    // as in a file with no record left out, which saves 8 bytes an entry.
    QList<store::RecordNumber> m_records;
};

// The 名前 of a record as the name list shows it: decoded up to its first NUL.
QString listedName(QByteArrayView nameField);

// Reads the names of every record of the row file at path (a missing file is
// created empty). The read past the last whole record is part of it, as the
// list is: a record the file holds only in part keeps its entry.
struct NameListing
{
    NameEntries entries;
    store::Fault fault; // why the file could not be read; none when it could
};
NameListing readNameEntries(const QString& path);

} // namespace browse
