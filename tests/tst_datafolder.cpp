// Everything before the window: which folder, one Velunka per folder, old
// row file names, and the sample in a new per-user folder.

#include "core/datafolder.h"
#include "faults/watchdog.h"
#include "store/history.h"
#include "store/importnote.h"
#include "store/legacynames.h"
#include "store/rowedit.h"
#include "store/rowfiles.h"
#include "store/safefile.h"
#include "support/fsguard.h"
#include "support/windowfixture.h"
#include "window/app.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

QByteArray sample(int rowFile)
{
    return readBytes(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(rowFile));
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

// Every name and every byte in a folder (the lock file aside, whose content
// its holder writes).
QMap<QString, QByteArray> snapshot(const QDir& dir)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        files.insert(info.fileName(),
                     info.fileName() == core::kLockFileName ? QByteArray("lock") : readBytes(info.filePath()));
    }
    return files;
}

void fillWithSample(const QDir& dir)
{
    for (int i = 0; i < store::kRowFileCount; ++i)
        write(dir.filePath(store::rowFileName(i)), sample(i));
}

void removeLegacyNames(const QDir& dir)
{
    for (int i = 0; i < store::kRowFileCount; ++i)
        ::unlink(store::legacyRowFileNativePath(dir, i).constData());
}

// Puts at path what a row of lockFileLeftOrInTheWay names. False when this
// machine cannot make it.
bool putLockFile(const QString& kind, const QString& path, const QString& outside)
{
    if (kind == u"symlink to a 2 GB file") {
        const QString target = outside + QStringLiteral("/big");
        QFile big(target);
        return big.open(QIODevice::WriteOnly) && big.resize(qint64(2) << 30) && QFile::link(target, path);
    }
    // A regular file as a power cut, another program or another machine leaves it.
    const QByteArray content = kind == u"empty"     ? QByteArray()
                               : kind == u"garbage" ? QByteArray("\x82\xa0\xff\x00 not a number\n", 19)
                                                    : QByteArray("1\nvelunka\nanother-host.example\n");
    write(path, content);
    return QFileInfo(path).size() == content.size();
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void readOnlyFolderBrowsesAndOffersNoWrites_data();
    void readOnlyFolderBrowsesAndOffersNoWrites();
    void noRoomForTheLockFile_data();
    void noRoomForTheLockFile();
    void userFolderFollowsXdg();
    void chooseFolder_data();
    void chooseFolder();
    void firstUseSeedsTheUserFolder();
    void aUsedUserFolderIsNotSeeded();
    void missingFolderIsRefused();
    void fileInsteadOfFolderIsRefused();
    void unwritableFolderOpensReadOnly();
    void secondCopyIsRefusedWhileTheFirstRuns();
    void lockFileLeftOrInTheWay_data();
    void lockFileLeftOrInTheWay();
    void lockHeldByAnyProcessUntilItEnds();
    void oldRowFileNamesAreRenamedAndTheirPersonsShow();
    void bothNamesAreReportedAndLeftAlone();
    void unfinishedImportIsToldAtStart();

private:
    std::unique_ptr<QTemporaryDir> m_home;
    DialogLog m_log;
};

void TestDataFolder::initTestCase()
{
    window::setUpApplication(*qApp);
}

void TestDataFolder::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home->filePath(QStringLiteral("share"))));
    m_log.clear();
}

void TestDataFolder::cleanup()
{
    removeLegacyNames(QDir(m_home->path()));
    m_home.reset();
}

void TestDataFolder::userFolderFollowsXdg()
{
    QCOMPARE(core::userDataFolder(), m_home->filePath(QStringLiteral("share/velunka")));
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_HOME");
    QCOMPARE(core::userDataFolder(), QDir::homePath() + QStringLiteral("/.local/share/velunka"));
    qputenv("XDG_DATA_HOME", saved);
}

