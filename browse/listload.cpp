// The name list and the row buttons.

#include "window/mainwindow.h"

#include "store/recordform.h"
#include "store/rowfiles.h"

#include "browse/namemodel.h"
#include "window/namelist.h"

#include <QPushButton>

namespace window {

void MainWindow::listload()
{
    NameModel::Builder names; // List1 is filled from this in one go below
    m_n = 1;
    store::RowFile file(rowPath(m_fname));
    if (file.open()) {
        while (!file.atEnd()) {
            names.add(store::fieldBytes(file.readRecordView(m_n), store::Field::Namae));
            ++m_n;
        }
        file.close();
    }
    if (file.hasError())
        reportReadError(m_fname, file.errorString());
    m_list1Model->setNames(std::move(names));
    m_n = 1;
}

void MainWindow::onRowButton(int index)
{
    m_list1->setEnabled(true);
    setEditingButtons(false, false, false, false);
    m_list1->show();
    m_list2->hide();
    m_fname = store::rowFileName(index);
    listload();
    tclear();
}

} // namespace window
