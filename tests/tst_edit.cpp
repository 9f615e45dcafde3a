#include "store/recordform.h"
#include "support/fsguard.h"
#include "support/records.h"
#include "support/windowfixture.h"
#include "text/cp932.h"
#include "window/app.h"
#include "window/layout.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using store::Field;

namespace {

enum class Action { Overwrite, Register, Delete };
enum class Obstacle { ReadOnlyFile, ReadOnlyFolder, NotAFile };

const QString kRowFile = QStringLiteral("あ行.txt");

QByteArray form(const store::PersonRecord& record)
{
    return recordBytes(record);
}

// Persons with the given names, each with its own 死因 so that records with
// the same name still differ.
QList<QByteArray> forms(const QStringList& names)
{
    QList<QByteArray> result;
    for (qsizetype i = 0; i < names.size(); ++i)
        result.append(form(person(names[i], {{Field::Siin, QString::number(i)}})));
    return result;
}

QByteArray pick(const QList<QByteArray>& parts, const QList<int>& order)
{
    QByteArray bytes;
    for (int i : order)
        bytes.append(parts[i]);
    return bytes;
}

// The texts a line edit held each time it was painted.
class PaintedTexts final : public QObject
{
public:
    explicit PaintedTexts(QLineEdit* edit) : m_edit(edit) { edit->installEventFilter(this); }

    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_edit && event->type() == QEvent::Paint)
            texts.append(m_edit->text());
        return false;
    }

private:
    QLineEdit* m_edit;
};

// A name-list entry: the name and the spaces that fill its 20 bytes.
QString entry(const QString& name)
{
    return name + QString(20 - text::ansiByteLength(name), u' ');
}

} // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(Obstacle)

class TestEdit : public WindowTestCase
{
    Q_OBJECT

private slots:
    void lengthChecks_data();
    void lengthChecks();
    void write_data();
    void write();
    void newEntryEmptiesCard();
    void registrationRefusedKeepsCard();
    void registrationNeedsAName_data();
    void registrationNeedsAName();
    void firstEntryOnlyBeeps_data();
    void firstEntryOnlyBeeps();
    void deletionDeclined();
    void writesGoToTheChosenRecord_data();
    void writesGoToTheChosenRecord();
    void fileChangedByAnotherWindow();
    void duplicateNamesAreTwoPersons();
    void renamedEntryStaysItsPerson();
    void outsideChangeBeforeAWrite_data();
    void outsideChangeBeforeAWrite();
    void emptyNameComesBeforeTheFile();
    void uneditedFieldsKeepTheirBytes();
    void noHandlerStartsInsideAnother_data();
    void noHandlerStartsInsideAnother();
    void fileTrouble_data();
    void fileTrouble();
    void partialRecordKept_data();
    void partialRecordKept();
    void misfiledReadingAsksFirst_data();
    void misfiledReadingAsksFirst();

private:
    void open(const QByteArray& file);
    QString path() const { return QDir(m_dir->path()).filePath(kRowFile); }
    QListView* list1() const { return child<QListView>(m_window.get(), "List1"); }
    void click(const char* button);
    void fill(const char* name, const QString& text);
    void act(Action action);
    QStringList card() const;
    QString buttons() const;
    void verifyRefilled();
};

void TestEdit::open(const QByteArray& file)
{
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    f.close();
    m_window = openWindow(m_dir->path(), &m_log, &m_cards);
}

void TestEdit::click(const char* button)
{
    QTest::mouseClick(child<QPushButton>(m_window.get(), button), Qt::LeftButton);
}

// One write as a user does it, questions answered Yes: 上書 of the 死因 病死,
// 登録 of 新人 after 新規, or 削除.
void TestEdit::act(Action action)
{
    if (action == Action::Overwrite) {
        fill("siin", QStringLiteral("病死"));
        m_log.answers = {QMessageBox::Yes};
        click("Command1");
    } else if (action == Action::Register) {
        click("Command14");
        fill("namae", QStringLiteral("新人"));
        click("Command15");
    } else {
        m_log.answers = {QMessageBox::Yes};
        click("Command13");
    }
}

// Puts text into a box of the card; 備考 takes its line breaks as CR LF.
void TestEdit::fill(const char* name, const QString& text)
{
    QWidget* w = child<QWidget>(m_window.get(), name);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        plain->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    else
        qobject_cast<QLineEdit*>(w)->setText(text);
}

QStringList TestEdit::card() const
{
    QStringList texts;
    for (const store::FieldInfo& info : store::kFields)
        texts.append(box(window::layout::boxName(info.field)));
    return texts;
}

// The editing buttons 上書, 登録, 削除 and 新規 in this order, 1 when enabled.
QString TestEdit::buttons() const
{
    QString states;
    for (const char* name : {"Command1", "Command15", "Command13", "Command14"})
        states.append(child<QPushButton>(m_window.get(), name)->isEnabled() ? u'1' : u'0');
    return states;
}

