#pragma once

#include "core/messages.h"

#include <QMessageBox>
#include <QString>

class QWidget;

namespace window {

// The one way the window shows a message box or beeps. The program uses real
// message boxes; tests put in a recorder that answers and remembers instead.
class Messages : public core::Messages
{
public:
    // A problem in a box of its own (no window yet), with the title and icon
    // its kind calls for.
    void tell(const core::Problem& problem) final;

    // defaultButton: the one Enter presses (NoButton: the box's own choice).
    virtual QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton) = 0;
    virtual void beep() = 0;
};

// The icon of a message box for a problem of this severity.
QMessageBox::Icon iconOf(core::Problem::Severity severity);

class MessageBoxes final : public Messages
{
public:
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton) override;
    void beep() override;
};

} // namespace window
