// The reading search (mode 1).

#include "window/mainwindow.h"

#include "search/fieldtest.h"
#include "search/readingroute.h"
#include "search/rowwalk.h"
#include "search/searchmodes.h"
#include "store/rowfiles.h"

#include <QLineEdit>

namespace window {

// The first character of the search text chooses the one row file to read;
// the persons whose trimmed reading matches "search text*" are listed. That
// file becomes the current row file, found or not.
void MainWindow::readingSearch()
{
    const QString typed = m_kensaku->text();
    const int row = search::readingRoute(typed);
    if (row < 0) {
        inform(search::kSearchTitle, QStringLiteral("入力文字が不正です。"));
        return;
    }
    m_fname = store::rowFileName(row);

    // The reading trimmed, matched against the pattern "search text*".
    const search::ReadingTest pattern(typed);
    QStringList names;
    QStringList unreadable;
    const auto test = [&](QByteArrayView record, store::RecordNumber) {
        if (pattern.matches(store::fieldBytes(record, store::Field::Yomi)))
            names.append(search::trimmedName(record));
        return false;
    };
    QString error;
    if (!search::walkRowFile(rowPath(m_fname), test, &error))
        unreadable.append(search::unreadableFile(m_fname, error));
    showSearchResults(names, unreadable, QString::fromUtf16(search::searchMode(1).notFound));
}

} // namespace window
