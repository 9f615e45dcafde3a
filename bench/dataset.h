#pragma once

#include <QDir>
#include <QString>

namespace bench {

// What the benchmark needs to know about the data it generated.
struct Dataset
{
    QDir dir;
    int recordsPerFile = 0;
    qint64 totalRecords = 0;
    qint64 totalBytes = 0;
    // A name that occurs exactly once, in the last row file.
    QString rareName;
    // The name of the middle record of か.txt (record recordsPerFile / 2 + 1),
    // found nowhere else: an entry shows the first record of its name, and 上書
    // is to write that very record.
    QString middleName;
    // The readings in すそ.txt that begin with そう.
    int souReadings = 0;
};

// Writes the ten row files into dir: recordsPerFile records each, every one
// built through the record form, the same bytes on every machine and run.
Dataset generateDataset(const QDir& dir, int recordsPerFile);

} // namespace bench
