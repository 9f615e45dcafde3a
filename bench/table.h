#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QTextStream;

namespace bench {

double median(QList<double> values);

// One line of the result table.
struct Row
{
    QString figure;
    double median = 0;
    QString baseline;
    double baselineMedian = 0;
    QString goal;
    // A time figure meets its goal when median / baselineMedian <= limit; a
    // memory figure when median - baselineMedian <= limit (MiB).
    double limit = 0;
    bool memory = false;
    // A size (MiB) judged as a time is: by its ratio to the baseline's.
    bool size = false;
    // Printed for reference beside the figures: no goal, never met or not.
    bool reference = false;

    double ratio() const;
    bool met() const;
};

// Prints the rows as a Markdown table, its columns lined up on a terminal.
void printTable(QTextStream& out, const QList<Row>& rows);

} // namespace bench
