#include "window/browsehandler.h"

#include "window/cardview.h"
#include "window/dialogs.h"
#include "window/editingbuttons.h"
#include "window/messages.h"
#include "window/namelist.h"
#include "window/namemodel.h"

#include <QCoreApplication>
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
    m_parts.buttons.setState(EditingState::Idle);
    m_nameList->show();
    m_resultList->hide();
    showNames(m_parts.cards.loadRow(row));
    m_parts.card.clear();
    offerFirstCard();
}

void BrowseHandler::onNameSelected(std::optional<int> previous)
{
    const std::optional<qsizetype> entry = selectedEntry();
    if (!entry)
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
    m_parts.card.clear();
    m_parts.buttons.setState(EditingState::Selected);
    const core::Showing showing = m_parts.cards.select(entry);
    for (const core::Problem& problem : showing.problems)
        m_parts.dialogs.showProblem(problem);
    if (!showing.card) {
        // The file no longer holds the entry's person where it was listed:
        // the list is read again, and the user chooses anew.
        if (std::any_of(showing.problems.cbegin(), showing.problems.cend(),
                        [](const core::Problem& p) { return p.kind == core::Problem::Kind::ListOutdated; }))
            reloadNames();
        // Nothing of the file is on the card: nothing to overwrite or delete.
        m_parts.buttons.setState(EditingState::Blank);
        return;
    }
    m_parts.card.showTexts(showing.card->texts);
    if (m_parts.card.text(store::Field::Namae) == kNoticeName)
        m_parts.dialogs.inform(core::kProgramTitle, m_parts.card.text(store::Field::Sigo), QMessageBox::NoIcon);
    m_parts.card.showAge(showing.card->age);
    m_parts.card.rememberShown();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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

void BrowseHandler::offerFirstCard()
{
    if (m_parts.cards.entries().isEmpty())
        m_parts.buttons.setState(EditingState::Blank);
}

void BrowseHandler::setListEnabled(bool enabled)
{
    m_nameList->setEnabled(enabled);
}

} // namespace window
