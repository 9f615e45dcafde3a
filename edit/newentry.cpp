// 新規 and 登録.

#include "window/mainwindow.h"

#include "window/namelist.h"

namespace window {

// 新規: an empty card to type a new person into; 登録 is armed.
void MainWindow::onCommand14Clicked()
{
    tclear();
    setEditingButtons(false, true, false, true);
    m_boxes[static_cast<size_t>(store::Field::Namae)]->setFocus();
}

// 登録: the card becomes a new record right after the selected entry (first
// when nothing is selected), and the whole row file is written again.
void MainWindow::onCommand15Clicked()
{
    const qsizetype m = selectedPosition() + 1;
    std::optional<store::RowFileImage> file = readCurrentRowFile();
    if (!file)
        return;
    const std::optional<QByteArray> form = checkedCardForm();
    if (!form)
        return;

    // An entry made from the bytes after the last whole record lies past the
    // records: the new one goes after the last whole record, in front of
    // those bytes, so that every record keeps its 638-byte boundaries.
    file->insertRecord(std::min(m, file->recordCount()), *form);
    if (!replaceCurrentRowFile(*file))
        return; // the card stays as typed and 登録 armed, to try again
    beep();

    setEditingButtons(false, false, false, false);
    m_list1->setEnabled(false);
    refillList1();
}

} // namespace window
