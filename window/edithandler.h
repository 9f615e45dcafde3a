#pragma once

#include "edit/cardcheck.h"
#include "window/windowparts.h"

#include <QString>

namespace window {

class BrowseHandler;

// The four editing buttons: 新規 and 登録 add a person after the chosen one,
// 上書 writes the card over the record it shows, 削除 removes that record.
class EditHandler
{
public:
    EditHandler(const WindowParts& parts, BrowseHandler& browse);

    void onNewClicked();
    void onRegisterClicked();
    void onOverwriteClicked();
    void onDeleteClicked();

private:
    // Whether to write a card whose reading belongs to another row file
    // than the current one, where the reading search could never find it:
    // the user is asked, いいえ by default. verb: 登録 or 上書.
    bool fileUnderThisRow(const edit::Card& card, const QString& verb);

    WindowParts m_parts;
    BrowseHandler& m_browse;
};

} // namespace window
