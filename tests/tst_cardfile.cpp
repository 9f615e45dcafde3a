// The card file's verbs, without a window: which record each of them reads
// and writes.

#include "core/cardfile.h"
#include "store/history.h"
#include "store/recordform.h"
#include "support/fsguard.h"
#include "support/records.h"
#include "support/selectioncases.h"

#include <QtTest>

using core::CardFile;
using core::Problem;
using store::Field;

namespace {

const QString kRowFile = QStringLiteral("あ行.txt");

edit::Card card(const QString& name, const QString& siin = {})
{
    edit::Card c;
    c.texts[Field::Namae] = name;
    c.texts[Field::Siin] = siin;
    return c;
}

// The card as select() showed it, with one field changed.
edit::Card shownWith(const core::ShownCard& shown, Field field, const QString& text)
{
    edit::Card c{shown.texts, {}};
    c.unchanged.set();
    c.texts[field] = text;
    c.unchanged.reset(static_cast<size_t>(field));
    return c;
}

// The names a result list shows, in its order.
QStringList listed(const search::ResultNames& names)
{
    QStringList texts;
    for (qsizetype i = 0; i < names.size(); ++i)
        texts.append(names.name(i));
    return texts;
}

} // namespace

class TestCardFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void entriesKeepRecordNumbers_data();
    void entriesKeepRecordNumbers();
    void select_data();
    void select();
    void selectAfterAnOutsideChange_data();
    void selectAfterAnOutsideChange();
    void writeOverTheChosen_data();
    void writeOverTheChosen();
    void overwriteKeepsUneditedBytes();
    void overwriteRefuses_data();
    void overwriteRefuses();
    void insertAfter_data();
    void insertAfter();
    void removeAfterOverwriteOfTheName();
    void writesCheckTheWholeRecord_data();
    void writesCheckTheWholeRecord();
    void onCardFollowsTheVerbs();
    void search();
    void resultsOpenTheRecordFound();
    void unreadableFile();
    void linkedRowFile_data();
    void linkedRowFile();
    void savedWithADoubt_data();
    void savedWithADoubt();
    void savesKeepTheHistoryWithinItsLimits();

private:
    QString path() const { return QDir(m_dir->path()).filePath(kRowFile); }
    void write(const QByteArray& bytes);
    QByteArray bytes() const;
    // A card file on bytes as あ行.txt, its names listed; it lasts until the next open.
    CardFile& open(const QByteArray& bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CardFile> m_cards;
};

void TestCardFile::init()
{
    m_cards.reset();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestCardFile::write(const QByteArray& bytes)
{
    QFile f(path());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray TestCardFile::bytes() const
{
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

CardFile& TestCardFile::open(const QByteArray& bytes)
{
    write(bytes);
    m_cards = std::make_unique<CardFile>(m_dir->path());
    if (const std::optional<Problem> problem = m_cards->loadRow(0))
        qWarning() << problem->text();
    return *m_cards;
}

void TestCardFile::entriesKeepRecordNumbers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<store::RecordNumber>>("records");

    const QString ko = QStringLiteral("甲"), otsu = QStringLiteral("乙"), hei = QStringLiteral("丙");
    QTest::newRow("empty") << QByteArray() << QStringList() << QList<store::RecordNumber>();
    QTest::newRow("in order") << joined({personBytes(ko), personBytes(otsu)}) << QStringList{ko, otsu}
                              << QList<store::RecordNumber>{1, 2};
    QTest::newRow("unnamed records left out")
        << joined({unnamedRecord(), personBytes(ko), unnamedRecord(), unnamedRecord(), personBytes(otsu)})
        << QStringList{ko, otsu} << QList<store::RecordNumber>{2, 5};
    QTest::newRow("partial last record") << joined({personBytes(ko), personBytes(hei).first(10)})
                                         << QStringList{ko, hei} << QList<store::RecordNumber>{1, 2};
}

void TestCardFile::entriesKeepRecordNumbers()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QList<store::RecordNumber>, records);
    const CardFile& cards = open(file);
    QCOMPARE(cards.entries().size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i) {
        QCOMPARE(cards.entries().name(i).trimmed(), names[i]);
        QCOMPARE(cards.entries().record(i), records[i]);
    }
    QCOMPARE(cards.n(), 1);
    QCOMPARE(cards.fname(), kRowFile);
}