// After a write by 登録 or 削除: the buttons off, the list filled again
// with nothing selected, the card empty and n back at 1.
void TestEdit::verifyRefilled()
{
    QCOMPARE(buttons(), QStringLiteral("0000"));
    QVERIFY(list1()->isEnabled());
    QVERIFY(list1()->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(card(), QStringList(store::kFieldCount, QString()));
    QCOMPARE(m_cards->n(), 1);
}

void TestEdit::lengthChecks_data()
{
    QTest::addColumn<QVariantMap>("typed"); // box name -> text
    QTest::addColumn<QString>("refusal");   // empty when the question follows

    struct Limit
    {
        const char* box;
        int limit;
        const char16_t* message;
    };
    const Limit limits[] = {
        {"namae", 20, u"名前が長過ぎます。"},    {"azana", 10, u"字が長過ぎます。"},
        {"seinen", 8, u"生年が長過ぎます。"},    {"botunen", 8, u"没年が長過ぎます。"},
        {"siin", 10, u"死因が長過ぎます。"},     {"syu", 10, u"出身州が長過ぎます。"},
        {"gun", 20, u"出身地が長過ぎます。"},    {"ketuen", 10, u"血縁が長過ぎます。"},
        {"kankei", 10, u"関係が長過ぎます。"},   {"sikan1", 20, u"仕官１が長過ぎます。"},
        {"sikan2", 20, u"仕官２が長過ぎます。"}, {"sikan3", 20, u"仕官３が長過ぎます。"},
        {"kani1", 20, u"官位１が長過ぎます。"},  {"kani2", 20, u"官位２が長過ぎます。"},
        {"kani3", 20, u"官位３が長過ぎます。"},  {"sigo", 10, u"諡号が長過ぎます。"},
        {"bikou", 200, u"備考が長過ぎます。"},   {"kubun", 10, u"区分が長過ぎます。"},
        {"yomi", 30, u"読みが長過ぎます。"},     {"gaiji", 40, u"外字が長過ぎます。"},
        {"ay", 20, u"字読みが長過ぎます。"},     {"saku", 60, u"著作が長過ぎます。"},
    };
    // At the limit in full-width characters; one half-width space more is over.
    for (const Limit& l : limits) {
        const QString atLimit(l.limit / 2, u'漢');
        QTest::addRow("%s at %d", l.box, l.limit) << QVariantMap{{QLatin1String(l.box), atLimit}} << QString();
        QTest::addRow("%s over %d", l.box, l.limit)
            << QVariantMap{{QLatin1String(l.box), atLimit + u' '}} << QString::fromUtf16(l.message);
    }

    const QString ascii20(20, u'a');
    QTest::newRow("20 ASCII letters") << QVariantMap{{QStringLiteral("namae"), ascii20}} << QString();
    QTest::newRow("21 ASCII letters") << QVariantMap{{QStringLiteral("namae"), ascii20 + u'a'}}
                                      << QStringLiteral("名前が長過ぎます。");
    QTest::newRow("20 half-width kana") << QVariantMap{{QStringLiteral("namae"), QString(20, u'ｱ')}} << QString();
    QTest::newRow("leading and trailing spaces count")
        << QVariantMap{{QStringLiteral("namae"), QStringLiteral(" ") + QString(9, u'漢') + QStringLiteral("  ")}}
        << QStringLiteral("名前が長過ぎます。");
    QTest::newRow("4 full-width digits") << QVariantMap{{QStringLiteral("seinen"), QStringLiteral("１５５０")}}
                                         << QString();
    QTest::newRow("5 full-width digits") << QVariantMap{{QStringLiteral("seinen"), QStringLiteral("１５５００")}}
                                         << QStringLiteral("生年が長過ぎます。");
    QTest::newRow("血縁 of 12 bytes fits its field but not its limit")
        << QVariantMap{{QStringLiteral("ketuen"), QString(6, u'漢')}} << QStringLiteral("血縁が長過ぎます。");
    const QString broken = QString(50, u'漢') + QStringLiteral("\r\n") + QString(49, u'漢');
    QTest::newRow("備考 with a line break at 200") << QVariantMap{{QStringLiteral("bikou"), broken}} << QString();
    QTest::newRow("備考 with a line break at 202")
        << QVariantMap{{QStringLiteral("bikou"), broken + u'漢'}} << QStringLiteral("備考が長過ぎます。");
    QTest::newRow("first failing field wins")
        << QVariantMap{{QStringLiteral("azana"), QString(6, u'漢')}, {QStringLiteral("bikou"), QString(101, u'漢')}}
        << QStringLiteral("字が長過ぎます。");

    QTest::newRow("unencodable in 備考") << QVariantMap{{QStringLiteral("bikou"), QStringLiteral("劉備、字は玄徳。刘")}}
                                         << QStringLiteral("備考に保存できない文字「刘」があります。");
    QTest::newRow("emoji in 仕官1") << QVariantMap{{QStringLiteral("sikan1"), QStringLiteral("蜀\U0001F600")}}
                                    << QStringLiteral("仕官１に保存できない文字「\U0001F600」があります。");
    // Typed right after a stray byte of the record, A would join it into a kanji.
    QTest::newRow("text typed after a stray byte")
        << QVariantMap{{QStringLiteral("sigo"), QString::fromUcs4(U"\U000F00EE") + u'A'}}
        << QStringLiteral("諡号に保存できない文字「読み取れないバイト EE」があります。");
    // Two such bytes typed (or pasted) together would be saved as 故.
    QTest::newRow("two stray bytes typed that make a kanji")
        << QVariantMap{{QStringLiteral("bikou"), QString::fromUcs4(U"\U000F008C\U000F00CC")}}
        << QStringLiteral("備考に保存できない文字「読み取れないバイト 8C」があります。");
    QTest::newRow("too long before unencodable")
        << QVariantMap{{QStringLiteral("namae"), QString(11, u'漢')}, {QStringLiteral("azana"), QStringLiteral("刘")}}
        << QStringLiteral("名前が長過ぎます。");
    QTest::newRow("unencodable before too long")
        << QVariantMap{{QStringLiteral("namae"), QStringLiteral("刘")}, {QStringLiteral("azana"), QString(6, u'漢')}}
        << QStringLiteral("名前に保存できない文字「刘」があります。");

    QVariantMap empty;
    for (const store::FieldInfo& info : store::kFields)
        empty.insert(QLatin1String(window::layout::boxName(info.field)), QString());
    QTest::newRow("22 empty boxes") << empty << QString();
}

// Driven through 上書, answered No: a refusal comes alone, before any
// question; a card that passes reaches the question. Nothing is written.
void TestEdit::lengthChecks()
{
    QFETCH(QVariantMap, typed);
    QFETCH(QString, refusal);
    open(form(person(QStringLiteral("甲"))));
    clickRow(list1(), 0);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it)
        fill(it.key().toLatin1().constData(), it.value().toString());
    const QStringList before = card();
    m_log.answers = {QMessageBox::No};
    click("Command1");

    QCOMPARE(m_log.shown.size(), 1);
    const DialogLog::Shown& shown = m_log.shown[0];
    if (refusal.isEmpty()) {
        QCOMPARE(shown.title, QStringLiteral("上書"));
        QCOMPARE(shown.text, QStringLiteral("上書しますか？"));
        QCOMPARE(shown.buttons, QMessageBox::Yes | QMessageBox::No);
    } else {
        QCOMPARE(shown.title, QStringLiteral("エラー"));
        QCOMPARE(shown.text, refusal);
        QCOMPARE(shown.buttons, QMessageBox::Ok);
    }
    QCOMPARE(readBytes(path()), form(person(QStringLiteral("甲"))));
    QCOMPARE(card(), before);
    QCOMPARE(m_log.beeps, 0);
}

