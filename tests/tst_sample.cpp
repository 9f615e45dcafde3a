#include "search/readingroute.h"
#include "store/recordform.h"
#include "store/rowfile.h"
#include "store/rowfiles.h"
#include "text/trim.h"

#include <QProcess>
#include <QtTest>

class TestSample : public QObject
{
    Q_OBJECT

private slots:
    void sampleMatchesItsTable();
    void everyRowHoldsPersonsOfItsRow();
};

// The row files in data/sample are exactly what the table builds.
void TestSample::sampleMatchesItsTable()
{
    QTemporaryDir out;
    QProcess tool;
    tool.start(QStringLiteral(MAKE_SAMPLE), {QStringLiteral(SAMPLE_DIR "/persons.tsv"), out.path()});
    QVERIFY(tool.waitForFinished());
    QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
    for (int i = 0; i < store::kRowFileCount; ++i) {
        QFile built(out.filePath(store::rowFileName(i)));
        QFile committed(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(i));
        QVERIFY(built.open(QIODevice::ReadOnly) && committed.open(QIODevice::ReadOnly));
        QVERIFY2(built.readAll() == committed.readAll(), qPrintable(store::rowFileName(i)));
    }
}

void TestSample::everyRowHoldsPersonsOfItsRow()
{
    for (int i = 0; i < store::kRowFileCount; ++i) {
        const auto image = store::readRowFileImage(QStringLiteral(SAMPLE_DIR "/") + store::rowFileName(i));
        QVERIFY(image);
        QVERIFY(image->tail().isEmpty());
        QVERIFY2(image->recordCount() >= 4, qPrintable(store::rowFileName(i)));
        for (store::RecordNumber n = 1; n <= image->recordCount(); ++n) {
            const QByteArrayView record = image->record(n);
            const QString yomi = text::trimSpaces(store::decodeField(record, store::Field::Yomi));
            QCOMPARE(search::readingRoute(yomi), i);
            QCOMPARE(record.sliced(616, 2), QByteArray("\r\n"));
        }
    }
}

QTEST_GUILESS_MAIN(TestSample)
#include "tst_sample.moc"
