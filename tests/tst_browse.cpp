/*
 * Tests how the window browses row files. Covered: filling List1 from a file, switching files with
 * the row buttons, and showing the record an entry was read from. Also covered: error and notice
 * boxes through the recording seam, trimmed fields, the computed age and NameModel's model rules.
 * Each test writes its files into the fresh folder WindowTestCase gives it, opens a window on it,
 * drives it with real clicks and reads the boxes back.
 */
#include "store/recordform.h"
#include "support/records.h"
#include "support/selectioncases.h"
#include "support/windowfixture.h"
#include "window/app.h"
#include "window/layout.h"
#include "window/namemodel.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using store::Field;

namespace {

QString padded(const QString& name)
{
    // This is the list entry for a name of full-width characters only. Each character takes two of
    // the name field's 20 bytes and fill spaces take the rest, so 曹操 gets 20 − 4 = 16 spaces.
    return name + QString(20 - name.size() * 2, u' ');
}

} // namespace

// QtTest runs each slot below as a test function. A _data slot fills the rows for the slot of the
// same name, which then runs once per row.
class TestBrowse : public WindowTestCase
{
    Q_OBJECT

private slots:
    void nameModelKeepsTheModelRules();
    void listload_data();
    void listload();
    void missingRowFileIsCreated();
    void unreadableRowFileIsReported();
    void rowButtons();
    void rowButtonEmptiesCardAndSearchBox();
    void sameNameShowsItsOwnRecord();
    void lookupReadsTheWholeFile_data();
    void lookupReadsTheWholeFile();
    void lookupFindingNothingLeavesNothingToWrite();
    void choiceCannotBeCleared();
    void emptyRowFileTakesItsFirstPerson();
    void startUpErrorsGoThroughTheSeam();
    void fieldsShowTrimmed();
    void clickOnSelectedNameShowsItAgain();
    void saku_data();
    void saku();
    void age_data();
    void age();
    void nameNotice();

private:
    std::unique_ptr<window::MainWindow> open(const QList<store::PersonRecord>& records = {});
};

std::unique_ptr<window::MainWindow> TestBrowse::open(const QList<store::PersonRecord>& records)
{
    // あ行.txt is the file the window reads at start-up, so the records are written before the
    // window opens.
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"), records);
    return openWindow(m_dir->path(), &m_log, &m_cards);
}

void TestBrowse::listload_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    // All 20 name bytes are zero bytes, so the list leaves this record out.
    QByteArray zeroName = recordBytes(person(QStringLiteral("x")));
    zeroName.replace(0, 20, QByteArray(20, '\0'));
    QByteArray nulInside = recordBytes(person(QStringLiteral("ab")));
    nulInside[1] = '\0';
    const QByteArray a = recordBytes(person(QStringLiteral("曹操")));
    const QByteArray spaces = recordBytes(person(QStringLiteral(" ")));

    QTest::newRow("empty file") << QByteArray() << QStringList();
    // A name of one space is not left out; it shows as 20 spaces. Only a name that begins with a
    // zero byte is dropped.
    QTest::newRow("records in order") << a + spaces << QStringList{padded(QStringLiteral("曹操")), QString(20, u' ')};
    QTest::newRow("empty names removed, also adjacent")
        << zeroName + a + zeroName + zeroName + a
        << QStringList{padded(QStringLiteral("曹操")), padded(QStringLiteral("曹操"))};
    QTest::newRow("cut at the first NUL") << nulInside << QStringList{QStringLiteral("a")};
    // The last record stops after 10 bytes: 曹操's 4 bytes and 6 fill spaces. Its entry holds just
    // those.
    QTest::newRow("partial last record") << a + a.first(10)
                                         << QStringList{padded(QStringLiteral("曹操")), QStringLiteral("曹操      ")};
}

void TestBrowse::listload()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    // The bytes are written raw, not through writeRowFile, because some cases are not whole
    // records.
    QFile f(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    QCOMPARE(entries(child<QListView>(m_window.get(), "List1")), expected);
    // The card file stands at record 1 right after loading, even for an empty file.
    QCOMPARE(m_cards->n(), 1);
    QCOMPARE(m_cards->fname(), QStringLiteral("あ行.txt"));
    QVERIFY(m_log.shown.isEmpty());
}

