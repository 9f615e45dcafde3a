// Opening a search result: the card of the chosen name, for reading only.

#include "window/mainwindow.h"

#include "window/cardedit.h"
#include "window/namelist.h"

#include <QCoreApplication>
#include <QItemSelectionModel>

namespace window {

// The editing buttons stay as the search left them, disabled.
void MainWindow::onResultSelected()
{
    const QModelIndexList rows = m_resultList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    clearCard();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); // paint the emptied card before reading
    const Showing showing = m_cardFile.openResult(rows.first().row());
    for (const Problem& problem : showing.problems)
        showProblem(problem);
    if (!showing.card)
        return; // the card stays empty
    showRecord(showing.card->texts);
    m_num = QString::number(m_cardFile.n());
    m_ageBox->setText(showing.card->age);
}

} // namespace window
