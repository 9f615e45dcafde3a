#pragma once

#include "core/cardfile.h"

#include <QMessageBox>
#include <QString>

#include <memory>

class QWidget;

namespace window {

class Messages;

// What the window shows in message boxes, and its beep: every one goes
// through the Messages seam, with the window as parent.
class Dialogs
{
public:
    Dialogs(QWidget* parent, std::unique_ptr<Messages> messages);
    ~Dialogs();
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    void inform(const QString& title, const QString& text, QMessageBox::Icon icon = QMessageBox::Information);
    // A question; defaultButton is what Enter answers.
    bool askYesNo(const QString& title, const QString& text,
                  QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
    void beep();
    // A problem with the title and icon its kind calls for.
    void showProblem(const core::Problem& problem);

private:
    QWidget* m_parent;
    std::unique_ptr<Messages> m_messages;
};

} // namespace window
