/*
 * Tests the row-file store: how a person's fields become a fixed-size record with a CR LF inside
 * it, how a file is walked record by record or copied field by field, and how a save either
 * replaces a whole file or copies it with one record inserted, removed or replaced. A save writes
 * a temporary file beside its target and renames it over it, keeping the old content in a history
 * folder that the entries helper leaves out of listings. The cases check that a failed, refused or
 * out-of-date save leaves the old bytes, permissions and links as they were and no stray file, and
 * compare the streaming copy with faults::applied, the plain edit.
 */
#include "faults/journal.h"
#include "store/history.h"
#include "store/recordform.h"
#include "store/rowedit.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "support/chunkydevice.h"
#include "support/files.h"
#include "support/fsguard.h"
#include "support/oracles.h"
#include "support/records.h"

#include <QtTest>

#include <cerrno>
#include <malloc.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

using namespace store;

namespace {

// A whole new content, a row file's old one kept in the history as the
// program keeps it; none for any other file.
bool replaceKeepingHistory(const QString& path, QByteArrayView content, Fault* fault = nullptr,
                           ReplacementFile::Status* status = nullptr)
{
    return replaceRowFile(path, content, fault, status, historyKeeper(path, ChangeKind::Other));
}

QByteArray spaces(int n)
{
    return QByteArray(n, ' ');
}

QByteArray nameField(const QString& name)
{
    // The first field-width bytes of a whole record, the form an edit's expected bytes take when
    // only the name is checked.
    return personBytes(name).first(fieldInfo(Field::Namae).width);
}

// Every name in dir, hidden ones too.
// What a save leaves in dir, but for the history of the row files it replaced.
QStringList entries(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeOne(store::historyFolderName());
    return names;
}

mode_t modeBits(const QString& path)
{
    struct stat st;
    // Only the permission, setuid, setgid and sticky bits are kept; a failed stat gives 07777,
    // which no mode tested here equals, so the comparison fails.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(07777);
}

// What the symlink at path says, as it says it.
QByteArray linkText(const QString& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // readlink does not end its text with a NUL, so n gives the length; a failure gives an empty
    // array.
    return n < 0 ? QByteArray() : QByteArray(buffer, n);
}

// The row files the edit table starts from.
const QByteArray r1 = personBytes(QStringLiteral("一"));
const QByteArray r2 = personBytes(QStringLiteral("二"));
const QByteArray r3 = personBytes(QStringLiteral("三"));
const QByteArray newForm = personBytes(QStringLiteral("新"));
// 100 bytes, less than one record, stand for a file whose last record was cut short.
const QByteArray tail = personBytes(QStringLiteral("尾")).first(100); // a file cut short

RowEdit editFromRow(int kind, qint64 n, const QByteArray& expected)
{
    const auto k = static_cast<RowEdit::Kind>(kind);
    // Remove carries no new record; insert and replace carry newForm. The expected bytes are what
    // record n must start with for the edit to go ahead.
    return RowEdit{k, n, k == RowEdit::Kind::Remove ? QByteArray() : newForm, expected};
}

// A row file in memory and the copy made of it.
struct BufferPair
{
    // file and copy are declared before the buffers, so they already exist when the buffers are
    // built over them.
    explicit BufferPair(const QByteArray& bytes) : file(bytes), in(&file), out(&copy)
    {
        in.open(QIODevice::ReadOnly);
        out.open(QIODevice::WriteOnly);
    }
    QByteArray file;
    QByteArray copy;
    QBuffer in;
    QBuffer out;
};

// A row file of size bytes made up as it is read: record i is filled with
// one byte that tells its number.
class PatternDevice : public QIODevice
{
public:
    explicit PatternDevice(qint64 size) : m_size(size) { open(ReadOnly); }
    // Records are numbered from 0 here and cycle through 90 printable bytes, so record 90 is
    // filled like record 0.
    static char fill(qint64 record) { return char(32 + record % 90); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // A read never passes the stated size: with 5 bytes left and 4096 asked for, 5 are given,
        // then 0.
        const qint64 n = std::min(maxSize, m_size - m_pos);
        for (qint64 i = 0; i < n; ++i)
            data[i] = fill((m_pos + i) / kRecordSize);
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 m_size;
    qint64 m_pos = 0;
};

// Heap in use, as glibc counts it.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    // uordblks counts the bytes in use in the arena and hblkhd the bytes held in mmapped blocks,
    // where large buffers land.
    return info.uordblks + info.hblkhd;
}

// Takes what is written, keeping only its size, the record at one place,
// and the most heap in use seen while it was written.
class CountingSink : public QIODevice
{
public:
    explicit CountingSink(qint64 keepOffset) : m_keepOffset(keepOffset) { open(WriteOnly); }
    qint64 written = 0;
    QByteArray kept;
    size_t peakHeap = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        // The heap is sampled on every write, so the peak reflects the copy's buffers while they
        // hold data.
        peakHeap = std::max(peakHeap, heapInUse());
        // Only the overlap of this write with the record at m_keepOffset is kept. With
        // m_keepOffset 638, a first write of 1000 bytes keeps bytes 638 to 999, and a second of
        // 1000 keeps 1000 to 1275, the record's last byte.
        const qint64 from = std::max(m_keepOffset, written);
        const qint64 to = std::min(m_keepOffset + kRecordSize, written + size);
        if (from < to)
            kept.append(data + (from - written), to - from);
        written += size;
        return size;
    }

private:
    qint64 m_keepOffset;
};

