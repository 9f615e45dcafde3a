/*
 * Tests the tab-separated exchange table, which exports fixed-size CP932 row-file records and
 * reads them back. The helpers build records through the record form, and build tables from the
 * exported header and rows. Each slot passes a table to store::readExchangeTable, either as whole
 * bytes or through a QIODevice with a receiver called once per record. The checks cover cell
 * escapes, byte-exact round trips of odd and random records, how a line's row file is chosen,
 * comments, quoting, and errors with their line, field and text. A _data method adds rows, and
 * QtTest runs its twin slot once per row, which reads the row with QFETCH.
 */
#include "core/problem.h"
#include "store/exchange.h"
#include "store/recordform.h"
#include "store/rowfiles.h"
#include "support/chunkydevice.h"
#include "support/spreadsheet.h"
#include "text/cp932.h"
#include "text/trim.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Wraps a char16_t literal as a QString, so Japanese test text can be written as u"..." literals.
QString f(const char16_t* s)
{
    return QString::fromUtf16(s);
}

// Gives the CP932 bytes of a text by taking the bytes member of what encodeCp932 returns. It is
// used where a test needs the raw stored form of a field.
QByteArray sjis(const char16_t* s)
{
    return text::encodeCp932(f(s)).bytes;
}

// Sets 名前 and 読み, then each extra pair in order, so a later pair for the same field overwrites an
// earlier one.
store::PersonRecord person(const QString& name, const QString& yomi,
                           std::initializer_list<std::pair<store::Field, QString>> fields = {})
{
    store::PersonRecord r;
    r[store::Field::Namae] = name;
    r[store::Field::Yomi] = yomi;
    for (const auto& [field, value] : fields)
        r[field] = value;
    return r;
}

// buildRecordForm gives an empty optional when a value does not fit. A fixture that fails this way
// stops the whole run with qFatal instead of comparing against nothing.
QByteArray form(const store::PersonRecord& r)
{
    const auto bytes = store::buildRecordForm(r);
    if (!bytes)
        qFatal("fixture record does not fit");
    return *bytes;
}

// The table export writes for one row file, header included.
QByteArray tableOf(int rowFile, QByteArrayView bytes)
{
    return store::exchangeHeader() + store::exchangeRows(rowFile, bytes);
}

// Cuts the header at the tab before kRowFileColumn and puts the newline back. This gives a header
// with only the field columns, for tables that have no row file column.
QByteArray header22()
{
    QByteArray h = store::exchangeHeader();
    return h.left(h.indexOf(QByteArray("\t") + store::kRowFileColumn.toUtf8())) + '\n';
}

// The cells of the first data line of a table.
QStringList firstRow(const QByteArray& table)
{
    // Index 0 is the header, so the first data line is index 1. If there is no data line, value(1)
    // gives an empty array, which splits into one empty cell.
    const QList<QByteArray> lines = table.split('\n');
    return QString::fromUtf8(lines.value(1)).split(u'\t');
}

} // namespace

// Each private slot is one QtTest case, and a slot with a _data twin runs once for each row that
// twin adds.
class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    void normalRecordReadsAsPlainText();
    void cellEscapes_data();
    void cellEscapes();
    void oddRecordsRoundTrip_data();
    void oddRecordsRoundTrip();
    void randomBytesRoundTrip();
    void everyRowFileComesBackInItsPlace();
    void readingChoosesTheRowFile();
    void commentsAndBlankLinesAreSkipped();
    void refusals_data();
    void refusals();
    void errorsNameLineAndField();
    void wholeTableHints_data();
    void wholeTableHints();
    void manyBadLinesAreCounted();
    void recordsGoOutAsTheirLinesAreRead();
    void readInPiecesReadsTheSame_data();
    void readInPiecesReadsTheSame();
    void quotedCells_data();
    void quotedCells();
    void exportQuotesOnlyACellThatStartsWithAQuote();
    void spreadsheetTablesReadAsThePlainOne_data();
    void spreadsheetTablesReadAsThePlainOne();
};

