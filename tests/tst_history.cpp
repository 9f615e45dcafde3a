// The history of the row files: what a save keeps, how changes are worked out
// from the versions, what an undo writes and when it refuses, what pruning
// drops, and what a look over a folder finds.

#include "core/problem.h"
#include "store/foldercheck.h"
#include "store/history.h"
#include "store/rowedit.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "store/rowsort.h"
#include "support/files.h"
#include "support/records.h"

#include <QtTest>

#include <ctime>
#include <sys/stat.h>

using store::ChangeKind;
using store::Field;
using store::RecordDifference;
using store::RecordNumber;
using store::RowEdit;
using store::UndoStatus;

namespace {

// A record whose name is one letter; 読み and 備考 as given.
QByteArray rec(const QString& name, const QString& yomi = {}, const QString& bikou = {})
{
    store::PersonRecord r;
    r[Field::Namae] = name;
    r[Field::Yomi] = yomi;
    r[Field::Bikou] = bikou;
    return recordBytes(r);
}

// A row file's bytes from letters, one record each; "+" is a partial record
// of 100 bytes at the end.
QByteArray contents(const QString& letters)
{
    QByteArray bytes;
    for (const QChar c : letters)
        bytes += c == u'+' ? QByteArray(100, 'Z') : rec(QString(c));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QVERIFY(writeBytes(path, bytes));
}

// An edit from a short text: "+2X" puts X after record 2, "-2" removes record
// 2, "=2X" makes record 2 X. Nothing is checked before it is made.
RowEdit editOf(const QString& op)
{
    const RecordNumber n = op.mid(1, 1).toInt();
    const QByteArray form = op.size() > 2 ? rec(op.mid(2, 1)) : QByteArray();
    switch (op.front().unicode()) {
    case u'+':
        return {RowEdit::Kind::InsertAfter, n, form, {}};
    case u'-':
        return {RowEdit::Kind::Remove, n, {}, {}};
    default:
        return {RowEdit::Kind::Replace, n, form, {}};
    }
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void compareContents_data();
    void compareContents();
    void changedFields_data();
    void changedFields();
    void savesKeepTheOldFile();
    void changesNewestFirst();
    void longFilesCompared_data();
    void longFilesCompared();
    void versionTimesAreUtc();
    void undo_data();
    void undo();
    void undoOfManyRecords();
    void undoIsUndone();
    void removalsComeBackInTheirOrder_data();
    void removalsComeBackInTheirOrder();
    void versionsAreNobodyElses();
    void unreadableHistoryIsNoEmptyOne_data();
    void unreadableHistoryIsNoEmptyOne();
    void killedSavesLeaveNoVersion_data();
    void killedSavesLeaveNoVersion();
    void prune_data();
    void prune();
    void savesPrune();
    void check_data();
    void check();
    void checkEachRowFileAfresh();
    void checkKeepsToItsLimits();
    void sort_data();
    void sort();

private:
    QString path(const QString& name = QStringLiteral("あ行.txt")) const { return m_dir->filePath(name); }
    QDir dir() const { return QDir(m_dir->path()); }
    // A save as the window makes it, its old file kept in the history within limits.
    void rewrite(const RowEdit& edit, const QString& name = QStringLiteral("あ行.txt"),
                 const store::HistoryLimits& limits = {});

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestHistory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestHistory::rewrite(const RowEdit& edit, const QString& name, const store::HistoryLimits& limits)
{
    const store::RewriteResult r = store::rewriteWithHistory(path(name), edit, limits);
    QVERIFY2(r.ok() && r.notKept.isNone(), qPrintable(core::reasonText(r.fault) + core::reasonText(r.notKept)));
}

void TestHistory::compareContents_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("later");
    QTest::addColumn<RecordDifference::Shape>("shape");
    QTest::addColumn<RecordNumber>("n");
    QTest::addColumn<QString>("before"); // letters of the record, or "+"
    QTest::addColumn<QString>("after");  // the same

    using S = RecordDifference::Shape;
    QTest::newRow("same") << "ABC"
                          << "ABC" << S::None << RecordNumber(0) << ""
                          << "";
    QTest::newRow("add first") << "ABC"
                               << "XABC" << S::Inserted << RecordNumber(1) << ""
                               << "X";
    QTest::newRow("add in the middle") << "ABC"
                                       << "ABXC" << S::Inserted << RecordNumber(3) << ""
                                       << "X";
    QTest::newRow("add last") << "ABC"
                              << "ABCX" << S::Inserted << RecordNumber(4) << ""
                              << "X";
    QTest::newRow("add to nothing") << ""
                                    << "X" << S::Inserted << RecordNumber(1) << ""
                                    << "X";
    QTest::newRow("add beside its twin") << "AB"
                                         << "ABB" << S::Inserted << RecordNumber(3) << ""
                                         << "B";
    QTest::newRow("remove first") << "ABC"
                                  << "BC" << S::Removed << RecordNumber(1) << "A"
                                  << "";
    QTest::newRow("remove in the middle") << "ABC"
                                          << "AC" << S::Removed << RecordNumber(2) << "B"
                                          << "";
    QTest::newRow("remove last") << "ABC"
                                 << "AB" << S::Removed << RecordNumber(3) << "C"
                                 << "";
    QTest::newRow("remove the only one") << "A"
                                         << "" << S::Removed << RecordNumber(1) << "A"
                                         << "";
    QTest::newRow("replace") << "ABC"
                             << "AXC" << S::Replaced << RecordNumber(2) << "B"
                             << "X";
    QTest::newRow("replace last") << "ABC"
                                  << "ABX" << S::Replaced << RecordNumber(3) << "C"
                                  << "X";
    QTest::newRow("two removed") << "ABCD"
                                 << "AD" << S::Many << RecordNumber(2) << ""
                                 << "";
    QTest::newRow("two swapped") << "ABC"
                                 << "ACB" << S::Many << RecordNumber(2) << ""
                                 << "";
    QTest::newRow("all new") << "ABC"
                             << "XY" << S::Many << RecordNumber(1) << ""
                             << "";
    QTest::newRow("partial tail cut") << "AB+"
                                      << "AB" << S::Removed << RecordNumber(3) << "+"
                                      << "";
    QTest::newRow("partial tail made whole") << "AB+"
                                             << "ABX" << S::Replaced << RecordNumber(3) << "+"
                                             << "X";
}

void TestHistory::compareContents()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    QFETCH(RecordDifference::Shape, shape);
    QFETCH(RecordNumber, n);
    QFETCH(QString, before);
    QFETCH(QString, after);

