#include "window/dialogs.h"

#include "window/messages.h"

namespace window {

Dialogs::Dialogs(QWidget* parent, std::unique_ptr<Messages> messages)
    : m_parent(parent), m_messages(std::move(messages))
{
    Q_ASSERT(m_messages);
}

Dialogs::~Dialogs() = default;

void Dialogs::inform(const QString& title, const QString& text, QMessageBox::Icon icon)
{
    m_messages->show(m_parent, icon, title, text, QMessageBox::Ok);
}

bool Dialogs::askYesNo(const QString& title, const QString& text)
{
    return m_messages->show(m_parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void Dialogs::beep()
{
    m_messages->beep();
}

// A refused card carries the title エラー, as a file that cannot be read or
// written does; an empty name the program's own title.
void Dialogs::showProblem(const Problem& problem)
{
    switch (problem.kind) {
    case Problem::Kind::EmptyName:
        inform(kProgramTitle, problem.text(), QMessageBox::Warning);
        break;
    case Problem::Kind::CardRefused:
    case Problem::Kind::NotSynced:
    case Problem::Kind::ChangedWhileSaving:
    case Problem::Kind::NotKept:
        inform(QStringLiteral("エラー"), problem.text(), QMessageBox::Warning);
        break;
    default:
        inform(QStringLiteral("エラー"), problem.text(), QMessageBox::Critical);
    }
}

} // namespace window