// Fails as told: a read after some bytes, every write, or a write that runs
// out of memory. A failing call leaves EIO behind, as a failing disk does.
class FailingDevice : public QIODevice
{
public:
    enum class Way { Read, Write, Memory };
    explicit FailingDevice(Way way) : m_way(way) { open(ReadWrite); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // With the Read way only the first read succeeds, giving up to 1000 x bytes; every later
        // read fails.
        if (m_way == Way::Read && m_read > 0) {
            errno = EIO;
            return -1;
        }
        const qint64 n = std::min<qint64>(maxSize, 1000);
        std::fill_n(data, n, 'x');
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64 size) override
    {
        // Memory throws instead of returning; copyReportsFailures expects the copy to report this
        // as OutOfMemory.
        if (m_way == Way::Memory)
            throw std::bad_alloc();
        if (m_way == Way::Write) {
            errno = EIO;
            return -1;
        }
        return size;
    }

private:
    Way m_way;
    qint64 m_read = 0;
};

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void recordForm_data();
    void recordForm();
    void recordFormRefuses();
    void parseDecodesEveryByte();
    void walk_data();
    void walk();
    void fieldCopies_data();
    void fieldCopies();
    void missingFileIsCreatedEmpty();
    void lineView();
    void replace();
    void replaceFailureKeepsOldFile_data();
    void replaceFailureKeepsOldFile();
    void replaceOnFullDisk();
    void rowFileTable();
    // The in-memory copy and the rewrite on disk run over the same edit table.
    void copyWithEdit_data() { editTable(); }
    void copyWithEdit();
    void rewrite_data() { editTable(); }
    void rewrite();
    void rewriteMissingFile_data();
    void rewriteMissingFile();
    void copyAcrossBufferEnds_data();
    void copyAcrossBufferEnds();
    void copyMemoryStaysBounded();
    void copyReportsFailures_data();
    void copyReportsFailures();
    void copyRefusesMisshapenForm();
    void rewriteKeepsPermissionBits_data();
    void rewriteKeepsPermissionBits();
    void rewriteNewFileGetsUsualBits();
    void symlinkedRowFile_data();
    void symlinkedRowFile();
    void temporaryFileOfASaveThroughALink();
    void linkToOwnFileIsNeverFollowed_data();
    void linkToOwnFileIsNeverFollowed();
    void replacementChecksItsSource_data();
    void replacementChecksItsSource();
    void leftoverTemporaryFiles();
    void temporaryFileOfASaveIsRecognised();

private:
    static void editTable();
    // One folder serves the whole test object; the tests that use it pick distinct file names, and
    // missingFileIsCreatedEmpty needs missing.txt to be made by no other test.
    QTemporaryDir m_dir;
};

void TestStore::recordForm_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("fieldBytes"); // the field's bytes before its padding

    const auto f = [](Field x) { return static_cast<int>(x); };
    QTest::newRow("two full-width") << f(Field::Namae) << QStringLiteral("曹操") << QByteArray("\x91\x82\x91\x80");
    QTest::newRow("name of 10 full-width") << f(Field::Namae) << QStringLiteral("一二三四五六七八九十")
                                           << QByteArray("\x88\xea\x93\xf1\x8e\x4f\x8e\x6c\x8c\xdc"
                                                         "\x98\x5a\x8e\xb5\x94\xaa\x8b\xe3\x8f\x5c");
    // 20 ASCII letters fill the name's 20 bytes exactly; one more is refused in recordFormRefuses.
    QTest::newRow("name of 20 ascii") << f(Field::Namae) << QStringLiteral("abcdefghijklmnopqrst")
                                      << QByteArray("abcdefghijklmnopqrst");
    QTest::newRow("bikou line break") << f(Field::Bikou) << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("saku 13 bytes") << f(Field::Saku) << QStringLiteral("一二三四五abc")
                                   << QByteArray("\x88\xea\x93\xf1\x8e\x4f\x8e\x6c\x8c\xdc"
                                                 "abc");
    // 30 full-width characters take 60 bytes, the whole text area of the field.
    QTest::newRow("saku 30 full-width") << f(Field::Saku) << QString(30, QChar(u'あ'))
                                        << QByteArray("\x82\xa0").repeated(30);
    // An empty text leaves the record all spaces but for its CR LF.
    QTest::newRow("all empty") << f(Field::Namae) << QString() << QByteArray();
}

void TestStore::recordForm()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QByteArray, fieldBytes);

    PersonRecord record;
    record[static_cast<Field>(field)] = text;
    const QByteArray bytes = recordBytes(record);
    // Every record is exactly kRecordSize bytes, 638, whatever the length of its text.
    QCOMPARE(bytes.size(), kRecordSize);

    // Every byte is the field's text, then spaces, with CR LF at 616-617.
    QByteArray expected = spaces(kRecordSize);
    expected[616] = '\r';
    expected[617] = '\n';
    // The field's bytes overwrite the spaces at its offset; a Bikou text with its own CR LF keeps
    // it as given.
    expected.replace(fieldInfo(static_cast<Field>(field)).offset, fieldBytes.size(), fieldBytes);
    QCOMPARE(bytes, expected);
}

void TestStore::recordFormRefuses()
{
    RecordFormError error{};
    // 21 letters, one over the name's 20 bytes; a refusal for length reports unencodable as 0.
    PersonRecord tooLong = person(QStringLiteral("abcdefghijklmnopqrstu"));
    QVERIFY(!buildRecordForm(tooLong, &error));
    QCOMPARE(error.field, Field::Namae);
    QCOMPARE(uint(error.unencodable), 0u);

    PersonRecord saku;
    saku[Field::Saku] = QString(61, QChar(u'a')); // the text area is 60 of the field's 82 bytes
    QVERIFY(!buildRecordForm(saku, &error));
    QCOMPARE(error.field, Field::Saku);

    PersonRecord unencodable;
    // A character the record's encoding cannot hold is refused, and its code point is reported in
    // unencodable.
    unencodable[Field::Siin] = QStringLiteral("刘");
    QVERIFY(!buildRecordForm(unencodable, &error));
    QCOMPARE(error.field, Field::Siin);
    QCOMPARE(uint(error.unencodable), 0x5218u);
}

void TestStore::parseDecodesEveryByte()
{
    PersonRecord record = person(QStringLiteral("関羽"));
    record[Field::Saku] = QStringLiteral("春秋");
    const PersonRecord parsed = oracle::parseRecord(recordBytes(record));
    // A parse keeps the padding: the 20-byte name comes back as its two characters and 16 spaces.
    QCOMPARE(parsed[Field::Namae], QStringLiteral("関羽") + QString(16, u' '));
    // The 82-byte Saku field holds 60 bytes of text area, the record's CR LF and 20 more bytes;
    // decodeSakuText gives only the text area.
    QCOMPARE(parsed[Field::Saku],
             QStringLiteral("春秋") + QString(56, u' ') + QStringLiteral("\r\n") + QString(20, u' '));
    QCOMPARE(decodeSakuText(recordBytes(record)), QStringLiteral("春秋") + QString(56, u' '));

    // Zero bytes decode as NUL characters, one per byte.
    const PersonRecord zeros = oracle::parseRecord(QByteArray(kRecordSize, '\0'));
    QCOMPARE(zeros[Field::Namae], QString(20, QChar(u'\0')));
    QCOMPARE(zeros[Field::Saku], QString(82, QChar(u'\0')));

    // A record cut short reads as if filled with zero bytes.
    QCOMPARE(oracle::parseRecord(QByteArray("ab"))[Field::Namae], QStringLiteral("ab") + QString(18, QChar(u'\0')));
}

