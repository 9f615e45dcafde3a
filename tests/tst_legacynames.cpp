/*
 * Checks that row files kept under legacy native names, whose bytes are not UTF-8, are found, read
 * and moved to their proper names. Each test gets a fresh temporary directory from init. Files are
 * made and read through raw POSIX calls on byte paths, because Qt's QString paths cannot reach
 * those names. The tests cover how rowFileNames classifies an index, what adoptLegacyRowFileNames
 * renames or leaves and reports, renameNoReplace's refusal to overwrite, directories not counting
 * as row files, holdsRowFile, and how readRegularFile reports a missing file.
 */
#include "store/legacynames.h"
#include "store/rowfiles.h"
#include "store/safefile.h"

#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes bytes under a raw native name, as an unpacked Windows archive leaves it.
void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    // O_TRUNC makes a second write under the same name replace the earlier bytes rather than
    // append to them.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    // One write call must store every byte; a short write counts as a failure.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

QByteArray readRaw(const QByteArray& path)
{
    return store::readRegularFile(path).value_or(QByteArray("<none>"));
}

// For names that Qt can encode, this gives the native byte path that the raw calls take.
QByteArray nativePath(const QDir& dir, const QString& name)
{
    return QFile::encodeName(dir.filePath(name));
}

} // namespace

class TestLegacyNames : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void namesAreTheCp932Bytes();
    void oldNamesGetTheirProperOnes();
    void bothNamesAreLeftAlone();
    void renameNeverReplaces();
    void onlyRegularFilesCount();
    void holdsRowFileSeesEitherName();
    void readingAMissingFileSaysSo();

private:
    // Made anew by init and dropped in cleanup, so no test sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLegacyNames::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// QDir cannot remove names that are not UTF-8: those go by their raw names.
void TestLegacyNames::cleanup()
{
    const QDir dir(m_dir->path());
    // Both unlink and rmdir are tried, because onlyRegularFilesCount leaves a directory under a
    // legacy name. Errors for names that were never made are ignored.
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QByteArray legacy = store::legacyRowFileNativePath(dir, i);
        ::unlink(legacy.constData());
        ::rmdir(legacy.constData());
    }
    // The legacy names are removed first, so that the temporary directory can delete what remains.
    m_dir.reset();
}

void TestLegacyNames::namesAreTheCp932Bytes()
{
    QCOMPARE(store::legacyRowFileName(0), QByteArray("\x82\xA0\x8D\x73.txt"));
    QCOMPARE(store::legacyRowFileName(1), QByteArray("\x82\xA9.txt"));
    for (int i = 0; i < store::kRowFileCount; ++i) {
        // Not UTF-8: Qt could not have opened them under these names.
        QVERIFY(QString::fromUtf8(store::legacyRowFileName(i)).contains(QChar::ReplacementCharacter));
    }
}

void TestLegacyNames::oldNamesGetTheirProperOnes()
{
    const QDir dir(m_dir->path());
    writeRaw(store::legacyRowFileNativePath(dir, 0), "records of a");
    // The explicit length of 15 keeps the embedded zero and 0xFF bytes, so the rename is shown to
    // carry the contents byte for byte.
    writeRaw(store::legacyRowFileNativePath(dir, 7), QByteArray("records of ha\0\xFF", 15));
    QCOMPARE(store::rowFileNames(dir, 0), store::RowFileNames::Legacy);
    // While only the legacy name exists, the native path for index 0 resolves to that name.
    QCOMPARE(store::rowFileNativePath(dir, 0), store::legacyRowFileNativePath(dir, 0));

    const store::LegacyNameReport report = store::adoptLegacyRowFileNames(dir);
    // Renamed files are reported by proper name, in index order: 0, then 7.
    QCOMPARE(report.renamed, QStringList({store::rowFileName(0), store::rowFileName(7)}));
    QVERIFY(report.bothNames.isEmpty());
    QVERIFY(report.failed.isEmpty());
    QCOMPARE(readRaw(nativePath(dir, store::rowFileName(0))), QByteArray("records of a"));
    QCOMPARE(readRaw(nativePath(dir, store::rowFileName(7))), QByteArray("records of ha\0\xFF", 15));
    QCOMPARE(store::rowFileNames(dir, 0), store::RowFileNames::Proper);
    // A result of -1 shows the legacy name is gone: the file was moved, not copied.
    QCOMPARE(::access(store::legacyRowFileNativePath(dir, 0).constData(), F_OK), -1);

    // A second start finds nothing to do.
    QVERIFY(store::adoptLegacyRowFileNames(dir).isEmpty());
}

