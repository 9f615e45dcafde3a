// 削除.

#include "window/mainwindow.h"

#include "browse/namemodel.h"
#include "text/trim.h"
#include "window/namelist.h"

namespace window {

// Removes the record at the selected position from the current row file,
// after the user said yes to a question that names it. The first person of a
// row file is never deleted; the button only beeps.
void MainWindow::onCommand13Clicked()
{
    const int position = selectedPosition();
    if (position == 0) {
        beep();
        return;
    }
    const qsizetype m = position + 1;
    const QString selected = position < 0 ? QString() : m_list1Model->name(position);

    if (askYesNo(QStringLiteral("削除"), text::trimSpaces(selected) + QStringLiteral(" を削除しますか？"))) {
        std::optional<store::RowFileImage> file = readCurrentRowFile();
        if (!file)
            return;
        // Record m goes. When m lies one past the last whole record, the entry
        // was made from the bytes after it, and those bytes go. A point
        // further out, or no selection (m = 0), removes nothing and the file
        // is written back as it was.
        if (m >= 1 && m <= file->recordCount())
            file->removeRecord(m);
        else if (m == file->recordCount() + 1)
            file->removeTail();
        if (!replaceCurrentRowFile(*file))
            return; // the card, the list and the buttons stay, to try again

        setEditingButtons(false, false, false, false);
        m_list1->setEnabled(false);
    }
    refillList1();
}

} // namespace window
