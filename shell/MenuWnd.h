#pragma once
// The menu bar of the main window: a child widget laid over the frame's
// caption band (the top 27 pixels of the frameless window) that paints eight
// windowless skin buttons: five popup buttons (10101-10105) that open the
// popups of menu 128, and the minimise, maximise/restore and close buttons
// (10106-10108) at the right end.
//
// The widget covers the whole band, but it only takes presses that land on
// a button: any other press or double click is ignored, so Qt hands it on to
// the frame (which moves the window by its caption). The frame repositions
// the bar with RecalcLayout after every size change.
//
// The popups are those of menu 128 in the menu table. A chosen popup command
// is posted to the frame (the bar's parent window) as WM_COMMAND. While a
// popup is open, Left and Right move to the neighbouring popup (wrapping) and
// moving the mouse onto another popup button switches to its popup. A popup
// that closes (Escape, a press elsewhere, a chosen command) ends the menu
// mode: until a button is pressed again, hovering opens nothing.
#include <QPointer>
#include <QRect>

#include <array>
#include <functional>
#include <map>
#include <memory>

#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CSkinButtonItem;
class QMenu;

class CMenuWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    // Height of the caption band the bar covers.
    static constexpr int kBandHeight = 27;
    enum { kFirstPopupId = 10101, kLastPopupId = 10105, kMinimizeId = 10106, kMaximizeId = 10107,
           kCloseId = 10108 };

    // parent: the main frame (any top-level widget in tests).
    explicit CMenuWnd(QWidget* parent, UINT id = 10100);
    ~CMenuWnd() override;

    // The frame's colour choice. Until one is set the bar follows the
    // installed skin context's frame index, else GetBGColorIndex; an index
    // outside 0-22 is replaced by GetBGColorIndex.
    void SetColorIndex(int index);
    int GetColorIndex() const;

    // Where the Tools popup asks for the current view id (UM_GET_VIEW_ID)
    // before it opens: returns the frame's active view or null. Unset or
    // null: nothing is grayed.
    void SetActiveViewSource(std::function<QObject*()> source);

    // Places the bar over the parent's caption band and sets every button's
    // rectangle (bar coordinates equal the frame's window coordinates) and
    // screen rectangle. Answers 1.
    int RecalcLayout();
    // Puts the skin cells for the colour choice on every button.
    void ApplySkinCells();

    // Hover tracking at a screen point (mouse moves over the band).
    void HotTrack(int x, int y);
    // As HotTrack; answers 5 (on a button) or 0.
    int HitTestButtons(int x, int y);
    // Presses the button under the screen point and posts its command to the
    // bar; FALSE (and menu mode ends) when no button is there.
    BOOL ClickAtCursor(const QPoint& globalPos);
    BOOL ClickAtCursor();  // at QCursor::pos()

    // Opens popup submenu (0-4) of menu 128 under button id (10101-10105).
    void OpenPopup(UINT id, int submenu);
    // 10107: toggles the frame between maximised and normal.
    void OnMaxRestore();
    // Clears the popup-tracking flags (the frame does on every button press
    // it sees).
    void ClearMenuMode();

    // Menu 128: the five popups in bar order (owned by the bar).
    QMenu* GetPopupMenu(int submenu) const;
    // The popup currently open, or null.
    QMenu* GetOpenPopup() const;

    CSkinButtonItem* GetItem(UINT id) const;
    UINT GetCurrentId() const { return CurrentId; }
    UINT GetHotId() const { return HotId; }
    BOOL IsPopupOpen() const { return PopupOpen; }
    BOOL IsMenuMode() const { return MenuMode; }

    // Where popups open: left-clamped to the virtual screen.
    static QRect ClampToVirtualScreen(const QRect& rect);
    // The neighbouring popup button of id (wrapping): step -1 left, +1 right.
    static UINT NeighbourPopup(UINT id, int step);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void CreateItems();
    void DeleteItems();
    void BuildMenu();
    void StartHoverTimer(UINT ms);
    void DrawButtons(QPainter& painter);
    CSkinButtonItem* ItemAt(const QPoint& globalPos);
    void SwitchToPopup(UINT id);
    QWidget* Frame() const;
    LRESULT OnCommand(UINT id);

    UINT CurrentId = 10101;
    UINT HotId = 10101;
    std::map<UINT, std::unique_ptr<CSkinButtonItem>> Items;
    BOOL PopupOpen = FALSE;
    BOOL MenuMode = FALSE;

    int m_colorIndex = -1;
    std::function<QObject*()> m_viewSource;
    std::array<QMenu*, 5> m_popups{};
    QPointer<QMenu> m_openPopup;
    bool m_switching = false;
    QPoint m_layoutOrigin;
};
