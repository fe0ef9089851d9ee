/*
 * Paints and drives the menu bar from a map of CSkinButtonItem objects keyed by id: five popup
 * buttons at fixed places and three window buttons measured from the client's right edge. Each has
 * a bar rectangle for drawing and a screen rectangle for hit tests. ItemAt serves every hit test
 * and re-runs RecalcLayout once the bar has moved on screen. CurrentId names the pressed or open
 * button, HotId the hovered one, and PopupOpen and MenuMode decide whether hovering may switch
 * popups. A 50 ms timer rechecks the cursor, and event filters on the frame and the open popup
 * track moves, resizes, state changes and Left/Right keys.
 */
#include "shell/MenuWnd.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "shell/AboutDlg.h"
#include "shell/SkinColorIndex.h"
#include "ui/MenuTable.h"
#include "ui/SkinButtonItem.h"

namespace {

// One popup button: where it sits in the band and its normal cell.
struct PopupButton
{
    UINT id;
    int x;
    int width;
    int cellX;       // colour index below 12
    int cellX2;      // from 12 on
    int cellY;
};

// Each popup button starts one pixel past the end of the one before: 20 + 57 = 77, so the next
// starts at 78; 136 + 82 = 218, so 219.
constexpr PopupButton kPopupButtons[] = {
    {10101, 20, 57, 0, 567, 1259},
    {10102, 78, 57, 0, 567, 1287},
    {10103, 136, 82, 0, 567, 1315},
    {10104, 219, 70, 230, 797, 1259},
    {10105, 290, 70, 0, 567, 1343},
};
constexpr int kPopupTop = 3;
constexpr int kPopupHeight = 26;

// The window buttons: drawn 14 x 14 at (client right - offset, 8); they take
// clicks over the whole band height below y 3.
struct WindowButton
{
    UINT id;
    int offset;
    int cellY;   // colour index below 12
    int cellY2;  // from 12 on
};

// Example: with clientRight 800 the buttons are drawn at x 758, 777 and 796, so each 14-pixel cell
// is followed by a 5-pixel gap.
constexpr WindowButton kWindowButtons[] = {
    {10106, 42, 118, 178},
    {10107, 23, 133, 193},
    {10108, 4, 148, 208},
};
constexpr int kWindowButtonSize = 14;
constexpr int kWindowButtonTop = 8;
constexpr int kWindowHitTop = 3;
// The restore image of 10107 (shown while the frame is maximised).
constexpr int kRestoreCellY = 163;
constexpr int kRestoreCellY2 = 223;

// Interval of the hover timer, which OnTimer rearms on every tick.
constexpr int kHoverMs = 50;
constexpr int kHtMenu = 5;
// The popups of the bar, in button order.
constexpr int kMenuResource = 128;

// Only 10101 to 10105 pass; the window buttons and 0 do not.
bool IsPopupId(UINT id)
{
    return id >= CMenuWnd::kFirstPopupId && id <= CMenuWnd::kLastPopupId;
}

} // namespace

CMenuWnd::CMenuWnd(QWidget* parent, UINT id)
    : QWidget(parent)
    , CMessageTarget(this)
{
    setObjectName(QStringLiteral("MenuWnd"));
    setProperty("ctrlId", id);
    setMouseTracking(true);
    // The popups exist before the items, and CreateItems starts the hover timer only after every
    // item is in Items.
    BuildMenu();
    CreateItems();
    // Watching the parent and, when it differs, its top-level window lets eventFilter re-lay out
    // on a resize or move of either and re-skin on a maximise change.
    if (parent)
        parent->installEventFilter(this);
    if (QWidget* frame = Frame(); frame && frame != parent)
        frame->installEventFilter(this);
    RecalcLayout();
}

CMenuWnd::~CMenuWnd()
{
    // The popups go first, so none reports back to a half-destroyed bar.
    for (QMenu*& menu : m_popups) {
        if (menu) {
            disconnect(menu, nullptr, this, nullptr);
            menu->removeEventFilter(this);
            delete menu;
            menu = nullptr;
        }
    }
    // DeleteItems stops the hover timer before clearing Items, so OnTimer cannot run against an
    // emptied map.
    DeleteItems();
}

