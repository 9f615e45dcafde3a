#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace window {

// The one way the window shows a message box or beeps. The program uses real
// message boxes; tests put in a recorder that answers and remembers instead.
class Messages
{
public:
    virtual ~Messages() = default;

    virtual QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons) = 0;
    virtual void beep() = 0;
};

class MessageBoxes final : public Messages
{
public:
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) override;
    void beep() override;
};

} // namespace window
