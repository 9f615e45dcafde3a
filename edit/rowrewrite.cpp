// The steps 登録 and 削除 share: read the current row file whole, write it
// back whole, fill the name list again.

#include "window/mainwindow.h"

#include "window/namelist.h"

namespace window {

// The current row file, whole: its records and the bytes after them. Tells
// the user when the file cannot be read.
std::optional<store::RowFileImage> MainWindow::readCurrentRowFile()
{
    QString error;
    std::optional<store::RowFileImage> file = store::readRowFileImage(rowPath(m_fname), &error);
    if (!file)
        reportReadError(m_fname, error);
    return file;
}

// Writes the records back, then the bytes that followed the last whole record
// (a file changed by hand keeps them, unchanged, at its end). The file is
// replaced at once or not at all; on failure the user is told and the file
// keeps its old bytes.
bool MainWindow::replaceCurrentRowFile(const store::RowFileImage& file)
{
    QString error;
    if (store::replaceRowFile(rowPath(m_fname), file.bytes(), &error))
        return true;
    reportSaveError(m_fname, error);
    return false;
}

void MainWindow::refillList1()
{
    listload();
    tclear();
    m_list1->setEnabled(true);
}

} // namespace window
