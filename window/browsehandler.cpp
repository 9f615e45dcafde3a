#include "window/browsehandler.h"

#include "window/cardview.h"
#include "window/dialogs.h"
#include "window/messages.h"
#include "window/namelist.h"
#include "window/namemodel.h"

#include <QItemSelectionModel>

#include <algorithm>

namespace window {
namespace {

// The one name whose card first shows its 諡号 in a message box.
const QString kNoticeName = QStringLiteral("関羽");

} // namespace

BrowseHandler::BrowseHandler(const WindowParts& parts, NameList* nameList, NameModel* nameModel, NameList* resultList)
    : m_parts(parts), m_nameList(nameList), m_nameModel(nameModel), m_resultList(resultList)
{
}

void BrowseHandler::onRowButton(int row)
{
    if (!m_parts.card.mayReplace(m_parts.dialogs))
        return;
    m_nameList->setEnabled(true);
    m_nameList->show();
    m_resultList->hide();
    showNames(m_parts.cards.loadRow(row));
    m_parts.card.clear();
}

void BrowseHandler::onNameSelected(std::optional<int> previous)
{
    const std::optional<qsizetype> entry = selectedEntry();
    // None chosen, or the choice went back to the entry whose card is on
    // show (the user kept it): there is nothing new to show.
    if (!entry || entry == m_shownEntry)
        return;
    if (!m_parts.card.mayReplace(m_parts.dialogs)) {
        m_nameList->restoreChoice(previous);
        return;
    }
    show(*entry);
}

void BrowseHandler::onNameReselected()
{
    const std::optional<qsizetype> entry = selectedEntry();
    if (entry && m_parts.card.mayReplace(m_parts.dialogs))
        show(*entry);
}

void BrowseHandler::show(qsizetype entry)
{
    m_shownEntry = entry;
    m_parts.card.clear();
    const core::Showing showing = m_parts.cards.select(entry);
    for (const core::Problem& problem : showing.problems)
        m_parts.dialogs.showProblem(problem);
    if (!showing.card) {
        // The file no longer holds the entry's person where it was listed:
        // the list is read again, and the user chooses anew.
        if (std::any_of(showing.problems.cbegin(), showing.problems.cend(),
                        [](const core::Problem& p) { return p.kind == core::Problem::Kind::ListOutdated; }))
            reloadNames();
        return;
    }
    m_parts.card.showTexts(showing.card->texts);
    if (m_parts.card.text(store::Field::Namae) == kNoticeName)
        m_parts.dialogs.inform(core::kProgramTitle, m_parts.card.text(store::Field::Sigo), QMessageBox::NoIcon);
    m_parts.card.showAge(showing.card->age);
    m_parts.card.rememberShown();
}

std::optional<qsizetype> BrowseHandler::selectedEntry() const
{
    const QModelIndexList rows = m_nameList->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().row();
}

void BrowseHandler::showNames(const std::optional<core::Problem>& problem)
{
    m_nameModel->setNames(m_parts.cards.entries());
    m_shownEntry.reset(); // the list chooses no one now
    if (problem)
        m_parts.dialogs.showProblem(*problem);
}

void BrowseHandler::reloadNames()
{
    showNames(m_parts.cards.loadNames());
}

void BrowseHandler::refillNames()
{
    reloadNames();
    m_parts.card.clear();
    m_nameList->setEnabled(true);
}

void BrowseHandler::setListEnabled(bool enabled)
{
    m_nameList->setEnabled(enabled);
}

} // namespace window
