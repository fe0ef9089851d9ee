/*
 * A planner view that holds the schedule pane and a task pane in a splitter under a date header,
 * with a today strip and button, a web page area and a skin picture along the top. OnMessage turns
 * date commands into SetDate calls, passes reload and refresh messages to the panes, and forwards
 * messages to whichever pane should handle them. ShowPanesOn loads both panes for a day and then
 * copies the schedule pane's visible range into the header. Task and record panes come from shell
 * hooks when these are set, and from stub panes otherwise.
 */
#include "views/calendar/ScheduleHostView.h"

#include <QApplication>
#include <QPainter>

#include "common/DateUtil.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/MySplitterWnd.h"
#include "shell/StubPane.h"
#include "shell/TodayDateWnd.h"
#include "ui/ImageRgnButton.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "ui/ShellHooks.h"
#include "ui/WebBrowserDlg.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"

namespace {
CPlannerPane* AsPane(QWidget* widget)
{
    return dynamic_cast<CPlannerPane*>(widget);
}
} // namespace

CScheduleHostView::CScheduleHostView(WORD viewId, QWidget* parent)
    : CPlannerView(viewId, parent)
{
    setAutoFillBackground(false);
}

CScheduleHostView::~CScheduleHostView()
{
    // The splitter (and the panes in it) go first.
    delete m_splitter;
}

CPlannerPane* CScheduleHostView::GetSchedulePane()
{
    return m_schedule;
}

CPlannerPane* CScheduleHostView::GetTaskPane()
{
    // The task pane is held as a plain widget and may be a stub, so this is null whenever it is
    // not a CPlannerPane.
    return AsPane(m_task);
}

COleDateTime CScheduleHostView::GetShownDate() const
{
    // When there is no header, the current time stands in.
    return m_header ? m_header->GetStartDate() : COleDateTime::GetCurrentTime();
}

int CScheduleHostView::StoredSplitterSize(const QString& key, int def, int limit)
{
    QString text;
    if (theDoc)
        theDoc->GetRegString(key, text);
    bool ok = false;
    // For example, a stored " 250 " with limit 200 gives 200. An empty or non-numeric entry gives
    // def, which is then clamped the same way; a negative value becomes 0, and a negative limit
    // leaves no upper bound.
    int value = text.trimmed().toInt(&ok, 10);
    if (text.isEmpty() || !ok)
        value = def;
    if (value < 0)
        value = 0;
    if (limit >= 0 && value > limit)
        value = limit;
    return value;
}

bool CScheduleHostView::FocusInGridEdit() const
{
    if (!m_schedule || !m_schedule->GetCtrl())
        return false;
    QWidget* focus = QApplication::focusWidget();
    // Only an answer of exactly 1 from the grid counts; without a control the grid answers -1.
    return focus && m_schedule->GetCtrl()->IsInternalHandle(focus) == 1;
}

QWidget* CScheduleHostView::MakeTaskPane(QWidget* parent, int kind)
{
    QWidget* pane = nullptr;
    if (const auto& slot = ShellHooks().createTaskPane)
        pane = slot(parent, kind);
    // A hook that is unset or returns null falls back to a stub pane.
    return pane ? pane : new CStubPane(parent, true);
}

QWidget* CScheduleHostView::MakeTodayPlogPane(QWidget* parent)
{
    QWidget* pane = nullptr;
    if (const auto& slot = ShellHooks().createTodayPlogPane)
        pane = slot(parent);
    return pane ? pane : new CStubPane(parent, true);
}

void CScheduleHostView::PlaceTopRow(int headerLeft, int headerTop, int headerRight, int headerBottom)
{
    const QRect client = rect();
    if (m_todayStrip) {
        // The strip is 160 wide and ends 60 pixels from the right edge, spanning y 66 to 90; the
        // button is 42 wide and sits 5 pixels to the strip's left.
        const int right = client.right() + 1 - 60;
        const QRect strip(QPoint(right - 160, 66), QPoint(right - 1, 90));
        m_todayStrip->SetWindowRect(strip);
        if (m_todayButton) {
            const int buttonRight = strip.left() - 5;
            m_todayButton->setGeometry(QRect(QPoint(buttonRight - 42, 68), QPoint(buttonRight - 1, 87)));
            m_todayButton->SetImage(8, CSkinContext::Current().ButtonItemColorIndex());
        }
    }
    if (m_header)
        m_header->setGeometry(QRect(QPoint(headerLeft, headerTop), QPoint(headerRight - 1, headerBottom - 1)));
    // Placing the top row also creates the web page on first use.
    PlaceWebPage();
}

void CScheduleHostView::PlaceWebPage()
{
    if (!m_web) {
        m_web = new CWebBrowserDlg(this);
        m_web->show();
    }
    const QRect client = rect();
    // The page runs from 400 to 90 pixels before the right edge and from 10 to 60 pixels below the
    // top.
    m_web->setGeometry(QRect(QPoint(client.right() + 1 - 400, client.top() + 10),
                             QPoint(client.right() + 1 - 90 - 1, client.top() + 60 - 1)));
}

