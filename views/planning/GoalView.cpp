/*
 * Draws the goal view's skinned header and places the date strip, a browser panel and the goal
 * editor under it. The constructor creates the children and runs the first Layout. OnInitialUpdate
 * and UM_RELOAD_GOALS both fill the editor from the document through Reload. The view takes the
 * date-header commands itself without moving any date, and passes focus forwarding on to the
 * editor.
 */
#include "views/planning/GoalView.h"

#include <QPainter>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/TodayDateWnd.h"
#include "ui/ImageRgnButton.h"
#include "ui/WebBrowserDlg.h"
#include "views/planning/GoalSetWnd.h"

namespace {

const QColor kHeaderBar(0xE1, 0xD9, 0xD1);
const QRect kGoalViewTitleCell(400, 1012, 163, 49);
const QRect kTitleRuleCell(370, 725, 545, 14);
const QRect kGoalsCaptionCell(790, 63, 92, 30);
const QRect kEditorCaptionCell(883, 63, 150, 30);
const QRect kGoalViewCornerCell(98, 163, 41, 47);

} // namespace

CGoalView::CGoalView(QWidget* parent) : CPlannerView(VIEW_GOAL, parent)
{
    m_date = new CTodayDateWnd(this);
    m_editor = new CGoalSetWnd(this);
    m_editor->show();
    m_today = new CImageRgnButton(this, ID_TODAY_BUTTON);
    m_today->SetImage(8, CSkinContext::Current().DialogColorIndex());
    // The today button is created and skinned but kept hidden.
    m_today->hide();
    Layout();
}

CGoalView::~CGoalView() = default;

void CGoalView::OnInitialUpdate()
{
    m_editor->Reload();
}

void CGoalView::resizeEvent(QResizeEvent* event)
{
    CPlannerView::resizeEvent(event);
    Layout();
}

void CGoalView::Layout()
{
    const int W = width(), H = height();
    // QRect built from two points includes both corners, hence the - 1 on the far ones; for a
    // width of 1000 the date strip spans x 780 to 939.
    m_date->SetWindowRect(QRect(QPoint(W - 220, 66), QPoint(W - 60 - 1, 91 - 1)));
    m_editor->setGeometry(QRect(QPoint(14, 126), QPoint(W - 19 - 1, H - 14 - 1)));
    // The browser panel is created on the first Layout, which the constructor runs, and is only
    // moved after that.
    if (!m_web) {
        m_web = new CWebBrowserDlg(this);
        m_web->show();
    }
    m_web->setGeometry(QRect(QPoint(W - 400, 10), QPoint(W - 90 - 1, 60 - 1)));
}

void CGoalView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width();
    p.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    atlas.DrawCell(p, QPoint(14, 14), kGoalViewTitleCell);
    atlas.DrawCell(p, QPoint(14, 67), kTitleRuleCell);
    p.fillRect(QRect(QPoint(14, 96), QPoint(281 - 1, 126 - 1)), kHeaderBar);
    atlas.DrawCell(p, QPoint(101, 96), kGoalsCaptionCell);
    const QRect band(QPoint(291, 96), QPoint(W - 14 - 1, 126 - 1));
    p.fillRect(band, kHeaderBar);
    // The editor caption is centred on the header band to the right of the goal list's header.
    atlas.DrawCell(p, QPoint(band.center().x() - kEditorCaptionCell.width() / 2, 96), kEditorCaptionCell);
    atlas.DrawCell(p, QPoint(W - 55, 39), kGoalViewCornerCell);
}

LRESULT CGoalView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // Previous and next date commands are taken and ignored, so nothing steps a date in this
        // view.
        if (LOWORD(wParam) == ID_DATEHEADER_PREV || LOWORD(wParam) == ID_DATEHEADER_NEXT)
            return 1;
        break;
    case UM_REFRESH_VIEW:
        // The notice strip shows no page: nothing to refresh.
        return 1;
    case UM_RELOAD_GOALS:
        m_editor->Reload();
        return 1;
    case UM_FORWARD_FOCUSED:
        // Posted on to the editor, where it runs the add-goal command.
        PostMessage(m_editor, UM_FORWARD_FOCUSED);
        return 1;
    default:
        break;
    }
    return CPlannerView::OnMessage(msg, wParam, lParam);
}
