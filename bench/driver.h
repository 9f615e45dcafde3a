#pragma once

#include "window/mainwindow.h"
#include "window/messages.h"

#include <QDir>
#include <QStringList>

#include <memory>

class QWidget;

namespace bench {

// Answers every question Yes and every notice OK at once, so that no modal
// box ever stops a timed run; remembers what was shown for the checks.
class AnsweringMessages final : public window::Messages
{
public:
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) override;
    void beep() override { ++beeps; }

    QStringList shown;
    int beeps = 0;
};

// The real window on the benchmark's data, shown offscreen and driven through
// its widgets as a user would: clicks, menu entries and typed text.
class WindowDriver
{
public:
    explicit WindowDriver(const QDir& dataDir);
    ~WindowDriver();

    window::MainWindow& window() { return *m_window; }
    AnsweringMessages& messages() { return *m_messages; }

    // Clicks the named button and lets the window handle what follows
    // (repaints included). Returns the milliseconds that took.
    double click(const char* button);
    // Chooses a search mode from the menu.
    void chooseMode(const char* action);
    // Empties the named line edit, then types text into it as an input
    // method commits it.
    void type(const char* box, const QString& text);
    // Selects the entry at row of a list with a mouse click; false when the
    // list has no such entry or the click did not select it.
    bool select(const char* list, int row);
    QStringList entries(const char* list);
    // The text of the named line edit.
    QString text(const char* box);

private:
    template <typename T> T* child(const char* name);
    void settle();

    std::unique_ptr<window::MainWindow> m_window;
    AnsweringMessages* m_messages = nullptr;
};

} // namespace bench
