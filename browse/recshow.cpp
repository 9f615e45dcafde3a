// Showing a record on the card: the name-list selection and recshow.

#include "window/mainwindow.h"

#include "browse/namemodel.h"
#include "store/recordform.h"
#include "text/trim.h"
#include "window/cardedit.h"
#include "window/namelist.h"

#include <QCoreApplication>

namespace window {
namespace {

// The one name whose card first shows its 諡号 in a message box.
const QString kNoticeName = QStringLiteral("関羽");

bool isDigit(QChar c, int* value)
{
    if (c >= u'0' && c <= u'9') {
        *value = c.unicode() - u'0';
        return true;
    }
    if (c >= u'０' && c <= u'９') { // full-width digits count as digits too
        *value = c.unicode() - u'０';
        return true;
    }
    return false;
}

// The number a year text begins with: spaces, tabs and line feeds are
// skipped anywhere; then a sign, digits and a decimal fraction are read up to
// the first other character. A text that does not begin with a number is 0.
double yearValue(const QString& text)
{
    QString s;
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            s.append(c);
    }
    qsizetype i = 0;
    double sign = 1;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        sign = s[i] == u'-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    int digit = 0;
    while (i < s.size() && isDigit(s[i], &digit)) {
        value = value * 10 + digit;
        ++i;
    }
    if (i < s.size() && s[i] == u'.') {
        double scale = 0.1;
        for (++i; i < s.size() && isDigit(s[i], &digit); ++i, scale /= 10)
            value += digit * scale;
    }
    return sign * value;
}

} // namespace

void MainWindow::onList1Selected()
{
    const int position = selectedPosition();
    if (position < 0)
        return;
    const QString selected = m_list1Model->name(position);

    tclear();
    setEditingButtons(true, false, true, true);
    store::RowFile file(rowPath(m_fname));
    if (!file.open()) {
        // Nothing was shown, so there is nothing to overwrite or delete.
        setEditingButtons(false, false, false, false);
        reportReadError(m_fname, file.errorString());
        return;
    }
    const int c = m_list1Model->rowCount();
    const QString wanted = text::trimSpaces(selected);
    QByteArray record;
    store::RecordNumber i = 1;
    for (; i <= c; ++i) {
        record = file.readRecord(i);
        m_kname = store::decodeField(record, store::Field::Namae);
        if (text::trimSpaces(m_kname) == wanted)
            break;
    }
    if (file.hasError())
        reportReadError(m_fname, file.errorString());
    if (i > c)
        return;

    recshowFields(record, false);
    if (boxText(store::Field::Namae) == kNoticeName)
        inform(kTitle, boxText(store::Field::Sigo), QMessageBox::NoIcon);
    m_n = i;
    recshowAge();
    file.close();
    QCoreApplication::processEvents();
}

int MainWindow::selectedPosition() const
{
    const QModelIndexList rows = m_list1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Field step: every box gets its field trimmed; 著作 shows only its text
// area, never the record's line break. Opened from a search, a 外字 that is
// only a line break shows as empty.
void MainWindow::recshowFields(QByteArrayView record, bool fromSearch)
{
    for (const store::FieldInfo& info : store::kFields) {
        QString value = info.field == store::Field::Saku ? store::decodeSakuText(record)
                                                          : store::decodeField(record, info.field);
        value = text::trimSpaces(value);
        if (fromSearch && info.field == store::Field::Gaiji && value == u"\r\n")
            value.clear();
        setBoxText(info.field, value);
    }
}

// Age step: 享年 = 没年 - 生年 + 1, counting the year of birth as the first
// year; "?" follows when either year holds a half-width question mark.
void MainWindow::recshowAge()
{
    const QString seinen = boxText(store::Field::Seinen);
    const QString botunen = boxText(store::Field::Botunen);
    if (text::trimSpaces(seinen).isEmpty() || text::trimSpaces(botunen).isEmpty())
        return;
    const double age = yearValue(botunen) - yearValue(seinen) + 1;
    QString shown = QString::number(age, 'g', 15);
    if (seinen.contains(u'?') || botunen.contains(u'?'))
        shown += u'?';
    m_kyounen->setText(shown);
}

} // namespace window