void TestBrowse::missingRowFileIsCreated()
{
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    // Opening the window creates the missing あ行.txt itself.
    QVERIFY(QFileInfo::exists(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt"))));
    // Command11 is the tenth row button (ら行.txt, as rowButtons maps them), and clicking it makes
    // ら行.txt as an empty file.
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command11"), Qt::LeftButton);
    QVERIFY(entries(child<QListView>(m_window.get(), "List1")).isEmpty());
    QCOMPARE(QFileInfo(QDir(m_dir->path()).filePath(QStringLiteral("ら行.txt"))).size(), 0);
}

void TestBrowse::unreadableRowFileIsReported()
{
    // A folder where the row file should be: it cannot be read as one.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("か.txt")));
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command3"), Qt::LeftButton);
    QVERIFY(entries(child<QListView>(m_window.get(), "List1")).isEmpty());
    // The failed read still makes か.txt the current file.
    QCOMPARE(m_cards->fname(), QStringLiteral("か.txt"));
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, QStringLiteral("エラー"));
    QVERIFY(m_log.shown[0].text.startsWith(QStringLiteral("「か.txt」を読み込めませんでした。")));
}

void TestBrowse::rowButtons()
{
    const QStringList files = {QStringLiteral("あ行.txt"), QStringLiteral("か.txt"),   QStringLiteral("きこ.txt"),
                               QStringLiteral("さし.txt"), QStringLiteral("すそ.txt"), QStringLiteral("たち.txt"),
                               QStringLiteral("つの.txt"), QStringLiteral("は行.txt"), QStringLiteral("まよ.txt"),
                               QStringLiteral("ら行.txt")};
    for (int i = 0; i < files.size(); ++i)
        writeRowFile(m_dir->path(), files[i], {person(QStringLiteral("人%1").arg(i))});
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    auto* list1 = child<QListView>(m_window.get(), "List1");
    for (int pass = 0; pass < 2; ++pass) { // twice: the list never mixes two files
        for (int i = 0; i < files.size(); ++i) {
            // Command2 to Command11 open the ten files in the order listed.
            const QByteArray button = "Command" + QByteArray::number(i + 2);
            QTest::mouseClick(child<QPushButton>(m_window.get(), button.constData()), Qt::LeftButton);
            QCOMPARE(m_cards->fname(), files[i]);
            // 人 takes two bytes and the digit one, which leaves 20 − 3 = 17 fill spaces.
            QCOMPARE(entries(list1), QStringList{QStringLiteral("人%1").arg(i) + QString(20 - 3, u' ')});
        }
    }
}

void TestBrowse::rowButtonEmptiesCardAndSearchBox()
{
    // The list is filled from あ行.txt, the file Command2 opens again.
    m_window = open({person(QStringLiteral("晏嬰"), {{Field::Bikou, QStringLiteral("斉の宰相")}})});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 0);
    QCOMPARE(box("bikou"), QStringLiteral("斉の宰相"));
    // Both the card and the search box hold something before the click, so that emptying them can
    // be seen.
    child<QLineEdit>(m_window.get(), "kensaku")->setText(QStringLiteral("あ"));
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command2"), Qt::LeftButton);
    QCOMPARE(box("namae"), QString());
    QCOMPARE(box("bikou"), QString());
    QCOMPARE(child<QLineEdit>(m_window.get(), "kensaku")->text(), QString());
    QVERIFY(list1->isVisible() && list1->isEnabled());
    QVERIFY(list1->selectionModel()->selectedRows().isEmpty());
}

// Two persons of one name are two cards: each entry shows its own.
void TestBrowse::sameNameShowsItsOwnRecord()
{
    QList<store::PersonRecord> records;
    for (int i = 0; i < 8; ++i)
        records.append(person(QStringLiteral("人%1").arg(i)));
    // Rows 3 and 7 share a name and differ only in 死因.
    records[3] = person(QStringLiteral("曹操"), {{Field::Siin, QStringLiteral("病死")}});
    records[7] = person(QStringLiteral("曹操"), {{Field::Siin, QStringLiteral("戦死")}});
    m_window = open(records);
    // The visit order 3, 7, 3 checks that going back to the earlier twin finds it again, and not
    // only the later one. With no unnamed record in the file, row r is record r + 1.
    for (const auto& [row, siin] : {std::pair{3, u"病死"}, {7, u"戦死"}, {3, u"病死"}}) {
        clickRow(child<QListView>(m_window.get(), "List1"), row);
        QCOMPARE(box("siin"), QString::fromUtf16(siin));
        QCOMPARE(m_cards->n(), row + 1);
    }
    // Showing a record by choosing its name leaves the search box empty.
    QCOMPARE(child<QLineEdit>(m_window.get(), "kensaku")->text(), QString());
}

