// 新規 and 登録.

#include "window/mainwindow.h"

#include "window/namelist.h"

namespace window {

// 新規: an empty card to type a new person into; 登録 is armed.
void MainWindow::onNewClicked()
{
    clearCard();
    m_cardFile.forgetShown();
    setEditingState(EditingState::NewEntry);
    m_boxes[static_cast<size_t>(store::Field::Namae)]->setFocus();
}

// 登録: the card becomes a new record right after the chosen person (first
// in the file when no one is chosen), and the name list is filled again.
void MainWindow::onRegisterClicked()
{
    const std::optional<Problem> problem = m_cardFile.insertAfter(selectedEntry(), currentCard());
    if (problem && !problem->saved()) {
        showProblem(*problem);
        // The card stays as typed and 登録 armed, to try again; where the
        // file changed, the list is read again and no one is chosen.
        if (problem->kind == Problem::Kind::Changed)
            showNames(m_cardFile.loadNames());
        return;
    }
    beep();
    setEditingState(EditingState::Idle);
    m_nameList->setEnabled(false);
    refillNames();
    if (problem)
        showProblem(*problem); // registered, but perhaps not for good
}

// listload after a write, then tclear; the list takes clicks again.
void MainWindow::refillNames()
{
    showNames(m_cardFile.loadNames());
    clearCard();
    m_nameList->setEnabled(true);
}

} // namespace window
