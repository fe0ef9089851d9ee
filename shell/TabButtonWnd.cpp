/*
 * Builds the tab strip from kTabs: CreateTabs makes one CSkinButtonItem per entry, keyed by id in
 * m_tabs, selects the start tab and lays the tabs out, and each resize lays them out again. A left
 * click selects the tab it hits and calls Click with ID_VIEW_TAB_BASE; the resulting WM_COMMAND
 * reaches the view switcher through OnMessage. UM_SELECT_TAB lets the frame move the selection.
 * m_selectedId is shared by painting, clicks and messages.
 */
#include "shell/TabButtonWnd.h"

#include <QMouseEvent>
#include <QPainter>

#include <iterator>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/SkinColorIndex.h"
#include "ui/SkinButtonItem.h"

namespace {

// cellY is the y of the tab's cell in the skin atlas; the cell starts at x 0.
struct Tab
{
    UINT id;
    int width;
    int cellY;
    int x;  // tabs 1-4; -1: laid out from the right edge
};

// The fixed x values are running sums of the widths before them: 0, 66, 66+65 = 131 and 131+65 =
// 196.
constexpr Tab kTabs[] = {
    {1, 66, 1620, 0},   {2, 65, 1670, 66},  {3, 65, 1720, 131}, {4, 127, 1770, 196},
    {5, 66, 1820, -1},  {6, 65, 1870, -1},  {7, 65, 1920, -1},  {8, 65, 1970, -1},
};

} // namespace

CTabButtonWnd::CTabButtonWnd(QWidget* parent, UINT selected, UINT id)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_selectedId(selected)
{
    setObjectName(QStringLiteral("TabButtonWnd"));
    setProperty("ctrlId", id);
    setAttribute(Qt::WA_OpaquePaintEvent);
    CreateTabs();
}

CTabButtonWnd::~CTabButtonWnd() = default;

void CTabButtonWnd::CreateTabs()
{
    for (const Tab& t : kTabs) {
        auto item = std::make_unique<CSkinButtonItem>(this);
        item->SetID(t.id);
        item->SetSourceRects(QRect(0, t.cellY, t.width, kTabHeight));
        m_tabs[t.id] = std::move(item);
    }
    // m_selectedId already equals the start id, so SetSelected only presses that tab and releases
    // nothing.
    SetSelected(m_selectedId);
    LayoutTabs();
}

void CTabButtonWnd::SetSelected(UINT id)
{
    // The old tab is released only when the selection really changes; selecting the current id
    // just presses it again.
    if (CSkinButtonItem* old = GetTab(m_selectedId); old && m_selectedId != id) {
        old->SetState(CSkinButtonItem::StateNormal);
        old->Redraw();
    }
    m_selectedId = id;
    if (CSkinButtonItem* tab = GetTab(id)) {
        tab->SetState(CSkinButtonItem::StatePressed);
        tab->Redraw();
    }
}

void CTabButtonWnd::SetColorIndex(int index)
{
    // After this call m_colorIndex is never negative, so the frame's own choice no longer applies;
    // an out-of-range index takes the stored setting.
    m_colorIndex = CheckedColorIndex(index);
    update();
}

int CTabButtonWnd::GetColorIndex() const
{
    // Until SetColorIndex is called, the strip follows the frame's colour.
    return m_colorIndex >= 0 ? m_colorIndex : FrameColorIndex();
}

void CTabButtonWnd::SetViewSwitcher(std::function<BOOL(WORD)> switcher)
{
    m_switchView = std::move(switcher);
}

void CTabButtonWnd::LayoutTabs()
{
    // For an 800x48 strip, top is 16, and tabs 8, 7, 6 and 5 land at x 735, 670, 605 and 539.
    const int top = height() - kTabHeight;
    int right = width();
    // Right-aligned tabs: 8 at the edge, then 7, 6 and 5 to its left.
    for (auto it = std::rbegin(kTabs); it != std::rend(kTabs); ++it) {
        int x = it->x;
        if (x < 0) {
            right -= it->width;
            x = right;
        }
        // Every id in kTabs has an entry, since CreateTabs made one for each.
        m_tabs[it->id]->SetRect(QRect(x, top, it->width, kTabHeight));
    }
}