// A name chosen shows the record its entry was read from, wherever it lies in the file.
void TestBrowse::lookupReadsTheWholeFile_data()
{
    addSelectionCases();
}

void TestBrowse::lookupReadsTheWholeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entry);
    QFETCH(store::RecordNumber, n);
    QFETCH(QString, name);
    QFETCH(QString, siin);
    QFile f(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    f.close();
    // The window reads the file at start-up, so it must be written before the window opens.
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    clickRow(child<QListView>(m_window.get(), "List1"), entry);
    QCOMPARE(box("namae"), name);
    QCOMPARE(box("siin"), siin);
    QCOMPARE(m_cards->n(), n);
    // Command1 is enabled once a record is shown. lookupFindingNothingLeavesNothingToWrite checks
    // that it is not when none is.
    QVERIFY(child<QPushButton>(m_window.get(), "Command1")->isEnabled());
}

// The file changed after the list was filled and no longer holds the name
// where the entry was read: the card stays empty, the user is told and the
// list read again, and nothing can be overwritten or deleted.
void TestBrowse::lookupFindingNothingLeavesNothingToWrite()
{
    m_window = open({person(QStringLiteral("甲")), person(QStringLiteral("乙"))});
    // The file is rewritten under the open window. Entry 1 (乙) now points past the file's end.
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"), {person(QStringLiteral("甲"))});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 1);
    QCOMPARE(box("namae"), QString());
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, QStringLiteral("エラー"));
    QVERIFY(m_log.shown[0].text.startsWith(QStringLiteral("「あ行.txt」は、名前の一覧を読み込んだ後に")));
    // The list is read again from the new file, so only 甲 remains.
    QCOMPARE(entries(list1), QStringList{padded(QStringLiteral("甲"))});
    QVERIFY(list1->selectionModel()->selectedRows().isEmpty());
    QVERIFY(!child<QPushButton>(m_window.get(), "Command1")->isEnabled());
    QVERIFY(!child<QPushButton>(m_window.get(), "Command13")->isEnabled());
    // Command14 stays enabled; it is the button emptyRowFileTakesItsFirstPerson clicks on an empty
    // folder.
    QVERIFY(child<QPushButton>(m_window.get(), "Command14")->isEnabled());
}

// Once a name is chosen, neither Ctrl+click nor Ctrl+Space nor a click below
// the names takes the choice away while its card stays editable.
void TestBrowse::choiceCannotBeCleared()
{
    m_window = open({person(QStringLiteral("甲")), person(QStringLiteral("乙"))});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 1);
    const QModelIndex chosen = list1->model()->index(1, 0);
    // Ctrl+click on the chosen row would unselect it in a view that allows toggling.
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, Qt::ControlModifier, list1->visualRect(chosen).center());
    QVERIFY(list1->selectionModel()->isSelected(chosen));
    list1->setFocus();
    QTest::keyClick(list1, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(list1->selectionModel()->isSelected(chosen));
    // This clicks 5 pixels in from the viewport's bottom-left corner.
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, QPoint(5, list1->viewport()->height() - 5));
    QVERIFY(list1->selectionModel()->isSelected(chosen));
    QCOMPARE(box("namae"), QStringLiteral("乙"));
}

// A new user's empty folder: 新規 is there from the start, and 登録 writes
// the row file's first person.
void TestBrowse::emptyRowFileTakesItsFirstPerson()
{
    // No row file is written first, so the window starts on the あ行.txt it creates itself.
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command14"), Qt::LeftButton);
    child<QLineEdit>(m_window.get(), "namae")->setText(QStringLiteral("孔子"));
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command15"), Qt::LeftButton);
    // 登録 beeps once when it writes.
    QCOMPARE(m_log.beeps, 1);
    // The file holds exactly one record form, with nothing before or after it.
    QCOMPARE(readBytes(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt"))),
             recordBytes(person(QStringLiteral("孔子"))));
    QCOMPARE(entries(child<QListView>(m_window.get(), "List1")), QStringList{padded(QStringLiteral("孔子"))});
}

// あ行.txt cannot be read at start-up: the window says so through its
// message seam, as every later handler does, and still opens.
void TestBrowse::startUpErrorsGoThroughTheSeam()
{
    // A folder named あ行.txt cannot be read as a row file.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("あ行.txt")));
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    // Exactly one box is shown, which means start-up reports the error once and asks nothing.
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, QStringLiteral("エラー"));
    QVERIFY(m_log.shown[0].text.startsWith(QStringLiteral("「あ行.txt」を読み込めませんでした。")));
    QVERIFY(m_window->isVisible());
}