// The common case stays as readable as a hand-kept table: the texts, no fill.
void TestExchange::normalRecordReadsAsPlainText()
{
    // The record has 備考 with a CR LF pair and 著作 set, and every other field left as fill.
    const QByteArray record =
        form(person(f(u"孔子"), f(u"こうし"),
                    {{store::Field::Bikou, f(u"名は丘。\r\n儒家の祖")}, {store::Field::Saku, f(u"春秋")}}));
    const QByteArray table = tableOf(1, record);
    QVERIFY(table.startsWith(store::exchangeHeader()));
    const QStringList cells = firstRow(table);
    // There are kFieldCount field cells plus one for the row file column.
    QCOMPARE(cells.size(), store::kFieldCount + 1);
    QCOMPARE(cells[0], f(u"孔子"));
    // 字 was never set, and because fill spaces are left out its cell is empty.
    QCOMPARE(cells[1], QString());
    // The CR LF pair comes out as a backslash and n, so the cell stays on one line.
    QCOMPARE(cells[16], f(u"名は丘。\\n儒家の祖"));
    QCOMPARE(cells[18], f(u"こうし"));
    QCOMPARE(cells[21], f(u"春秋"));
    // The last cell names row file 1 by the name export writes for it.
    QCOMPARE(cells[22], f(u"か.txt"));
}

void TestExchange::cellEscapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << sjis(u"曹操 孟徳") << f(u"曹操 孟徳");
    QTest::newRow("leading spaces stay") << QByteArray("  abc") << f(u"  abc");
    // Only a CR LF pair becomes \n. A lone LF is written as its hex escape, which keeps the two
    // apart when the cell is read back.
    QTest::newRow("CR LF") << QByteArray("a\r\nb") << f(u"a\\nb");
    QTest::newRow("lone LF") << QByteArray("a\nb") << f(u"a\\x0Ab");
    QTest::newRow("tab") << QByteArray("a\tb") << f(u"a\\x09b");
    // A backslash is doubled so that it cannot start an escape.
    QTest::newRow("backslash") << QByteArray("a\\b") << f(u"a\\\\b");
    // Trailing NUL bytes are kept as escapes, unlike the trailing spaces that follow them in the
    // record.
    QTest::newRow("NUL") << QByteArray("a\0\0", 3) << f(u"a\\x00\\x00");
    // Each byte that does not start a CP932 character is written as its own \xHH.
    QTest::newRow("undecodable") << QByteArray("\x80\xA0\xFD\xFE\xFF") << f(u"\\x80\\xA0\\xFD\\xFE\\xFF");
    // The lead byte is followed by a fill space, which is no valid trail, so it is escaped alone.
    QTest::newRow("lead byte at the end") << QByteArray("a\x82") << f(u"a\\x82");
    // The first pair is a code with a duplicate in CP932, so it is escaped; decoding the cell then
    // gives back this exact pair and not its twin.
    QTest::newRow("NEC/IBM duplicate") << QByteArray("\x87\x90\x82\xA0") << f(u"\\x87\\x90あ");
    // All three bytes come out escaped, not only the stray lead byte.
    QTest::newRow("stray lead byte before an IBM duplicate") << QByteArray("\x84\xFA\x51") << f(u"\\x84\\xFA\\x51");
    // The second byte of ソ is 0x5C, the backslash byte. It is not doubled, because it is read as
    // part of the character.
    QTest::newRow("trail byte 5C") << sjis(u"ソ") << f(u"ソ");
}

// Each as 備考 in a record of spaces otherwise, which export leaves out.
void TestExchange::cellEscapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, cell);
    const store::FieldInfo& bikou = store::fieldInfo(store::Field::Bikou);
    // The record is kRecordSize spaces with the bytes written over the start of 備考. Replacing an
    // equal length keeps the record size unchanged.
    QByteArray record(store::kRecordSize, ' ');
    record.replace(bikou.offset, bytes.size(), bytes);
    // Cell 16 is 備考, the same cell normalRecordReadsAsPlainText checks.
    QCOMPARE(firstRow(tableOf(1, record))[16], cell);
}

