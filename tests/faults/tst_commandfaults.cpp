// Every command that runs without a window, run with each system call the
// I/O shim can fail: what it says and how it exits must match what is on
// disk afterwards. A command that says it did something has done it; one
// that says it wrote nothing has changed nothing; one that reads only never
// changes a byte, and shows all of what it read or says it could not.

#include "core/cardfile.h"
#include "store/history.h"
#include "store/personrecord.h"
#include "store/recordform.h"
#include "store/rowfiles.h"
#include "store/safefile.h"
#include "support/files.h"

#include <QProcess>
#include <QtTest>

#include <array>
#include <map>

namespace {

// What a folder holds: every file under it by its path from the folder,
// but the lock file, whose content nobody reads.
using Snapshot = std::map<QString, QByteArray>;

Snapshot snapshot(const QString& folder)
{
    Snapshot files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name != QString::fromUtf16(store::kLockFileName))
            files[name] = readBytes(path);
    }
    return files;
}

QString sampleFile(const QString& name)
{
    return QStringLiteral(SAMPLE_DIR "/") + name;
}

struct Run
{
    int exitCode = -1;
    QByteArray out;
    QString err;
    bool faulted = false; // the shim failed at least one call
};

// The folder every run starts from: the sample with three changes in its
// history, the newest first: two persons of あ行 that changed places (a
// change of many records, as an import makes), a 削除 in すそ, a 登録 in か.
void makeFixture(const QString& folder)
{
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < store::kRowFileCount; ++i)
        QVERIFY(QFile::copy(sampleFile(store::rowFileName(i)), folder + u'/' + store::rowFileName(i)));
    core::CardFile cards{QDir(folder)};
    QVERIFY(!cards.loadRow(1));
    edit::Card card;
    card.texts[store::Field::Namae] = QStringLiteral("甘寧");
    card.texts[store::Field::Yomi] = QStringLiteral("かんねい");
    QVERIFY(!cards.insertAfter(0, card));
    QVERIFY(!cards.loadRow(4));
    QVERIFY(cards.select(0).card);
    QVERIFY(!cards.remove(0));

    const QByteArray a = readBytes(sampleFile(store::rowFileName(0)));
    const QByteArray swapped = a.sliced(store::kRecordSize, store::kRecordSize) + a.first(store::kRecordSize) +
                               a.sliced(2 * store::kRecordSize);
    const QString path = folder + u'/' + store::rowFileName(0);
    store::ReplacementFile replacement(path, store::historyKeeper(path, store::ChangeKind::Import));
    store::Fault fault;
    QVERIFY(replacement.open(&fault) && store::writeAll(replacement.device(), swapped, &fault) &&
            replacement.commit(&fault));
    QCOMPARE(store::listChanges(QDir(folder)).changes.size(), 3);
}

// Makes to a copy of from, hard links and all.
void copyFolder(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), from, to}), 0);
}

// How many kills a trial makes: VELUNKA_KILL_TRIALS, or 30.
int killTrials()
{
    return qEnvironmentVariableIsSet("VELUNKA_KILL_TRIALS") ? qEnvironmentVariableIntValue("VELUNKA_KILL_TRIALS") : 30;
}

// Runs velunka with arguments and kills it after a random wait of up to
// longest milliseconds, unless it ended before.
void runAndKill(const QStringList& arguments, quint32 longest)
{
    QProcess p;
    p.start(QStringLiteral(VELUNKA_BIN), arguments);
    QVERIFY(p.waitForStarted());
    if (!p.waitForFinished(int(QRandomGenerator::global()->bounded(longest)))) {
        p.kill();
        p.waitForFinished();
    }
}

} // namespace

class TestCommandFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandsTellWhatIsOnDisk_data();
    void commandsTellWhatIsOnDisk();
    void killedUndoLeavesWholeFiles_data();
    void killedUndoLeavesWholeFiles();
    void killedImportIsToldOf();
    void cleanupTestCase();

