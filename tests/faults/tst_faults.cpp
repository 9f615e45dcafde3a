// Saves under failing system calls: the store driver runs with the I/O-error
// library preloaded, which fails one call for one file; the save must report
// the failure, keep the old bytes and leave no temporary file.

#include "core/problem.h"
#include "faults/journal.h"
#include "store/history.h"
#include "store/recordform.h"
#include "store/rowedit.h"
#include "store/safefile.h"

#include <QtTest>

#include <cerrno>

namespace {

QByteArray named(const QString& name)
{
    store::PersonRecord record;
    record[store::Field::Namae] = name;
    return *store::buildRecordForm(record);
}

QByteArray nameField(const QString& name)
{
    return named(name).first(store::fieldInfo(store::Field::Namae).width);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct Fault
{
    QString call; // empty: the library is not loaded
    QString path;
    QString error = QStringLiteral("EIO");
};

struct Run
{
    int exitCode = -1;
    QString errors;
    QByteArray log;     // one line for every failure the library made
    QStringList output; // the lines the driver printed
};

// The sanitizer runtime must come first in the list of preloaded libraries.
QString preloadList()
{
    const QString first = QStringLiteral(PRELOAD_FIRST);
    return first.isEmpty() ? QStringLiteral(IOSHIM) : first + u':' + QStringLiteral(IOSHIM);
}

Run runDriver(const QStringList& args, const Fault& fault, const QString& logPath,
              const QString& program = QStringLiteral(STOREDRIVER))
{
    QProcess driver;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!fault.call.isEmpty()) {
        env.insert(QStringLiteral("LD_PRELOAD"), preloadList());
        env.insert(QStringLiteral("VELUNKA_FAULT_CALL"), fault.call);
        env.insert(QStringLiteral("VELUNKA_FAULT_PATH"), fault.path);
        env.insert(QStringLiteral("VELUNKA_FAULT_ERRNO"), fault.error);
        env.insert(QStringLiteral("VELUNKA_FAULT_LOG"), logPath);
    }
    driver.setProcessEnvironment(env);
    driver.start(program, args);
    Run run;
    if (!driver.waitForFinished(60000) || driver.exitStatus() != QProcess::NormalExit) {
        driver.kill();
        driver.waitForFinished();
        return run;
    }
    run.exitCode = driver.exitCode();
    run.errors = QString::fromUtf8(driver.readAllStandardError());
    run.output = QString::fromUtf8(driver.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    if (QFileInfo::exists(logPath))
        run.log = readFile(logPath);
    return run;
}

// Every name in dir, hidden ones too, but for the history folder (see versions()).
QStringList entries(const QString& dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeOne(store::historyFolderName());
    return names;
}

// Every name in the history folder of dir.
QStringList versions(const QString& dir)
{
    return entries(dir + u'/' + store::historyFolderName());
}

// The edits tried: 登録, 削除 and 上書 of the middle record of 一 二 三.
struct Edit
{
    const char* name;
    QStringList args; // after the file
    store::RowEdit edit;
};

const QList<Edit>& edits()
{
    using Kind = store::RowEdit::Kind;
    static const QList<Edit> list{
        {"insert",
         {QStringLiteral("insert"), QStringLiteral("2"), QStringLiteral("新"), QStringLiteral("二")},
         {Kind::InsertAfter, 2, named(QStringLiteral("新")), nameField(QStringLiteral("二"))}},
        {"remove",
         {QStringLiteral("remove"), QStringLiteral("2"), QStringLiteral("-"), QStringLiteral("二")},
         {Kind::Remove, 2, {}, nameField(QStringLiteral("二"))}},
        {"replace",
         {QStringLiteral("replace"), QStringLiteral("2"), QStringLiteral("新"), QStringLiteral("二")},
         {Kind::Replace, 2, named(QStringLiteral("新")), nameField(QStringLiteral("二"))}},
    };
    return list;
}

const QByteArray& oldRows()
{
    static const QByteArray bytes =
        named(QStringLiteral("一")) + named(QStringLiteral("二")) + named(QStringLiteral("三"));
    return bytes;
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savesWithoutFaults_data();
    void savesWithoutFaults();
    void failingCallKeepsOldFile_data();
    void failingCallKeepsOldFile();
    void failingFolderSyncIsReported_data();
    void failingFolderSyncIsReported();
    void windowAfterAFailingSave_data();
    void windowAfterAFailingSave();
    void windowSpeaksJapaneseOfEveryCause_data();
    void windowSpeaksJapaneseOfEveryCause();
    void searchTellsAFileItCannotRead_data();
    void searchTellsAFileItCannotRead();
    void settingsFileKeepsOldColour_data();
    void settingsFileKeepsOldColour();
    void settingsFileUnreadAtStartIsKept();
    void shortWriteKeepsItsReason_data();
    void shortWriteKeepsItsReason();
    void outsideAppendsAreNeverLostSilently();
    void writeAtTheRenameIsReported_data();
    void writeAtTheRenameIsReported();
    void versionNotKept_data();
    void versionNotKept();

private:
    QTemporaryDir m_dir;
    int m_run = 0;
    QString folder() { return m_dir.filePath(QStringLiteral("data%1").arg(++m_run)); }
};

void TestFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(QStringLiteral(STOREDRIVER)).isExecutable(), STOREDRIVER);
    QVERIFY2(QFileInfo::exists(QStringLiteral(IOSHIM)), IOSHIM);
}