void CMenuWnd::SetColorIndex(int index)
{
    m_colorIndex = CheckedColorIndex(index);
    ApplySkinCells();
    update();
}

int CMenuWnd::GetColorIndex() const
{
    // -1, the field's starting value, means no index was set, and the frame's index is used
    // instead.
    return m_colorIndex >= 0 ? m_colorIndex : FrameColorIndex();
}

void CMenuWnd::SetActiveViewSource(std::function<QObject*()> source)
{
    m_viewSource = std::move(source);
}

void CMenuWnd::BuildMenu()
{
    // One popup per popup button; a submenu that cannot be built leaves a null slot, and OpenPopup
    // then opens nothing for that button.
    for (int i = 0; i < 5; ++i) {
        QMenu* menu = CreateTableMenu(kMenuResource, i, this);
        if (!menu)
            continue;
        // A press outside the popup only closes it; it does not reach the
        // widget underneath (a press on the open popup's own button closes it).
        menu->setAttribute(Qt::WA_NoMouseReplay);
        connect(menu, &QMenu::triggered, this, [this](QAction* action) {
            // A zero command is dropped; the others are posted rather than sent, so the frame
            // handles them after this handler returns.
            const UINT command = MenuActionCommand(action);
            if (command)
                PostMessage(Frame(), WM_COMMAND, WPARAM(command), 0);
        });
        // m_switching is true only around the hide() calls in OpenPopup and SwitchToPopup, so
        // moving from one popup to another keeps PopupOpen and MenuMode set.
        connect(menu, &QMenu::aboutToHide, this, [this, menu] {
            // The filter is removed on every hide and OpenPopup installs it again, so only the
            // popup that is open is filtered.
            menu->removeEventFilter(this);
            if (m_openPopup == menu)
                m_openPopup = nullptr;
            // A popup that closes by itself (Escape, a click elsewhere, a
            // chosen command) ends the menu mode: hovering over the bar then
            // opens nothing until a button is pressed again.
            if (!m_switching)
                ClearMenuMode();
        });
        m_popups[size_t(i)] = menu;
    }
}

void CMenuWnd::CreateItems()
{
    for (const PopupButton& b : kPopupButtons) {
        auto item = std::make_unique<CSkinButtonItem>(this);
        item->SetID(b.id);
        // The bar draws the background column itself, in its own colour.
        item->SetBackground(FALSE);
        // std::map keeps the ids ascending, 10101 to 10108, which is the order ItemAt and OnTimer
        // walk the buttons and DrawButtons paints them.
        Items[b.id] = std::move(item);
    }
    for (const WindowButton& b : kWindowButtons) {
        auto item = std::make_unique<CSkinButtonItem>(this);
        item->SetID(b.id);
        Items[b.id] = std::move(item);
    }
    ApplySkinCells();
    StartHoverTimer(kHoverMs);
}

void CMenuWnd::DeleteItems()
{
    KillTimer(TIMER_MENU_HOVER);
    Items.clear();
}

void CMenuWnd::StartHoverTimer(UINT ms)
{
    SetTimer(TIMER_MENU_HOVER, ms);
}

