#include "support/windowfixture.h"

#include <QListView>
#include <QtTest>

class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpListsTheFirstRow();

private:
    QTemporaryDir m_dir;
};

void TestWindow::startUpListsTheFirstRow()
{
    writeRowFile(m_dir.path(), QStringLiteral("あ行.txt"), {person(QStringLiteral("晏嬰")), person(QStringLiteral("王莽"))});
    DialogLog log;
    auto w = openWindow(m_dir.path(), &log);
    QCOMPARE(entries(child<QListView>(w.get(), "List1")),
             (QStringList{QStringLiteral("晏嬰") + QString(16, u' '), QStringLiteral("王莽") + QString(16, u' ')}));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