void TestExchange::oddRecordsRoundTrip_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray normal = form(person(f(u"劉備"), f(u"りゅうび"), {{store::Field::Saku, f(u"出師表")}}));
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("normal") << normal;

    QByteArray nuls = normal;
    nuls.replace(4, 16, QByteArray(16, '\0')); // 名前 padded with NULs
    QTest::newRow("NUL padding") << nuls;

    QByteArray leading = form(person(f(u"  関羽"), f(u" かんう")));
    QTest::newRow("leading spaces") << leading;

    QByteArray sakuTail = normal;
    sakuTail.replace(616, 2, "  "); // no CR LF after 著作's text
    QTest::newRow("著作 without CR LF") << sakuTail;
    QByteArray sakuBytes = normal;
    // Bytes after 著作's text that are neither spaces nor CR LF must survive the round trip as well.
    sakuBytes.replace(620, 3, "\x80xy");
    QTest::newRow("著作 tail with bytes") << sakuBytes;
    QByteArray sakuFull = normal;
    // Fills bytes 556 to 637, the range the other 著作 rows edit, with text so that none of it is
    // fill.
    sakuFull.replace(556, 82, QByteArray(82, 'Z'));
    QTest::newRow("著作 all text") << sakuFull;
    QByteArray sakuSpacesOnly = normal;
    sakuSpacesOnly.replace(616, 22, QByteArray(22, ' '));
    QTest::newRow("著作 tail all spaces") << sakuSpacesOnly;

    QByteArray undecodable = normal;
    // 0x82 followed by 0x20 is a lead byte with no valid trail.
    undecodable.replace(20, 5, "\xFF\x80\xA0\x82\x20");
    QTest::newRow("undecodable bytes") << undecodable;
    QByteArray duplicates = normal;
    // Each of these two codes has a duplicate in CP932, and both must come back as these exact
    // bytes.
    duplicates.replace(256, 4, "\x87\x90\xED\x40");
    QTest::newRow("NEC/IBM duplicates") << duplicates;
    QByteArray split = normal;
    split[19] = '\x82'; // a lead byte whose trail is the next field's first byte
    split[20] = '\xA0';
    QTest::newRow("character across two fields") << split;
    // A name beginning with # would look like a comment line; the loop in oddRecordsRoundTrip
    // checks that no exported line starts with it.
    QByteArray hash = form(person(f(u"#一"), f(u"いち")));
    QTest::newRow("name beginning with #") << hash;
    QTest::newRow("all zero record") << QByteArray(store::kRecordSize, '\0');
    QTest::newRow("all 0xFF record") << QByteArray(store::kRecordSize, '\xFF');

    // The lengths cut a trailing part record at, or next to, the offsets the rows above touch. The
    // last record therefore ends inside a field or at its edge, whether it is a normal record or
    // an all-NUL one.
    for (const int length : {1, 19, 20, 21, 255, 256, 556, 600, 616, 617, 618, 637}) {
        QTest::addRow("partial last record of %d bytes", length) << normal + normal.left(length);
        QByteArray odd = QByteArray(store::kRecordSize, '\0');
        QTest::addRow("partial zero record of %d bytes", length) << normal + odd.left(length);
    }
    QTest::newRow("partial spaces before the end")
        << normal + normal.left(30) + QByteArray(3, ' '); // ends inside 生年 with spaces
}

// Whatever a row file holds, export and import give it back byte for byte.
void TestExchange::oddRecordsRoundTrip()
{
    QFETCH(QByteArray, file);
    // Row file 3 is used so that the loop below can check every other row file comes back empty.
    const QByteArray table = tableOf(3, file);
    const store::ExchangeImport imported = store::readExchangeTable(table);
    // errors.value(0) gives a default error when the list is empty, so the failure message can be
    // built either way.
    QVERIFY2(imported.ok(), qPrintable(core::exchangeErrorText(imported.errors.value(0))));
    // Comparing hex dumps makes a failure print the bytes that differ in readable form.
    QCOMPARE(imported.files[3].toHex(' '), file.toHex(' '));
    for (int i = 0; i < store::kRowFileCount; ++i) {
        if (i != 3)
            QVERIFY(imported.files[static_cast<size_t>(i)].isEmpty());
    }
    // Nothing in a cell can break the table apart.
    for (const QByteArray& line : table.split('\n')) {
        QVERIFY(!line.contains('\r'));
        // Each non-empty line, the header included, has exactly kFieldCount tabs, one between each
        // pair of its kFieldCount + 1 cells.
        QVERIFY(line.isEmpty() || line.count('\t') == store::kFieldCount);
        QVERIFY(!line.startsWith('#'));
    }
}