    const RecordDifference d = store::compareContents(contents(earlier), contents(later));
    QCOMPARE(d.shape, shape);
    QCOMPARE(d.n, n);
    QCOMPARE(d.before, contents(before));
    QCOMPARE(d.after, contents(after));
    if (shape == RecordDifference::Shape::Many) {
        const qint64 common = qint64(n - 1);
        QVERIFY(d.earlierRecords >= 1 && d.laterRecords >= 0);
        QVERIFY(common + d.earlierRecords <= earlier.size());
    }
}

void TestHistory::changedFields_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QList<Field>>("fields");

    const QByteArray base = rec(QStringLiteral("曹操"), QStringLiteral("そうそう"), QStringLiteral("魏の基礎を築く"));
    QTest::newRow("none") << base << base << QList<Field>{};
    QTest::newRow("備考") << base << rec(QStringLiteral("曹操"), QStringLiteral("そうそう"), QStringLiteral("魏王"))
                          << QList<Field>{Field::Bikou};
    QTest::newRow("名前 and 読み") << base
                                   << rec(QStringLiteral("曹丕"), QStringLiteral("そうひ"),
                                          QStringLiteral("魏の基礎を築く"))
                                   << QList<Field>{Field::Namae, Field::Yomi};
    QByteArray lineBreak = base;
    lineBreak[617] = ' '; // the CR LF of 著作 is part of that field
    QTest::newRow("著作's line break") << base << lineBreak << QList<Field>{Field::Saku};
    QTest::newRow("a record cut short") << base << base.first(300)
                                        << QList<Field>{Field::Bikou, Field::Kubun,     Field::Yomi,
                                                        Field::Gaiji, Field::AzanaYomi, Field::Saku};
}

void TestHistory::changedFields()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QList<Field>, fields);
    QCOMPARE(store::changedFields(before, after), fields);
}

// A save keeps the file it replaces, the very file (a hard link), and only
// for the row files; a row file that was not there yet is kept as empty.
void TestHistory::savesKeepTheOldFile()
{
    const QByteArray old = contents(QStringLiteral("ABC"));
    writeFile(path(), old);
    struct stat before;
    QCOMPARE(::stat(QFile::encodeName(path()).constData(), &before), 0);

    rewrite({RowEdit::Kind::Remove, 2, {}, rec(QStringLiteral("B"))});
    QList<store::Version> versions = store::listVersions(dir());
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions[0].kind, ChangeKind::Remove);
    QCOMPARE(versions[0].rowFile, 0);
    QCOMPARE(readBytes(versions[0].path), old);
    struct stat kept;
    QCOMPARE(::stat(QFile::encodeName(versions[0].path).constData(), &kept), 0);
    QCOMPARE(kept.st_ino, before.st_ino);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("AC")));

    // Not a row file: no history.
    const QString settings = path(QStringLiteral("settei.txt"));
    QVERIFY(!store::historyKeeper(settings, ChangeKind::Other));
    QVERIFY(
        store::replaceRowFile(settings, "12\r\n", nullptr, nullptr, store::historyKeeper(settings, ChangeKind::Other)));
    QVERIFY(
        store::replaceRowFile(settings, "13\r\n", nullptr, nullptr, store::historyKeeper(settings, ChangeKind::Other)));
    QCOMPARE(store::listVersions(dir()).size(), 1);

    // A row file made by its first save.
    rewrite({RowEdit::Kind::InsertAfter, 0, rec(QStringLiteral("X")), {}}, QStringLiteral("か.txt"));
    versions = store::listVersions(dir());
    QCOMPARE(versions.size(), 2);
    QCOMPARE(versions[1].rowFile, 1);
    QCOMPARE(versions[1].size, 0);
    QVERIFY(versions[1].sequence > versions[0].sequence);

    // A save that fails before the rename keeps nothing.
    const store::RewriteResult refused =
        store::rewriteWithHistory(path(), {RowEdit::Kind::Remove, 1, {}, rec(QStringLiteral("Q"))});
    QCOMPARE(refused.status, store::RewriteStatus::Changed);
    QCOMPARE(store::listVersions(dir()).size(), 2);
}

void TestHistory::changesNewestFirst()
{
    writeFile(path(), contents(QStringLiteral("ABC")));
    rewrite(editOf(QStringLiteral("+1X")));                           // AXBC
    rewrite(editOf(QStringLiteral("+0K")), QStringLiteral("か.txt")); // K
    rewrite(editOf(QStringLiteral("=2X")));                           // the same bytes: no change
    rewrite(editOf(QStringLiteral("=3Y")));                           // AXYC
    const store::ChangeList list = store::listChanges(dir());
    QVERIFY(list.ok());
    QCOMPARE(list.changes.size(), 3);
    using S = RecordDifference::Shape;
    const QList<std::tuple<ChangeKind, int, S, QByteArray>> expected{
        {ChangeKind::Replace, 0, S::Replaced, rec(QStringLiteral("Y"))},
        {ChangeKind::Insert, 1, S::Inserted, rec(QStringLiteral("K"))},
        {ChangeKind::Insert, 0, S::Inserted, rec(QStringLiteral("X"))},
    };
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const store::Change& c = list.changes[i];
        QCOMPARE(c.version.kind, std::get<0>(expected[i]));
        QCOMPARE(c.version.rowFile, std::get<1>(expected[i]));
        QCOMPARE(c.difference.shape, std::get<2>(expected[i]));
        QCOMPARE(c.difference.after, std::get<3>(expected[i]));
    }
}