void TestDataFolder::chooseFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("currentHolds"); // a file name, "legacy" or nothing
    QTest::addColumn<QString>("chosen");       // "given", "current" or "user"
    QTest::newRow("given") << QStringLiteral("given") << QString() << QStringLiteral("given");
    QTest::newRow("given beats a used current folder")
        << QStringLiteral("given") << store::rowFileName(0) << QStringLiteral("given");
    QTest::newRow("current with a row file") << QString() << store::rowFileName(9) << QStringLiteral("current");
    QTest::newRow("current with an old name") << QString() << QStringLiteral("legacy") << QStringLiteral("current");
    QTest::newRow("current with settei.txt") << QString() << QStringLiteral("settei.txt") << QStringLiteral("current");
    QTest::newRow("current with other files") << QString() << QStringLiteral("notes.txt") << QStringLiteral("user");
    QTest::newRow("empty current") << QString() << QString() << QStringLiteral("user");
}

void TestDataFolder::chooseFolder()
{
    QFETCH(QString, given);
    QFETCH(QString, currentHolds);
    QFETCH(QString, chosen);
    const QDir current(m_home->path());
    if (currentHolds == u"legacy")
        writeRaw(store::legacyRowFileNativePath(current, 2), "");
    else if (!currentHolds.isEmpty())
        write(current.filePath(currentHolds), "");
    const QString givenPath = given.isEmpty() ? QString() : m_home->filePath(given);
    const core::FolderChoice choice = core::chooseDataFolder(givenPath, current);
    const QString expected = chosen == u"given"     ? givenPath
                             : chosen == u"current" ? current.absolutePath()
                                                    : core::userDataFolder();
    QCOMPARE(choice.path, expected);
    QCOMPARE(choice.perUser, chosen == u"user");
}

void TestDataFolder::firstUseSeedsTheUserFolder()
{
    const QDir current(m_home->path());
    RecordingMessages messages(&m_log);
    {
        const auto folder = core::openDataFolder(QString(), current, messages);
        QVERIFY(folder);
        QCOMPARE(folder->dir.absolutePath(), core::userDataFolder());
        QVERIFY(m_log.shown.isEmpty());
        for (int i = 0; i < store::kRowFileCount; ++i)
            QCOMPARE(readBytes(folder->dir.filePath(store::rowFileName(i))), sample(i));
        QVERIFY(QFileInfo::exists(folder->dir.filePath(core::kLockFileName)));
    }
    // The lock goes with the folder object; its file stays for the next start.
    QVERIFY(QFileInfo(QDir(core::userDataFolder()).filePath(core::kLockFileName)).isFile());
}

// Seeding never writes over what the user has, nor into a folder in use.
void TestDataFolder::aUsedUserFolderIsNotSeeded()
{
    const QDir user(core::userDataFolder());
    QVERIFY(QDir().mkpath(user.path()));
    write(user.filePath(QStringLiteral("settei.txt")), "255\r\n");
    RecordingMessages messages(&m_log);
    const auto folder = core::openDataFolder(QString(), QDir(m_home->path()), messages);
    QVERIFY(folder);
    QCOMPARE(snapshot(user).keys(), (QStringList{core::kLockFileName, QStringLiteral("settei.txt")}));

    write(user.filePath(store::rowFileName(4)), "mine");
    const std::optional<core::Problem> refused = core::seedSampleData(user);
    QVERIFY(refused);
    QVERIFY2(refused->text().contains(store::rowFileName(4)), qPrintable(refused->text()));
    QCOMPARE(readBytes(user.filePath(store::rowFileName(4))), QByteArray("mine"));
    // All or nothing: the files written before the refusal are gone again.
    for (int i = 0; i < 4; ++i)
        QVERIFY(!QFileInfo::exists(user.filePath(store::rowFileName(i))));
}

void TestDataFolder::missingFolderIsRefused()
{
    const QString missing = m_home->filePath(QStringLiteral("nowhere"));
    RecordingMessages messages(&m_log);
    QVERIFY(!core::openDataFolder(missing, QDir(m_home->path()), messages));
    QCOMPARE(m_log.shown.size(), 1);
    QVERIFY(m_log.shown[0].text.contains(missing));
    QVERIFY(m_log.shown[0].text.contains(u"ありません"));
    QCOMPARE(m_log.shown[0].icon, QMessageBox::Critical);
    QVERIFY(!QFileInfo::exists(missing));
}

void TestDataFolder::fileInsteadOfFolderIsRefused()
{
    const QString file = m_home->filePath(QStringLiteral("a-file"));
    write(file, "x");
    RecordingMessages messages(&m_log);
    QVERIFY(!core::openDataFolder(file, QDir(m_home->path()), messages));
    QCOMPARE(m_log.shown.size(), 1);
    QVERIFY(m_log.shown[0].text.contains(u"フォルダーではありません"));
}