void TestCardFile::select_data()
{
    addSelectionCases();
}

void TestCardFile::select()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entry);
    QFETCH(store::RecordNumber, n);
    QFETCH(QString, name);
    QFETCH(QString, siin);
    CardFile& cards = open(file);
    const core::Showing showing = cards.select(entry);
    QVERIFY(showing.problems.isEmpty());
    QVERIFY(showing.card);
    QCOMPARE(showing.card->texts[Field::Namae], name);
    QCOMPARE(showing.card->texts[Field::Siin], siin);
    QCOMPARE(cards.n(), n);
    QVERIFY(cards.hasShown());
}

void TestCardFile::selectAfterAnOutsideChange_data()
{
    QTest::addColumn<QByteArray>("changedOnDisk");

    const QString ko = QStringLiteral("甲"), otsu = QStringLiteral("乙");
    QTest::newRow("a record inserted before it")
        << joined({personBytes(ko), personBytes(u"新"_qs), personBytes(otsu), personBytes(u"丙"_qs)});
    QTest::newRow("its name changed") << joined({personBytes(ko), personBytes(u"別"_qs), personBytes(u"丙"_qs)});
    QTest::newRow("the file cut short") << joined({personBytes(ko)});
}

// The record an entry was read from no longer holds its name: no card, and
// the entry opens nothing else in its place.
void TestCardFile::selectAfterAnOutsideChange()
{
    QFETCH(QByteArray, changedOnDisk);
    CardFile& cards =
        open(joined({personBytes(QStringLiteral("甲")), personBytes(QStringLiteral("乙")), personBytes(u"丙"_qs)}));
    write(changedOnDisk);
    const core::Showing showing = cards.select(1);
    QVERIFY(!showing.card);
    QCOMPARE(showing.problems.size(), 1);
    QCOMPARE(showing.problems[0].kind, Problem::Kind::ListOutdated);
    QVERIFY(showing.problems[0].text().contains(kRowFile));
    QVERIFY(!cards.hasShown());
    QCOMPARE(cards.remove(1)->kind, Problem::Kind::Changed);
    QCOMPARE(bytes(), changedOnDisk);
}

void TestCardFile::writeOverTheChosen_data()
{
    QTest::addColumn<int>("verb"); // 0 上書 (死因 病死), 1 削除
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QByteArray>("changedOnDisk"); // the file after it was listed; null: unchanged
    QTest::addColumn<QByteArray>("expected");      // the file afterwards; empty: refused as changed

    const QString ko = QStringLiteral("甲"), otsu = QStringLiteral("乙"), hei = QStringLiteral("丙"),
                  tei = QStringLiteral("丁");
    const QList<QByteArray> four = {personDying(ko, u"1"_qs), personDying(otsu, u"2"_qs), personDying(hei, u"3"_qs),
                                    personDying(tei, u"4"_qs)};
    QTest::newRow("上書 the record shown")
        << 0 << joined(four) << 2 << QByteArray() << joined({four[0], four[1], personDying(hei, u"病死"_qs), four[3]});
    QTest::newRow("上書 a NUL-padded name: its own record, not the first")
        << 0 << joined({four[0], nulPaddedRecord(u"2"_qs)}) << 1 << QByteArray()
        << joined({four[0], nulPaddedRecord(u"病死"_qs)});
    QTest::newRow("上書 after another program deleted a record before it")
        << 0 << joined(four) << 2 << joined({four[0], four[2], four[3]}) << QByteArray();
    QTest::newRow("上書 after the record was changed")
        << 0 << joined(four) << 2 << joined({four[0], four[1], personDying(hei, u"別"_qs), four[3]}) << QByteArray();
    QTest::newRow("上書 after the file was emptied") << 0 << joined(four) << 3 << QByteArray("") << QByteArray();

    const QByteArray a = personBytes(ko), b = personBytes(otsu), c = personBytes(hei), d = personBytes(tei);
    QTest::newRow("削除 the chosen record, past an unnamed one")
        << 1 << joined({a, unnamedRecord(), b, c, d}) << 2 << QByteArray() << joined({a, unnamedRecord(), b, d});
    QTest::newRow("削除 the later of two with one name")
        << 1 << joined({a, personDying(otsu, u"1"_qs), c, personDying(otsu, u"2"_qs)}) << 3 << QByteArray()
        << joined({a, personDying(otsu, u"1"_qs), c});
    QTest::newRow("削除 the earlier of two with one name")
        << 1 << joined({a, personDying(otsu, u"1"_qs), c, personDying(otsu, u"2"_qs)}) << 1 << QByteArray()
        << joined({a, c, personDying(otsu, u"2"_qs)});
    QTest::newRow("削除 a partial last record")
        << 1 << joined({a, b, c.first(100)}) << 2 << QByteArray() << joined({a, b});
    QTest::newRow("削除 after another program deleted a record before it")
        << 1 << joined({a, b, c, d}) << 2 << joined({a, c, d}) << QByteArray();
    QTest::newRow("削除 after the file was cut short")
        << 1 << joined({a, b, c, d}) << 3 << joined({a, b, c}) << QByteArray();
}

