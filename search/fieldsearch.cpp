// The search modes, the search button and the field search.

#include "window/mainwindow.h"

#include "search/fieldtest.h"
#include "search/rowwalk.h"
#include "search/searchmodes.h"
#include "store/rowfiles.h"

#include <QLabel>
#include <QLineEdit>
#include "window/namelist.h"
#include <QStringListModel>

namespace window {

void MainWindow::onSearchMode(int kop)
{
    m_kop = kop;
    m_lblken->setText(QString::fromUtf16(search::searchMode(kop).prompt));
    m_kensaku->setFocus();
}

void MainWindow::onCommand12Clicked()
{
    m_list1->hide();
    m_list2->show();
    m_list2Model->setStringList({});
    setEditingButtons(false, false, false, false);
    if (m_kop == 1)
        readingSearch();
    else
        fieldSearch();
}

// Modes 2 to 8: every record of all ten row files, in their fixed order. Each
// field of the mode that holds the text adds the name once, so a 官位 found
// in two of the three fields lists the person twice.
void MainWindow::fieldSearch()
{
    const search::SearchMode& mode = search::searchMode(m_kop);
    // The field trimmed, then a plain substring test of the text as typed.
    const search::SubstringTest wanted(m_kensaku->text());
    QStringList names;
    QStringList unreadable;
    const auto test = [&](QByteArrayView record, store::RecordNumber) {
        for (const store::Field field : mode.fields()) {
            if (wanted.occursIn(store::fieldBytes(record, field)))
                names.append(search::trimmedName(record));
        }
        return false;
    };
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString fileName = store::rowFileName(i);
        QString error;
        if (!search::walkRowFile(rowPath(fileName), test, &error))
            unreadable.append(search::unreadableFile(fileName, error));
    }
    showSearchResults(names, unreadable, QString::fromUtf16(mode.notFound));
}

// A row file that cannot be read does not stop the search: the others are
// searched, and afterwards one message names the files left out.
void MainWindow::showSearchResults(const QStringList& names, const QStringList& unreadable, const QString& notFound)
{
    m_list2Model->setStringList(names);
    if (!unreadable.isEmpty()) {
        inform(search::kSearchTitle,
               QStringLiteral("次の行ファイルは読み込めなかったため、検索から除きました。\n") + unreadable.join(u'\n'),
               QMessageBox::Warning);
    }
    if (names.isEmpty())
        inform(search::kSearchTitle, notFound);
}

} // namespace window
