#pragma once
// A window-less skinned button that its owner draws and hit-tests itself
// (menu bar, pane headers). Four state cells lie side by side in the atlas:
// normal, hover, pressed (or open), pressed and hover.
#include <QPointer>
#include <QRect>

#include "platform/WinTypes.h"

class QPainter;
class QWidget;

class CSkinButtonItem
{
public:
    enum { StateNormal = 0, StateHover = 1, StatePressed = 2, StatePressedHover = 3 };

    explicit CSkinButtonItem(QWidget* owner);

    void SetID(UINT id) { ID = id; }
    UINT GetID() const { return ID; }
    void SetState(int state) { State = (state >= 0 && state < 4) ? state : StateNormal; }
    int GetState() const { return State; }
    void SetRect(const QRect& rect) { Rect = rect; }
    QRect GetRect() const { return Rect; }
    void SetScreenRect(const QRect& rect) { ScreenRect = rect; }
    QRect GetScreenRect() const { return ScreenRect; }
    void SetBackground(BOOL background) { Background = background; }
    void SetEnabled(BOOL enabled) { Enabled = enabled; }
    BOOL IsEnabled() const { return Enabled; }

    // The normal cell; the other states start one, two and three cell widths
    // to its right.
    void SetSourceRects(const QRect& normal);
    QRect GetSourceRect() const { return SourceRects[State]; }
    QRect GetSourceRect(int state) const { return SourceRects[state & 3]; }

    BOOL HitTest(int x, int y) const { return Rect.contains(x, y); }
    BOOL HitTestScreen(int x, int y) const { return ScreenRect.contains(x, y); }

    // Posts WM_COMMAND ((ID + offset) & 0xFFFF, lParam 0) to the owner.
    // Nothing when disabled: the answer is then 0.
    int Click(int offset);

    // Draws the button at Rect: the stretched background column first when
    // Background is set, then the state's cell. Nothing without a painter.
    void Draw(QPainter* painter) const;
    // Asks the owner to repaint the button's rectangle.
    void Redraw() const;

private:
    QPointer<QWidget> Owner;
    UINT ID = 0;
    int State = StateNormal;
    QRect Rect;
    QRect ScreenRect;
    QRect SourceRects[4];
    BOOL Enabled = TRUE;
    BOOL Background = FALSE;
};