// 上書 and 削除 act on the record the chosen entry showed, and on nothing
// else when the file no longer holds it where it was shown.
void TestCardFile::writeOverTheChosen()
{
    QFETCH(int, verb);
    QFETCH(QByteArray, file);
    QFETCH(int, entry);
    QFETCH(QByteArray, changedOnDisk);
    QFETCH(QByteArray, expected);
    CardFile& cards = open(file);
    const core::Showing showing = cards.select(entry);
    QVERIFY(showing.card);
    if (!changedOnDisk.isNull())
        write(changedOnDisk);
    const QByteArray before = bytes();
    const auto act = [&](const QString& siin) {
        return verb == 0 ? cards.overwrite(shownWith(*showing.card, Field::Siin, siin)) : cards.remove(entry);
    };
    const std::optional<Problem> problem = act(u"病死"_qs);
    if (expected.isEmpty()) {
        QVERIFY(problem);
        QCOMPARE(problem->kind, Problem::Kind::Changed);
        QCOMPARE(problem->fileName, kRowFile);
        QVERIFY(problem->text().contains(kRowFile));
        QCOMPARE(bytes(), before);
        return;
    }
    QVERIFY2(!problem, problem ? qPrintable(problem->text()) : "");
    QCOMPARE(bytes(), expected);
    // Again: the record overwritten now holds what was written, so a second
    // write goes ahead; the record deleted is gone, and nothing is left to delete.
    const std::optional<Problem> again = act(u"戦死"_qs);
    if (verb == 0) {
        QVERIFY2(!again, again ? qPrintable(again->text()) : "");
    } else {
        QVERIFY(again);
        QCOMPARE(again->kind, Problem::Kind::Changed);
        QCOMPARE(bytes(), expected);
    }
}

// A field the user did not edit goes back with exactly the bytes it was read
// from, whatever they are; only the edited field is encoded afresh.
void TestCardFile::overwriteKeepsUneditedBytes()
{
    QByteArray odd = personBytes(QStringLiteral("甲"));
    const QByteArray bikou("\xEE\xED\x48\x78\x79 line\nbreak\rhere");
    odd.replace(256, bikou.size(), bikou);
    odd.replace(456, 2, QByteArray("\x80\xFF", 2)); // 区分: bytes CP932 does not decode
    odd.replace(616, 2, QByteArray("ab"));          // no line break where the record form has one
    CardFile& cards = open(odd + personBytes(QStringLiteral("乙")));
    const core::Showing showing = cards.select(0);
    QVERIFY(showing.card);
    QVERIFY(!cards.overwrite(shownWith(*showing.card, Field::Siin, u"病死"_qs)));
    QByteArray expected = odd;
    expected.replace(46, 10, personDying(QStringLiteral("甲"), u"病死"_qs).sliced(46, 10));
    QCOMPARE(bytes().first(638), expected);
}

void TestCardFile::overwriteRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("siin");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty name") << QString() << QString() << int(Problem::Kind::EmptyName)
                                << QStringLiteral("名前が記入されていません。");
    QTest::newRow("too long") << QStringLiteral("甲") << QStringLiteral("六文字の死因")
                              << int(Problem::Kind::CardRefused) << QStringLiteral("死因が長過ぎます。");
    QTest::newRow("unencodable") << QStringLiteral("甲") << QStringLiteral("刘") << int(Problem::Kind::CardRefused)
                                 << QStringLiteral("死因に保存できない文字「刘」があります。");
}