void TestStore::walk_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("reads");

    // Even an empty file gives one read: the walk's end shows only after a read comes up short.
    QTest::newRow("empty") << 0 << 1;
    // 1276 bytes are two whole records, yet three reads happen: the third finds nothing and
    // returns 638 zero bytes. 700 bytes give a whole record, then 62 bytes filled out with zeros.
    QTest::newRow("two records") << 1276 << 3;
    QTest::newRow("700 bytes") << 700 << 2;
}

void TestStore::walk()
{
    QFETCH(int, size);
    QFETCH(int, reads);
    QByteArray content;
    for (int i = 0; content.size() < size; ++i)
        content.append(personBytes(QString::number(i)));
    content.truncate(size);
    const QString path = m_dir.filePath(QStringLiteral("walk.txt"));
    QVERIFY(writeBytes(path, content));

    RowFile file(path);
    QVERIFY(file.open());
    // A freshly opened file is not at its end before the first read, even when it is empty.
    QVERIFY(!file.atEnd());
    QList<QByteArray> got;
    RecordNumber n = 1;
    while (!file.atEnd())
        got.append(file.readRecord(n++));
    QCOMPARE(got.size(), reads);

    // Whole records read as they are; the last read holds what is left,
    // filled with zero bytes.
    for (int i = 0; i < reads - 1; ++i)
        QCOMPARE(got[i], content.sliced(i * kRecordSize, kRecordSize));
    const QByteArray rest = content.sliced((reads - 1) * kRecordSize);
    QCOMPARE(got.last(), rest + QByteArray(kRecordSize - rest.size(), '\0'));
    QVERIFY(!file.hasError());
}

// The fields a search or a list reads, copied out of the file a block at a
// time: every byte of every field, in the order asked, for records
// whose bytes all differ; a record the file holds only in part is left to
// the walk.
void TestStore::fieldCopies_data()
{
    QTest::addColumn<QList<Field>>("fields");
    QTest::addColumn<int>("whole"); // records the file holds whole, half a record after them
    QTest::addColumn<int>("asked");
    QList<Field> all;
    for (const FieldInfo& info : kFields)
        all.append(info.field);
    QList<Field> reversed(all.crbegin(), all.crend());
    // 500: more than one read-ahead block.
    QTest::newRow("the name") << QList<Field>{Field::Namae} << 500 << 501;
    QTest::newRow("name and 著作") << QList<Field>{Field::Namae, Field::Saku} << 500 << 501;
    QTest::newRow("name and reading") << QList<Field>{Field::Namae, Field::Yomi} << 500 << 501;
    QTest::newRow("every field, last first") << reversed << 500 << 501;
    // 20000 records are asked of a file holding 5000: the copy stops at the file's whole records
    // and writes nothing for the rest.
    QTest::newRow("many blocks, most after the end") << QList<Field>{Field::Namae, Field::Yomi} << 5000 << 20000;
}

void TestStore::fieldCopies()
{
    QFETCH(QList<Field>, fields);
    QFETCH(int, whole);
    QFETCH(int, asked);
    QByteArray content;
    for (int i = 0; i < (whole + 1) * kRecordSize; ++i)
        content.append(char(0x21 + (i * 7 + i / 251) % 0x5E));
    // Half a record is chopped off the last of whole + 1 records, leaving a cut record that the
    // copy does not count.
    content.chop(kRecordSize / 2);
    const QString path = m_dir.filePath(QStringLiteral("fields.txt"));
    QVERIFY(writeBytes(path, content));
    QByteArray expected;
    const qsizetype width = fieldsWidth(fields);
    for (int r = 0; r < whole; ++r) {
        for (const Field field : fields)
            expected += fieldBytes(QByteArrayView(content).sliced(r * kRecordSize, kRecordSize), field);
    }

    RowFile file(path);
    QVERIFY(file.open());
    // Room for every record asked for, and more.
    QByteArray copied(asked * width + 64, '\xFF');
    // The copy starts at record 1, asks for asked records and returns how many it wrote: the whole
    // ones only.
    QCOMPARE(file.copyFieldsRead(1, asked, fields, copied.data()), whole);
    QCOMPARE(copied.first(expected.size()), expected);
    // Nothing written past them.
    QCOMPARE(copied.sliced(expected.size()), QByteArray(copied.size() - expected.size(), '\xFF'));
}

void TestStore::missingFileIsCreatedEmpty()
{
    const QString path = m_dir.filePath(QStringLiteral("missing.txt"));
    RowFile file(path);
    QVERIFY(file.open());
    QVERIFY(!file.atEnd());
    // A missing file is made empty on open; its first read gives one record of zeros and reaches
    // the end.
    QCOMPARE(file.readRecord(1), QByteArray(kRecordSize, '\0'));
    QVERIFY(file.atEnd());
    file.close();
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);

    // Closed, it opens again, under the same name.
    QVERIFY(writeBytes(path, personBytes(QStringLiteral("一"))));
    QVERIFY(file.open());
    QCOMPARE(file.readRecord(1), personBytes(QStringLiteral("一")));
    QCOMPARE(file.path(), path);
}

void TestStore::lineView()
{
    const QByteArray content =
        personBytes(QStringLiteral("a")) + personBytes(QStringLiteral("b")) + personBytes(QStringLiteral("c"));
    QList<int> lengths;
    for (const QByteArray& line : content.split('\n'))
        lengths.append(int(line.size()) - (line.endsWith('\r') ? 1 : 0));
    // Split at line feeds, the lines are not records: the CR LF at 616 ends the first line after
    // 616 bytes, each later line is the 20 bytes after one CR LF plus the next record's 616, so
    // 636, and the 20 bytes after the last CR LF are left over.
    QCOMPARE(lengths, (QList<int>{616, 636, 636, 20}));
}

void TestStore::replace()
{
    const QString path = m_dir.filePath(QStringLiteral("replace.txt"));
    QVERIFY(writeBytes(path, QByteArray("old content")));
    const QByteArray content = personBytes(QStringLiteral("新"));
    Fault fault;
    // Old content is replaced whole, even text that is not a record.
    QVERIFY(replaceKeepingHistory(path, content, &fault));
    QCOMPARE(readBytes(path), content);
}

void TestStore::replaceFailureKeepsOldFile_data()
{
    QTest::addColumn<bool>("guardDirectory");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder") << true;
}

