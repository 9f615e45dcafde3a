#pragma once

#include "window/windowparts.h"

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
    WindowParts m_parts;
    BrowseHandler& m_browse;
};

} // namespace window
