#pragma once
// One day cell of the mini calendar: its place in the grid, its date, its
// rectangle and the colours it is painted with.
#include <QColor>
#include <QPoint>
#include <QRect>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CQDCell
{
public:
    virtual ~CQDCell();

    int m_index = -1; // row-major position in the grid
    COleDateTime m_date;
    QRect m_rect;
    QColor m_textColor = QColor(165, 152, 137);
    QColor m_bkColor = QColor(Qt::white);

    BOOL IsSameDay(const COleDateTime& date) const;
    // 2 for a Sunday or a day the document reports as a day off, 1 for a
    // Saturday, 0 otherwise.
    int GetDayKind() const;
    BOOL IsToday() const;
    BOOL PtInRect(const QPoint& point) const { return m_rect.contains(point); }
};
