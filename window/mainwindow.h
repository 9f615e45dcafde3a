#pragma once

#include "edit/cardcheck.h"
#include "search/searchmodes.h"
#include "store/personrecord.h"
#include "window/cardfile.h"
#include "window/settings.h"

#include <QDir>
#include <QMainWindow>
#include <QMessageBox>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace window {

class CardLineEdit;
class CardTextEdit;
class Messages;
class NameList;
class NameModel;

// The program's one window. Its controls bear the names of the design
// (namae, List1, Command12 ...) as object names. The card file (which row
// file, which entry is which record, the verbs) is a CardFile; the handlers,
// in the folders of what they do (browse/, edit/, search/), call it and show
// what it returns.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Runs start-up on the row files and settings in dataDir. Every message
    // box and beep, those of start-up included, goes through messages (tests
    // answer through a recorder).
    MainWindow(const QDir& dataDir, std::unique_ptr<Messages> messages, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Window state, readable for tests and the benchmark.
    const CardFile& cardFile() const { return m_cardFile; }
    store::RecordNumber n() const { return m_cardFile.n(); }
    QString fname() const { return m_cardFile.fname(); }
    int kop() const { return static_cast<int>(m_cardFile.searchMode()); }
    qint32 backColour() const { return m_backColour; }
    QString num() const { return m_num; }

    static const QString kTitle;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Which of the four editing buttons (上書, 登録, 削除, 新規) are enabled.
    enum class EditingState {
        Idle,     // none
        Selected, // a card shown from the name list: 上書, 削除, 新規
        NewEntry, // a new card being typed: 登録, 新規
        Blank,    // nothing of the file on the card: 新規 alone
    };

    // window/
    void buildControls();
    void buildMenu();
    void startUp();
    void saveBackColour();
    void clearCard(); // tclear
    void setEditingState(EditingState state);
    QString noticeText() const;
    void showNotice();
    void hideNotice();
    void endProgram();
    // Runs a handler to its end. While one lets pending events run, another
    // event cannot start a second handler halfway through it.
    void runHandler(const std::function<void()>& handler);

    // The seam for message boxes and the beep.
    void inform(const QString& title, const QString& text, QMessageBox::Icon icon = QMessageBox::Information);
    bool askYesNo(const QString& title, const QString& text);
    void beep();
    void showProblem(const Problem& problem);

    // The 22 record boxes.
    QString boxText(store::Field field) const;
    void setBoxText(store::Field field, const QString& text);
    edit::Card currentCard() const;
    void showRecord(const store::PersonRecord& texts); // the record's 22 texts onto the card (recshow)
    void rememberShownTexts();

    // browse/
    void showNames(const std::optional<Problem>& problem); // after listload
    void offerFirstCard();
    void onRowButton(int row);
    void onNameSelected();
    std::optional<qsizetype> selectedEntry() const;

    // edit/
    void onNewClicked();
    void onRegisterClicked();
    void onOverwriteClicked();
    void onDeleteClicked();
    void refillNames();

    // search/
    void onSearchModeChosen(search::SearchMode mode);
    void onSearchClicked();
    void onResultSelected();

    CardFile m_cardFile;
    std::unique_ptr<Messages> m_messages;
    bool m_handling = false;

    qint32 m_backColour = 0x404040;
    SettingsFile m_settingsFound; // settei.txt as start-up found it
    QString m_num;                // record number of the card opened from a search
    // The box texts right after a record was shown: a field whose text is
    // still this is written back with the bytes it was read from.
    std::optional<store::PersonRecord> m_shownTexts;

    // Controls.
    std::array<QWidget*, store::kFieldCount> m_boxes{};
    CardLineEdit* m_ageBox = nullptr;   // kyounen
    CardTextEdit* m_notesBox = nullptr; // bikou
    NameList* m_nameList = nullptr;     // List1
    NameList* m_resultList = nullptr;   // List2
    NameModel* m_nameModel = nullptr;
    QStringListModel* m_resultModel = nullptr;
    std::array<QPushButton*, 10> m_rowButtons{};
    QPushButton* m_overwriteButton = nullptr; // Command1
    QPushButton* m_deleteButton = nullptr;    // Command13
    QPushButton* m_newButton = nullptr;       // Command14
    QPushButton* m_registerButton = nullptr;  // Command15
    QPushButton* m_searchButton = nullptr;    // Command12
    QLineEdit* m_searchBox = nullptr;         // kensaku
    QLabel* m_searchPrompt = nullptr;         // lblken
    QLineEdit* m_noticeBox = nullptr;         // Text1
    bool m_noticeFilled = false;              // it has been given its text
    QWidget* m_canvas = nullptr;
};

} // namespace window