void TestFaults::savesWithoutFaults_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("preload"); // the library loaded, failing nothing of these files
    for (int i = 0; i < int(edits().size()); ++i) {
        QTest::addRow("%s", edits()[i].name) << i << false;
        QTest::addRow("%s, library loaded", edits()[i].name) << i << true;
    }
}

// Without a fault every edit is made: so a failure below is the fault's doing.
void TestFaults::savesWithoutFaults()
{
    QFETCH(int, edit);
    QFETCH(bool, preload);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QStringLiteral("/あ行.txt");
    QVERIFY(writeFile(path, oldRows()));

    const Edit& e = edits()[edit];
    const Fault fault{preload ? QStringLiteral("fsync") : QString(), QStringLiteral("no-such-file")};
    const Run run =
        runDriver(QStringList{QStringLiteral("rewrite"), path} + e.args, fault, dir + QStringLiteral(".log"));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(readFile(path), faults::applied(oldRows(), e.edit).value_or(QByteArray("<refused>")));
    QCOMPARE(entries(dir), QStringList{QStringLiteral("あ行.txt")});
    const QStringList kept = versions(dir);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(dir + u'/' + store::historyFolderName() + u'/' + kept.front()), oldRows());
    QVERIFY(run.log.isEmpty());
}

void TestFaults::failingCallKeepsOldFile_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("status");

    // The temporary file's name holds ".velunka-"; the row file's own name matches both.
    const struct
    {
        const char* call;
        const char* path;
        const char* status;
    } calls[] = {
        {"open", ".velunka-", "WriteFailed"},  {"read", "あ行.txt", "ReadFailed"},
        {"write", ".velunka-", "WriteFailed"}, {"fsync", ".velunka-", "WriteFailed"},
        {"close", ".velunka-", "WriteFailed"}, {"rename", "あ行.txt", "WriteFailed"},
    };
    for (int i = 0; i < int(edits().size()); ++i) {
        for (const auto& c : calls) {
            for (const char* error : {"EIO", "ENOSPC"}) {
                QTest::addRow("%s, %s fails with %s", edits()[i].name, c.call, error)
                    << i << QString::fromLatin1(c.call) << QString::fromUtf8(c.path) << QString::fromLatin1(error)
                    << QString::fromLatin1(c.status);
            }
        }
    }
}