// Nobody may write the folder, so no other copy can either: it opens
// without a lock and without a word, for browsing, and nothing in it changes.
void TestDataFolder::unwritableFolderOpensReadOnly()
{
    const QDir dir(m_home->filePath(QStringLiteral("ro")));
    QVERIFY(QDir().mkpath(dir.path()));
    fillWithSample(dir);
    const auto before = snapshot(dir);
    {
        ReadOnlyGuard guard(dir.path());
        if (!guard.ok())
            QSKIP("cannot make a folder unwritable here");
        RecordingMessages messages(&m_log);
        const std::optional<core::OpenedFolder> opened =
            core::openDataFolder(dir.path(), QDir(m_home->path()), messages);
        QVERIFY(opened);
        QVERIFY(opened->readOnly);
        QVERIFY(!opened->lock);
    }
    QCOMPARE(m_log.shown.size(), 0);
    QCOMPARE(snapshot(dir), before);
}

// A real second process: the program itself, running on the folder.
void TestDataFolder::secondCopyIsRefusedWhileTheFirstRuns()
{
    const QDir dir(m_home->filePath(QStringLiteral("data")));
    QVERIFY(QDir().mkpath(dir.path()));
    fillWithSample(dir);
    write(dir.filePath(QStringLiteral("settei.txt")), "4210752\r\n");
    // Left by a save that was killed: the first copy clears it as it starts.
    const QString left = dir.filePath(QStringLiteral(".か.txt.velunka-0ld0ne"));
    write(left, sample(1));

    QProcess first;
    first.start(QStringLiteral(VELUNKA_BIN), {dir.path()});
    QVERIFY(first.waitForStarted());
    const QString lockPath = dir.filePath(core::kLockFileName);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(lockPath).size() > 0 && !QFileInfo::exists(left), 60000);
    // As if the first copy were saving あ行.txt right now: a refused start
    // must leave its temporary file alone.
    const QString saving = dir.filePath(QStringLiteral(".あ行.txt.velunka-Ab3dE9"));
    write(saving, sample(0));
    const auto before = snapshot(dir);

    RecordingMessages messages(&m_log);
    QVERIFY(!core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
    QCOMPARE(m_log.shown.size(), 1);
    QVERIFY2(m_log.shown[0].text.contains(u"ほかの Velunka で既に開いています"), qPrintable(m_log.shown[0].text));
    QCOMPARE(snapshot(dir), before);

    // However old the lock looks, a live holder keeps it.
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    lock.close();
    QVERIFY(!core::openDataFolder(dir.path(), QDir(m_home->path()), messages));

    // Nor does import write under it.
    QProcess importer;
    importer.start(QStringLiteral(VELUNKA_BIN), {QStringLiteral("import"), QStringLiteral("--force"),
                                                 QStringLiteral(SAMPLE_DIR "/persons.tsv"), dir.path()});
    QVERIFY(importer.waitForFinished(60000));
    QCOMPARE(importer.exitCode(), 1);
    QVERIFY(QString::fromUtf8(importer.readAllStandardError()).contains(u"ほかの Velunka"));
    QCOMPARE(snapshot(dir), before);

    // A holder killed outright leaves its lock behind; the next start takes it over.
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(60000));
    QVERIFY(QFileInfo::exists(lockPath));
    m_log.clear();
    const auto folder = core::openDataFolder(dir.path(), QDir(m_home->path()), messages);
    QVERIFY(folder);
    QVERIFY(m_log.shown.isEmpty());
    QVERIFY(folder->lock->isLocked());
    // What the killed copy was saving is cleared; its row files stay.
    QVERIFY(!QFileInfo::exists(saving));
    for (int i = 0; i < store::kRowFileCount; ++i)
        QCOMPARE(readBytes(dir.filePath(store::rowFileName(i))), sample(i));
}