// Row files are compared a quarter of a megabyte at a time, from the front
// and from the end: a change is found wherever it lies against those pieces,
// the same from the files as from the bytes in memory.
void TestHistory::longFilesCompared_data()
{
    QTest::addColumn<char>("kind");
    QTest::addColumn<RecordNumber>("n");

    // 1,000 records span three pieces: one ends in record 411 and one in 822
    // counted from the front, and in 590 and 179 counted from the end.
    for (const RecordNumber n : {1, 2, 410, 411, 412, 500, 589, 590, 591, 822, 999, 1000}) {
        for (const char kind : {'+', '-', '='})
            QTest::addRow("%c%lld", kind, qlonglong(n)) << kind << n;
    }
    QTest::addRow("+0") << '+' << RecordNumber(0);
}

void TestHistory::longFilesCompared()
{
    QFETCH(char, kind);
    QFETCH(RecordNumber, n);

    QByteArray earlier;
    for (int i = 1; i <= 1000; ++i)
        earlier += rec(QString::number(i));
    writeFile(path(), earlier);
    const QByteArray form = rec(QStringLiteral("新"));
    const RowEdit::Kind edit = kind == '+'   ? RowEdit::Kind::InsertAfter
                               : kind == '-' ? RowEdit::Kind::Remove
                                             : RowEdit::Kind::Replace;
    rewrite({edit, n, kind == '-' ? QByteArray() : form, {}});

    const store::ChangeList list = store::listChanges(dir());
    QVERIFY2(list.ok(), qPrintable(core::reasonText(list.fault)));
    QCOMPARE(list.changes.size(), 1);
    const RecordDifference fromFiles = list.changes.front().difference;
    const RecordDifference inMemory = store::compareContents(earlier, readBytes(path()));
    const QByteArray old = n >= 1 ? rec(QString::number(n)) : QByteArray();
    using S = RecordDifference::Shape;
    for (const RecordDifference& d : {fromFiles, inMemory}) {
        switch (kind) {
        case '+':
            QCOMPARE(d.shape, S::Inserted);
            QCOMPARE(d.n, n + 1);
            QCOMPARE(d.after, form);
            break;
        case '-':
            QCOMPARE(d.shape, S::Removed);
            QCOMPARE(d.n, n);
            QCOMPARE(d.before, old);
            break;
        default:
            QCOMPARE(d.shape, S::Replaced);
            QCOMPARE(d.n, n);
            QCOMPARE(d.before, old);
            QCOMPARE(d.after, form);
        }
    }
}

// A version's time is UTC whatever the local clock does: the hour a clock
// change skips reads too.
void TestHistory::versionTimesAreUtc()
{
    const QByteArray tz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    ::tzset();
    QVERIFY(dir().mkpath(store::historyFolderName()));
    writeFile(
        dir().filePath(store::historyFolderName() + QStringLiteral("/00000007-20260329T023000250Z-insert-か.txt")), {});
    const QList<store::Version> versions = store::listVersions(dir());
    if (tz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", tz);
    ::tzset();
    QCOMPARE(versions.size(), 1);
    QCOMPARE(versions[0].sequence, 7);
    QCOMPARE(versions[0].time, QDateTime(QDate(2026, 3, 29), QTime(2, 30, 0, 250), Qt::UTC));
    QCOMPARE(versions[0].kind, ChangeKind::Insert);
    QCOMPARE(versions[0].rowFile, 1);
}

void TestHistory::undo_data()
{
    QTest::addColumn<QString>("change"); // made on ABC
    QTest::addColumn<QString>("then");   // made after it, or nothing
    QTest::addColumn<UndoStatus>("status");
    QTest::addColumn<QString>("result");

    QTest::newRow("add") << "+2X"
                         << "" << UndoStatus::Done << "ABC";
    QTest::newRow("add, moved by an add in front") << "+2X"
                                                   << "+0Y" << UndoStatus::Done << "YABC";
    QTest::newRow("add, another one after it") << "+2X"
                                               << "=4Z" << UndoStatus::Done << "ABZ";
    QTest::newRow("add, then overwritten") << "+2X"
                                           << "=3Z" << UndoStatus::RecordChanged << "ABZC";
    QTest::newRow("add, then removed") << "+2X"
                                       << "-3" << UndoStatus::RecordChanged << "ABC";
    QTest::newRow("remove") << "-2"
                            << "" << UndoStatus::Done << "ABC";
    QTest::newRow("remove, moved by an add in front") << "-2"
                                                      << "+0Y" << UndoStatus::Done << "YABC";
    QTest::newRow("remove, the one in front gone too") << "-2"
                                                       << "-1" << UndoStatus::Done << "BC";
    QTest::newRow("remove, then added again") << "-2"
                                              << "+1B" << UndoStatus::AlreadyThere << "ABC";
    QTest::newRow("remove the first") << "-1"
                                      << "+2Y" << UndoStatus::Done << "ABCY";
    QTest::newRow("overwrite") << "=2X"
                               << "" << UndoStatus::Done << "ABC";
    QTest::newRow("overwrite, moved by a removal in front") << "=2X"
                                                            << "-1" << UndoStatus::Done << "BC";
    QTest::newRow("overwrite, then overwritten again") << "=2X"
                                                       << "=2Z" << UndoStatus::RecordChanged << "AZC";
    QTest::newRow("overwrite, then removed") << "=2X"
                                             << "-2" << UndoStatus::RecordChanged << "AC";
}

// Undo of a change whatever came after, as long as its record is as it left
// it; otherwise nothing is written.
void TestHistory::undo()
{
    QFETCH(QString, change);
    QFETCH(QString, then);
    QFETCH(UndoStatus, status);
    QFETCH(QString, result);

    writeFile(path(), contents(QStringLiteral("ABC")));
    rewrite(editOf(change));
    if (!then.isEmpty())
        rewrite(editOf(then));
    const QByteArray beforeUndo = readBytes(path());
    const qsizetype versions = store::listVersions(dir()).size();

    const store::UndoResult undone = store::undoChange(dir(), 1);
    QCOMPARE(undone.status, status);
    QCOMPARE(readBytes(path()), contents(result));
    if (status == UndoStatus::Done) {
        QVERIFY(undone.rewrite.notKept.isNone());
        QCOMPARE(store::listVersions(dir()).size(), versions + 1);
        QCOMPARE(store::listChanges(dir()).changes.front().version.kind, ChangeKind::Undo);
    } else {
        QCOMPARE(readBytes(path()), beforeUndo);
        QCOMPARE(store::listVersions(dir()).size(), versions);
    }
}

// A change of many records (a table imported) comes back whole, but only
// while the file is as that change left it.
void TestHistory::undoOfManyRecords()
{
    writeFile(path(), contents(QStringLiteral("ABC")));
    const auto replaceWhole = [this](const QByteArray& bytes) {
        store::ReplacementFile file(path(), store::historyKeeper(path(), ChangeKind::Import));
        store::Fault fault;
        QVERIFY(file.open(&fault));
        QVERIFY(store::writeAll(file.device(), bytes));
        QVERIFY2(file.commit(&fault), qPrintable(core::reasonText(fault)));
    };
    replaceWhole(contents(QStringLiteral("XYZW"))); // change 1
    rewrite(editOf(QStringLiteral("=1Q")));         // change 2
    QCOMPARE(store::undoChange(dir(), 1).status, UndoStatus::FileChanged);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("QYZW")));

    QCOMPARE(store::undoChange(dir(), 2).status, UndoStatus::Done); // Q goes
    const store::UndoResult whole = store::undoChange(dir(), 1);    // the import, now as it left the file
    QCOMPARE(whole.status, UndoStatus::Done);
    QCOMPARE(whole.change.version.kind, ChangeKind::Import);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("ABC")));
    QCOMPARE(store::undoChange(dir(), 99).status, UndoStatus::NoSuchChange);
}