void TestFaults::failingCallKeepsOldFile()
{
    QFETCH(int, edit);
    QFETCH(QString, call);
    QFETCH(QString, path);
    QFETCH(QString, error);
    QFETCH(QString, status);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/あ行.txt");
    QVERIFY(writeFile(file, oldRows()));

    const Run run = runDriver(QStringList{QStringLiteral("rewrite"), file} + edits()[edit].args,
                              Fault{call, path, error}, dir + QStringLiteral(".log"));
    QVERIFY2(!run.log.isEmpty(), "the library made no call fail");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.startsWith(status), qPrintable(run.errors));
    // The reason is the system's.
    const store::Fault fault = store::Fault::system(error == u"ENOSPC" ? ENOSPC : EIO);
    QVERIFY2(run.errors.contains(core::reasonText(fault)), qPrintable(run.errors));
    QCOMPARE(readFile(file), oldRows());
    QCOMPARE(entries(dir), QStringList{QStringLiteral("あ行.txt")});
    QCOMPARE(versions(dir), QStringList{}); // no change, no version
}

void TestFaults::failingFolderSyncIsReported_data()
{
    QTest::addColumn<int>("edit");
    for (int i = 0; i < int(edits().size()); ++i)
        QTest::addRow("%s", edits()[i].name) << i;
}

// After the rename the new content is in place; a folder that cannot be synced
// is reported as such (the new name may not survive a power cut), never as a
// save that failed, which the user would repeat. The history folder, inside
// it, cannot be synced either: its version is not kept.
void TestFaults::failingFolderSyncIsReported()
{
    QFETCH(int, edit);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/あ行.txt");
    QVERIFY(writeFile(file, oldRows()));

    const Edit& e = edits()[edit];
    const Run run = runDriver(QStringList{QStringLiteral("rewrite"), file} + e.args,
                              Fault{QStringLiteral("dirsync"), dir}, dir + QStringLiteral(".log"));
    QCOMPARE(run.log, QByteArray("dirsync\ndirsync\n"));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.startsWith(u"NotSynced") && run.errors.contains(u"\nNotKept: "), qPrintable(run.errors));
    QCOMPARE(versions(dir), QStringList{});
    QCOMPARE(readFile(file), faults::applied(oldRows(), e.edit).value_or(QByteArray("<refused>")));
    QCOMPARE(entries(dir), QStringList{QStringLiteral("あ行.txt")});
}

// The window after a save that failed before the rename (the card stays to
// try again, the list as it was) and after one whose folder could not be
// synced (it goes on as after a save, and says what is not certain).
void TestFaults::windowAfterAFailingSave_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("listed");
    const QStringList old{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    QTest::newRow("登録, fsync") << "register"
                                 << "fsync" << old;
    QTest::newRow("削除, fsync") << "remove"
                                 << "fsync" << old;
    QTest::newRow("上書, fsync") << "overwrite"
                                 << "fsync" << old;
    QTest::newRow("登録, dirsync") << "register"
                                   << "dirsync"
                                   << QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("新人"),
                                                  QStringLiteral("三")};
    QTest::newRow("削除, dirsync") << "remove"
                                   << "dirsync" << QStringList{QStringLiteral("一"), QStringLiteral("三")};
    QTest::newRow("上書, dirsync") << "overwrite"
                                   << "dirsync" << old;
    QTest::newRow("登録, link") << "register"
                                << "link"
                                << QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("新人"),
                                               QStringLiteral("三")};
    QTest::newRow("削除, link") << "remove"
                                << "link" << QStringList{QStringLiteral("一"), QStringLiteral("三")};
}

void TestFaults::windowAfterAFailingSave()
{
    QFETCH(QString, action);
    QFETCH(QString, call);
    QFETCH(QStringList, listed);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/あ行.txt");
    QVERIFY(writeFile(file, oldRows()));

    const bool renamed = call != u"fsync";
    const Run run =
        runDriver({QStringLiteral("once"), dir, action}, Fault{call, renamed ? dir : QStringLiteral("あ行.txt")},
                  dir + QStringLiteral(".log"), QStringLiteral(WINDOWDRIVER));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.log.isEmpty(), "the fault was never made");
    QVERIFY2(!run.output.isEmpty(), qPrintable(run.errors));
    const QString message = run.output.first();
    // A change that was made is no error: its doubt comes under the program's name.
    QVERIFY2(
        message.startsWith(renamed ? QStringLiteral("Velunka: 「あ行.txt」") : QStringLiteral("エラー: 「あ行.txt」")),
        qPrintable(message));
    QVERIFY2(message.contains(renamed ? QStringLiteral("書き換えましたが") : QStringLiteral("保存できませんでした")),
             qPrintable(message));
    QCOMPARE(message.contains(QStringLiteral("履歴に残せませんでした")), call == u"link");
    QCOMPARE(run.output.mid(1), listed);
    QCOMPARE(readFile(file) != oldRows(), renamed);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("あ行.txt")});
}

