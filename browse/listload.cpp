// The name list and the row buttons.

#include "window/mainwindow.h"

#include "store/recordform.h"
#include "store/rowfiles.h"
#include "text/cp932.h"

#include "window/namelist.h"
#include <QPushButton>
#include <QStringListModel>

namespace window {
namespace {

// A name entry: the 名前 field as decoded, untrimmed, up to its first NUL.
// A zero byte is never half of a character, so the bytes are cut there and
// only what comes before it is decoded.
QString nameEntry(QByteArrayView record)
{
    const QByteArrayView name = store::fieldBytes(record, store::Field::Namae);
    const qsizetype nul = name.indexOf('\0');
    return text::decodeCp932(nul < 0 ? name : name.first(nul));
}

} // namespace

void MainWindow::listload()
{
    QStringList names; // List1 is filled from this in one go below
    m_n = 1;
    store::RowFile file(rowPath(m_fname));
    if (file.open()) {
        while (!file.atEnd()) {
            names.append(nameEntry(file.readRecordView(m_n)));
            ++m_n;
        }
        file.close();
    }
    if (file.hasError())
        reportReadError(m_fname, file.errorString());
    names.removeAll(QString());
    m_list1Model->setStringList(names);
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
