// The shortcuts of the walks and searches against the plain way: reading
// ahead in blocks, testing fields on their bytes before decoding them.

#include "browse/nameentries.h"
#include "search/fieldtest.h"
#include "store/recordform.h"
#include "store/rowfile.h"
#include "support/oracles.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace store;

namespace {

// Builds the array from a NUL-terminated literal, so it stops at the first NUL; rows that need an
// inner NUL use the length constructor instead.
QByteArray bytes(const char* s)
{
    return QByteArray(s);
}

// Encodes fixture text to CP932 and ends the whole run with qFatal if any character has no code,
// so a fixture can never quietly hold a lossy encoding.
QByteArray sjis(const QString& text)
{
    const text::Cp932Encoding encoded = text::encodeCp932(text);
    if (!encoded.ok())
        qFatal("the fixture text cannot be written in CP932");
    return encoded.bytes;
}

// Gives the one-character string at text::kEscapeBase plus the byte, the form these rows expect a
// byte with no decoding to take, as with the lone 0x82 in "lead byte before the fill".
QString escape(unsigned char b)
{
    return QString::fromUcs4(std::array<char32_t, 1>{text::kEscapeBase + b}.data(), 1);
}

// A record whose 名前 is the number i, so that every record differs.
QByteArray numbered(int i)
{
    // Only 名前 is set, so the records differ only in that field; the built form is dereferenced
    // without a check.
    PersonRecord record;
    record[Field::Namae] = QString::number(i);
    return *buildRecordForm(record);
}

} // namespace

// Each slot pairs with a _data slot whose rows QTest runs one by one, and every row checks the
// shortcut against the plain decode-then-test result.
class TestFastPath : public QObject
{
    Q_OBJECT

private slots:
    void singleCode_data();
    void singleCode();
    void afterLeadingSpaces_data();
    void afterLeadingSpaces();
    void decodeTrimmed_data();
    void decodeTrimmed();
    void substring_data();
    void substring();
    void reading_data();
    void reading();
    void walkOverManyBlocks();
    void readsGoBackAndForth();
    void nameListingOverManyBlocks();
    void nameListingWhileTheFileShrinks();

private:
    // One temporary directory for all file tests; each test writes a file under its own name, so
    // no test reads another's data.
    QTemporaryDir m_dir;
};

void TestFastPath::singleCode_data()
{
    QTest::addColumn<QString>("character");
    // An empty code column means singleCp932Code must give no value for the character.
    QTest::addColumn<QByteArray>("code"); // empty: none

    QTest::newRow("kana") << QStringLiteral("あ") << bytes("\x82\xa0");
    QTest::newRow("kanji") << QStringLiteral("艾") << bytes("\xe4\x88");
    QTest::newRow("ascii") << QStringLiteral("A") << bytes("A");
    QTest::newRow("half-width kana") << QStringLiteral("ｱ") << bytes("\xb1");
    QTest::newRow("space") << QStringLiteral(" ") << bytes(" ");
    QTest::newRow("full-width space") << QStringLiteral("\u3000") << bytes("\x81\x40");
    // ≒ has two codes, 0x8790 and 0x81E0 as the substring rows show, so it has no single code.
    QTest::newRow("NEC duplicate") << QStringLiteral("\u2252") << QByteArray();
    // 鄧 has the two codes 0xEE9D and 0xFBB9 used in the substring rows, so none is single.
    QTest::newRow("IBM duplicate") << QStringLiteral("鄧") << QByteArray();
    // The circled one in NEC row 13 has only the code 0x8740, so a character from that row is not
    // a duplicate by itself.
    QTest::newRow("NEC row 13, no duplicate") << QStringLiteral("\u2460") << bytes("\x87\x40");
    QTest::newRow("wave dash, which nothing decodes to") << QStringLiteral("\u301c") << QByteArray();
    QTest::newRow("lacking") << QStringLiteral("刘") << QByteArray();
    // NUL has a one-byte code, yet the row expects none.
    QTest::newRow("NUL") << QString(QChar(u'\0')) << QByteArray();
    // A lone high surrogate is not a whole character and has no code.
    QTest::newRow("half of a surrogate pair") << QString(QChar(0xD83D)) << QByteArray();
}