void TestExchange::randomBytesRoundTrip()
{
    // A fixed seed makes every run build the same 300 files, so a failing round can be repeated.
    QRandomGenerator random(20241213);
    const QByteArray normal = form(person(f(u"張飛"), f(u"ちょうひ"), {{store::Field::Bikou, f(u"益徳\r\n燕人")}}));
    for (int round = 0; round < 300; ++round) {
        QByteArray file;
        // Each file gets 0 to 3 whole records.
        const int records = int(random.bounded(4));
        for (int r = 0; r < records; ++r) {
            QByteArray record = normal;
            // A few bytes changed anywhere, or a record of noise.
            if (random.bounded(4) == 0) {
                for (char& c : record)
                    c = static_cast<char>(random.bounded(256));
            } else {
                // Otherwise 0 to 7 random positions get random bytes; when k starts at 0 the
                // record stays normal.
                for (int k = int(random.bounded(8)); k > 0; --k)
                    record[int(random.bounded(store::kRecordSize))] = static_cast<char>(random.bounded(256));
            }
            file += record;
        }
        // One file in three also ends with a part record of 1 to kRecordSize - 1 bytes, since
        // bounded excludes its upper bound.
        if (random.bounded(3) == 0)
            file += normal.left(int(random.bounded(1, store::kRecordSize)));
        const store::ExchangeImport imported = store::readExchangeTable(tableOf(9, file));
        QVERIFY2(imported.ok(), qPrintable(QStringLiteral("round %1: ").arg(round) +
                                           core::exchangeErrorText(imported.errors.value(0))));
        // On failure the message gives the round number and the whole file in hex.
        QVERIFY2(imported.files[9] == file,
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(file.toHex()))));
    }
}

void TestExchange::everyRowFileComesBackInItsPlace()
{
    QByteArray table = store::exchangeHeader();
    std::array<QByteArray, store::kRowFileCount> files;
    // Row file i gets i % 3 + 1 records, so the files hold one, two or three records each.
    for (int i = 0; i < store::kRowFileCount; ++i) {
        // Readings that do not match the file: the column decides, not the reading.
        for (int n = 0; n <= i % 3; ++n)
            files[static_cast<size_t>(i)] += form(person(QStringLiteral("P%1-%2").arg(i).arg(n), f(u"あい")));
        table += store::exchangeRows(i, files[static_cast<size_t>(i)]);
    }
    // The whole array is compared at once, so a record in the wrong row file, or a file that
    // grows, fails the test.
    const store::ExchangeImport imported = store::readExchangeTable(table);
    QVERIFY(imported.ok());
    QCOMPARE(imported.files, files);
}

void TestExchange::readingChoosesTheRowFile()
{
    // 名前 goes in cell 0. Eighteen tabs put 読み in cell 18, and three more give the kFieldCount
    // cells of header22 with no row file column.
    const QByteArray table =
        header22() + f(u"曹操").toUtf8() + QByteArray(18, '\t') + f(u"そうそう").toUtf8() + QByteArray(3, '\t') + '\n';
    const store::ExchangeImport imported = store::readExchangeTable(table);
    QVERIFY2(imported.ok(), qPrintable(core::exchangeErrorText(imported.errors.value(0))));
    // The reading そうそう alone puts the record into row file 4.
    QCOMPARE(imported.files[4], form(person(f(u"曹操"), f(u"そうそう"))));

    // With the column: an empty cell leaves it to the reading too.
    const QByteArray withColumn = store::exchangeHeader() + f(u"曹操").toUtf8() + QByteArray(18, '\t') +
                                  f(u"そうそう").toUtf8() + QByteArray(4, '\t') + '\n';
    // Four tabs after the reading leave the row file cell present but empty, and the reading again
    // picks row file 4.
    QCOMPARE(store::readExchangeTable(withColumn).files[4], form(person(f(u"曹操"), f(u"そうそう"))));
}

void TestExchange::commentsAndBlankLinesAreSkipped()
{
    const QByteArray record = form(person(f(u"孫権"), f(u"そんけん")));
    // A UTF-8 byte order mark, a comment and a blank line come before the header. Another comment
    // and blank line sit between the header and the rows.
    QByteArray table = "\xEF\xBB\xBF# made by hand\n\n" + store::exchangeHeader();
    table += "# 呉\n\n" + store::exchangeRows(4, record);
    table.replace("\n", "\r\n"); // saved on Windows
    const store::ExchangeImport imported = store::readExchangeTable(table);
    QVERIFY2(imported.ok(), qPrintable(core::exchangeErrorText(imported.errors.value(0))));
    QCOMPARE(imported.files[4], record);
}