// A change keeps its number. Taken back, it is not taken back twice while
// that undo stands; the undo taken back in turn, it can be again.
void TestHistory::undoIsUndone()
{
    writeFile(path(), contents(QStringLiteral("ABC")));
    rewrite(editOf(QStringLiteral("-2"))); // change 1
    QCOMPARE(store::undoChange(dir(), 1).status, UndoStatus::Done);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("ABC")));
    const store::UndoResult twice = store::undoChange(dir(), 1);
    QCOMPARE(twice.status, UndoStatus::AlreadyUndone);
    QCOMPARE(twice.undoneBy, 2);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("ABC")));

    QCOMPARE(store::undoChange(dir(), 2).status, UndoStatus::Done); // the undo taken back: B goes again
    QCOMPARE(readBytes(path()), contents(QStringLiteral("AC")));
    QCOMPARE(store::undoChange(dir(), 1).status, UndoStatus::Done);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("ABC")));
    const store::ChangeList list = store::listChanges(dir());
    QList<qint64> numbers;
    QList<qint64> undoes;
    for (const store::Change& c : list.changes) {
        numbers.append(c.version.sequence);
        undoes.append(c.version.undoes);
    }
    QCOMPARE(numbers, (QList<qint64>{4, 3, 2, 1}));
    QCOMPARE(undoes, (QList<qint64>{1, 2, 1, 0}));
    QCOMPARE(list.changes[0].difference.shape, RecordDifference::Shape::Inserted);
    QCOMPARE(store::undoneBy(list.changes, 1), 4);
    QCOMPARE(store::undoneBy(list.changes, 2), 3);
}

void TestHistory::removalsComeBackInTheirOrder_data()
{
    QTest::addColumn<QString>("removals"); // made on ABCD, in this order
    QTest::addColumn<bool>("newestFirst"); // the order they are undone in
    QTest::addColumn<QString>("left");
    QTest::newRow("C then the one in front, newest undone first") << "-3-2" << true << "AD";
    QTest::newRow("C then the one in front, oldest undone first") << "-3-2" << false << "AD";
    QTest::newRow("B then the one after, newest undone first") << "-2-2" << true << "AD";
    QTest::newRow("B then the one after, oldest undone first") << "-2-2" << false << "AD";
    QTest::newRow("the first two, oldest undone first") << "-1-1" << false << "CD";
    QTest::newRow("all but the last, newest undone first") << "-1-1-1" << true << "D";
    QTest::newRow("all but the last, oldest undone first") << "-1-1-1" << false << "D";
}

// Persons removed one after another come back where they were among those
// still there, whatever order they are undone in.
void TestHistory::removalsComeBackInTheirOrder()
{
    QFETCH(QString, removals);
    QFETCH(bool, newestFirst);
    QFETCH(QString, left);

    writeFile(path(), contents(QStringLiteral("ABCD")));
    QList<qint64> made; // the numbers of the removals, oldest first
    for (qsizetype i = 0; i < removals.size(); i += 2) {
        rewrite(editOf(removals.mid(i, 2)));
        made.append(made.size() + 1);
    }
    QCOMPARE(readBytes(path()), contents(left));
    if (newestFirst)
        std::reverse(made.begin(), made.end());
    for (const qint64 number : made)
        QCOMPARE(store::undoChange(dir(), number).status, UndoStatus::Done);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("ABCD")));
}

