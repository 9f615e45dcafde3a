// 上書.

#include "window/mainwindow.h"

namespace window {

// Writes the card back over record n, the record it was read from, in place.
// Every outcome leaves the buttons, the list and the card as they were.
void MainWindow::onCommand1Clicked()
{
    const std::optional<QByteArray> form = checkedCardForm();
    if (!form)
        return;
    if (!askYesNo(QStringLiteral("上書"), QStringLiteral("上書しますか？")))
        return;

    store::RowFile file(rowPath(m_fname));
    if (!file.open(store::RowFile::Mode::ReadWrite)) {
        reportSaveError(m_fname, file.errorString());
        return;
    }
    if (boxText(store::Field::Namae).isEmpty()) { // a name of spaces is a name
        inform(kTitle, QStringLiteral("名前が記入されていません。"), QMessageBox::Warning);
        return;
    }
    if (!file.writeRecord(m_n, *form)) {
        reportSaveError(m_fname, file.errorString());
        return;
    }
    file.close();
    beep();
}

} // namespace window
