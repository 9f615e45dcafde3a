// Builds the ten row files of the sample data from data/sample/persons.tsv.
//
// Usage: make_sample <persons.tsv> <output folder>
//
// The table is UTF-8 with one person a line and the 22 fields in record order,
// separated by tabs; "\n" inside a field is a line break (stored as CR LF).
// Lines beginning with '#' and blank lines are skipped; the first line is the
// header. Each person goes into the row file its reading's first kana selects.

#include "search/readingroute.h"
#include "store/recordform.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <array>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: make_sample <persons.tsv> <output folder>\n";
        return 2;
    }
    QFile table(args[1]);
    if (!table.open(QIODevice::ReadOnly)) {
        err << args[1] << ": " << table.errorString() << '\n';
        return 1;
    }
    std::array<QByteArray, store::kRowFileCount> files;
    int lineNumber = 0;
    bool header = true;
    int failures = 0;
    while (!table.atEnd()) {
        ++lineNumber;
        const QString line = QString::fromUtf8(table.readLine()).remove(u'\n').remove(u'\r');
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList cells = line.split(u'\t');
        if (cells.size() != store::kFieldCount) {
            err << "line " << lineNumber << ": " << cells.size() << " fields, expected " << store::kFieldCount << '\n';
            ++failures;
            continue;
        }
        store::PersonRecord record;
        for (const store::FieldInfo& info : store::kFields) {
            QString cell = cells[static_cast<int>(info.field)];
            record[info.field] = cell.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
        }
        store::RecordFormError error{};
        const auto form = store::buildRecordForm(record, &error);
        const int route = search::readingRoute(record[store::Field::Yomi]);
        if (!form || route < 0) {
            err << "line " << lineNumber << ": "
                << (!form
                        ? QStringLiteral("%1 does not fit").arg(QString::fromUtf16(store::fieldInfo(error.field).name))
                        : QStringLiteral("reading selects no row file"))
                << '\n';
            ++failures;
            continue;
        }
        files[static_cast<size_t>(route)].append(*form);
    }
    if (failures > 0)
        return 1;
    const QDir out(args[2]);
    if (!out.mkpath(QStringLiteral("."))) {
        err << args[2] << ": cannot create the folder\n";
        return 1;
    }
    for (int i = 0; i < store::kRowFileCount; ++i) {
        QString error;
        if (!store::replaceRowFile(out.filePath(store::rowFileName(i)), files[static_cast<size_t>(i)], &error)) {
            err << store::rowFileName(i) << ": " << error << '\n';
            return 1;
        }
    }
    return 0;
}