private:
    Run velunka(const QStringList& arguments, const QString& call = {}, const QString& path = {},
                const QString& error = {}) const;
    QStringList argumentsOf(const QString& command, const QString& folder) const;
    quint32 killWindow(const QString& kept, const QString& command);

    QTemporaryDir m_dir;
    QString m_fixture;
    QString m_table;
    // What each command did without a fault: its exit, its output and the folder after it.
    std::map<QString, Run> m_clean;
    std::map<QString, Snapshot> m_cleanAfter;
    int m_faulted = 0;
    int m_rows = 0;
};

Run TestCommandFaults::velunka(const QStringList& arguments, const QString& call, const QString& path,
                               const QString& error) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString log = m_dir.filePath(QStringLiteral("faults.log"));
    QFile::remove(log);
    if (!call.isEmpty()) {
        const QString preloadFirst = QStringLiteral(PRELOAD_FIRST);
        env.insert(QStringLiteral("LD_PRELOAD"),
                   preloadFirst.isEmpty() ? QStringLiteral(IOSHIM) : preloadFirst + u':' + QStringLiteral(IOSHIM));
        env.insert(QStringLiteral("VELUNKA_FAULT_CALL"), call);
        env.insert(QStringLiteral("VELUNKA_FAULT_PATH"), path);
        env.insert(QStringLiteral("VELUNKA_FAULT_ERRNO"), error);
        env.insert(QStringLiteral("VELUNKA_FAULT_LOG"), log);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELUNKA_BIN), arguments);
    Run run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        run.err = QStringLiteral("did not end normally");
        return run;
    }
    run.exitCode = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = QString::fromUtf8(p.readAllStandardError());
    run.faulted = QFileInfo::exists(log);
    return run;
}

QStringList TestCommandFaults::argumentsOf(const QString& command, const QString& folder) const
{
    if (command == u"undo")
        return {QStringLiteral("undo"), QStringLiteral("1"), folder};
    if (command == u"undo many")
        return {QStringLiteral("undo"), QStringLiteral("3"), folder};
    if (command == u"undo one")
        return {QStringLiteral("undo"), QStringLiteral("2"), folder};
    if (command == u"import")
        return {QStringLiteral("import"), QStringLiteral("--force"), m_table, folder};
    return {command, folder};
}

// Kills land from the start to a little past the end of a run of command on
// a copy of kept left alone.
quint32 TestCommandFaults::killWindow(const QString& kept, const QString& command)
{
    const QString folder = m_dir.filePath(QStringLiteral("timed"));
    copyFolder(kept, folder);
    QElapsedTimer timer;
    timer.start();
    const Run run = velunka(argumentsOf(command, folder));
    if (run.exitCode != 0)
        qWarning("the timed run failed: %s", qPrintable(run.err));
    return quint32(timer.elapsed() * 5 / 4 + 1);
}

void TestCommandFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fixture = m_dir.filePath(QStringLiteral("fixture"));
    makeFixture(m_fixture);
    // The table away from the data folder, so that only the folder's paths match.
    m_table = m_dir.filePath(QStringLiteral("表.tsv"));
    QVERIFY(QFile::copy(sampleFile(QStringLiteral("persons.tsv")), m_table));
    for (const char* command : {"export", "history", "check", "undo many", "undo one", "import"}) {
        const QString name = QString::fromLatin1(command);
        const QString folder = m_dir.filePath(QStringLiteral("clean"));
        copyFolder(m_fixture, folder);
        m_clean[name] = velunka(argumentsOf(name, folder));
        QVERIFY2(m_clean[name].exitCode == 0 || name == u"check", qPrintable(name + m_clean[name].err));
        m_cleanAfter[name] = snapshot(folder);
    }
}

