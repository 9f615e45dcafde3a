#pragma once

#include "core/cardfile.h"
#include "store/personrecord.h"
#include "support/files.h"
#include "support/records.h"
#include "window/mainwindow.h"
#include "window/messages.h"

#include <QDir>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QListView;

// What the window showed through its message seam, and the answers to give.
struct DialogLog
{
    struct Shown
    {
        QMessageBox::Icon icon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    };

    QList<Shown> shown;
    int beeps = 0;
    // Answers for the next questions (Yes/No boxes), in order. A question with
    // no answer queued fails the test and is answered No.
    QList<QMessageBox::StandardButton> answers;

    // The texts shown, in order, for short assertions.
    QStringList texts() const;
    void clear();
};

class RecordingMessages final : public window::Messages
{
public:
    explicit RecordingMessages(DialogLog* log) : m_log(log) {}

    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) override;
    void beep() override { ++m_log->beeps; }

private:
    DialogLog* m_log;
};

// A window on the row files in dir, answering through log, shown offscreen.
// *cards, when asked for, is the card file the window was made with, for as
// long as the window lives.
std::unique_ptr<window::MainWindow> openWindow(const QDir& dir, DialogLog* log, const core::CardFile** cards = nullptr);

// Writes records (in the record form) as a row file; returns its bytes.
QByteArray writeRowFile(const QDir& dir, const QString& fileName, const QList<store::PersonRecord>& records);

// Selects the entry at row with a real mouse click (scrolling to it first).
void clickRow(QListView* list, int row);
QStringList entries(QListView* list);

// Finds a child by object name. A missing one ends the test run there and
// then, in every build type: the test cannot go on without it.
template <typename T> T* child(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("the window has no %s of that kind", name);
    return found;
}

// The base of the window tests: Qt's Japanese set-up once, then a fresh
// folder and dialog log for every test function.
class WindowTestCase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

protected:
    // The text of a box of the card as the program reads it (備考's line
    // breaks as CR LF).
    QString box(const char* name) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<window::MainWindow> m_window;
    const core::CardFile* m_cards = nullptr; // m_window's
    DialogLog m_log;
};