void TestExchange::refusals_data()
{
    QTest::addColumn<QByteArray>("row"); // with the row file column
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("says");
    // Builds one line of kFieldCount + 1 cells, setting the given cells by index. The last cell is
    // the row file name, which defaults to one the reader accepts.
    auto row = [](std::initializer_list<std::pair<int, QString>> cells, const QString& file = f(u"あ行.txt")) {
        QStringList all(store::kFieldCount + 1);
        all.back() = file;
        for (const auto& [i, text] : cells)
            all[i] = text;
        return all.join(u'\t').toUtf8() + '\n';
    };
    // 11 あ characters make 22 CP932 bytes, and 名前 has no room for them.
    QTest::newRow("name too long") << row({{0, QString(11, QChar(0x3042))}}) << f(u"名前") << f(u"22 バイト");
    // 刘 has no CP932 code, so the error quotes that character.
    QTest::newRow("not in CP932") << row({{16, f(u"刘备")}}) << f(u"備考") << f(u"「刘」");
    QTest::newRow("unknown escape") << row({{2, f(u"\\q")}}) << f(u"生年") << f(u"「\\q」");
    // \x needs two hex digits; with only one, the error quotes just \x.
    QTest::newRow("short hex") << row({{2, f(u"\\x4")}}) << f(u"生年") << f(u"「\\x」");
    // \| splits a cell into its text and its tail. It is allowed only in 著作, as the two 著作 rows
    // below use it.
    QTest::newRow("split outside 著作") << row({{5, f(u"a\\|b")}}) << f(u"出身州") << f(u"著作");
    QTest::newRow("著作 text too long") << row({{21, QString(61, u'a')}}) << f(u"著作") << f(u"61 バイト");
    QTest::newRow("著作 tail too long") << row({{21, f(u"a\\|") + QString(23, u'b')}}) << f(u"著作") << f(u"23 バイト");
    // \. ends the row file's data, so the cells after it must be empty.
    QTest::newRow("cells after the end") << row({{0, f(u"a\\.")}, {1, f(u"b")}}) << f(u"字") << f(u"空に");
    QTest::newRow("text after the end") << row({{0, f(u"a\\.b")}}) << f(u"名前") << f(u"\\. の後");
    QTest::newRow("unknown row file") << row({}, f(u"x.txt")) << f(u"行ファイル") << f(u"「x.txt」");
    // The row file cell is empty and the reading ん picks no row file, so the error is reported on
    // 読み.
    QTest::newRow("reading without a row") << row({{18, f(u"ん")}}, QString()) << f(u"読み") << f(u"「ん」");
    // A line with too few cells has no field to name; the error gives only the count.
    QTest::newRow("too few cells") << QByteArray("a\tb\n") << QString() << f(u"2 個");
    // A character from a supplementary plane outside CP932 is refused on 名前.
    QTest::newRow("escape code point") << row({{0, QString::fromUcs4(U"\U000F0041")}}) << f(u"名前") << f(u"CP932");
    QTest::newRow("not UTF-8") << QByteArray("\x82\xA0\n") << QString() << f(u"UTF-8");
    // A 1000-character row file name is quoted only as its first 200 characters followed by an
    // ellipsis.
    QTest::newRow("long text quoted short")
        << row({}, QString(1000, u'x')) << f(u"行ファイル") << QString(200, u'x') + f(u"…」");
    QTest::newRow("CR inside") << row({{0, f(u"a\rb")}}) << QString() << f(u"CR");
    QTest::newRow("quote not closed") << row({{1, f(u"\"ab")}}) << f(u"字") << f(u"閉じていません");
    QTest::newRow("quote not closed, last cell")
        << row({}, f(u"\"あ行.txt")) << f(u"行ファイル") << f(u"閉じていません");
    QTest::newRow("text after the closing quote") << row({{1, f(u"\"ab\"c")}}) << f(u"字") << f(u"「c」");
    // A 20000-byte line is over the 16384-byte limit that the message names.
    QTest::newRow("line too long") << QByteArray(20000, 'a') + '\n' << QString() << f(u"16384 バイト");
}

// A value that does not fit is refused with its line and field, and nothing
// is built.
void TestExchange::refusals()
{
    QFETCH(QByteArray, row);
    QFETCH(QString, field);
    QFETCH(QString, says);
    const QByteArray good = store::exchangeRows(0, form(person(f(u"袁紹"), f(u"えんしょう"))));
    const store::ExchangeImport imported = store::readExchangeTable(store::exchangeHeader() + good + row);
    QCOMPARE(imported.errors.size(), 1);
    QCOMPARE(imported.errors[0].line, 3);
    QCOMPARE(imported.errors[0].field, field);
    QVERIFY2(core::exchangeErrorText(imported.errors[0]).contains(says),
             qPrintable(core::exchangeErrorText(imported.errors[0])));
    QVERIFY(!imported.ok());
}