// A version is a file nobody else writes, and no more readable than the
// file it keeps: a row file with another name outside the folder is kept
// as a copy with its own permission bits, so what the other name's program
// writes later never reaches the history; the history folder gets the data
// folder's bits.
void TestHistory::versionsAreNobodyElses()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString outside = elsewhere.filePath(QStringLiteral("控え.txt"));
    writeFile(outside, contents(QStringLiteral("ABC")));
    QVERIFY(::chmod(QFile::encodeName(outside).constData(), 0600) == 0);
    QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(path()).constData()), 0);
    QVERIFY(::chmod(QFile::encodeName(dir().path()).constData(), 0750) == 0);
    const mode_t mask = ::umask(022);

    rewrite(editOf(QStringLiteral("-2")));
    ::umask(mask);
    const QList<store::Version> versions = store::listVersions(dir());
    QCOMPARE(versions.size(), 1);
    struct stat kept;
    struct stat other;
    struct stat history;
    QCOMPARE(::stat(QFile::encodeName(versions[0].path).constData(), &kept), 0);
    QCOMPARE(::stat(QFile::encodeName(outside).constData(), &other), 0);
    QCOMPARE(::stat(QFile::encodeName(dir().filePath(store::historyFolderName())).constData(), &history), 0);
    QVERIFY(kept.st_ino != other.st_ino);
    QCOMPARE(kept.st_mode & 0777, mode_t(0600));
    QCOMPARE(history.st_mode & 0777, mode_t(0750));

    // The other program writes its own file: the history keeps what the row file held.
    writeFile(outside, contents(QStringLiteral("XYZ")));
    QCOMPARE(readBytes(versions[0].path), contents(QStringLiteral("ABC")));
    QCOMPARE(store::undoChange(dir(), 1).status, UndoStatus::Done);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("ABC")));
}

void TestHistory::unreadableHistoryIsNoEmptyOne_data()
{
    QTest::addColumn<QString>("what"); // what stands at the history folder's name
    QTest::newRow("a plain file") << "file";
    QTest::newRow("a link to a folder elsewhere") << "link";
}

// A history folder that cannot be read gives no empty list of changes and
// no "no such change": it says why.
void TestHistory::unreadableHistoryIsNoEmptyOne()
{
    QFETCH(QString, what);
    writeFile(path(), contents(QStringLiteral("ABC")));
    rewrite(editOf(QStringLiteral("-2")));
    const QString history = dir().filePath(store::historyFolderName());
    QTemporaryDir elsewhere;
    QVERIFY(QDir().rename(history, elsewhere.filePath(QStringLiteral("h"))));
    if (what == u"file")
        writeFile(history, "not a folder");
    else
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("h")), history));

    const store::ChangeList list = store::listChanges(dir());
    QVERIFY(!list.ok());
    QCOMPARE(list.fault.kind, store::Fault::Kind::NotAFolder);
    QCOMPARE(list.failedPath, history);
    QCOMPARE(store::undoChange(dir(), 1).status, UndoStatus::ReadFailed);
    QCOMPARE(readBytes(path()), contents(QStringLiteral("AC")));
}

void TestHistory::killedSavesLeaveNoVersion_data()
{
    QTest::addColumn<bool>("copy"); // the killed save had kept a copy, not a link
    QTest::newRow("a link") << false;
    QTest::newRow("a copy") << true;
}

// A save killed after it kept its version but before its rename leaves a
// version just like the row file: no change, which nobody would ever see.
// The next save drops it.
void TestHistory::killedSavesLeaveNoVersion()
{
    QFETCH(bool, copy);
    writeFile(path(), contents(QStringLiteral("ABC")));
    rewrite(editOf(QStringLiteral("-2")));
    const QString left =
        dir().filePath(store::historyFolderName() + QStringLiteral("/00000002-20261213T000000000Z-replace-あ行.txt"));
    if (copy)
        writeFile(left, contents(QStringLiteral("AC")));
    else
        QCOMPARE(::link(QFile::encodeName(path()).constData(), QFile::encodeName(left).constData()), 0);
    QCOMPARE(store::listVersions(dir()).size(), 2);

    rewrite(editOf(QStringLiteral("+2D")));
    QVERIFY(!QFileInfo::exists(left));
    QCOMPARE(store::listVersions(dir()).size(), 2);
    QCOMPARE(store::listChanges(dir()).changes.size(), 2);
}

void TestHistory::prune_data()
{
    QTest::addColumn<int>("keepDays");
    QTest::addColumn<int>("keepPerFile");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<int>("daysLater"); // when pruning happens
    QTest::addColumn<QList<qint64>>("kept");

    // Versions 1-3 of あ行.txt (1 to 3 records), 4 of か.txt (empty), 5 of あ行.txt (4 records).
    const qint64 r = store::kRecordSize;
    const qint64 plenty = qint64(1) << 30;
    QTest::newRow("all young") << 30 << 2 << plenty << 0 << QList<qint64>{1, 2, 3, 4, 5};
    QTest::newRow("old: the newest of each file") << 30 << 2 << plenty << 31 << QList<qint64>{3, 4, 5};
    QTest::newRow("old, none kept by count") << 30 << 0 << plenty << 31 << QList<qint64>{};
    QTest::newRow("over the size: oldest first") << 30 << 100 << 9 * r << 0 << QList<qint64>{2, 3, 4, 5};
    QTest::newRow("over the size: the newest stays") << 30 << 100 << r << 0 << QList<qint64>{4, 5};
}