void TestBrowse::fieldsShowTrimmed()
{
    store::PersonRecord r;
    int i = 0;
    for (const store::FieldInfo& info : store::kFields)
        r[info.field] = QStringLiteral("\u3000 値%1 ").arg(i++);
    // 備考 keeps the CR LF inside it, while its leading half-width space and trailing full-width
    // space go.
    r[Field::Bikou] = QStringLiteral(" 一行\r\n二行\u3000");
    m_window = open({r});
    clickRow(child<QListView>(m_window.get(), "List1"), 0);
    i = 0;
    for (const store::FieldInfo& info : store::kFields) {
        const QString expected =
            info.field == Field::Bikou ? QStringLiteral("一行\r\n二行") : QStringLiteral("値%1").arg(i);
        // boxName maps each field to the object name of its box, which box() then reads.
        QCOMPARE(box(window::layout::boxName(info.field)), expected);
        ++i;
    }
}

void TestBrowse::clickOnSelectedNameShowsItAgain()
{
    m_window = open({person(QStringLiteral("晏嬰"), {{Field::Siin, QStringLiteral("病死")}})});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 0);
    // This edits the shown card so that choosing the name again has something to discard.
    child<QLineEdit>(m_window.get(), "siin")->setText(QStringLiteral("書きかけ"));
    // Each answer is queued before its click, because an unanswered question fails the test.
    m_log.answers = {QMessageBox::No}; // what was typed stays
    clickRow(list1, 0);
    QCOMPARE(box("siin"), QStringLiteral("書きかけ"));
    m_log.answers = {QMessageBox::Yes}; // and is let go
    clickRow(list1, 0);
    QCOMPARE(box("siin"), QStringLiteral("病死"));
    // Two questions in all: one for each click made with an edit pending.
    QCOMPARE(m_log.shown.size(), 2);
}

void TestBrowse::saku_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    QTest::newRow("three letters") << QStringLiteral("abc");
    QTest::newRow("two full-width") << QStringLiteral("史記");
    // Thirty full-width characters must fit the field, or recordBytes ends the run while building
    // the fixture.
    QTest::newRow("thirty full-width") << QString(30, u'書');
}

void TestBrowse::saku()
{
    QFETCH(QString, stored);
    m_window = open({person(QStringLiteral("司馬遷"), {{Field::Saku, stored}})});
    clickRow(child<QListView>(m_window.get(), "List1"), 0);
    QCOMPARE(box("saku"), stored);
}

void TestBrowse::age_data()
{
    QTest::addColumn<QString>("seinen");
    QTest::addColumn<QString>("botunen");
    QTest::addColumn<QString>("kyounen");

    // The age counts both end years: 220 − 155 + 1 = 66.
    QTest::newRow("whole years") << QStringLiteral("155") << QStringLiteral("220") << QStringLiteral("66");
    // A half-width ? after the birth year carries over to the age. The full-width ？ case below
    // gives a plain 66.
    QTest::newRow("uncertain birth") << QStringLiteral("155?") << QStringLiteral("220") << QStringLiteral("66?");
    // The same sum gives 190 − 200 + 1 = −9, with no check on the order.
    QTest::newRow("death before birth") << QStringLiteral("200") << QStringLiteral("190") << QStringLiteral("-9");
    // An empty year on either side, full-width space included, leaves the age empty rather than ?.
    QTest::newRow("empty birth") << QString() << QStringLiteral("220") << QString();
    QTest::newRow("empty death") << QStringLiteral("155") << QStringLiteral("\u3000") << QString();
    // A year that does not begin with a number gives no age at all.
    QTest::newRow("unknown birth") << QStringLiteral("?") << QStringLiteral("202") << QStringLiteral("?");
    QTest::newRow("unknown birth, BC death") << QStringLiteral("?") << QStringLiteral("-500") << QStringLiteral("?");
    QTest::newRow("unknown death") << QStringLiteral("155") << QStringLiteral("?") << QStringLiteral("?");
    QTest::newRow("both ?") << QStringLiteral("?") << QStringLiteral("?") << QStringLiteral("?");
    QTest::newRow("both in words") << QStringLiteral("不明") << QStringLiteral("不明") << QStringLiteral("?");
    QTest::newRow("words before the digits")
        << QStringLiteral("前200") << QStringLiteral("-150") << QStringLiteral("?");
    QTest::newRow("a sign alone") << QStringLiteral("-") << QStringLiteral("220") << QStringLiteral("?");
    QTest::newRow("a point alone") << QStringLiteral("155") << QStringLiteral(".") << QStringLiteral("?");
    QTest::newRow("full-width question mark")
        << QStringLiteral("155？") << QStringLiteral("220") << QStringLiteral("66");
    // BC years count the same way: −479 − (−551) + 1 = 73.
    QTest::newRow("BC years") << QStringLiteral("-551") << QStringLiteral("-479") << QStringLiteral("73");
    // The space inside is skipped and 年 ends the number, so 184 gives 220 − 184 + 1 = 37.
    QTest::newRow("suffix and spaces") << QStringLiteral("1 84年") << QStringLiteral("220") << QStringLiteral("37");
    // 0 − 0.5 + 1 = 0.5.
    QTest::newRow("fraction") << QStringLiteral("0.5") << QStringLiteral("0") << QStringLiteral("0.5");
    QTest::newRow("full-width digits") << QStringLiteral("１５５") << QStringLiteral("220") << QStringLiteral("66");
    // The number the text spells, not its digits added up one by one.
    QTest::newRow("fractions 1.7 and .8") << QStringLiteral("1.7") << QStringLiteral(".8") << QStringLiteral("0.1");
    // 2.356 − 3 + 1 = 0.356.
    QTest::newRow("fractions 3 and 2.356") << QStringLiteral("3") << QStringLiteral("2.356") << QStringLiteral("0.356");
}

