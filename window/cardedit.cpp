/*
 * Card boxes on Qt's edits: a line box can turn input methods away, and the notes box converts
 * between Qt's LF and the stored CR LF.
 */
#include "window/cardedit.h"

namespace window {

QVariant CardLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Only the enabled query is refused; every other query still goes to QLineEdit.
    if (query == Qt::ImEnabled && !m_japaneseInput)
        return false;
    return QLineEdit::inputMethodQuery(query);
}

CardTextEdit::CardTextEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Three lines of notes fit the box with a narrow margin.
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(2);
}

QString CardTextEdit::text() const
{
    return toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

void CardTextEdit::setText(const QString& text)
{
    setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

} // namespace window
