/*
 * Shows the VIEW_PLOG page: a white background with skin-atlas header pieces, a date strip and a
 * web-browser box at the top right, and the CPlogWnd pane filling the rest. The view only lays
 * out, paints and forwards messages; record work happens in the pane. InstallPlogHooks fills the
 * shell hook table so the shell can create this view, the day view's today pane and the entry
 * dialog.
 */
#include "views/planning/PlogView.h"

#include <QPainter>

#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/OstrivaneConfigWnd.h"
#include "shell/TodayDateWnd.h"
#include "ui/ShellHooks.h"
#include "ui/WebBrowserDlg.h"
#include "views/calendar/TodayPlogView.h"
#include "views/planning/AddHistoryDlg.h"
#include "views/planning/PlogFileOpener.h"
#include "views/planning/PlogWnd.h"

namespace {

const QColor kHeaderBar(225, 218, 209);
// Source rectangles in the skin atlas, which paintEvent draws unscaled at fixed points.
const QRect kTitleCell(891, 941, 308, 71);
const QRect kGroupCaptionCell(671, 94, 76, 30);
const QRect kRecordsCaptionCell(1034, 63, 74, 30);
const QRect kCornerCell(98, 163, 41, 47);

} // namespace

CPlogView::CPlogView(QWidget* parent) : CPlannerView(VIEW_PLOG, parent)
{
    m_date = new CTodayDateWnd(this);
    m_pane = new CPlogWnd(this);
    m_pane->show();
    // Layout needs both m_pane and m_date, so it runs only after both exist.
    Layout();
}

CPlogView::~CPlogView() = default;

void CPlogView::OnInitialUpdate()
{
    Refresh();
}

void CPlogView::Refresh()
{
    if (!theDoc || !m_pane)
        return;
    m_pane->Refresh();
}

void CPlogView::resizeEvent(QResizeEvent* event)
{
    CPlannerView::resizeEvent(event);
    Layout();
}

void CPlogView::Layout()
{
    if (!m_pane)
        return;
    const int R = width(), B = height();
    // Corners are inclusive, hence the -1: the strip spans x from R-220 to R-61 and y from 66 to
    // 90.
    m_date->SetWindowRect(QRect(QPoint(R - 220, 66), QPoint(R - 60 - 1, 91 - 1)));
    m_pane->setGeometry(QRect(QPoint(14, 126), QPoint(R - 14 - 1, B - 19 - 1)));
    // The browser box is created on the first layout.
    if (!m_web) {
        m_web = new CWebBrowserDlg(this);
        m_web->show();
    }
    m_web->setGeometry(QRect(QPoint(R - 400, 10), QPoint(R - 90 - 1, 60 - 1)));
}

void CPlogView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int R = width();
    p.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    atlas.DrawCell(p, QPoint(14, 14), kTitleCell);
    p.fillRect(QRect(QPoint(14, 96), QPoint(281 - 1, 126 - 1)), kHeaderBar);
    atlas.DrawCell(p, QPoint(109, 96), kGroupCaptionCell);
    p.fillRect(QRect(QPoint(291, 96), QPoint(R - 14 - 1, 126 - 1)), kHeaderBar);
    // The caption's x follows the width: with R at 1000, it is (1000 + 253) / 2 - 37 = 589.
    atlas.DrawCell(p, QPoint((R + 253) / 2 - 37, 96), kRecordsCaptionCell);
    atlas.DrawCell(p, QPoint(R - 55, 39), kCornerCell);
}

LRESULT CPlogView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_GET_VIEW_ID:
        return VIEW_PLOG;
    case WM_COMMAND:
        // The date strip's previous and next commands are answered as handled and do nothing in
        // this view.
        if (LOWORD(wParam) == ID_DATEHEADER_PREV || LOWORD(wParam) == ID_DATEHEADER_NEXT)
            return 1;
        break;
    case UM_IMAGE_STEP:
        return m_pane ? SendMessage(m_pane, msg, wParam, lParam) : 0;
    case UM_FORWARD_TODAYPLOG:
    case UM_FORWARD_FOCUSED:
        // Posted, so the pane adds a record after this message has returned.
        if (m_pane)
            PostMessage(m_pane, UM_FORWARD_TODAYPLOG);
        return 1;
    case UM_REFRESH_VIEW:
        // The web-page box shows nothing here; the records are not reloaded.
        return 0;
    case UM_RELOAD_TODAYPLOG:
        Refresh();
        return 1;
    default:
        break;
    }
    return CPlannerView::OnMessage(msg, wParam, lParam);
}

void InstallPlogHooks()
{
    CPlogFile::InstallOpener(&CPlogFileOpener::Instance());
    ShellHooks().viewCreators[VIEW_PLOG] = [](QWidget* parent) -> CPlannerView* { return new CPlogView(parent); };
    ShellHooks().createTodayPlogPane = [](QWidget* parent) -> QWidget* { return new CTodayPlogView(parent); };
    ShellHooks().createPlogEntryDlg = [](QWidget* parent, BOOL newRecord) -> std::unique_ptr<IPlogEntryDlg> {
        return std::make_unique<CAddHistoryDlg>(parent, newRecord);
    };
    // Set only when empty, so a runner installed earlier is kept.
    if (!ShellHooks().runConfigureWnd) {
        ShellHooks().runConfigureWnd = [](QWidget* parent, std::function<void()> apply, int startPage) {
            COstrivaneConfigWnd dialog(parent);
            if (apply)
                dialog.SetDisplaySettingsApplier(apply);
            dialog.SetStartPage(startPage);
            return dialog.exec();
        };
    }
}
