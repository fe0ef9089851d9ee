#pragma once
// The screens the windows are placed on: each screen's geometry and its work
// area (the geometry less panels and docks). Code that fits windows to the
// screens asks this list, never QScreen directly, so tests can replace it.
#include <QList>
#include <QPoint>
#include <QRect>

#include "platform/WinTypes.h"

struct MonitorInfo
{
    QRect monitor;   // the screen's geometry, global coordinates
    QRect workArea;  // the usable part of it
    bool primary = false;
};

class CScreenList
{
public:
    virtual ~CScreenList();

    // Every screen, the primary one first. The system list reads
    // QGuiApplication::screens() on every call.
    virtual QList<MonitorInfo> Monitors() const;

    // The installed list (the system one until Install is called).
    static CScreenList& Current();
    // Installs list (not owned); nullptr puts the system list back.
    static void Install(CScreenList* list);
};

// A list that tests fill.
class CFakeScreenList : public CScreenList
{
public:
    QList<MonitorInfo> Monitors() const override { return m_monitors; }
    void SetMonitors(const QList<MonitorInfo>& monitors) { m_monitors = monitors; }
    // One primary screen with the given geometry and work area.
    void SetSingle(const QRect& monitor, const QRect& workArea)
    {
        m_monitors = {MonitorInfo{monitor, workArea, true}};
    }

private:
    QList<MonitorInfo> m_monitors;
};

// The primary screen of the installed list (an empty record when there is none).
MonitorInfo PrimaryMonitor();
// The work area of the screen that contains point, else of the screen nearest
// to it; empty when there is no screen.
QRect WorkAreaNearest(const QPoint& point);

// Moves rect (keeping its size) onto a screen of the installed list.
//  - With fewer than two screens the target is the primary work area; when it
//    is narrower than 600 or lower than 480 pixels the answer is FALSE.
//  - Otherwise the target is the work area of the first screen that contains
//    the rectangle's top-left corner, else its top-centre point, else the
//    point 10 pixels left of its right edge at its top; none: FALSE.
// The rectangle is moved down past the target's top, right past its left, up
// above its bottom and left inside its right, in that order (so a rectangle
// larger than the target ends at its bottom and right). On FALSE rect is left
// as it was.
BOOL FitRectToMonitors(QRect& rect);
