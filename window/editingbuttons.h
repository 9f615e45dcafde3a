#pragma once

#include <QPushButton>

namespace window {

// Which of the four editing buttons (上書, 登録, 削除, 新規) are enabled.
enum class EditingState {
    Idle,     // none
    Selected, // a card shown from the name list: 上書, 削除, 新規
    NewEntry, // a new card being typed: 登録, 新規
    Blank,    // nothing of the file on the card: 新規 alone
};

struct EditingButtons
{
    QPushButton* overwrite = nullptr;
    QPushButton* registration = nullptr;
    QPushButton* deletion = nullptr;
    QPushButton* newCard = nullptr;
    // A folder nobody may write: every state is idle, so that no button
    // starts work that could only be refused.
    bool readOnly = false;

    void setState(EditingState state) const
    {
        if (readOnly)
            state = EditingState::Idle;
        overwrite->setEnabled(state == EditingState::Selected);
        registration->setEnabled(state == EditingState::NewEntry);
        deletion->setEnabled(state == EditingState::Selected);
        newCard->setEnabled(state != EditingState::Idle);
    }
};

} // namespace window
