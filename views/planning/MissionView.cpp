/*
 * Hosts the mission pane under a date strip and a lazily created web strip, all placed from the
 * right edge on each resize. The view answers date-stepping commands itself and hands focus
 * forwarding and reloads on to the pane, which loads its statements when the view first updates.
 */
#include "views/planning/MissionView.h"

#include <QPainter>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/TodayDateWnd.h"
#include "ui/WebBrowserDlg.h"
#include "views/planning/MissionWnd.h"

namespace {

const QRect kMissionViewTitleCell(1000, 1150, 163, 49);
const QRect kMissionViewCornerCell(98, 163, 41, 47);

} // namespace

CMissionView::CMissionView(QWidget* parent) : CPlannerView(VIEW_MISSION, parent)
{
    m_date = new CTodayDateWnd(this);
    m_pane = new CMissionWnd(this);
    m_pane->show();
    // Layout also creates the web strip on its first run, so the constructor's call is what brings
    // it into being.
    Layout();
}

CMissionView::~CMissionView() = default;

void CMissionView::OnInitialUpdate()
{
    m_pane->LoadMissions();
}

void CMissionView::resizeEvent(QResizeEvent* event)
{
    CPlannerView::resizeEvent(event);
    Layout();
}

void CMissionView::Layout()
{
    // Positions count back from the right edge: at a width of 1000 the date strip spans x 780 to
    // 939 and the web strip x 600 to 909.
    const int R = width(), B = height();
    m_date->SetWindowRect(QRect(QPoint(R - 220, 66), QPoint(R - 60 - 1, 91 - 1)));
    m_pane->setGeometry(QRect(QPoint(14, 126), QPoint(R - 14 - 1, B - 19 - 1)));
    if (!m_web) {
        m_web = new CWebBrowserDlg(this);
        m_web->show();
    }
    m_web->setGeometry(QRect(QPoint(R - 400, 10), QPoint(R - 90 - 1, 60 - 1)));
}

void CMissionView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    atlas.DrawCell(p, QPoint(14, 14), kMissionViewTitleCell);
    atlas.DrawCell(p, QPoint(width() - 55, 39), kMissionViewCornerCell);
}

LRESULT CMissionView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Returning 1 keeps these commands from the base view, so the date header's buttons do
        // nothing in this view.
        case ID_DATEHEADER_PREV:
        case ID_DATEHEADER_NEXT:
        case ID_TODAY_BUTTON:
            return 1;
        default:
            break;
        }
        break;
    case UM_FORWARD_FOCUSED:
        // Posted, not sent, so the pane handles it after this message returns; the pane treats it
        // as the add command.
        PostMessage(m_pane, UM_FORWARD_FOCUSED);
        return 1;
    case UM_REFRESH_VIEW:
        // The notice strip shows no page; the layout would create it again.
        if (m_web)
            m_web->DestroyBrowser();
        return 1;
    case UM_MISSION_RELOAD:
        m_pane->LoadMissions();
        return 1;
    default:
        break;
    }
    return CPlannerView::OnMessage(msg, wParam, lParam);
}