void TestCommandFaults::commandsTellWhatIsOnDisk_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    const QStringList calls{QStringLiteral("open"),       QStringLiteral("read"),        QStringLiteral("write"),
                            QStringLiteral("shortwrite"), QStringLiteral("fsync"),       QStringLiteral("close"),
                            QStringLiteral("rename"),     QStringLiteral("link"),        QStringLiteral("mkdir"),
                            QStringLiteral("dirsync"),    QStringLiteral("renameappend")};
    // The row file each undo changes, the one no command changes, the
    // history, and everything in the folder.
    const QStringList paths{QStringLiteral("あ行.txt"), QStringLiteral("すそ.txt"), QStringLiteral("ら行.txt"),
                            QStringLiteral(".velunka-history"), QStringLiteral("/data")};
    for (const char* command : {"export", "history", "check", "undo many", "undo one", "import"}) {
        for (const QString& call : calls) {
            for (const QString& path : paths) {
                for (const char* error : {"EIO", "ENOSPC"}) {
                    if (QByteArrayView(error) == "ENOSPC" && call != u"write")
                        continue; // a full disk shows in writes
                    QTest::addRow("%s %s %s %s", command, qPrintable(call), qPrintable(path), error)
                        << QString::fromLatin1(command) << call << path << QString::fromLatin1(error);
                }
            }
        }
    }
}

void TestCommandFaults::commandsTellWhatIsOnDisk()
{
    QFETCH(QString, command);
    QFETCH(QString, call);
    QFETCH(QString, path);
    QFETCH(QString, error);

    const QString folder = m_dir.filePath(QStringLiteral("data"));
    copyFolder(m_fixture, folder);
    const Snapshot before = snapshot(folder);
    const Run run = velunka(argumentsOf(command, folder), call, path, error);
    const Snapshot after = snapshot(folder);
    const Run& clean = m_clean[command];
    ++m_rows;
    m_faulted += run.faulted ? 1 : 0;
    QVERIFY2(run.exitCode >= 0, qPrintable(run.err));
    const QByteArray said = run.err.toUtf8();

    // No temporary file is ever left, and no kept version is ever changed.
    for (const auto& [name, bytes] : after) {
        QVERIFY2(!store::isTemporaryFileName(QFileInfo(name).fileName()) && !name.contains(u"/.copy-"),
                 qPrintable(name));
        if (name.startsWith(store::historyFolderName() + u'/') && before.count(name))
            QVERIFY2(before.at(name) == bytes, qPrintable(name + QStringLiteral(" changed")));
    }

    const auto rowFiles = [](const Snapshot& s) {
        Snapshot rows;
        for (int i = 0; i < store::kRowFileCount; ++i) {
            const QString name = store::rowFileName(i);
            rows[name] = s.count(name) ? s.at(name) : QByteArray("<none>");
        }
        return rows;
    };

    if (command == u"export" || command == u"history" || command == u"check") {
        // Reading only: nothing on disk changes, and what is shown is all of
        // it, or the command says it could not read it and does not end well.
        QVERIFY2(after == before, qPrintable(command + QStringLiteral(" changed the folder")));
        if (run.exitCode == clean.exitCode && run.out == clean.out)
            return;
        QVERIFY2(run.exitCode != 0, qPrintable(QStringLiteral("exit 0 with other output: ") + run.err));
        // check tells a file it cannot read among its findings.
        const QByteArray told = said + (command == u"check" ? run.out : QByteArray());
        QVERIFY2(told.contains("読め") || told.contains("書き出せ"), told.constData());
        return;
    }

    const Snapshot rowsBefore = rowFiles(before);
    const Snapshot rowsAfter = rowFiles(after);
    const Snapshot rowsClean = rowFiles(m_cleanAfter[command]);
    if (command.startsWith(u"undo")) {
        const QString file = command == u"undo many" ? QStringLiteral("あ行.txt") : QStringLiteral("すそ.txt");
        // Said to have taken the change back: it is taken back. Otherwise
        // not one byte of a row file changed.
        const bool claimsDone = said.contains("取り消しました");
        QCOMPARE(run.exitCode == 0, claimsDone && !said.contains("取り消しましたが"));
        for (const auto& [name, bytes] : rowsAfter) {
            if (claimsDone && name == file)
                QVERIFY2(bytes == rowsClean.at(name), qPrintable(name + QStringLiteral(" is not undone: ") + run.err));
            else
                QVERIFY2(bytes == rowsBefore.at(name), qPrintable(name + QStringLiteral(" changed: ") + run.err));
        }
        if (!claimsDone)
            QVERIFY2(said.contains("何も書いていません") || said.contains("開けません"), said.constData());
        return;
    }

    // import: each row file holds the table or its old bytes, as said.
    QVERIFY(command == u"import");
    const bool allFromTable =
        run.exitCode == 0 || said.contains("十の行ファイルを表の内容") || said.contains("置き換えるその瞬間");
    QCOMPARE(run.exitCode == 0, said.contains("書きました") && !said.contains("書けませんでした"));
    for (const auto& [name, bytes] : rowsAfter) {
        bool fromTable = allFromTable;
        if (said.contains("表の内容になった行ファイルは")) {
            const qsizetype from = said.indexOf("表の内容になった行ファイルは");
            const qsizetype to = said.indexOf("元のままの行ファイルは");
            fromTable = said.sliced(from, to - from).contains(name.toUtf8());
            QCOMPARE(said.sliced(to).contains(name.toUtf8()), !fromTable);
        } else if (!allFromTable) {
            QVERIFY2(said.contains("何も書いていません") || said.contains("開けません"), said.constData());
        }
        QVERIFY2(bytes == (fromTable ? rowsClean.at(name) : rowsBefore.at(name)),
                 qPrintable(name +
                            (fromTable ? QStringLiteral(" is not the table's: ") : QStringLiteral(" changed: ")) +
                            run.err));
    }
}

