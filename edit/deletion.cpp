// 削除.

#include "window/mainwindow.h"

#include "window/namelist.h"

namespace window {

// Removes the chosen person from the current row file, after the user said
// yes to a question that names them. The first person of a row file is never
// deleted; the button only beeps.
void MainWindow::onDeleteClicked()
{
    const std::optional<qsizetype> entry = selectedEntry();
    if (entry == 0) {
        beep();
        return;
    }
    if (!entry)
        return; // 削除 is armed only while a person is chosen
    // The question names the person the record holds now, which the list
    // may not show yet (a name changed by 上書).
    const QString name = m_cardFile.shownName();
    if (!askYesNo(QStringLiteral("削除"), name + QStringLiteral(" を削除しますか？"))) {
        refillNames();
        setEditingState(EditingState::Blank); // no one is chosen or shown now
        return;
    }
    const std::optional<Problem> problem = m_cardFile.remove(*entry);
    if (problem && !problem->saved()) {
        showProblem(*problem);
        if (problem->kind == Problem::Kind::Changed) {
            refillNames();
            setEditingState(EditingState::Blank);
        }
        return; // otherwise the card, the list and the buttons stay, to try again
    }
    setEditingState(EditingState::Idle);
    m_nameList->setEnabled(false);
    refillNames();
    if (problem)
        showProblem(*problem); // deleted, but perhaps not for good
}

} // namespace window
