#include "window/searchhandler.h"

#include "window/cardview.h"
#include "window/dialogs.h"
#include "window/namelist.h"
#include "window/namemodel.h"

#include <QLabel>
#include <QLineEdit>

namespace window {

SearchHandler::SearchHandler(const WindowParts& parts, const Controls& controls) : m_parts(parts), m_controls(controls)
{
}

// A menu entry chooses the mode; no search runs.
void SearchHandler::onSearchModeChosen(search::SearchMode mode)
{
    m_parts.cards.setSearchMode(mode);
    m_controls.prompt->setText(QString::fromUtf16(search::modeInfo(mode).prompt));
    m_controls.searchBox->setFocus();
}

// The result list takes the name list's place, the editing buttons go off,
// and the search of the current mode lists who it finds. The card stays, as
// it was typed into: nothing is lost yet, so nothing is asked.
void SearchHandler::onSearchClicked()
{
    m_controls.nameList->hide();
    m_controls.resultList->show();
    m_controls.resultModel->setNames(search::ResultNames());
    m_shownResult.reset();
    const core::SearchResult result = m_parts.cards.search(m_controls.searchBox->text());
    m_controls.resultModel->setNames(result.names);
    for (const core::Problem& problem : result.problems)
        m_parts.dialogs.showProblem(problem);
}

void SearchHandler::onResultSelected(std::optional<int> previous)
{
    const std::optional<int> result = selectedResult();
    // None chosen, or the choice went back to the result whose card is on
    // show (the user kept a typed card): there is nothing new to show.
    if (!result || result == m_shownResult)
        return;
    if (!m_parts.card.mayReplace(m_parts.dialogs)) {
        m_controls.resultList->restoreChoice(previous);
        return;
    }
    show(*result);
}

void SearchHandler::onResultReselected()
{
    const std::optional<int> result = selectedResult();
    if (result && m_parts.card.mayReplace(m_parts.dialogs))
        show(*result);
}

std::optional<int> SearchHandler::selectedResult() const
{
    const QModelIndexList rows = m_controls.resultList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

// The editing buttons stay as the search left them, disabled.
void SearchHandler::show(int result)
{
    m_shownResult = result;
    m_parts.card.clear();
    // Outside the reading search every row file is read before the card is
    // filled: the user sees it emptied at once, not the last card until then.
    m_parts.card.paintNow();
    const core::Showing showing = m_parts.cards.openResult(result);
    for (const core::Problem& problem : showing.problems)
        m_parts.dialogs.showProblem(problem);
    if (!showing.card)
        return; // the card stays empty
    m_parts.card.showTexts(showing.card->texts);
    m_controls.recordNumber->setText(QString::number(m_parts.cards.n()));
    m_parts.card.showAge(showing.card->age);
    m_parts.card.markForReading();
}

} // namespace window
