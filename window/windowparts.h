#pragma once

namespace core {
class CardFile;
}

namespace window {

class CardView;
class Dialogs;
struct EditingButtons;

// What every handler of the window works with: the card file it calls, the
// card it shows results on, the message boxes and the editing buttons.
struct WindowParts
{
    core::CardFile& cards;
    CardView& card;
    Dialogs& dialogs;
    const EditingButtons& buttons;
};

} // namespace window