void TestHistory::prune()
{
    QFETCH(int, keepDays);
    QFETCH(int, keepPerFile);
    QFETCH(qint64, maxBytes);
    QFETCH(int, daysLater);
    QFETCH(QList<qint64>, kept);

    writeFile(path(), contents(QStringLiteral("A")));
    for (const char16_t* op : {u"+1B", u"+2C", u"+3D"})
        rewrite(editOf(QString::fromUtf16(op)));
    rewrite(editOf(QStringLiteral("+0K")), QStringLiteral("か.txt"));
    rewrite(editOf(QStringLiteral("+4E")));
    writeFile(dir().filePath(store::historyFolderName() + QStringLiteral("/.copy-abc")), "left by a kill");
    QCOMPARE(store::listVersions(dir()).size(), 5);

    store::pruneHistory(dir(), {keepDays, keepPerFile, maxBytes}, QDateTime::currentDateTimeUtc().addDays(daysLater));
    QList<qint64> left;
    for (const store::Version& v : store::listVersions(dir()))
        left.append(v.sequence);
    QCOMPARE(left, kept);
    QCOMPARE(QDir(dir().filePath(store::historyFolderName())).entryList(QDir::Files | QDir::Hidden).size(),
             kept.size());
}

// A save drops what the limits no longer keep before it adds its version.
void TestHistory::savesPrune()
{
    const store::HistoryLimits limits{0, 2, qint64(1) << 30};
    writeFile(path(), contents(QStringLiteral("A")));
    for (const char16_t* op : {u"+1B", u"+2C", u"+3D", u"+4E"})
        rewrite(editOf(QString::fromUtf16(op)), QStringLiteral("あ行.txt"), limits);
    const auto sequences = [this] {
        QList<qint64> left;
        for (const store::Version& v : store::listVersions(dir()))
            left.append(v.sequence);
        return left;
    };
    QCOMPARE(sequences(), (QList<qint64>{2, 3, 4}));
    QCOMPARE(store::listChanges(dir()).changes.size(), 3);
    // An undo is a save too.
    QCOMPARE(store::undoChange(dir(), 4, limits).status, UndoStatus::Done);
    QCOMPARE(sequences(), (QList<qint64>{3, 4, 5}));
}