void TestExchange::errorsNameLineAndField()
{
    using What = store::ExchangeError::What;
    // The error is built from the line, the field, the kind, and then, as the text shows, the
    // actual byte count of 30 and the allowed count of 20.
    QCOMPARE(core::exchangeErrorText({7, f(u"名前"), What::TooLong, {}, 30, 20}),
             f(u"7 行目（名前）: 長すぎます（30 バイト。入るのは 20 バイトまでです）。"));
    QCOMPARE(core::exchangeErrorText({2, QString(), What::NoHeader}), f(u"2 行目: 見出しの行がありません。"));

    // A table holding only a comment has no header line.
    const store::ExchangeImport noHeader = store::readExchangeTable("# nothing\n");
    QCOMPARE(noHeader.errors.size(), 1);
    const store::ExchangeImport badHeader = store::readExchangeTable("name\tyomi\n");
    QCOMPARE(badHeader.errors.size(), 1);
    QCOMPARE(badHeader.errors[0].line, 1);

    // A row file that ended with \. takes no more lines.
    const QByteArray record = form(person(f(u"董卓"), f(u"とうたく")));
    const QByteArray table = tableOf(5, record.left(100)) + store::exchangeRows(5, record);
    const store::ExchangeImport after = store::readExchangeTable(table);
    QCOMPARE(after.errors.size(), 1);
    QCOMPARE(after.errors[0].line, 3);
    QVERIFY(core::exchangeErrorText(after.errors[0]).contains(u"2 行目"));
}

// What is wrong with the whole table, with a hint at the likely cause.
void TestExchange::wholeTableHints_data()
{
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("says");
    QByteArray crOnly = tableOf(0, form(person(f(u"袁紹"), f(u"えんしょう"))));
    // Every line end becomes a lone CR, so the whole table reads as a single line.
    crOnly.replace('\n', '\r');
    // Forty copies make that line longer than the limit, yet the hint still names the line endings
    // rather than the length.
    QByteArray longCrOnly = crOnly.repeated(40);
    longCrOnly.prepend("# written on an old Mac\r");
    QTest::newRow("empty") << QByteArray() << 0 << f(u"表が空です");
    QTest::newRow("byte order mark only") << QByteArray("\xEF\xBB\xBF") << 1 << f(u"見出しの行がありません");
    QTest::newRow("comments only") << QByteArray("# nothing\n\n") << 2 << f(u"見出しの行がありません");
    QTest::newRow("CR only") << crOnly << 1 << f(u"古い Mac");
    QTest::newRow("CR only, longer than a line may be") << longCrOnly << 1 << f(u"古い Mac");
}

void TestExchange::wholeTableHints()
{
    QFETCH(QByteArray, table);
    QFETCH(int, line);
    QFETCH(QString, says);
    const store::ExchangeImport imported = store::readExchangeTable(table);
    QCOMPARE(imported.errors.size(), 1);
    QCOMPARE(imported.errors[0].line, line);
    QVERIFY2(core::exchangeErrorText(imported.errors[0]).contains(says),
             qPrintable(core::exchangeErrorText(imported.errors[0])));
}

// The errors of the first bad lines are told, the lines after them counted.
void TestExchange::manyBadLinesAreCounted()
{
    QStringList cells(store::kFieldCount + 1);
    cells[0] = QString(20, QChar(0x3042)); // too long
    cells[1] = QString(20, QChar(0x3042)); // too long as well
    cells.back() = f(u"あ行.txt");
    const QByteArray bad = cells.join(u'\t').toUtf8() + '\n';
    const QByteArray good = store::exchangeRows(0, form(person(f(u"袁紹"), f(u"えんしょう"))));
    const store::ExchangeImport imported =
        store::readExchangeTable(store::exchangeHeader() + good + bad.repeated(store::kListedErrorLines + 5) + good);
    // Each listed bad line gives two errors, one per too-long cell, so only the first
    // kListedErrorLines bad lines are listed.
    QCOMPARE(imported.errors.size(), 2 * store::kListedErrorLines);
    QCOMPARE(imported.errors.back().line, store::kListedErrorLines + 2);
    // The five bad lines past the listed ones are only counted, and the good line after them adds
    // nothing.
    QCOMPARE(imported.unlistedLines, 5);
}

