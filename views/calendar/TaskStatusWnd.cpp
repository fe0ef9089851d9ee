/*
 * Runs the status pop-up a task list shows over a cell: Create places the window, builds one skin
 * button per status in a column and shows it, and the lists' setters supply the owner, target
 * cell, owner rectangle and task date beforehand. A release over a button reaches OnChoice through
 * the WM_COMMAND ids, and OnChoice either posts the choice to the owner and hides the window, or
 * opens the week calendar. The calendar answers with UM_SET_VIEW_DATE. OnTimer keeps re-arming a
 * short poll until the cursor leaves all three areas, then calls Destroy, which only hides, so the
 * same object can be shown again.
 */
#include "views/calendar/TaskStatusWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/ScreenList.h"
#include "platform/gui/WindowUtil.h"
#include "ui/QDWeekCalendarWnd.h"
#include "ui/SkinButtonItem.h"

namespace {
// The bottom of the work area of the main window's screen, or none.
QRect MainWorkArea(const QPoint& fallback)
{
    QWidget* main = GetMainWindow();
    // Without a main window the screen is chosen by the fallback point, which for
    // KeptAboveWorkBottom is the rectangle's own top-left.
    return WorkAreaNearest(main ? main->frameGeometry().center() : fallback);
}

// rect moved up so that it ends inside the work area.
QRect KeptAboveWorkBottom(QRect rect)
{
    // Only the bottom edge is corrected; a rectangle above or left of the work area stays where it
    // is. Example: work bottom 1040, rect y 1000 height 112 ends at 1112, so it moves up 72.
    const QRect work = MainWorkArea(rect.topLeft());
    const int workBottom = work.y() + work.height();
    if (!work.isEmpty() && rect.y() + rect.height() > workBottom)
        rect.translate(0, workBottom - (rect.y() + rect.height()));
    return rect;
}
} // namespace

CTaskStatusWnd::CTaskStatusWnd()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
    , CMessageTarget(this)
{
    // It follows the mouse instead of grabbing it, so the list under it
    // still sees the next click.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("TaskStatusWnd"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

CTaskStatusWnd::~CTaskStatusWnd()
{
    // The calendar is deleted at once here, unlike the deferred delete in CloseCalendar.
    KillTimer(TIMER_TASK_STATUS_CLOSE);
    delete m_calendar.data();
}

BOOL CTaskStatusWnd::Create(int left, int top, int right, int bottom, QWidget* parent, UINT id)
{
    m_parent = parent;
    setProperty("controlId", id);
    // QRect(QPoint, QPoint) is inclusive, so right and bottom are taken as exclusive: left 100,
    // right 175 gives width 75.
    const QRect rect = KeptAboveWorkBottom(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)));
    setGeometry(rect);
    CreateItems();
    // A press left over from an earlier showing must not complete a click in this one.
    m_pressed = false;
    MakeToolWindowOf(this, parent);
    show();
    return TRUE;
}

void CTaskStatusWnd::CreateItems()
{
    m_items.clear();
    // Centers the column of buttons: item n takes skin piece n from a horizontal strip and sits in
    // row n; item 2 reads x 342 of the skin and is drawn at y 38.
    const int x0 = (width() - kItemWidth) / 2;
    for (int n = 0; n < kItemCount; ++n) {
        auto item = std::make_unique<CSkinButtonItem>(this);
        // Item n sends ID_TASK_STATUS_0 + n, which OnMessage maps back to choice n.
        item->SetID(ID_TASK_STATUS_0 + UINT(n));
        item->SetSourceRects(QRect(kSkinX + kItemWidth * n, kSkinY, kItemWidth, kItemHeight));
        item->SetRect(QRect(x0 + 5, kItemHeight * n + 6, kItemWidth, kItemHeight));
        m_items[n] = std::move(item);
    }
}

CSkinButtonItem* CTaskStatusWnd::Item(int index) const
{
    const auto found = m_items.find(index);
    return found == m_items.end() ? nullptr : found->second.get();
}

void CTaskStatusWnd::StartCloseTimer(UINT ms)
{
    SetTimer(TIMER_TASK_STATUS_CLOSE, ms);
}