void TestEdit::write_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QStringList>("names"); // the persons of the file, each with its own 死因
    QTest::addColumn<int>("selected");      // the entry chosen; -1: none, after a declined deletion
    QTest::addColumn<QString>("typed");     // 上書: the name typed over the shown one; 登録: the new name
    QTest::addColumn<QMessageBox::StandardButton>("answer"); // to the question of 上書 or 削除
    QTest::addColumn<QStringList>("shown");                  // the messages, in order
    QTest::addColumn<QStringList>("titles");                 // and their titles
    QTest::addColumn<QByteArray>("expected");                // the file afterwards
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QStringList>("listed"); // the name list afterwards

    const QStringList three = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    const QStringList four = three + QStringList{QStringLiteral("丁")};
    const auto listed = [](const QStringList& names, const QList<int>& order) {
        QStringList list;
        for (int i : order)
            list.append(entry(names[i]));
        return list;
    };

    // 上書 of the third person: its 死因 typed anew as 病死, its name as `typed`.
    const QList<QByteArray> records = forms(three);
    const auto changed = [&](const QString& name) {
        return records[0] + records[1] + form(person(name, {{Field::Siin, QStringLiteral("病死")}}));
    };
    const QString question = QStringLiteral("上書しますか？");
    const QString overwriting = QStringLiteral("上書");
    const QStringList unchanged = listed(three, {0, 1, 2}); // the list keeps the old name
    QTest::newRow("上書, yes") << Action::Overwrite << three << 2 << QStringLiteral("丁") << QMessageBox::Yes
                               << QStringList{question} << QStringList{overwriting} << changed(QStringLiteral("丁"))
                               << 1 << unchanged;
    QTest::newRow("上書, no") << Action::Overwrite << three << 2 << QStringLiteral("丁") << QMessageBox::No
                              << QStringList{question} << QStringList{overwriting} << records.join() << 0 << unchanged;
    QTest::newRow("上書, empty name, after the question")
        << Action::Overwrite << three << 2 << QString() << QMessageBox::Yes
        << QStringList{question, QStringLiteral("名前が記入されていません。")}
        << QStringList{overwriting, core::kProgramTitle} << records.join() << 0 << unchanged;
    QTest::newRow("上書, a single space is a name")
        << Action::Overwrite << three << 2 << QStringLiteral(" ") << QMessageBox::Yes << QStringList{question}
        << QStringList{overwriting} << changed(QStringLiteral(" ")) << 1 << unchanged;

    // 登録 of 新人, with a 備考 of two lines; 3 is the new record.
    const QStringList withNew = three + QStringList{QStringLiteral("新人")};
    const QList<QByteArray> registered =
        records + QList<QByteArray>{form(person(withNew[3], {{Field::Bikou, QStringLiteral("一行目\r\n二行目")}}))};
    for (const auto& [name, selected, order] : {std::tuple{"登録 after the second of three", 1, QList<int>{0, 1, 3, 2}},
                                                {"登録 after the last", 2, QList<int>{0, 1, 2, 3}},
                                                {"登録 first with no selection", -1, QList<int>{3, 0, 1, 2}}}) {
        QTest::newRow(name) << Action::Register << three << selected << withNew[3] << QMessageBox::NoButton
                            << QStringList() << QStringList() << pick(registered, order) << 1 << listed(withNew, order);
    }

    // 削除, answered yes.
    const QStringList twice = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("曹操"),
                               QStringLiteral("丁"), QStringLiteral("戊"), QStringLiteral("曹操")};
    for (const auto& [name, names, selected, kept] :
         {std::tuple{"削除 the third of four", four, 2, QList<int>{0, 1, 3}},
          {"削除 the last", four, 3, QList<int>{0, 1, 2}},
          {"削除 the second of two", four.first(2), 1, QList<int>{0}},
          {"削除 of one name at 2 and 5, the later", twice, 5, QList<int>{0, 1, 2, 3, 4}}}) {
        QTest::newRow(name) << Action::Delete << names << selected << QString() << QMessageBox::Yes
                            << QStringList{names[selected] + QStringLiteral(" を削除しますか？")}
                            << QStringList{QStringLiteral("削除")} << pick(forms(names), kept) << 0
                            << listed(names, kept);
    }
}

