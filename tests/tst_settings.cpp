/*
 * Tests the one-line colour setting: how its text parses to a colour or to no value, how the file
 * read at start-up reports what it found, and how a save replaces the file. Each case writes its
 * own file in a fresh temporary folder, then checks the file's bytes and the folder's listing, so
 * a failed or finished save must leave no stray file behind. readBackColour wraps readSettingsFile
 * the way start-up reads it, and colourNeedsWriting decides from that same read whether the colour
 * kept at the end must be saved.
 */
#include "core/settings.h"
#include "store/safefile.h"
#include "support/files.h"
#include "support/fsguard.h"

#include <QtTest>

using core::parseBackColour;
using core::writeBackColour;

namespace {

// The colour start-up reads from the file at path, and why a file was not read.
std::optional<qint32> readBackColour(const QString& path, store::Fault* fault = nullptr)
{
    // The fault is copied out only when a fault pointer is given and the file was not read, so
    // after a good read the caller's fault stays as it was.
    const core::SettingsFile found = core::readSettingsFile(path);
    if (fault && found.state != core::SettingsFile::State::Read)
        *fault = found.fault;
    return found.colour;
}

QStringList entries(const QString& dir)
{
    // Hidden and system entries are listed too, so a leftover whose name starts with a dot still
    // shows up.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void roundTrip();
    void missingFileReadsBlack();
    void writeKeepsOldFileOnFailure();
    void writeThroughSymlink();
    void whenTheEndWrites_data();
    void whenTheEndWrites();
};

void TestSettings::parse_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("colour"); // -1: no value, the colour stays

    QTest::newRow("as written") << QByteArray("12632256\r\n") << 12632256;
    QTest::newRow("no line break") << QByteArray("255") << 255;
    QTest::newRow("LF only") << QByteArray("65280\n") << 65280;
    QTest::newRow("spaces around") << QByteArray("  42 \r\n") << 42;
    QTest::newRow("first item of several") << QByteArray("7,8,9\r\n") << 7;
    QTest::newRow("only the first line") << QByteArray("1\r\n2\r\n") << 1;
    QTest::newRow("zero") << QByteArray("0\r\n") << 0;
    QTest::newRow("largest") << QByteArray("16777215") << 16777215;
    // An empty file, an empty first line, an empty first item or spaces alone all read as 0; only
    // text that is there but is not a number in range gives no value.
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("empty line") << QByteArray("\r\n123\r\n") << 0;
    QTest::newRow("empty first item") << QByteArray(",123") << 0;
    QTest::newRow("spaces only") << QByteArray("   \r\n") << 0;
    // 16777215 is the largest value taken; one more, a sign, a point, trailing letters or a number
    // too long for 64 bits all leave the colour as it was.
    QTest::newRow("too large") << QByteArray("16777216") << -1;
    QTest::newRow("negative") << QByteArray("-1") << -1;
    QTest::newRow("letters") << QByteArray("white") << -1;
    QTest::newRow("fraction") << QByteArray("1.5") << -1;
    QTest::newRow("number then letters") << QByteArray("12ab") << -1;
    QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999999") << -1;
    // The literal is split so the 2 is not read into the \0 escape, and the size 3 keeps the NUL
    // inside the array; parsing stops at the NUL and gives 1.
    QTest::newRow("NUL ends the number") << QByteArray("1\0"
                                                       "2",
                                                       3)
                                         << 1;
}

void TestSettings::parse()
{
    QFETCH(QByteArray, content);
    QFETCH(int, colour);
    // value_or(-1) folds an empty optional into the table's -1, so one column covers both
    // outcomes.
    const std::optional<qint32> parsed = parseBackColour(content);
    QCOMPARE(parsed.value_or(-1), colour);

    // The file gives what its content gives.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settei.txt"));
    QVERIFY(writeBytes(path, content));
    QCOMPARE(readBackColour(path).value_or(-1), colour);
}

void TestSettings::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settei.txt"));
    QVERIFY(writeBytes(path, "1\r\n"));
    store::Fault fault;
    // The file already holds 1, so the save must replace existing content rather than make a new
    // file.
    QVERIFY(writeBackColour(path, 8421504, &fault));
    // A saved colour is its decimal digits followed by CR LF.
    QCOMPARE(readBytes(path), QByteArray("8421504\r\n"));
    QCOMPARE(readBackColour(path, &fault), 8421504);
    // Only the settings file is left: the save's temporary file is gone.
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("settei.txt")});
}