void TestBrowse::age()
{
    QFETCH(QString, seinen);
    QFETCH(QString, botunen);
    QFETCH(QString, kyounen);
    m_window = open({person(QStringLiteral("曹操"), {{Field::Seinen, seinen}, {Field::Botunen, botunen}})});
    clickRow(child<QListView>(m_window.get(), "List1"), 0);
    QCOMPARE(box("kyounen"), kyounen);
}

void TestBrowse::nameNotice()
{
    // 関羽 appears twice, the second time with a trailing space, and both carry the same 諡号. 張飛
    // appears once.
    m_window = open({person(QStringLiteral("関羽"), {{Field::Sigo, QStringLiteral("壮繆侯")}}),
                     person(QStringLiteral("関羽 "), {{Field::Sigo, QStringLiteral("壮繆侯")}}),
                     person(QStringLiteral("張飛"), {{Field::Sigo, QStringLiteral("桓侯")}})});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 2);
    // Choosing 張飛 shows no box.
    QVERIFY(m_log.shown.isEmpty());
    clickRow(list1, 0);
    // Choosing the first 関羽 shows one box. It has only an Ok button, so it needs no queued answer.
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, QStringLiteral("Velunka"));
    QCOMPARE(m_log.shown[0].text, QStringLiteral("壮繆侯"));
    QCOMPARE(m_log.shown[0].buttons, QMessageBox::Ok);
}

// List1's model answers as Qt's views expect, before and after it is filled.
void TestBrowse::nameModelKeepsTheModelRules()
{
    window::NameModel model;
    // The tester watches every change the model signals and reports any broken model rule as a
    // QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    browse::NameEntries entries;
    entries.add(recordBytes(person(QStringLiteral("甲"))), 1);
    // 20 zero bytes make a name that begins with NUL, so no row is made for it and 乙 moves up to
    // row 1.
    entries.add(QByteArray(20, '\0'), 2); // left out: a name that begins with NUL
    entries.add(recordBytes(person(QStringLiteral("乙"))), 3);
    model.setNames(entries);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(1, 0).data().toString().trimmed(), QStringLiteral("乙"));
    // A row before the first, a row past the last and a second column all give invalid indexes.
    for (const auto& [row, column] : {std::pair{-1, 0}, {2, 0}, {0, 1}})
        QVERIFY(!model.index(row, column).isValid());
    // The list is flat: no row has children.
    QVERIFY(!model.index(0, 0, model.index(0, 0)).isValid());
    // Setting empty entries must take the model back to no rows under the tester's watch.
    model.setNames(browse::NameEntries());
    QCOMPARE(model.rowCount(), 0);
}

// QTEST_MAIN makes the QApplication that initTestCase passes to setUpApplication and that the
// widgets need.
QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