// A write as the user makes it. 上書 leaves the buttons, the list and the
// typed card as they were, whatever its outcome; 登録 and 削除 fill the list
// again from the file.
void TestEdit::write()
{
    QFETCH(Action, action);
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    QFETCH(QString, typed);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, titles);
    QFETCH(QByteArray, expected);
    QFETCH(int, beeps);
    QFETCH(QStringList, listed);
    open(forms(names).join());
    if (selected >= 0) {
        clickRow(list1(), selected);
    } else {
        clickRow(list1(), 1);
        m_log.answers = {QMessageBox::No};
        click("Command13");
        QVERIFY(list1()->selectionModel()->selectedRows().isEmpty());
        m_log.clear();
    }
    if (action == Action::Overwrite) {
        fill("namae", typed);
        // 死因 is typed anew, the way an input method commits Japanese text.
        fill("siin", QString());
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("病死"));
        QApplication::sendEvent(child<QLineEdit>(m_window.get(), "siin"), &commit);
        m_log.answers = {answer};
        click("Command1");
    } else if (action == Action::Register) {
        click("Command14");
        fill("namae", typed);
        fill("bikou", QStringLiteral("一行目\r\n二行目"));
        click("Command15");
    } else {
        m_log.answers = {answer};
        click("Command13");
    }

    QCOMPARE(m_log.texts(), shown);
    QCOMPARE(m_log.shown.size(), titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QCOMPARE(m_log.shown[i].title, titles[i]);
        // 上書 and 削除 ask first; anything after the question only tells.
        const bool asks = i == 0 && action != Action::Register;
        QCOMPARE(m_log.shown[i].buttons,
                 asks ? QMessageBox::Yes | QMessageBox::No : QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    QCOMPARE(readBytes(path()), expected);
    QCOMPARE(m_log.beeps, beeps);
    QCOMPARE(entries(list1()), listed);
    if (action == Action::Overwrite) {
        QCOMPARE(buttons(), QStringLiteral("1011"));
        QCOMPARE(box("siin"), QStringLiteral("病死"));
        QCOMPARE(m_cards->n(), selected + 1);
    } else {
        verifyRefilled();
    }
}

void TestEdit::newEntryEmptiesCard()
{
    open(forms({QStringLiteral("甲"), QStringLiteral("乙")}).join());
    clickRow(list1(), 1);
    child<QLineEdit>(m_window.get(), "kensaku")->setText(QStringLiteral("こう"));
    click("Command14");
    QCOMPARE(card(), QStringList(store::kFieldCount, QString()));
    QCOMPARE(child<QLineEdit>(m_window.get(), "kensaku")->text(), QString());
    QCOMPARE(buttons(), QStringLiteral("0101"));
    QCOMPARE(m_window->focusWidget(), child<QWidget>(m_window.get(), "namae"));
    QCOMPARE(list1()->selectionModel()->selectedRows().size(), 1); // the insertion point stays
    click("Command14");                                            // again: still a new entry
    QCOMPARE(buttons(), QStringLiteral("0101"));
    QVERIFY(m_log.shown.isEmpty());
}

// The first refusal in table order is the one shown, whatever its kind.
void TestEdit::registrationRefusedKeepsCard()
{
    const QByteArray file = forms({QStringLiteral("甲"), QStringLiteral("乙")}).join();
    open(file);
    clickRow(list1(), 0);
    click("Command14");
    fill("namae", QStringLiteral("新人"));
    fill("azana", QString(6, u'漢'));
    fill("bikou", QStringLiteral("刘"));
    const QStringList typed = card();
    click("Command15");
    QCOMPARE(m_log.texts(), QStringList{QStringLiteral("字が長過ぎます。")});
    QCOMPARE(readBytes(path()), file);
    QCOMPARE(card(), typed);
    QCOMPARE(buttons(), QStringLiteral("0101"));
    QCOMPARE(m_log.beeps, 0);
}

void TestEdit::registrationNeedsAName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bikou");
    QTest::addColumn<bool>("written");

    QTest::newRow("empty card") << QString() << QString() << false;
    QTest::newRow("notes without a name") << QString() << QStringLiteral("斉の人") << false;
    QTest::newRow("a single space is a name") << QStringLiteral(" ") << QString() << true;
}

// 登録 refuses a card without a name as 上書 does, in the same words, and
// writes nothing; the typed card stays with 登録 armed.
void TestEdit::registrationNeedsAName()
{
    QFETCH(QString, name);
    QFETCH(QString, bikou);
    QFETCH(bool, written);
    const QList<QByteArray> records = forms({QStringLiteral("甲")});
    open(records.join());
    clickRow(list1(), 0);
    click("Command14");
    fill("namae", name);
    fill("bikou", bikou);
    click("Command15");
    if (written) {
        QVERIFY(m_log.shown.isEmpty());
        QCOMPARE(readBytes(path()), records[0] + form(person(name)));
        return;
    }
    QCOMPARE(m_log.texts(), QStringList{QStringLiteral("名前が記入されていません。")});
    QCOMPARE(m_log.shown[0].title, core::kProgramTitle);
    QCOMPARE(m_log.shown[0].buttons, QMessageBox::Ok);
    QCOMPARE(readBytes(path()), records[0]);
    QCOMPARE(box("bikou"), bikou);
    QCOMPARE(buttons(), QStringLiteral("0101"));
    QCOMPARE(m_log.beeps, 0);
}

void TestEdit::firstEntryOnlyBeeps_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("first of three") << QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    QTest::newRow("only record") << QStringList{QStringLiteral("甲")};
}

