/*
 * Tests the main window's search against row files written into the fixture's folder. Each test
 * writes the files first, then calls open(), and only then drives the window through search().
 * search() triggers a menu action to set the mode, types into kensaku and clicks Command12.
 * results() reads the entries of List2, and clickRow on List2 opens a found record. m_cards
 * exposes the mode, n and fname, and m_log records each message box shown and hands back the
 * answers queued in it.
 */
#include "support/windowfixture.h"
#include "window/app.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QtTest>

using search::SearchMode;
using store::Field;
using Fields = QList<std::pair<Field, QString>>;

namespace {

// Every Japanese literal in these tests is written as a char16_t string and goes through this
// helper to become a QString.
QString u16(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// A reading whose first character selects no row file: the refusal, and how
// a reading is written.
const QString kReadingRefused = u16(u"入力文字が不正です。\n読み検索では、読みの最初の一文字をかなで書いてください。");

// Starts from person(name) and overwrites the listed fields in order, so if a field is listed
// twice, the later value wins.
store::PersonRecord personWith(const QString& name, const Fields& fields)
{
    store::PersonRecord r = person(name);
    for (const auto& [field, value] : fields)
        r[field] = value;
    return r;
}

// A person whose only field besides the name is one searched value.
store::PersonRecord personWith(const QString& name, Field field, const QString& value)
{
    return personWith(name, Fields{{field, value}});
}

} // namespace

class TestSearch : public WindowTestCase
{
    Q_OBJECT

private slots:

    void menuEntry_data();
    void menuEntry();
    void eachModeSearchesItsField_data();
    void eachModeSearchesItsField();
    void searchButtonLeavesTheCard();
    void fieldSearchIsExact_data();
    void fieldSearchIsExact();
    void personsStoredTwiceAreListedTwice();
    void kaniListsOnePersonPerField_data();
    void kaniListsOnePersonPerField();
    void unreadableRowFileIsLeftOut();

    void routeKey_data();
    void routeKey();
    void nothingFound_data();
    void nothingFound();
    void readingPattern_data();
    void readingPattern();

