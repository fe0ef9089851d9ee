/*
 * Builds five skinned buttons from a fixed table, lays them out left to right from x 5, and draws
 * them over a tiled background column of the skin atlas. A left press marks the button under the
 * cursor pressed, runs its command at once through RunCommand, then returns the previously pressed
 * button to normal. RunCommand posts or sends a command to the registered main window. Hover
 * follows mouse moves. A 100 ms timer, re-armed on every tick, resets buttons once the cursor has
 * left the bar while the main window is active.
 */
#include "shell/ToolBarWnd.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/SkinColorIndex.h"
#include "ui/SkinButtonItem.h"

namespace {

// One button: its id, its width in pixels and the top-left corners of its atlas cells; each cell
// is width by kHeight.
struct ToolButton
{
    UINT id;
    int width;
    QPoint cell;   // colour index below 12
    QPoint cell2;  // from 12 on
};

// Table order is the layout order; drawing and hit testing follow the map's ascending id order
// instead.
constexpr ToolButton kToolButtons[] = {
    {10041, 99, {0, 1399}, {265, 1804}},
    {10042, 102, {0, 1440}, {265, 1845}},
    {10043, 123, {409, 1440}, {674, 1845}},
    {10045, 138, {0, 1522}, {265, 1927}},
    {10047, 102, {0, 1563}, {265, 1968}},
};
constexpr int kFirstButtonX = 5;
constexpr int kBackColumnWidth = 6;
constexpr int kHoverMs = 100;

} // namespace

CToolBarWnd::CToolBarWnd(QWidget* parent, UINT id)
    : QWidget(parent)
    , CMessageTarget(this)
{
    setObjectName(QStringLiteral("ToolBarWnd"));
    setProperty("ctrlId", id);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The buttons must exist before the skin and layout are applied, since both index m_buttons by
    // every table id.
    CreateButtons();
}

CToolBarWnd::~CToolBarWnd()
{
    // Stopped here so no hover tick reaches a half-destroyed widget.
    KillTimer(TIMER_TOOLBAR_HOVER);
}

void CToolBarWnd::CreateButtons()
{
    for (const ToolButton& b : kToolButtons) {
        auto item = std::make_unique<CSkinButtonItem>(this);
        item->SetID(b.id);
        m_buttons[b.id] = std::move(item);
    }
    ApplySkin();
    LayoutButtons();
    SetTimer(TIMER_TOOLBAR_HOVER, kHoverMs);
}

void CToolBarWnd::SetColorIndex(int index)
{
    m_colorIndex = CheckedColorIndex(index);
    ApplySkin();
    update();
}

int CToolBarWnd::GetColorIndex() const
{
    // A negative value means no choice was set.
    return m_colorIndex >= 0 ? m_colorIndex : FrameColorIndex();
}

void CToolBarWnd::SetOutlookImport(std::function<int()> entry)
{
    m_outlookImport = std::move(entry);
}

void CToolBarWnd::ApplySkin()
{
    // For example, index 12 gives button 10041 the cell at (265, 1804), size 99 by 39; index 11
    // gives (0, 1399).
    const bool second = GetColorIndex() >= 12;
    for (const ToolButton& b : kToolButtons)
        m_buttons[b.id]->SetSourceRects(QRect(second ? b.cell2 : b.cell, QSize(b.width, kHeight)));
}

void CToolBarWnd::LayoutButtons()
{
    int x = kFirstButtonX;
    for (const ToolButton& b : kToolButtons) {
        // For example, 10041 covers x 5 to 103, 10042 starts at 104 and 10043 at 206.
        m_buttons[b.id]->SetRect(QRect(x, 0, b.width, kHeight));
        x += b.width;
    }
}

CSkinButtonItem* CToolBarWnd::GetButton(UINT id) const
{
    const auto it = m_buttons.find(id);
    // Unknown ids give null, so callers can pass a stale or unset id.
    return it == m_buttons.end() ? nullptr : it->second.get();
}

CSkinButtonItem* CToolBarWnd::ButtonAt(const QPoint& pos) const
{
    // The first hit in ascending id order wins.
    for (const auto& entry : m_buttons)
        if (entry.second->HitTest(pos.x(), pos.y()))
            return entry.second.get();
    return nullptr;
}

QSize CToolBarWnd::sizeHint() const
{
    // 5 + 99 + 102 + 123 + 138 + 102 gives a width of 569.
    int width = kFirstButtonX;
    for (const ToolButton& b : kToolButtons)
        width += b.width;
    return QSize(width, kHeight);
}