void TestEdit::firstEntryOnlyBeeps()
{
    QFETCH(QStringList, names);
    const QByteArray file = forms(names).join();
    open(file);
    clickRow(list1(), 0);
    const QStringList shownCard = card();
    click("Command13");
    QCOMPARE(m_log.beeps, 1);
    QVERIFY(m_log.shown.isEmpty());
    QCOMPARE(readBytes(path()), file);
    QCOMPARE(card(), shownCard);
    QCOMPARE(buttons(), QStringLiteral("1011"));
    QCOMPARE(list1()->selectionModel()->selectedRows().size(), 1);
}

// No refills the list and empties the card. No one is chosen or shown then,
// so 上書 and 削除 go off; 新規 stays, and its 登録 puts the person first.
void TestEdit::deletionDeclined()
{
    const QByteArray file = forms({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}).join();
    open(file);
    clickRow(list1(), 1);
    m_log.answers = {QMessageBox::No};
    click("Command13");
    QCOMPARE(m_log.texts(), QStringList{QStringLiteral("乙 を削除しますか？")});
    QCOMPARE(m_log.shown[0].defaultButton, QMessageBox::No); // Enter keeps the person
    QCOMPARE(readBytes(path()), file);
    QCOMPARE(buttons(), QStringLiteral("0001"));
    QCOMPARE(card(), QStringList(store::kFieldCount, QString()));
    QCOMPARE(entries(list1()).size(), 3);
    QVERIFY(list1()->selectionModel()->selectedRows().isEmpty());

    // Typing into the empty card writes nothing anywhere.
    m_log.clear();
    fill("namae", QStringLiteral("乙"));
    click("Command1");
    click("Command13");
    QVERIFY(m_log.shown.isEmpty());
    QCOMPARE(readBytes(path()), file);

    m_log.answers = {QMessageBox::Yes}; // 新規 empties what was typed only when told to
    click("Command14");
    fill("namae", QStringLiteral("新人"));
    click("Command15");
    QCOMPARE(readBytes(path()), form(person(QStringLiteral("新人"))) + file);
}

void TestEdit::writesGoToTheChosenRecord_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("question"); // 削除's

    // 甲, a record whose name begins with zero bytes (left out of the list), 乙, 丙, 丁.
    QList<QByteArray> parts = forms(
        {QStringLiteral("甲"), QStringLiteral("消"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")});
    parts[1].replace(0, 4, QByteArray(4, '\0'));
    const QByteArray changedTei = form(person(QStringLiteral("丁"), {{Field::Siin, QStringLiteral("病死")}}));
    const QByteArray fresh = form(person(QStringLiteral("新人")));
    QTest::newRow("削除 丙, past an unnamed record")
        << Action::Delete << pick(parts, {0, 1, 2, 3, 4}) << 2 << pick(parts, {0, 1, 2, 4})
        << QStringLiteral("丙 を削除しますか？");
    QTest::newRow("上書 丁, beyond the list's length") << Action::Overwrite << pick(parts, {0, 1, 2, 3, 4}) << 3
                                                       << pick(parts, {0, 1, 2, 3}) + changedTei << QString();
    QTest::newRow("登録 after 乙, past an unnamed record")
        << Action::Register << pick(parts, {0, 1, 2, 3, 4}) << 1 << pick(parts, {0, 1, 2}) + fresh + pick(parts, {3, 4})
        << QString();
    // 乙 filled up with zero bytes: its card is its own, not 甲's.
    QByteArray nulPadded = parts[2];
    nulPadded.replace(2, 18, QByteArray(18, '\0'));
    QByteArray nulPaddedChanged = form(person(QStringLiteral("乙"), {{Field::Siin, QStringLiteral("病死")}}));
    nulPaddedChanged.replace(0, 20, nulPadded.first(20)); // the name, unedited, keeps its bytes
    QTest::newRow("上書 a name padded with NULs")
        << Action::Overwrite << parts[0] + nulPadded << 1 << parts[0] + nulPaddedChanged << QString();
}

// A write goes to the record of the entry the user chose, wherever the list
// and the file disagree on positions.
void TestEdit::writesGoToTheChosenRecord()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, file);
    QFETCH(int, row);
    QFETCH(QByteArray, expected);
    QFETCH(QString, question);
    open(file);
    clickRow(list1(), row);
    act(action);
    if (action == Action::Delete)
        QCOMPARE(m_log.texts(), QStringList{question});
    QCOMPARE(readBytes(path()), expected);
}

