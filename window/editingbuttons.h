#pragma once

#include <QPushButton>

namespace window {

// The four editing buttons. Whether each is enabled is never kept here:
// MainWindow::updateActions() sets them all from the card file's state.
struct EditingButtons
{
    QPushButton* overwrite = nullptr;    // 上書
    QPushButton* registration = nullptr; // 登録
    QPushButton* deletion = nullptr;     // 削除
    QPushButton* newCard = nullptr;      // 新規
};

} // namespace window
