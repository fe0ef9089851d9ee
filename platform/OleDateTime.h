#pragma once
// Date-time values as the planner stores and computes them: a point in time
// is the number of days since 1899-12-30 00:00 as a double (the OLE
// automation date the data files hold), a span is a number of days. Time is
// naive local time: no time zones, no daylight-saving shifts.
//
// The double of a date before 1899-12-30 keeps the OLE layout: its integer
// part is the (negative) day and its fraction is the time of day, added as a
// positive amount, so -1.25 is 1899-12-29 06:00. Arithmetic and comparison go
// through linear time (-1.25 is 0.75 days before 0.0), so -1.25 + 1 day is
// 0.25.
//
// Valid values lie between 0100-01-01 00:00:00 and 9999-12-31 23:59:59.
// Out-of-range fields or results give the status invalid, never an
// exception; an invalid or null value stays so through arithmetic. The
// broken-down fields (year ... second, weekday) are read after rounding the
// value to the nearest second.
#include <QString>

#include <QtGlobal>

class COleDateTimeSpan;

class COleDateTime
{
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;

    // 1899-12-30 00:00:00, valid.
    COleDateTime() = default;
    // The value as it stands; invalid when it is not a finite number inside
    // the valid range.
    COleDateTime(double dt);
    // Invalid when a field is out of range (year 100-9999, month 1-12, a day
    // of that month, hour 0-23, minute and second 0-59).
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    // "Now" from the installed clock (platform/Clock.h): local wall-clock time
    // to the whole second.
    static COleDateTime GetCurrentTime();

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }

    // 0 when set, 1 when a field is out of range (the value becomes invalid).
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    // The date at 00:00:00.
    int SetDate(int year, int month, int day);
    // That time of day on 1899-12-30 (the value's date part becomes 0).
    int SetTime(int hour, int minute, int second);

    // The fields of the value rounded to the nearest second; -1 when the value
    // is not valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday ... 7 = Saturday
    int GetDayOfYear() const; // 1 = 1 January

    operator double() const { return m_dt; }

    // Linear-time arithmetic. A result outside the valid range is invalid.
    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTimeSpan operator-(const COleDateTime& other) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span);
    COleDateTime& operator-=(const COleDateTimeSpan& span);

    // Equal: same status and same point in time. The order compares points in
    // linear time and is meant for valid values.
    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const { return !(*this == other); }
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const { return other < *this; }
    bool operator<=(const COleDateTime& other) const { return !(other < *this); }
    bool operator>=(const COleDateTime& other) const { return !(*this < other); }

    // strftime-like text in the C locale: %Y (year), %y (two digits), %m, %d,
    // %H, %I (12-hour), %M, %S (two digits each), %p (AM/PM), %% (a percent
    // sign); any other character is copied. The format is UTF-8. "" for a
    // value that is not valid.
    QString Format(const char* format) const;
};

class COleDateTimeSpan
{
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    double m_span = 0.0;
    DateTimeSpanStatus m_status = valid;

    COleDateTimeSpan(double days = 0.0);
    COleDateTimeSpan(long days, int hours, int minutes, int seconds);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);

    // The parts of the span rounded to the nearest second; each carries the
    // span's sign (-0.75 days is 0 days and -18 hours).
    long GetDays() const;
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;
    // The whole span in that unit, rounded to the second and then cut to a
    // whole number of units: 3 days 1 hour 5 minutes 12 seconds gives 3, 73,
    // 4385 and 263112.
    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;

    operator double() const { return m_span; }

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-() const;
    COleDateTimeSpan operator*(double factor) const;
    COleDateTimeSpan operator/(double divisor) const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other);
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other);

    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const { return !(*this == other); }
    bool operator<(const COleDateTimeSpan& other) const { return m_span < other.m_span; }
    bool operator>(const COleDateTimeSpan& other) const { return m_span > other.m_span; }
    bool operator<=(const COleDateTimeSpan& other) const { return m_span <= other.m_span; }
    bool operator>=(const COleDateTimeSpan& other) const { return m_span >= other.m_span; }

private:
    qint64 RoundedSeconds() const;
};

// The one place that rounds a value to the nearest whole second. Values are
// stored and compared in this form; an invalid or null value is returned as it
// is, and one that rounds past 9999-12-31 23:59:59 becomes invalid.
COleDateTime NormalizeToSeconds(const COleDateTime& value);

// The day of a value's date, counted from 1899-12-30, as the broken-down
// fields read it (after rounding to the nearest second): the difference of
// two such days is the number of calendar days between the dates. False for
// an invalid or null value.
bool DayOfDate(const COleDateTime& value, qint64& day);
