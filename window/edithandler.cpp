#include "window/edithandler.h"

#include "window/browsehandler.h"
#include "window/cardview.h"
#include "window/dialogs.h"

#include "store/readingroute.h"
#include "store/rowfiles.h"
#include "text/trim.h"

#include <QFileInfo>

namespace window {

namespace {

// A row file as the user calls it: "あ行" for あ行.txt.
QString rowName(int rowFile)
{
    return QFileInfo(store::rowFileName(rowFile)).completeBaseName();
}

} // namespace

EditHandler::EditHandler(const WindowParts& parts, BrowseHandler& browse) : m_parts(parts), m_browse(browse) {}

bool EditHandler::fileUnderThisRow(const edit::Card& card, const QString& verb)
{
    const QString yomi = text::trimSpaces(card.texts[store::Field::Yomi]);
    const int route = store::readingRoute(yomi);
    const int current = store::rowFileIndex(m_parts.cards.fname());
    if (route < 0 || current < 0 || route == current)
        return true;
    return m_parts.dialogs.askYesNo(verb,
                                    QStringLiteral("読み「%1」は「%2」の人物です。「%3」に%4しますか？")
                                        .arg(yomi, rowName(route), rowName(current), verb),
                                    QMessageBox::No);
}

// 新規: an empty card to type a new person into; 登録 is armed. A card the
// user typed into is emptied only when they say so.
void EditHandler::onNewClicked()
{
    if (!m_parts.card.mayReplace(m_parts.dialogs))
        return;
    m_parts.card.clear();
    m_parts.cards.beginNewCard();
    m_parts.card.focusName();
}

// 登録: the card becomes a new record right after the chosen person (first
// in the file when no one is chosen), and the name list is filled again.
void EditHandler::onRegisterClicked()
{
    const edit::Card card = m_parts.card.card();
    // いいえ keeps the typed card and 登録 armed.
    if (!fileUnderThisRow(card, QStringLiteral("登録")))
        return;
    const std::optional<core::Problem> problem = m_parts.cards.insertAfter(m_browse.selectedEntry(), card);
    if (problem && !problem->saved()) {
        m_parts.dialogs.showProblem(*problem);
        // The card stays as typed and 登録 armed, to try again; where the
        // file changed, the list is read again and no one is chosen.
        if (problem->kind == core::Problem::Kind::Changed)
            m_browse.reloadNames();
        return;
    }
    m_parts.dialogs.beep();
    m_browse.setListEnabled(false);
    m_browse.refillNames();
    if (problem)
        m_parts.dialogs.showProblem(*problem); // registered, but perhaps not for good
}

// 上書: writes the card back over the record it shows. Every outcome leaves
// the buttons, the list and the card as they were, unless the file no longer
// holds what was shown: then nothing is written and the list is read again.
void EditHandler::onOverwriteClicked()
{
    const edit::Card card = m_parts.card.card();
    if (const std::optional<core::Problem> refused = m_parts.cards.check(card)) {
        m_parts.dialogs.showProblem(*refused);
        return;
    }
    const bool readingChanged = !card.unchanged[static_cast<size_t>(store::Field::Yomi)];
    if (readingChanged && !fileUnderThisRow(card, QStringLiteral("上書")))
        return;
    if (!m_parts.dialogs.askYesNo(QStringLiteral("上書"), QStringLiteral("上書しますか？")))
        return;
    const std::optional<core::Problem> problem = m_parts.cards.overwrite(card);
    if (problem && !problem->saved()) {
        m_parts.dialogs.showProblem(*problem);
        if (problem->kind == core::Problem::Kind::Changed) {
            // The typed card stays, to copy from; it belongs to no record now.
            m_browse.reloadNames();
            m_parts.card.forgetShown();
        }
        return;
    }
    m_parts.card.rememberShown(); // the record now holds what the card shows
    m_parts.dialogs.beep();
    if (problem)
        m_parts.dialogs.showProblem(*problem); // written, but perhaps not for good
}

// 削除: removes the chosen person from the current row file, after the user
// said yes to a question that names them. The first person of a row file is
// never deleted; the button only beeps.
void EditHandler::onDeleteClicked()
{
    const std::optional<qsizetype> entry = m_browse.selectedEntry();
    if (entry == 0) {
        m_parts.dialogs.beep();
        return;
    }
    if (!entry)
        return; // 削除 is armed only while a person is chosen
    // The question names the person the record holds now, which the list
    // may not show yet (a name changed by 上書).
    const QString name = m_parts.cards.shownName();
    // Enter keeps the person: deleting takes a deliberate はい.
    if (!m_parts.dialogs.askYesNo(QStringLiteral("削除"), name + QStringLiteral(" を削除しますか？"),
                                  QMessageBox::No)) {
        m_browse.refillNames(); // no one is chosen or shown now
        return;
    }
    const std::optional<core::Problem> problem = m_parts.cards.remove(*entry);
    if (problem && !problem->saved()) {
        m_parts.dialogs.showProblem(*problem);
        if (problem->kind == core::Problem::Kind::Changed)
            m_browse.refillNames();
        return; // otherwise the card, the list and the buttons stay, to try again
    }
    m_browse.setListEnabled(false);
    m_browse.refillNames();
    if (problem)
        m_parts.dialogs.showProblem(*problem); // deleted, but perhaps not for good
}

} // namespace window
