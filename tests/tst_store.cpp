#include "store/recordform.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "support/fsguard.h"

#include <QtTest>

using namespace store;

namespace {

QByteArray form(const PersonRecord& record)
{
    const auto bytes = buildRecordForm(record);
    Q_ASSERT(bytes);
    return *bytes;
}

PersonRecord named(const QString& name)
{
    PersonRecord r;
    r[Field::Namae] = name;
    return r;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QByteArray spaces(int n)
{
    return QByteArray(n, ' ');
}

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
    void missingFileIsCreatedEmpty();
    void writeInPlaceKeepsNeighbours();
    void lineView();
    void replace();
    void replaceFailureKeepsOldFile_data();
    void replaceFailureKeepsOldFile();
    void replaceOnFullDisk();
    void writeRecordFailureIsReported();
    void rowFileTable();

private:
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
    QTest::newRow("name of 20 ascii") << f(Field::Namae) << QStringLiteral("abcdefghijklmnopqrst")
                                      << QByteArray("abcdefghijklmnopqrst");
    QTest::newRow("bikou line break") << f(Field::Bikou) << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    QTest::newRow("saku 13 bytes") << f(Field::Saku) << QStringLiteral("一二三四五abc")
                                   << QByteArray("\x88\xea\x93\xf1\x8e\x4f\x8e\x6c\x8c\xdc"
                                                 "abc");
    QTest::newRow("saku 30 full-width") << f(Field::Saku) << QString(30, QChar(u'あ'))
                                        << QByteArray("\x82\xa0").repeated(30);
    QTest::newRow("all empty") << f(Field::Namae) << QString() << QByteArray();
}

void TestStore::recordForm()
{
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QByteArray, fieldBytes);

    PersonRecord record;
    record[static_cast<Field>(field)] = text;
    const QByteArray bytes = form(record);
    QCOMPARE(bytes.size(), kRecordSize);

    // Every byte is the field's text, then spaces, with CR LF at 616-617.
    QByteArray expected = spaces(kRecordSize);
    expected[616] = '\r';
    expected[617] = '\n';
    expected.replace(fieldInfo(static_cast<Field>(field)).offset, fieldBytes.size(), fieldBytes);
    QCOMPARE(bytes, expected);
}

void TestStore::recordFormRefuses()
{
    RecordFormError error{};
    PersonRecord tooLong = named(QStringLiteral("abcdefghijklmnopqrstu"));
    QVERIFY(!buildRecordForm(tooLong, &error));
    QCOMPARE(error.field, Field::Namae);
    QCOMPARE(uint(error.unencodable), 0u);

    PersonRecord saku;
    saku[Field::Saku] = QString(61, QChar(u'a')); // the text area is 60 of the field's 82 bytes
    QVERIFY(!buildRecordForm(saku, &error));
    QCOMPARE(error.field, Field::Saku);

    PersonRecord unencodable;
    unencodable[Field::Siin] = QStringLiteral("刘");
    QVERIFY(!buildRecordForm(unencodable, &error));
    QCOMPARE(error.field, Field::Siin);
    QCOMPARE(uint(error.unencodable), 0x5218u);
}

void TestStore::parseDecodesEveryByte()
{
    PersonRecord record = named(QStringLiteral("関羽"));
    record[Field::Saku] = QStringLiteral("春秋");
    const PersonRecord parsed = parseRecord(form(record));
    QCOMPARE(parsed[Field::Namae], QStringLiteral("関羽") + QString(16, u' '));
    QCOMPARE(parsed[Field::Saku],
             QStringLiteral("春秋") + QString(56, u' ') + QStringLiteral("\r\n") + QString(20, u' '));
    QCOMPARE(decodeSakuText(form(record)), QStringLiteral("春秋") + QString(56, u' '));

    const PersonRecord zeros = parseRecord(QByteArray(kRecordSize, '\0'));
    QCOMPARE(zeros[Field::Namae], QString(20, QChar(u'\0')));
    QCOMPARE(zeros[Field::Saku], QString(82, QChar(u'\0')));

    // A record cut short reads as if filled with zero bytes.
    QCOMPARE(parseRecord(QByteArray("ab"))[Field::Namae], QStringLiteral("ab") + QString(18, QChar(u'\0')));
}

void TestStore::walk_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("reads");

    QTest::newRow("empty") << 0 << 1;
    QTest::newRow("two records") << 1276 << 3;
    QTest::newRow("700 bytes") << 700 << 2;
}

