/*
 * Drives the real window without a user. AnsweringMessages stands in for the window's message
 * boxes and records their texts. WindowDriver finds widgets by object name and acts on them with
 * QTest mouse clicks, menu actions and input-method commits. After each action settle processes
 * the pending events so that the window's handlers have run before the next step, and click times
 * the click together with that pass. A widget name the window lacks ends the benchmark through
 * fail.
 */
#include "bench/driver.h"

#include "bench/failure.h"
#include "core/cardfile.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

namespace bench {

QMessageBox::StandardButton AnsweringMessages::show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton)
{
    shown.append(text);
    // A box that offers Yes gets Yes; any other box gets Ok, whatever buttons it offers.
    return buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
}

WindowDriver::WindowDriver(const QDir& dataDir)
{
    // The plain pointer is taken before the unique_ptr is moved into the window, so messages() can
    // reach the object afterwards.
    auto messages = std::make_unique<AnsweringMessages>();
    m_messages = messages.get();
    m_window = std::make_unique<window::MainWindow>(std::make_unique<core::CardFile>(dataDir), std::move(messages));
    m_window->show();
    // The constructor fails rather than returning a window that was never exposed, since clicks on
    // an unexposed window would time nothing useful.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        fail(QStringLiteral("the window was never shown"));
    settle();
}

WindowDriver::~WindowDriver() = default;

template <typename T> T* WindowDriver::child(const char* name)
{
    T* found = m_window->findChild<T*>(QLatin1String(name));
    if (!found)
        fail(QStringLiteral("the window has no %1").arg(QLatin1String(name)));
    return found;
}

void WindowDriver::settle()
{
    QCoreApplication::processEvents();
}

double WindowDriver::click(const char* button)
{
    auto* target = child<QPushButton>(button);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(target, Qt::LeftButton);
    settle();
    // The time covers the click and the event pass after it, not the child lookup before it.
    return double(timer.nsecsElapsed()) / 1e6;
}

void WindowDriver::chooseMode(const char* action)
{
    child<QAction>(action)->trigger();
    settle();
}

void WindowDriver::type(const char* box, const QString& text)
{
    auto* edit = child<QLineEdit>(box);
    edit->clear();
    if (!text.isEmpty()) {
        // The whole text arrives as one input-method commit, as a Japanese input method delivers
        // it, instead of one key event per character.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    }
    settle();
}

bool WindowDriver::select(const char* list, int row)
{
    auto* view = child<QListView>(list);
    const QModelIndex index = view->model()->index(row, 0);
    if (!index.isValid())
        return false;
    view->scrollTo(index);
    // Scrolled first so that the row's rectangle lies inside the viewport, where the click at its
    // centre lands on it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    settle();
    // Reports whether the click really selected the row, not merely that the row exists.
    return view->selectionModel()->isRowSelected(row, {});
}

QStringList WindowDriver::entries(const char* list)
{
    QStringList names;
    const QAbstractItemModel* model = child<QListView>(list)->model();
    // A list view without a model yields an empty list instead of failing.
    for (int row = 0; model && row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

QString WindowDriver::text(const char* box)
{
    return child<QLineEdit>(box)->text();
}

} // namespace bench
