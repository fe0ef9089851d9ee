/*
 * Answers the screen queries from the installed CScreenList, or from a file-level system list that
 * reads QGuiApplication on every call when none is installed. The primary screen is listed first.
 * PrimaryMonitor, WorkAreaNearest and FitRectToMonitors each take one snapshot of
 * Current().Monitors() and work only on that copy.
 */
#include "platform/gui/ScreenList.h"

#include <QGuiApplication>
#include <QScreen>

#include <climits>

namespace {
CScreenList g_systemList;
// Not owned; Install(nullptr) sends Current() back to g_systemList.
CScreenList* g_installedScreens = nullptr;

// Squared distance from point to the nearest pixel of rect.
qint64 DistanceSquared(const QRect& rect, const QPoint& point)
{
    // QRect::right() is the last pixel inside, so a point in the last column gives 0; for a rect
    // of width 100 at x 0, x 105 gives 105 - 99 = 6.
    const qint64 dx = point.x() < rect.left() ? rect.left() - point.x()
                      : point.x() > rect.right() ? point.x() - rect.right() : 0;
    const qint64 dy = point.y() < rect.top() ? rect.top() - point.y()
                      : point.y() > rect.bottom() ? point.y() - rect.bottom() : 0;
    // Squared in qint64 so large global coordinates do not overflow int.
    return dx * dx + dy * dy;
}
} // namespace

CScreenList::~CScreenList() = default;

QList<MonitorInfo> CScreenList::Monitors() const
{
    QList<MonitorInfo> result;
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen no entry is marked primary.
    if (primary)
        result.append(MonitorInfo{primary->geometry(), primary->availableGeometry(), true});
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            result.append(MonitorInfo{screen->geometry(), screen->availableGeometry(), false});
    }
    return result;
}

CScreenList& CScreenList::Current()
{
    return g_installedScreens ? *g_installedScreens : g_systemList;
}

void CScreenList::Install(CScreenList* list)
{
    g_installedScreens = list;
}

MonitorInfo PrimaryMonitor()
{
    const QList<MonitorInfo> monitors = CScreenList::Current().Monitors();
    for (const MonitorInfo& m : monitors) {
        if (m.primary)
            return m;
    }
    // A list with no primary flag answers its first entry; an empty list answers a record with
    // null rectangles.
    return monitors.isEmpty() ? MonitorInfo{} : monitors.first();
}

QRect WorkAreaNearest(const QPoint& point)
{
    const QList<MonitorInfo> monitors = CScreenList::Current().Monitors();
    const MonitorInfo* best = nullptr;
    qint64 bestDistance = LLONG_MAX;
    for (const MonitorInfo& m : monitors) {
        const qint64 d = DistanceSquared(m.monitor, point);
        // Strictly less, so on a tie the earlier screen (the primary one first) wins; a screen
        // containing the point scores 0.
        if (d < bestDistance) {
            bestDistance = d;
            best = &m;
        }
    }
    return best ? best->workArea : QRect();
}

BOOL FitRectToMonitors(QRect& rect)
{
    const QList<MonitorInfo> monitors = CScreenList::Current().Monitors();
    QRect target;
    // This also covers zero screens: PrimaryMonitor's empty record is narrower than 600, so the
    // answer is FALSE.
    if (monitors.size() < 2) {
        target = PrimaryMonitor().workArea;
        if (target.width() < 600 || target.height() < 480)
            return FALSE;
    } else {
        // The probes a window's title bar is most likely to sit on.
        const QPoint probes[] = {rect.topLeft(), QPoint(rect.left() + rect.width() / 2, rect.top()),
                                 QPoint(rect.left() + rect.width() - 10, rect.top())};
        for (const QPoint& probe : probes) {
            for (const MonitorInfo& m : monitors) {
                if (m.monitor.contains(probe)) {
                    target = m.workArea;
                    break;
                }
            }
            if (!target.isNull())
                break;
        }
        if (target.isNull())
            return FALSE;
    }
    QRect moved = rect.normalized();
    if (moved.top() < target.top())
        moved.moveTop(target.top());
    if (moved.left() < target.left())
        moved.moveLeft(target.left());
    // The bottom goes to the target's last row, so a rectangle 800 high on a 768-high target at y
    // 0 ends with its top at -32.
    if (moved.bottom() > target.bottom())
        moved.moveBottom(target.bottom());
    if (moved.right() > target.right())
        moved.moveRight(target.right());
    rect = moved;
    return TRUE;
}