void TestLegacyNames::bothNamesAreLeftAlone()
{
    const QDir dir(m_dir->path());
    writeRaw(store::legacyRowFileNativePath(dir, 2), "old");
    writeRaw(nativePath(dir, store::rowFileName(2)), "new");
    QCOMPARE(store::rowFileNames(dir, 2), store::RowFileNames::Both);

    const store::LegacyNameReport report = store::adoptLegacyRowFileNames(dir);
    // When both names exist, neither file is touched and the proper name goes into bothNames.
    QCOMPARE(report.bothNames, QStringList({store::rowFileName(2)}));
    QVERIFY(report.renamed.isEmpty());
    QCOMPARE(readRaw(store::legacyRowFileNativePath(dir, 2)), QByteArray("old"));
    QCOMPARE(readRaw(nativePath(dir, store::rowFileName(2))), QByteArray("new"));
}

// Even when the proper name appears after the check, the rename does not
// write over it.
void TestLegacyNames::renameNeverReplaces()
{
    const QDir dir(m_dir->path());
    const QByteArray from = store::legacyRowFileNativePath(dir, 5);
    const QByteArray to = nativePath(dir, store::rowFileName(5));
    writeRaw(from, "old");
    writeRaw(to, "new");
    // The errno value is returned directly: EEXIST while the target exists, and 0 once it is gone.
    QCOMPARE(store::renameNoReplace(from, to), EEXIST);
    QCOMPARE(readRaw(from), QByteArray("old"));
    QCOMPARE(readRaw(to), QByteArray("new"));
    QVERIFY(::unlink(to.constData()) == 0);
    QCOMPARE(store::renameNoReplace(from, to), 0);
    QCOMPARE(readRaw(to), QByteArray("old"));
}

void TestLegacyNames::onlyRegularFilesCount()
{
    const QDir dir(m_dir->path());
    // The legacy name holds a directory, not a regular file.
    QCOMPARE(::mkdir(store::legacyRowFileNativePath(dir, 3).constData(), 0755), 0);
    QCOMPARE(store::rowFileNames(dir, 3), store::RowFileNames::None);
    QVERIFY(store::adoptLegacyRowFileNames(dir).isEmpty());
    // A directory under the legacy name must not be moved to the proper name.
    QVERIFY(!QFileInfo::exists(dir.filePath(store::rowFileName(3))));
}

void TestLegacyNames::holdsRowFileSeesEitherName()
{
    const QDir dir(m_dir->path());
    QVERIFY(!store::holdsRowFile(dir));
    // An empty file is enough; only its existence under either name matters.
    writeRaw(store::legacyRowFileNativePath(dir, 9), "");
    QVERIFY(store::holdsRowFile(dir));
    ::unlink(store::legacyRowFileNativePath(dir, 9).constData());
    writeRaw(nativePath(dir, store::rowFileName(9)), "");
    QVERIFY(store::holdsRowFile(dir));
}

// A name where nothing is reads as missing; what is there and no regular
// file is refused as tst_nonregular shows.
void TestLegacyNames::readingAMissingFileSaysSo()
{
    const QDir dir(m_dir->path());
    store::Fault fault;
    QVERIFY(!store::readRegularFile(nativePath(dir, QStringLiteral("missing")), &fault));
    // A missing file is reported as a system fault that carries ENOENT.
    QCOMPARE(fault, store::Fault::system(ENOENT));
}

QTEST_GUILESS_MAIN(TestLegacyNames)
#include "tst_legacynames.moc"
