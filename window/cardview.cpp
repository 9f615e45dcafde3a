/*
 * Keeps the window's record boxes and a snapshot of what they showed in step. showTexts and
 * setText fill the boxes, rememberShown copies the boxes into m_shown, and card() and isEdited()
 * compare the live texts with that copy. forgetShown and clear drop the copy, so every field
 * counts as typed. markForReading hides any editing until the next rememberShown or forgetShown.
 */
#include "window/cardview.h"

#include "window/cardedit.h"
#include "window/dialogs.h"

#include <QLineEdit>
#include <QRegion>

namespace window {

CardView::CardView(const std::array<QWidget*, store::kFieldCount>& boxes, QLineEdit* ageBox, QLineEdit* searchBox)
    : m_boxes(boxes), m_ageBox(ageBox), m_searchBox(searchBox)
{
}

QString CardView::text(store::Field field) const
{
    // The cast is chosen by field alone, so the constructor's array must hold a CardTextEdit at
    // the Bikou index and a QLineEdit at every other index.
    QWidget* box = m_boxes[static_cast<size_t>(field)];
    if (field == store::Field::Bikou)
        return static_cast<CardTextEdit*>(box)->text();
    return static_cast<QLineEdit*>(box)->text();
}

void CardView::setText(store::Field field, const QString& text)
{
    QWidget* box = m_boxes[static_cast<size_t>(field)];
    if (field == store::Field::Bikou)
        static_cast<CardTextEdit*>(box)->setText(text);
    else
        static_cast<QLineEdit*>(box)->setText(text);
}

edit::Card CardView::card() const
{
    edit::Card card;
    for (const store::FieldInfo& info : store::kFields) {
        card.texts[info.field] = text(info.field);
        // A field is unchanged only while a copy exists. For example, with 名前 shown as "劉備" and
        // still "劉備", it is true; after forgetShown it is false even for an empty box.
        card.unchanged[static_cast<size_t>(info.field)] = m_shown && card.texts[info.field] == (*m_shown)[info.field];
    }
    return card;
}

void CardView::showTexts(const store::PersonRecord& texts)
{
    for (const store::FieldInfo& info : store::kFields)
        setText(info.field, texts[info.field]);
}

void CardView::showAge(const QString& age)
{
    m_ageBox->setText(age);
}

void CardView::rememberShown()
{
    store::PersonRecord shown;
    for (const store::FieldInfo& info : store::kFields)
        shown[info.field] = text(info.field);
    // The copy is taken from the boxes rather than from the record given to showTexts, so it must
    // come after showTexts.
    m_shown = shown;
    // A card remembered anew can be edited again.
    m_forReading = false;
}

void CardView::forgetShown()
{
    m_shown.reset();
    m_forReading = false;
}

bool CardView::isEdited() const
{
    if (m_forReading)
        return false;
    for (const store::FieldInfo& info : store::kFields) {
        // With no copy, each box is compared with an empty string, so an emptied card counts as
        // edited as soon as any box holds text.
        if (text(info.field) != (m_shown ? (*m_shown)[info.field] : QString()))
            return true;
    }
    return false;
}

bool CardView::mayReplace(Dialogs& dialogs) const
{
    if (!isEdited())
        return true;
    return dialogs.askYesNo(core::kProgramTitle,
                            QStringLiteral("カードの変更はまだ保存していません。変更を捨てて続けますか？\n"
                                           "「いいえ」を選ぶと、書きかけのカードがそのまま残ります。"),
                            QMessageBox::No);
}

// The notice box keeps its text, so that ＨＰ always has something to show.
void CardView::clear()
{
    for (const store::FieldInfo& info : store::kFields)
        setText(info.field, QString());
    m_ageBox->clear();
    m_searchBox->clear();
    // Empty boxes now match the empty baseline, so isEdited() is false right after clear().
    forgetShown();
}

// The boxes lie side by side on one parent: one synchronous paint of their
// region, not one for each box.
void CardView::paintNow()
{
    QRegion boxes = m_ageBox->geometry();
    boxes += m_searchBox->geometry();
    for (const QWidget* box : m_boxes)
        boxes += box->geometry();
    // Geometries are in the parent's coordinates, so one repaint of the parent covers all the
    // boxes.
    m_ageBox->parentWidget()->repaint(boxes);
}

void CardView::setReadOnly()
{
    for (const store::FieldInfo& info : store::kFields) {
        QWidget* box = m_boxes[static_cast<size_t>(info.field)];
        if (info.field == store::Field::Bikou)
            static_cast<CardTextEdit*>(box)->setReadOnly(true);
        else
            static_cast<QLineEdit*>(box)->setReadOnly(true);
    }
    // The search box is left writable.
    m_ageBox->setReadOnly(true);
}

void CardView::focusName()
{
    m_boxes[static_cast<size_t>(store::Field::Namae)]->setFocus();
}

} // namespace window
