#pragma once
// The mapping between the planner's Google records and the provider's JSON:
// events, their reminders and repetition rule, and calendar-list entries.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QString>

class CGoogleAlarm;
class CGoogleInfo;
class CGoogleSchedule;
class CQDCalender;

// Kinds of the keys the pull gives rows that the provider sends no key for.
enum GoogleStableKeyKind : int {
    GoogleKeyMask = 0,            // exception row of an occurrence, by the occurrence's event id
    GoogleKeyEventReminders = 1,  // reminder set of an event, by the event id
    GoogleKeyCalendarReminders = 2, // default reminders of a calendar, by the calendar id
};
// A name-based key (36 upper-case characters) that is the same on every
// pull, so rewriting a row never leaves a copy behind.
QString GoogleStableKey(int kind, const QString& name);

class COleDateTime;

// Forms of an event body: a whole new event, or the fields the planner owns
// for a PATCH (what the provider holds besides them stays).
enum GoogleEventForm : int { GoogleEventInsert = 0, GoogleEventPatch = 1 };

// The event body of a schedule as UTF-8 bytes; empty for a deleted one.
QByteArray ToEventJson(const CGoogleSchedule& schedule);
// With the starts of the series' hidden occurrences (written as EXDATE
// lines) and the provider's own EXDATE and RDATE lines, kept as they are.
QByteArray ToEventJson(const CGoogleSchedule& schedule, int form, const QList<COleDateTime>& exceptions,
                       const QStringList& keptLines);
// Fills the schedule from one event; false (nothing changed) when it is not
// an event. calendar gives the default-reminder key (may be null).
bool FromEventJson(CGoogleSchedule& schedule, const QJsonObject& event, const CQDCalender* calendar);
bool FromEventJson(CGoogleSchedule& schedule, const QByteArray& text, const CQDCalender* calendar);

// The "recurrence" value (a JSON array of one rule), "" for no repetition.
QString BuildRecurrence(const CGoogleSchedule& schedule);
// The rule, then the kept EXDATE and RDATE lines, then an EXDATE line for
// each exception they do not name already.
QString BuildRecurrence(const CGoogleSchedule& schedule, const QList<COleDateTime>& exceptions,
                        const QStringList& keptLines);
// The rule text alone ("FREQ=...;..."), "" for no repetition.
QString BuildRecurrenceRule(const CGoogleSchedule& schedule);
// Reads the repetition from the "recurrence" array of an event.
void ParseRecurrence(CGoogleSchedule& schedule, const QJsonArray& recurrence);
// The occurrence starts (at +09:00) that the EXDATE lines of a "recurrence"
// array hide: UTC, floating and TZID date-times, and days (at the series'
// start time).
QList<COleDateTime> GoogleExceptionStarts(const CGoogleSchedule& schedule, const QJsonArray& recurrence);
// The provider's id of one occurrence of a series ("<series>_<UTC start>",
// or "<series>_<day>" for all-day series).
QString GoogleOccurrenceId(const QString& seriesId, const COleDateTime& occurrenceStart, bool allDay);
// The value of key in a rule ("FREQ=WEEKLY;BYDAY=MO" -> "WEEKLY"); "".
QString GetRuleValue(const QString& rule, const QString& key);
// The last day of a series that ends after count occurrences, expanded from
// the schedule's start with its own rule; null date when it cannot tell.
COleDateTime CountedSeriesEnd(const CGoogleSchedule& schedule, int count);

// Fills up to five slots from "overrides" or "defaultReminders" elements.
void ParseReminders(CGoogleAlarm& alarm, const QJsonArray& items);

// accessRole word to its code (CQDCalender::AccessRole).
int GoogleAccessRoleCode(const QString& word);
// Fills a calendar from one calendar-list entry of account.
void FromCalendarListEntry(CQDCalender& calendar, const QJsonObject& entry, const CGoogleInfo& account);