void TestStore::replaceFailureKeepsOldFile()
{
    QFETCH(bool, guardDirectory);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("あ行.txt"));
    const QByteArray old = personBytes(QStringLiteral("旧"));
    QVERIFY(writeBytes(path, old));
    {
        // The guard covers either the file or its folder for this block; either way every save
        // below fails with a system fault and the old file stays.
        ReadOnlyGuard guard(guardDirectory ? dir.path() : path);
        QVERIFY(guard.ok());
        Fault fault;
        QVERIFY(!replaceKeepingHistory(path, personBytes(QStringLiteral("新")), &fault));
        QCOMPARE(fault.kind, Fault::Kind::System);
        for (const RowEdit::Kind kind : {RowEdit::Kind::InsertAfter, RowEdit::Kind::Remove, RowEdit::Kind::Replace}) {
            // Every kind of edit on record 1, with nothing expected, fails at the write.
            const RewriteResult result = rewriteWithHistory(path, editFromRow(int(kind), 1, {}));
            QCOMPARE(result.status, RewriteStatus::WriteFailed);
            QCOMPARE(result.fault.kind, Fault::Kind::System);
        }
    }
    QCOMPARE(readBytes(path), old);
    // No temporary file is left in the folder.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("あ行.txt")});
}

void TestStore::replaceOnFullDisk()
{
    FullDisk disk;
    if (!disk.ok())
        QSKIP("needs root to mount a small tmpfs");
    const QString path = disk.path() + QStringLiteral("/か.txt");
    const QByteArray old = personBytes(QStringLiteral("旧"));
    QVERIFY(writeBytes(path, old));
    QVERIFY(disk.fill());

    QByteArray bigger;
    // 40 records, far more than the old single record, so the new content cannot fit on the full
    // disk.
    for (int i = 0; i < 40; ++i)
        bigger.append(personBytes(QString::number(i)));
    Fault fault;
    QVERIFY(!replaceKeepingHistory(path, bigger, &fault));
    QCOMPARE(fault, Fault::system(ENOSPC));
    QCOMPARE(readBytes(path), old);
    const RewriteResult result =
        rewriteWithHistory(path, {RowEdit::Kind::InsertAfter, 1, personBytes(QStringLiteral("新")), {}});
    QCOMPARE(result.status, RewriteStatus::WriteFailed);
    QCOMPARE(result.fault, Fault::system(ENOSPC));
    QCOMPARE(readBytes(path), old);
    // Only filler and the old file remain; neither the replacement nor the rewrite left its
    // temporary file.
    QCOMPARE(entries(disk.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("か.txt")}));
}

void TestStore::rowFileTable()
{
    QCOMPARE(rowFileName(0), QStringLiteral("あ行.txt"));
    QCOMPARE(rowFileName(9), QStringLiteral("ら行.txt"));
    // The names reach the file system in UTF-8.
    RowFile file(m_dir.filePath(rowFileName(7)));
    QVERIFY(file.open());
    QVERIFY(QDir(m_dir.path()).entryList().contains(QString::fromUtf8("\xe3\x81\xaf\xe8\xa1\x8c.txt")));
}

void TestStore::editTable()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("result"); // empty for Changed

    const QByteArray three = r1 + r2 + r3;
    const QByteArray cut = three + tail;
    const auto row = [](const char* name, RowEdit::Kind kind, qint64 n, const QByteArray& file,
                        const QByteArray& expected, const QByteArray& result) {
        QTest::newRow(name) << int(kind) << n << file << expected << result;
    };
    using K = RowEdit::Kind;
    // changed and none are both empty arrays: one marks a row whose status is Changed, the other
    // an edit with nothing expected.
    const QByteArray changed;
    const QByteArray none;

    row("insert first", K::InsertAfter, 0, three, none, newForm + r1 + r2 + r3);
    row("insert after the first", K::InsertAfter, 1, three, none, r1 + newForm + r2 + r3);
    row("insert in the middle", K::InsertAfter, 2, three, none, r1 + r2 + newForm + r3);
    row("insert after the last", K::InsertAfter, 3, three, none, three + newForm);
    // Inserting past the end appends; in a cut file the new record goes in before the cut bytes,
    // whether it follows the last whole record, the cut record or a number past them.
    row("insert past the end", K::InsertAfter, 7, three, none, three + newForm);
    row("insert after the last, cut file", K::InsertAfter, 3, cut, none, three + newForm + tail);
    row("insert after the cut record", K::InsertAfter, 4, cut, none, three + newForm + tail);
    row("insert past the end, cut file", K::InsertAfter, 9, cut, none, three + newForm + tail);
    row("insert into an empty file", K::InsertAfter, 0, none, none, newForm);
    row("insert after record 1 of an empty file", K::InsertAfter, 1, none, none, newForm);
    row("insert, name as expected", K::InsertAfter, 2, three, nameField(QStringLiteral("二")), r1 + r2 + newForm + r3);
    row("insert, name changed", K::InsertAfter, 2, three, nameField(QStringLiteral("三")), changed);
    // There is no record 0, so expected name bytes cannot match it and the insert is refused.
    row("insert first, a name expected", K::InsertAfter, 0, three, nameField(QStringLiteral("一")), changed);
    // A record past the end reads as zero bytes, so 20 zero bytes match it and the insert goes
    // ahead, while a name does not.
    row("insert past the end, zero bytes expected", K::InsertAfter, 4, three, QByteArray(20, '\0'), three + newForm);
    row("insert past the end, a name expected", K::InsertAfter, 4, three, nameField(QStringLiteral("三")), changed);

    row("remove the first", K::Remove, 1, three, none, r2 + r3);
    row("remove the middle", K::Remove, 2, three, none, r1 + r3);
    row("remove the last", K::Remove, 3, three, none, r1 + r2);
    // Remove and replace need record n to be there: past the end, record 0 or an empty file gives
    // Changed.
    row("remove past the end", K::Remove, 4, three, none, changed);
    row("remove the last before a cut", K::Remove, 3, cut, none, r1 + r2 + tail);
    // The cut bytes count as record 4 and can be removed or replaced like a whole record.
    row("remove the cut bytes", K::Remove, 4, cut, none, three);
    row("remove the cut bytes, they expected", K::Remove, 4, cut, tail.first(20), three);
    row("remove past the cut bytes", K::Remove, 5, cut, none, changed);
    row("remove record 0", K::Remove, 0, three, none, changed);
    row("remove from an empty file", K::Remove, 1, none, none, changed);
    row("remove, name as expected", K::Remove, 2, three, nameField(QStringLiteral("二")), r1 + r3);
    row("remove, name changed", K::Remove, 2, three, nameField(QStringLiteral("一")), changed);
    // Expected bytes may run to a whole record; a difference in its last byte, 637, or one byte
    // beyond the record is refused.
    row("remove, whole record expected", K::Remove, 2, three, r2, r1 + r3);
    QByteArray almost = r2;
    almost[637] = 'x';
    row("remove, last byte differs", K::Remove, 2, three, almost, changed);
    row("remove, more than a record expected", K::Remove, 2, three, r2 + "x", changed);

    row("replace the first", K::Replace, 1, three, none, newForm + r2 + r3);
    row("replace the middle", K::Replace, 2, three, none, r1 + newForm + r3);
    row("replace the last", K::Replace, 3, three, none, r1 + r2 + newForm);
    row("replace past the end", K::Replace, 4, three, none, changed);
    row("replace the cut bytes", K::Replace, 4, cut, none, three + newForm);
    row("replace the cut bytes, read as a walk reads them", K::Replace, 4, cut,
        tail + QByteArray(kRecordSize - tail.size(), '\0'), three + newForm);
    row("replace record 0", K::Replace, 0, three, none, changed);
    row("replace in an empty file", K::Replace, 1, none, none, changed);
    row("replace the card shown", K::Replace, 2, three, r2, r1 + newForm + r3);
    row("replace, card changed on disk", K::Replace, 2, three, r1, changed);
}

