/*
 * Builds one half-hour slot's rectangle and day times from column and row.
 */
#include "schedulegrid/ScheduleCell.h"

#include "schedulegrid/ScheduleMath.h"

CScheduleCell::CScheduleCell(int column, int row, int columnWidth, double columnDate)
{
    using namespace schedulegrid;
    left = column * columnWidth + kLabelWidth + 1;
    right = left + columnWidth - 2;
    top = row * kRowHeight;
    bottom = top + kRowHeight;
    begin = DateAtMinutes(int(columnDate), row * 30);
    // Row 3 spans minutes 90 to 119, 1:30 to 1:59.
    end = DateAtMinutes(int(columnDate), row * 30 + 29);
}