// Another window (or program) deletes a person while this one shows the
// card after it: neither 上書 nor 削除 then touches a record it did not show.
void TestEdit::fileChangedByAnotherWindow()
{
    const QList<QByteArray> parts =
        forms({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁")});
    open(pick(parts, {0, 1, 2, 3}));
    DialogLog otherLog;
    auto other = openWindow(m_dir->path(), &otherLog);
    clickRow(list1(), 2); // 丙, record 3
    clickRow(child<QListView>(other.get(), "List1"), 1);
    otherLog.answers = {QMessageBox::Yes};
    QTest::mouseClick(child<QPushButton>(other.get(), "Command13"), Qt::LeftButton); // 乙 goes: 丙 is record 2
    const QByteArray afterOther = pick(parts, {0, 2, 3});
    QCOMPARE(readBytes(path()), afterOther);

    fill("siin", QStringLiteral("病死"));
    m_log.answers = {QMessageBox::Yes};
    click("Command1");
    QCOMPARE(readBytes(path()), afterOther);
    QCOMPARE(m_log.shown.last().title, QStringLiteral("エラー"));
    QVERIFY2(m_log.shown.last().text.contains(kRowFile), qPrintable(m_log.shown.last().text));
    QCOMPARE(m_log.beeps, 0);
    QCOMPARE(entries(list1()).size(), 3); // read again
    QCOMPARE(buttons(), QStringLiteral("0001"));

    // 丁 chosen here, once the card typed for nothing is let go; the other
    // window deletes 丙 first.
    m_log.answers = {QMessageBox::Yes};
    clickRow(list1(), 2);
    clickRow(child<QListView>(other.get(), "List1"), 1);
    otherLog.answers = {QMessageBox::Yes};
    QTest::mouseClick(child<QPushButton>(other.get(), "Command13"), Qt::LeftButton);
    m_log.clear();
    m_log.answers = {QMessageBox::Yes};
    click("Command13");
    QCOMPARE(m_log.texts().first(), QStringLiteral("丁 を削除しますか？"));
    QCOMPARE(readBytes(path()), pick(parts, {0, 3}));
    QCOMPARE(m_log.shown.last().title, QStringLiteral("エラー"));
    QCOMPARE(entries(list1()).size(), 2);
}

// Two persons of one name: the second entry shows the second, and 上書 and
// 削除 act on the person shown.
void TestEdit::duplicateNamesAreTwoPersons()
{
    const QList<QByteArray> parts =
        forms({QStringLiteral("甲"), QStringLiteral("韓信"), QStringLiteral("乙"), QStringLiteral("韓信")});
    open(pick(parts, {0, 1, 2, 3}));
    clickRow(list1(), 3);
    QCOMPARE(box("siin"), QStringLiteral("3"));
    act(Action::Overwrite);
    const QByteArray changed = form(person(QStringLiteral("韓信"), {{Field::Siin, QStringLiteral("病死")}}));
    QCOMPARE(readBytes(path()), pick(parts, {0, 1, 2}) + changed);

    clickRow(list1(), 1);
    QCOMPARE(box("siin"), QStringLiteral("1"));
    m_log.clear();
    act(Action::Delete);
    QCOMPARE(m_log.texts(), QStringList{QStringLiteral("韓信 を削除しますか？")});
    QCOMPARE(readBytes(path()), pick(parts, {0, 2}) + changed);
}

// 上書 gave an entry's person another name; the list still shows the old one,
// which a later person also bears. The entry still stands for its own person:
// it shows them, and 削除 asks about them by their new name and removes them.
void TestEdit::renamedEntryStaysItsPerson()
{
    const QList<QByteArray> parts =
        forms({QStringLiteral("始"), QStringLiteral("甲"), QStringLiteral("丙"), QStringLiteral("甲")});
    open(pick(parts, {0, 1, 2, 3}));
    clickRow(list1(), 1);
    fill("namae", QStringLiteral("乙"));
    m_log.answers = {QMessageBox::Yes};
    click("Command1");
    QCOMPARE(entries(list1())[1], entry(QStringLiteral("甲")));

    clickRow(list1(), 2);
    clickRow(list1(), 1);
    QCOMPARE(box("namae"), QStringLiteral("乙"));
    QCOMPARE(box("siin"), QStringLiteral("1"));
    m_log.clear();
    act(Action::Delete);
    QCOMPARE(m_log.texts(), QStringList{QStringLiteral("乙 を削除しますか？")});
    QCOMPARE(readBytes(path()), pick(parts, {0, 2, 3}));
}

void TestEdit::outsideChangeBeforeAWrite_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("changedOnDisk");

    const QList<QByteArray> parts = forms({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    const QByteArray otherDeath = form(person(QStringLiteral("乙"), {{Field::Siin, QStringLiteral("戦死")}}));
    const QByteArray inserted = form(person(QStringLiteral("外")));
    QTest::newRow("削除 after another field of the card changed") << Action::Delete << parts[0] + otherDeath + parts[2];
    QTest::newRow("上書 after another field of the card changed")
        << Action::Overwrite << parts[0] + otherDeath + parts[2];
    QTest::newRow("登録 after a record was inserted before the chosen one")
        << Action::Register << parts[0] + inserted + parts[1] + parts[2];
}

// Another program changed the chosen person's record, or moved it, while
// its card was shown: the write is refused, nothing is written, and the list
// is read again.
void TestEdit::outsideChangeBeforeAWrite()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, changedOnDisk);
    open(forms({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}).join());
    clickRow(list1(), 1);
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(changedOnDisk) == changedOnDisk.size());
    f.close();
    act(action);
    QCOMPARE(readBytes(path()), changedOnDisk);
    QCOMPARE(m_log.shown.last().title, QStringLiteral("エラー"));
    QVERIFY2(m_log.shown.last().text.startsWith(QStringLiteral("「あ行.txt」は、カードを表示した後に")),
             qPrintable(m_log.shown.last().text));
    QCOMPARE(m_log.beeps, 0);
    QCOMPARE(entries(list1()).size(), changedOnDisk.size() / 638);
}

// An empty 名前 is reported as such, after the question, even where the file
// could not be written.
void TestEdit::emptyNameComesBeforeTheFile()
{
    const QByteArray file = forms({QStringLiteral("甲")}).join();
    open(file);
    clickRow(list1(), 0);
    ReadOnlyGuard readOnly(path());
    QVERIFY(readOnly.ok());
    fill("namae", QString());
    m_log.answers = {QMessageBox::Yes};
    click("Command1");
    QCOMPARE(m_log.texts(),
             (QStringList{QStringLiteral("上書しますか？"), QStringLiteral("名前が記入されていません。")}));
    QCOMPARE(readBytes(path()), file);
}