void TestHistory::check_data()
{
    QTest::addColumn<QByteArray>("ka"); // か.txt
    QTest::addColumn<QString>("extra"); // a file put beside it
    QTest::addColumn<QList<store::Finding::Kind>>("kinds");
    QTest::addColumn<QList<RecordNumber>>("records");
    QTest::addColumn<qint64>("other");
    QTest::addColumn<QString>("name"); // a name found twice

    using K = store::Finding::Kind;
    const QByteArray kaku = rec(QStringLiteral("郭嘉"), QStringLiteral("かくか"));
    const QByteArray kaku2 = rec(QStringLiteral("夏侯惇"), QStringLiteral("かこうとん"));
    QTest::newRow("nothing wrong") << kaku + kaku2 << "" << QList<K>{} << QList<RecordNumber>{} << qint64(0)
                                   << QStringLiteral("郭嘉");
    QTest::newRow("torn tail") << kaku + kaku2 + kaku.first(100) << "" << QList<K>{K::TornTail}
                               << QList<RecordNumber>{3} << qint64(0) << QStringLiteral("郭嘉");
    QByteArray empty = kaku;
    empty.replace(0, 4, "    ");
    QTest::newRow("empty name") << kaku2 + empty << "" << QList<K>{K::EmptyName} << QList<RecordNumber>{2} << qint64(0)
                                << QStringLiteral("郭嘉");
    QByteArray nul = kaku;
    nul.replace(0, 4, QByteArray(4, '\0'));
    QTest::newRow("name begins with NUL")
        << nul + kaku2 << "" << QList<K>{K::NulName} << QList<RecordNumber>{1} << qint64(0) << QStringLiteral("郭嘉");
    QByteArray bad = kaku;
    bad[300] = char(0xFF);
    QTest::newRow("a byte no character") << kaku2 + bad << "" << QList<K>{K::BadBytes} << QList<RecordNumber>{2}
                                         << qint64(0) << QStringLiteral("郭嘉");
    QByteArray cut = kaku;
    cut[19] = char(0x82); // a lead byte at the end of 名前
    QTest::newRow("a character cut at a field's end")
        << cut << "" << QList<K>{K::BadBytes} << QList<RecordNumber>{1} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("misfiled") << kaku + rec(QStringLiteral("曹操"), QStringLiteral("そうそう")) << ""
                              << QList<K>{K::Misfiled} << QList<RecordNumber>{2} << qint64(4) << QStringLiteral("郭嘉");
    QTest::newRow("one name twice") << kaku + kaku2 + rec(QStringLiteral("郭嘉"), QStringLiteral("かくほうこう")) << ""
                                    << QList<K>{K::DuplicateName} << QList<RecordNumber>{3} << qint64(1)
                                    << QStringLiteral("郭嘉");
    // The third time with a space before it: the same name, told by its text.
    QByteArray spaced = rec(QStringLiteral("郭嘉"), QStringLiteral("かくか"));
    spaced.replace(0, 5, QByteArray(" ") + kaku.first(4));
    QTest::newRow("one name three times") << kaku + rec(QStringLiteral("郭嘉"), QStringLiteral("かく")) + spaced << ""
                                          << QList<K>{K::DuplicateName, K::DuplicateName} << QList<RecordNumber>{2, 3}
                                          << qint64(1) << QStringLiteral("郭嘉");
    // More records than are read at once: what a record holds wrong is told
    // whichever read brought it, and a name is known again across reads.
    QByteArray many;
    for (int i = 1; i <= 500; ++i)
        many += rec(QStringLiteral("人%1").arg(i), QStringLiteral("かく"));
    // Records 3 and 450 are both named 郭嘉.
    many.replace(2 * store::kRecordSize, 20, kaku.first(20));
    many.replace(449 * store::kRecordSize, 20, kaku.first(20));
    many[411 * store::kRecordSize + 300] = char(0xFF);
    QTest::newRow("across reads") << many << "" << QList<K>{K::BadBytes, K::DuplicateName}
                                  << QList<RecordNumber>{412, 450} << qint64(3) << QStringLiteral("郭嘉");
    // The same name in other bytes: after a full-width space, which trimming
    // takes, and with the NEC code of a sign that has a code of its own
    // (87 90 for 81 E0, ≒).
    QByteArray wide = kaku;
    wide.replace(0, 6, "\x81\x40" + kaku.first(4));
    QTest::newRow("after a full-width space") << kaku + wide << "" << QList<K>{K::DuplicateName}
                                              << QList<RecordNumber>{2} << qint64(1) << QStringLiteral("郭嘉");
    const QByteArray sign = rec(QStringLiteral("≒郭嘉"), QStringLiteral("かくか"));
    QByteArray necSign = sign;
    necSign.replace(0, 2, "\x87\x90");
    QTest::newRow("a NEC code") << kaku + sign + necSign << "" << QList<K>{K::DuplicateName} << QList<RecordNumber>{3}
                                << qint64(2) << QStringLiteral("≒郭嘉");
    // Readings the reading search never finds: no row file is for their
    // first character. A reading not typed yet is no mistake.
    QTest::newRow("a reading in katakana")
        << kaku + rec(QStringLiteral("曹操"), QStringLiteral("ソウソウ")) << "" << QList<K>{K::NoRowReading}
        << QList<RecordNumber>{2} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("a kanji after a space")
        << rec(QStringLiteral("夏侯惇"), QStringLiteral("　元譲")) + kaku << "" << QList<K>{K::NoRowReading}
        << QList<RecordNumber>{1} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("a kana no row is for")
        << kaku + rec(QStringLiteral("X"), QStringLiteral("ぢん")) << "" << QList<K>{K::NoRowReading}
        << QList<RecordNumber>{2} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("no reading yet") << kaku + rec(QStringLiteral("荀彧")) << "" << QList<K>{} << QList<RecordNumber>{}
                                    << qint64(0) << QStringLiteral("郭嘉");
    // The years as the card reads them for 享年.
    const auto lived = [](const QString& seinen, const QString& botunen) {
        return recordBytes(
            person(QStringLiteral("孔子"),
                   {{Field::Yomi, QStringLiteral("かうし")}, {Field::Seinen, seinen}, {Field::Botunen, botunen}}));
    };
    QTest::newRow("died before born") << kaku + lived(QStringLiteral("551?"), QStringLiteral("４７９")) << ""
                                      << QList<K>{K::DiedBeforeBorn} << QList<RecordNumber>{2} << qint64(0)
                                      << QStringLiteral("郭嘉");
    QTest::newRow("before the common era") << lived(QStringLiteral("-551"), QStringLiteral("-479")) << "" << QList<K>{}
                                           << QList<RecordNumber>{} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("a year no number") << lived(QStringLiteral("?"), QStringLiteral("-479")) << "" << QList<K>{}
                                      << QList<RecordNumber>{} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("leftover") << kaku << ".か.txt.velunka-Ab12Cd" << QList<K>{K::Leftover} << QList<RecordNumber>{0}
                              << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("a history is no leftover") << kaku << ".velunka-history/00000001-x" << QList<K>{}
                                              << QList<RecordNumber>{} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("a copy left in the history") << kaku << ".velunka-history/.copy-xyz" << QList<K>{K::Leftover}
                                                << QList<RecordNumber>{0} << qint64(0) << QStringLiteral("郭嘉");
    QTest::newRow("a file for the history folder") << kaku << ".velunka-history" << QList<K>{K::Unreadable}
                                                   << QList<RecordNumber>{0} << qint64(0) << QStringLiteral("郭嘉");
}

void TestHistory::check()
{
    QFETCH(QByteArray, ka);
    QFETCH(QString, extra);
    QFETCH(QList<store::Finding::Kind>, kinds);
    QFETCH(QList<RecordNumber>, records);
    QFETCH(qint64, other);
    QFETCH(QString, name);

    writeFile(path(QStringLiteral("か.txt")), ka);
    if (!extra.isEmpty()) {
        QVERIFY(dir().mkpath(QFileInfo(path(extra)).path()));
        writeFile(path(extra), "x");
    }
    const QByteArray before = readBytes(path(QStringLiteral("か.txt")));
    const QList<store::Finding> findings = store::checkFolder(dir());
    QList<store::Finding::Kind> foundKinds;
    QList<RecordNumber> foundRecords;
    for (const store::Finding& f : findings) {
        foundKinds.append(f.kind);
        foundRecords.append(f.n);
        if (f.kind == store::Finding::Kind::Misfiled || f.kind == store::Finding::Kind::DuplicateName)
            QCOMPARE(f.other, other);
        if (f.kind == store::Finding::Kind::DuplicateName)
            QCOMPARE(f.name, name);
        if (f.kind == store::Finding::Kind::TornTail)
            QCOMPARE(f.other, 100);
        // Of the folder, not of a row file: a leftover, or the history folder that cannot be read.
        const bool ofTheFolder = f.kind == store::Finding::Kind::Leftover || f.kind == store::Finding::Kind::Unreadable;
        QCOMPARE(f.rowFile, ofTheFolder ? -1 : 1);
        if (ofTheFolder)
            QCOMPARE(f.name, extra);
    }
    QCOMPARE(foundKinds, kinds);
    QCOMPARE(foundRecords, records);
    QCOMPARE(readBytes(path(QStringLiteral("か.txt"))), before);
}

