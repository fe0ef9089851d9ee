/*
 * Stands in for a view by id: the constructor picks the name and panes from the id, paintEvent
 * draws that name, and OnMessage records every listed view message before the base class sees any
 * other. The stub panes it creates are handed out through the pane getters, so frame code that
 * reaches into a view finds the same panes a real view of that id would have.
 */
#include "shell/PlaceholderView.h"

#include <QPainter>

#include "platform/Ids.h"
#include "platform/gui/FontUtil.h"
#include "shell/StubPane.h"
#include "shell/TodayDateWnd.h"

namespace {
// The messages every view takes (counted), as far as it has such panes.
constexpr UINT kCountedMessages[] = {
    UM_REFRESH_VIEW,      UM_STEP_DATE,        UM_GO_TODAY,          UM_RELOAD_SCHEDULE,
    UM_RELOAD_TASK,       UM_RELOAD_TODAYPLOG, UM_FORWARD_TASK,      UM_FORWARD_SCHEDULE,
    UM_FORWARD_TODAYPLOG, UM_FORWARD_FOCUSED,  UM_RELOAD_ADDRESS,    UM_RELOAD_MAINTASK,
    UM_SET_MONTHVIEW_TYPE,
};
} // namespace

CPlaceholderView::CPlaceholderView(WORD viewId, QWidget* parent)
    : CPlannerView(viewId, parent)
    , m_name(ViewName(viewId))
{
    // The object name carries the id, so each placeholder can be found by id.
    setObjectName(QStringLiteral("placeholderView%1").arg(viewId));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    m_dateStrip = new CTodayDateWnd(this, QRect(8, 6, 260, 20));
    // Only these four ids get a schedule pane; every other id leaves it null, so GetSchedulePane
    // answers null for them.
    if (viewId == VIEW_DAY || viewId == VIEW_WEEK || viewId == VIEW_WEEKLY_VELLICOR || viewId == VIEW_MAIN_TASK)
        m_schedulePane = new CStubPane(this);
    if (viewId == VIEW_DAY) {
        m_taskPane = new CStubPane(this);
        m_todayPlogPane = new CStubPane(this);
    }
}

QString CPlaceholderView::ViewName(WORD viewId)
{
    switch (viewId) {
    case VIEW_DAY: return QStringLiteral("Day");
    case VIEW_WEEK: return QStringLiteral("Week");
    case VIEW_MONTH: return QStringLiteral("Month");
    case VIEW_WEEKLY_VELLICOR: return QStringLiteral("Weekly Vellicor");
    case VIEW_MAIN_TASK: return QStringLiteral("주요업무");
    case VIEW_GOAL: return QStringLiteral("목표 설정");
    case VIEW_MISSION: return QStringLiteral("사명서");
    case VIEW_PLOG: return QStringLiteral("기록사항");
    case VIEW_ADDRESS: return QStringLiteral("주소록");
    case VIEW_SEARCH: return QStringLiteral("통합 검색");
    default: return QString();
    }
}

CPlannerPane* CPlaceholderView::GetSchedulePane()
{
    return m_schedulePane;
}

CPlannerPane* CPlaceholderView::GetTaskPane()
{
    return m_taskPane;
}

CPlannerPane* CPlaceholderView::GetTodayPlogPane()
{
    return m_todayPlogPane;
}

// A listed message is counted and its last parameters are kept, then answered with 0 without
// reaching CPlannerView; UM_GET_VIEW_ID and anything else fall through. QHash::operator[] starts a
// new count at 0, so the first arrival makes it 1.
LRESULT CPlaceholderView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    for (UINT counted : kCountedMessages) {
        if (msg == counted) {
            ++m_counts[msg];
            m_lastWParam[msg] = wParam;
            m_lastLParam[msg] = lParam;
            return 0;
        }
    }
    return CPlannerView::OnMessage(msg, wParam, lParam);
}

// The name is drawn at 24 pixels in grey over white; an id with no name paints only the white
// background.
void CPlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont font = theAppFont();
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(QColor(160, 160, 160));
    painter.drawText(rect(), Qt::AlignCenter, m_name);
}
