// A name chosen in the name list shows its card.

#include "window/mainwindow.h"

#include "window/cardedit.h"
#include "window/namelist.h"

#include <QCoreApplication>
#include <QItemSelectionModel>

#include <algorithm>

namespace window {
namespace {

// The one name whose card first shows its 諡号 in a message box.
const QString kNoticeName = QStringLiteral("関羽");

} // namespace

void MainWindow::onNameSelected()
{
    const std::optional<qsizetype> entry = selectedEntry();
    if (!entry)
        return;
    clearCard();
    setEditingState(EditingState::Selected);
    const Showing showing = m_cardFile.select(*entry);
    for (const Problem& problem : showing.problems)
        showProblem(problem);
    if (!showing.card) {
        // The file no longer holds the entry's person where it was listed:
        // the list is read again, and the user chooses anew.
        if (std::any_of(showing.problems.cbegin(), showing.problems.cend(),
                        [](const Problem& p) { return p.kind == Problem::Kind::ListOutdated; }))
            showNames(m_cardFile.loadNames());
        // Nothing of the file is on the card: nothing to overwrite or delete.
        setEditingState(EditingState::Blank);
        return;
    }
    showRecord(showing.card->texts);
    if (boxText(store::Field::Namae) == kNoticeName)
        inform(kTitle, boxText(store::Field::Sigo), QMessageBox::NoIcon);
    m_ageBox->setText(showing.card->age);
    rememberShownTexts();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

std::optional<qsizetype> MainWindow::selectedEntry() const
{
    const QModelIndexList rows = m_nameList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

} // namespace window
