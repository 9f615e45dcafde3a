#pragma once

#include "core/cardfile.h"
#include "core/settings.h"
#include "store/personrecord.h"
#include "window/dialogs.h"
#include "window/editingbuttons.h"

#include <QDir>
#include <QMainWindow>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace window {

class BrowseHandler;
class Canvas;
class CardLineEdit;
class CardTextEdit;
class CardView;
class EditHandler;
class Messages;
class NameList;
class NameModel;
class SearchHandler;

// The program's one window. Its controls bear the names of the design
// (namae, List1, Command12 ...) as object names. It builds them and wires
// them to its handlers, one for each part of the work: the row buttons and
// the name list, the editing buttons, the search. The handlers call the card
// file (which row file, which entry is which record, the verbs) and show
// what it returns; the editing buttons follow the card file's state.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Runs start-up on the card file's row files and the settings in its
    // folder. Every message box and beep, those of start-up included, goes
    // through messages (tests answer through a recorder).
    MainWindow(std::unique_ptr<core::CardFile> cards, std::unique_ptr<Messages> messages, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The folder opened without a lock, as it cannot be written (why): one
    // message says so and what still works, the title says so, the editing
    // buttons stay off and the card takes no typing, and the end of the
    // program writes no settings.
    void setFolderReadOnly(const store::Fault& why);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void makeHandlers();
    void startUp();
    void saveBackColour();
    void showTitle();
    QString noticeText() const;
    void showNotice();
    void hideNotice();
    void endProgram();
    // Enables the editing buttons that what is on the card allows: the one
    // place that sets them, run whenever the card file's state changes.
    void updateActions();

    std::unique_ptr<core::CardFile> m_cards;
    Dialogs m_dialogs;
    core::SettingsFile m_settingsFound; // settei.txt as start-up found it

    // Controls.
    std::array<QWidget*, store::kFieldCount> m_boxes{};
    CardLineEdit* m_ageBox = nullptr;   // kyounen
    CardTextEdit* m_notesBox = nullptr; // bikou
    NameList* m_nameList = nullptr;     // List1
    NameList* m_resultList = nullptr;   // List2
    NameModel* m_nameModel = nullptr;
    NameModel* m_resultModel = nullptr;
    std::array<QPushButton*, 10> m_rowButtons{};
    EditingButtons m_editingButtons;       // Command1, Command15, Command13, Command14
    QPushButton* m_searchButton = nullptr; // Command12
    QLineEdit* m_searchBox = nullptr;      // kensaku
    QLabel* m_searchPrompt = nullptr;      // lblken
    QLabel* m_recordNumber = nullptr;      // num, hidden
    QLineEdit* m_noticeBox = nullptr;      // Text1
    bool m_noticeFilled = false;           // it has been given its text
    Canvas* m_canvas = nullptr;            // the back colour it paints is the one saved

    // The handlers, made once the controls exist.
    std::unique_ptr<CardView> m_card;
    std::unique_ptr<BrowseHandler> m_browse;
    std::unique_ptr<EditHandler> m_edit;
    std::unique_ptr<SearchHandler> m_search;
};

} // namespace window