    void openingAResult_data();
    void openingAResult();
    void readingResultOpensFromTheRoutedFile();
    void resultOpensItsRecordWhateverTheMode();
    void resultChangedSinceTheSearch();
    void keyboardSelectionOpensEachEntry();

private:
    // Stores the window in m_window, which child(), box() and the other helpers read, so every
    // test calls it after writing its files and before searching.
    window::MainWindow* open();
    void write(const char16_t* fileName, const QList<store::PersonRecord>& records);
    void search(const char* menuEntry, const QString& text);
    QStringList results() const;
    QStringList filesInDir() const;
};

window::MainWindow* TestSearch::open()
{
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
    return m_window.get();
}

void TestSearch::write(const char16_t* fileName, const QList<store::PersonRecord>& records)
{
    writeRowFile(m_dir->path(), u16(fileName), records);
}

// Sets the mode through the menu action first, then types the text and clicks Command12, so each
// search runs in the mode named by the action.
void TestSearch::search(const char* menuEntry, const QString& text)
{
    child<QAction>(m_window.get(), menuEntry)->trigger();
    child<QLineEdit>(m_window.get(), "kensaku")->setText(text);
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command12"), Qt::LeftButton);
}

QStringList TestSearch::results() const
{
    return entries(child<QListView>(m_window.get(), "List2"));
}

// Folders are listed too, so folders made in place of row files count. The listing is sorted by
// name, so two listings of the same contents compare equal.
QStringList TestSearch::filesInDir() const
{
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// ---- The menu and the field search ----

void TestSearch::menuEntry_data()
{
    // Each row gives the action's object name, the mode it must set and the caption it must put on
    // lblken.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<SearchMode>("mode");
    QTest::addColumn<QString>("caption");
    QTest::newRow("読み検索") << QByteArray("mnuyomi") << SearchMode::Reading << u16(u"読みを入力");
    QTest::newRow("名前検索") << QByteArray("mnunamae") << SearchMode::Name << u16(u"名前を入力");
    QTest::newRow("字検索") << QByteArray("mnuaza") << SearchMode::Azana << u16(u"字を入力");
    QTest::newRow("官位検索") << QByteArray("mnukani") << SearchMode::Kani << u16(u"官位を入力");
    QTest::newRow("出身州検索") << QByteArray("mnusyu2") << SearchMode::Province << u16(u"州名を入力");
    QTest::newRow("出身地検索") << QByteArray("mnusyu") << SearchMode::Place << u16(u"地名を入力");
    QTest::newRow("語句検索") << QByteArray("mnugoku") << SearchMode::Phrase << u16(u"語句を入力");
    QTest::newRow("著作検索") << QByteArray("mnucho") << SearchMode::Works << u16(u"著作を入力");
}

// A menu entry sets the mode, the caption and the focus, and nothing else:
// the results already listed, the card and the buttons stay.
void TestSearch::menuEntry()
{
    // Builds a window that has something to lose: a listed result, an opened card, text in
    // kensaku, another mode and focus elsewhere. The entry under test then runs against all of it.
    QFETCH(QByteArray, entry);
    QFETCH(SearchMode, mode);
    QFETCH(QString, caption);
    write(u"か.txt", {person(u16(u"曹操"))});
    open();
    search("mnunamae", u16(u"曹"));
    clickRow(child<QListView>(m_window.get(), "List2"), 0);
    auto* kensaku = child<QLineEdit>(m_window.get(), "kensaku");
    kensaku->setText(QStringLiteral("x"));
    // Start from another mode, so that every entry changes something.
    child<QAction>(m_window.get(), mode == SearchMode::Phrase ? "mnucho" : "mnugoku")->trigger();
    m_window->findChild<QWidget*>(QStringLiteral("namae"))->setFocus();

    child<QAction>(m_window.get(), entry.constData())->trigger();
    QCOMPARE(m_cards->searchMode(), mode);
    QCOMPARE(child<QLabel>(m_window.get(), "lblken")->text(), caption);
    QCOMPARE(m_window->focusWidget(), static_cast<QWidget*>(kensaku));
    QCOMPARE(results(), QStringList{u16(u"曹操")});
    QCOMPARE(box("namae"), u16(u"曹操"));
    QCOMPARE(kensaku->text(), QStringLiteral("x"));
    QVERIFY(child<QListView>(m_window.get(), "List2")->isVisible());
    // Command14 was disabled when the result was opened, and the menu entry must not enable it
    // again.
    QVERIFY(!child<QPushButton>(m_window.get(), "Command14")->isEnabled());
    QVERIFY(m_log.shown.isEmpty());
}

void TestSearch::eachModeSearchesItsField_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("notFound");
    // Only the name and 官位 modes have their own not-found message; the other five share the phrase
    // message.
    const QString name = u16(u"その名前の人物は見つかりません。");
    const QString phrase = u16(u"その語句は見つかりません。");
    QTest::newRow("名前") << QByteArray("mnunamae") << int(Field::Namae) << name;
    QTest::newRow("字") << QByteArray("mnuaza") << int(Field::Azana) << phrase;
    // For the 官位 mode, 甲 gets the word in Kani2 only, while the loop below leaves all three 官位
    // fields of 乙 empty.
    QTest::newRow("官位2") << QByteArray("mnukani") << int(Field::Kani2) << u16(u"その官位の人物は見つかりません。");
    QTest::newRow("出身州") << QByteArray("mnusyu2") << int(Field::Syu) << phrase;
    QTest::newRow("出身地") << QByteArray("mnusyu") << int(Field::Gun) << phrase;
    QTest::newRow("備考") << QByteArray("mnugoku") << int(Field::Bikou) << phrase;
    QTest::newRow("著作") << QByteArray("mnucho") << int(Field::Saku) << phrase;
}

// Each mode finds the text in its own field only, and says its own message
// when nothing is found.
void TestSearch::eachModeSearchesItsField()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, field);
    QFETCH(QString, notFound);
    const Field searched = Field(field);
    // The 官位 mode searches all three 官位 fields, so none of them may hold the word in the person
    // that must not be found.
    const auto isKani = [](Field f) { return f == Field::Kani1 || f == Field::Kani2 || f == Field::Kani3; };
    const QString word = u16(u"洛陽");
    // 乙 holds the word in every field the mode does not search; 甲 in the one it does.
    store::PersonRecord other = person(u16(u"乙"));
    // 乙 gets the word in every field except the searched one, the name, and (for the 官位 mode) the
    // three 官位 fields. A match in any wrong field would list 乙.
    for (const store::FieldInfo& info : store::kFields) {
        if (info.field != searched && info.field != Field::Namae && !(isKani(info.field) && isKani(searched)))
            other[info.field] = word;
    }
    // The value only contains the word and is not equal to it, so the search must match part of
    // the field.
    store::PersonRecord one = personWith(u16(u"甲"), searched, word + u16(u"の人"));
    const QString name = one[Field::Namae];
    write(u"きこ.txt", {other, one});
    open();

    search(entry.constData(), word);
    QCOMPARE(results(), QStringList{name});
    QVERIFY(m_log.shown.isEmpty());

    // 長安 is in no field, so the list empties and exactly one message appears, with an Ok button
    // only.
    search(entry.constData(), u16(u"長安"));
    QVERIFY(results().isEmpty());
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, u16(u"検索"));
    QCOMPARE(m_log.shown[0].text, notFound);
    QCOMPARE(m_log.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// The search shows the result list and disables the editing buttons, and
// leaves the card, n and fname as they were, found or not.
void TestSearch::searchButtonLeavesTheCard()
{
    write(u"あ行.txt", {person(u16(u"晏嬰")), person(u16(u"王莽"), {{Field::Azana, u16(u"巨君")}})});
    write(u"ら行.txt", {person(u16(u"呂布"))});
    open();
    // Row 1 of List1 opens 王莽, the second record of あ行.txt, which the checks below expect as n 2
    // and the fname.
    clickRow(child<QListView>(m_window.get(), "List1"), 1);
    QVERIFY(child<QPushButton>(m_window.get(), "Command1")->isEnabled());

    // 呂 finds 呂布 in ら行.txt and 孔 finds no one. Both searches must leave the open card and its
    // place untouched.
    for (const QString& text : {u16(u"呂"), u16(u"孔")}) {
        search("mnunamae", text);
        QVERIFY(!child<QListView>(m_window.get(), "List1")->isVisible());
        QVERIFY(child<QListView>(m_window.get(), "List2")->isVisible());
        for (const char* button : {"Command1", "Command15", "Command13", "Command14"})
            QVERIFY2(!child<QPushButton>(m_window.get(), button)->isEnabled(), button);
        QCOMPARE(box("namae"), u16(u"王莽"));
        QCOMPARE(box("azana"), u16(u"巨君"));
        QCOMPARE(m_cards->n(), 2);
        QCOMPARE(m_cards->fname(), u16(u"あ行.txt"));
    }
    QVERIFY(results().isEmpty());
    // Only the second, empty search shows a message.
    QCOMPARE(m_log.texts(), QStringList{u16(u"その名前の人物は見つかりません。")});
}

void TestSearch::fieldSearchIsExact_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<int>("field");
    QTest::addColumn<QStringList>("values"); // one person each: 人0, 人1 ...
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");

    // Turns indexes into the names 人0, 人1 ..., in the order given, matching the order of the
    // records in the file.
    const auto names = [](std::initializer_list<int> indexes) {
        QStringList result;
        for (int i : indexes)
            result.append(QStringLiteral("人%1").arg(i));
        return result;
    };
    // Case and character width both count: "a" matches "xa" only.
    QTest::newRow("a is neither A nor ａ")
        << QByteArray("mnugoku") << int(Field::Bikou)
        << QStringList{QStringLiteral("xa"), QStringLiteral("xA"), u16(u"xａ")} << QStringLiteral("a") << names({0});
    // Hiragana and katakana are not treated as equal.
    QTest::newRow("そう is not ソウ") << QByteArray("mnugoku") << int(Field::Bikou)
                                      << QStringList{u16(u"ソウダ"), u16(u"そうだ")} << u16(u"そう") << names({1});
    // "?" matches only a literal "?", so "そ?" finds 人1 and not "そう".
    QTest::newRow("wildcards are plain characters")
        << QByteArray("mnugoku") << int(Field::Bikou) << QStringList{u16(u"そう"), u16(u"そ?")} << u16(u"そ?")
        << names({1});
    QTest::newRow("trailing space needs a space inside the value")
        << QByteArray("mnusyu") << int(Field::Gun)
        << QStringList{u16(u"洛陽"), u16(u"洛陽 城"), u16(u"洛陽　"), u16(u"南洛陽")} << u16(u"洛陽 ") << names({1});
    // An empty text skips empty values and values made only of half- and full-width spaces, so
    // only 人0 and 人3 are listed.
    QTest::newRow("empty text lists the non-empty values")
        << QByteArray("mnusyu") << int(Field::Gun) << QStringList{u16(u"洛陽"), QString(), u16(u"　 "), u16(u"呉")}
        << QString() << names({0, 3});
    // In 著作 an empty text lists every person, including those whose 著作 is empty.
    QTest::newRow("empty text in 著作 lists everyone")
        << QByteArray("mnucho") << int(Field::Saku) << QStringList{QString(), u16(u"論語"), QString()} << QString()
        << names({0, 1, 2});
}

