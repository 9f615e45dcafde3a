#pragma once

#include "edit/cardcheck.h"
#include "store/personrecord.h"

#include <QString>

#include <array>
#include <optional>

class QLineEdit;
class QWidget;

namespace core {
struct ShownCard;
}

namespace window {

class CardTextEdit;
class Dialogs;

// The card on the window: the 22 record boxes and 享年, and what they showed
// when a record was put on them, so that a field left as it was shown is
// written back with the bytes it was read from.
class CardView
{
public:
    // boxes: the 22 record boxes in field order (備考 a CardTextEdit, the rest
    // QLineEdits); searchBox: emptied with the card.
    CardView(const std::array<QWidget*, store::kFieldCount>& boxes, QLineEdit* ageBox, QLineEdit* searchBox);

    QString text(store::Field field) const;
    void setText(store::Field field, const QString& text);

    // The card as the boxes hold it, each field marked unchanged when it
    // still holds what was shown.
    edit::Card card() const;

    // A record's 22 texts onto the boxes; the age comes separately, as the
    // card shows it after any message about the person.
    void showTexts(const store::PersonRecord& texts);
    void showAge(const QString& age);
    // What the boxes hold now counts as shown (the boxes may hold a text in
    // their own form: 備考 turns a lone LF into CR LF).
    void rememberShown();
    // The boxes belong to no record now: every field counts as typed.
    void forgetShown();
    // A search result's card, for reading only: nothing typed into it could
    // ever be written, so it never counts as edited.
    void markForReading() { m_forReading = true; }

    // Whether any of the 22 boxes holds other than what was shown on it
    // (nothing, on an emptied card): typing that no write has taken yet.
    bool isEdited() const;
    // Before the card gives way to another or the window closes: true when
    // nothing typed would be lost, or the user chose to throw it away.
    // Enter keeps the card.
    bool mayReplace(Dialogs& dialogs) const;

    // Empties the card, 享年 and the search box.
    void clear();
    // Paints the boxes as they are now, before a step that keeps the event
    // loop waiting; no other event runs meanwhile.
    void paintNow();
    // Boxes that show and copy their text but take no typing (a folder
    // nobody may write).
    void setReadOnly();

    void focusName();

private:
    std::array<QWidget*, store::kFieldCount> m_boxes;
    QLineEdit* m_ageBox;
    QLineEdit* m_searchBox;
    std::optional<store::PersonRecord> m_shown;
    bool m_forReading = false;
};

} // namespace window