void TestFastPath::singleCode()
{
    QFETCH(QString, character);
    QFETCH(QByteArray, code);
    // Only the first QChar is tested, which is why the surrogate row can hand over half a pair.
    const std::optional<QByteArray> got = text::singleCp932Code(character.front());
    // value_or maps "no code" to the empty array the column uses for none.
    QCOMPARE(got.value_or(QByteArray()), code);
    // A code that is given must round-trip through the decoder to the same character.
    if (got) // the one code decodes to the character
        QCOMPARE(text::decodeCp932(*got), character);
}

void TestFastPath::afterLeadingSpaces_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("nothing") << QByteArray() << QByteArray();
    QTest::newRow("spaces only") << bytes("    ") << QByteArray();
    QTest::newRow("full-width spaces only") << bytes("\x81\x40\x81\x40") << QByteArray();
    QTest::newRow("both") << bytes(" \x81\x40 ") << QByteArray();
    QTest::newRow("text after spaces") << bytes("  \x91\x82 ") << bytes("\x91\x82 ");
    // The length constructor keeps the NUL; the row checks that NUL stops the skip like any other
    // non-space byte.
    QTest::newRow("NUL is no space") << QByteArray(" \0 ", 3) << QByteArray("\0 ", 2);
    // A lone 0x81 at the end lacks the 0x40 that would make it a full-width space, so it is kept.
    QTest::newRow("lead byte at the end") << bytes(" \x81") << bytes("\x81");
    // 0x81 0x41 is a different double-byte character, not a full-width space.
    QTest::newRow("81 then not 40") << bytes("\x81\x41 ") << bytes("\x81\x41 ");
    QTest::newRow("tab is no space") << bytes("\t ") << bytes("\t ");
    // Long runs of spaces are skipped eight at a time: runs that end on
    // either side of such a step.
    QTest::newRow("60 spaces, CR LF") << QByteArray(60, ' ') + "\r\n" + QByteArray(20, ' ')
                                      << bytes("\r\n                    ");
    // Eight spaces end exactly on a step; nine leave one space for the step after.
    QTest::newRow("8 spaces, text") << QByteArray(8, ' ') + "\x91\x82" << bytes("\x91\x82");
    QTest::newRow("9 spaces, text") << QByteArray(9, ' ') + "\x91\x82" << bytes("\x91\x82");
    QTest::newRow("16 spaces only") << QByteArray(16, ' ') << QByteArray();
    // The full-width space straddles the first eight-byte step (bytes 8 and 9), so the skip must
    // not treat the step's end as a boundary.
    QTest::newRow("7 spaces, full-width space, 8 spaces, text")
        << QByteArray(7, ' ') + "\x81\x40" + QByteArray(8, ' ') + "A" << bytes("A");
    // A non-space in the last byte of an eight-byte step must stop the skip there, and the
    // trailing spaces stay in the rest.
    QTest::newRow("text in the eighth byte") << QByteArray(7, ' ') + "A" + QByteArray(8, ' ') << bytes("A        ");
    // Spaces are passed 16 and eight at a time: text at every place in and
    // after the first steps.
    for (int at = 0; at <= 40; ++at)
        QTest::addRow("text after %d spaces", at)
            << QByteArray(at, ' ') + "B " + QByteArray(at % 5, ' ') << bytes("B ") + QByteArray(at % 5, ' ');
}

void TestFastPath::afterLeadingSpaces()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, rest);
    // The result is turned into an array only for the comparison.
    QCOMPARE(text::cp932AfterLeadingSpaces(field).toByteArray(), rest);
    // Empty exactly when the field decodes to nothing once trimmed.
    QCOMPARE(rest.isEmpty(), text::trimSpaces(text::decodeCp932(field)).isEmpty());
}

