// Row files: walking a file record by record, reading records out of order,
// and copying it with one edit (copyWithEdit), each compared with the plain
// QByteArray operations they stand for.
//
// The input's first bytes choose the file's shape and the edit; the rest of
// it is laid over the file's bytes from its start.

#include "fuzz/fuzzing.h"
#include "store/rowedit.h"
#include "store/rowfile.h"
#include "store/rowwalk.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>

using store::kRecordSize;
using store::RecordNumber;
using store::RewriteStatus;
using store::RowEdit;

namespace {

constexpr size_t kHeaderSize = 8;

struct Case
{
    QByteArray file;
    RowEdit edit;
    RecordNumber stopAt = 0; // the walk stops after this record; 0: never
};

// Record n as a walk reads it: the file's bytes, zero bytes where it has none.
QByteArray recordAt(const QByteArray& file, RecordNumber n)
{
    if (n < 1)
        return {};
    QByteArray record = file.mid((n - 1) * kRecordSize, kRecordSize);
    record.append(kRecordSize - record.size(), '\0');
    return record;
}

Case readCase(const uint8_t* data, size_t size)
{
    Case c;
    const qsizetype whole = data[2] % 7;
    const qsizetype tail = (data[3] | data[4] << 8) % kRecordSize;
    for (qsizetype k = 0; k < whole; ++k)
        c.file.append(kRecordSize, char('1' + k));
    c.file.append(tail, 't');
    const qsizetype laid = std::min<qsizetype>(c.file.size(), qsizetype(size - kHeaderSize));
    std::copy_n(data + kHeaderSize, laid, c.file.begin());

    c.edit.kind = RowEdit::Kind(data[0] % 3);
    c.edit.n = RecordNumber(data[1] % 10) - 1; // -1 to 8
    // What the record must begin with: its own first bytes, or those with the
    // last one changed.
    c.edit.expected = recordAt(c.file, c.edit.n).left(data[5] % 12);
    if ((data[5] & 0x80) && !c.edit.expected.isEmpty())
        c.edit.expected.back() = char(c.edit.expected.back() ^ 1);
    if (c.edit.n < 1 && (data[5] & 0x40))
        c.edit.expected = "x";
    c.edit.form = QByteArray(data[6] == 0xFF ? kRecordSize - 1 : kRecordSize, char(data[6]));
    c.stopAt = data[7] % 9;
    return c;
}

// What copyWithEdit should make of file, spelled out on the bytes.
RewriteStatus referenceEdit(const QByteArray& file, const RowEdit& edit, QByteArray* out)
{
    if (edit.kind != RowEdit::Kind::Remove && edit.form.size() != kRecordSize)
        return RewriteStatus::WriteFailed;
    const RecordNumber whole = file.size() / kRecordSize;
    const bool partial = file.size() % kRecordSize != 0;
    if (edit.n < 0 || !recordAt(file, edit.n).startsWith(edit.expected))
        return RewriteStatus::Changed;
    if (edit.kind == RowEdit::Kind::InsertAfter) {
        if (edit.n == 0 && !edit.expected.isEmpty())
            return RewriteStatus::Changed;
        const qsizetype at = std::min(edit.n, whole) * kRecordSize;
        *out = file.left(at) + edit.form + file.mid(at);
        return RewriteStatus::Done;
    }
    if (edit.n == 0 || edit.n > whole + (partial ? 1 : 0))
        return RewriteStatus::Changed;
    *out = file.left((edit.n - 1) * kRecordSize);
    if (edit.kind == RowEdit::Kind::Replace)
        *out += edit.form;
    *out += file.mid(edit.n * kRecordSize);
    return RewriteStatus::Done;
}

void checkEdit(const Case& c)
{
    QByteArray expected;
    const RewriteStatus reference = referenceEdit(c.file, c.edit, &expected);

    QBuffer in;
    in.setData(c.file);
    FUZZ_CHECK(in.open(QIODevice::ReadOnly));
    QBuffer out;
    FUZZ_CHECK(out.open(QIODevice::WriteOnly));
    const RewriteStatus status = store::copyWithEdit(in, out, c.edit);
    FUZZ_CHECK(status == reference);
    if (status != RewriteStatus::Done)
        return;
    FUZZ_CHECK(out.data() == expected);
}

void checkReads(const Case& c)
{
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("あ行.txt"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(c.file) == c.file.size());
    file.close();

    // Every read of the walk, the last one (the end of the file) included.
    const RecordNumber reads = c.file.size() / kRecordSize + 1;
    RecordNumber visited = 0;
    store::Fault error;
    const bool walked = store::walkRowFile(
        path,
        [&](QByteArrayView record, RecordNumber n) {
            FUZZ_CHECK(n == ++visited);
            FUZZ_CHECK(record == recordAt(c.file, n));
            return n == c.stopAt;
        },
        &error, store::WalkReads::All);
    FUZZ_CHECK(walked);
    FUZZ_CHECK(visited == (c.stopAt ? std::min(c.stopAt, reads) : reads));

    visited = 0;
    const auto count = [&](QByteArrayView, RecordNumber) {
        ++visited;
        return false;
    };
    FUZZ_CHECK(store::walkRowFile(path, count, &error));
    FUZZ_CHECK(visited == reads - 1);

    // Records read out of order, past the end too.
    store::RowFile rows(path);
    FUZZ_CHECK(rows.open());
    for (const RecordNumber n : {reads + 1, RecordNumber(1), reads, c.stopAt + 1}) {
        FUZZ_CHECK(rows.readRecord(n) == recordAt(c.file, n));
        FUZZ_CHECK(rows.atEnd() == (n * kRecordSize > c.file.size()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeaderSize)
        return 0;
    const Case c = readCase(data, size);
    checkEdit(c);
    checkReads(c);
    return 0;
}
