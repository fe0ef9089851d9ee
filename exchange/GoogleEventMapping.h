#pragma once
// The mapping between the planner's Google records and the provider's JSON:
// events, their reminders and repetition rule, and calendar-list entries.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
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

// The event body of a schedule as UTF-8 bytes; empty for a deleted one.
QByteArray ToEventJson(const CGoogleSchedule& schedule);
// Fills the schedule from one event; false (nothing changed) when it is not
// an event. calendar gives the default-reminder key (may be null).
bool FromEventJson(CGoogleSchedule& schedule, const QJsonObject& event, const CQDCalender* calendar);
bool FromEventJson(CGoogleSchedule& schedule, const QByteArray& text, const CQDCalender* calendar);

// The "recurrence" value (a JSON array of one rule), "" for no repetition.
QString BuildRecurrence(const CGoogleSchedule& schedule);
// The rule text alone ("FREQ=...;..."), "" for no repetition.
QString BuildRecurrenceRule(const CGoogleSchedule& schedule);
// Reads the repetition from the "recurrence" array of an event.
void ParseRecurrence(CGoogleSchedule& schedule, const QJsonArray& recurrence);
// The value of key in a rule ("FREQ=WEEKLY;BYDAY=MO" -> "WEEKLY"); "".
QString GetRuleValue(const QString& rule, const QString& key);
// The last day of a series that ends after count occurrences, expanded from
// the schedule's start with its own rule; null date when it cannot tell.
class COleDateTime;
COleDateTime CountedSeriesEnd(const CGoogleSchedule& schedule, int count);

// Fills up to five slots from "overrides" or "defaultReminders" elements.
void ParseReminders(CGoogleAlarm& alarm, const QJsonArray& items);

// accessRole word to its code (CQDCalender::AccessRole).
int GoogleAccessRoleCode(const QString& word);
// Fills a calendar from one calendar-list entry of account.
void FromCalendarListEntry(CQDCalender& calendar, const QJsonObject& entry, const CGoogleInfo& account);