void TestSearch::fieldSearchIsExact()
{
    QFETCH(QByteArray, entry);
    QFETCH(int, field);
    QFETCH(QStringList, values);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QList<store::PersonRecord> persons;
    // Person i is named 人i and holds values[i] in the searched field, so found can be written as
    // indexes.
    for (int i = 0; i < values.size(); ++i)
        persons.append(personWith(QStringLiteral("人%1").arg(i), Field(field), values[i]));
    write(u"は行.txt", persons);
    open();
    search(entry.constData(), text);
    QCOMPARE(results(), found);
}

// Each stored record is its own entry. 張飛 appears twice in あ行.txt (the spaced copy listed trimmed)
// and once in ら行.txt. Entries come in file order あ行, きこ, ら行 and record order within each file, and
// 関羽 is left out.
void TestSearch::personsStoredTwiceAreListedTwice()
{
    write(u"あ行.txt", {person(u16(u"張飛")), person(u16(u"関羽")), person(u16(u"　張飛 "))});
    write(u"きこ.txt", {person(u16(u"張遼"))});
    write(u"ら行.txt", {person(u16(u"張飛"))});
    open();
    search("mnunamae", u16(u"張"));
    QCOMPARE(results(), (QStringList{u16(u"張飛"), u16(u"張飛"), u16(u"張遼"), u16(u"張飛")}));
}

