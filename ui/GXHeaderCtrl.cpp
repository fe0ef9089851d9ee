/*
 * Paints the column titles over the header colour between two shadow lines, with a raised
 * separator (shadow, then highlight) after every column of positive width except the final one. A
 * left press becomes UM_GX_HEADER_CLICK carrying the column under the pointer, or -1 past the last
 * one.
 */
#include "ui/GXHeaderCtrl.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/Ids.h"
#include "ui/GXSmartListCtrl.h"

CGXHeaderCtrl::CGXHeaderCtrl(CGXSmartListCtrl* grid, QWidget* parent)
    : QWidget(parent)
    , m_grid(grid)
{
    // The paint fills every pixel, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void CGXHeaderCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(rect(), m_grid->BackColor());
    painter.fillRect(QRect(0, 1, w, qMax(0, h - 2)), m_grid->HeaderBackColor());
    painter.setPen(m_grid->ShadowColor());
    painter.drawLine(0, 0, w - 1, 0);
    painter.drawLine(0, h - 1, w - 1, h - 1);

    painter.setFont(m_grid->GetFont());
    const int count = m_grid->GetColumnCount();
    int left = 0;
    for (int i = 0; i < count; ++i) {
        const CGXSmartListCtrl::GXColumn* column = m_grid->GetColumn(i);
        const int width = column->width;
        if (width > 0 && !column->title.isEmpty()) {
            painter.setPen(m_grid->HeaderTextColor());
            painter.drawText(QRect(left, 0, width, h), Qt::AlignCenter | Qt::TextSingleLine, column->title);
        }
        // A width of -1 (the eighth column in mode 2) neither draws nor moves the next column.
        // With widths 25 and 35, the separators fall at x 24/25 and 59/60.
        if (width >= 0)
            left += width;
        if (i + 1 < count && width > 0) {
            painter.setPen(m_grid->ShadowColor());
            painter.drawLine(left - 1, 2, left - 1, h - 2);
            painter.setPen(m_grid->HighlightColor());
            painter.drawLine(left, 2, left, h - 2);
        }
    }
}

void CGXHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The header never takes focus itself, so the grid receives it and with it the keys.
    m_grid->setFocus(Qt::MouseFocusReason);
    const int column = m_grid->GetColumnAtX(event->position().toPoint().x());
    m_grid->Notify(UM_GX_HEADER_CLICK, WPARAM(column), 0);
}
