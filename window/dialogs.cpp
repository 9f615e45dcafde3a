/*
 * Wraps the Messages seam for the window. Each box is shown through Messages::show with the window
 * as parent. askYesNo returns true only when that call answers Yes, so closing the box without
 * choosing counts as no.
 */
#include "window/dialogs.h"

#include "window/messages.h"

namespace window {

Dialogs::Dialogs(QWidget* parent, std::unique_ptr<Messages> messages)
    : m_parent(parent), m_messages(std::move(messages))
{
    // Every method calls through m_messages without a check, so a missing Messages has to be
    // caught here, at construction.
    Q_ASSERT(m_messages);
}

Dialogs::~Dialogs() = default;

void Dialogs::inform(const QString& title, const QString& text, QMessageBox::Icon icon)
{
    m_messages->show(m_parent, icon, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool Dialogs::askYesNo(const QString& title, const QString& text, QMessageBox::StandardButton defaultButton)
{
    return m_messages->show(m_parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                            defaultButton) == QMessageBox::Yes;
}

void Dialogs::beep()
{
    m_messages->beep();
}

void Dialogs::showProblem(const core::Problem& problem)
{
    inform(problem.title(), problem.text(), iconOf(problem.severity()));
}

} // namespace window