void CToolBarWnd::RunCommand(UINT id)
{
    QWidget* frame = GetMainWindow();
    if (!frame)
        return;
    switch (id) {
    case ID_TOOL_SEARCH:
        PostMessage(frame, WM_COMMAND, ID_VIEW_SEARCH, 0);
        break;
    case ID_TOOL_PRINT:
        SendCommand(frame, ID_PRINT_DATA, 0);
        break;
    case ID_TOOL_MOBILE_SYNC:
        SendCommand(frame, ID_MOBILE_SYNC, 0);
        break;
    case ID_TOOL_OUTLOOK_IMPORT:
        // The entry point's return value is dropped.
        if (m_outlookImport)
            m_outlookImport();
        else
            SendCommand(frame, ID_OUTLOOK_IMPORT, 0);
        break;
    case ID_TOOL_ADDRESS:
        PostMessage(frame, WM_COMMAND, ID_VIEW_ADDRESS, 0);
        break;
    default:
        break;
    }
}

LRESULT CToolBarWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // A command id that no button has returns 0 without reaching the base handler.
        if (GetButton(LOWORD(wParam))) {
            RunCommand(LOWORD(wParam));
            return 1;
        }
        return 0;
    // The frame's colour changed: the button cells are chosen again for the new index.
    case UM_BGCOLOR_CHANGED:
        ApplySkin();
        update();
        return 1;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CToolBarWnd::OnTimer(UINT id)
{
    if (id != TIMER_TOOLBAR_HOVER)
        return;
    // The timer is stopped while this tick runs and re-armed at the end, even when the main window
    // is not active.
    KillTimer(TIMER_TOOLBAR_HOVER);
    QWidget* frame = GetMainWindow();
    if (frame && QApplication::activeWindow() == frame) {
        const QPoint cursor = mapFromGlobal(QCursor::pos());
        // Nothing is reset while the cursor is over the bar or this widget holds the mouse grab.
        if (!rect().contains(cursor) && QWidget::mouseGrabber() != this) {
            for (const auto& entry : m_buttons) {
                CSkinButtonItem* item = entry.second.get();
                if (!item->HitTest(cursor.x(), cursor.y()) && item->GetState() != CSkinButtonItem::StateNormal) {
                    item->SetState(CSkinButtonItem::StateNormal);
                    item->Redraw();
                }
            }
        }
    }
    SetTimer(TIMER_TOOLBAR_HOVER, kHoverMs);
}

void CToolBarWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    const int index = GetColorIndex();
    atlas.DrawTiled(painter, rect(),
                    QRect(CSkinContext::BarBackColumnX(index), CSkinContext::kToolBarBackY, kBackColumnWidth,
                          height()));
    // The pressed button is drawn last so it lies over its neighbours.
    for (const auto& entry : m_buttons)
        if (entry.first != m_pressedId)
            entry.second->Draw(&painter);
    if (CSkinButtonItem* pressed = GetButton(m_pressedId))
        pressed->Draw(&painter);
}

void CToolBarWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutButtons();
}

void CToolBarWnd::PressAt(const QPoint& pos)
{
    CSkinButtonItem* item = ButtonAt(pos);
    if (!item)
        return;
    item->SetState(CSkinButtonItem::StatePressed);
    // The old id is kept so that button can be reset after the click.
    const UINT previous = m_pressedId;
    m_pressedId = item->GetID();
    // The command runs on the press.
    item->Click(0);
    if (previous != m_pressedId) {
        if (CSkinButtonItem* old = GetButton(previous)) {
            old->SetState(CSkinButtonItem::StateNormal);
            old->Redraw();
        }
    }
    item->Redraw();
}

void CToolBarWnd::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        PressAt(event->position().toPoint());
}

void CToolBarWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click does not fire again.
    event->accept();
}

void CToolBarWnd::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // The last hovered button is reset on every move; the one under the cursor then regains its
    // hover look.
    if (CSkinButtonItem* hover = GetButton(m_hoverId)) {
        hover->SetState(CSkinButtonItem::StateNormal);
        hover->Redraw();
    }
    const QPoint pos = event->position().toPoint();
    CSkinButtonItem* item = ButtonAt(pos);
    if (!item)
        return;
    // States other than normal and pressed stay as they are.
    if (item->GetState() == CSkinButtonItem::StateNormal)
        item->SetState(CSkinButtonItem::StateHover);
    else if (item->GetState() == CSkinButtonItem::StatePressed)
        item->SetState(CSkinButtonItem::StatePressedHover);
    m_hoverId = item->GetID();
    item->Redraw();
}

void CToolBarWnd::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // m_hoverId keeps its value, so the next move resets that button again.
    if (CSkinButtonItem* hover = GetButton(m_hoverId)) {
        hover->SetState(CSkinButtonItem::StateNormal);
        hover->Redraw();
    }
}