// Refused cards write nothing; the empty name is found before any file is
// touched, so a read-only file does not hide it.
void TestCardFile::overwriteRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, siin);
    QFETCH(int, kind);
    QFETCH(QString, text);
    CardFile& cards = open(personBytes(QStringLiteral("甲")));
    QVERIFY(cards.select(0).card);
    ReadOnlyGuard readOnly(path());
    QVERIFY(readOnly.ok());
    const std::optional<Problem> problem = cards.overwrite(card(name, siin));
    QVERIFY(problem);
    QCOMPARE(int(problem->kind), kind);
    QCOMPARE(problem->text(), text);
    QCOMPARE(bytes(), personBytes(QStringLiteral("甲")));
}

void TestCardFile::insertAfter_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entry"); // -1: no entry chosen
    QTest::addColumn<QByteArray>("expected");

    const QByteArray a = personBytes(QStringLiteral("甲")), b = personBytes(QStringLiteral("乙")),
                     c = personBytes(QStringLiteral("丙"));
    const QByteArray fresh = personDying(QStringLiteral("新人"), u"病死"_qs);
    QTest::newRow("after the chosen record, past an unnamed one")
        << joined({a, unnamedRecord(), b, c}) << 1 << joined({a, unnamedRecord(), b, fresh, c});
    QTest::newRow("after the last") << joined({a, b}) << 1 << joined({a, b, fresh});
    QTest::newRow("no entry: first") << joined({a, b}) << -1 << joined({fresh, a, b});
    QTest::newRow("empty file: its first record") << QByteArray() << -1 << fresh;
    QTest::newRow("after a partial record: before its bytes")
        << joined({a, b.first(100)}) << 1 << joined({a, fresh, b.first(100)});
}

void TestCardFile::insertAfter()
{
    QFETCH(QByteArray, file);
    QFETCH(int, entry);
    QFETCH(QByteArray, expected);
    CardFile& cards = open(file);
    const std::optional<qsizetype> chosen = entry < 0 ? std::nullopt : std::optional<qsizetype>(entry);
    const std::optional<Problem> problem = cards.insertAfter(chosen, card(QStringLiteral("新人"), u"病死"_qs));
    QVERIFY2(!problem, problem ? qPrintable(problem->text()) : "");
    QCOMPARE(bytes(), expected);
}

// The list still shows the old name after 上書 renamed a person. That entry
// still stands for its own record, not for a later one of the old name: it
// shows the renamed person again, 削除 names them as they are now, and
// removes exactly them.
void TestCardFile::removeAfterOverwriteOfTheName()
{
    const QByteArray first = personBytes(u"始"_qs), hei = personBytes(u"丙"_qs),
                     koTwo = personDying(u"甲"_qs, u"two"_qs);
    CardFile& cards = open(joined({first, personDying(u"甲"_qs, u"one"_qs), hei, koTwo}));
    core::Showing showing = cards.select(1);
    QVERIFY(showing.card);
    QVERIFY(!cards.overwrite(shownWith(*showing.card, Field::Namae, u"乙"_qs)));
    QCOMPARE(cards.entries().name(1).trimmed(), QStringLiteral("甲"));

    showing = cards.select(1);
    QVERIFY(showing.card);
    QCOMPARE(showing.card->texts[Field::Namae], QStringLiteral("乙"));
    QCOMPARE(showing.card->texts[Field::Siin], QStringLiteral("one"));
    QCOMPARE(cards.shownName(), QStringLiteral("乙"));
    QVERIFY(!cards.remove(1));
    QCOMPARE(bytes(), joined({first, hei, koTwo}));
}

void TestCardFile::writesCheckTheWholeRecord_data()
{
    QTest::addColumn<int>("verb"); // 0 上書, 1 削除, 2 登録 after the entry
    QTest::addColumn<QByteArray>("changedOnDisk");

    const QByteArray a = personBytes(u"甲"_qs), c = personBytes(u"丙"_qs);
    const QByteArray otherField = joined({a, personDying(u"乙"_qs, u"別"_qs), c});
    const QByteArray otherPerson = joined({a, personDying(u"乙"_qs, u"同名"_qs), c});
    const QByteArray inserted = joined({a, personBytes(u"新"_qs), personDying(u"乙"_qs, u"元"_qs), c});
    for (const auto& [verb, name] : {std::pair{0, "上書"}, {1, "削除"}, {2, "登録"}}) {
        QTest::addRow("%s after another field changed", name) << verb << otherField;
        QTest::addRow("%s after another person of that name took its place", name) << verb << otherPerson;
        QTest::addRow("%s after a record was inserted before it", name) << verb << inserted;
    }
}