void CTaskStatusWnd::Destroy()
{
    // Stopping the poll first keeps OnTimer from calling Destroy again on a hidden window.
    KillTimer(TIMER_TASK_STATUS_CLOSE);
    CloseCalendar();
    hide();
    m_pressed = false;
}

void CTaskStatusWnd::CloseCalendar()
{
    if (!m_calendar)
        return;
    // The calendar may be inside its own call to us: it goes on the next turn.
    m_calendar->hide();
    // The QPointer is cleared at once so later checks treat the calendar as gone while it still
    // awaits deletion.
    m_calendar->deleteLater();
    m_calendar = nullptr;
}

void CTaskStatusWnd::Post(int choice)
{
    // Row and column are each cut to 16 bits: row 3, column 2 gives wParam 0x00030002.
    PostMessage(m_owner.data(), UM_TASK_STATUS_CHOSEN, (WPARAM(WORD(m_row)) << 16) | WORD(m_column),
                LPARAM(choice));
}

void CTaskStatusWnd::OnChoice(int choice)
{
    // Without an owner the choice is dropped and the pop-up stays open.
    if (!m_owner)
        return;
    if (choice == 4 && !m_noDatePicker) {
        OpenCalendar();
        return;
    }
    Post(choice);
    Destroy();
}

void CTaskStatusWnd::OpenCalendar()
{
    CloseCalendar();
    auto* calendar = new CQDWeekCalendarWnd(this);
    calendar->SetDate(m_taskDate);
    calendar->SetCalendarOption(0);
    calendar->Create();
    // The calendar's top-left is the global point of the release that chose 4, then pushed up into
    // the work area.
    QRect rect(m_releasePoint, calendar->size());
    calendar->setGeometry(KeptAboveWorkBottom(rect));
    calendar->show();
    // The calendar gets its own poll at the same interval.
    calendar->StartPollTimer(kPollMs);
    m_calendar = calendar;
}

LRESULT CTaskStatusWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        // Only the seven status ids are taken here; other commands go to the base handler.
        if (id >= ID_TASK_STATUS_0 && id <= ID_TASK_STATUS_6) {
            OnChoice(int(id - ID_TASK_STATUS_0));
            return 1;
        }
        break;
    }
    case UM_SET_VIEW_DATE:
        if (m_parent && m_owner) {
            // wParam carries the chosen date as a whole-number date value, which becomes the task
            // date before 4 is posted.
            m_taskDate = COleDateTime(double(qint64(wParam)));
            Post(4);
        }
        // The pop-up is hidden even when no parent or owner is left to notify.
        Destroy();
        return 0;
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CTaskStatusWnd::OnTimer(UINT id)
{
    if (id != TIMER_TASK_STATUS_CLOSE)
        return;
    // The timer fires once per arming and is re-armed below, so each check happens kPollMs after
    // the previous one.
    KillTimer(TIMER_TASK_STATUS_CLOSE);
    const CCursorProvider& cursor = CCursorProvider::Current();
    const QPoint pos = cursor.Pos();
    const bool inside = frameGeometry().contains(pos) || m_ownerRect.contains(pos)
                        || (m_calendar && m_calendar->isVisible() && m_calendar->frameGeometry().contains(pos));
    // A window that holds the mouse grab stays open even when the cursor is outside every area.
    if (inside || cursor.MouseGrabber() == this) {
        SetTimer(TIMER_TASK_STATUS_CLOSE, kPollMs);
        return;
    }
    Destroy();
}

void CTaskStatusWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(palette().color(QPalette::Base));
    // Shrinking by one pixel keeps the right and bottom border lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    for (const auto& [n, item] : m_items)
        item->Draw(&painter);
}

void CTaskStatusWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void CTaskStatusWnd::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A release counts only after a left press on this window, so a drag that started elsewhere
    // chooses nothing.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const QPoint p = event->position().toPoint();
    m_releasePoint = event->globalPosition().toPoint();
    for (const auto& [n, item] : m_items) {
        // Hit testing uses widget-local coordinates; the first item hit wins.
        if (item->HitTest(p.x(), p.y())) {
            item->Click(0);
            return;
        }
    }
}
