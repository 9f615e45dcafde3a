// Opening a search result: the card of the selected name, for reading only.

#include "window/mainwindow.h"

#include "search/rowwalk.h"
#include "store/rowfiles.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include "window/namelist.h"

#include <optional>

namespace window {

// An entry holds nothing but a name, so the person is found again by it.
// The editing buttons stay as the search left them, disabled.
void MainWindow::onList2Selected()
{
    const QModelIndexList rows = m_list2->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    const QString entry = rows.first().data().toString();

    tclear();
    QCoreApplication::processEvents(); // paint the emptied card before reading
    if (m_kop != 1)
        chooseRowFileHolding(entry);

    std::optional<QByteArray> found;
    const auto test = [&](QByteArrayView record, store::RecordNumber number) {
        if (search::trimmedName(record) != entry)
            return false;
        found = record.toByteArray();
        m_n = number;
        return true;
    };
    QString error;
    if (!search::walkRowFile(rowPath(m_fname), test, &error))
        reportReadError(m_fname, error);
    if (!found)
        return; // the card stays empty

    recshowFields(*found, true);
    m_num = QString::number(m_n);
    recshowAge();
}

// Makes fname the last row file, in the fixed order, that holds a person of
// this name; it stays as it was when none does.
void MainWindow::chooseRowFileHolding(const QString& name)
{
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QString fileName = store::rowFileName(i);
        const auto test = [&](QByteArrayView record, store::RecordNumber) {
            if (search::trimmedName(record) != name)
                return false;
            m_fname = fileName;
            return true; // the rest of this file cannot change the choice
        };
        QString error;
        if (!search::walkRowFile(rowPath(fileName), test, &error))
            reportReadError(fileName, error);
    }
}

} // namespace window