// 甲 is listed once for each of its 官位 fields that contains 将軍, and 乙 (将軍 in Kani2) follows. So "1
// and 3" gives 甲 twice, "all three" three times, "only 2" once and "none" not at all.
void TestSearch::kaniListsOnePersonPerField_data()
{
    QTest::addColumn<QStringList>("kani"); // 官位1 to 3 of 甲
    QTest::addColumn<QStringList>("found");
    const QString ko = u16(u"甲");
    const QString otsu = u16(u"乙");
    QTest::newRow("1 and 3") << QStringList{u16(u"車騎将軍"), u16(u"太守"), u16(u"車騎将軍")}
                             << QStringList{ko, ko, otsu};
    QTest::newRow("all three") << QStringList{u16(u"車騎将軍"), u16(u"驃騎将軍"), u16(u"将軍")}
                               << QStringList{ko, ko, ko, otsu};
    QTest::newRow("only 2") << QStringList{u16(u"太守"), u16(u"将軍"), QString()} << QStringList{ko, otsu};
    QTest::newRow("none") << QStringList{u16(u"太守"), QString(), u16(u"丞相")} << QStringList{otsu};
}

void TestSearch::kaniListsOnePersonPerField()
{
    QFETCH(QStringList, kani);
    QFETCH(QStringList, found);
    write(u"たち.txt",
          {personWith(u16(u"甲"), Fields{{Field::Kani1, kani[0]}, {Field::Kani2, kani[1]}, {Field::Kani3, kani[2]}}),
           personWith(u16(u"乙"), Field::Kani2, u16(u"将軍"))});
    open();
    search("mnukani", u16(u"将軍"));
    QCOMPARE(results(), found);
}