void TestFaults::windowSpeaksJapaneseOfEveryCause_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    for (const char* call : {"open", "write", "fsync", "rename"}) {
        for (const char* error : {"EIO", "ENOSPC", "EDQUOT", "EACCES", "EPERM", "EROFS"})
            QTest::addRow("%s fails with %s", call, error) << QString::fromLatin1(call) << QString::fromLatin1(error);
    }
}

// Whatever the system says when a save fails, the message box says it in
// Japanese: no English word reaches the user, file names aside.
void TestFaults::windowSpeaksJapaneseOfEveryCause()
{
    QFETCH(QString, call);
    QFETCH(QString, error);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(writeFile(dir + QStringLiteral("/あ行.txt"), oldRows()));
    const Run run = runDriver({QStringLiteral("once"), dir, QStringLiteral("register")},
                              Fault{call, QStringLiteral(".velunka-"), error}, dir + QStringLiteral(".log"),
                              QStringLiteral(WINDOWDRIVER));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.log.isEmpty(), "the fault was never made");
    const QString message = run.output.value(0);
    QVERIFY2(message.startsWith(QStringLiteral("エラー: 「あ行.txt」を保存できませんでした。")), qPrintable(message));
    QString words = message;
    words.remove(QStringLiteral("あ行.txt"));
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
    QVERIFY2(!english.match(words.section(u':', 1)).hasMatch(), qPrintable(message));
}

void TestFaults::searchTellsAFileItCannotRead_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    // A name search reads every row file; a reading search only the one its reading names.
    QTest::newRow("名前") << "mnunamae"
                          << "一" << QStringList{QStringLiteral("甲一"), QStringLiteral("丙一")};
    QTest::newRow("読み") << "mnuyomi"
                          << "か" << QStringList{};
}

// A row file that cannot be read is named as left out of the search, with
// the reason; what the other files hold is found all the same.
void TestFaults::searchTellsAFileItCannotRead()
{
    QFETCH(QString, entry);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(writeFile(dir + QStringLiteral("/あ行.txt"), named(QStringLiteral("甲一"))));
    QVERIFY(writeFile(dir + QStringLiteral("/か.txt"), named(QStringLiteral("乙一"))));
    QVERIFY(writeFile(dir + QStringLiteral("/さし.txt"), named(QStringLiteral("丙一"))));
    const Run run = runDriver({QStringLiteral("search"), dir, entry, text},
                              Fault{QStringLiteral("read"), QStringLiteral("/か.txt")}, dir + QStringLiteral(".log"),
                              QStringLiteral(WINDOWDRIVER));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.log.isEmpty(), "the fault was never made");
    // The messages come first, each as "検索: text"; then the names found.
    QStringList said = run.output;
    const auto firstName =
        std::find_if(said.begin(), said.end(), [](const QString& line) { return !line.startsWith(u"検索: "); });
    const QStringList names(firstName, said.end());
    said.erase(firstName, said.end());
    QVERIFY2(!said.isEmpty(), qPrintable(run.errors));
    QVERIFY2(said.front().contains(QStringLiteral("「か.txt」")) &&
                 said.front().contains(core::reasonText(store::Fault::system(EIO))),
             qPrintable(said.front()));
    QVERIFY2(!said.join(u'\n').contains(QStringLiteral("さし.txt")), qPrintable(said.join(u'\n')));
    QCOMPARE(names, found);
}

void TestFaults::settingsFileKeepsOldColour_data()
{
    QTest::addColumn<QString>("call");
    for (const char* call : {"open", "write", "fsync", "close", "rename"})
        QTest::addRow("%s", call) << QString::fromLatin1(call);
}

