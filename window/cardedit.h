#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

namespace window {

// A one-line box of the card. Input methods ask the focused widget whether
// Japanese input is wanted (Qt::ImEnabled); the year boxes answer no.
class CardLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CardLineEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

    void setJapaneseInput(bool on) { m_japaneseInput = on; }
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    bool m_japaneseInput = true;
};

// 備考: several lines; Enter starts a new line, Tab moves on to the next box.
class CardTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit CardTextEdit(QWidget* parent = nullptr);

    // The text with its line breaks as CR LF, the form it is stored in.
    QString text() const;
    void setText(const QString& text);
};

} // namespace window
