// 上書.

#include "window/mainwindow.h"

namespace window {

// Writes the card back over the record it shows. Every outcome leaves the
// buttons, the list and the card as they were, unless the file no longer
// holds what was shown: then nothing is written and the list is read again.
void MainWindow::onOverwriteClicked()
{
    const edit::Card card = currentCard();
    if (const std::optional<Problem> refused = m_cardFile.check(card)) {
        showProblem(*refused);
        return;
    }
    if (!askYesNo(QStringLiteral("上書"), QStringLiteral("上書しますか？")))
        return;
    const std::optional<Problem> problem = m_cardFile.overwrite(card);
    if (problem && !problem->saved()) {
        showProblem(*problem);
        if (problem->kind == Problem::Kind::Changed) {
            // The typed card stays, to copy from; it belongs to no record now.
            showNames(m_cardFile.loadNames());
            m_shownTexts.reset();
            setEditingState(EditingState::Blank);
        }
        return;
    }
    rememberShownTexts(); // the record now holds what the card shows
    beep();
    if (problem)
        showProblem(*problem); // written, but perhaps not for good
}

} // namespace window