// A row file that cannot be read (here a folder in its place) is left out;
// the others are searched, and one message afterwards names it.
void TestSearch::unreadableRowFileIsLeftOut()
{
    write(u"あ行.txt", {person(u16(u"晏嬰"))});
    write(u"ら行.txt", {person(u16(u"呂布"))});
    // A folder with a row file's name cannot be opened as a file, which makes that row file
    // unreadable.
    QVERIFY(QDir(m_dir->path()).mkdir(u16(u"か.txt")));
    QVERIFY(QDir(m_dir->path()).mkdir(u16(u"きこ.txt")));
    open();

    // An empty name lists everyone in the readable files, here one person each from あ行.txt and
    // ら行.txt.
    search("mnunamae", QString());
    QCOMPARE(results(), (QStringList{u16(u"晏嬰"), u16(u"呂布")}));
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, u16(u"検索"));
    QVERIFY(m_log.shown[0].text.contains(u16(u"「か.txt」")));
    QVERIFY(m_log.shown[0].text.contains(u16(u"「きこ.txt」")));
    // The message names only the files that failed.
    QVERIFY(!m_log.shown[0].text.contains(u16(u"あ行.txt")));

    // Opening a result reads only the file it was found in.
    m_log.clear();
    clickRow(child<QListView>(m_window.get(), "List2"), 1);
    QCOMPARE(box("namae"), u16(u"呂布"));
    QCOMPARE(m_cards->fname(), u16(u"ら行.txt"));
    QVERIFY(m_log.shown.isEmpty());

    // In mode 1 the one file is the routed one; nothing can be found in it.
    m_log.clear();
    // か routes to か.txt, which is the folder. fname still becomes か.txt, and two messages follow:
    // the unreadable file, then not found.
    search("mnuyomi", u16(u"か"));
    QCOMPARE(m_cards->fname(), u16(u"か.txt"));
    QCOMPARE(m_log.shown.size(), 2);
    QVERIFY(m_log.shown[0].text.contains(u16(u"「か.txt」")));
    QCOMPARE(m_log.shown[1].text, u16(u"その名前の人物は見つかりません。"));
}

// ---- The reading search ----

void TestSearch::routeKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file"); // empty: the key selects no row

    // Voiced and small kana route like their plain forms: ぞ to すそ.txt, ご to きこ.txt, ぱ to は行.txt, ゃ
    // to まよ.txt.
    QTest::newRow("そう") << u16(u"そう") << u16(u"すそ.txt");
    QTest::newRow("ぞ") << u16(u"ぞ") << u16(u"すそ.txt");
    QTest::newRow("じ") << u16(u"じ") << u16(u"さし.txt");
    QTest::newRow("ご") << u16(u"ご") << u16(u"きこ.txt");
    QTest::newRow("ぱ") << u16(u"ぱ") << u16(u"は行.txt");
    QTest::newRow("ゃ") << u16(u"ゃ") << u16(u"まよ.txt");
    // These first characters select no row file: the listed kana, katakana, kanji, a leading space
    // of either width (the text is not trimmed before routing) and an empty text.
    for (const char16_t* key : {u"ぽ", u"ぢ", u"っ", u"を", u"ん", u"ぁ", u"ソウ", u"曹", u" そう", u"　そう", u""})
        QTest::newRow(QString::fromUtf16(key).toUtf8().constData()) << u16(key) << QString();
}

void TestSearch::routeKey()
{
    QFETCH(QString, text);
    QFETCH(QString, file);
    // The same reading in あ行 and in the routed file: only the routed one is read.
    write(u"あ行.txt", {personWith(u16(u"甲"), Field::Yomi, text)});
    if (!file.isEmpty())
        writeRowFile(m_dir->path(), file, {personWith(u16(u"乙"), Field::Yomi, text)});
    open();
    const QStringList filesBefore = filesInDir();
    search("mnuyomi", text);

    QVERIFY(child<QListView>(m_window.get(), "List2")->isVisible());
    if (file.isEmpty()) {
        QVERIFY(results().isEmpty());
        QCOMPARE(m_log.texts(), QStringList{kReadingRefused});
        QCOMPARE(m_log.shown[0].title, u16(u"検索"));
        // A refused reading leaves fname as it was at open, あ行.txt.
        QCOMPARE(m_cards->fname(), u16(u"あ行.txt"));
        // The folder listing is compared before and after the search to show that a refused
        // reading creates no file.
        QCOMPARE(filesInDir(), filesBefore); // no row file was opened, so none was created
    } else {
        QCOMPARE(results(), QStringList{u16(u"乙")});
        QVERIFY(m_log.shown.isEmpty());
        QCOMPARE(m_cards->fname(), file);
    }
}

