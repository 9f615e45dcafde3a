/*
 * Paints the client area in three layers (back colour, the picture at the top-left corner, then
 * the rounded search panel) and reports every mouse press on it as a background click.
 */
#include "window/canvas.h"

#include "window/layout.h"

#include <QMouseEvent>
#include <QPainter>

namespace window {

Canvas::Canvas(QWidget* parent) : QWidget(parent) {}

void Canvas::setBackColour(qint32 bgr)
{
    m_backColour = bgr;
    update();
}

void Canvas::setPanel(const QRect& rect, const QColor& colour)
{
    m_panel = rect;
    m_panelColour = colour;
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), layout::colour(quint32(m_backColour)));
    painter.drawImage(0, 0, m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::black);
    painter.setBrush(m_panelColour);
    // Half a pixel in from each edge, the antialiased one-pixel outline falls on pixel centres
    // inside the panel's rectangle.
    painter.drawRoundedRect(QRectF(m_panel).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    emit backgroundClicked();
    QWidget::mousePressEvent(event);
}

} // namespace window
