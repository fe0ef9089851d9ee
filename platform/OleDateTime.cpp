/*
 * Implements the OLE date value and its span on a linear day count, which ToLinear and FromLinear
 * translate to and from the stored double. The stored double carries the time of day of negative
 * values with the sign of the day, and day 0 is 1899-12-30. Every field read and every
 * construction passes through whole seconds: ToSeconds rounds and range-checks, FromSeconds
 * rebuilds the double, and the civil-date helpers map day numbers to and from year, month and day.
 * Status is valid, null or invalid, and in arithmetic invalid wins over null.
 */
#include "platform/OleDateTime.h"

#include "platform/Clock.h"
#include "platform/FloorDiv.h"

#include <cmath>

namespace {

constexpr qint64 kSecondsPerDay = 86400;
// Day numbers of 0100-01-01 and 9999-12-31.
constexpr qint64 kMinDay = -657434;
constexpr qint64 kMaxDay = 2958465;
constexpr qint64 kMinSeconds = kMinDay * kSecondsPerDay;
// The last second of 9999-12-31, 23:59:59.
constexpr qint64 kMaxSeconds = (kMaxDay + 1) * kSecondsPerDay - 1;
// The day number of 1970-01-01, where the civil-date conversion counts from.
constexpr qint64 kUnixEpochDay = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12).
qint64 DaysFromCivil(qint64 y, int m, int d)
{
    // Counts years from March so that the leap day falls at the end of the year. For 1970-01-01:
    // y=1969, era=4, yoe=369, doy=306, doe=135080, and 4*146097+135080-719468 gives 0.
    y -= m <= 2;
    // Rounds the 400-year era toward minus infinity for years before 0, where plain division would
    // truncate toward zero.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(qint64 z, int& year, int& month, int& day)
{
    z += 719468;
    // The reverse of DaysFromCivil: the day count is split into 146097-day eras, then into year of
    // era, March-based day of year and month, and years are moved back to January.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool IsLeap(int y)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int MonthLength(int y, int m)
{
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1-12, since it indexes the table.
    return m == 2 && IsLeap(y) ? 29 : kLengths[m - 1];
}

// The OLE double as linear days: for negative values the fraction counts
// forward from the start of the (negative) day.
double ToLinear(double dt)
{
    if (dt >= 0.0)
        return dt;
    // Example: -1.25 (1899-12-29 06:00) has whole day -1 and part -0.25, which gives linear -0.75,
    // that is day -1 plus a quarter.
    const double day = std::trunc(dt);
    return day - (dt - day);
}

double FromLinear(double linear)
{
    if (linear >= 0.0)
        return linear;
    // The inverse: -0.75 floors to -1 with fraction 0.25 and gives -1.25. A whole negative day
    // such as -2.0 stays -2.0, because there is no fraction to move.
    const double day = std::floor(linear);
    const double fraction = linear - day;
    return fraction == 0.0 ? day : day - fraction;
}

// The value rounded to whole seconds since 1899-12-30 00:00:00; false when
// it is not a finite number or rounds outside the valid range.
bool ToSeconds(double dt, qint64& seconds)
{
    const double linear = ToLinear(dt);
    // The coarse day bounds keep the product below from overflowing llround; the exact limits are
    // checked on the rounded seconds.
    if (!std::isfinite(linear) || linear < double(kMinDay) - 1.0 || linear > double(kMaxDay) + 2.0)
        return false;
    seconds = std::llround(linear * double(kSecondsPerDay));
    return seconds >= kMinSeconds && seconds <= kMaxSeconds;
}

double FromSeconds(qint64 seconds)
{
    // Floor division keeps the time of day in 0-86399 for negative counts. For example, -64800
    // seconds gives day -1 and fraction 0.25, rebuilt as -1.25.
    const qint64 day = FloorDiv(seconds, kSecondsPerDay);
    const double fraction = double(seconds - day * kSecondsPerDay) / double(kSecondsPerDay);
    return day >= 0 ? double(day) + fraction : double(day) - fraction;
}

struct Fields
{
    // -1 in every field marks a value that is not valid.
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    int dayOfWeek = -1, dayOfYear = -1;
};

// The day number and the second of that day of a valid value, to the
// nearest second; false when the value is not valid. Each field getter takes
// only what it needs from here: repetition and grid code read single fields
// of many values.
bool DayAndTime(const COleDateTime& value, qint64& day, int& timeOfDay)
{
    qint64 seconds = 0;
    if (value.m_status != COleDateTime::valid || !ToSeconds(value.m_dt, seconds))
        return false;
    // day counts from 1899-12-30, and timeOfDay is 0-86399. Because seconds were rounded first,
    // 23:59:59.6 reads as 00:00:00 of the next day.
    day = FloorDiv(seconds, kSecondsPerDay);
    timeOfDay = int(seconds - day * kSecondsPerDay);
    return true;
}

struct CivilDate
{
    int year = -1, month = -1, day = -1;
};

CivilDate DateOf(const COleDateTime& value)
{
    CivilDate d;
    qint64 day = 0;
    int timeOfDay = 0;
    if (DayAndTime(value, day, timeOfDay))
        CivilFromDays(day - kUnixEpochDay, d.year, d.month, d.day);
    return d;
}

int TimeOfDay(const COleDateTime& value)
{
    qint64 day = 0;
    int timeOfDay = 0;
    return DayAndTime(value, day, timeOfDay) ? timeOfDay : -1;
}

Fields Breakdown(const COleDateTime& value)
{
    Fields f;
    qint64 day = 0;
    int timeOfDay = 0;
    if (!DayAndTime(value, day, timeOfDay))
        return f;
    CivilFromDays(day - kUnixEpochDay, f.year, f.month, f.day);
    f.hour = timeOfDay / 3600;
    f.minute = timeOfDay / 60 % 60;
    // Example: timeOfDay 45296 gives 12:34:56.
    f.second = timeOfDay % 60;
    // 1899-12-30 (day 0) was a Saturday.
    f.dayOfWeek = int((day + 6) % 7 + 7) % 7 + 1;
    // Days since January 1 of the same year, plus one, so January 1 is 1.
    f.dayOfYear = int(day - kUnixEpochDay - DaysFromCivil(f.year, 1, 1)) + 1;
    return f;
}

bool FieldsInRange(int year, int month, int day, int hour, int minute, int second)
{
    // Only the years 100-9999 are accepted, and day is checked against the real month length, so
    // February 29 passes only in leap years.
    return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
        && day <= MonthLength(year, month) && hour >= 0 && hour <= 23 && minute >= 0
        && minute <= 59 && second >= 0 && second <= 59;
}

COleDateTime InvalidValue()
{
    COleDateTime value;
    value.m_status = COleDateTime::invalid;
    return value;
}

// The status that arithmetic on two operands yields: invalid wins over null.
template <typename A, typename B>
int CombinedStatus(A a, B b)
{
    // The operands may be different status enums, so they are compared as ints; the enums are
    // assumed to share the same numbers.
    if (int(a) == COleDateTime::invalid || int(b) == COleDateTime::invalid)
        return COleDateTime::invalid;
    if (int(a) == COleDateTime::null || int(b) == COleDateTime::null)
        return COleDateTime::null;
    return COleDateTime::valid;
}

void AppendNumber(QString& out, int value, int width)
{
    // Pads with leading zeros to width; wider numbers are kept whole.
    out += QString::number(value).rightJustified(width, u'0');
}

} // namespace

// --- COleDateTime ---------------------------------------------------------

COleDateTime::COleDateTime(double dt)
    : m_dt(dt)
{
    qint64 seconds = 0;
    // Non-finite or out-of-range values keep their double but become invalid.
    if (!ToSeconds(dt, seconds))
        m_status = invalid;
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime COleDateTime::GetCurrentTime()
{
    return CClock::Current().Now();
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // On failure the value is reset to 0.0 and marked invalid, and the call returns 1; on success
    // it returns 0.
    if (!FieldsInRange(year, month, day, hour, minute, second)) {
        m_dt = 0.0;
        m_status = invalid;
        return 1;
    }
    const qint64 dayNumber = DaysFromCivil(year, month, day) + kUnixEpochDay;
    // Going through seconds gives negative dates the same layout as the double constructor and
    // ToSeconds expect.
    m_dt = FromSeconds(dayNumber * kSecondsPerDay + hour * 3600 + minute * 60 + second);
    m_status = valid;
    return 0;
}

int COleDateTime::SetDate(int year, int month, int day)
{
    return SetDateTime(year, month, day, 0, 0, 0);
}

int COleDateTime::SetTime(int hour, int minute, int second)
{
    // 1899-12-30 is day 0, so the stored value is the time of day alone.
    return SetDateTime(1899, 12, 30, hour, minute, second);
}

int COleDateTime::GetYear() const { return DateOf(*this).year; }
int COleDateTime::GetMonth() const { return DateOf(*this).month; }
int COleDateTime::GetDay() const { return DateOf(*this).day; }
int COleDateTime::GetHour() const
{
    // -1 for a value that is not valid, the same as the date getters.
    const int t = TimeOfDay(*this);
    return t < 0 ? -1 : t / 3600;
}
int COleDateTime::GetMinute() const
{
    const int t = TimeOfDay(*this);
    return t < 0 ? -1 : t / 60 % 60;
}
int COleDateTime::GetSecond() const
{
    const int t = TimeOfDay(*this);
    return t < 0 ? -1 : t % 60;
}
// Both need the day number, so each call goes through the full breakdown.
int COleDateTime::GetDayOfWeek() const { return Breakdown(*this).dayOfWeek; }
int COleDateTime::GetDayOfYear() const { return Breakdown(*this).dayOfYear; }

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const
{
    const int status = CombinedStatus(m_status, span.m_status);
    if (status != valid) {
        COleDateTime result;
        result.m_status = DateTimeStatus(status);
        return result;
    }
    // The double constructor turns a result outside the range into invalid.
    return COleDateTime(FromLinear(ToLinear(m_dt) + span.m_span));
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const
{
    return *this + (-span);
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const
{
    COleDateTimeSpan result;
    const int status = CombinedStatus(m_status, other.m_status);
    if (status != valid) {
        result.m_status = COleDateTimeSpan::DateTimeSpanStatus(status);
        return result;
    }
    // Subtracting linear values gives the real distance even when one or both dates are before
    // 1899-12-30.
    result.m_span = ToLinear(m_dt) - ToLinear(other.m_dt);
    return result;
}

COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span)
{
    *this = *this + span;
    return *this;
}

COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span)
{
    *this = *this - span;
    return *this;
}

bool COleDateTime::operator==(const COleDateTime& other) const
{
    return m_status == other.m_status && ToLinear(m_dt) == ToLinear(other.m_dt);
}

bool COleDateTime::operator<(const COleDateTime& other) const
{
    // Linear values order negative dates by time; the raw doubles would put -1.25 before -1.75 the
    // wrong way round.
    return ToLinear(m_dt) < ToLinear(other.m_dt);
}

QString COleDateTime::Format(const char* format) const
{
    const Fields f = Breakdown(*this);
    // An invalid or null value, or a null format, gives an empty string.
    if (f.year < 0 || !format)
        return QString();
    const QString pattern = QString::fromUtf8(format);
    QString out;
    out.reserve(pattern.size() + 16);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // A lone % at the end is copied as it is.
        if (c != u'%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const QChar conv = pattern.at(++i);
        switch (conv.unicode()) {
        // %Y has width 1, so the year is not padded.
        case 'Y': AppendNumber(out, f.year, 1); break;
        case 'y': AppendNumber(out, f.year % 100, 2); break;
        case 'm': AppendNumber(out, f.month, 2); break;
        case 'd': AppendNumber(out, f.day, 2); break;
        case 'H': AppendNumber(out, f.hour, 2); break;
        // 12-hour clock: hours 0 and 12 both print as 12.
        case 'I': AppendNumber(out, f.hour % 12 == 0 ? 12 : f.hour % 12, 2); break;
        case 'M': AppendNumber(out, f.minute, 2); break;
        case 'S': AppendNumber(out, f.second, 2); break;
        case 'p': out += f.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); break;
        case '%': out += u'%'; break;
        default:
            // An unknown conversion is kept literally, % and all.
            out += c;
            out += conv;
            break;
        }
    }
    return out;
}

// --- COleDateTimeSpan -----------------------------------------------------

COleDateTimeSpan::COleDateTimeSpan(double days)
    : m_span(days)
    , m_status(std::isfinite(days) ? valid : invalid)
{
}

COleDateTimeSpan::COleDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    // Each part is turned into a fraction of a day and summed, so the parts may carry mixed signs
    // or overflow their usual ranges; for example, 0 days and 36 hours is 1.5 days.
    m_span = double(days) + double(hours) / 24.0 + double(minutes) / 1440.0
        + double(seconds) / double(kSecondsPerDay);
    m_status = valid;
}

