/*
 * Maps a problem's severity to an icon, then shows it through the virtual show(), so a recorder
 * that replaces MessageBoxes receives problems too; MessageBoxes shows real modal boxes and beeps.
 */
#include "window/messages.h"

#include <QApplication>

namespace window {

QMessageBox::Icon iconOf(core::Problem::Severity severity)
{
    switch (severity) {
    case core::Problem::Severity::Information:
        return QMessageBox::Information;
    case core::Problem::Severity::Warning:
        return QMessageBox::Warning;
    case core::Problem::Severity::Critical:
        break;
    }
    // Critical, and any value the switch does not name, gets the Critical icon.
    return QMessageBox::Critical;
}

void Messages::tell(const core::Problem& problem)
{
    show(nullptr, iconOf(problem.severity()), problem.title(), problem.text(), QMessageBox::Ok, QMessageBox::Ok);
}

QMessageBox::StandardButton MessageBoxes::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec() blocks until the user answers and returns the button pressed, a standard button here.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void MessageBoxes::beep()
{
    QApplication::beep();
}

} // namespace window