// Every row file holds the same name twice: each file's numbers and names
// are its own, whichever file was looked at before it.
void TestHistory::checkEachRowFileAfresh()
{
    const QByteArray twice = rec(QStringLiteral("郭嘉")) + rec(QStringLiteral("郭嘉"));
    for (int i = 0; i < store::kRowFileCount; ++i)
        writeFile(path(store::rowFileName(i)), twice);
    QList<int> rowFiles;
    for (const store::Finding& f : store::checkFolder(dir())) {
        QCOMPARE(f.kind, store::Finding::Kind::DuplicateName);
        QCOMPARE(f.n, 2);
        QCOMPARE(f.other, 1);
        rowFiles.append(f.rowFile);
    }
    QCOMPARE(rowFiles, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Beyond so many findings of a kind only their number is kept, told after
// the record's findings and before a torn tail; beyond so many names, the
// rest of the file's names are not compared, and where that begins is told.
void TestHistory::checkKeepsToItsLimits()
{
    using K = store::Finding::Kind;
    // Names A, B and C are compared; D, the fourth, is not, nor anything after it.
    writeFile(path(QStringLiteral("か.txt")), contents(QStringLiteral("AB   AAACDDA+")));
    QList<K> kinds;
    QList<RecordNumber> records;
    QList<qint64> others;
    QList<K> of;
    for (const store::Finding& f : store::checkFolder(dir(), {2, 3})) {
        kinds.append(f.kind);
        records.append(f.n);
        others.append(f.other);
        if (f.kind == K::More)
            of.append(f.of);
    }
    QCOMPARE(kinds, (QList<K>{K::EmptyName, K::EmptyName, K::DuplicateName, K::DuplicateName, K::TooManyNames, K::More,
                              K::More, K::TornTail}));
    QCOMPARE(records, (QList<RecordNumber>{3, 4, 6, 7, 10, 0, 0, 13}));
    QCOMPARE(others, (QList<qint64>{0, 0, 1, 1, 3, 1, 1, 100}));
    QCOMPARE(of, (QList<K>{K::EmptyName, K::DuplicateName}));
}

void TestHistory::sort_data()
{
    QTest::addColumn<QList<QByteArray>>("records");
    QTest::addColumn<QByteArray>("tail");  // a partial record at the end
    QTest::addColumn<QList<int>>("order"); // the records' places after sorting

    // A person from a reading, a name and a 備考.
    const auto p = [](const char16_t* yomi, const char16_t* name, const char16_t* bikou = u"") {
        return rec(QString::fromUtf16(name), QString::fromUtf16(yomi), QString::fromUtf16(bikou));
    };
    QTest::newRow("by reading") << QList<QByteArray>{p(u"かく", u"郭嘉"), p(u"あい", u"A"), p(u"そう", u"曹操")}
                                << QByteArray() << QList<int>{1, 0, 2};
    QTest::newRow("voiced kana beside plain ones")
        << QList<QByteArray>{p(u"き", u"A"), p(u"が", u"B"), p(u"か", u"C")} << QByteArray() << QList<int>{2, 1, 0};
    QTest::newRow("alike readings by name")
        << QList<QByteArray>{p(u"そう", u"B"), p(u"そう", u"A")} << QByteArray() << QList<int>{1, 0};
    QTest::newRow("alike records keep their order")
        << QList<QByteArray>{p(u"そう", u"X", u"2"), p(u"あ", u"Y"), p(u"そう", u"X", u"1")} << QByteArray()
        << QList<int>{1, 0, 2};
    QTest::newRow("readings trimmed") << QList<QByteArray>{p(u" 　かく", u"B"), p(u"あい", u"A")} << QByteArray()
                                      << QList<int>{1, 0};
    QTest::newRow("no reading first, katakana last")
        << QList<QByteArray>{p(u"ア", u"A"), p(u"", u"B"), p(u"ん", u"C")} << QByteArray() << QList<int>{1, 2, 0};
    QTest::newRow("a partial record stays last")
        << QList<QByteArray>{p(u"か", u"B"), p(u"あ", u"A")} << QByteArray(100, 'Z') << QList<int>{1, 0};
    QTest::newRow("in order") << QList<QByteArray>{p(u"あ", u"A"), p(u"か", u"B")} << QByteArray(100, 'Z')
                              << QList<int>{0, 1};
    QTest::newRow("empty") << QList<QByteArray>{} << QByteArray() << QList<int>{};
}

// The records by reading, then name, alike ones in their order; the old
// order is kept in the history and comes back with an undo. A file in order
// is left as it is, not even replaced.
void TestHistory::sort()
{
    QFETCH(QList<QByteArray>, records);
    QFETCH(QByteArray, tail);
    QFETCH(QList<int>, order);
    const QByteArray before = records.join() + tail;
    writeFile(path(), before);
    QByteArray sorted;
    for (const int i : order)
        sorted += records[i];
    sorted += tail;
    const bool inOrder = sorted == before;
    const store::FileIdentity file = store::identityOf(QFile::encodeName(path()));

    const store::SortResult result = store::sortRowFile(path(), store::historyKeeper(path(), ChangeKind::Sort));
    QCOMPARE(result.inOrder, inOrder);
    QVERIFY2(result.rewrite.ok() && result.rewrite.notKept.isNone(),
             qPrintable(core::reasonText(result.rewrite.fault)));
    QCOMPARE(readBytes(path()), sorted);
    const store::ChangeList list = store::listChanges(dir());
    if (inOrder) {
        QCOMPARE(store::identityOf(QFile::encodeName(path())), file);
        QCOMPARE(store::listVersions(dir()).size(), 0);
        return;
    }
    QCOMPARE(list.changes.size(), 1);
    QCOMPARE(list.changes[0].version.kind, ChangeKind::Sort);
    QCOMPARE(store::undoChange(dir(), list.changes[0].version.sequence).status, UndoStatus::Done);
    QCOMPARE(readBytes(path()), before);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