QWidget* CMenuWnd::Frame() const
{
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void CMenuWnd::ApplySkinCells()
{
    const int index = GetColorIndex();
    const bool second = CSkinContext::IsSecondBlock(index);
    for (const PopupButton& b : kPopupButtons)
        Items[b.id]->SetSourceRects(QRect(second ? b.cellX2 : b.cellX, b.cellY, b.width, kPopupHeight));
    // Example: while the frame is maximised, 10107 takes row 163 (223 in the second block) and
    // shows the restore image; otherwise it keeps row 133 or 193 from the table.
    const bool maximized = Frame() && Frame()->isMaximized();
    for (const WindowButton& b : kWindowButtons) {
        int y = second ? b.cellY2 : b.cellY;
        if (b.id == kMaximizeId && maximized)
            y = second ? kRestoreCellY2 : kRestoreCellY;
        Items[b.id]->SetSourceRects(QRect(0, y, kWindowButtonSize, kWindowButtonSize));
    }
}

int CMenuWnd::RecalcLayout()
{
    QWidget* parent = parentWidget();
    // Without a parent there is nothing to lay out; the answer is still 1.
    if (!parent)
        return 1;
    // raise keeps the bar above the parent's other children, which share the band.
    setGeometry(0, 0, parent->width(), kBandHeight);
    raise();
    // The window buttons hang off the client area's right edge, as the
    // frame's own border leaves it.
    const int clientRight = parent->contentsRect().width();
    // The screen origin is kept so ItemAt can tell when the bar has moved and the screen
    // rectangles are stale.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    m_layoutOrigin = origin;
    for (const PopupButton& b : kPopupButtons) {
        // Example: 10103 covers bar x 136 to 217 and y 3 to 28; with the bar at screen (100, 50)
        // its screen rectangle starts at (236, 53).
        const QRect rect(b.x, kPopupTop, b.width, kPopupHeight);
        Items[b.id]->SetRect(rect);
        Items[b.id]->SetScreenRect(rect.translated(origin));
    }
    for (const WindowButton& b : kWindowButtons) {
        const int x = clientRight - b.offset;
        Items[b.id]->SetRect(QRect(x, kWindowButtonTop, kWindowButtonSize, kWindowButtonSize));
        // Clicks are taken on the drawn cell, over the band's height.
        const QRect hit(x, kWindowHitTop, kWindowButtonSize, kBandHeight - kWindowHitTop);
        // With kBandHeight 27 the hit rectangle spans y 3 to 26, taller than the 14-pixel cell
        // drawn from y 8.
        Items[b.id]->SetScreenRect(hit.translated(origin));
    }
    return 1;
}

CSkinButtonItem* CMenuWnd::ItemAt(const QPoint& globalPos)
{
    // The window may have moved since the last layout.
    if (mapToGlobal(QPoint(0, 0)) != m_layoutOrigin)
        RecalcLayout();
    // The first rectangle that contains the point wins, so ascending id order settles any overlap.
    for (const auto& entry : Items)
        if (entry.second->HitTestScreen(globalPos.x(), globalPos.y()))
            return entry.second.get();
    return nullptr;
}

void CMenuWnd::HotTrack(int x, int y)
{
    // Each call starts with nothing hot: the old hot item drops to normal, whatever its state,
    // before the item under the point is looked up.
    if (CSkinButtonItem* hot = GetItem(HotId)) {
        hot->SetState(CSkinButtonItem::StateNormal);
        hot->Redraw();
    }
    HotId = 0;
    CSkinButtonItem* item = ItemAt(QPoint(x, y));
    if (!item)
        return;
    // A normal item turns hover and a pressed one pressed-hover; any other state is kept, but the
    // item still becomes hot.
    if (item->GetState() == CSkinButtonItem::StateNormal)
        item->SetState(CSkinButtonItem::StateHover);
    else if (item->GetState() == CSkinButtonItem::StatePressed)
        item->SetState(CSkinButtonItem::StatePressedHover);
    HotId = item->GetID();
    item->Redraw();
}

int CMenuWnd::HitTestButtons(int x, int y)
{
    HotTrack(x, y);
    // ItemAt runs again after HotTrack, so the answer is 5 over any button and 0 elsewhere.
    return ItemAt(QPoint(x, y)) ? kHtMenu : 0;
}

BOOL CMenuWnd::ClickAtCursor(const QPoint& globalPos)
{
    CSkinButtonItem* item = ItemAt(globalPos);
    if (!item) {
        ClearMenuMode();
        return FALSE;
    }
    item->SetState(CSkinButtonItem::StatePressed);
    // The old CurrentId is kept so its button can drop back to normal once another button is
    // current.
    const UINT previous = CurrentId;
    CurrentId = item->GetID();
    item->Click(0);
    if (previous != CurrentId) {
        if (CSkinButtonItem* old = GetItem(previous)) {
            old->SetState(CSkinButtonItem::StateNormal);
            old->Redraw();
        }
    }
    item->Redraw();
    return TRUE;
}

BOOL CMenuWnd::ClickAtCursor()
{
    return ClickAtCursor(CCursorProvider::Current().Pos());
}

void CMenuWnd::ClearMenuMode()
{
    PopupOpen = FALSE;
    MenuMode = FALSE;
}

QRect CMenuWnd::ClampToVirtualScreen(const QRect& rect)
{
    // Only the left edge is corrected: a rectangle whose left edge is at -30 on a virtual desktop
    // starting at 0 moves 30 pixels right. The other sides are never changed, and without a
    // primary screen the rectangle comes back as it was.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return rect;
    const int left = screen->virtualGeometry().left();
    if (rect.left() < left)
        return rect.translated(left - rect.left(), 0);
    return rect;
}

UINT CMenuWnd::NeighbourPopup(UINT id, int step)
{
    if (!IsPopupId(id))
        return kFirstPopupId;
    // Only the sign of step counts, and zero moves right. Example: count is 5; from 10101 a step
    // of -1 adds 4 and gives 10105, and from 10105 a step of +1 gives (4 + 1) % 5 = 0, back to
    // 10101.
    const int count = kLastPopupId - kFirstPopupId + 1;
    const int index = (int(id - kFirstPopupId) + (step < 0 ? count - 1 : 1)) % count;
    return kFirstPopupId + UINT(index);
}

QMenu* CMenuWnd::GetPopupMenu(int submenu) const
{
    return (submenu >= 0 && submenu < 5) ? m_popups[size_t(submenu)] : nullptr;
}

QMenu* CMenuWnd::GetOpenPopup() const
{
    return m_openPopup;
}

CSkinButtonItem* CMenuWnd::GetItem(UINT id) const
{
    const auto it = Items.find(id);
    return it == Items.end() ? nullptr : it->second.get();
}

void CMenuWnd::OpenPopup(UINT id, int submenu)
{
    // The flags and CurrentId are set before the menu and item are checked, so they stay set even
    // when there is nothing to open.
    PopupOpen = TRUE;
    MenuMode = TRUE;
    const UINT previous = CurrentId;
    CurrentId = id;
    if (id == kFirstPopupId)
        HotId = id;

    QMenu* menu = GetPopupMenu(submenu);
    CSkinButtonItem* item = GetItem(id);
    if (!menu || !item)
        return;
    // The button shows its popup open, also when a key opened it.
    if (CSkinButtonItem* old = GetItem(previous); old && previous != id) {
        old->SetState(CSkinButtonItem::StateNormal);
        old->Redraw();
    }
    item->SetState(CSkinButtonItem::StatePressed);
    item->Redraw();

    // For 10102 every action is enabled again first, so grays from an earlier opening do not
    // linger. The view id then picks what to gray: view 3 grays 32781, views 6 to 9 gray 32778 to
    // 32781, and no view or any other id leaves all enabled.
    if (id == 10102) {
        for (QAction* action : menu->actions())
            action->setEnabled(true);
        QObject* view = (Frame() && m_viewSource) ? m_viewSource() : nullptr;
        if (view) {
            const LRESULT viewId = SendMessage(view, UM_GET_VIEW_ID, 0, 0);
            QList<UINT> grayed;
            if (viewId == 3)
                grayed = {32781};
            else if (viewId >= 6 && viewId <= 9)
                grayed = {32778, 32779, 32780, 32781};
            // Actions are matched by the command id kept in their data.
            for (QAction* action : menu->actions())
                if (grayed.contains(action->data().toUInt()))
                    action->setEnabled(false);
        }
    }

    if (id == 10105) {
        // The web-site entry leads nowhere while no address was given.
        for (QAction* action : menu->actions())
            if (action->data().toUInt() == ID_WEB_SITE)
                action->setEnabled(!CAboutDlg::MemberSiteAddress().isEmpty());
    }

    // A different popup that is still open is hidden with m_switching set, so its aboutToHide
    // leaves menu mode on.
    if (m_openPopup && m_openPopup != menu) {
        m_switching = true;
        m_openPopup->hide();
        m_switching = false;
    }
    // The popup opens right under its button, at the clamped screen rectangle's left and its top
    // plus 26.
    const QRect at = ClampToVirtualScreen(item->GetScreenRect());
    m_openPopup = menu;
    menu->installEventFilter(this);
    menu->popup(QPoint(at.left(), at.top() + kPopupHeight));
}

void CMenuWnd::SwitchToPopup(UINT id)
{
    if (!IsPopupId(id))
        return;
    if (CSkinButtonItem* old = GetItem(CurrentId); old && CurrentId != id) {
        old->SetState(CSkinButtonItem::StateNormal);
        old->Redraw();
    }
    if (CSkinButtonItem* item = GetItem(id)) {
        item->SetState(CSkinButtonItem::StatePressed);
        item->Redraw();
    }
    HotId = id;
    m_switching = true;
    if (m_openPopup)
        m_openPopup->hide();
    m_switching = false;
    // The submenu index follows from the id: 10104 opens submenu 3.
    OpenPopup(id, int(id - kFirstPopupId));
}

void CMenuWnd::OnMaxRestore()
{
    QWidget* frame = Frame();
    if (!frame)
        return;
    const bool second = CSkinContext::IsSecondBlock(GetColorIndex());
    CSkinButtonItem* item = GetItem(kMaximizeId);
    // The image set is the one for the state being entered: going back to normal shows row 133
    // (193), and going maximised shows the restore row 163 (223).
    if (frame->isMaximized()) {
        item->SetSourceRects(QRect(0, second ? 193 : 133, kWindowButtonSize, kWindowButtonSize));
        frame->showNormal();
    } else {
        item->SetSourceRects(QRect(0, second ? kRestoreCellY2 : kRestoreCellY, kWindowButtonSize,
                                   kWindowButtonSize));
        frame->showMaximized();
    }
    item->Redraw();
}

LRESULT CMenuWnd::OnCommand(UINT id)
{
    if (IsPopupId(id)) {
        OpenPopup(id, int(id - kFirstPopupId));
        return 1;
    }
    QWidget* frame = Frame();
    // The three window-button ids answer 1 even without a frame; every other id answers 0, and
    // OnMessage returns that as it is.
    switch (id) {
    case kMinimizeId:
        if (frame)
            frame->showMinimized();
        return 1;
    case kMaximizeId:
        OnMaxRestore();
        return 1;
    case kCloseId:
        if (frame)
            frame->close();
        return 1;
    }
    return 0;
}

LRESULT CMenuWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        // Only the low word of wParam is taken as the command id.
        return OnCommand(LOWORD(wParam));
    // The new colour is read through GetColorIndex, which follows the frame while no index was set
    // here.
    case UM_BGCOLOR_CHANGED:
        ApplySkinCells();
        update();
        return 1;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CMenuWnd::OnTimer(UINT id)
{
    if (id != TIMER_MENU_HOVER)
        return;
    // Each tick kills the timer on entry and rearms it at the end, on every path past the id
    // check.
    KillTimer(TIMER_MENU_HOVER);
    QWidget* frame = Frame();
    const CCursorProvider& cursorProvider = CCursorProvider::Current();
    // Hover work is done only while the frame is the active window and the bar does not hold the
    // mouse grab; otherwise the tick only rearms.
    if (frame && QApplication::activeWindow() == frame && cursorProvider.MouseGrabber() != this) {
        const QPoint cursor = cursorProvider.Pos();
        CSkinButtonItem* over = ItemAt(cursor);
        if (over) {
            const UINT overId = over->GetID();
            // Only the popup buttons switch popups, and only while one of
            // them is really open; the window buttons are out of reach while
            // a popup holds the mouse.
            const bool open = PopupOpen && m_openPopup && m_openPopup->isVisible();
            if (overId != CurrentId && open && IsPopupId(overId))
                SwitchToPopup(overId);
            // While menu mode lasts, resting on any button sets PopupOpen again. Menu mode is
            // cleared at the end of the tick only when PopupOpen is false.
            if (MenuMode)
                PopupOpen = TRUE;
        }
        // Every other button that is not normal drops back to normal, clearing looks the cursor
        // has left behind.
        for (const auto& entry : Items) {
            CSkinButtonItem* item = entry.second.get();
            if (item == over || item->GetState() == CSkinButtonItem::StateNormal)
                continue;
            // The button of the open popup keeps its look.
            if (m_openPopup && item->GetID() == CurrentId)
                continue;
            item->SetState(CSkinButtonItem::StateNormal);
            item->Redraw();
        }
        if (!PopupOpen)
            MenuMode = FALSE;
    }
    StartHoverTimer(kHoverMs);
}

bool CMenuWnd::eventFilter(QObject* watched, QEvent* event)
{
    // The open popup's events are consumed only for Left/Right keys and for mouse moves that reach
    // another popup button; everything else goes on to the menu.
    if (watched == m_openPopup) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Left || key == Qt::Key_Right) {
                SwitchToPopup(NeighbourPopup(CurrentId, key == Qt::Key_Left ? -1 : 1));
                return true;
            }
        } else if (event->type() == QEvent::MouseMove) {
            // An open popup receives the mouse events, so moves over the bar arrive here and are
            // hit-tested in screen coordinates.
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            CSkinButtonItem* item = ItemAt(global);
            if (item && IsPopupId(item->GetID()) && item->GetID() != CurrentId) {
                SwitchToPopup(item->GetID());
                return true;
            }
        }
        return false;
    }
    if (watched == parentWidget() || watched == Frame()) {
        switch (event->type()) {
        // A move of the parent or frame moves the bar's screen origin, so the screen rectangles
        // are rebuilt.
        case QEvent::Resize:
        case QEvent::Move:
            RecalcLayout();
            break;
        // A maximise or restore changes the cell of 10107 in ApplySkinCells.
        case QEvent::WindowStateChange:
            ApplySkinCells();
            update();
            break;
        default:
            break;
        }
    }
    // Events of the parent and frame are passed on, never consumed here.
    return QWidget::eventFilter(watched, event);
}

