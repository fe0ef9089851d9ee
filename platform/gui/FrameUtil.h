#pragma once
// Window-level effects of the skinned windows: transparency, and moving or
// resizing a frameless window from its own caption band or sizing corner.
#include <QPoint>

#include <functional>

#include "platform/WinTypes.h"

class QWidget;

// The window alpha (0-255) for a transparency level in percent: levels
// below 1 count as 50, levels above 100 as 100; min(level, 100) * 255 / 100
// in integer arithmetic (0 -> 127, 150 -> 255).
int TransparencyAlpha(int level);

// Makes the window's top-level window translucent (setWindowOpacity with
// TransparencyAlpha(level) / 255) and repaints it. Nothing without a window
// or when skip is set (the "-T" switch). Returns the alpha set, or -1.
int ApplyWindowTransparency(int level, QWidget* window, BOOL skip);

// What a press on a frameless window starts.
enum class FramelessDrag
{
    Move,              // the caption band: the window follows the mouse
    ResizeBottomRight  // the sizing corner: the bottom-right corner follows it
};

// The one entry point by which a frameless window starts moving or resizing
// after a left press at globalPressPos. The window system is asked first
// (QWindow::startSystemMove, or startSystemResize(Qt::BottomEdge |
// Qt::RightEdge)); where it answers false (some X11 window managers, the
// offscreen platform) the window follows the mouse itself until the left
// button is released, never smaller than its minimum size.
void BeginFramelessDrag(QWidget* window, FramelessDrag action, const QPoint& globalPressPos);

// Tests see every call: the observer (when set) is called first with the
// window and the action; it returns true to stop the drag from starting.
using FramelessDragObserver = std::function<bool(QWidget* window, FramelessDrag action)>;
void SetFramelessDragObserver(FramelessDragObserver observer);