// settei.txt is replaced like a row file: a failed write never leaves it empty.
void TestFaults::settingsFileKeepsOldColour()
{
    QFETCH(QString, call);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/settei.txt");
    QVERIFY(writeFile(file, "12632256\r\n"));

    const Run run = runDriver({QStringLiteral("colour"), file, QStringLiteral("255")},
                              Fault{call, QStringLiteral("settei.txt")}, dir + QStringLiteral(".log"));
    QVERIFY2(!run.log.isEmpty(), "the library made no call fail");
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(readFile(file), QByteArray("12632256\r\n"));
    QCOMPARE(entries(dir), QStringList{QStringLiteral("settei.txt")});

    // And without the fault the colour is written.
    const Run plain =
        runDriver({QStringLiteral("colour"), file, QStringLiteral("255")}, Fault{}, dir + QStringLiteral(".log2"));
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(readFile(file), QByteArray("255\r\n"));
}

// A settings file whose reading failed at start-up still holds the user's
// colour: the end of the window leaves it as it is.
void TestFaults::settingsFileUnreadAtStartIsKept()
{
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/settei.txt");
    QVERIFY(writeFile(file, "255\r\n"));

    const Run run =
        runDriver({QStringLiteral("close"), dir}, Fault{QStringLiteral("read"), QStringLiteral("settei.txt")},
                  dir + QStringLiteral(".log"), QStringLiteral(WINDOWDRIVER));
    QVERIFY2(!run.log.isEmpty(), "the library made no call fail");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QStringList());
    QCOMPARE(readFile(file), QByteArray("255\r\n"));
}

void TestFaults::shortWriteKeepsItsReason_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("args"); // the row file (the window: its folder) goes after the first
    QTest::newRow("登録") << STOREDRIVER
                          << QStringList{QStringLiteral("rewrite"), QStringLiteral("insert"), QStringLiteral("2"),
                                         QStringLiteral("新"), QStringLiteral("二")};
    QTest::newRow("上書") << STOREDRIVER
                          << QStringList{QStringLiteral("rewrite"), QStringLiteral("replace"), QStringLiteral("2"),
                                         QStringLiteral("新"), QStringLiteral("二")};
    QTest::newRow("whole file") << STOREDRIVER << QStringList{QStringLiteral("replace"), QStringLiteral("新しい内容")};
    QTest::newRow("登録 in the window") << WINDOWDRIVER
                                        << QStringList{QStringLiteral("once"), QStringLiteral("register")};
}

// On a full disk a write first comes back short, with no reason; the reason
// the user is shown is the next write's: no space left.
void TestFaults::shortWriteKeepsItsReason()
{
    QFETCH(QString, program);
    QFETCH(QStringList, args);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/あ行.txt");
    QVERIFY(writeFile(file, oldRows()));

    const bool window = program == QStringLiteral(WINDOWDRIVER);
    args.insert(1, window ? dir : file);
    const Run run =
        runDriver(args, Fault{QStringLiteral("shortwrite"), QStringLiteral(".velunka-"), QStringLiteral("ENOSPC")},
                  dir + QStringLiteral(".log"), program);
    QVERIFY2(run.log.startsWith("shortwrite\n"), run.log.constData());
    const QString said = window ? run.output.value(0) : run.errors;
    QVERIFY2(said.contains(core::reasonText(store::Fault::system(ENOSPC))), qPrintable(said));
    if (window)
        QVERIFY2(said.contains(QStringLiteral("「あ行.txt」を保存できませんでした")), qPrintable(said));
    else
        QCOMPARE(run.exitCode, 1);
    QCOMPARE(readFile(file), oldRows());
    QCOMPARE(entries(dir), QStringList{QStringLiteral("あ行.txt")});
}