void TestStore::copyWithEdit()
{
    QFETCH(int, kind);
    QFETCH(qint64, n);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, result);
    const RowEdit edit = editFromRow(kind, n, expected);

    BufferPair buffers(file);
    Fault fault;
    const RewriteStatus status = store::copyWithEdit(buffers.in, buffers.out, edit, &fault);
    // An empty result means the edit was refused as Changed, and a refusal is not a fault.
    QCOMPARE(status, result.isEmpty() ? RewriteStatus::Changed : RewriteStatus::Done);
    QVERIFY(fault.isNone());
    if (!result.isEmpty())
        QCOMPARE(buffers.copy, result);

    // The kill harness replays journals with the plain way: it must agree.
    QCOMPARE(faults::applied(file, edit).value_or(QByteArray()), result);
}

void TestStore::rewrite()
{
    QFETCH(int, kind);
    QFETCH(qint64, n);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, result);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("か.txt"));
    QVERIFY(writeBytes(path, file));
    const RewriteResult done = rewriteWithHistory(path, editFromRow(kind, n, expected));
    QCOMPARE(done.status, result.isEmpty() ? RewriteStatus::Changed : RewriteStatus::Done);
    QVERIFY(done.fault.isNone());
    // A refused rewrite leaves the file's bytes as they were.
    QCOMPARE(readBytes(path), result.isEmpty() ? file : result);
    // No temporary file stays after a finished or refused rewrite.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("か.txt")});
}

void TestStore::rewriteMissingFile_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("made");

    using K = RowEdit::Kind;
    // Insert goes ahead with nothing expected or with the zero bytes a missing record reads as; a
    // name expected, a remove or a replace leaves the file unmade.
    QTest::newRow("insert first") << int(K::InsertAfter) << qint64(0) << QByteArray() << true;
    QTest::newRow("insert after record 3") << int(K::InsertAfter) << qint64(3) << QByteArray() << true;
    QTest::newRow("insert, zero bytes expected") << int(K::InsertAfter) << qint64(1) << QByteArray(20, '\0') << true;
    QTest::newRow("insert, a name expected")
        << int(K::InsertAfter) << qint64(1) << nameField(QStringLiteral("一")) << false;
    QTest::newRow("remove") << int(K::Remove) << qint64(1) << QByteArray() << false;
    QTest::newRow("replace") << int(K::Replace) << qint64(1) << QByteArray() << false;
}

// A missing row file counts as empty; only a record put in makes it.
void TestStore::rewriteMissingFile()
{
    QFETCH(int, kind);
    QFETCH(qint64, n);
    QFETCH(QByteArray, expected);
    QFETCH(bool, made);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("さし.txt"));
    const RewriteResult done = rewriteWithHistory(path, editFromRow(kind, n, expected));
    QCOMPARE(done.status, made ? RewriteStatus::Done : RewriteStatus::Changed);
    QCOMPARE(entries(dir.path()), made ? QStringList{QStringLiteral("さし.txt")} : QStringList());
    if (made)
        QCOMPARE(readBytes(path), newForm);
}

void TestStore::copyAcrossBufferEnds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<qint64>("chunk");

    // The copy's buffer holds 1644 records; the file has 5000 and a cut record.
    for (const qint64 chunk : {qint64(7777), qint64(1) << 30}) {
        for (const auto kind : {RowEdit::Kind::InsertAfter, RowEdit::Kind::Remove, RowEdit::Kind::Replace}) {
            // n sits on each side of the buffer ends at 1644 and 3288 records, at the last whole
            // record, 5000, and at the cut record, 5001.
            for (const qint64 n : {1, 1643, 1644, 1645, 3288, 3289, 4999, 5000, 5001}) {
                QTest::addRow("%s %lld, reads of %lld", faults::kindName(kind), n, chunk) << int(kind) << n << chunk;
            }
        }
    }
}

void TestStore::copyAcrossBufferEnds()
{
    QFETCH(int, kind);
    QFETCH(qint64, n);
    QFETCH(qint64, chunk);

    static const QByteArray file = [] {
        QByteArray bytes;
        for (int i = 1; i <= 5000; ++i)
            bytes += personBytes(QString::number(i));
        return bytes + tail;
    }();
    // Record n as it stands, so the edit goes ahead.
    const QByteArray expected = file.mid((n - 1) * kRecordSize, 20).leftJustified(20, '\0');
    const RowEdit edit = editFromRow(kind, n, expected);

    ChunkyDevice in(file, chunk);
    QByteArray copy;
    QBuffer out(&copy);
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(store::copyWithEdit(in, out, edit), RewriteStatus::Done);
    const std::optional<QByteArray> reference = faults::applied(file, edit);
    QVERIFY(reference);
    QVERIFY(copy == *reference);
}