void CScheduleHostView::DrawTopRightPicture(QPainter& painter)
{
    const QRect cell(98, 163, 41, 47);
    // A 41 by 47 cell of the skin image is drawn 14 pixels from the right edge, with its bottom at
    // y 86.
    GetImageBitmap(FALSE).DrawCell(painter, QPoint(width() - 14 - cell.width(), 96 - 10 - cell.height()), cell);
}

void CScheduleHostView::RepaintFrame()
{
    QWidget* main = window();
    if (!main || main == this)
        return;
    // Everything of the main window but this view, which is painting.
    const QRegion around = QRegion(main->rect()) - QRegion(QRect(mapTo(main, QPoint(0, 0)), size()));
    main->update(around);
}

LRESULT CScheduleHostView::Forward(QObject* pane, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Posted, so the result is PostMessage's own result and not the pane's answer.
    return PostMessage(pane, msg, wParam, lParam);
}

LRESULT CScheduleHostView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_DATEHEADER_PREV:
            // Previous and next move the shown date by StepDays whole days.
            SetDate(GetShownDate() - COleDateTimeSpan(double(StepDays())));
            return 1;
        case ID_DATEHEADER_NEXT:
            SetDate(GetShownDate() + COleDateTimeSpan(double(StepDays())));
            return 1;
        case ID_TODAY_BUTTON:
            SetDate(COleDateTime::GetCurrentTime());
            return 1;
        default:
            return 0;
        }
    case UM_SET_VIEW_DATE:
        // wParam carries a whole day number, as posted by CQDMonthView.
        SetDate(COleDateTime(double(qint64(wParam))));
        return 0;
    case UM_REFRESH_VIEW:
        if (CPlannerPane* task = GetTaskPane()) {
            if (QWidget* list = task->PaneList())
                list->update();
        }
        return 0;
    case UM_RELOAD_SCHEDULE:
        if (m_schedule)
            m_schedule->LoadSchedules();
        return -1;
    case UM_RELOAD_TASK:
        if (CPlannerPane* task = GetTaskPane())
            task->ReloadPane();
        return -1;
    case UM_GO_TODAY:
        // Today is ignored while focus is inside the grid's own editing widgets.
        if (FocusInGridEdit())
            return 0;
        SetDate(COleDateTime::GetCurrentTime());
        return 1;
    case UM_FORWARD_SCHEDULE:
        // Only the day view passes wParam and lParam through; every other view forwards zeros.
        return Forward(m_schedule, UM_FORWARD_SCHEDULE, GetViewId() == VIEW_DAY ? wParam : 0,
                       GetViewId() == VIEW_DAY ? lParam : 0);
    case UM_FORWARD_TASK:
        return Forward(m_task, UM_FORWARD_TASK, GetViewId() == VIEW_DAY ? wParam : 0,
                       GetViewId() == VIEW_DAY ? lParam : 0);
    case UM_FORWARD_FOCUSED: {
        CPlannerPane* task = GetTaskPane();
        QWidget* list = task ? task->PaneList() : nullptr;
        QWidget* focus = QApplication::focusWidget();
        // Focus on the task list or its children sends the message to the task pane; any other
        // focus sends it to the schedule pane, always with zero parameters.
        if (list && focus && (focus == list || list->isAncestorOf(focus))) {
            const bool day = GetViewId() == VIEW_DAY;
            return Forward(m_task, UM_FORWARD_TASK, day ? wParam : 0, day ? lParam : 0);
        }
        return Forward(m_schedule, UM_FORWARD_SCHEDULE, 0, 0);
    }
    default:
        return CPlannerView::OnMessage(msg, wParam, lParam);
    }
}

void CScheduleHostView::ShowPanesOn(const COleDateTime& day)
{
    CPlannerPane* task = GetTaskPane();
    // Does nothing unless both panes exist.
    if (!m_schedule || !task)
        return;
    m_schedule->SetDate(day);
    m_schedule->LoadSchedules();
    task->SetPaneDate(day);
    task->ReloadPane();
    // The header is given the range the schedule pane reports after loading, so this has to follow
    // LoadSchedules.
    m_header->SetStartDate(m_schedule->GetVisibleStart());
    m_header->SetEndDate(m_schedule->GetVisibleEnd());
    m_header->update();
}

void CScheduleHostView::FollowTodayStrip()
{
    connect(m_todayStrip, &CTodayDateWnd::dayChanged, this, [this](const COleDateTime& previous) {
        // The view follows the strip to its new day only when the day that just ended was inside
        // the header's range.
        if (m_header && CompareDay(previous, m_header->GetStartDate()) >= 0
            && CompareDay(previous, m_header->GetEndDate()) <= 0)
            SetDate(m_todayStrip->GetShownDate());
    });
}

void CScheduleHostView::ApplyTopPaneHeightOnce(int height)
{
    // Applied only once, and only after the splitter is taller than 40 pixels, so a call made at
    // the startup size does not use up the single application.
    if (m_sizesApplied || m_splitter->height() <= 40)
        return;
    m_sizesApplied = true;
    const int inner = m_splitter->contentsRect().height() - m_splitter->handleWidth();
    // For example, an inner height of 500 with height 180 gives sizes 180 and 320, while height
    // 700 gives 500 and 0.
    const int h1 = qMin(height, inner);
    m_splitter->setSizes({h1, qMax(0, inner - h1)});
}
