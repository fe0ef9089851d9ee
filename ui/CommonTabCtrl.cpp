/*
 * Paints a QTabBar itself: the gradient strip across the top, then each tab's frame chosen by
 * whether it is current, then its label; QTabBar still lays the tabs out and tracks the current
 * one.
 */
#include "ui/CommonTabCtrl.h"

#include <QPainter>
#include <QStyleOptionFocusRect>

#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"

namespace {

// The classic three-dimensional edge colours.
constexpr COLORREF k3dLight = MakeColorRef(227, 227, 227);
constexpr COLORREF k3dDarkShadow = MakeColorRef(105, 105, 105);
constexpr COLORREF k3dShadow = MakeColorRef(160, 160, 160);
constexpr int kMaxLabel = 127;

} // namespace

CCommonTabCtrl::CCommonTabCtrl(QWidget* parent)
    : QTabBar(parent)
    , BackColor(k3dLight)
    , m_font(CreateResourceFont(10005, 11, 400))
{
    setFont(m_font);
    // No base line under the tabs, and each tab keeps its own width instead of stretching to fill
    // the bar.
    setDrawBase(false);
    setExpanding(false);
}

void CCommonTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const COLORREF strip[2] = {kTabGradientTop, kTabGradientBottom};
    FillGradient(&painter, QRect(0, 0, width(), kStripHeight), strip, 2, GRADIENT_FILL_RECT_V);
    painter.setFont(m_font);

    for (int i = 0; i < count(); ++i) {
        QRect r = tabRect(i);
        // Tabs without a rectangle, such as hidden ones, are not drawn.
        if (r.isEmpty())
            continue;
        if (i == currentIndex()) {
            // Raised outer edge on the left, top and right.
            painter.setPen(ColorFromRef(k3dLight));
            painter.drawLine(r.left(), r.top(), r.left(), r.bottom());
            painter.drawLine(r.left(), r.top(), r.right(), r.top());
            painter.setPen(ColorFromRef(k3dDarkShadow));
            // No bottom edge is drawn, so the current tab stays open toward what lies below it.
            painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
            r.adjust(1, 1, -1, 0);
            // Together the two steps inset the focus rectangle 2 pixels on the left, top and right
            // and 1 at the bottom.
            r.adjust(1, 1, -1, -1);
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r;
            focus.backgroundColor = ColorFromRef(kWhiteColor);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        } else {
            painter.setPen(ColorFromRef(k3dShadow));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r.adjusted(0, 0, -1, -1));
            r.adjust(1, 1, -1, -1);
        }
        // The label band starts 3 pixels lower and the label sits at its bottom, cut to 127
        // characters.
        r.setTop(r.top() + 3);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                         tabText(i).left(kMaxLabel));
    }
}