void TestSearch::nothingFound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fname");
    // そう routes to すそ.txt, which does not exist, while the person with that reading is filed in
    // あ行.txt. Nothing is found, yet fname becomes すそ.txt.
    QTest::newRow("person filed in another row")
        << u16(u"あ行.txt") << u16(u"そうそう") << u16(u"そう") << u16(u"すそ.txt");
    // ちょう routes to たち.txt, which exists, but たいこうぼう does not begin with it.
    QTest::newRow("nothing in たち.txt") << u16(u"たち.txt") << u16(u"たいこうぼう") << u16(u"ちょう")
                                         << u16(u"たち.txt");
}

// Only the routed file is read, and it becomes fname though nothing is found.
void TestSearch::nothingFound()
{
    QFETCH(QString, file);
    QFETCH(QString, reading);
    QFETCH(QString, text);
    QFETCH(QString, fname);
    writeRowFile(m_dir->path(), file, {personWith(u16(u"曹操"), Field::Yomi, reading)});
    open();
    search("mnuyomi", text);
    QVERIFY(results().isEmpty());
    QCOMPARE(m_log.texts(), QStringList{u16(u"その名前の人物は見つかりません。")});
    QCOMPARE(m_log.shown[0].title, u16(u"検索"));
    QCOMPARE(m_cards->fname(), fname);
}

void TestSearch::readingPattern_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reading");
    QTest::addColumn<bool>("found");
    const auto row = [](const char* name, const char16_t* text, const char16_t* reading, bool found) {
        QTest::newRow(name) << u16(text) << u16(reading) << found;
    };
    // The reading search matches from the start of the trimmed reading. "?" matches any one
    // character, while "？" and an unclosed "[" match themselves.
    row("beginning", u"そう", u"そうそう", true);
    row("whole", u"そうそう", u"そうそう", true);
    row("longer than the reading", u"そうそうそ", u"そうそう", false);
    row("? is one character", u"そ?そう", u"そうそう", true);
    row("full-width ？ is literal", u"そ？そう", u"そうそう", false);
    row("reading trimmed", u"そう", u"　そうそう", true);
    row("unclosed [ is literal", u"そ[", u"そ[う", true);
    row("unclosed [ needs the bracket", u"そ[", u"そう", false);
}

void TestSearch::readingPattern()
{
    QFETCH(QString, text);
    QFETCH(QString, reading);
    QFETCH(bool, found);
    // Every text here starts with そ, so each routes to すそ.txt, where the person is stored.
    write(u"すそ.txt", {personWith(u16(u"曹操"), Field::Yomi, reading)});
    open();
    search("mnuyomi", text);
    QCOMPARE(results(), found ? QStringList{u16(u"曹操")} : QStringList());
    QCOMPARE(m_log.texts(), found ? QStringList() : QStringList{u16(u"その名前の人物は見つかりません。")});
}

// ---- Opening a result ----

void TestSearch::openingAResult_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("azana");
    QTest::addColumn<QString>("fname");
    QTest::addColumn<int>("n");
    // Entries come in file order, so row 0 is あ行.txt's record 1 and row 1 is ら行.txt's record 2.
    QTest::newRow("name in two files, first entry")
        << QByteArray("mnunamae") << u16(u"張飛") << 0 << u16(u"張飛") << u16(u"益徳") << u16(u"あ行.txt") << 1;
    QTest::newRow("name in two files, second entry")
        << QByteArray("mnunamae") << u16(u"張飛") << 1 << u16(u"張飛") << u16(u"翼徳") << u16(u"ら行.txt") << 2;
    // Both 曹操 records are in か.txt; row 1 is the second one, told apart by 阿瞞.
    QTest::newRow("twice in one file, later entry")
        << QByteArray("mnunamae") << u16(u"曹操") << 1 << u16(u"曹操") << u16(u"阿瞞") << u16(u"か.txt") << 2;
    // 車騎 lists あ行.txt's 張飛 once (Kani1) and ら行.txt's 張飛 twice (Kani1 and Kani3). Row 2 is the
    // Kani3 entry, record 2 of ら行.txt.
    QTest::newRow("官位 entry of the same person")
        << QByteArray("mnukani") << u16(u"車騎") << 2 << u16(u"張飛") << u16(u"翼徳") << u16(u"ら行.txt") << 2;
}