// Another program appends records to a row file while this one saves it
// again and again. A save that copied the file before an append must not
// replace it with a copy without that record: it is refused as Changed, and
// an append in the moment between the check and the rename is reported.
void TestFaults::outsideAppendsAreNeverLostSilently()
{
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/あ行.txt");
    QByteArray rows;
    for (int i = 0; i < 2000; ++i)
        rows += named(QStringLiteral("元%1").arg(i));
    QVERIFY(writeFile(file, rows));

    constexpr int appends = 400;
    QProcess appender;
    appender.setProcessChannelMode(QProcess::ForwardedChannels);
    appender.start(QStringLiteral(STOREDRIVER),
                   {QStringLiteral("append"), file, QString::number(appends), QStringLiteral("3")});
    QVERIFY(appender.waitForStarted());
    int saves = 0, done = 0, changed = 0, changedWhileSaving = 0;
    while (appender.state() != QProcess::NotRunning) {
        ++saves;
        const store::RowEdit edit{store::RowEdit::Kind::Replace, 1, named(QStringLiteral("保存%1").arg(saves)), {}};
        const store::RewriteResult result = store::rewriteWithHistory(file, edit);
        switch (result.status) {
        case store::RewriteStatus::Done:
            ++done;
            break;
        case store::RewriteStatus::Changed:
            ++changed;
            break;
        case store::RewriteStatus::ChangedWhileSaving:
            ++changedWhileSaving;
            break;
        default:
            QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(faults::statusName(result.status)),
                                                          core::reasonText(result.fault))));
        }
        appender.waitForFinished(0);
    }
    QCOMPARE(appender.exitCode(), 0);

    const QByteArray bytes = readFile(file);
    QCOMPARE(bytes.size() % store::kRecordSize, 0);
    QSet<QByteArray> names;
    for (qsizetype at = 0; at < bytes.size(); at += store::kRecordSize)
        names.insert(bytes.mid(at, store::fieldInfo(store::Field::Namae).width));
    int lost = 0;
    for (int k = 1; k <= appends; ++k)
        lost += names.contains(nameField(QStringLiteral("a%1").arg(k))) ? 0 : 1;
    qInfo("appends: %d, saves: %d (done %d, changed %d, changed while saving %d), lost: %d", appends, saves, done,
          changed, changedWhileSaving, lost);
    QVERIFY2(done > 0, "no save went through: the race was never run");
    // Each such save can lose what landed in its moment, one record or more.
    QVERIFY2(lost == 0 || changedWhileSaving > 0, "appended records were lost without a word");
}

void TestFaults::writeAtTheRenameIsReported_data()
{
    QTest::addColumn<bool>("window");
    QTest::addColumn<bool>("linked"); // the row file has a name outside the folder: its version is a copy
    QTest::newRow("store") << false << false;
    QTest::newRow("store, a row file with another name") << false << true;
    QTest::newRow("window, 登録") << true << false;
}

// Another program's write that lands after the last check and before the
// rename goes into the old file, which the rename throws away. It cannot be
// kept, but it is told: the save is made, with a warning, never in silence.
void TestFaults::writeAtTheRenameIsReported()
{
    QFETCH(bool, window);
    QFETCH(bool, linked);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/あ行.txt");
    QVERIFY(writeFile(file, oldRows()));
    if (linked)
        QCOMPARE(
            ::link(QFile::encodeName(file).constData(), QFile::encodeName(dir + QStringLiteral("-other")).constData()),
            0);

    const Fault fault{QStringLiteral("renameappend"), QStringLiteral("/あ行.txt")};
    const Run run = window ? runDriver({QStringLiteral("once"), dir, QStringLiteral("register")}, fault,
                                       dir + QStringLiteral(".log"), QStringLiteral(WINDOWDRIVER))
                           : runDriver(QStringList{QStringLiteral("rewrite"), file} + edits()[0].args, fault,
                                       dir + QStringLiteral(".log"));
    QCOMPARE(run.log, QByteArray("renameappend\n"));
    if (window) {
        QCOMPARE(run.exitCode, 0);
        const QString message = run.output.value(0);
        QVERIFY2(message.startsWith(QStringLiteral("Velunka: 「あ行.txt」は書き換えましたが、")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("ほかのプログラム")), qPrintable(message));
        // And where that program's write is now: in the version kept, as below.
        QVERIFY2(message.contains(QStringLiteral("velunka history")) &&
                     message.contains(QStringLiteral("velunka undo 番号")),
                 qPrintable(message));
        QCOMPARE(run.output.mid(1), (QStringList{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("新人"),
                                                 QStringLiteral("三")}));
    } else {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.startsWith(u"ChangedWhileSaving"), qPrintable(run.errors));
        QCOMPARE(readFile(file), faults::applied(oldRows(), edits()[0].edit).value_or(QByteArray("<refused>")));
    }
    QCOMPARE(entries(dir), QStringList{QStringLiteral("あ行.txt")});
    // The file replaced, with the other program's write in it, is the version kept.
    const QStringList kept = versions(dir);
    QCOMPARE(kept.size(), 1);
    const QByteArray version = readFile(dir + u'/' + store::historyFolderName() + u'/' + kept.front());
    QVERIFY(version.startsWith(oldRows()) && version.size() > oldRows().size());
}

