#pragma once

#include <QByteArray>
#include <QList>

#include <algorithm>

// A tab-separated table as a spreadsheet program saves it again after
// opening it with every column as text, the way LibreOffice Calc 7.4 does.
// Opening, a cell that starts with a quote runs to the quote that closes it,
// "" inside standing for one quote. Saving, every line has as many cells as
// the widest, and a cell goes in quotes, each quote inside doubled, when it
// holds a quote or, with quoteAllText, whenever it is not empty.
inline QByteArray asSpreadsheetSaves(const QByteArray& table, bool quoteAllText)
{
    QList<QList<QByteArray>> rows;
    QList<QByteArray> lines = table.split('\n');
    if (table.endsWith('\n'))
        lines.removeLast();
    qsizetype width = 0;
    for (const QByteArray& line : lines) {
        QList<QByteArray> cells(1);
        bool inQuotes = false;
        bool atStart = true;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (inQuotes && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else if (inQuotes && c == '"') {
                inQuotes = false;
            } else if (!inQuotes && c == '\t') {
                cells.append(QByteArray());
                atStart = true;
                continue;
            } else if (atStart && c == '"') {
                inQuotes = true;
            } else {
                cells.back() += c;
            }
            atStart = false;
        }
        width = std::max(width, cells.size());
        rows.append(cells);
    }
    QByteArray out;
    for (QList<QByteArray>& cells : rows) {
        cells.resize(width);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            QByteArray cell = cells[i];
            if (cell.contains('"') || (quoteAllText && !cell.isEmpty()))
                cell = '"' + cell.replace("\"", "\"\"") + '"';
            out += (i ? "\t" : "") + cell;
        }
        out += '\n';
    }
    return out;
}
