#pragma once

#include "core/cardfile.h"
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

    // A card the user typed into gives way only when they say so: otherwise
    // the row button does nothing, and the choice in the list goes back to
    // `previous`, the entry chosen before.
    void onRowButton(int row);
    void onNameSelected(std::optional<int> previous);
    // A click on the entry already chosen shows its card afresh, as stored
    // (what was typed into it is let go only when the user says so).
    void onNameReselected();

    // The list entry chosen, if any.
    std::optional<qsizetype> selectedEntry() const;
    // The card file's list onto List1, and the problem reading it, if any.
    void showNames(const std::optional<core::Problem>& problem);
    // The row file's list read again onto List1 (listload).
    void reloadNames();
    // After a write: the list read again, the card emptied, the list taking clicks.
    void refillNames();
    // While a new or deleted card is on its way to the file, the list takes no clicks.
    void setListEnabled(bool enabled);

private:
    // The card of the list entry chosen.
    void show(qsizetype entry);

    WindowParts m_parts;
    NameList* m_nameList;
    NameModel* m_nameModel;
    NameList* m_resultList;
    // The entry whose card was last shown (or could not be), until the list
    // is filled again: the one the list goes back to when the user keeps a
    // typed card.
    std::optional<qsizetype> m_shownEntry;
};

} // namespace window
