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

    // The back colour as the design and settei.txt give it, 0x00BBGGRR.
    void setBackColour(qint32 bgr);
    qint32 backColour() const { return m_backColour; }
    void setPicture(const QImage& picture) { m_picture = picture; }
    void setPanel(const QRect& rect, const QColor& colour);

signals:
    void backgroundClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    qint32 m_backColour = 0;
    QImage m_picture;
    QRect m_panel;
    QColor m_panelColour;
};

} // namespace window