void TestDataFolder::lockFileLeftOrInTheWay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    for (const char* kind : {"empty", "garbage", "from another host"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << true;
    // Whatever else is no regular file is refused as tst_nonregular shows; a
    // link to a large file stays here, as reading it would cost its size.
    QTest::newRow("symlink to a 2 GB file") << QStringLiteral("symlink to a 2 GB file") << false;
}

// What stands at the lock file's name is never read nor waited on: a regular
// file is locked whatever it holds, anything else is refused by its name,
// by the window's start-up and by import alike.
void TestDataFolder::lockFileLeftOrInTheWay()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    const QDir dir(m_home->filePath(QStringLiteral("data")));
    QVERIFY(QDir().mkpath(dir.path()));
    const QString lockPath = dir.filePath(core::kLockFileName);
    if (!putLockFile(kind, lockPath, m_home->path()))
        QSKIP("cannot make that here");
    const auto before = snapshot(dir);

    // The window's start-up.
    {
        std::optional<Watchdog> watchdog(std::in_place, 30);
        RecordingMessages messages(&m_log);
        const auto folder = core::openDataFolder(dir.path(), QDir(m_home->path()), messages);
        watchdog.reset();
        QCOMPARE(bool(folder), opens);
        if (opens) {
            QVERIFY(m_log.shown.isEmpty());
            QVERIFY(folder->lock->isLocked());
        } else {
            QCOMPARE(m_log.shown.size(), 1);
            const QString text = m_log.shown[0].text;
            QVERIFY2(text.contains(QDir::toNativeSeparators(lockPath)) && text.contains(u"取り除いて"),
                     qPrintable(text));
            QCOMPARE(m_log.shown[0].icon, QMessageBox::Critical);
            QCOMPARE(snapshot(dir), before);
        }
    }
    if (opens) {
        QVERIFY(QFileInfo(lockPath).isFile()); // kept by its holder, as a plain file
        QVERIFY(QFile::remove(lockPath) && putLockFile(kind, lockPath, m_home->path()));
    }

    // import, as its own process.
    QProcess importer;
    importer.start(QStringLiteral(VELUNKA_BIN),
                   {QStringLiteral("import"), QStringLiteral(SAMPLE_DIR "/persons.tsv"), dir.path()});
    const bool ended = importer.waitForFinished(30000);
    if (!ended) {
        importer.kill();
        importer.waitForFinished();
    }
    QVERIFY2(ended, "import waited for ever");
    const QString said = QString::fromUtf8(importer.readAllStandardError());
    QCOMPARE(importer.exitCode(), opens ? 0 : 1);
    if (opens) {
        QCOMPARE(readBytes(dir.filePath(store::rowFileName(0))), sample(0));
        QVERIFY(QFileInfo(lockPath).isFile());
    } else {
        QVERIFY2(said.contains(QDir::toNativeSeparators(lockPath)) && said.contains(u"取り除いて"), qPrintable(said));
        QCOMPARE(snapshot(dir), before);
        // What stands there stays as it was.
        QCOMPARE(QFileInfo(lockPath).isSymLink(), kind.contains(u"symlink"));
        if (kind == u"symlink to a 2 GB file")
            QCOMPARE(QFileInfo(m_home->filePath(QStringLiteral("big"))).size(), qint64(2) << 30);
    }
}