CSkinButtonItem* CTabButtonWnd::GetTab(UINT id) const
{
    const auto it = m_tabs.find(id);
    return it == m_tabs.end() ? nullptr : it->second.get();
}

QSize CTabButtonWnd::sizeHint() const
{
    // The widths add up to 584, the width the strip asks for.
    int width = 0;
    for (const Tab& t : kTabs)
        width += t.width;
    return QSize(width, kHeight);
}

LRESULT CTabButtonWnd::OnSelectTab(WPARAM id, LPARAM flag)
{
    // The current tab is released in both branches.
    if (CSkinButtonItem* tab = GetTab(m_selectedId)) {
        tab->SetState(CSkinButtonItem::StateNormal);
        tab->Redraw();
    }
    // m_selectedId is left unchanged; paintEvent presses that tab again.
    if (flag) {
        // The selection stays; the repaint draws it pressed again.
        update();
        return 1;
    }
    m_selectedId = UINT(id);
    // An id with no tab leaves no tab pressed and returns 0.
    if (CSkinButtonItem* tab = GetTab(m_selectedId)) {
        tab->SetState(CSkinButtonItem::StatePressed);
        tab->Redraw();
        return 1;
    }
    return 0;
}

LRESULT CTabButtonWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: {
        const UINT command = LOWORD(wParam);
        if (command >= ID_VIEW_TAB_1 && command <= ID_VIEW_TAB_9) {
            // The view number is the command minus ID_VIEW_TAB_BASE. The command is answered with
            // 1 even when no switcher is set.
            const WORD view = WORD(command - ID_VIEW_TAB_BASE);
            if (m_switchView)
                m_switchView(view);
            if (QWidget* frame = GetMainWindow()) {
                frame->raise();
                frame->activateWindow();
            }
            return 1;
        }
        // Other commands return 0 without reaching the base handler.
        return 0;
    }
    case UM_SELECT_TAB:
        return OnSelectTab(wParam, lParam);
    case UM_BGCOLOR_CHANGED:
        update();
        return 1;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CTabButtonWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    const int index = GetColorIndex();
    atlas.DrawStretched(painter, rect(),
                        QRect(CSkinContext::BarBackColumnX(index), CSkinContext::kTabStripBackY, 1, kHeight));
    // The unselected tabs are drawn first so that the pressed tab lands on top.
    for (const auto& entry : m_tabs)
        if (entry.first != m_selectedId)
            entry.second->Draw(&painter);
    if (CSkinButtonItem* selected = GetTab(m_selectedId)) {
        // The pressed state is set again on every paint, which restores it after the flag case of
        // OnSelectTab released it.
        selected->SetState(CSkinButtonItem::StatePressed);
        selected->Draw(&painter);
    }
}

void CTabButtonWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutTabs();
}

void CTabButtonWnd::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    CSkinButtonItem* tab = nullptr;
    // If several hit rects contain the point, the last one in id order wins.
    for (const auto& entry : m_tabs)
        if (entry.second->HitTest(pos.x(), pos.y()))
            tab = entry.second.get();
    if (!tab)
        return;
    tab->SetState(CSkinButtonItem::StatePressed);
    const UINT previous = m_selectedId;
    // The selection changes before Click, so anything Click sets off already sees the new tab
    // selected.
    m_selectedId = tab->GetID();
    tab->Click(int(ID_VIEW_TAB_BASE));
    if (previous != m_selectedId) {
        if (CSkinButtonItem* old = GetTab(previous)) {
            old->SetState(CSkinButtonItem::StateNormal);
            old->Redraw();
        }
    }
    tab->Redraw();
}