void TestFastPath::decodeTrimmed_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name and fill") << sjis(QStringLiteral("曹操")) + QByteArray(16, ' ') << QStringLiteral("曹操");
    QTest::newRow("full-width spaces") << bytes("\x81\x40\x91\x82\x81\x40 ") << QStringLiteral("曹");
    QTest::newRow("inner space stays") << bytes(" a b ") << QStringLiteral("a b");
    // 0x82 cannot pair with the space after it, so it decodes to its escape and only the spaces
    // after it are trimmed.
    QTest::newRow("lead byte before the fill") << bytes("a\x82  ") << QStringLiteral("a") + escape(0x82);
    // NUL is not trimmed, so the value keeps its inner space and trailing NUL.
    QTest::newRow("NUL stays") << QByteArray("a \0", 3) << QString::fromUtf16(u"a \0", 3);
    QTest::newRow("spaces only") << bytes("  \x81\x40") << QString();
}

void TestFastPath::decodeTrimmed()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, expected);
    // The shortcut and the plain decode-then-trim must agree on every row.
    QCOMPARE(text::decodeTrimmed(field), expected);
    QCOMPARE(text::trimSpaces(text::decodeCp932(field)), expected);
}

void TestFastPath::substring_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<bool>("expected");

    // Fill stands for the padding of a fixed-width field, which trimming removes before the test.
    const QByteArray fill(14, ' ');
    const auto row = [](const char* name, const QString& text, const QByteArray& field, bool expected) {
        QTest::newRow(name) << text << field << expected;
    };
    row("found", QStringLiteral("操"), sjis(QStringLiteral("曹操")) + fill, true);
    row("not found", QStringLiteral("備"), sjis(QStringLiteral("曹操")) + fill, false);
    // The whole text must occur; one matching character is not enough.
    row("whole text needed", QStringLiteral("曹備"), sjis(QStringLiteral("曹操")) + fill, false);
    // Characters with two codes: the field may hold either.
    row("NEC code of ≒", QStringLiteral("\u2252"), bytes("\x87\x90"), true);
    row("preferred code of ≒", QStringLiteral("\u2252"), bytes("\x81\xe0"), true);
    // Each code of 鄧 must be found, followed by 艾, and either half alone is no find.
    row("鄧艾 with NEC 鄧", QStringLiteral("鄧艾"), bytes("\xee\x9d\xe4\x88  "), true);
    row("鄧艾 with IBM 鄧", QStringLiteral("鄧艾"), bytes("\xfb\xb9\xe4\x88  "), true);
    row("艾 alone", QStringLiteral("鄧艾"), bytes("\xe4\x88  "), false);
    row("鄧 alone", QStringLiteral("鄧艾"), bytes("\xee\x9d  "), false);
    // Bytes found across a character boundary are no find.
    row("A inside ア", QStringLiteral("A"), bytes("\x83\x41  "), false);
    row("A after ア", QStringLiteral("A"), bytes("\x83\x41") + "A ", true);
    // '@' is 0x40, the trail byte of the full-width space 0x81 0x40.
    row("@ inside a full-width space", QStringLiteral("@"), bytes("a\x81\x40") + "b", false);
    row("full-width space inside", QStringLiteral("\u3000"), bytes("a\x81\x40") + "b", true);
    // The value is trimmed before the test.
    row("space after the text, trimmed away", QStringLiteral("曹 "), sjis(QStringLiteral("曹")) + fill, false);
    row("space after the text, inside", QStringLiteral("曹 "), sjis(QStringLiteral("曹 操")) + fill, true);
    row("leading space, trimmed away", QStringLiteral(" 曹"), bytes("  ") + sjis(QStringLiteral("曹")), false);
    // Texts CP932 cannot hold or write in one way.
    row("character CP932 lacks", QStringLiteral("刘"), sjis(QStringLiteral("劉")), false);
    row("full-width tilde", QStringLiteral("\uff5e"), bytes("\x81\x60"), true);
    // What input methods type finds what it was saved as.
    row("wave dash finds the full-width tilde it became", QStringLiteral("184\u301c220"),
        sjis(QStringLiteral("184\uff5e220")), true);
    row("wave dash typed twice", QStringLiteral("\u301c"), sjis(QStringLiteral("184\u301c220")), true);
    row("minus sign", QStringLiteral("\u2212"), bytes("\x81\x7c"), true);
    row("em dash", QStringLiteral("a\u2014b"), bytes("a\x81\x5c") + "b", true);
    row("double vertical line", QStringLiteral("\u2016"), bytes("\x81\x61"), true);
    row("cent", QStringLiteral("\u00a2"), bytes("\x81\x91"), true);
    // The yen sign finds the backslash byte 0x5C, and the overline finds the tilde byte.
    row("yen sign finds the backslash", QStringLiteral("\u00a5100"), bytes("\\100"), true);
    row("overline finds the tilde", QStringLiteral("\u203e"), bytes("a~"), true);
    row("wave dash is not a hyphen", QStringLiteral("\u301c"), bytes("-"), false);
    row("escape of a lone lead byte", escape(0x82), bytes("a\x82  "), true);
    row("escape not there", escape(0x82), bytes("\x82\xa0"), false);
    // The empty text is in every value that is not empty once trimmed.
    row("empty text, spaces", QString(), QByteArray(20, ' '), false);
    row("empty text, full-width spaces", QString(), bytes("\x81\x40 \x81\x40 "), false);
    row("empty text, no bytes", QString(), QByteArray(), false);
    row("empty text, a name", QString(), sjis(QStringLiteral("曹")) + fill, true);
    // NUL bytes are not spaces, so the trimmed value is not empty.
    row("empty text, NUL bytes", QString(), QByteArray(20, '\0'), true);
    row("empty text, 著作 with its line break", QString(), QByteArray(60, ' ') + "\r\n" + QByteArray(20, ' '), true);
    // The lone lead byte decodes to its escape, which survives trimming.
    row("empty text, a lone lead byte", QString(), bytes("  \x81"), true);
}

