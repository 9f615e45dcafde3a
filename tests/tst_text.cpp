/*
 * Unit tests for the CP932 text layer. Decoding turns bytes that do not read into escape
 * characters, one per byte, and encoding writes each escape back as its own byte, so every one-
 * and two-byte input comes back unchanged. The only exceptions are the NEC/IBM duplicates, which
 * re-encode to their preferred code. Encoding reports the first character it cannot write in
 * `unencodable`. The tests also check firstUnreadCp932Byte against a slow reference built from
 * decodeCp932 and encodeCp932, and cover asStored, ansiByteLength and trimSpaces.
 */
#include "text/cp932.h"
#include "text/trim.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

using text::decodeCp932;
using text::encodeCp932;

namespace {

// Builds the one-character escape that decodeCp932 produces for byte b, at kEscapeBase plus b, so
// test rows can write expected escapes by byte.
QString escape(unsigned char b)
{
    // fromUcs4 takes the code point as a single UCS-4 unit, so a supplementary escape becomes the
    // two UTF-16 units of its surrogate pair.
    return QString::fromUcs4(std::array<char32_t, 1>{text::kEscapeBase + b}.data(), 1);
}

// UTF-16 code units as they are, halves of pairs on their own included.
QString units(std::initializer_list<char16_t> list)
{
    // fromUtf16 copies the units without checking them, which is how rows get unpaired surrogates
    // that QStringLiteral could not spell.
    return QString::fromUtf16(list.begin(), qsizetype(list.size()));
}

} // namespace

// QtTest runs each *_data slot to build named rows, then runs its partner slot once per row, with
// the values read through QFETCH.
class TestText : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void encodeOnThreadsAtOnce();
    void fieldsDecodeOnTheirOwn();
    void everySingleByteRoundTrips();
    void everyTwoByteSequenceRoundTrips();
    void firstUnreadByteIsTheFirstEscape();
    void asStored_data();
    void asStored();
    void byteLength_data();
    void byteLength();
    void trim_data();
    void trim();
};

void TestText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ascii") << QByteArray("abc") << QStringLiteral("abc");
    QTest::newRow("kanji") << QByteArray("\x8a\xd6\x89\x48") << QStringLiteral("関羽");
    QTest::newRow("half-width kana") << QByteArray("\xb1") << QStringLiteral("ｱ");
    QTest::newRow("nul") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    // A code in the user-defined area decodes to a private-use character instead of an escape.
    QTest::newRow("user-defined area") << QByteArray("\xf0\x40") << QString(QChar(0xE000));
    QTest::newRow("0x80") << QByteArray("\x80") << escape(0x80);
    QTest::newRow("0xa0") << QByteArray("\xa0") << escape(0xA0);
    QTest::newRow("0xfd-0xff") << QByteArray("\xfd\xfe\xff") << escape(0xFD) + escape(0xFE) + escape(0xFF);
    // A lead byte with no trail byte after it becomes an escape for that byte alone.
    QTest::newRow("lead byte at the end") << QByteArray("a\x82") << QStringLiteral("a") + escape(0x82);
    // A following byte that is not a valid trail stays outside the escape and decodes on its own,
    // here as a space.
    QTest::newRow("lead byte before a space") << QByteArray("\x82 ") << escape(0x82) + QStringLiteral(" ");
    // 85 40 is not assigned, so only the lead 85 becomes an escape, and 40 still reads as '@'.
    QTest::newRow("unassigned two-byte code") << QByteArray("\x85\x40") << escape(0x85) + QStringLiteral("@");
    // Decoding the NEC code gives U+2252, and the "NEC duplicate normalises" row re-encodes that
    // to 81 E0.
    QTest::newRow("NEC duplicate") << QByteArray("\x87\x90") << QString(QChar(0x2252));
}

void TestText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(decodeCp932(bytes), expected);
}