qint64 COleDateTimeSpan::RoundedSeconds() const
{
    // Invalid spans read as 0. The bound of 1e12 days keeps the product in seconds far below the
    // qint64 limit.
    if (m_status != valid || !std::isfinite(m_span) || std::fabs(m_span) > 1e12)
        return 0;
    return std::llround(m_span * double(kSecondsPerDay));
}

long COleDateTimeSpan::GetDays() const { return long(RoundedSeconds() / kSecondsPerDay); }
// Integer division truncates toward zero, so a span of -1.5 days reads as -1 day and -12 hours.
int COleDateTimeSpan::GetHours() const { return int(RoundedSeconds() / 3600 % 24); }
int COleDateTimeSpan::GetMinutes() const { return int(RoundedSeconds() / 60 % 60); }
int COleDateTimeSpan::GetSeconds() const { return int(RoundedSeconds() % 60); }
double COleDateTimeSpan::GetTotalDays() const { return double(RoundedSeconds() / kSecondsPerDay); }
// Totals are whole units, because the division is done on integers before the conversion to
// double: 90 minutes gives a total of 1 hour.
double COleDateTimeSpan::GetTotalHours() const { return double(RoundedSeconds() / 3600); }
double COleDateTimeSpan::GetTotalMinutes() const { return double(RoundedSeconds() / 60); }
double COleDateTimeSpan::GetTotalSeconds() const { return double(RoundedSeconds()); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& other) const
{
    const int status = CombinedStatus(m_status, other.m_status);
    if (status != valid) {
        COleDateTimeSpan result;
        result.m_status = DateTimeSpanStatus(status);
        return result;
    }
    // The constructor marks a sum that overflows to infinity as invalid.
    return COleDateTimeSpan(m_span + other.m_span);
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& other) const
{
    return *this + (-other);
}