void TestSettings::missingFileReadsBlack()
{
    QTemporaryDir dir;
    store::Fault fault;
    // A missing file reads as 0 and reports ENOENT as its fault.
    QCOMPARE(readBackColour(dir.filePath(QStringLiteral("settei.txt")), &fault), 0);
    QCOMPARE(fault, store::Fault::system(ENOENT));
    QVERIFY(entries(dir.path()).isEmpty()); // reading makes no file
}

// A colour that cannot be saved leaves the old one, never an empty file.
void TestSettings::writeKeepsOldFileOnFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settei.txt"));
    QVERIFY(writeBytes(path, "255\r\n"));
    {
        // The guard lives only in this block, so the checks after it run once it is gone.
        ReadOnlyGuard guard(dir.path());
        QVERIFY(guard.ok());
        store::Fault fault;
        QVERIFY(!writeBackColour(path, 65535, &fault));
        QCOMPARE(fault.kind, store::Fault::Kind::System);
    }
    QCOMPARE(readBytes(path), QByteArray("255\r\n"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("settei.txt")});

    FullDisk disk;
    // Without a small full file system the rest is skipped; the read-only case above has already
    // run.
    if (!disk.ok())
        QSKIP("needs root to mount a small tmpfs");
    const QString full = disk.path() + QStringLiteral("/settei.txt");
    QVERIFY(writeBytes(full, "255\r\n"));
    QVERIFY(disk.fill());
    // The old file is on the full disk already, but its replacement cannot be written, so the old
    // bytes stay and still read as 255.
    QVERIFY(!writeBackColour(full, 65535));
    QCOMPARE(readBytes(full), QByteArray("255\r\n"));
    QCOMPARE(readBackColour(full), 255);
}

void TestSettings::writeThroughSymlink()
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("colour.txt"));
    const QString link = dir.filePath(QStringLiteral("settei.txt"));
    QVERIFY(writeBytes(real, "1\r\n"));
    QVERIFY(QFile::link(real, link));
    // A link in the same folder is written through: the link stays a link and its target gets the
    // new colour.
    QVERIFY(writeBackColour(link, 2));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(real), QByteArray("2\r\n"));
    QCOMPARE(readBackColour(link), 2);

    // A link to a file in another folder is read, and never written.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("colour.txt"));
    QVERIFY(writeBytes(outside, "3\r\n"));
    // The link is pointed at a file in a second temporary folder.
    QVERIFY(QFile::remove(link) && QFile::link(outside, link));
    QCOMPARE(readBackColour(link), 3);
    QVERIFY(!writeBackColour(link, 4));
    QCOMPARE(readBytes(outside), QByteArray("3\r\n"));
    QVERIFY(QFileInfo(link).isSymLink());
}

// Whatever else can stand at the name is read as tst_nonregular shows.
void TestSettings::whenTheEndWrites_data()
{
    QTest::addColumn<QString>("kind"); // what stands at the name
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("colour"); // the colour at the end
    QTest::addColumn<bool>("writes");

    using State = core::SettingsFile::State;
    const QString file = QStringLiteral("file");
    // No file means Missing, and the colour is written even when it is the 0 that a missing file
    // reads as.
    QTest::newRow("no file") << QStringLiteral("none") << QByteArray() << int(State::Missing) << 0 << true;
    QTest::newRow("same bytes") << file << QByteArray("4210752\r\n") << int(State::Read) << 4210752 << false;
    // The same colour in other text, here without CR LF, needs no write: colours are compared, not
    // bytes.
    QTest::newRow("same colour") << file << QByteArray("4210752") << int(State::Read) << 4210752 << false;
    QTest::newRow("empty reads black") << file << QByteArray() << int(State::Read) << 0 << false;
    QTest::newRow("other colour") << file << QByteArray("255\r\n") << int(State::Read) << 4210752 << true;
    // A file that was read but held no colour is written, so the next read finds the colour kept
    // at the end.
    QTest::newRow("no colour") << file << QByteArray("abc") << int(State::Read) << 4210752 << true;
}

void TestSettings::whenTheEndWrites()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, state);
    QFETCH(int, colour);
    QFETCH(bool, writes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settei.txt"));
    // For the none row nothing is made, so the read finds no file.
    if (kind == u"file")
        QVERIFY(writeBytes(path, content));
    const core::SettingsFile found = core::readSettingsFile(path);
    QCOMPARE(int(found.state), state);
    // A fault is reported exactly when the file was not read.
    QCOMPARE(found.fault.isNone(), found.state == core::SettingsFile::State::Read);
    QCOMPARE(core::colourNeedsWriting(found, colour), writes);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