void TestText::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    // unencodable is the code point of the first character that cannot be written, or 0 when the
    // whole text encodes.
    QTest::addColumn<uint>("unencodable");

    QTest::newRow("kana") << QStringLiteral("あ") << QByteArray("\x82\xa0") << 0u;
    // What Linux input methods type for these must be storable.
    QTest::newRow("wave dash") << QStringLiteral("\u301c") << QByteArray("\x81\x60") << 0u;
    QTest::newRow("minus sign") << QStringLiteral("\u2212") << QByteArray("\x81\x7c") << 0u;
    QTest::newRow("double vertical line") << QStringLiteral("\u2016") << QByteArray("\x81\x61") << 0u;
    QTest::newRow("cent, pound, not") << QStringLiteral("\u00a2\u00a3\u00ac") << QByteArray("\x81\x91\x81\x92\x81\xca")
                                      << 0u;
    QTest::newRow("fullwidth tilde") << QStringLiteral("\uff5e") << QByteArray("\x81\x60") << 0u;
    QTest::newRow("circled one") << QStringLiteral("\u2460") << QByteArray("\x87\x40") << 0u;
    // The decoded duplicate comes back in its preferred code, not in the 87 90 it was read from.
    QTest::newRow("NEC duplicate normalises") << QString(QChar(0x2252)) << QByteArray("\x81\xe0") << 0u;
    QTest::newRow("escape") << QStringLiteral("a") + escape(0xFF) + QStringLiteral("b")
                            << QByteArray("a\xff"
                                          "b")
                            << 0u;
    // A stray lead byte is kept apart from what follows it: a duplicate after
    // it takes a code the byte does not join; typed text it would join is refused.
    QTest::newRow("stray byte before a duplicate")
        << escape(0xEE) + QStringLiteral("\u6fb5") << QByteArray("\xee\xed\xed") << 0u;
    QTest::newRow("stray byte before another duplicate")
        << escape(0xEE) + QStringLiteral("\u7ae7") << QByteArray("\xee\xee\x68") << 0u;
    QTest::newRow("duplicate with nothing before it") << QStringLiteral("\u6fb5") << QByteArray("\xfb\x4c") << 0u;
    // EE 41 would join into one character when read back, so the escape is refused and reported as
    // the failing character.
    QTest::newRow("text typed after a stray lead byte")
        << escape(0xEE) + QStringLiteral("A") << QByteArray() << 0xF00EEu;
    QTest::newRow("escapes one after another are bytes as they are")
        << escape(0x85) + escape(0x85) + escape(0xFF) << QByteArray("\x85\x85\xff") << 0u;
    // Typed, never decoded: the two would be saved as 故 and ≒.
    QTest::newRow("escapes that would make a character") << escape(0x8C) + escape(0xCC) << QByteArray() << 0xF008Cu;
    QTest::newRow("escapes that would make a duplicate") << escape(0x87) + escape(0x90) << QByteArray() << 0xF0087u;
    QTest::newRow("stray lead byte at the end") << QStringLiteral("A") + escape(0x82) << QByteArray("A\x82") << 0u;
    // Only the first refusal is reported: the escape comes before 刘, so its code point wins.
    QTest::newRow("first of two refusals") << escape(0xEE) + QStringLiteral("A刘") << QByteArray() << 0xF00EEu;
    // 劉 encodes and 刘 does not; because the result is not ok, the expected bytes in this row are
    // not compared.
    QTest::newRow("simplified hanzi") << QStringLiteral("劉刘") << QByteArray("\x97\x45") << 0x5218u;
    QTest::newRow("emoji") << QStringLiteral("a\U0001F600") << QByteArray("a") << 0x1F600u;
    QTest::newRow("e acute") << QStringLiteral("\u00e9") << QByteArray() << 0xE9u;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray() << 0xD800u;
    // Half a pair joined with its neighbour by the converter would be written as a letter.
    QTest::newRow("high surrogate before kana") << units({0xDBAB, 0x3042}) << QByteArray() << 0xDBABu;
    QTest::newRow("high surrogate before private use") << units({0xDB7F, 0xE041}) << QByteArray() << 0xDB7Fu;
    QTest::newRow("high surrogate after text") << units({u'曹', 0xD83D, u'か'}) << QByteArray() << 0xD83Du;
    QTest::newRow("high surrogate at the end") << units({u'曹', 0xD83D}) << QByteArray() << 0xD83Du;
    QTest::newRow("low surrogate alone") << units({u'a', 0xDC00, u'b'}) << QByteArray() << 0xDC00u;
    QTest::newRow("two high surrogates") << units({0xD83D, 0xD83D, 0xDE00}) << QByteArray() << 0xD83Du;
    QTest::newRow("lacking character first") << units({u'刘', 0xDC00}) << QByteArray() << 0x5218u;
    QTest::newRow("escape then lone low surrogate") << escape(0x80) + QChar(0xDC00) << QByteArray() << 0xDC00u;
    QTest::newRow("tag character") << QStringLiteral("a\U000E0041b") << QByteArray() << 0xE0041u;
    // The emoji's pair starts at unit 199, so the test fails if the two halves get checked apart
    // as lone surrogates.
    QTest::newRow("pair split across the converter's chunks")
        << QString(199, QChar(u'a')) + QStringLiteral("\U0001F600") << QByteArray() << 0x1F600u;
}