void CMenuWnd::DrawButtons(QPainter& painter)
{
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    const int index = GetColorIndex();
    auto draw = [&](const CSkinButtonItem& item) {
        // Popup buttons get the one-pixel background column stretched over their rectangle first,
        // since their items were set to draw no background.
        if (IsPopupId(item.GetID()))
            atlas.DrawStretched(painter, item.GetRect(),
                                QRect(CSkinContext::MenuBackColumnX(index), CSkinContext::kMenuBackColumnY, 1,
                                      item.GetRect().height()));
        item.Draw(&painter);
    };
    // The current button is painted last, so it lies on top wherever it overlaps another.
    for (const auto& entry : Items)
        if (entry.first != CurrentId)
            draw(*entry.second);
    if (CSkinButtonItem* current = GetItem(CurrentId))
        draw(*current);
}

void CMenuWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawButtons(painter);
}

void CMenuWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ClickAtCursor(event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    // Not on a button: the frame gets it (a caption drag).
    event->ignore();
}

void CMenuWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Double clicks take the same path as presses: on a button they press it, and elsewhere they
    // are ignored.
    if (event->button() == Qt::LeftButton && ClickAtCursor(event->globalPosition().toPoint())) {
        event->accept();
        return;
    }
    event->ignore();
}

void CMenuWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    HotTrack(global.x(), global.y());
    // The move is left unaccepted, so the parent sees it as well.
    event->ignore();
}

// INT_MIN / 2 is a point that none of the screen rectangles contain, so the old hot button drops
// back and nothing becomes hot.
void CMenuWnd::leaveEvent(QEvent* event)
{
    // Nothing is under the mouse any more.
    HotTrack(INT_MIN / 2, INT_MIN / 2);
    QWidget::leaveEvent(event);
}
