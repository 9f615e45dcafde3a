#pragma once

namespace core {
class CardFile;
}

namespace window {

class CardView;
class Dialogs;

// What every handler of the window works with: the card file it calls (and
// tells what happened, which the editing buttons follow), the card it shows
// results on and the message boxes.
struct WindowParts
{
    core::CardFile& cards;
    CardView& card;
    Dialogs& dialogs;
};

} // namespace window