void TestText::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QFETCH(uint, unencodable);
    const text::Cp932Encoding result = encodeCp932(text);
    QCOMPARE(uint(result.unencodable), unencodable);
    // Bytes are compared only when encoding succeeds, so rows that refuse pin down just the
    // reported character.
    if (result.ok())
        QCOMPARE(result.bytes, expected);
}

// Threads encoding at the same time each get the bytes of their own text.
void TestText::encodeOnThreadsAtOnce()
{
    // Both kana and the substituted characters (wave dash, minus) are included, so any shared
    // table or converter state is exercised.
    const QStringList texts{QStringLiteral("曹操孟徳"), QStringLiteral("劉備玄徳 あいうえお"),
                            QStringLiteral("abcdefghijklmnop"), QStringLiteral("関羽雲長\u301c\u2212")};
    // Expected bytes come from single-threaded runs, before any thread starts.
    QList<QByteArray> expected;
    for (const QString& text : texts)
        expected.append(encodeCp932(text).bytes);
    // Each thread spins until go is set, so all four begin encoding together and their calls
    // overlap.
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (qsizetype k = 0; k < texts.size(); ++k) {
        threads.emplace_back([&, k] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 100000; ++i)
                wrong += encodeCp932(texts[k]).bytes != expected[k];
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void TestText::fieldsDecodeOnTheirOwn()
{
    // 82 | A0: a lead byte ending one field is not joined with the next field.
    QCOMPARE(decodeCp932(QByteArray("\x82")) + decodeCp932(QByteArray("\xa0")), escape(0x82) + escape(0xA0));
    // Encoding each field apart gives back the original two bytes, with neither escape refused for
    // what follows it.
    QCOMPARE(encodeCp932(escape(0x82)).bytes + encodeCp932(escape(0xA0)).bytes, QByteArray("\x82\xa0"));
}

void TestText::everySingleByteRoundTrips()
{
    for (int b = 0; b < 0x100; ++b) {
        const QByteArray bytes(1, static_cast<char>(b));
        // Each byte goes through decode and then encode and must come back as itself, whether it
        // reads as a character or as an escape.
        const text::Cp932Encoding back = encodeCp932(decodeCp932(bytes));
        QVERIFY2(back.ok() && back.bytes == bytes, qPrintable(QString::number(b, 16)));
    }
}

void TestText::everyTwoByteSequenceRoundTrips()
{
    int duplicates = 0;
    for (int x = 0; x < 0x100; ++x) {
        for (int y = 0; y < 0x100; ++y) {
            const char pair[2] = {static_cast<char>(x), static_cast<char>(y)};
            const QByteArray bytes(pair, 2);
            const QString decoded = decodeCp932(bytes);
            const text::Cp932Encoding back = encodeCp932(decoded);
            // Every decoded pair must encode, escapes included; only the bytes may differ.
            QVERIFY(back.ok());
            if (back.bytes == bytes)
                continue;
            // Only the NEC/IBM duplicates may differ: one character, written in
            // its preferred code, which decodes to the same character.
            QVERIFY2(decoded.size() == 1 && back.bytes.size() == 2 && decodeCp932(back.bytes) == decoded,
                     qPrintable(QString::number(x << 8 | y, 16)));
            ++duplicates;
        }
    }
    // Pins the exact number of pairs that re-encode to a different code, so a new or lost
    // substitution shows up.
    QCOMPARE(duplicates, 398);
}

// Whether decoding gives an escape, and the first byte that does: the
// decoder says, for every one- and two-byte code, each after runs of ASCII of
// every length up to 40 and before a pair that reads, so that the code falls
// on every place of a 16-byte piece.
void TestText::firstUnreadByteIsTheFirstEscape()
{
    // A slow reference that decodes the whole input, then walks the characters and adds up the
    // byte length of each one's own encoding, returning the byte offset of the first escape or -1.
    const auto firstEscape = [](QByteArrayView bytes) -> qsizetype {
        qsizetype at = 0;
        const QString decoded = decodeCp932(bytes);
        for (qsizetype i = 0; i < decoded.size(); ++i) {
            // Escapes are supplementary characters, so they are spotted by their high surrogate
            // and checked as a whole code point.
            if (decoded[i].isHighSurrogate() && text::isEscape(QChar::surrogateToUcs4(decoded[i], decoded[i + 1])))
                return at;
            // Each character stands for the bytes its code takes.
            at += text::encodeCp932(QStringView(decoded).sliced(i, 1)).bytes.size();
        }
        return -1;
    };
    int unread = 0;
    for (int x = 0; x < 0x100; ++x) {
        for (int y = 0; y < 0x100; ++y) {
            const char pair[2] = {static_cast<char>(x), static_cast<char>(y)};
            const QByteArrayView code(pair, 2);
            // The pair and its first byte alone are both checked, so a lead byte at the very end
            // is covered too.
            QCOMPARE(text::firstUnreadCp932Byte(code), firstEscape(code));
            QCOMPARE(text::firstUnreadCp932Byte(code.first(1)), firstEscape(code.first(1)));
            unread += text::firstUnreadCp932Byte(code) >= 0;
        }
    }
    // Bounds the count of pairs that do not read, so a decoder that escaped nothing or everything
    // could not pass by agreeing with itself.
    QVERIFY(unread > 10000 && unread < 60000);
    // A clean two-character tail, four bytes, that reads in any position.
    const QByteArray reads = encodeCp932(QStringLiteral("曹操")).bytes;
    for (const QByteArray& code : {QByteArray("\x82\xa0"), QByteArray("\x85\x40"), QByteArray("\xff"),
                                   QByteArray("\x88\x9f"), QByteArray("\xb1"), QByteArray("\x82")}) {
        for (int run = 0; run <= 40; ++run) {
            const QByteArray bytes = QByteArray(run, ' ') + code + reads;
            QCOMPARE(text::firstUnreadCp932Byte(bytes), firstEscape(bytes));
        }
    }
    // Runs of bytes that can each begin a character, 亜 being 88 9F, across
    // the 64 bytes looked at together: only every other one begins one.
    for (int run = 0; run <= 64; run += 3) {
        for (int count = 1; count <= 40; ++count) {
            QByteArray bytes = QByteArray(run, ' ');
            for (int k = 0; k < count; ++k)
                bytes += "\x88\x9f";
            // Tails: a byte that never leads, a lead byte left at the end, and a pair that reads
            // followed by a lone A0.
            for (const QByteArray& tail : {QByteArray("\x80"), QByteArray("\x88"), QByteArray("\x88\x40 \xa0")}) {
                QCOMPARE(text::firstUnreadCp932Byte(bytes + tail), firstEscape(bytes + tail));
                // Dropping the first byte shifts the pairing by one: with run 0, the input then
                // starts with a stray 9F and the pairs realign.
                QCOMPARE(text::firstUnreadCp932Byte(bytes.sliced(1) + tail), firstEscape(bytes.sliced(1) + tail));
            }
        }
    }
    // Pieces decoded one by one: a character cut at a piece's end does not
    // read, even where the whole would; a piece ends after byte 70 and 71.
    const quint64 ends[2] = {0, quint64(1) << 6 | quint64(1) << 7};
    // at is where the four bytes of 曹操 start, moved across both marked ends and the 64-byte
    // boundary.
    for (int at = 60; at <= 72; ++at) {
        const QByteArray bytes = QByteArray(at, ' ') + reads + QByteArray(10, ' ');
        // For example, at 68 the characters sit at 68–69 and 70–71, and the second is cut by the
        // end after byte 70, so 70 = at+2 is expected; at 70 the first character itself is cut.
        const qsizetype cut = at == 70 || at == 71 ? at : at == 68 || at == 69 ? at + 2 : -1;
        // Without piece ends the whole input reads, so nothing is unread.
        QCOMPARE(text::firstUnreadCp932Byte(bytes), -1);
        QCOMPARE(text::firstUnreadCp932Byte(bytes, ends), cut);
    }
}

void TestText::asStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    // What Linux input methods type, and what reads back once it is saved.
    QTest::newRow("wave dash") << QStringLiteral("184\u301c220") << QStringLiteral("184\uff5e220");
    QTest::newRow("minus sign") << QStringLiteral("\u2212") << QStringLiteral("\uff0d");
    QTest::newRow("em dash") << QStringLiteral("\u2014") << QStringLiteral("\u2015");
    QTest::newRow("double vertical line") << QStringLiteral("\u2016") << QStringLiteral("\u2225");
    QTest::newRow("cent, pound, not") << QStringLiteral("\u00a2\u00a3\u00ac") << QStringLiteral("\uffe0\uffe1\uffe2");
    QTest::newRow("yen sign") << QStringLiteral("\u00a5") << QStringLiteral("\\");
    QTest::newRow("overline") << QStringLiteral("\u203e") << QStringLiteral("~");
    // NEC/IBM duplicates read back as the same character.
    QTest::newRow("duplicate") << QStringLiteral("\u2252鄧") << QStringLiteral("\u2252鄧");
    QTest::newRow("plain text") << QStringLiteral("曹操 孟徳\u3000ｱa") << QStringLiteral("曹操 孟徳\u3000ｱa");
    QTest::newRow("line break") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb");
    QTest::newRow("escape") << escape(0x82) << escape(0x82);
    // What CP932 cannot hold stays as typed, so it finds nothing.
    QTest::newRow("lacking character") << QStringLiteral("刘\u301c") << QStringLiteral("刘\uff5e");
    QTest::newRow("pair") << QStringLiteral("\U0001F600\u00a5") << QStringLiteral("\U0001F600\\");
    QTest::newRow("lone surrogates") << units({0xDBAB, 0x3042, 0xDC00}) << units({0xDBAB, 0x3042, 0xDC00});
    QTest::newRow("empty") << QString() << QString();
}

void TestText::asStored()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // asStored gives the text as it would read back after saving.
    QCOMPARE(text::asStored(typed), stored);
    // Whatever encodes, encodes to the same bytes and decodes to the stored form.
    const text::Cp932Encoding encoded = encodeCp932(typed);
    if (encoded.ok()) {
        // The typed and stored forms encode to the same bytes, and those bytes decode to the
        // stored form.
        QCOMPARE(encodeCp932(stored).bytes, encoded.bytes);
        QCOMPARE(decodeCp932(encoded.bytes), stored);
    }
    // Storing is a fixed point: applying asStored to the stored form changes nothing.
    QCOMPARE(text::asStored(stored), stored);
}

