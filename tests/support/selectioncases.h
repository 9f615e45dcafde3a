#pragma once

// Which record a name chosen in the list shows: the same cases for the card
// file and for the window.

#include "store/rowfile.h"
#include "support/records.h"

#include <QtTest>

// Columns: the row file's bytes, the entry chosen, the record it shows (n),
// and that record's trimmed name and 死因.
inline void addSelectionCases()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("entry");
    QTest::addColumn<store::RecordNumber>("n");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("siin");

    const QString ko = QStringLiteral("甲"), otsu = QStringLiteral("乙"), hei = QStringLiteral("丙"),
                  tei = QStringLiteral("丁");
    const QByteArray gap =
        joined({personDying(ko, QStringLiteral("一")), unnamedRecord(), personDying(otsu, QStringLiteral("三")),
                personDying(hei, QStringLiteral("四")), personDying(tei, QStringLiteral("五"))});
    QTest::newRow("after an unnamed record") << gap << 2 << store::RecordNumber(4) << hei << QStringLiteral("四");
    QTest::newRow("last, past the list's length") << gap << 3 << store::RecordNumber(5) << tei << QStringLiteral("五");
    QTest::newRow("name padded with NULs")
        << joined({personDying(ko, QStringLiteral("一")), nulPaddedRecord(QStringLiteral("二"))}) << 1
        << store::RecordNumber(2) << otsu + QString(18, QChar(u'\0')) << QStringLiteral("二"); // shown as stored
    QTest::newRow("same name twice: the second is its own person")
        << joined({personDying(ko, QStringLiteral("一")), personDying(otsu, QStringLiteral("二")),
                   personDying(otsu, QStringLiteral("三"))})
        << 2 << store::RecordNumber(3) << otsu << QStringLiteral("三");
    // Leading full-width and half-width spaces in the file, fill spaces in
    // the entry: they still match.
    QTest::newRow("names compare trimmed")
        << joined({personBytes(ko), personDying(QStringLiteral("\u3000 乙"), QStringLiteral("病死"))}) << 1
        << store::RecordNumber(2) << otsu << QStringLiteral("病死");
}