// A rewrite holds one buffer, however large the file: here 256 MiB made up
// as it is read, with record 300,000 removed.
void TestStore::copyMemoryStaysBounded()
{
    // 268,435,456 bytes over 638-byte records give 420,745 whole records, and the device serves
    // exactly that many.
    const qint64 records = (qint64(256) << 20) / kRecordSize;
    const qint64 n = 300000;
    PatternDevice in(records * kRecordSize);
    // The sink keeps the output's record 300,000, which after the removal must hold input record
    // 300,001; PatternDevice numbers that record n from 0.
    CountingSink out((n - 1) * kRecordSize);
    [[maybe_unused]] const size_t before = heapInUse();
    QCOMPARE(store::copyWithEdit(in, out, RowEdit{RowEdit::Kind::Remove, n, {}, {}}), RewriteStatus::Done);

    QCOMPARE(out.written, (records - 1) * kRecordSize);
    QCOMPARE(out.kept, QByteArray(kRecordSize, PatternDevice::fill(n))); // record n + 1 moved down
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the sanitizer's allocator keeps its own count of the heap");
#else
    // The peak rises less than 4 MiB above the start, though the file is 256 MiB; the message
    // gives the growth seen.
    QVERIFY2(out.peakHeap - before < 4 << 20, qPrintable(QString::number(out.peakHeap - before)));
#endif
}

void TestStore::copyReportsFailures_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<RewriteStatus>("status");
    QTest::newRow("read") << int(FailingDevice::Way::Read) << RewriteStatus::ReadFailed;
    QTest::newRow("write") << int(FailingDevice::Way::Write) << RewriteStatus::WriteFailed;
    QTest::newRow("out of memory") << int(FailingDevice::Way::Memory) << RewriteStatus::OutOfMemory;
}

// Failures come back as a status with the device's reason; nothing is thrown.
void TestStore::copyReportsFailures()
{
    QFETCH(int, way);
    QFETCH(RewriteStatus, status);
    const auto failingWay = static_cast<FailingDevice::Way>(way);
    FailingDevice failing(failingWay);
    BufferPair buffers(r1 + r2);
    // The failing device is the input for a read failure and the output otherwise; the other side
    // is an ordinary buffer over r1 + r2.
    const bool failingIn = failingWay == FailingDevice::Way::Read;

    Fault fault;
    QCOMPARE(store::copyWithEdit(failingIn ? static_cast<QIODevice&>(failing) : buffers.in,
                                 failingIn ? static_cast<QIODevice&>(buffers.out) : failing,
                                 RowEdit{RowEdit::Kind::InsertAfter, 1, newForm, {}}, &fault),
             status);
    // Out of memory carries no system reason, so its fault is empty; read and write failures
    // report the EIO the device left.
    QCOMPARE(fault, status == RewriteStatus::OutOfMemory ? Fault() : Fault::system(EIO));
}

void TestStore::copyRefusesMisshapenForm()
{
    const QByteArray file = r1 + r2;
    BufferPair buffers(file);
    Fault fault;
    // 637 bytes, one short of a record, make the copy refuse before it writes anything.
    const RowEdit edit{RowEdit::Kind::Replace, 1, newForm.first(637), {}};
    QCOMPARE(store::copyWithEdit(buffers.in, buffers.out, edit, &fault), RewriteStatus::WriteFailed);
    QCOMPARE(fault.kind, Fault::Kind::BadRecordSize);
    QVERIFY(buffers.copy.isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("か.txt"));
    QVERIFY(writeBytes(path, file));
    // The same refusal on disk leaves the file and its folder as they were.
    QCOMPARE(rewriteWithHistory(path, edit).status, RewriteStatus::WriteFailed);
    QCOMPARE(readBytes(path), file);
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("か.txt")});
}

void TestStore::rewriteKeepsPermissionBits_data()
{
    QTest::addColumn<uint>("mode");
    QTest::newRow("0600") << 0600u;
    QTest::newRow("0640") << 0640u;
    QTest::newRow("0604") << 0604u;
    QTest::newRow("0664") << 0664u;
    QTest::newRow("0755") << 0755u;
}

void TestStore::rewriteKeepsPermissionBits()
{
    QFETCH(uint, mode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("は行.txt"));
    QVERIFY(writeBytes(path, r1 + r2));
    // The bits are set after the file is written, so each row's mode, not the umask, is what the
    // rewrite must keep.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

    QVERIFY(rewriteWithHistory(path, {RowEdit::Kind::Replace, 2, newForm, {}}).ok());
    QCOMPARE(readBytes(path), r1 + newForm);
    QCOMPARE(uint(modeBits(path)), mode);
    // A whole replacement keeps them too.
    QVERIFY(replaceKeepingHistory(path, r3));
    QCOMPARE(uint(modeBits(path)), mode);
}

void TestStore::rewriteNewFileGetsUsualBits()
{
    QTemporaryDir dir;
    // 0640 is 0666 less the umask's 027 bits. The old umask is put back before QVERIFY, which
    // returns early on failure and would leave it changed.
    const mode_t saved = ::umask(027);
    const QString path = dir.filePath(QStringLiteral("まよ.txt"));
    const bool ok = rewriteWithHistory(path, {RowEdit::Kind::InsertAfter, 0, newForm, {}}).ok();
    ::umask(saved);
    QVERIFY(ok);
    QCOMPARE(uint(modeBits(path)), 0640u);
}

void TestStore::symlinkedRowFile_data()
{
    QTest::addColumn<QString>("link");   // what data/あ行.txt links to
    QTest::addColumn<QString>("target"); // the file that link leads to, from dir; empty: none
    QTest::addColumn<RewriteStatus>("status");
    QTest::newRow("in the folder") << "本体.txt"
                                   << "data/本体.txt" << RewriteStatus::Done;
    QTest::newRow("in the folder, by way of another") << "../real/../data/本体.txt"
                                                      << "data/本体.txt" << RewriteStatus::Done;
    QTest::newRow("in the folder, through a linked folder") << "../alias/本体.txt"
                                                            << "data/本体.txt" << RewriteStatus::Done;
    QTest::newRow("in the folder, through a link there") << "中.txt"
                                                         << "data/本体.txt" << RewriteStatus::Done;
    QTest::newRow("outside") << "../real/外.txt"
                             << "real/外.txt" << RewriteStatus::LinkOutsideFolder;
    QTest::newRow("outside, through a link in the folder") << "外への.txt"
                                                           << "real/外.txt" << RewriteStatus::LinkOutsideFolder;
    QTest::newRow("dangling, in the folder") << "無い.txt" << QString() << RewriteStatus::DanglingLink;
    QTest::newRow("dangling, outside") << "../real/無い.txt" << QString() << RewriteStatus::DanglingLink;
}

