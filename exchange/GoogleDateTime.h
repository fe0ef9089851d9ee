#pragma once
// Date and date-time texts of the calendar provider.
//
// The planner keeps naive local clock times; what it sends carries one fixed
// offset label. Texts read with another offset (or "Z") are converted to the
// same instant at that offset, so a round trip never moves an event.
#include <QList>
#include <QString>

#include "platform/OleDateTime.h"

// The offset label every date-time sent to the provider carries, and its
// value in minutes east of UTC.
extern const char* const kGoogleZoneLabel;
constexpr int kGoogleZoneMinutes = 9 * 60;

// Modes of FormatGoogleDateTime.
enum GoogleTimeMode : int {
    GoogleTimePlain = 0,   // "YYYY-MM-DDTHH:MM:SS"
    GoogleTimeBasicUtc = 1,// "YYYYMMDDTHHMMSSZ" (the clock time as given)
    GoogleTimeZoned = 2,   // "YYYY-MM-DDTHH:MM:SS+09:00" (no label with noZone)
    GoogleTimeFraction = 3,// "YYYY-MM-DDTHH:MM:SS.000"
    GoogleTimeFraction2 = 4,
};

// date only: "YYYY-MM-DD"; with time, by mode (see GoogleTimeMode).
QString FormatGoogleDateTime(const COleDateTime& date, bool withTime, int mode = GoogleTimeZoned,
                             bool noZone = false);
// "YYYY-MM-DD", "YYYYMMDD", or a date-time in extended or basic form with an
// optional fraction and offset ("Z", "+HH:MM", "-HHMM"). A time with an
// offset other than +09:00 becomes the same instant at +09:00. Empty or
// unreadable text gives a null date (0.0, marked invalid when unreadable).
COleDateTime ParseGoogleDateTime(const QString& text);
// The IANA name of the zone the planner's clock times live in: the
// system's zone, "Asia/Seoul" when the system names none. The provider
// expands a series in this zone.
QString GoogleLocalTimeZoneId();
// A date-time of a recurrence line ("YYYYMMDDTHHMMSS" with "Z", or floating
// in the zone tzid when that names one) at +09:00; null date when
// unreadable.
COleDateTime ParseRecurrenceDateTime(const QString& value, const QString& tzid);
// The same clock time to the second (stored and computed dates differ in
// their last bits).
bool IsSameSecond(const COleDateTime& a, const COleDateTime& b);
// True when list holds a time the same to the second as t.
bool ContainsSameSecond(const QList<COleDateTime>& list, const COleDateTime& t);
// The UTC basic form ("YYYYMMDDTHHMMSSZ") of a clock time at +09:00.
QString FormatUtcBasic(const COleDateTime& local);
// True when the text carries no time part (an all-day "date").
bool IsGoogleDateOnly(const QString& text);
// The UNTIL value of a series ending on lastDay: that day at 23:59:59 +09:00
// in UTC basic form, or "YYYYMMDD" for all-day series.
QString FormatRecurrenceUntil(const COleDateTime& lastDay, bool allDay);
