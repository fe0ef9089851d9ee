/*
 * Implements the priority pop-up and the per-grid holder that reopens it. CTaskPriorityPopup
 * stores the anchor cell and target, then creates a fresh window. That window lays out ten skin
 * buttons and starts a close timer. A button's command posts the choice to the owner and closes
 * the window; the timer closes it once the mouse is away. DestroyWindow hides the window and
 * defers deletion, and m_closing turns a repeat call into a no-op.
 */
#include "dialogs/TaskPriorityWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/ScreenList.h"
#include "platform/gui/WindowUtil.h"
#include "ui/SkinButtonItem.h"

CTaskPriorityWnd::CTaskPriorityWnd(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , CMessageTarget(this)
{
    // A pop-up that grabbed the mouse would close on the first outside click
    // and keep the list from seeing it; this one follows the mouse instead.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("TaskPriorityWnd"));
    setMouseTracking(false);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

CTaskPriorityWnd::~CTaskPriorityWnd()
{
    KillTimer(TIMER_TASK_PRIORITY_CLOSE);
}

void CTaskPriorityWnd::SetTargetCell(int row, int column)
{
    m_row = row;
    // The column is kept in 16 bits because it fills the low half of the posted wParam.
    m_column = WORD(column);
}

bool CTaskPriorityWnd::ShowAt(const QRect& rect, QObject* owner)
{
    QRect r = rect;
    QWidget* main = GetMainWindow();
    const QRect work = WorkAreaNearest(main ? main->frameGeometry().center() : rect.topLeft());
    const int workBottom = work.y() + work.height();
    // Only a pop-up that reaches below the work area moves, straight up by the overhang. For
    // example, a bottom of 1100 against a work bottom of 1040 moves it up 60 pixels.
    if (!work.isEmpty() && r.y() + r.height() > workBottom)
        r.translate(0, workBottom - (r.y() + r.height()));
    m_owner = owner;
    setGeometry(r);
    CreateItems();
    MakeToolWindowOf(this, parentWidget());
    show();
    SetTimer(TIMER_TASK_PRIORITY_CLOSE, kCloseMs);
    return true;
}

void CTaskPriorityWnd::CreateItems()
{
    m_items.clear();
    for (int i = 0; i < kItemCount; ++i) {
        auto item = std::make_unique<CSkinButtonItem>(this);
        item->SetID(ID_TASK_PRIORITY_0 + i);
        item->SetSourceRects(QRect(kItemWidth * i, kSkinY, kItemWidth, kItemHeight));
        // The buttons are centred horizontally and stacked 13 pixels apart from y 1. Button i
        // takes the i-th 17-pixel-wide image from the skin strip at y 1208.
        item->SetRect(QRect((width() - kItemWidth) / 2, kItemHeight * i + 1, kItemWidth, kItemHeight));
        m_items.push_back(std::move(item));
    }
}

CSkinButtonItem* CTaskPriorityWnd::Item(int index) const
{
    return index >= 0 && index < int(m_items.size()) ? m_items[size_t(index)].get() : nullptr;
}

void CTaskPriorityWnd::DestroyWindow()
{
    if (m_closing)
        return;
    m_closing = true;
    KillTimer(TIMER_TASK_PRIORITY_CLOSE);
    hide();
    // Deletion is deferred because this runs from inside the window's own command and timer
    // handling. QPointer holders see null afterwards.
    deleteLater();
}

LRESULT CTaskPriorityWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const UINT id = LOWORD(wParam);
        if (id >= ID_TASK_PRIORITY_0 && id <= ID_TASK_PRIORITY_9) {
            if (m_owner && !m_closing) {
                // For example, row 7 and column 3 give wParam 0x00070003, and lParam identifies
                // the chosen button.
                PostMessage(m_owner, UM_TASK_PRIORITY_CHOSEN, (WPARAM(WORD(m_row)) << 16) | m_column,
                            LPARAM(id % ID_TASK_PRIORITY_0));
                DestroyWindow();
            }
            return 1;
        }
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CTaskPriorityWnd::OnTimer(UINT id)
{
    if (id != TIMER_TASK_PRIORITY_CLOSE)
        return;
    KillTimer(TIMER_TASK_PRIORITY_CLOSE);
    const CCursorProvider& cursor = CCursorProvider::Current();
    const QPoint pos = cursor.Pos();
    // The area reaches 25 pixels above the window. The pop-up stays open while the mouse is in
    // this area or on the anchor cell, or while the window holds the mouse grab.
    const QRect area = QRect(mapToGlobal(QPoint(0, 0)), size()).adjusted(0, -kHoverBand, 0, 0);
    if (!area.contains(pos) && !m_anchor.contains(pos) && cursor.MouseGrabber() != this) {
        DestroyWindow();
        return;
    }
    SetTimer(TIMER_TASK_PRIORITY_CLOSE, kCloseMs);
}

void CTaskPriorityWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const auto& item : m_items)
        item->Draw(&painter);
}

void CTaskPriorityWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = 1;
    QWidget::mousePressEvent(event);
}

void CTaskPriorityWnd::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A release clicks a button only once a left press has reached this window.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    const QPoint p = event->position().toPoint();
    for (const auto& item : m_items) {
        if (item->HitTest(p.x(), p.y())) {
            item->Click(0);
            return;
        }
    }
}

CTaskPriorityPopup::~CTaskPriorityPopup()
{
    Destroy();
}

void CTaskPriorityPopup::ShowAt(int left, int top, int right, int bottom, QWidget* parent)
{
    Destroy();
    m_wnd = new CTaskPriorityWnd(parent);
    m_wnd->SetAnchorRect(m_ownerRect);
    m_wnd->SetTargetCell(m_row, m_column);
    // right and bottom are exclusive edges, so the rectangle built from corner points ends one
    // pixel before them.
    m_wnd->ShowAt(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), parent);
}

bool CTaskPriorityPopup::IsOpen() const
{
    return m_wnd && m_wnd->isVisible();
}

void CTaskPriorityPopup::Destroy()
{
    if (m_wnd)
        m_wnd->DestroyWindow();
    m_wnd = nullptr;
}
