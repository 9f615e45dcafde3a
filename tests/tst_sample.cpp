// The sample data is what `velunka import` builds from its table, and it
// goes through export and import unchanged.

#include "store/readingroute.h"
#include "store/recordform.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "support/spreadsheet.h"
#include "text/trim.h"

#include <QProcess>
#include <QtTest>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestSample : public QObject
{
    Q_OBJECT

private slots:
    void sampleIsWhatImportBuilds();
    void sampleSurvivesExportAndImport();
    void everyRowHoldsPersonsOfItsRow();
    void sampleTablesSurviveASpreadsheet_data();
    void sampleTablesSurviveASpreadsheet();
};

void TestSample::sampleIsWhatImportBuilds()
{
    QTemporaryDir out;
    QProcess velunka;
    velunka.start(QStringLiteral(VELUNKA_BIN),
                  {QStringLiteral("import"), QStringLiteral(SAMPLE_DIR "/persons.tsv"), out.path()});
    QVERIFY(velunka.waitForFinished());
    QVERIFY2(velunka.exitCode() == 0, velunka.readAllStandardError().constData());
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QByteArray committed = readAll(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(i));
        QVERIFY(committed.size() >= 4 * store::kRecordSize);
        QVERIFY2(readAll(out.filePath(store::rowFileName(i))) == committed, qPrintable(store::rowFileName(i)));
    }
}

void TestSample::sampleSurvivesExportAndImport()
{
    QTemporaryDir out;
    QProcess exporter;
    QProcess importer;
    exporter.setStandardOutputProcess(&importer);
    exporter.start(QStringLiteral(VELUNKA_BIN), {QStringLiteral("export"), QStringLiteral(SAMPLE_DIR)});
    importer.start(QStringLiteral(VELUNKA_BIN), {QStringLiteral("import"), QStringLiteral("-"), out.path()});
    QVERIFY(exporter.waitForFinished());
    QVERIFY(importer.waitForFinished());
    QVERIFY2(exporter.exitCode() == 0, exporter.readAllStandardError().constData());
    QVERIFY2(importer.exitCode() == 0, importer.readAllStandardError().constData());
    for (int i = 0; i < store::kRowFileCount; ++i) {
        QVERIFY2(readAll(out.filePath(store::rowFileName(i))) ==
                     readAll(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(i)),
                 qPrintable(store::rowFileName(i)));
    }
}

void TestSample::everyRowHoldsPersonsOfItsRow()
{
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const QByteArray file = readAll(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(i));
        QCOMPARE(file.size() % store::kRecordSize, 0);
        QVERIFY2(file.size() / store::kRecordSize >= 4, qPrintable(store::rowFileName(i)));
        for (qsizetype at = 0; at < file.size(); at += store::kRecordSize) {
            const QByteArrayView record = QByteArrayView(file).sliced(at, store::kRecordSize);
            const QString yomi = text::trimSpaces(store::decodeField(record, store::Field::Yomi));
            QCOMPARE(store::readingRoute(yomi), i);
            QCOMPARE(record.sliced(616, 2), QByteArray("\r\n"));
        }
    }
}

// The sample's table and the table export writes of its row files, opened
// in a spreadsheet with every column as text and saved again as
// tab-separated text, with and without "quote all text cells".
void TestSample::sampleTablesSurviveASpreadsheet_data()
{
    QProcess exporter;
    exporter.start(QStringLiteral(VELUNKA_BIN), {QStringLiteral("export"), QStringLiteral(SAMPLE_DIR)});
    QVERIFY(exporter.waitForFinished());
    QCOMPARE(exporter.exitCode(), 0);
    const QByteArray exported = exporter.readAllStandardOutput();

    QTest::addColumn<QByteArray>("table");
    for (const bool quoteAllText : {true, false}) {
        const char* quoting = quoteAllText ? "every text cell quoted" : "cells with quotes quoted";
        QTest::addRow("persons.tsv, %s", quoting)
            << asSpreadsheetSaves(readAll(QStringLiteral(SAMPLE_DIR "/persons.tsv")), quoteAllText);
        QTest::addRow("export, %s", quoting) << asSpreadsheetSaves(exported, quoteAllText);
    }
}

void TestSample::sampleTablesSurviveASpreadsheet()
{
    QFETCH(QByteArray, table);
    QTemporaryDir out;
    QProcess importer;
    importer.start(QStringLiteral(VELUNKA_BIN), {QStringLiteral("import"), QStringLiteral("-"), out.path()});
    importer.write(table);
    importer.closeWriteChannel();
    QVERIFY(importer.waitForFinished());
    QVERIFY2(importer.exitCode() == 0, importer.readAllStandardError().constData());
    for (int i = 0; i < store::kRowFileCount; ++i) {
        QVERIFY2(readAll(out.filePath(store::rowFileName(i))) ==
                     readAll(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(i)),
                 qPrintable(store::rowFileName(i)));
    }
}

QTEST_GUILESS_MAIN(TestSample)
#include "tst_sample.moc"