// Another program changed the chosen record, or put another one in its
// place, while its card was shown: whatever the verb, nothing is written.
void TestCardFile::writesCheckTheWholeRecord()
{
    QFETCH(int, verb);
    QFETCH(QByteArray, changedOnDisk);
    CardFile& cards = open(joined({personBytes(u"甲"_qs), personDying(u"乙"_qs, u"元"_qs), personBytes(u"丙"_qs)}));
    const core::Showing showing = cards.select(1);
    QVERIFY(showing.card);
    write(changedOnDisk);
    std::optional<Problem> problem;
    switch (verb) {
    case 0:
        problem = cards.overwrite(shownWith(*showing.card, Field::Botunen, u"220"_qs));
        break;
    case 1:
        problem = cards.remove(1);
        break;
    default:
        cards.beginNewCard(); // 新規
        problem = cards.insertAfter(1, card(u"新人"_qs));
    }
    QVERIFY(problem);
    QCOMPARE(problem->kind, Problem::Kind::Changed);
    QCOMPARE(bytes(), changedOnDisk);
}

// What is on the card follows the verbs, and every change is told: the
// window's editing buttons know no other way.
void TestCardFile::onCardFollowsTheVerbs()
{
    using OnCard = CardFile::OnCard;
    CardFile& cards = open(joined({personBytes(u"甲"_qs), personBytes(u"乙"_qs), personBytes(u"丙"_qs)}));
    QCOMPARE(cards.onCard(), OnCard::Nothing);
    QSignalSpy changed(&cards, &CardFile::editingChanged);
    // After each step: what is on the card, and whether that was told.
    const auto expect = [&](OnCard onCard, bool told) {
        const bool wasTold = changed.size() == (told ? 1 : 0);
        changed.clear();
        return cards.onCard() == onCard && wasTold && cards.hasShown() == (onCard == OnCard::Chosen);
    };

    core::Showing showing = cards.select(1);
    QVERIFY(expect(OnCard::Chosen, true));
    QVERIFY(!cards.overwrite(shownWith(*showing.card, Field::Siin, u"病死"_qs)));
    QVERIFY(expect(OnCard::Chosen, false)); // written over, still shown
    cards.beginNewCard();
    QVERIFY(expect(OnCard::NewCard, true));
    cards.beginNewCard();
    QVERIFY(expect(OnCard::NewCard, false));
    QVERIFY(cards.insertAfter(1, card(QString()))); // refused: no name
    QVERIFY(expect(OnCard::NewCard, false));
    QVERIFY(!cards.loadNames()); // read again after a refusal: the new card stays
    QVERIFY(expect(OnCard::NewCard, false));
    QVERIFY(!cards.insertAfter(1, card(u"新人"_qs)));
    QVERIFY(expect(OnCard::Nothing, true));
    QVERIFY(!cards.loadNames());
    QVERIFY(expect(OnCard::Nothing, false));

    QVERIFY(cards.select(0).card);
    QVERIFY(expect(OnCard::Chosen, true));
    QVERIFY(!cards.loadNames()); // a deletion declined: no one chosen, a new card may be begun
    QVERIFY(expect(OnCard::Blank, true));
    QVERIFY(cards.select(1).card);
    QVERIFY(expect(OnCard::Chosen, true));
    QVERIFY(!cards.remove(1));
    QVERIFY(expect(OnCard::Nothing, true));
    QVERIFY(!cards.loadNames());
    QVERIFY(!cards.select(9).card); // no such entry
    QVERIFY(expect(OnCard::Blank, true));

    QVERIFY(cards.select(0).card);
    changed.clear();
    cards.search(u"こう"_qs);
    QVERIFY(expect(OnCard::Nothing, true));
    cards.openResult(0);
    QVERIFY(expect(OnCard::Nothing, false)); // for reading only
    QVERIFY(cards.loadRow(0) == std::nullopt);
    QVERIFY(expect(OnCard::Nothing, false));
    QVERIFY(cards.loadRow(1) == std::nullopt); // か.txt, made empty
    QVERIFY(expect(OnCard::Blank, true));

    QVERIFY(!cards.isReadOnly());
    cards.setReadOnly();
    QVERIFY(cards.isReadOnly());
    QVERIFY(expect(OnCard::Blank, true));
    cards.setReadOnly();
    QVERIFY(expect(OnCard::Blank, false));
}

