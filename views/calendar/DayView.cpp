/*
 * Builds the day view: the date header, the today strip and button, a splitter holding the task,
 * schedule and today's record panes, and a mini calendar. SetDate moves the header, each pane and
 * the calendar to one day. OnMessage handles showing, stepping and reloading the day. The layout
 * places the children on each resize and applies the stored splitter widths once, at the first
 * resize where the splitter is wide enough.
 */
#include "views/calendar/DayView.h"

#include <QPainter>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/MySplitterWnd.h"
#include "shell/TodayDateWnd.h"
#include "shell/TrellaneFrame.h"
#include "ui/ImageRgnButton.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "ui/QDCalendarWnd.h"
#include "views/calendar/ScheduleView.h"

CDayView::CDayView(QWidget* parent)
    : CScheduleHostView(VIEW_DAY, parent)
{
    CreatePanes();
}

CDayView::~CDayView() = default;

void CDayView::CreatePanes()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_header = new COVDateTimeWnd(this);
    m_header->SetMode(0);
    // The header first spans today from 0:00 to 23:59:59; SetDate later sets both ends to
    // midnight.
    m_header->SetStartDate(COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0));
    m_header->SetEndDate(COleDateTime(now.GetYear(), now.GetMonth(), now.GetDay(), 23, 59, 59));
    m_header->Create(this, 0, TRUE);
    m_todayStrip = new CTodayDateWnd(this);
    FollowTodayStrip();
    m_todayButton = new CImageRgnButton(this, ID_TODAY_BUTTON);
    m_todayButton->show();

    m_splitter = new CMySplitterWnd(Qt::Horizontal, this);
    m_splitter->AddSaveKey(QStringLiteral("DaySplitter1"));
    m_splitter->AddSaveKey(QStringLiteral("DaySplitter2"));
    // The stored widths of the first two panes default to 265 and 305; the third pane takes what
    // is left.
    m_width1 = StoredSplitterSize(QStringLiteral("DaySplitter1"), 265, -1);
    m_width2 = StoredSplitterSize(QStringLiteral("DaySplitter2"), 305, -1);
    m_task = MakeTaskPane(m_splitter, 1);
    m_schedule = new CScheduleView(m_splitter);
    m_plog = MakeTodayPlogPane(m_splitter);
    m_splitter->addWidget(m_task);
    m_splitter->addWidget(m_schedule);
    m_splitter->addWidget(m_plog);
    // Only the third pane has a stretch factor, so it absorbs any resize.
    m_splitter->setStretchFactor(2, 1);
    m_splitter->show();

    if (CPlannerPane* task = GetTaskPane())
        task->SetPaneDate(now);
    m_schedule->SetViewKind(1);
    m_schedule->CreateScheduleCtrl();
    m_schedule->CreateButtons();

    m_miniCalendar = new CQDCalendarWnd(this);
    m_miniCalendar->Create(CQDCalendarWnd::WS_VISIBLE_STYLE, 0, 0, 0, 0, this, IDC_DAY_MINI_CALENDAR);
    m_todayButton->SetImage(8, CSkinContext::Current().ButtonItemColorIndex());
    if (m_task)
        m_task->setFocus(Qt::OtherFocusReason);
}

CPlannerPane* CDayView::GetTodayPlogPane()
{
    // m_plog is a QPointer to a plain widget, so the result is null once the pane is deleted or
    // when it is not a CPlannerPane.
    return dynamic_cast<CPlannerPane*>(m_plog.data());
}

void CDayView::OnInitialUpdate()
{
    for (CPlannerPane* pane : {GetTaskPane(), GetSchedulePane(), GetTodayPlogPane()}) {
        if (pane)
            pane->OnInitialUpdate();
    }
}

void CDayView::SetDate(const COleDateTime& day)
{
    // Any time part is dropped so that every pane gets midnight.
    const COleDateTime date(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0);
    m_header->SetStartDate(date);
    m_header->SetEndDate(date);
    m_header->update();
    if (CPlannerPane* task = GetTaskPane()) {
        task->SetPaneDate(date);
        task->ReloadPane();
    }
    if (m_schedule) {
        m_schedule->SetDate(date);
        m_schedule->LoadSchedules();
    }
    if (CPlannerPane* plog = GetTodayPlogPane()) {
        plog->SetPaneDate(date);
        plog->ReloadPane();
    }
    if (m_miniCalendar)
        m_miniCalendar->SelectDate(date);
}

LRESULT CDayView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_SHOW_DAY:
        // wParam carries the date as a whole number; converting through qint64 drops any fraction,
        // so the view shows midnight of that day.
        SetDate(COleDateTime(double(qint64(wParam))));
        if (auto* frame = qobject_cast<CTrellaneFrame*>(window()))
            frame->ShowDayView();
        return 1;
    case UM_RELOAD_TODAYPLOG:
        if (CPlannerPane* plog = GetTodayPlogPane())
            plog->ReloadPane();
        return -1;
    case UM_STEP_DATE:
        // The date does not step while a grid editor has the focus; 0 is returned instead.
        if (FocusInGridEdit())
            return 0;
        // A non-zero wParam steps one day forward, and 0 steps one day back.
        SetDate(GetShownDate() + COleDateTimeSpan(wParam != 0 ? 1.0 : -1.0));
        return 1;
    case UM_FORWARD_TODAYPLOG:
        return Forward(m_plog, UM_FORWARD_TODAYPLOG, wParam, lParam);
    default:
        return CScheduleHostView::OnMessage(msg, wParam, lParam);
    }
}

void CDayView::resizeEvent(QResizeEvent* event)
{
    CScheduleHostView::resizeEvent(event);
    LayoutChildren();
}

void CDayView::LayoutChildren()
{
    QRect client = rect();
    client.setBottom(client.bottom() - 14);
    // The splitter runs from (14, 96) to width - 13 and height - 20; for an 800x600 view that is
    // (14, 96) to (787, 580).
    m_splitter->setGeometry(QRect(QPoint(14, 96), QPoint(rect().right() + 1 - 12 - 1, client.bottom() + 1 - 5 - 1)));
    // Stored widths are applied once, at the first layout where the splitter is wider than 40.
    // With inner 700 the sizes are 265, 305 and 130; with inner 400 they are 265, 135 and 0.
    if (!m_sizesApplied && m_splitter->width() > 40) {
        m_sizesApplied = true;
        const int inner = m_splitter->contentsRect().width() - 2 * m_splitter->handleWidth();
        const int w1 = qMin(m_width1, inner);
        const int w2 = qMin(m_width2, inner - w1);
        m_splitter->setSizes({w1, w2, qMax(0, inner - w1 - w2)});
    }
    PlaceTopRow(10, 5, 210, 70);
    // The mini calendar is a 150x90 box at x 277, 3 pixels below the top.
    m_miniCalendar->setGeometry(QRect(QPoint(277, rect().top() + 3), QPoint(427 - 1, rect().top() + 3 + 90 - 1)));
    update();
}

void CDayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // A 225x16 cell of the skin image is drawn at (14, 75), just above the splitter's top at 96.
    GetImageBitmap(FALSE).DrawCell(painter, QPoint(14, 75), QRect(190, 1241, 225, 16));
    DrawTopRightPicture(painter);
    RepaintFrame();
}
