/*
 * Date and layout arithmetic for the grid. Dates are day numbers with fractional days, rounded to
 * whole seconds for comparisons and slot counts. The scroll and width helpers work in rows and
 * pixels from the shared constants. DateBits and DateFromBits carry a date's exact bits through an
 * integer.
 */
#include "schedulegrid/ScheduleMath.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace schedulegrid {

qint64 Seconds(double date)
{
    // Rounding makes dates a float error apart compare equal in SameSecond.
    return qint64(std::llround(date * 86400.0));
}

bool SameSecond(double a, double b)
{
    return Seconds(a) == Seconds(b);
}

int CountSlots(double begin, double end)
{
    const qint64 b0 = Seconds(begin);
    const qint64 e = Seconds(end);
    // Floors to midnight even for negative dates: -1.5 days, -129600 s, gives day -172800.
    const qint64 day = b0 >= 0 ? b0 / 86400 * 86400 : b0 - ((b0 % 86400) + 86400) % 86400;
    const qint64 secondOfDay = b0 - day;
    const int hour = int(secondOfDay / 3600);
    const int minute = int(secondOfDay / 60 % 60);
    int count = 0;
    qint64 b = b0;
    // A begin inside a half-hour counts that part and moves to the next boundary, so 9:10 to 10:00
    // gives 1 + 1 = 2.
    if (minute >= 1 && minute <= 29) {
        count = 1;
        b = day + hour * 3600 + 30 * 60;
    } else if (minute >= 31) {
        count = 1;
        // After 23:30 the boundary is 23:59, not midnight.
        b = hour == 23 ? day + 23 * 3600 + 59 * 60 : day + (hour + 1) * 3600;
    }
    if (b < e) {
        const qint64 m = (e - b) / 60;
        // Leftover minutes round up to a slot, and the result is at least 1 even when end is not
        // after begin.
        count += int(m / 30) + (m % 30 ? 1 : 0);
    }
    return std::max(count, 1);
}

int ScrollRangeMax(int gridHeight)
{
    return std::max(0, kRowsPerColumn - (gridHeight - kHeaderHeight) / kRowHeight);
}

int ScrollPositionForRow(int row, int rangeMax, int current)
{
    if (row <= 0)
        return current;
    // Rows beyond kRowsPerColumn wrap, while a row equal to it is kept.
    if (row > kRowsPerColumn)
        row %= kRowsPerColumn;
    const int visible = kRowsPerColumn - rangeMax;
    int pos = 0;
    if (row - visible > 0) {
        // The overflow rounds up to a multiple of 3, is capped, averaged with the visible rows and
        // snapped up to 3: visible 20, max 28, row 30 gives 12, then 22, then 24.
        pos = (row - visible) / 3 * 3 + ((row - visible) % 3 ? 3 : 0);
        pos = std::min(pos, rangeMax);
        pos = (visible + 2 * pos) / 2;
        pos = (pos + 2) / 3 * 3;
    }
    return std::clamp(pos, 0, rangeMax);
}

int ColumnWidthFor(int gridWidth, int columns)
{
    return (gridWidth - kFixedWidth) / std::max(columns, 1);
}

QString ColumnTitle(const COleDateTime& date)
{
    static const char16_t* const kDays[] = {u"일", u"월", u"화", u"수", u"목", u"금", u"토"};
    // The clamp keeps the table index in 1 to 7 whatever GetDayOfWeek returns.
    const int weekday = std::clamp(date.GetDayOfWeek(), 1, 7);
    return QStringLiteral("%1/%2(%3)")
        .arg(date.GetMonth())
        .arg(date.GetDay())
        .arg(QString::fromUtf16(kDays[weekday - 1]));
}

COleDateTime DateOnly(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return date;
    return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
}

double DateAtMinutes(int day, int minutes)
{
    // Day 45000 at 90 minutes gives 45000.0625.
    return double(day) + double(minutes) / 1440.0;
}

quintptr DateBits(double date)
{
    return quintptr(std::bit_cast<quint64>(date));
}

double DateFromBits(quintptr bits)
{
    return std::bit_cast<double>(quint64(bits));
}

} // namespace schedulegrid
