#pragma once

#include "window/cardfile.h"
#include "window/windowparts.h"

#include <optional>

namespace window {

class NameList;
class NameModel;

// The row buttons and the name list (List1): a row button lists the names
// of its row file, a name chosen shows its person's card.
class BrowseHandler
{
public:
    BrowseHandler(const WindowParts& parts, NameList* nameList, NameModel* nameModel, NameList* resultList);

    void onRowButton(int row);
    void onNameSelected();

    // The list entry chosen, if any.
    std::optional<qsizetype> selectedEntry() const;
    // The card file's list onto List1, and the problem reading it, if any.
    void showNames(const std::optional<Problem>& problem);
    // The row file's list read again onto List1 (listload).
    void reloadNames();
    // After a write: the list read again, the card emptied, the list taking clicks.
    void refillNames();
    // A row file without persons still lets the user start its first card.
    void offerFirstCard();
    // While a new or deleted card is on its way to the file, the list takes no clicks.
    void setListEnabled(bool enabled);

private:
    WindowParts m_parts;
    NameList* m_nameList;
    NameModel* m_nameModel;
    NameList* m_resultList;
};

} // namespace window
