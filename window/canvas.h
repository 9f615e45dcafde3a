#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

namespace window {

// The client area: back colour, background picture and the search panel
// (Shape1), which are all "background": a click on them is reported.
class Canvas : public QWidget
{
    Q_OBJECT

public:
    explicit Canvas(QWidget* parent = nullptr);

    void setBackColour(const QColor& colour);
    void setPicture(const QImage& picture) { m_picture = picture; }
    void setPanel(const QRect& rect, const QColor& colour);

signals:
    void backgroundClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QColor m_backColour;
    QImage m_picture;
    QRect m_panel;
    QColor m_panelColour;
};

} // namespace window