// The card opened from a result: the very record the search found, also
// where other records bear the same name; read only, the search box empty,
// the age worked out.
void TestSearch::openingAResult()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, azana);
    QFETCH(QString, fname);
    QFETCH(int, n);
    const QString kisho = u16(u"車騎将軍");
    write(u"あ行.txt", {personWith(u16(u"張飛"), Fields{{Field::Azana, u16(u"益徳")}, {Field::Kani1, kisho}})});
    write(u"か.txt",
          {personWith(u16(u"曹操"), Field::Azana, u16(u"孟徳")), personWith(u16(u"曹操"), Field::Azana, u16(u"阿瞞"))});
    write(u"ら行.txt", {person(u16(u"劉備")), personWith(u16(u"張飛"), Fields{{Field::Azana, u16(u"翼徳")},
                                                                              {Field::Seinen, QStringLiteral("167")},
                                                                              {Field::Botunen, QStringLiteral("221")},
                                                                              {Field::Gaiji, QStringLiteral("\r\n")},
                                                                              {Field::Kani1, kisho},
                                                                              {Field::Kani3, kisho}})});
    open();
    search(entry.constData(), text);
    // Makes sure the row exists before clicking it.
    QVERIFY(results().size() > row);
    // Filled so the check below shows that opening a result empties the search box.
    child<QLineEdit>(m_window.get(), "kensaku")->setText(QStringLiteral("x"));

    clickRow(child<QListView>(m_window.get(), "List2"), row);
    QCOMPARE(box("namae"), name);
    QCOMPARE(box("azana"), azana);
    QCOMPARE(m_cards->fname(), fname);
    QCOMPARE(m_cards->n(), n);
    QCOMPARE(child<QLabel>(m_window.get(), "num")->text(), QString::number(n));
    QCOMPARE(box("kensaku"), QString());
    if (fname == u16(u"ら行.txt")) {
        // The age 55 comes from 生年 167 and 没年 221: 221 − 167 + 1.
        QCOMPARE(box("kyounen"), QStringLiteral("55"));
        QCOMPARE(box("gaiji"), QString()); // a 外字 that is only a line break
    }
    for (const char* button : {"Command1", "Command15", "Command13", "Command14"})
        QVERIFY2(!child<QPushButton>(m_window.get(), button)->isEnabled(), button);
    QVERIFY(child<QListView>(m_window.get(), "List2")->isVisible());
    QVERIFY(m_log.shown.isEmpty());
}

// Mode 1 opens from the file the route chose, though a later file holds the
// same name; and the emptied search box then routes nowhere.
void TestSearch::readingResultOpensFromTheRoutedFile()
{
    // かん routes to か.txt. ら行.txt holds another 関羽, but 雲長 is in か.txt only.
    write(u"か.txt", {personWith(u16(u"関羽"), Fields{{Field::Yomi, u16(u"かんう")}, {Field::Azana, u16(u"雲長")}})});
    write(u"ら行.txt", {personWith(u16(u"関羽"), Field::Azana, u16(u"長生"))});
    open();
    search("mnuyomi", u16(u"かん"));
    clickRow(child<QListView>(m_window.get(), "List2"), 0);
    QCOMPARE(box("azana"), u16(u"雲長"));
    QCOMPARE(m_cards->fname(), u16(u"か.txt"));
    QVERIFY(m_log.shown.isEmpty()); // no name notice from a search result

    // Opening the result emptied kensaku, so searching again routes nowhere and gives the refusal.
    QTest::mouseClick(child<QPushButton>(m_window.get(), "Command12"), Qt::LeftButton);
    QCOMPARE(m_log.texts(), QStringList{kReadingRefused});
}

