// Saves through the window, as a user does: it picks a row button, clicks a
// name, and then 登録s a new person after it, 削除s it or 上書s its 諡号,
// answering every question with はい.
//
//   windowdriver DATA-DIR JOURNAL SEED
//       until killed (the kill harness's driver)
//   windowdriver once DATA-DIR register|remove|overwrite
//       one save with the second person of あ行.txt, then prints every message
//       the window showed and the names listed afterwards, one to a line
//   windowdriver close DATA-DIR
//       opens the window and closes it, then prints every message it showed
//   windowdriver search DATA-DIR MENU-ENTRY TEXT
//       one search in the mode of that menu entry (its object name), then
//       prints every message the window showed and the names found
//
// Each save is written to JOURNAL before the last click and after it
// (faults/journal.h), as the edit the program must make: the chosen entry's
// record (the one its card showed, whatever other record bears its name), the
// card's record form, and the whole record as shown, which it must still hold. Any other
// message from the window ends the driver with status 1, which the kill
// harness counts as a fault.

#include "core/cardfile.h"
#include "edit/cardcheck.h"
#include "faults/journal.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "support/windowfixture.h"
#include "window/layout.h"
#include "window/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTextStream>

namespace {

// はい to every question. Any other message is a fault of a churn and ends
// the driver; once, it is kept to be printed.
class AnsweringYes final : public window::Messages
{
public:
    explicit AnsweringYes(QStringList* said = nullptr) : m_said(said) {}

    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton) override
    {
        if (buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        if (!m_said) {
            QTextStream(stderr) << "the window said: " << title << ": " << text << '\n';
            std::exit(1);
        }
        m_said->append(title + QStringLiteral(": ") + QString(text).replace(u'\n', u' '));
        return QMessageBox::Ok;
    }
    void beep() override {}

private:
    QStringList* m_said;
};

void click(QWidget* window, const char* button)
{
    QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton);
}

QByteArray recordOf(const QString& path, store::RecordNumber n)
{
    store::RowFile file(path);
    return file.open() ? file.readRecord(n) : QByteArray();
}

int churn(const QDir& dir, const QString& journal, quint32 seed)
{
    faults::DriverJournal log(dir, journal);
    if (!log.usable())
        return 64;
    const QList<int>& files = log.files();

    auto cardFile = std::make_unique<core::CardFile>(dir, faults::kDriverHistoryLimits);
    const core::CardFile& cards = *cardFile;
    window::MainWindow w(std::move(cardFile), std::make_unique<AnsweringYes>());
    w.show();
    auto* list = child<QListView>(&w, "List1");
    auto* sigo = child<QLineEdit>(&w, window::layout::boxName(store::Field::Sigo));

    QRandomGenerator rng(seed);
    for (qint64 seq = 1;; ++seq) {
        const int file = files[rng.bounded(int(files.size()))];
        const QString path = dir.filePath(store::rowFileName(file));
        click(&w, window::layout::kRowButtons[size_t(file)].name);
        const int count = list->model()->rowCount();
        if (count == 0)
            return 64; // the harness's files are never empty
        const int entry = rng.bounded(count);
        clickRow(list, entry);
        const store::RecordNumber record = cards.entries().record(entry);

        store::RowEdit edit;
        const QString text = QStringLiteral("w%1-%2").arg(seed).arg(seq);
        const char* button = nullptr;
        switch (rng.bounded(entry == 0 ? 2 : 3)) { // the first person is never deleted
        case 0: {                                  // 登録 of a new person after the chosen one
            click(&w, window::layout::kNewButton.name);
            child<QLineEdit>(&w, window::layout::boxName(store::Field::Namae))->setText(text);
            edit::Card card;
            card.texts[store::Field::Namae] = text;
            edit = {store::RowEdit::Kind::InsertAfter, record, *edit::cardForm(card, {}), recordOf(path, record)};
            button = window::layout::kRegisterButton.name;
            break;
        }
        case 1: { // 上書 of the card shown, its 諡号 changed
            const QByteArray shown = recordOf(path, cards.n());
            sigo->setText(text);
            edit::Card card;
            card.texts[store::Field::Sigo] = text;
            card.unchanged.set();
            card.unchanged.reset(static_cast<size_t>(store::Field::Sigo));
            edit = {store::RowEdit::Kind::Replace, cards.n(), *edit::cardForm(card, shown), shown};
            button = window::layout::kOverwriteButton.name;
            break;
        }
        default: // 削除 of the chosen person
            edit = {store::RowEdit::Kind::Remove, record, {}, recordOf(path, record)};
            button = window::layout::kDeleteButton.name;
            break;
        }
        if (!log.append(faults::beginLine(seq, file, edit)))
            return 1;
        click(&w, button);
        if (!log.append(faults::endLine(seq, store::RewriteStatus::Done)))
            return 1;
    }
}

int once(const QDir& dir, const QString& action)
{
    QStringList said;
    window::MainWindow w(std::make_unique<core::CardFile>(dir), std::make_unique<AnsweringYes>(&said));
    w.show();
    auto* list = child<QListView>(&w, "List1");
    if (list->model()->rowCount() < 2)
        return 64;
    clickRow(list, 1);
    if (action == u"register") {
        click(&w, window::layout::kNewButton.name);
        child<QLineEdit>(&w, window::layout::boxName(store::Field::Namae))->setText(QStringLiteral("新人"));
        click(&w, window::layout::kRegisterButton.name);
    } else if (action == u"overwrite") {
        child<QLineEdit>(&w, window::layout::boxName(store::Field::Sigo))->setText(QStringLiteral("新諡"));
        click(&w, window::layout::kOverwriteButton.name);
    } else if (action == u"remove") {
        click(&w, window::layout::kDeleteButton.name);
    } else {
        return 64;
    }
    QTextStream out(stdout);
    for (const QString& line : said)
        out << line << '\n';
    for (const QString& name : entries(list))
        out << name.trimmed() << '\n';
    return 0;
}

int searchOnce(const QDir& dir, const QString& entry, const QString& text)
{
    QStringList said;
    window::MainWindow w(std::make_unique<core::CardFile>(dir), std::make_unique<AnsweringYes>(&said));
    w.show();
    child<QAction>(&w, entry.toLatin1().constData())->trigger();
    child<QLineEdit>(&w, "kensaku")->setText(text);
    click(&w, window::layout::kSearchButton.name);
    QTextStream out(stdout);
    for (const QString& line : said)
        out << line << '\n';
    for (const QString& name : entries(child<QListView>(&w, "List2")))
        out << name.trimmed() << '\n';
    return 0;
}

int openAndClose(const QDir& dir)
{
    QStringList said;
    {
        window::MainWindow w(std::make_unique<core::CardFile>(dir), std::make_unique<AnsweringYes>(&said));
        w.show();
        w.close();
    }
    QTextStream out(stdout);
    for (const QString& line : said)
        out << line << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == u"once")
        return once(QDir(args[1]), args[2]);
    if (args.size() == 2 && args[0] == u"close")
        return openAndClose(QDir(args[1]));
    if (args.size() == 4 && args[0] == u"search")
        return searchOnce(QDir(args[1]), args[2], args[3]);
    if (args.size() == 3)
        return churn(QDir(args[0]), args[1], args[2].toUInt());
    QTextStream(stderr) << "usage: windowdriver DATA-DIR JOURNAL SEED\n"
                           "       windowdriver once DATA-DIR register|remove|overwrite\n"
                           "       windowdriver close DATA-DIR\n"
                           "       windowdriver search DATA-DIR MENU-ENTRY TEXT\n";
    return 64;
}