void TestFastPath::substring()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, field);
    QFETCH(bool, expected);
    // The oracle decodes the whole field first; SubstringTest works on the bytes, and both must
    // give the expected answer.
    QCOMPARE(oracle::occursInDecoded(text, field), expected);
    QCOMPARE(search::SubstringTest(text).occursIn(field), expected);
}

void TestFastPath::reading_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("reading");
    QTest::addColumn<bool>("expected");

    const auto row = [](const char* name, const QString& typed, const QByteArray& reading, bool expected) {
        QTest::newRow(name) << typed << reading << expected;
    };
    const QByteArray fill(10, ' ');
    // The typed text must match at the start of the trimmed reading, not anywhere inside.
    row("prefix", QStringLiteral("そう"), sjis(QStringLiteral("そうそう")) + fill, true);
    row("other reading", QStringLiteral("そう"), sjis(QStringLiteral("そんけん")) + fill, false);
    row("katakana is another character", QStringLiteral("そう"), sjis(QStringLiteral("ソウソウ")) + fill, false);
    row("leading spaces are trimmed", QStringLiteral("そう"), bytes(" \x81\x40") + sjis(QStringLiteral("そう")), true);
    // '?' stands for any one character; here it takes う in the second place.
    row("wildcard after the start", QStringLiteral("そ?そう"), sjis(QStringLiteral("そうそう")) + fill, true);
    row("wildcard, start differs", QStringLiteral("そ?そう"), sjis(QStringLiteral("さうそう")) + fill, false);
    // A bracketed set matches any one of its characters, here in the first place.
    row("set first", QStringLiteral("[さそ]う"), sjis(QStringLiteral("そう")) + fill, true);
    // A '[' with no closing ']' is matched literally.
    row("open bracket stands for itself", QStringLiteral("そう["), sjis(QStringLiteral("そう[あ")) + fill, true);
    row("space ending the text, trimmed away", QStringLiteral("そう "), sjis(QStringLiteral("そう")) + fill, false);
    row("space ending the text, inside", QStringLiteral("そう "), sjis(QStringLiteral("そう た")) + fill, true);
    row("longer than the reading", QStringLiteral("そうそうそう"), sjis(QStringLiteral("そうそう")) + fill, false);
    // A duplicate-code character must match by its NEC code both at the start, where the start
    // bytes are looked for, and further on.
    row("duplicate code first", QStringLiteral("\u2252あ"), bytes("\x87\x90\x82\xa0 "), true);
    row("duplicate code later", QStringLiteral("あ\u2252"), bytes("\x82\xa0\x87\x90 "), true);
    // 0x83 0x41 is ア, so the 'A' in its trail byte is no start of a match.
    row("start bytes across a boundary", QStringLiteral("A"), bytes("\x83\x41  "), false);
    // A reading of spaces only trims to nothing and matches no typed text.
    row("empty reading", QStringLiteral("そ"), QByteArray(30, ' '), false);
    row("wave dash as typed", QStringLiteral("そ\u301c"), sjis(QStringLiteral("そ\uff5eう")), true);
    row("wave dash after a wildcard", QStringLiteral("?\u301c"), sjis(QStringLiteral("そ\uff5eう")), true);
    row("yen sign", QStringLiteral("\u00a5"), bytes("\\a "), true);
}

