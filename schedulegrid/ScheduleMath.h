#pragma once
// The grid's arithmetic that needs no window: slot counts, scrolling, the
// column titles and widths. Times are OLE dates compared to the second.
#include <QString>

#include "platform/OleDateTime.h"

namespace schedulegrid {

inline constexpr int kRowsPerColumn = 48;
inline constexpr int kRowHeight = 25;
inline constexpr int kHourHeight = 50;
inline constexpr int kHeaderHeight = 56;
inline constexpr int kTitleHeight = 30;
inline constexpr int kLabelWidth = 60;
inline constexpr int kScrollBarWidth = 17;
// The hour-label column and the scroll bar together.
inline constexpr int kFixedWidth = 77;
inline constexpr int kBodyHeight = kRowsPerColumn * kRowHeight; // 1200
inline constexpr int kWrapLimit = 1056;

// A date-time to whole seconds since the OLE epoch.
qint64 Seconds(double date);
bool SameSecond(double a, double b);

// The half-hour slots a span covers: a begin inside a half hour counts that
// half hour and moves to the next boundary, then every started half hour of
// the rest counts; at least 1. The rest is measured in whole minutes, days
// included.
int CountSlots(double begin, double end);

// The last row of the scroll range for a grid this high (never below 0).
int ScrollRangeMax(int gridHeight);
// The scroll position that shows row as the first visible one, or current
// for a row of 0 or less. Rows 1-48 are taken as given, higher rows wrap;
// the result lies within 0..rangeMax.
int ScrollPositionForRow(int row, int rangeMax, int current);

// Column width for a grid width: (width - 77) / columns.
int ColumnWidthFor(int gridWidth, int columns);

// "M/D(요일)".
QString ColumnTitle(const COleDateTime& date);

// The date at 00:00.
COleDateTime DateOnly(const COleDateTime& date);
// Day number of begin + minutes.
double DateAtMinutes(int day, int minutes);

// A date travels in a posted message as the bits of its double, taken when
// the message is posted.
quintptr DateBits(double date);
double DateFromBits(quintptr bits);

} // namespace schedulegrid