void TestText::byteLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("full-width") << QStringLiteral("諸葛亮") << qsizetype(6);
    QTest::newRow("mixed") << QStringLiteral("あa ｱ") << qsizetype(5);
    QTest::newRow("full-width space") << QStringLiteral("\u3000") << qsizetype(2);
    QTest::newRow("line break") << QStringLiteral("一\r\n二") << qsizetype(6);
    QTest::newRow("escape counts 1") << escape(0x80) << qsizetype(1);
    QTest::newRow("wave dash") << QStringLiteral("\u301c") << qsizetype(2);
    QTest::newRow("unencodable") << QStringLiteral("刘備") << qsizetype(-1);
    QTest::newRow("lone high surrogate") << units({0xDBAB, 0x3042}) << qsizetype(-1);
    QTest::newRow("lone low surrogate") << units({u'あ', 0xDC41}) << qsizetype(-1);
}

void TestText::byteLength()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, expected);
    // bad receives the character that stops the count; its value is not checked here.
    char32_t bad = 0;
    QCOMPARE(text::ansiByteLength(text, &bad), expected);
    // bad is set exactly when the length is negative, so -1 always comes with a reason.
    QCOMPARE(bad != 0, expected < 0);
}

void TestText::trim_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half-width") << QStringLiteral("  曹操  ") << QStringLiteral("曹操");
    QTest::newRow("full-width") << QStringLiteral("\u3000曹 操\u3000 ") << QStringLiteral("曹 操");
    QTest::newRow("only spaces") << QStringLiteral(" \u3000 ") << QString();
    QTest::newRow("CR LF stays") << QStringLiteral(" a\r\n ") << QStringLiteral("a\r\n");
    QTest::newRow("tab and NUL stay") << QString::fromUtf16(u"\t a\0", 4) << QString::fromUtf16(u"\t a\0", 4);
}

void TestText::trim()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Only half-width and full-width spaces are stripped at both ends; inner spaces, tab, CR LF
    // and NUL stay.
    QCOMPARE(text::trimSpaces(text), expected);
}

// Q_OBJECT is declared in this .cpp, so the moc output is included here, after the main that runs
// the tests without a GUI.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
