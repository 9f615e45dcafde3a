#include "store/recordform.h"
#include "support/windowfixture.h"
#include "window/app.h"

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
    return name + QString(20 - name.size() * 2, u' ');
}

} // namespace

class TestBrowse : public WindowTestCase
{
    Q_OBJECT

private slots:
    void listload_data();
    void listload();
    void missingRowFileIsCreated();
    void unreadableRowFileIsReported();
    void rowButtons();
    void rowButtonEmptiesCardAndSearchBox();
    void sameNameShowsFirstRecord();
    void namesCompareTrimmed();
    void lookupStopsAtListLength();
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
    writeRowFile(m_dir->path(), QStringLiteral("あ行.txt"), records);
    return openWindow(m_dir->path(), &m_log);
}

void TestBrowse::listload_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected");

    QByteArray zeroName = *store::buildRecordForm(person(QStringLiteral("x")));
    zeroName.replace(0, 20, QByteArray(20, '\0'));
    QByteArray nulInside = *store::buildRecordForm(person(QStringLiteral("ab")));
    nulInside[1] = '\0';
    const QByteArray a = *store::buildRecordForm(person(QStringLiteral("曹操")));
    const QByteArray spaces = *store::buildRecordForm(person(QStringLiteral(" ")));

    QTest::newRow("empty file") << QByteArray() << QStringList();
    QTest::newRow("records in order") << a + spaces << QStringList{padded(QStringLiteral("曹操")), QString(20, u' ')};
    QTest::newRow("empty names removed, also adjacent")
        << zeroName + a + zeroName + zeroName + a
        << QStringList{padded(QStringLiteral("曹操")), padded(QStringLiteral("曹操"))};
    QTest::newRow("cut at the first NUL") << nulInside << QStringList{QStringLiteral("a")};
    QTest::newRow("partial last record") << a + a.first(10)
                                         << QStringList{padded(QStringLiteral("曹操")), QStringLiteral("曹操      ")};
}

void TestBrowse::listload()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QFile f(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    m_window = openWindow(m_dir->path(), &m_log);
    QCOMPARE(entries(child<QListView>(m_window.get(), "List1")), expected);
    QCOMPARE(m_window->n(), 1);
    QCOMPARE(m_window->fname(), QStringLiteral("あ行.txt"));
    QVERIFY(m_log.shown.isEmpty());
}

