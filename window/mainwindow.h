#pragma once

#include "store/personrecord.h"
#include "store/rowfile.h"

#include <QDir>
#include <QMainWindow>
#include <QMessageBox>

#include <array>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;

namespace window {
class NameModel;
}

namespace window {

class CardLineEdit;
class CardTextEdit;
class Messages;
class NameList;

// The program's one window. Its controls bear the names of the design
// (namae, List1, Command12 ...) as object names; its handlers live in the
// folders of what they do: browse/, edit/ and search/.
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
    store::RecordNumber n() const { return m_n; }
    QString fname() const { return m_fname; }
    int kop() const { return m_kop; }
    qint32 backColour() const { return m_backColour; }
    QString num() const { return m_num; }

    static const QString kTitle;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // window/
    void buildControls();
    void buildMenu();
    void startUp();
    void tclear();
    void setEditingButtons(bool command1, bool command15, bool command13, bool command14);
    void showNotice();
    void hideNotice();
    void endProgram();
    QString rowPath(const QString& fileName) const;

    // The seam for message boxes and the beep.
    void inform(const QString& title, const QString& text, QMessageBox::Icon icon = QMessageBox::Information);
    bool askYesNo(const QString& title, const QString& text);
    void beep();
    // Tell the user a row file could not be read or saved, and why.
    void reportReadError(const QString& fileName, const QString& reason);
    void reportSaveError(const QString& fileName, const QString& reason);
    void reportFileError(QString text, const QString& reason);

    // The 22 record boxes.
    QString boxText(store::Field field) const;
    void setBoxText(store::Field field, const QString& text);
    store::PersonRecord card() const;

    // browse/
    void listload();
    void onRowButton(int index);
    void onList1Selected();
    void recshowFields(QByteArrayView record, bool fromSearch);
    void recshowAge();

    // edit/
    bool runLengthChecks();
    std::optional<QByteArray> checkedCardForm();
    void onCommand14Clicked(); // 新規
    void onCommand15Clicked(); // 登録
    void onCommand1Clicked();  // 上書
    void onCommand13Clicked(); // 削除
    int selectedPosition() const;
    std::optional<store::RowFileImage> readCurrentRowFile();
    bool replaceCurrentRowFile(const store::RowFileImage& file);
    void refillList1();

    // search/
    void onSearchMode(int kop);
    void onCommand12Clicked(); // the search button
    void fieldSearch();
    void readingSearch();
    void showSearchResults(const QStringList& names, const QStringList& unreadable, const QString& notFound);
    void onList2Selected();
    void chooseRowFileHolding(const QString& name);

    QDir m_dataDir;
    std::unique_ptr<Messages> m_messages;

    // Window state.
    store::RecordNumber m_n = 1;
    QString m_fname;
    int m_kop = 1;
    qint32 m_backColour = 0x404040;
    QString m_kname; // scratch for a value just read
    QString m_num;   // record number of the card opened from a search

    // Controls.
    std::array<QWidget*, store::kFieldCount> m_boxes{};
    CardLineEdit* m_kyounen = nullptr;
    CardTextEdit* m_bikou = nullptr;
    NameList* m_list1 = nullptr;
    NameList* m_list2 = nullptr;
    NameModel* m_list1Model = nullptr;
    QStringListModel* m_list2Model = nullptr;
    std::array<QPushButton*, 10> m_rowButtons{};
    QPushButton* m_command1 = nullptr;  // 上書
    QPushButton* m_command13 = nullptr; // 削除
    QPushButton* m_command14 = nullptr; // 新規
    QPushButton* m_command15 = nullptr; // 登録
    QPushButton* m_command12 = nullptr; // search
    QLineEdit* m_kensaku = nullptr;
    QLabel* m_lblken = nullptr;
    QLineEdit* m_text1 = nullptr; // the notice box
    bool m_noticeFilled = false;  // it has been given its text
    QWidget* m_canvas = nullptr;
};

} // namespace window
