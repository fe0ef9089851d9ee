/*
 * Builds the week view: a date header set to the current Sunday-to-Saturday range, a today button
 * and today strip on top, and a vertical splitter with the schedule pane over a seven-day task
 * pane. CreatePanes runs once from the constructor, and every resize re-places the children
 * through LayoutChildren, which returns early while the splitter is still null. UM_STEP_DATE moves
 * the shown date by seven days either way. Three day-level messages are answered with 0 here, and
 * the rest go to the base view.
 */
#include "views/calendar/WeekView.h"

#include <QPainter>

#include "platform/Ids.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/MySplitterWnd.h"
#include "shell/TodayDateWnd.h"
#include "ui/ImageRgnButton.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "views/calendar/ScheduleView.h"

CWeekView::CWeekView(QWidget* parent)
    : CScheduleHostView(VIEW_WEEK, parent)
{
    CreatePanes();
}

CWeekView::~CWeekView() = default;

void CWeekView::CreatePanes()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The week starts at today's midnight minus (day of week − 1) days, with GetDayOfWeek giving 1
    // for Sunday; a Wednesday (4) goes back 3 days.
    const COleDateTime sunday =
        COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0) - COleDateTimeSpan(double(now.GetDayOfWeek() - 1));
    // Saturday at 23:59:59 is Sunday's midnight plus six days and 86399 of the day's 86400
    // seconds.
    const COleDateTime saturday = sunday + COleDateTimeSpan(6.0 + 86399.0 / 86400.0);
    m_header = new COVDateTimeWnd(this);
    m_header->SetMode(1);
    m_header->SetStartDate(sunday);
    m_header->SetEndDate(saturday);
    m_header->Create(this, 0, TRUE);
    m_todayButton = new CImageRgnButton(this, ID_TODAY_BUTTON);
    m_todayButton->show();
    m_todayStrip = new CTodayDateWnd(this);
    FollowTodayStrip();

    m_splitter = new CMySplitterWnd(Qt::Vertical, this);
    m_splitter->AddSaveKey(QStringLiteral("WeekSplitter1"));
    // The top pane's height is read under the key the splitter saves to, and is 230 when none is
    // stored.
    m_height1 = StoredSplitterSize(QStringLiteral("WeekSplitter1"), 230, -1);
    m_schedule = new CScheduleView(m_splitter);
    m_task = MakeTaskPane(m_splitter, 7);
    m_splitter->addWidget(m_schedule);
    m_splitter->addWidget(m_task);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->show();
    // The schedule control is created only after its pane sits in the splitter.
    m_schedule->CreateScheduleCtrl();
    if (CPlannerPane* task = GetTaskPane())
        task->SetPaneDate(now);
    m_todayButton->SetImage(8, CSkinContext::Current().ButtonItemColorIndex());
}

void CWeekView::OnInitialUpdate()
{
    for (CPlannerPane* pane : {GetSchedulePane(), GetTaskPane()}) {
        if (pane)
            pane->OnInitialUpdate();
    }
}

void CWeekView::SetDate(const COleDateTime& day)
{
    ShowPanesOn(day);
}

LRESULT CWeekView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_STEP_DATE:
        // While focus is in the grid's editor, the step is ignored and 0 is returned.
        if (FocusInGridEdit())
            return 0;
        // wParam 0 steps back a week and 1 steps forward; any other value is left unhandled with
        // 0.
        if (wParam == 0)
            SetDate(GetShownDate() - COleDateTimeSpan(7.0));
        else if (wParam == 1)
            SetDate(GetShownDate() + COleDateTimeSpan(7.0));
        else
            return 0;
        return 1;
    case UM_RELOAD_TODAYPLOG:
    case UM_FORWARD_TODAYPLOG:
    case UM_SHOW_DAY:
        return 0;
    default:
        return CScheduleHostView::OnMessage(msg, wParam, lParam);
    }
}

void CWeekView::hideEvent(QHideEvent* event)
{
    CScheduleHostView::hideEvent(event);
    if (m_header)
        m_header->CloseCalendar();
}

void CWeekView::resizeEvent(QResizeEvent* event)
{
    CScheduleHostView::resizeEvent(event);
    LayoutChildren();
}

void CWeekView::LayoutChildren()
{
    if (!m_splitter)
        return;
    PlaceTopRow(14, 61, 354, 91);
    // The splitter fills the view from y 101 down, keeping a 14-pixel margin: right() + 1 is the
    // width, so its corner is at width − 15, the last pixel inside the margin.
    m_splitter->setGeometry(QRect(QPoint(14, 101), QPoint(rect().right() + 1 - 14 - 1, rect().bottom() + 1 - 14 - 1)));
    ApplyTopPaneHeightOnce(m_height1);
    update();
}

void CWeekView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    GetImageBitmap(FALSE).DrawCell(painter, QPoint(14, 14), QRect(0, 1050, 115, 43));
    // This separator band covers rows 96 to 100 inclusive, just above the splitter at 101.
    painter.fillRect(QRect(QPoint(14, 96), QPoint(width() - 14 - 1, 100)), QColor(225, 218, 209));
    DrawTopRightPicture(painter);
    RepaintFrame();
}