void TestBrowse::missingRowFileIsCreated()
{
    m_window = openWindow(m_dir->path(), &m_log);
    QVERIFY(QFileInfo::exists(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt"))));
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command11"), Qt::LeftButton);
    QVERIFY(entries(child<QListView>(m_window.get(), "List1")).isEmpty());
    QCOMPARE(QFileInfo(QDir(m_dir->path()).filePath(QStringLiteral("ら行.txt"))).size(), 0);
}

void TestBrowse::unreadableRowFileIsReported()
{
    // A folder where the row file should be: it cannot be read as one.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("か.txt")));
    m_window = openWindow(m_dir->path(), &m_log);
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command3"), Qt::LeftButton);
    QVERIFY(entries(child<QListView>(m_window.get(), "List1")).isEmpty());
    QCOMPARE(m_window->fname(), QStringLiteral("か.txt"));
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
    m_window = openWindow(m_dir->path(), &m_log);
    auto* list1 = child<QListView>(m_window.get(), "List1");
    for (int pass = 0; pass < 2; ++pass) { // twice: the list never mixes two files
        for (int i = 0; i < files.size(); ++i) {
            const QByteArray button = "Command" + QByteArray::number(i + 2);
            QTest::mouseClick(child<QPushButton>(m_window.get(), button.constData()), Qt::LeftButton);
            QCOMPARE(m_window->fname(), files[i]);
            QCOMPARE(entries(list1), QStringList{QStringLiteral("人%1").arg(i) + QString(20 - 3, u' ')});
        }
    }
}

void TestBrowse::rowButtonEmptiesCardAndSearchBox()
{
    m_window = open({person(QStringLiteral("晏嬰"), {{Field::Bikou, QStringLiteral("斉の宰相")}})});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 0);
    QCOMPARE(box("bikou"), QStringLiteral("斉の宰相"));
    child<QLineEdit>(m_window.get(), "kensaku")->setText(QStringLiteral("あ"));
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command2"), Qt::LeftButton);
    QCOMPARE(box("namae"), QString());
    QCOMPARE(box("bikou"), QString());
    QCOMPARE(child<QLineEdit>(m_window.get(), "kensaku")->text(), QString());
    QVERIFY(list1->isVisible() && list1->isEnabled());
    QVERIFY(list1->selectionModel()->selectedRows().isEmpty());
}

void TestBrowse::sameNameShowsFirstRecord()
{
    QList<store::PersonRecord> records;
    for (int i = 0; i < 8; ++i)
        records.append(person(QStringLiteral("人%1").arg(i)));
    records[3] = person(QStringLiteral("曹操"), {{Field::Siin, QStringLiteral("病死")}});
    records[7] = person(QStringLiteral("曹操"), {{Field::Siin, QStringLiteral("戦死")}});
    m_window = open(records);
    for (int row : {3, 7}) {
        clickRow(child<QListView>(m_window.get(), "List1"), row);
        QCOMPARE(box("siin"), QStringLiteral("病死"));
        QCOMPARE(m_window->n(), 4);
    }
    QCOMPARE(child<QLineEdit>(m_window.get(), "kensaku")->text(), QString());
}

void TestBrowse::namesCompareTrimmed()
{
    // The stored name has leading full-width and half-width spaces and the
    // entry its fill spaces: they still match.
    m_window = open(
        {person(QStringLiteral("甲")), person(QStringLiteral("\u3000 乙"), {{Field::Siin, QStringLiteral("病死")}})});
    clickRow(child<QListView>(m_window.get(), "List1"), 1);
    QCOMPARE(box("namae"), QStringLiteral("乙"));
    QCOMPARE(box("siin"), QStringLiteral("病死"));
    QCOMPARE(m_window->n(), 2);
}

void TestBrowse::lookupStopsAtListLength()
{
    // An empty name before the person leaves one entry, so only record 1 is
    // looked at: the card stays empty and n keeps its value.
    QByteArray empty = *store::buildRecordForm(person(QStringLiteral("甲")));
    empty.replace(0, 20, QByteArray(20, '\0'));
    QFile f(QDir(m_dir->path()).filePath(QStringLiteral("あ行.txt")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(empty + *store::buildRecordForm(person(QStringLiteral("乙"))));
    f.close();
    m_window = openWindow(m_dir->path(), &m_log);
    clickRow(child<QListView>(m_window.get(), "List1"), 0);
    QCOMPARE(box("namae"), QString());
    QCOMPARE(m_window->n(), 1);
    QVERIFY(child<QPushButton>(m_window.get(), "Command1")->isEnabled());
}

void TestBrowse::fieldsShowTrimmed()
{
    store::PersonRecord r;
    int i = 0;
    for (const store::FieldInfo& info : store::kFields)
        r[info.field] = QStringLiteral("\u3000 値%1 ").arg(i++);
    r[Field::Bikou] = QStringLiteral(" 一行\r\n二行\u3000");
    m_window = open({r});
    clickRow(child<QListView>(m_window.get(), "List1"), 0);
    i = 0;
    for (const store::FieldInfo& info : store::kFields) {
        const QString expected =
            info.field == Field::Bikou ? QStringLiteral("一行\r\n二行") : QStringLiteral("値%1").arg(i);
        QCOMPARE(box(info.box), expected);
        ++i;
    }
}

void TestBrowse::clickOnSelectedNameShowsItAgain()
{
    m_window = open({person(QStringLiteral("晏嬰"), {{Field::Siin, QStringLiteral("病死")}})});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 0);
    child<QLineEdit>(m_window.get(), "siin")->setText(QStringLiteral("書きかけ"));
    clickRow(list1, 0);
    QCOMPARE(box("siin"), QStringLiteral("病死"));
}

void TestBrowse::saku_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("empty") << QString();
    QTest::newRow("three letters") << QStringLiteral("abc");
    QTest::newRow("two full-width") << QStringLiteral("史記");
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

    QTest::newRow("whole years") << QStringLiteral("155") << QStringLiteral("220") << QStringLiteral("66");
    QTest::newRow("uncertain birth") << QStringLiteral("155?") << QStringLiteral("220") << QStringLiteral("66?");
    QTest::newRow("unknown birth") << QStringLiteral("?") << QStringLiteral("220") << QStringLiteral("221?");
    QTest::newRow("death before birth") << QStringLiteral("200") << QStringLiteral("190") << QStringLiteral("-9");
    QTest::newRow("empty birth") << QString() << QStringLiteral("220") << QString();
    QTest::newRow("empty death") << QStringLiteral("155") << QStringLiteral("\u3000") << QString();
    QTest::newRow("both unknown") << QStringLiteral("不明") << QStringLiteral("不明") << QStringLiteral("1");
    QTest::newRow("full-width question mark")
        << QStringLiteral("155？") << QStringLiteral("220") << QStringLiteral("66");
    QTest::newRow("BC years") << QStringLiteral("-551") << QStringLiteral("-479") << QStringLiteral("73");
    QTest::newRow("suffix and spaces") << QStringLiteral("1 84年") << QStringLiteral("220") << QStringLiteral("37");
    QTest::newRow("fraction") << QStringLiteral("0.5") << QStringLiteral("0") << QStringLiteral("0.5");
    QTest::newRow("full-width digits") << QStringLiteral("１５５") << QStringLiteral("220") << QStringLiteral("66");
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
    m_window = open({person(QStringLiteral("関羽"), {{Field::Sigo, QStringLiteral("壮繆侯")}}),
                     person(QStringLiteral("関羽 "), {{Field::Sigo, QStringLiteral("壮繆侯")}}),
                     person(QStringLiteral("張飛"), {{Field::Sigo, QStringLiteral("桓侯")}})});
    auto* list1 = child<QListView>(m_window.get(), "List1");
    clickRow(list1, 2);
    QVERIFY(m_log.shown.isEmpty());
    clickRow(list1, 0);
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, QStringLiteral("Velunka"));
    QCOMPARE(m_log.shown[0].text, QStringLiteral("壮繆侯"));
    QCOMPARE(m_log.shown[0].buttons, QMessageBox::Ok);
}

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
