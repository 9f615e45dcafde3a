#include "store/foldercheck.h"

#include "store/legacynames.h"
#include "store/readingroute.h"
#include "store/rowfiles.h"
#include "store/safefile.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QFile>
#include <QHash>

#include <bitset>
#include <cstring>

namespace store {
namespace {

// Which bytes and byte pairs CP932 reads, worked out once from the decoder:
// a byte or pair reads when it decodes to no escape.
class Cp932Table
{
public:
    Cp932Table()
    {
        for (int b = 0; b < 256; ++b) {
            const char one = char(b);
            m_single[size_t(b)] = readable(QByteArrayView(&one, 1));
            m_lead[size_t(b)] = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
            if (!m_lead[size_t(b)])
                continue;
            for (int t = 0x40; t < 256; ++t) {
                const char pair[2] = {char(b), char(t)};
                m_pair[size_t(b << 8 | t)] = readable(QByteArrayView(pair, 2));
            }
        }
    }

    // Whether every character of field reads, with none cut at its end.
    bool reads(QByteArrayView field) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(field.data());
        const qsizetype size = field.size();
        qsizetype i = 0;
        while (i < size) {
            // Eight bytes of ASCII at a time: most of a record is spaces.
            if (i + 8 <= size) {
                quint64 word;
                std::memcpy(&word, p + i, 8);
                if ((word & 0x8080808080808080ULL) == 0) {
                    i += 8;
                    continue;
                }
            }
            const unsigned char b = p[i];
            if (b < 0x80 || m_single[b]) {
                ++i;
            } else if (m_lead[b] && i + 1 < size && m_pair[size_t(b << 8 | p[i + 1])]) {
                i += 2;
            } else {
                return false;
            }
        }
        return true;
    }

private:
    static bool readable(QByteArrayView bytes)
    {
        const QString text = text::decodeCp932(bytes);
        for (const char32_t c : text.toUcs4()) {
            if (text::isEscape(c))
                return false;
        }
        return true;
    }

    std::bitset<256> m_single;
    std::bitset<256> m_lead;
    std::bitset<65536> m_pair;
};

Finding finding(Finding::Kind kind, int rowFile = -1, RecordNumber n = 0)
{
    Finding f;
    f.kind = kind;
    f.rowFile = rowFile;
    f.n = n;
    return f;
}

QByteArrayView fieldOf(QByteArrayView record, Field field)
{
    const FieldInfo& info = fieldInfo(field);
    return record.sliced(info.offset, info.width);
}

void checkRecords(int rowFile, QByteArrayView bytes, const Cp932Table& table, QList<Finding>& findings)
{
    QHash<QString, RecordNumber> names;
    const qint64 whole = bytes.size() / kRecordSize;
    for (qint64 i = 0; i < whole; ++i) {
        const QByteArrayView record = bytes.sliced(i * kRecordSize, kRecordSize);
        const RecordNumber n = i + 1;
        const QByteArrayView nameBytes = fieldOf(record, Field::Namae);
        const QString name = text::decodeTrimmed(nameBytes);
        Finding base = finding(Finding::Kind::EmptyName, rowFile, n);
        base.name = name;
        if (nameBytes.front() == '\0') {
            base.kind = Finding::Kind::NulName;
            findings.append(base);
        } else if (name.isEmpty()) {
            findings.append(base);
        } else if (const auto first = names.constFind(name); first != names.cend()) {
            base.kind = Finding::Kind::DuplicateName;
            base.other = *first;
            findings.append(base);
        } else {
            names.insert(name, n);
        }
        for (const FieldInfo& info : kFields) {
            if (!table.reads(record.sliced(info.offset, info.width))) {
                Finding bad = base;
                bad.kind = Finding::Kind::BadBytes;
                bad.field = info.field;
                findings.append(bad);
                break;
            }
        }
        const int route = readingRoute(text::decodeTrimmed(fieldOf(record, Field::Yomi)));
        if (route >= 0 && route != rowFile) {
            Finding misfiled = base;
            misfiled.kind = Finding::Kind::Misfiled;
            misfiled.other = route;
            findings.append(misfiled);
        }
    }
    if (bytes.size() % kRecordSize != 0) {
        Finding torn = finding(Finding::Kind::TornTail, rowFile, whole + 1);
        torn.bytes = bytes.size() % kRecordSize;
        findings.append(torn);
    }
}

} // namespace

QList<Finding> checkFolder(const QDir& dir)
{
    static const Cp932Table table;
    QList<Finding> findings;
    for (int i = 0; i < kRowFileCount; ++i) {
        if (rowFileNames(dir, i) == RowFileNames::None)
            continue;
        QFile file;
        QString reason;
        const uchar* mapped = nullptr;
        if (openRegularFile(file, rowFileNativePath(dir, i), QIODevice::ReadOnly, false, &reason) && file.size() > 0 &&
            !(mapped = file.map(0, file.size())))
            reason = file.errorString();
        if (!reason.isEmpty()) {
            Finding unreadable = finding(Finding::Kind::Unreadable, i);
            unreadable.path = reason;
            findings.append(unreadable);
            continue;
        }
        if (mapped)
            checkRecords(i, QByteArrayView(mapped, file.size()), table, findings);
    }
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (isTemporaryFileName(name)) {
            Finding leftover = finding(Finding::Kind::Leftover);
            leftover.path = name;
            findings.append(leftover);
        }
    }
    return findings;
}

} // namespace store