void TestStore::walk()
{
    QFETCH(int, size);
    QFETCH(int, reads);
    QByteArray content;
    for (int i = 0; content.size() < size; ++i)
        content.append(form(named(QString::number(i))));
    content.truncate(size);
    const QString path = m_dir.filePath(QStringLiteral("walk.txt"));
    QVERIFY(writeFile(path, content));

    RowFile file(path);
    QVERIFY(file.open());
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

void TestStore::missingFileIsCreatedEmpty()
{
    const QString path = m_dir.filePath(QStringLiteral("missing.txt"));
    RowFile file(path);
    QVERIFY(file.open());
    QVERIFY(!file.atEnd());
    QCOMPARE(file.readRecord(1), QByteArray(kRecordSize, '\0'));
    QVERIFY(file.atEnd());
    file.close();
    QVERIFY(QFileInfo::exists(path));
    QCOMPARE(QFileInfo(path).size(), 0);
}

void TestStore::writeInPlaceKeepsNeighbours()
{
    const QByteArray r1 = form(named(QStringLiteral("一"))), r2 = form(named(QStringLiteral("二"))),
                     r3 = form(named(QStringLiteral("三")));
    const QString path = m_dir.filePath(QStringLiteral("inplace.txt"));
    QVERIFY(writeFile(path, r1 + r2 + r3));

    const QByteArray changed = form(named(QStringLiteral("弐")));
    RowFile file(path);
    QVERIFY(file.open(RowFile::Mode::ReadWrite));
    QVERIFY(file.writeRecord(2, changed));
    QCOMPARE(readFile(path), r1 + changed + r3);

    // A record past the end is not written: that would leave zero records before it.
    QVERIFY(!file.writeRecord(5, changed));
    QVERIFY(file.hasError());
    file.close();
    QCOMPARE(readFile(path), r1 + changed + r3);
}

void TestStore::lineView()
{
    const QByteArray content =
        form(named(QStringLiteral("a"))) + form(named(QStringLiteral("b"))) + form(named(QStringLiteral("c")));
    QList<int> lengths;
    for (const QByteArray& line : content.split('\n'))
        lengths.append(int(line.size()) - (line.endsWith('\r') ? 1 : 0));
    QCOMPARE(lengths, (QList<int>{616, 636, 636, 20}));
}

void TestStore::replace()
{
    const QString path = m_dir.filePath(QStringLiteral("replace.txt"));
    QVERIFY(writeFile(path, QByteArray("old content")));
    const QByteArray content = form(named(QStringLiteral("新")));
    QString error;
    QVERIFY(replaceRowFile(path, content, &error));
    QCOMPARE(readFile(path), content);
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
    const QByteArray old = form(named(QStringLiteral("旧")));
    QVERIFY(writeFile(path, old));
    {
        ReadOnlyGuard guard(guardDirectory ? dir.path() : path);
        QVERIFY(guard.ok());
        QString error;
        QVERIFY(!replaceRowFile(path, form(named(QStringLiteral("新"))), &error));
        QVERIFY(!error.isEmpty());
    }
    QCOMPARE(readFile(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("あ行.txt")});
}

void TestStore::replaceOnFullDisk()
{
    FullDisk disk;
    if (!disk.ok())
        QSKIP("needs root to mount a small tmpfs");
    const QString path = disk.path() + QStringLiteral("/か.txt");
    const QByteArray old = form(named(QStringLiteral("旧")));
    QVERIFY(writeFile(path, old));
    QVERIFY(disk.fill());

    QByteArray bigger;
    for (int i = 0; i < 40; ++i)
        bigger.append(form(named(QString::number(i))));
    QString error;
    QVERIFY(!replaceRowFile(path, bigger, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(path), old);
}

void TestStore::writeRecordFailureIsReported()
{
    const QString path = m_dir.filePath(QStringLiteral("ro.txt"));
    const QByteArray old = form(named(QStringLiteral("旧")));
    QVERIFY(writeFile(path, old));
    ReadOnlyGuard guard(path);
    QVERIFY(guard.ok());

    RowFile file(path);
    QVERIFY(!file.open(RowFile::Mode::ReadWrite));
    QVERIFY(!file.writeRecord(1, form(named(QStringLiteral("新")))));
    QVERIFY(file.hasError());
    RowFile reader(path);
    QVERIFY(reader.open()); // still readable
    QCOMPARE(reader.readRecord(1), old);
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

QTEST_GUILESS_MAIN(TestStore)
#include "tst_store.moc"