void TestFastPath::reading()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, reading);
    QFETCH(bool, expected);
    QCOMPARE(oracle::matchesDecoded(typed, reading), expected);
    // ReadingTest must agree with the oracle that decodes the reading first.
    QCOMPARE(search::ReadingTest(typed).matches(reading), expected);
}

// Far more records than one block reads ahead, and a last record cut short:
// every record reads as the plain 638-byte reads gave it.
void TestFastPath::walkOverManyBlocks()
{
    // 2000 whole records, then the first 100 bytes of record 2001, a last record cut short.
    QByteArray content;
    for (int i = 0; i < 2000; ++i)
        content.append(numbered(i));
    content.append(numbered(2000).first(100));
    const QString path = m_dir.filePath(QStringLiteral("many.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
    f.close();

    RowFile file(path);
    QVERIFY(file.open());
    RecordNumber n = 1;
    for (; !file.atEnd(); ++n) {
        const QByteArrayView record = file.readRecordView(n);
        // Record n starts at (n - 1) * kRecordSize; the cut record 2001 reads as its 100 bytes
        // followed by kRecordSize - 100 zero bytes.
        const QByteArray expected = n <= 2000
                                        ? content.sliced((n - 1) * kRecordSize, kRecordSize)
                                        : content.sliced(2000 * kRecordSize) + QByteArray(kRecordSize - 100, '\0');
        QVERIFY2(record == expected, qPrintable(QString::number(n)));
        // atEnd turns true only once record 2001 has been read, never before.
        QCOMPARE(file.atEnd(), n == 2001);
    }
    // The loop ran 2001 times, so n ends one past the last record.
    QCOMPARE(n, 2002);
    QVERIFY(!file.hasError());
}

void TestFastPath::readsGoBackAndForth()
{
    QByteArray content;
    for (int i = 0; i < 1500; ++i)
        content.append(numbered(i));
    const QString path = m_dir.filePath(QStringLiteral("jumps.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
    f.close();

    RowFile file(path);
    QVERIFY(file.open());
    // Jumps forward far, back to the start, to the middle, to the last record and back one before
    // the middle, so reads cross blocks in both directions.
    for (const RecordNumber n : {RecordNumber(1), RecordNumber(1400), RecordNumber(2), RecordNumber(700),
                                 RecordNumber(1500), RecordNumber(699)}) {
        QCOMPARE(file.readRecord(n), content.sliced((n - 1) * kRecordSize, kRecordSize));
        QVERIFY(!file.atEnd());
    }
    // Record 1501 lies past the end: it reads as kRecordSize zero bytes and sets atEnd.
    QCOMPARE(file.readRecord(1501), QByteArray(kRecordSize, '\0'));
    QVERIFY(file.atEnd());
    // Reading an earlier record afterwards clears atEnd again.
    QCOMPARE(file.readRecord(3), content.sliced(2 * kRecordSize, kRecordSize));
    QVERIFY(!file.atEnd());
}

// The name listing copies only the name bytes of the whole records, a block
// at a time; the plain way reads every record.
void TestFastPath::nameListingOverManyBlocks()
{
    QByteArray content;
    // Record number 901 (index 900) is all zero bytes and must be left out of the listing.
    for (int i = 0; i < 2000; ++i)
        content.append(i == 900 ? QByteArray(kRecordSize, '\0') : numbered(i));
    // The cut record 2001 must still list the same name bytes as the whole record, so the name
    // field has to lie within a record's first 100 bytes.
    content.append(numbered(2000).first(100));
    const QString path = m_dir.filePath(QStringLiteral("blocks.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(content) == content.size());
    f.close();

    const browse::NameListing listing = browse::readNameEntries(path);
    QVERIFY(listing.fault.isNone());
    // 1999 whole named records plus the cut record 2001 give 2000 entries.
    QCOMPARE(listing.entries.size(), 2000); // record 901 has no name
    for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        // Entries after the skipped record shift by one; for example entry 900 is record 902.
        const RecordNumber n = i < 900 ? i + 1 : i + 2;
        QCOMPARE(listing.entries.record(i), n);
        // Record n holds the number n - 1, as numbered was called with index i for record i + 1.
        QCOMPARE(listing.entries.nameBytes(i), fieldBytes(numbered(int(n - 1)), Field::Namae));
    }
}

// Another program shortens the file and writes it again while it is listed:
// the program goes on, and every entry holds the name of the record it gives
// (the last perhaps cut short where the file ended). A part of the file read
// just as it was cut off reads as zero bytes, whose names the list leaves
// out, so records may be missing from a listing, never misnamed.
void TestFastPath::nameListingWhileTheFileShrinks()
{
    constexpr int kRecords = 6000;
    QByteArray content;
    for (int i = 0; i < kRecords; ++i)
        content.append(numbered(i));
    const QString path = m_dir.filePath(QStringLiteral("shrinking.txt"));
    QFile f(path);
    // The write is flushed so the bytes are on the handle before the other thread truncates and
    // rewrites it through the raw descriptor.
    QVERIFY(f.open(QIODevice::ReadWrite) && f.write(content) == content.size() && f.flush());

    std::atomic<bool> done = false;
    std::thread other([&] {
        // Cuts the file to between 0 and 96 records, then writes the whole content back from
        // offset 0, so the file keeps shrinking and growing back while it is listed.
        for (int i = 0; !done; ++i) {
            (void)!ftruncate(f.handle(), qint64(i % 97) * kRecordSize);
            (void)!pwrite(f.handle(), content.constData(), size_t(content.size()), 0);
        }
    });
    // Stops and joins the thread on every way out, including a failing QVERIFY that returns early;
    // destroying a joinable std::thread would call std::terminate.
    const auto stop = qScopeGuard([&] {
        done = true;
        other.join();
    });
    for (int round = 0; round < 400; ++round) {
        const browse::NameListing listing = browse::readNameEntries(path);
        QVERIFY(listing.fault.isNone());
        // Record numbers must rise strictly and stay within the records written, so no entry
        // repeats or points past the file.
        RecordNumber previous = 0;
        for (qsizetype i = 0; i < listing.entries.size(); ++i) {
            const RecordNumber n = listing.entries.record(i);
            QVERIFY(n > previous && n <= kRecords);
            previous = n;
            const QByteArray expected = fieldBytes(numbered(int(n - 1)), Field::Namae).toByteArray();
            const QByteArray got = listing.entries.nameBytes(i).toByteArray();
            // The first NUL marks where a name was cut short.
            const qsizetype nul = got.indexOf('\0');
            // A name cut where the file ended just then: zero bytes after what it held.
            QVERIFY2(got == expected || (nul > 0 && expected.startsWith(got.left(nul))),
                     qPrintable(QString::number(n)));
        }
    }
}

// Runs the tests with a QCoreApplication only, no GUI.
QTEST_GUILESS_MAIN(TestFastPath)
#include "tst_fastpath.moc"