COleDateTimeSpan COleDateTimeSpan::operator-() const
{
    COleDateTimeSpan result(-m_span);
    result.m_status = m_status;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator*(double factor) const
{
    COleDateTimeSpan result(m_span * factor);
    if (m_status != valid)
        result.m_status = m_status;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator/(double divisor) const
{
    // Division by zero gives infinity or NaN, which the constructor marks invalid. A non-valid
    // operand then passes its own status on.
    COleDateTimeSpan result(m_span / divisor);
    if (m_status != valid)
        result.m_status = m_status;
    return result;
}

COleDateTimeSpan& COleDateTimeSpan::operator+=(const COleDateTimeSpan& other)
{
    *this = *this + other;
    return *this;
}

COleDateTimeSpan& COleDateTimeSpan::operator-=(const COleDateTimeSpan& other)
{
    *this = *this - other;
    return *this;
}

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& other) const
{
    return m_status == other.m_status && m_span == other.m_span;
}

// --- normalisation --------------------------------------------------------

COleDateTime NormalizeToSeconds(const COleDateTime& value)
{
    // Null and invalid values come back unchanged.
    if (value.m_status != COleDateTime::valid)
        return value;
    qint64 seconds = 0;
    if (!ToSeconds(value.m_dt, seconds))
        return InvalidValue();
    // Rounds to the nearest whole second, through the same seconds that every field getter uses.
    return COleDateTime(FromSeconds(seconds));
}

// The day number from 1899-12-30, after rounding to the second. It returns false when the value is
// not valid.
bool DayOfDate(const COleDateTime& value, qint64& day)
{
    int timeOfDay = 0;
    return DayAndTime(value, day, timeOfDay);
}