// Each record goes to its row file as its line is read; none after an error.
void TestExchange::recordsGoOutAsTheirLinesAreRead()
{
    const QByteArray a = form(person(f(u"袁紹"), f(u"えんしょう")));
    const QByteArray b = form(person(f(u"曹操"), f(u"そうそう")));
    QByteArray table = tableOf(0, a) + store::exchangeRows(4, b) + "bad line\n" + store::exchangeRows(0, b);
    QBuffer device(&table);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QList<std::pair<int, QByteArray>> received;
    // The device overload passes each record to the receiver as a view, which the test copies into
    // a QByteArray before keeping it.
    const store::ExchangeErrors errors = store::readExchangeTable(device, [&](int rowFile, QByteArrayView record) {
        received.append({rowFile, record.toByteArray()});
        return true;
    });
    QCOMPARE(errors.errors.size(), 1);
    QCOMPARE(errors.errors[0].line, 4);
    QCOMPARE(received, (QList<std::pair<int, QByteArray>>{{0, a}, {4, b}}));

    // The receiver may stop the reading.
    QVERIFY(device.seek(0));
    int calls = 0;
    const store::ExchangeErrors stopped = store::readExchangeTable(device, [&](int, QByteArrayView) {
        ++calls;
        // Returning false stops the reading after the first record, and the stop is not reported
        // as an error.
        return false;
    });
    QVERIFY(stopped.ok());
    QCOMPARE(calls, 1);
}

// Lines cut anywhere by the reads come out as read whole.
void TestExchange::readInPiecesReadsTheSame_data()
{
    QTest::addColumn<qint64>("piece");
    // Piece sizes run from one byte, which cuts every line and every CR LF pair, up to 70000
    // bytes.
    for (const qint64 piece : {1, 2, 7, 4096, 70000})
        QTest::addRow("%lld", piece) << piece;
}

void TestExchange::readInPiecesReadsTheSame()
{
    QFETCH(qint64, piece);
    QByteArray file;
    for (int i = 0; i < 40; ++i)
        file += form(person(f(u"袁紹") + QString::number(i), f(u"えんしょう"), {{store::Field::Bikou, f(u"冀州")}}));
    // Dropping the last 9 bytes leaves a part record at the end. A byte order mark and CR LF line
    // ends are added as well.
    QByteArray table = "\xEF\xBB\xBF" + tableOf(0, file.left(file.size() - 9));
    table.replace("\n", "\r\n");
    // The bad table adds a 20000-byte line and a line holding a lone CR, giving two errors that
    // each span many one-byte pieces.
    const QByteArray bad = table + QByteArray(20000, 'x') + "\r\n" + "a\rb\r\n";

    for (const QByteArray& bytes : {table, bad}) {
        const store::ExchangeImport whole = store::readExchangeTable(bytes);
        ChunkyDevice device(bytes, piece);
        std::array<QByteArray, store::kRowFileCount> files;
        const store::ExchangeErrors pieces = store::readExchangeTable(device, [&](int rowFile, QByteArrayView record) {
            // Records are appended per row file so the result can be compared with what reading
            // the whole table builds.
            files[size_t(rowFile)] += record;
            return true;
        });
        QCOMPARE(files, whole.files);
        QCOMPARE(pieces.errors.size(), whole.errors.size());
        for (qsizetype i = 0; i < whole.errors.size(); ++i)
            QCOMPARE(core::exchangeErrorText(pieces.errors[i]), core::exchangeErrorText(whole.errors[i]));
    }
    QCOMPARE(store::readExchangeTable(table).files[0], file.left(file.size() - 9));
    QCOMPARE(store::readExchangeTable(bad).errors.size(), 2);
}

// A cell in quotes, as spreadsheets write it, is read without them.
void TestExchange::quotedCells_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("quoted") << f(u"\"曹操\"") << sjis(u"曹操");
    // Inside a quoted cell, a doubled quote stands for one quote.
    QTest::newRow("a quote inside") << f(u"\"a\"\"b\"") << QByteArray("a\"b");
    QTest::newRow("only a quote") << f(u"\"\"\"\"") << QByteArray("\"");
    QTest::newRow("quotes around nothing") << f(u"\"\"") << QByteArray();
    // Inside quotes, a tab is part of the cell and not a separator.
    QTest::newRow("a tab inside") << f(u"\"a\tb\"") << QByteArray("a\tb");
    // Escapes are still decoded inside quotes: \x41 gives A and a doubled backslash gives one
    // backslash.
    QTest::newRow("escapes inside") << f(u"\"\\x41\\\\\"") << QByteArray("A\\");
    // The trailing space inside the quotes is dropped as fill, while the leading one stays.
    QTest::newRow("fill spaces inside") << f(u"\" a \"") << QByteArray(" a");
    // A quote anywhere but the start of a cell is plain text.
    QTest::newRow("a quote inside a plain cell") << f(u"a\"b") << QByteArray("a\"b");
    QTest::newRow("a quote at the end of a plain cell") << f(u"ab\"") << QByteArray("ab\"");
}