// Fields the user did not touch go back with the bytes they were read from:
// a stray byte before a duplicate code, bare line breaks, undecodable bytes.
void TestEdit::uneditedFieldsKeepTheirBytes()
{
    QByteArray record = form(person(QStringLiteral("甲")));
    const QByteArray bikou("\xEE\xED\x48\x78\x79 a\nb\rc", 12);
    record.replace(256, bikou.size(), bikou);
    const QByteArray bareLines(200, '\n'); // 200 bytes: as CR LF it would be too long for 備考
    QByteArray second = form(person(QStringLiteral("乙")));
    second.replace(256, 200, bareLines);
    open(record + second);
    for (int row : {0, 1}) {
        clickRow(list1(), row);
        fill("siin", QStringLiteral("病死"));
        m_log.clear();
        m_log.answers = {QMessageBox::Yes};
        click("Command1");
        QCOMPARE(m_log.texts(), QStringList{QStringLiteral("上書しますか？")});
    }
    const QByteArray written = readBytes(path());
    QCOMPARE(written.sliced(256, 200), record.sliced(256, 200));
    QCOMPARE(written.sliced(638 + 256, 200), bareLines);
    QCOMPARE(written.sliced(46, 4), QByteArray("\x95\x61\x8E\x80", 4)); // 病死
}

void TestEdit::noHandlerStartsInsideAnother_data()
{
    QTest::addColumn<bool>("fromSearch"); // the card of a search result, or of a name
    QTest::newRow("a name") << false;
    QTest::newRow("a search result") << true;
}

// A handler runs to its end before the next event is taken: a click on 削除
// that comes while a card is being shown waits for the whole card, then runs
// as a handler of its own. A search result's card is painted emptied before
// the files are read, and that lets no click in either.
void TestEdit::noHandlerStartsInsideAnother()
{
    QFETCH(bool, fromSearch);
    const QByteArray file = forms({QStringLiteral("甲"), QStringLiteral("乙")}).join();
    open(file);
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    clickRow(list1(), 0);
    QListView* list = list1();
    if (fromSearch) {
        child<QAction>(m_window.get(), "mnunamae")->trigger();
        fill("kensaku", QStringLiteral("乙"));
        click("Command12");
        list = child<QListView>(m_window.get(), "List2");
        QCOMPARE(entries(list), QStringList{QStringLiteral("乙")});
    }
    PaintedTexts painted(child<QLineEdit>(m_window.get(), "namae"));
    bool clicked = false;
    QString shownThen;
    QTimer::singleShot(0, m_window.get(), [&] {
        clicked = true;
        shownThen = box("namae");
        m_log.answers = {QMessageBox::No};
        click("Command13");
    });
    clickRow(list, fromSearch ? 0 : 1);
    QVERIFY(!clicked);
    if (fromSearch)
        QCOMPARE(painted.texts, QStringList{QString()}); // 甲's card gone before 乙 is looked for
    QTRY_VERIFY(clicked);
    QCOMPARE(shownThen, QStringLiteral("乙"));
    // 削除 asks about the person shown; it is off for a search result's card.
    QCOMPARE(m_log.texts(), fromSearch ? QStringList() : QStringList{QStringLiteral("乙 を削除しますか？")});
    QCOMPARE(readBytes(path()), file);
}

void TestEdit::fileTrouble_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("failure");

    const QString save = QStringLiteral("「あ行.txt」を保存できませんでした。");
    const QString read = QStringLiteral("「あ行.txt」を読み込めませんでした。");
    QTest::newRow("上書, read-only file") << Action::Overwrite << Obstacle::ReadOnlyFile << save;
    QTest::newRow("上書, read-only folder") << Action::Overwrite << Obstacle::ReadOnlyFolder << save;
    QTest::newRow("上書, not a file") << Action::Overwrite << Obstacle::NotAFile << read;
    QTest::newRow("登録, read-only file") << Action::Register << Obstacle::ReadOnlyFile << save;
    QTest::newRow("登録, read-only folder") << Action::Register << Obstacle::ReadOnlyFolder << save;
    QTest::newRow("登録, unreadable") << Action::Register << Obstacle::NotAFile << read;
    QTest::newRow("削除, read-only file") << Action::Delete << Obstacle::ReadOnlyFile << save;
    QTest::newRow("削除, read-only folder") << Action::Delete << Obstacle::ReadOnlyFolder << save;
    QTest::newRow("削除, unreadable") << Action::Delete << Obstacle::NotAFile << read;
}

// A write that fails is never a success: the user is told, nothing on disk
// changes, no beep, and the card, the list and the buttons stay for a retry.
void TestEdit::fileTrouble()
{
    QFETCH(Action, action);
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, failure);
    open(forms({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}).join());
    clickRow(list1(), 1);
    const char* button = "Command13";
    if (action == Action::Overwrite) {
        fill("siin", QStringLiteral("病死"));
        button = "Command1";
    } else if (action == Action::Register) {
        click("Command14");
        fill("namae", QStringLiteral("新人"));
        button = "Command15";
    }
    if (action != Action::Register)
        m_log.answers = {QMessageBox::Yes};

    std::unique_ptr<ReadOnlyGuard> guard;
    if (obstacle == Obstacle::ReadOnlyFile) {
        guard = std::make_unique<ReadOnlyGuard>(path());
    } else if (obstacle == Obstacle::ReadOnlyFolder) {
        guard = std::make_unique<ReadOnlyGuard>(m_dir->path());
    } else {
        QVERIFY(QFile::remove(path()));
        QVERIFY(QDir(m_dir->path()).mkdir(kRowFile)); // a folder cannot be read as a row file
    }
    QVERIFY(!guard || guard->ok());
    const QByteArray bytes = readBytes(path());
    const bool existed = QFileInfo::exists(path());
    const QStringList typed = card();
    const QStringList listed = entries(list1());
    const QString states = buttons();

    click(button);
    QVERIFY(!m_log.shown.isEmpty());
    QCOMPARE(m_log.shown.size(), action == Action::Register ? 1 : 2); // 上書 and 削除 ask first
    QCOMPARE(m_log.shown.last().title, QStringLiteral("エラー"));
    QVERIFY2(m_log.shown.last().text.startsWith(failure), qPrintable(m_log.shown.last().text));
    QCOMPARE(m_log.beeps, 0);
    QCOMPARE(readBytes(path()), bytes);
    QCOMPARE(QFileInfo::exists(path()), existed);
    QCOMPARE(card(), typed);
    QCOMPARE(entries(list1()), listed);
    QCOMPARE(buttons(), states);
    QCOMPARE(list1()->selectionModel()->selectedRows().size(), 1);
}

