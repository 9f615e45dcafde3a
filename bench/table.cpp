/*
 * Judges and prints the benchmark's result rows. A time or size row is judged by the ratio of its
 * median to the baseline's median, and a memory row by their difference in MiB. printTable turns
 * each row into seven text cells and measures each column's widest cell in terminal columns. It
 * then pads every cell to that width so the Markdown pipes line up.
 */
#include "bench/table.h"

#include <QTextStream>

#include <algorithm>

namespace bench {
namespace {

// Terminal columns of a text: CJK characters and full-width forms take two.
qsizetype displayWidth(const QString& s)
{
    qsizetype width = 0;
    for (const QChar c : s) {
        // A character outside the BMP is two QChars, so only its high surrogate is counted, as one
        // column, since 0xD800–0xDBFF falls in none of the wide ranges.
        if (c.isLowSurrogate())
            continue;
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6);
        width += wide ? 2 : 1;
    }
    return width;
}

QString padded(const QString& s, qsizetype width)
{
    // A cell wider than its column gets no padding rather than a negative count.
    return s + QString(std::max<qsizetype>(0, width - displayWidth(s)), u' ');
}

QString amount(double value, const Row& row)
{
    if (row.size)
        return QStringLiteral("%1 MiB").arg(value, 0, 'f', 2);
    return row.memory ? QStringLiteral("%1 MiB").arg(value, 0, 'f', 1) : QStringLiteral("%1 ms").arg(value, 0, 'f', 2);
}

} // namespace

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    // values is a copy, so the caller's list stays unsorted. An even count averages the two middle
    // values: {10, 1, 4, 3} sorts to {1, 3, 4, 10}, giving (3 + 4) / 2 = 3.5.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double Row::ratio() const
{
    // A zero or negative baseline gives a ratio of 0, which met() then counts as met for any limit
    // of zero or more.
    return baselineMedian > 0 ? median / baselineMedian : 0;
}

bool Row::met() const
{
    return memory ? median - baselineMedian <= limit : ratio() <= limit;
}

void printTable(QTextStream& out, const QList<Row>& rows)
{
    const QStringList header{QStringLiteral("figure"),   QStringLiteral("median"),
                             QStringLiteral("baseline"), QStringLiteral("baseline median"),
                             QStringLiteral("ratio"),    QStringLiteral("goal"),
                             QStringLiteral("met?")};
    QList<QStringList> cells{header};
    for (const Row& row : rows) {
        // A memory row shows a signed difference: median 130.4 against 120.0 gives "+10.4 MiB",
        // while a smaller median gets its minus sign from the number itself.
        const QString ratio = row.memory ? QStringLiteral("%1%2 MiB")
                                               .arg(row.median >= row.baselineMedian ? QStringLiteral("+") : QString())
                                               .arg(row.median - row.baselineMedian, 0, 'f', 1)
                                         : QString::number(row.ratio(), 'f', 2);
        cells.append({row.figure, amount(row.median, row), row.baseline, amount(row.baselineMedian, row), ratio,
                      row.goal,
                      row.reference ? QStringLiteral("—")
                      : row.met()   ? QStringLiteral("yes")
                                    : QStringLiteral("no")});
    }
    // The header fixes the column count, and every row built above has as many cells as it does.
    QList<qsizetype> widths(header.size(), 0);
    for (const QStringList& line : cells) {
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(line[i]));
    }
    auto printLine = [&](const QStringList& line) {
        out << u'|';
        for (qsizetype i = 0; i < line.size(); ++i)
            out << u' ' << padded(line[i], widths[i]) << QStringLiteral(" |");
        out << u'\n';
    };
    printLine(cells.first());
    out << u'|';
    for (const qsizetype w : widths)
        out << QString(w + 2, u'-') << u'|';
    out << u'\n';
    for (qsizetype i = 1; i < cells.size(); ++i)
        printLine(cells[i]);
    out.flush();
}

} // namespace bench