void TestExchange::quotedCells()
{
    QFETCH(QString, cell);
    QFETCH(QByteArray, bytes);
    QStringList cells(store::kFieldCount + 1);
    cells[0] = f(u"曹操");
    cells[1] = cell;
    // The reading and the row file cell are quoted too, showing that quotes are removed in every
    // column.
    cells[18] = f(u"\"そうそう\"");
    cells.back() = f(u"\"すそ.txt\"");
    const store::ExchangeImport imported =
        store::readExchangeTable(store::exchangeHeader() + cells.join(u'\t').toUtf8() + '\n');
    QVERIFY2(imported.ok(), qPrintable(core::exchangeErrorText(imported.errors.value(0))));
    QCOMPARE(imported.files[4],
             form(person(f(u"曹操"), f(u"そうそう"), {{store::Field::Azana, text::decodeCp932(bytes)}})));
}

void TestExchange::exportQuotesOnlyACellThatStartsWithAQuote()
{
    const QByteArray record = form(
        person(f(u"\"曹\"操"), f(u"そうそう"), {{store::Field::Azana, f(u"a\"b")}, {store::Field::Bikou, f(u"\"")}}));
    const QByteArray table = tableOf(4, record);
    const QStringList cells = firstRow(table);
    // A cell that starts with a quote is wrapped in quotes, with each quote inside it doubled.
    QCOMPARE(cells[0], f(u"\"\"\"曹\"\"操\""));
    // A quote later in a cell is written as it stands, with no wrapping.
    QCOMPARE(cells[1], f(u"a\"b"));
    // A 備考 holding one quote becomes four quote characters: the wrapping pair plus the doubled
    // quote.
    QCOMPARE(cells[16], f(u"\"\"\"\""));
    QCOMPARE(cells[18], f(u"そうそう"));
    // The quoted table must read back to the identical record.
    QCOMPARE(store::readExchangeTable(table).files[4], record);
}

// A table opened in a spreadsheet with every column as text and saved again
// as tab-separated text reads as the table did, with or without "quote all
// text cells". The files under data/spreadsheet/ are what LibreOffice Calc
// 7.4 saved of plain.tsv.
void TestExchange::spreadsheetTablesReadAsThePlainOne_data()
{
    QTest::addColumn<QString>("saved");
    QTest::addColumn<bool>("quoteAllText");
    QTest::newRow("every text cell quoted") << QStringLiteral("quote-all-text.tsv") << true;
    QTest::newRow("cells with quotes quoted") << QStringLiteral("quote-some.tsv") << false;
}

void TestExchange::spreadsheetTablesReadAsThePlainOne()
{
    QFETCH(QString, saved);
    QFETCH(bool, quoteAllText);
    // A file that cannot be opened reads as empty, which then fails the comparison below.
    auto read = [](const QString& name) {
        QFile file(QStringLiteral(TEST_DATA_DIR "/spreadsheet/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray plain = read(QStringLiteral("plain.tsv"));
    const QByteArray bySpreadsheet = read(saved);
    // The saved file must equal what asSpreadsheetSaves makes of plain.tsv with the same quoting
    // choice.
    QCOMPARE(asSpreadsheetSaves(plain, quoteAllText), bySpreadsheet);

    const store::ExchangeImport expected = store::readExchangeTable(plain);
    QVERIFY2(expected.ok(), qPrintable(core::exchangeErrorText(expected.errors.value(0))));
    // plain.tsv holds text with quotes at its start and at its end, the cases quoting changes.
    // trimSpaces drops the fill before comparing.
    QCOMPARE(text::trimSpaces(store::decodeField(expected.files[4], store::Field::Namae)), f(u"\"三国志\"の人"));
    QCOMPARE(text::trimSpaces(store::decodeField(expected.files[1], store::Field::Azana)), f(u"末尾\""));
    const store::ExchangeImport imported = store::readExchangeTable(bySpreadsheet);
    QVERIFY2(imported.ok(), qPrintable(core::exchangeErrorText(imported.errors.value(0))));
    // Each saved form must give every row file exactly as reading plain.tsv does.
    QCOMPARE(imported.files, expected.files);
}

// Runs the tests without a GUI application object. The moc include supplies the Q_OBJECT code for
// TestExchange.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
