// The search modes and the search button.

#include "window/mainwindow.h"

#include "window/namelist.h"

#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>

namespace window {

// A menu entry chooses the mode; no search runs.
void MainWindow::onSearchModeChosen(search::SearchMode mode)
{
    m_cardFile.setSearchMode(mode);
    m_searchPrompt->setText(QString::fromUtf16(search::modeInfo(mode).prompt));
    m_searchBox->setFocus();
}

// The result list takes the name list's place, the editing buttons go off,
// and the search of the current mode lists who it finds. The card stays.
void MainWindow::onSearchClicked()
{
    m_nameList->hide();
    m_resultList->show();
    m_resultModel->setStringList({});
    setEditingState(EditingState::Idle);
    const SearchResult result = m_cardFile.search(m_searchBox->text());
    m_resultModel->setStringList(result.names);
    if (!result.warning.isEmpty())
        inform(search::kSearchTitle, result.warning, QMessageBox::Warning);
    if (!result.notice.isEmpty())
        inform(search::kSearchTitle, result.notice);
}

} // namespace window
