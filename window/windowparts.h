#pragma once

namespace window {

class CardFile;
class CardView;
class Dialogs;
struct EditingButtons;

// What every handler of the window works with: the card file it calls, the
// card it shows results on, the message boxes and the editing buttons.
struct WindowParts
{
    CardFile& cards;
    CardView& card;
    Dialogs& dialogs;
    const EditingButtons& buttons;
};

} // namespace window