// A result opens the record it was found in, whatever mode the menu has
// chosen since.
void TestSearch::resultOpensItsRecordWhateverTheMode()
{
    write(u"あ行.txt", {person(u16(u"晏嬰"))});
    write(u"か.txt", {person(u16(u"曹操"))});
    open();
    search("mnunamae", u16(u"曹操"));
    // The mode is switched to reading after the search, and the result still opens from か.txt.
    child<QAction>(m_window.get(), "mnuyomi")->trigger();
    clickRow(child<QListView>(m_window.get(), "List2"), 0);
    QCOMPARE(box("namae"), u16(u"曹操"));
    QCOMPARE(m_cards->fname(), u16(u"か.txt"));
    QVERIFY(m_log.shown.isEmpty());
}

// Another program put someone else where a result was found: the card stays
// empty and the user is asked to search again. What is typed into that
// empty card is asked about once before another result takes its place,
// and いいえ keeps it and the choice of the result.
void TestSearch::resultChangedSinceTheSearch()
{
    // The search finds 曹操 as record 2 of か.txt and record 1 of さし.txt; after that, か.txt is
    // rewritten so that 別人 sits where 曹操 was found.
    write(u"か.txt", {person(u16(u"甲")), person(u16(u"曹操"))});
    write(u"さし.txt", {personWith(u16(u"曹操"), Field::Azana, u16(u"孟徳"))});
    open();
    search("mnunamae", u16(u"曹操"));
    write(u"か.txt", {person(u16(u"曹操")), person(u16(u"別人"))});
    auto* list2 = child<QListView>(m_window.get(), "List2");
    clickRow(list2, 0);
    QCOMPARE(box("namae"), QString());
    QCOMPARE(m_log.shown.size(), 1);
    QCOMPARE(m_log.shown[0].title, u16(u"エラー"));
    QCOMPARE(m_log.shown[0].text, u16(u"「か.txt」は、検索した後にほかのプログラムで書き換えられています。"
                                      u"もう一度検索してください。"));

    // Typing into the empty card leaves an unsaved change, so the next result asks before
    // replacing it.
    child<QLineEdit>(m_window.get(), "siin")->setText(u16(u"書きかけ"));
    m_log.answers = {QMessageBox::No};
    clickRow(list2, 1);
    QCOMPARE(m_log.shown.size(), 2);
    QVERIFY(m_log.shown[1].text.startsWith(u16(u"カードの変更はまだ保存していません。")));
    QCOMPARE(box("siin"), u16(u"書きかけ"));
    // After No, List2 stays on row 0, the result whose card holds the typed text.
    QCOMPARE(list2->selectionModel()->selectedRows(), QModelIndexList{list2->model()->index(0, 0)});

    // The same question appears a third time. Yes lets さし.txt's record replace the card.
    m_log.answers = {QMessageBox::Yes};
    clickRow(list2, 1);
    QCOMPARE(box("azana"), u16(u"孟徳"));
    QCOMPARE(m_log.shown.size(), 3);
}

void TestSearch::keyboardSelectionOpensEachEntry()
{
    write(u"あ行.txt", {personWith(u16(u"晏嬰"), Field::Gun, u16(u"夷維"))});
    write(u"さし.txt", {person(u16(u"荀彧")), personWith(u16(u"荀攸"), Field::Gun, u16(u"潁陰"))});
    write(u"ら行.txt", {personWith(u16(u"呂布"), Field::Gun, u16(u"九原"))});
    open();
    // An empty text in the place mode lists the persons with a place, so 荀彧 is skipped and the
    // entries are 晏嬰, 荀攸 and 呂布.
    search("mnusyu", QString());
    auto* list2 = child<QListView>(m_window.get(), "List2");
    clickRow(list2, 0);
    QCOMPARE(box("namae"), u16(u"晏嬰"));
    // The arrow keys move the selection, and each newly selected entry is opened: 荀攸 as record 2
    // of さし.txt.
    QTest::keyClick(list2, Qt::Key_Down);
    QCOMPARE(box("namae"), u16(u"荀攸"));
    QCOMPARE(m_cards->n(), 2);
    QCOMPARE(m_cards->fname(), u16(u"さし.txt"));
    QTest::keyClick(list2, Qt::Key_Down);
    QCOMPARE(box("namae"), u16(u"呂布"));
    QTest::keyClick(list2, Qt::Key_Up);
    QCOMPARE(box("gun"), u16(u"潁陰"));
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
