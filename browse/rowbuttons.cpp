// The name list and the row buttons.

#include "window/mainwindow.h"

#include "browse/namemodel.h"
#include "window/namelist.h"

#include <QPushButton>

namespace window {

// listload has just filled the card file's list: List1 shows it.
void MainWindow::showNames(const std::optional<Problem>& problem)
{
    m_nameModel->setEntries(m_cardFile.entries());
    if (problem)
        showProblem(*problem);
}

// A row file without persons still lets the user start its first card.
void MainWindow::offerFirstCard()
{
    if (m_cardFile.entries().isEmpty())
        setEditingState(EditingState::Blank);
}

void MainWindow::onRowButton(int row)
{
    m_nameList->setEnabled(true);
    setEditingState(EditingState::Idle);
    m_nameList->show();
    m_resultList->hide();
    showNames(m_cardFile.loadRow(row));
    clearCard();
    offerFirstCard();
}

} // namespace window