void TestCardFile::search()
{
    write(joined({personDying(QStringLiteral("甲"), u"病死"_qs)}));
    QFile other(QDir(m_dir->path()).filePath(QStringLiteral("すそ.txt")));
    store::PersonRecord r;
    r[Field::Namae] = QStringLiteral("曹操");
    r[Field::Yomi] = QStringLiteral("そうそう");
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write(recordBytes(r)) == 638);
    other.close();
    CardFile cards(m_dir->path());
    QVERIFY(!cards.loadRow(0));

    // The reading search makes the row file it read current.
    core::SearchResult result = cards.search(QStringLiteral("そう"));
    QCOMPARE(listed(result.names), QStringList{QStringLiteral("曹操")});
    QCOMPARE(cards.fname(), QStringLiteral("すそ.txt"));
    QVERIFY(!cards.hasShown());
    core::Showing opened = cards.openResult(0);
    QVERIFY(opened.card);
    QCOMPARE(opened.card->texts[Field::Yomi], QStringLiteral("そうそう"));
    QCOMPARE(cards.n(), 1);
    QVERIFY(!cards.hasShown()); // a result is for reading only

    cards.setSearchMode(search::SearchMode::Name);
    result = cards.search(QStringLiteral("甲"));
    QCOMPARE(listed(result.names), QStringList{QStringLiteral("甲")});
    QVERIFY(cards.openResult(0).card);
    QCOMPARE(cards.fname(), kRowFile);

    result = cards.search(QStringLiteral("無い"));
    QVERIFY(result.names.isEmpty());
    QCOMPARE(result.problems.size(), 1);
    QCOMPARE(result.problems[0].text(), QStringLiteral("その名前の人物は見つかりません。"));
    cards.setSearchMode(search::SearchMode::Reading);
    result = cards.search(QStringLiteral("ソ"));
    QCOMPARE(result.problems.size(), 1);
    QCOMPARE(result.problems[0].text(),
             QStringLiteral("入力文字が不正です。\n読み検索では、読みの最初の一文字をかなで書いてください。"));

    // What an input method types is found as it was saved: 〜 − ‖ are stored
    // as the codes that read back as ～ － ∥.
    edit::Card typed = card(QStringLiteral("乙"));
    typed.texts[Field::Bikou] = QStringLiteral("184\u301c220 \u2212\u2016");
    QVERIFY(!cards.loadRow(0));
    QVERIFY(!cards.insertAfter(0, typed));
    cards.setSearchMode(search::SearchMode::Phrase);
    QCOMPARE(listed(cards.search(QStringLiteral("184\u301c220")).names), QStringList{QStringLiteral("乙")});
    QCOMPARE(listed(cards.search(QStringLiteral("\u2212\u2016")).names), QStringList{QStringLiteral("乙")});
}