// Any live holder keeps the folder: another program holding the kernel's lock
// on a lock file that is not this program's, or a second lock taken in this
// very process. When the holder goes, the folder can be taken.
void TestDataFolder::lockHeldByAnyProcessUntilItEnds()
{
    const QDir dir(m_home->filePath(QStringLiteral("data")));
    QVERIFY(QDir().mkpath(dir.path()));
    const QString lockPath = dir.filePath(core::kLockFileName);
    write(lockPath, "not a process number");

    // A shell that opens the file, has flock(1) lock it and becomes a sleep
    // that keeps it open: the lock lives as long as that process.
    QProcess holder;
    holder.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                          QStringLiteral("exec 9<>\"$0\" && flock --exclusive 9 && echo locked && "
                                                         "exec sleep 600"),
                                          lockPath});
    if (!holder.waitForStarted() || !holder.waitForReadyRead(30000))
        QSKIP("needs bash and flock(1)");
    QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));
    RecordingMessages messages(&m_log);
    QVERIFY(!core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
    QCOMPARE(m_log.shown.size(), 1);
    QVERIFY(m_log.shown[0].text.contains(u"ほかの Velunka で既に開いています"));
    QCOMPARE(readBytes(lockPath), QByteArray("not a process number"));
    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(60000));
    m_log.clear();
    auto folder = core::openDataFolder(dir.path(), QDir(m_home->path()), messages);
    QVERIFY(folder);
    QVERIFY(m_log.shown.isEmpty());

    // A second lock in this process, through a file opened anew, is refused
    // as another Velunka's.
    QVERIFY(!core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
    QCOMPARE(m_log.shown.size(), 1);
    QVERIFY(m_log.shown[0].text.contains(u"ほかの Velunka で既に開いています"));
    folder.reset();
    QVERIFY(QFileInfo::exists(lockPath));
    QVERIFY(core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
}

void TestDataFolder::oldRowFileNamesAreRenamedAndTheirPersonsShow()
{
    const QDir dir(m_home->filePath(QStringLiteral("archive")));
    QVERIFY(QDir().mkpath(dir.path()));
    writeRaw(store::legacyRowFileNativePath(dir, 0), sample(0));
    writeRaw(store::legacyRowFileNativePath(dir, 6), sample(6));

    RecordingMessages messages(&m_log);
    const auto folder = core::openDataFolder(dir.path(), QDir(m_home->path()), messages);
    QVERIFY(folder);
    QCOMPARE(m_log.shown.size(), 1);
    const QString text = m_log.shown[0].text;
    QVERIFY2(text.contains(store::rowFileName(0)) && text.contains(store::rowFileName(6)), qPrintable(text));
    QVERIFY(!text.contains(store::rowFileName(1)));
    QCOMPARE(m_log.shown[0].icon, QMessageBox::Information);
    QCOMPARE(readBytes(dir.filePath(store::rowFileName(0))), sample(0));
    QCOMPARE(readBytes(dir.filePath(store::rowFileName(6))), sample(6));

    // The window then lists the persons of あ行.txt.
    m_log.clear();
    const auto w = openWindow(folder->dir, &m_log);
    auto* list1 = w->findChild<QListView*>(QStringLiteral("List1"));
    QVERIFY(list1);
    QVERIFY(entries(list1).size() >= 4);
    QVERIFY(m_log.shown.isEmpty());
}

void TestDataFolder::bothNamesAreReportedAndLeftAlone()
{
    const QDir dir(m_home->filePath(QStringLiteral("both")));
    QVERIFY(QDir().mkpath(dir.path()));
    writeRaw(store::legacyRowFileNativePath(dir, 3), "old persons");
    write(dir.filePath(store::rowFileName(3)), "new persons");
    RecordingMessages messages(&m_log);
    QVERIFY(core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].icon, QMessageBox::Warning);
    QVERIFY(m_log.shown[0].text.contains(store::rowFileName(3)));
    QCOMPARE(readBytes(dir.filePath(store::rowFileName(3))), QByteArray("new persons"));
    QCOMPARE(store::readRegularFile(store::legacyRowFileNativePath(dir, 3)), QByteArray("old persons"));
    removeLegacyNames(dir);
}

void TestDataFolder::readOnlyFolderBrowsesAndOffersNoWrites_data()
{
    QTest::addColumn<bool>("mount");
    QTest::newRow("read-only mount") << true;
    QTest::newRow("folder without write permission") << false;
}

