/*
 * Pins the grid's vertical bar to kWidth pixels, whatever the style suggests.
 */
#include "ui/GXScrollBar.h"

CGXScrollBar::CGXScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
    setFixedWidth(kWidth);
}

QSize CGXScrollBar::sizeHint() const
{
    return QSize(kWidth, QScrollBar::sizeHint().height());
}