void TestCommandFaults::killedUndoLeavesWholeFiles_data()
{
    QTest::addColumn<bool>("many"); // a change of many records, taken back by the version's bytes
    QTest::newRow("one record") << false;
    QTest::newRow("many records") << true;
}

// velunka undo killed at random moments: the row file is wholly as before
// the undo or wholly undone, every version kept is a content the file had,
// and what the kill left goes at the next undo, which then takes the change
// back. The files are large enough for a kill to land inside the copy.
// VELUNKA_KILL_TRIALS sets how many kills (30 by default).
void TestCommandFaults::killedUndoLeavesWholeFiles()
{
    QFETCH(bool, many);
    const QString folder = m_dir.filePath(QStringLiteral("kills"));
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/か.txt");
    QByteArray before;
    for (int k = 0; k < 8000; ++k) {
        store::PersonRecord record;
        record[store::Field::Namae] = QStringLiteral("人物%1").arg(k);
        before += store::buildRecordForm(record).value_or(QByteArray());
    }
    QVERIFY(writeBytes(path, before));
    QByteArray changed = before;
    if (many)
        changed.replace(0, 2 * store::kRecordSize,
                        before.sliced(store::kRecordSize, store::kRecordSize) + before.first(store::kRecordSize));
    else
        changed.remove(4000 * store::kRecordSize, store::kRecordSize);
    store::ReplacementFile replacement(
        path, store::historyKeeper(path, many ? store::ChangeKind::Import : store::ChangeKind::Remove));
    store::Fault fault;
    QVERIFY(replacement.open(&fault) && store::writeAll(replacement.device(), changed, &fault) &&
            replacement.commit(&fault));
    const QString kept = m_dir.filePath(QStringLiteral("kills-kept"));
    copyFolder(folder, kept);

    const int trials = killTrials();
    const quint32 longest = killWindow(kept, QStringLiteral("undo"));
    int found[2] = {0, 0}; // wholly as before, wholly undone
    int leftovers = 0;
    for (int trial = 0; trial < trials; ++trial) {
        copyFolder(kept, folder);
        runAndKill(argumentsOf(QStringLiteral("undo"), folder), longest);
        const QByteArray now = readBytes(path);
        QVERIFY2(now == changed || now == before, qPrintable(QStringLiteral("trial %1: torn").arg(trial)));
        ++found[now == before ? 1 : 0];
        for (const store::Version& v : store::listVersions(QDir(folder))) {
            const QByteArray bytes = readBytes(v.path);
            QVERIFY2(bytes == before || bytes == changed, qPrintable(v.path));
        }
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            leftovers += store::isTemporaryFileName(name) ? 1 : 0;
        // What the kill left goes with the next undo, which ends well.
        if (now == changed) {
            const Run again = velunka({QStringLiteral("undo"), QStringLiteral("1"), folder});
            QVERIFY2(again.exitCode == 0, qPrintable(again.err));
            QCOMPARE(readBytes(path), before);
            QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            left.removeOne(QString::fromUtf16(store::kLockFileName));
            QCOMPARE(left, QStringList{QStringLiteral("か.txt")});
            QCOMPARE(QDir(folder + u'/' + store::historyFolderName()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        }
    }
    qInfo("%d kills: %d found as before the undo, %d wholly undone; %d temporary files left by the kills", trials,
          found[0], found[1], leftovers);
    QVERIFY(found[0] > 0 && found[1] > 0);
}

// velunka import --force killed at random moments: each row file holds the
// table or its old bytes, and where some hold one and some the other, check
// says which, until the import is run again.
void TestCommandFaults::killedImportIsToldOf()
{
    const QString folder = m_dir.filePath(QStringLiteral("imports"));
    const QString kept = m_dir.filePath(QStringLiteral("imports-kept"));
    QDir(kept).removeRecursively();
    QVERIFY(QDir().mkpath(kept));
    std::array<QByteArray, store::kRowFileCount> old;
    std::array<QByteArray, store::kRowFileCount> table;
    for (int i = 0; i < store::kRowFileCount; ++i) {
        store::PersonRecord record;
        record[store::Field::Namae] = QStringLiteral("旧%1").arg(i);
        old[size_t(i)] = store::buildRecordForm(record).value_or(QByteArray());
        QVERIFY(writeBytes(kept + u'/' + store::rowFileName(i), old[size_t(i)]));
        table[size_t(i)] = readBytes(sampleFile(store::rowFileName(i)));
    }
    const int trials = killTrials();
    const quint32 longest = killWindow(kept, QStringLiteral("import"));
    int mixed = 0;
    int whole = 0;
    for (int trial = 0; trial < trials; ++trial) {
        copyFolder(kept, folder);
        runAndKill(argumentsOf(QStringLiteral("import"), folder), longest);
        QStringList fromTable;
        QStringList unchanged;
        for (int i = 0; i < store::kRowFileCount; ++i) {
            const QByteArray now = readBytes(folder + u'/' + store::rowFileName(i));
            QVERIFY2(now == table[size_t(i)] || now == old[size_t(i)], qPrintable(store::rowFileName(i)));
            (now == table[size_t(i)] ? fromTable : unchanged).append(store::rowFileName(i));
        }
        const QString said = QString::fromUtf8(velunka({QStringLiteral("check"), folder}).out);
        if (!fromTable.isEmpty() && !unchanged.isEmpty()) {
            ++mixed;
            const QString separator = QStringLiteral("、");
            QVERIFY2(said.contains(QStringLiteral("表の内容になった行ファイルは %1、元のままの行ファイルは %2 です")
                                       .arg(fromTable.join(separator), unchanged.join(separator))),
                     qPrintable(said));
        } else {
            ++whole;
            QVERIFY2(!said.contains(u"途中で止まって"), qPrintable(said));
        }
    }
    qInfo("%d kills: %d left some row files from the table and some old, all told by check; %d left none or all",
          trials, mixed, whole);
}

void TestCommandFaults::cleanupTestCase()
{
    // Not every call is made by every command on every path; most are.
    if (m_rows > 0) {
        qInfo("%d of %d runs had a call failed by the shim", m_faulted, m_rows);
        QVERIFY(m_faulted > m_rows / 3);
    }
}

QTEST_GUILESS_MAIN(TestCommandFaults)
#include "tst_commandfaults.moc"