// An archive copy, a CD or a read-only mount, with only one of its row files:
// the window says once, as it opens, that the folder is read-only and what
// still works. A row file that is not there is an empty row, said nowhere:
// not as the window opens, not on its row button, not by a search. The rows
// list, a card shows and a search finds, but no button starts a write that
// would be refused and the card takes no typing; the end writes nothing.
void TestDataFolder::readOnlyFolderBrowsesAndOffersNoWrites()
{
    QFETCH(bool, mount);
    std::optional<ReadOnlyMount> disk;
    QString folder = m_home->filePath(QStringLiteral("archive"));
    if (mount) {
        disk.emplace();
        if (!disk->ok())
            QSKIP("needs root to mount a tmpfs");
        folder = disk->path();
    }
    const QDir dir(folder);
    QVERIFY(QDir().mkpath(folder));
    const QByteArray ka =
        writeRowFile(dir, QStringLiteral("か.txt"),
                     {person(QStringLiteral("韓信"), {{store::Field::Yomi, QStringLiteral("かんしん")}}),
                      person(QStringLiteral("関羽"))});
    std::optional<ReadOnlyGuard> guard;
    if (mount) {
        QVERIFY(disk->makeReadOnly());
    } else {
        guard.emplace(folder);
        if (!guard->ok())
            QSKIP("cannot make a folder unwritable here");
    }
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    RecordingMessages messages(&m_log);
    const std::optional<core::OpenedFolder> opened = core::openDataFolder(folder, QDir(m_home->path()), messages);
    QVERIFY(opened && opened->readOnly);
    QVERIFY(m_log.shown.isEmpty());
    {
        auto w = openWindow(dir, &m_log); // あ行.txt is not there
        w->setFolderReadOnly(opened->whyReadOnly);
        QCOMPARE(m_log.shown.size(), 1);
        const QString said = m_log.shown[0].text;
        // As root the folder without permission is immutable: EPERM, worded as EACCES is.
        QCOMPARE(opened->whyReadOnly.error, mount ? EROFS : ::geteuid() == 0 ? EPERM : EACCES);
        QVERIFY2(said.contains(core::displayPath(folder)) && said.contains(core::reasonText(opened->whyReadOnly)) &&
                     said.contains(QStringLiteral("読み取り専用で開きました")) &&
                     said.contains(QStringLiteral("登録・上書・削除はできません")),
                 qPrintable(said));
        QCOMPARE(m_log.shown[0].icon, QMessageBox::Information);
        QVERIFY2(w->windowTitle().contains(QStringLiteral("読み取り専用")), qPrintable(w->windowTitle()));
        m_log.clear();

        const auto editing = [&] {
            QString state;
            for (const char* name : {"Command1", "Command15", "Command13", "Command14"})
                state += child<QPushButton>(w.get(), name)->isEnabled() ? u'1' : u'0';
            return state;
        };
        auto* list = child<QListView>(w.get(), "List1");
        QCOMPARE(entries(list).size(), 0);
        QCOMPARE(editing(), QStringLiteral("0000"));                                // an empty row offers no first card
        QTest::mouseClick(child<QPushButton>(w.get(), "Command4"), Qt::LeftButton); // きこ.txt, not there
        QCOMPARE(entries(list).size(), 0);
        QCOMPARE(editing(), QStringLiteral("0000"));
        QTest::mouseClick(child<QPushButton>(w.get(), "Command3"), Qt::LeftButton);
        QCOMPARE(entries(list).size(), 2);
        clickRow(list, 0);
        auto* namae = child<QLineEdit>(w.get(), "namae");
        QCOMPARE(namae->text(), QStringLiteral("韓信"));
        QCOMPARE(editing(), QStringLiteral("0000"));
        for (const char* button : {"Command1", "Command13", "Command14"})
            QTest::mouseClick(child<QPushButton>(w.get(), button), Qt::LeftButton); // asks nothing
        namae->setFocus();
        QTest::keyClicks(namae, QStringLiteral("x"));
        QCOMPARE(namae->text(), QStringLiteral("韓信"));
        QVERIFY(child<QPlainTextEdit>(w.get(), "bikou")->isReadOnly());

        // A name search reads all ten row files; a reading search the one of its reading.
        for (const auto& [entry, text] :
             {std::pair{"mnunamae", QStringLiteral("韓")}, {"mnuyomi", QStringLiteral("かん")}}) {
            child<QAction>(w.get(), entry)->trigger();
            child<QLineEdit>(w.get(), "kensaku")->setText(text);
            QTest::mouseClick(child<QPushButton>(w.get(), "Command12"), Qt::LeftButton);
            QCOMPARE(entries(child<QListView>(w.get(), "List2")), QStringList{QStringLiteral("韓信")});
        }
        QCOMPARE(m_log.texts(), QStringList());
        QVERIFY(w->close());
    }
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("か.txt"))), ka);
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before); // no settings, no lock
}

void TestDataFolder::noRoomForTheLockFile_data()
{
    QTest::addColumn<bool>("lockFileKept");
    QTest::newRow("no lock file") << false;
    QTest::newRow("lock file kept by the last run") << true;
}

