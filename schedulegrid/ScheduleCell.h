#pragma once
// One half-hour slot of the grid: its rectangle in body coordinates, its
// times, its overlap group's lane count and the items that cover it (not
// owned).
#include <QMap>
#include <QRect>

class CSubCell;

class CScheduleCell
{
public:
    CScheduleCell() = default;
    CScheduleCell(int column, int row, int columnWidth, double columnDate);

    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    // Strictly inside, in body coordinates.
    bool Contains(int x, int y) const { return left < x && x < right && top < y && y < bottom; }

    int laneCount = 0;
    double begin = 0.0;
    double end = 0.0;
    // index -> item, in index order.
    QMap<int, CSubCell*> items;
};