// A row file that is a symlink is read like any file. It stays a link when
// written, and only a file in its own folder is written through it: a file
// elsewhere is never written, and a link to nothing never makes its target.
void TestStore::symlinkedRowFile()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(RewriteStatus, status);
    QTemporaryDir dir;
    const QDir d(dir.path());
    // real and data are folders, alias a link to data; data/本体.txt and real/外.txt each hold r1 +
    // r2, and in data 中.txt links to 本体.txt and 外への.txt out to real/外.txt.
    QVERIFY(d.mkpath(QStringLiteral("real")) && d.mkpath(QStringLiteral("data")));
    QVERIFY(QFile::link(QStringLiteral("data"), dir.filePath(QStringLiteral("alias"))));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("data/本体.txt")), r1 + r2));
    QVERIFY(writeBytes(dir.filePath(QStringLiteral("real/外.txt")), r1 + r2));
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("data/本体.txt"))).constData(), 0640), 0);
    QVERIFY(QFile::link(QStringLiteral("本体.txt"), dir.filePath(QStringLiteral("data/中.txt"))));
    QVERIFY(QFile::link(QStringLiteral("../real/外.txt"), dir.filePath(QStringLiteral("data/外への.txt"))));
    const QString path = dir.filePath(QStringLiteral("data/あ行.txt"));
    // Each link text is taken relative to data, where the row file's link lives.
    QVERIFY(QFile::link(link, path));
    const QStringList dataBefore = entries(dir.filePath(QStringLiteral("data")));
    const QStringList realBefore = entries(dir.filePath(QStringLiteral("real")));

    // Read like any file; a link to nothing reads as empty.
    RowFile reader(path);
    QVERIFY(reader.open());
    // A dangling link reads as an empty file: its first record is zeros.
    QCOMPARE(reader.readRecord(1), target.isEmpty() ? QByteArray(kRecordSize, '\0') : r1);
    reader.close();

    const bool written = status == RewriteStatus::Done;
    const RewriteResult result = rewriteWithHistory(path, {RowEdit::Kind::InsertAfter, 0, newForm, {}});
    QCOMPARE(result.status, status);
    // Refusals for where a link leads are not system errors.
    QVERIFY(written || result.fault.kind != Fault::Kind::System);
    if (!target.isEmpty())
        QCOMPARE(readBytes(dir.filePath(target)), written ? newForm + r1 + r2 : r1 + r2);
    if (written)
        QCOMPARE(uint(modeBits(dir.filePath(target))), 0640u);

    Fault fault;
    ReplacementFile::Status replaced = ReplacementFile::Status::Failed;
    // A whole replacement refuses the same links as the rewrite, with the matching ReplacementFile
    // status.
    QCOMPARE(replaceKeepingHistory(path, r3, &fault, &replaced), written);
    QCOMPARE(int(replaced), int(written                                 ? ReplacementFile::Status::Done
                                : status == RewriteStatus::DanglingLink ? ReplacementFile::Status::DanglingLink
                                                                        : ReplacementFile::Status::LinkOutsideFolder));
    if (!target.isEmpty())
        QCOMPARE(readBytes(dir.filePath(target)), written ? r3 : r1 + r2);

    // The link is as it was, and nothing was made anywhere.
    QVERIFY(QFileInfo(path).isSymLink());
    // The link's text is byte for byte what it was, not rewritten to a resolved path.
    QCOMPARE(linkText(path), QFile::encodeName(link));
    QCOMPARE(entries(dir.filePath(QStringLiteral("data"))), dataBefore);
    QCOMPARE(entries(dir.filePath(QStringLiteral("real"))), realBefore);
}

void TestStore::linkToOwnFileIsNeverFollowed_data()
{
    QTest::addColumn<QString>("link"); // what あ行.txt links to, in the data folder
    QTest::newRow("the lock file") << ".velunka.lock";
    QTest::newRow("another row file") << "か.txt";
    QTest::newRow("the settings file") << "settei.txt";
    QTest::newRow("the import note") << ".velunka-import";
    QTest::newRow("a kept version") << ".velunka-history/00000001-20261213T000000000Z-insert-あ行.txt";
    QTest::newRow("a temporary file") << ".か.txt.velunka-Xa93Kd";
}

// A row file that links to another of the program's own files is neither
// read nor written through: saved through, a link to the lock file put rows
// where the lock is, and the lock's next holder wrote over them.
void TestStore::linkToOwnFileIsNeverFollowed()
{
    QFETCH(QString, link);
    QTemporaryDir dir;
    // The history folder must be there for the kept-version row to have a target.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral(".velunka-history")));
    const QString target = dir.filePath(link);
    QVERIFY(writeBytes(target, r1 + r2));
    const QString path = dir.filePath(QStringLiteral("あ行.txt"));
    QVERIFY(QFile::link(link, path));
    const QStringList before = entries(dir.path());

    QFile file;
    Fault fault;
    QVERIFY(!openRegularFile(file, path, QIODevice::ReadOnly, false, &fault));
    QCOMPARE(fault.kind, Fault::Kind::LinkToOwnFile);
    const RewriteResult result = rewriteWithHistory(path, {RowEdit::Kind::InsertAfter, 0, newForm, {}});
    QVERIFY(!result.ok());
    QCOMPARE(result.fault.kind, Fault::Kind::LinkToOwnFile);
    QVERIFY(!replaceKeepingHistory(path, r3, &fault));
    QCOMPARE(fault.kind, Fault::Kind::LinkToOwnFile);

    QCOMPARE(readBytes(target), r1 + r2);
    QVERIFY(QFileInfo(path).isSymLink());
    // Nothing was made in the folder, not even a temporary file.
    QCOMPARE(entries(dir.path()), before);
}

