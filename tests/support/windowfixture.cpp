/*
 * Carries out the helpers the window tests share. RecordingMessages logs every box into a
 * DialogLog and answers questions from its queue. openWindow builds a shown MainWindow on a
 * CardFile for a folder, with that seam. WindowTestCase readies the application once and gives
 * each test function a fresh folder and log.
 */
#include "support/windowfixture.h"

#include "store/recordform.h"
#include "support/records.h"
#include "window/app.h"
#include "window/cardedit.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QtTest>

QStringList DialogLog::texts() const
{
    QStringList result;
    for (const Shown& s : shown)
        result.append(s.text);
    return result;
}

void DialogLog::clear()
{
    shown.clear();
    beeps = 0;
    answers.clear();
}

QMessageBox::StandardButton RecordingMessages::show(QWidget*, QMessageBox::Icon icon, const QString& title,
                                                    const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    m_log->shown.append({icon, title, text, buttons, defaultButton});
    // Only a box whose buttons are exactly Ok is answered without taking from the queue. Any other
    // set, Ok|Cancel included, counts as a question and takes the first queued answer.
    if (buttons == QMessageBox::Ok)
        return QMessageBox::Ok;
    if (m_log->answers.isEmpty()) {
        // The test is marked failed, but No is still returned so the window's handler can run on.
        QTest::qFail(qPrintable(QStringLiteral("unanswered question: ") + text), __FILE__, __LINE__);
        return QMessageBox::No;
    }
    return m_log->answers.takeFirst();
}

std::unique_ptr<window::MainWindow> openWindow(const QDir& dir, DialogLog* log, const core::CardFile** cards)
{
    auto cardFile = std::make_unique<core::CardFile>(dir);
    // The pointer is taken before the unique_ptr moves into the window. Moving the owner leaves
    // the CardFile where it is, so *cards stays valid while the window lives.
    if (cards)
        *cards = cardFile.get();
    auto w = std::make_unique<window::MainWindow>(std::move(cardFile), std::make_unique<RecordingMessages>(log));
    w->show();
    return w;
}

QByteArray writeRowFile(const QDir& dir, const QString& fileName, const QList<store::PersonRecord>& records)
{
    QByteArray bytes;
    for (const store::PersonRecord& r : records)
        bytes.append(recordBytes(r));
    QFile f(dir.filePath(fileName));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write fixture");
    return bytes;
}

void clickRow(QListView* list, int row)
{
    const QModelIndex index = list->model()->index(row, 0);
    // This comes first because visualRect of a row that is out of view lies outside the viewport,
    // and the click would miss it.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

QStringList entries(QListView* list)
{
    QStringList names;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

void WindowTestCase::initTestCase()
{
    window::setUpApplication(*qApp);
}

void WindowTestCase::init()
{
    // The old window goes before the old folder is dropped, since its card file still works on
    // that folder.
    m_window.reset();
    m_cards = nullptr;
    m_dir = std::make_unique<QTemporaryDir>();
    m_log.clear();
}

QString WindowTestCase::box(const char* name) const
{
    QWidget* w = child<QWidget>(m_window.get(), name);
    if (auto* text = qobject_cast<window::CardTextEdit*>(w))
        return text->text();
    return qobject_cast<QLineEdit*>(w)->text();
}