void TestEdit::partialRecordKept_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("order"); // 0-2 the records, 3 the new one, 4 the partial record

    QTest::newRow("登録 after the second") << Action::Register << 1 << QList<int>{0, 1, 3, 2, 4};
    QTest::newRow("登録 after the partial one") << Action::Register << 3 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("削除 the second") << Action::Delete << 1 << QList<int>{0, 2, 4};
    QTest::newRow("削除 the partial one") << Action::Delete << 3 << QList<int>{0, 1, 2};
}

// A file changed by hand ends in part of a record. Its bytes stay last,
// unchanged, unless they are what the user deletes.
void TestEdit::partialRecordKept()
{
    QFETCH(Action, action);
    QFETCH(int, selected);
    QFETCH(QList<int>, order);
    QList<QByteArray> parts = forms({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
    parts.append(form(person(QStringLiteral("新人"))));
    parts.append(form(person(QStringLiteral("断片"))).first(100));
    open(pick(parts, {0, 1, 2, 4}));
    QCOMPARE(entries(list1()).size(), 4);
    clickRow(list1(), selected);
    act(action);
    QCOMPARE(readBytes(path()), pick(parts, order));
}

void TestEdit::misfiledReadingAsksFirst_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("yomi");
    QTest::addColumn<bool>("asked");  // whether the misfiled question comes
    QTest::addColumn<bool>("answer"); // its answer (and, for 上書, then 上書しますか？ Yes)
    const QString ra = QStringLiteral("りくこう"), a = QStringLiteral("あんえい");
    QTest::newRow("登録, another row's reading, いいえ") << Action::Register << ra << true << false;
    QTest::newRow("登録, another row's reading, はい") << Action::Register << ra << true << true;
    QTest::newRow("登録, this row's reading") << Action::Register << a << false << true;
    QTest::newRow("登録, no reading") << Action::Register << QString() << false << true;
    QTest::newRow("登録, a reading no row takes") << Action::Register << QStringLiteral("ヴ") << false << true;
    QTest::newRow("上書, reading changed to another row's, いいえ") << Action::Overwrite << ra << true << false;
    QTest::newRow("上書, reading changed to another row's, はい") << Action::Overwrite << ra << true << true;
    QTest::newRow("上書, the reading as it was") << Action::Overwrite << QStringLiteral("らく") << false << true;
}

// A person whose reading belongs to another row would be filed where the
// reading search never looks: the user is asked first, いいえ by default, and
// いいえ writes nothing and keeps the typed card.
void TestEdit::misfiledReadingAsksFirst()
{
    QFETCH(Action, action);
    QFETCH(QString, yomi);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    // 乙 is already filed under another row's reading: as it was shown, it is not asked about.
    const QByteArray file = form(person(QStringLiteral("甲"))) +
                            form(person(QStringLiteral("乙"), {{Field::Yomi, QStringLiteral("らく")}}));
    open(file);
    const QString verb = action == Action::Register ? QStringLiteral("登録") : QStringLiteral("上書");
    if (action == Action::Register) {
        clickRow(list1(), 0);
        click("Command14");
        fill("namae", QStringLiteral("新人"));
    } else {
        clickRow(list1(), 1);
        fill("siin", QStringLiteral("病死"));
    }
    fill("yomi", yomi);
    if (asked)
        m_log.answers.append(answer ? QMessageBox::Yes : QMessageBox::No);
    if (action == Action::Overwrite && answer)
        m_log.answers.append(QMessageBox::Yes); // 上書しますか？
    click(action == Action::Register ? "Command15" : "Command1");

    if (asked) {
        QVERIFY(!m_log.shown.isEmpty());
        QCOMPARE(m_log.shown[0].title, verb);
        QCOMPARE(m_log.shown[0].text,
                 QStringLiteral("読み「%1」は「ら行」の人物です。「あ行」に%2しますか？").arg(yomi, verb));
        QCOMPARE(m_log.shown[0].defaultButton, QMessageBox::No);
    } else {
        for (const DialogLog::Shown& shown : m_log.shown)
            QVERIFY2(!shown.text.startsWith(QStringLiteral("読み")), qPrintable(shown.text));
    }
    QVERIFY(m_log.answers.isEmpty());
    const bool written = !asked || answer;
    QCOMPARE(readBytes(path()) != file, written);
    if (!written) {
        QCOMPARE(box("yomi"), yomi); // the typed card stays, to put right
        QCOMPARE(buttons(), action == Action::Register ? QStringLiteral("0101") : QStringLiteral("1011"));
    }
}

QTEST_MAIN(TestEdit)
#include "tst_edit.moc"
