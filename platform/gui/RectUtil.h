#pragma once
// Rectangles given by their edges, as the look was drawn: left and top are
// inside, right and bottom are the first pixels outside. A QRect made by
// RectFromEdges(l, t, r, b) covers exactly the pixels x in [l, r), y in [t, b);
// EdgeRight / EdgeBottom give r and b back (QRect::right() and bottom() are
// one less). Layout code that speaks of "the bottom" of a line or a cell
// means EdgeBottom, and tests a point against such a rectangle with
// PointInRect, never with QRect::right() / bottom().
#include <QPoint>
#include <QRect>

inline QRect RectFromEdges(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

inline int EdgeRight(const QRect& rect)
{
    return rect.x() + rect.width();
}

inline int EdgeBottom(const QRect& rect)
{
    return rect.y() + rect.height();
}

// Whether the point lies inside: left <= x < right and top <= y < bottom.
// An empty or inverted rectangle holds no point.
inline bool PointInRect(const QRect& rect, const QPoint& point)
{
    return point.x() >= rect.x() && point.x() < EdgeRight(rect) && point.y() >= rect.y() &&
           point.y() < EdgeBottom(rect);
}