// A result opens the very record the search found: the second of two
// persons of one name, in one row file or in two, and never the record that
// has taken its place since.
void TestCardFile::resultsOpenTheRecordFound()
{
    const auto yomiRec = [](const QString& siin) {
        store::PersonRecord r;
        r[Field::Namae] = QStringLiteral("韓信");
        r[Field::Yomi] = QStringLiteral("かんしん");
        r[Field::Siin] = siin;
        return recordBytes(r);
    };
    write(joined({personBytes(u"甲"_qs), yomiRec(u"一"_qs)}));
    QFile other(QDir(m_dir->path()).filePath(QStringLiteral("か.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write(joined({yomiRec(u"二"_qs), yomiRec(u"三"_qs)})) == 2 * 638);
    other.close();
    CardFile cards(m_dir->path());
    QVERIFY(!cards.loadRow(0));

    cards.setSearchMode(search::SearchMode::Name);
    QCOMPARE(listed(cards.search(QStringLiteral("韓信")).names), QStringList(3, QStringLiteral("韓信")));
    const QList<std::tuple<int, QString, QString, store::RecordNumber>> opened = {
        {0, kRowFile, u"一"_qs, 2}, {1, u"か.txt"_qs, u"二"_qs, 1}, {2, u"か.txt"_qs, u"三"_qs, 2}};
    for (const auto& [result, fileName, siin, n] : opened) {
        const core::Showing showing = cards.openResult(result);
        QVERIFY(showing.card);
        QCOMPARE(showing.card->texts[Field::Siin], siin);
        QCOMPARE(cards.fname(), fileName);
        QCOMPARE(cards.n(), n);
    }

    // The reading search: the same, within the row file it reads.
    cards.setSearchMode(search::SearchMode::Reading);
    QCOMPARE(cards.search(QStringLiteral("かん")).names.size(), 2);
    QCOMPARE(cards.openResult(1).card->texts[Field::Siin], u"三"_qs);

    // Another person now stands where the second was found.
    QVERIFY(other.open(QIODevice::WriteOnly) &&
            other.write(joined({yomiRec(u"二"_qs), personBytes(u"別人"_qs)})) == 2 * 638);
    other.close();
    const core::Showing outdated = cards.openResult(1);
    QVERIFY(!outdated.card);
    QCOMPARE(outdated.problems.size(), 1);
    QCOMPARE(outdated.problems[0].kind, Problem::Kind::ResultOutdated);
    QVERIFY(outdated.problems[0].text().contains(QStringLiteral("か.txt")));
}

void TestCardFile::unreadableFile()
{
    QVERIFY(QDir(m_dir->path()).mkdir(kRowFile)); // a folder cannot be read as a row file
    CardFile cards(m_dir->path());
    const std::optional<Problem> problem = cards.loadRow(0);
    QVERIFY(problem);
    QCOMPARE(problem->kind, Problem::Kind::Unreadable);
    QVERIFY(problem->text().startsWith(QStringLiteral("「あ行.txt」を読み込めませんでした。")));
    QVERIFY(cards.entries().isEmpty());
    const std::optional<Problem> insert = cards.insertAfter(std::nullopt, card(QStringLiteral("新人")));
    QVERIFY(insert);
    QCOMPARE(insert->kind, Problem::Kind::Unreadable);
}

void TestCardFile::linkedRowFile_data()
{
    QTest::addColumn<QString>("target"); // where あ行.txt links to: in the folder, or in another
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("refusal"); // a Problem::Kind, -1 for none
    QTest::newRow("to a file in the folder") << "here" << true << -1;
    QTest::newRow("to a file elsewhere") << "elsewhere" << true << int(Problem::Kind::LinkOutsideFolder);
    QTest::newRow("to nothing, elsewhere") << "elsewhere" << false << int(Problem::Kind::DanglingLink);
    QTest::newRow("to nothing, in the folder") << "here" << false << int(Problem::Kind::DanglingLink);
}

// A row file that is a link is read as any file; it is written only where
// it leads to a file in the data folder itself, and each refusal says why.
void TestCardFile::linkedRowFile()
{
    QFETCH(QString, target);
    QFETCH(bool, exists);
    QFETCH(int, refusal);
    QTemporaryDir elsewhere;
    const QString real = target == u"here" ? QDir(m_dir->path()).filePath(QStringLiteral("本体.txt"))
                                           : elsewhere.filePath(QStringLiteral("外.txt"));
    const QByteArray old = joined({personBytes(QStringLiteral("甲")), personBytes(QStringLiteral("乙"))});
    if (exists) {
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    }
    QVERIFY(QFile::link(real, path()));
    const QStringList folderBefore =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    CardFile cards(m_dir->path());
    const std::optional<Problem> loaded = cards.loadRow(0);
    QVERIFY2(!loaded, loaded ? qPrintable(loaded->text()) : "");
    QCOMPARE(cards.entries().size(), exists ? 2 : 0);

    QList<std::optional<Problem>> problems{cards.insertAfter(std::nullopt, card(QStringLiteral("新人")))};
    if (exists && refusal >= 0) {
        const core::Showing shown = cards.select(0);
        QVERIFY(shown.card);
        problems.append(cards.overwrite(shownWith(*shown.card, Field::Siin, QStringLiteral("病死"))));
        problems.append(cards.remove(0));
    }
    for (const std::optional<Problem>& problem : problems) {
        if (refusal < 0) {
            QVERIFY2(!problem, problem ? qPrintable(problem->text()) : "");
            continue;
        }
        QVERIFY(problem);
        QCOMPARE(int(problem->kind), refusal);
        QVERIFY(!problem->saved());
        const QString text = problem->text();
        QVERIFY2(text.startsWith(QStringLiteral("「あ行.txt」は")), qPrintable(text));
        QVERIFY2(text.contains(refusal == int(Problem::Kind::DanglingLink) ? QStringLiteral("リンク先のないリンク")
                                                                           : QStringLiteral("データフォルダーの外")),
                 qPrintable(text));
    }

    // The link stays, and nothing but a file in the folder was written; nothing was made.
    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(QFileInfo(path()).symLinkTarget(), real);
    QCOMPARE(QFileInfo::exists(real), exists);
    if (exists)
        QCOMPARE(bytes(), refusal < 0 ? joined({personBytes(QStringLiteral("新人")), personBytes(QStringLiteral("甲")),
                                                personBytes(QStringLiteral("乙"))})
                                      : old);
    QStringList folderAfter =
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(folderAfter.removeAll(store::historyFolderName()), refusal < 0 ? 1 : 0); // a save keeps the old file
    QCOMPARE(folderAfter, folderBefore);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             exists && target == u"elsewhere" ? QStringList{QStringLiteral("外.txt")} : QStringList());
}

void TestCardFile::savedWithADoubt_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("notKept"); // the errno that kept the old file out of the history; 0: kept
    QTest::addColumn<QStringList>("says");
    QTest::newRow("folder not synced") << int(Problem::Kind::NotSynced) << 0 << QStringList{QStringLiteral("停電")};
    // Another program wrote into the file replaced: where its writing is now.
    QTest::newRow("written to meanwhile")
        << int(Problem::Kind::ChangedWhileSaving) << 0
        << QStringList{QStringLiteral("ほかのプログラムも、置き換える前のファイルに書き込みました"),
                       QStringLiteral("履歴に残してある"), QStringLiteral("velunka history"),
                       QStringLiteral("velunka undo 番号"), QStringLiteral(".velunka-history")};
    QTest::newRow("written to meanwhile, not kept")
        << int(Problem::Kind::ChangedWhileSaving) << EIO
        << QStringList{QStringLiteral("履歴に残せなかった"), QStringLiteral("失われたかもしれません")};
}

// A save that took place but leaves a doubt goes on as a save, and says so.
void TestCardFile::savedWithADoubt()
{
    QFETCH(int, kind);
    QFETCH(int, notKept);
    QFETCH(QStringList, says);
    const Problem problem{static_cast<Problem::Kind>(kind), kRowFile,
                          notKept ? store::Fault::system(notKept) : store::Fault()};
    QVERIFY(problem.saved());
    const QString text = problem.text();
    QVERIFY2(text.startsWith(QStringLiteral("「あ行.txt」は書き換えましたが、")), qPrintable(text));
    for (const QString& words : says)
        QVERIFY2(text.contains(words), qPrintable(text));
    // The history is named only where it holds the old file.
    QCOMPARE(text.contains(QStringLiteral("velunka undo")), kind == int(Problem::Kind::ChangedWhileSaving) && !notKept);
}

// Each save keeps the row file it replaces as the version before its change,
// and drops first what the card file's history limits no longer keep.
void TestCardFile::savesKeepTheHistoryWithinItsLimits()
{
    write(personBytes(QStringLiteral("甲")));
    CardFile cards(m_dir->path(), {0, 2, qint64(1) << 30});
    QVERIFY(!cards.loadRow(0));
    for (const QString& name :
         {QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁"), QStringLiteral("戊")}) {
        const std::optional<Problem> problem = cards.insertAfter(std::nullopt, card(name));
        QVERIFY2(!problem, problem ? qPrintable(problem->text()) : "");
    }
    QList<qint64> left;
    for (const store::Version& v : store::listVersions(QDir(m_dir->path()))) {
        QCOMPARE(v.kind, store::ChangeKind::Insert);
        left.append(v.sequence);
    }
    QCOMPARE(left, (QList<qint64>{2, 3, 4}));
}

QTEST_GUILESS_MAIN(TestCardFile)
#include "tst_cardfile.moc"