void TestFaults::versionNotKept_data()
{
    QTest::addColumn<int>("edit"); // -1: 登録 into a row file not there yet
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("kept");

    const struct
    {
        const char* call;
        const char* error;
        bool kept;
    } calls[] = {
        {"link", "EIO", false},     {"link", "ENOSPC", false},  {"link", "EPERM", true}, // EPERM: no hard links, a copy
        {"mkdir", "EACCES", false}, {"mkdir", "ENOSPC", false}, {"dirsync", "EIO", false},
    };
    for (int i = 0; i < int(edits().size()); ++i) {
        for (const auto& c : calls) {
            QTest::addRow("%s, %s fails with %s", edits()[i].name, c.call, c.error)
                << i << QString::fromLatin1(c.call) << QString::fromLatin1(c.error) << c.kept;
        }
    }
    QTest::newRow("first 登録, open fails") << -1 << "open"
                                            << "EIO" << false;
    QTest::newRow("first 登録, dirsync fails") << -1 << "dirsync"
                                               << "ENOSPC" << false;
}

// The history cannot be kept: the change goes ahead all the same, and says
// that it cannot be undone, once, with the system's reason. Nothing is left
// in the history folder but whole versions.
void TestFaults::versionNotKept()
{
    QFETCH(int, edit);
    QFETCH(QString, call);
    QFETCH(QString, error);
    QFETCH(bool, kept);
    const QString dir = folder();
    QVERIFY(QDir().mkpath(dir));
    const QString file = dir + QStringLiteral("/あ行.txt");
    const QByteArray old = edit < 0 ? QByteArray() : oldRows();
    if (edit >= 0)
        QVERIFY(writeFile(file, old));
    const QStringList args = edit < 0 ? QStringList{QStringLiteral("insert"), QStringLiteral("0"), QStringLiteral("新")}
                                      : edits()[edit].args;

    const Run run = runDriver(QStringList{QStringLiteral("rewrite"), file} + args,
                              Fault{call, store::historyFolderName(), error}, dir + QStringLiteral(".log"));
    QVERIFY2(!run.log.isEmpty(), "the library made no call fail");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readFile(file), edit < 0 ? named(QStringLiteral("新"))
                                      : faults::applied(old, edits()[edit].edit).value_or(QByteArray("<refused>")));
    QCOMPARE(entries(dir), QStringList{QStringLiteral("あ行.txt")});
    const QStringList left = versions(dir);
    if (kept) {
        QVERIFY2(run.errors == u"Done\n", qPrintable(run.errors));
        QCOMPARE(left.size(), 1);
        QCOMPARE(readFile(dir + u'/' + store::historyFolderName() + u'/' + left.front()), old);
    } else {
        const int e = error == u"ENOSPC" ? ENOSPC : error == u"EACCES" ? EACCES : EIO;
        QCOMPARE(run.errors, QStringLiteral("Done\nNotKept: ") + core::reasonText(store::Fault::system(e)) + u'\n');
        QCOMPARE(left, QStringList{});
    }
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_faults.moc"