void TestStore::leftoverTemporaryFiles()
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Removed: a hidden name made of one of the program's file names, the save's temporary suffix
    // and six letters or digits, on a regular file.
    const QStringList removed{
        QStringLiteral(".あ行.txt.velunka-Ab3dE9"),
        QStringLiteral(".ら行.txt.velunka-000000"),
        QStringLiteral(".settei.txt.velunka-zzZZzz"),
    };
    const QStringList kept{
        QStringLiteral("あ行.txt"),
        QStringLiteral("settei.txt"),
        QStringLiteral(".other.txt.velunka-Ab3dE9"), // not one of the program's files
        QStringLiteral(".あ行.txt.velunka-Ab3dE"),   // too short
        QStringLiteral(".あ行.txt.velunka-Ab3dE9x"), // too long
        QStringLiteral(".あ行.txt.velunka-Ab3d-9"),  // not a letter or digit
        QStringLiteral("あ行.txt.velunka-Ab3dE9"),   // not hidden
        QStringLiteral("あ行.txt.Ab3dE9"),           // someone else's temporary name
        QStringLiteral(".か.txt.velunka-folder"),    // a folder
        QStringLiteral(".きこ.txt.velunka-link00"),  // a symlink
    };
    // Names ending in folder become folders and link00 ones symlinks to the row file; the rest are
    // regular files holding r1.
    for (const QString& name : removed + kept) {
        if (name.endsWith(u"folder"))
            QVERIFY(d.mkdir(name));
        else if (name.endsWith(u"link00"))
            QVERIFY(QFile::link(d.filePath(QStringLiteral("あ行.txt")), d.filePath(name)));
        else
            QVERIFY(writeBytes(d.filePath(name), r1));
    }
    QCOMPARE(removeLeftoverTemporaryFiles(d), int(removed.size()));
    QStringList left = entries(dir.path());
    QStringList wanted = kept;
    left.sort();
    wanted.sort();
    QCOMPARE(left, wanted);
    // A second clean-up finds nothing left to remove.
    QCOMPARE(removeLeftoverTemporaryFiles(d), 0);
}

// What a save killed before its rename leaves is what the clean-up removes.
void TestStore::temporaryFileOfASaveIsRecognised()
{
    QTemporaryDir dir;
    // Two row-file names and the settings file's name each get a save of their own.
    for (const QString& name : {rowFileName(0), rowFileName(9), QString::fromUtf16(kSettingsFileName)}) {
        ReplacementFile save(dir.filePath(name));
        // Only open is called, never commit.
        QVERIFY(save.open(nullptr));
        // The save's temporary file is all there is in the folder.
        const QStringList made = entries(dir.path());
        QCOMPARE(made.size(), 1);
        const QString temporary = made.front();
        QVERIFY2(temporary.startsWith(u'.' + name + QStringLiteral(".velunka-")), qPrintable(temporary));
        QVERIFY(isTemporaryFileName(temporary));
        // The clean-up removes the temporary file while the save object is still alive.
        QCOMPARE(removeLeftoverTemporaryFiles(QDir(dir.path())), 1);
        QVERIFY(entries(dir.path()).isEmpty());
    }
}

// A save through a link names its temporary file after the link, in the
// link's folder, where the clean-up at start-up finds it.
void TestStore::temporaryFileOfASaveThroughALink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("本体.txt"));
    QVERIFY(writeBytes(real, r1));
    QVERIFY(QFile::link(QStringLiteral("本体.txt"), dir.filePath(rowFileName(0))));
    {
        ReplacementFile save(dir.filePath(rowFileName(0)));
        QVERIFY(save.open(nullptr));
        // Beside the link and the file, the one new name in the folder is the temporary file's.
        QStringList made = entries(dir.path());
        // Both the link and its target must be listed; once they are taken out only the temporary
        // name is left.
        QVERIFY(made.removeOne(QStringLiteral("あ行.txt")) && made.removeOne(QStringLiteral("本体.txt")));
        QCOMPARE(made.size(), 1);
        QVERIFY2(made.front().startsWith(QStringLiteral(".あ行.txt.velunka-")), qPrintable(made.front()));
        QCOMPARE(removeLeftoverTemporaryFiles(QDir(dir.path())), 1);
    }
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("あ行.txt"), QStringLiteral("本体.txt")}));
    // The target keeps its bytes: removing the temporary file touched nothing else.
    QCOMPARE(readBytes(real), r1);
}

void TestStore::replacementChecksItsSource_data()
{
    QTest::addColumn<QString>("meanwhile"); // what another program does while the copy is made
    QTest::addColumn<bool>("existed");      // whether the file was there when it was read
    QTest::addColumn<bool>("refused");
    // A save is refused when the file changed after it was read: appended to, overwritten in place
    // at the same size, replaced by another file, or made where there was none.
    QTest::newRow("nothing") << "nothing" << true << false;
    QTest::newRow("nothing, a new file") << "nothing" << false << false;
    QTest::newRow("appends a record") << "append" << true << true;
    QTest::newRow("writes in place, same size") << "overwrite" << true << true;
    QTest::newRow("puts another file in its place") << "rename" << true << true;
    QTest::newRow("makes the file") << "create" << false << true;
}

// What another program wrote while the copy was made is not thrown away by
// the rename: the replacement is refused, the file keeps that program's bytes.
void TestStore::replacementChecksItsSource()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, existed);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("あ行.txt"));
    QFile source;
    if (existed) {
        QVERIFY(writeBytes(path, r1 + r2));
        // The file is opened as a save reads it, and its handle is handed to the replacement
        // below.
        QVERIFY(openRegularFile(source, path, QIODevice::ReadOnly, false, nullptr));
    }
    ReplacementFile replacement(path, historyKeeper(path, ChangeKind::Other));
    // -1 tells the replacement there was no file when it read, so a file that appears later counts
    // as a change.
    replacement.readFrom(existed ? source.handle() : -1);
    QVERIFY(replacement.open(nullptr));
    QVERIFY(writeAll(replacement.device(), newForm));

    QByteArray theirs = existed ? r1 + r2 : QByteArray();
    QThread::msleep(10); // a later modification time, even on a coarse clock
    if (meanwhile == u"append" || meanwhile == u"create") {
        QFile other(path);
        QVERIFY(other.open(QIODevice::Append) && other.write(r3) == r3.size());
        theirs += r3;
    } else if (meanwhile == u"overwrite") {
        QFile other(path);
        QVERIFY(other.open(QIODevice::ReadWrite) && other.write(r3) == r3.size());
        // The first record is overwritten at the same size, leaving r3 then r2; the file's size
        // does not change.
        theirs = r3 + r2;
    } else if (meanwhile == u"rename") {
        const QString beside = dir.filePath(QStringLiteral("new.txt"));
        QVERIFY(writeBytes(beside, r1 + r2));
        // The renamed file holds the same bytes as before, so only the file's identity shows the
        // change.
        QCOMPARE(::rename(QFile::encodeName(beside).constData(), QFile::encodeName(path).constData()), 0);
    }

    QCOMPARE(replacement.commit(nullptr), !refused);
    QCOMPARE(replacement.status(), refused ? ReplacementFile::Status::SourceChanged : ReplacementFile::Status::Done);
    // A refused commit keeps the other program's bytes; an accepted one puts newForm in place.
    QCOMPARE(readBytes(path), refused ? theirs : newForm);
    // Either way the temporary file is gone.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("あ行.txt")});
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