// A disk with no room for one more file, as when its file entries (inodes)
// are used up. A lock file kept by an earlier run is locked as ever, and the
// folder opens as usual, a missing row file an empty row. Without one the
// folder opens read-only, and the window says once why it cannot write.
// Either way the cards can be read.
void TestDataFolder::noRoomForTheLockFile()
{
    QFETCH(bool, lockFileKept);
    FullDisk disk(QStringLiteral("size=1m,nr_inodes=16"));
    if (!disk.ok())
        QSKIP("needs root to mount a tmpfs");
    const QDir dir(disk.path());
    writeRowFile(dir, QStringLiteral("あ行.txt"), {person(QStringLiteral("晏嬰"))});
    RecordingMessages messages(&m_log);
    if (lockFileKept) // a run before this one
        QVERIFY(core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
    QVERIFY(disk.useUpFiles());
    QVERIFY(m_log.shown.isEmpty());

    const std::optional<core::OpenedFolder> opened = core::openDataFolder(dir.path(), QDir(m_home->path()), messages);
    QVERIFY2(opened, qPrintable(m_log.texts().join(u'\n')));
    QCOMPARE(opened->readOnly, !lockFileKept);
    QCOMPARE(bool(opened->lock), lockFileKept);
    auto w = openWindow(dir, &m_log);
    if (opened->readOnly)
        w->setFolderReadOnly(opened->whyReadOnly);
    if (lockFileKept) {
        QCOMPARE(m_log.texts(), QStringList());
    } else {
        QCOMPARE(m_log.shown.size(), 1);
        const QString said = m_log.shown[0].text;
        QVERIFY2(said.contains(QStringLiteral("作れるファイルの数を使い切って")) &&
                     said.contains(QStringLiteral("読み取り専用で開きました")) &&
                     said.contains(QStringLiteral("空きを作ってから起動し直す")),
                 qPrintable(said));
        QCOMPARE(m_log.shown[0].icon, QMessageBox::Warning);
    }
    m_log.clear();
    clickRow(child<QListView>(w.get(), "List1"), 0);
    QCOMPARE(child<QLineEdit>(w.get(), "namae")->text(), QStringLiteral("晏嬰"));
    QCOMPARE(child<QPushButton>(w.get(), "Command1")->isEnabled(), lockFileKept);
    QTest::mouseClick(child<QPushButton>(w.get(), "Command3"), Qt::LeftButton); // か.txt, not there
    QCOMPARE(m_log.texts(), QStringList());
}

// An import that stopped part way is told at every start, with which row
// files hold the table, until it is finished or taken back; then its note goes.
void TestDataFolder::unfinishedImportIsToldAtStart()
{
    QTemporaryDir dir;
    for (int i = 0; i < store::kRowFileCount; ++i)
        QVERIFY(writeBytes(dir.filePath(store::rowFileName(i)), sample(i)));
    const QDir folder(dir.path());
    // The first three renames were made, the rest were not.
    store::ImportPlan plan;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const store::FileIdentity now = store::identityOf(QFile::encodeName(dir.filePath(store::rowFileName(i))));
        (i < 3 ? plan.after : plan.before)[size_t(i)] = now;
        (i < 3 ? plan.before : plan.after)[size_t(i)] = {now.device, now.inode + 1000000, true};
    }
    store::Fault fault;
    QVERIFY(store::writeImportNote(folder, plan, &fault));
    RecordingMessages messages(&m_log);
    for (int start = 0; start < 2; ++start) {
        m_log.clear();
        QVERIFY(core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
        QCOMPARE(m_log.shown.size(), 1);
        QCOMPARE(m_log.shown[0].icon, QMessageBox::Warning);
        QVERIFY2(m_log.shown[0].text.contains(QStringLiteral("表の内容になった行ファイルは あ行.txt、か.txt、きこ.txt、"
                                                             "元のままの行ファイルは さし.txt、")),
                 qPrintable(m_log.shown[0].text));
    }
    // No row file is left as the import found it (each saved since): said no
    // more, and the note goes.
    for (int i = 3; i < store::kRowFileCount; ++i)
        QVERIFY(
            store::rewriteWithHistory(dir.filePath(store::rowFileName(i)), {store::RowEdit::Kind::Remove, 1, {}, {}})
                .ok());
    m_log.clear();
    QVERIFY(core::openDataFolder(dir.path(), QDir(m_home->path()), messages));
    QVERIFY2(m_log.shown.isEmpty(), qPrintable(m_log.texts().join(u'\n')));
    QVERIFY(!QFileInfo::exists(dir.filePath(QString::fromUtf16(store::kImportNoteName))));
}

QTEST_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
