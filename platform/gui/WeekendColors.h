#pragma once
// The colours of the weekend in the planner's calendars (the month grid's day
// numbers, the week and day grids' column titles, the date pickers' drop-down
// calendar): Sundays and days off red, Saturdays blue.
#include "platform/gui/ColorUtil.h"

inline constexpr COLORREF kSundayTextColor = MakeColorRef(250, 100, 60);
inline constexpr COLORREF kSaturdayTextColor = MakeColorRef(60, 100, 250);
