/*
 * Paints the whole box itself, a white fill under a rounded one-pixel frame, so the base group
 * box's title and frame never show.
 */
#include "ui/GroupBox.h"

#include <QPainter>

#include "platform/gui/ColorUtil.h"

CGroupBox::CGroupBox(QWidget* parent)
    : CGroupBox(QString(), parent)
{
}

CGroupBox::CGroupBox(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
}

void CGroupBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor white = ColorFromRef(kWhiteColor);
    // Filling the full rectangle first leaves the corners outside the rounded frame white too.
    painter.fillRect(rect(), white);
    painter.setPen(QPen(ColorFromRef(kGroupBoxFrameColor), 1));
    painter.setBrush(white);
    // A 5 x 5 corner ellipse round the whole client rectangle.
    painter.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 2.5, 2.5);
}
