#pragma once

#include "search/searchmodes.h"
#include "window/windowparts.h"

#include <optional>

class QLabel;
class QLineEdit;

namespace window {

class NameList;
class NameModel;

// The search menu, the search box and button, and the result list (List2):
// a menu entry chooses what is searched, the button lists who is found, a
// result chosen shows its card, for reading only.
class SearchHandler
{
public:
    struct Controls
    {
        NameList* nameList;
        NameList* resultList;
        NameModel* resultModel;
        QLineEdit* searchBox;
        QLabel* prompt;
        QLabel* recordNumber; // num: the record number of the card opened from a search
    };

    SearchHandler(const WindowParts& parts, const Controls& controls);

    void onSearchModeChosen(search::SearchMode mode);
    void onSearchClicked();
    // A result chosen shows its card, once a card the user typed into is let
    // go; otherwise the choice goes back to `previous`, the result chosen
    // before (none, after a new search).
    void onResultSelected(std::optional<int> previous);
    // A click on the result already chosen shows its card afresh.
    void onResultReselected();

private:
    std::optional<int> selectedResult() const;
    void show(int result);

    WindowParts m_parts;
    Controls m_controls;
    // The result whose card was last shown (or could not be), until the next
    // search: the one the list goes back to when the user keeps a typed card.
    std::optional<int> m_shownResult;
};

} // namespace window
