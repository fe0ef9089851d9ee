/*
 * Turns iCalendar bytes into Outlook-shaped items of one type: appointments from VEVENT, tasks
 * from VTODO, notes from VJOURNAL. Read first brings the bytes to UTF-8 and refuses text whose
 * logical lines or component nesting exceed fixed limits, before libical parses it. It then
 * gathers every VCALENDAR under the root and lists the wanted components before converting any.
 * Events get local start, end, duration, a reminder and an Outlook recurrence pattern. Changed
 * occurrences and series repeating within a day are left out. Missing timestamps fall back to the
 * import start given at construction, and each Read resets the error text and skipped count.
 */
#include "exchange/ICalendarReader.h"

#include <QRegularExpression>

#include <libical/ical.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "exchange/CountedSeries.h"
#include "exchange/ExportText.h"

namespace {

// Outlook's own limit on a counted series; a longer one reads as endless,
// so the iterator never runs long.
constexpr int kMaxCount = 999;

// Deepest component nesting a file may have (calendar, event, alarm need
// three) and longest logical line: libical frees a tree recursively and
// reads a long line in quadratic time, so files beyond these never reach it.
constexpr int kMaxIcsNesting = 8;
// 1 MiB per logical line, counted after unfolding.
constexpr qsizetype kMaxIcsLine = 1024 * 1024;

// One pass over the text as libical will see it (up to the first NUL):
// logical lines (a line starting with a blank or tab continues the one
// before) no longer than kMaxIcsLine, BEGIN/END nesting no deeper than
// kMaxIcsNesting. Empty when the text is acceptable, else the cause.
QString IcsShapeProblem(const QByteArray& bytes)
{
    // Stops at the first NUL, where libical's string parser also stops.
    const qsizetype size = qstrnlen(bytes.constData(), size_t(bytes.size()));
    const char* text = bytes.constData();
    int depth = 0;
    qsizetype lineLength = 0;
    // The first six bytes of the current logical line: enough to test "BEGIN:" and "END:"
    // case-insensitively.
    char head[6] = {};
    qsizetype headLength = 0;
    // Closes the current logical line: adjusts depth from its head, resets the counters and
    // reports whether depth is still within the limit. It runs at each non-folded line (closing
    // the one before) and once after the loop. For the first line it sees an empty head and only
    // resets.
    auto endLine = [&]() -> bool {
        if (headLength >= 6 && qstrnicmp(head, "BEGIN:", 6) == 0)
            ++depth;
        else if (headLength >= 4 && qstrnicmp(head, "END:", 4) == 0 && depth > 0)
            --depth;
        lineLength = 0;
        headLength = 0;
        // Example: the ninth nested BEGIN raises depth to 9, which exceeds 8 and refuses the text.
        return depth <= kMaxIcsNesting;
    };
    qsizetype pos = 0;
    // The first line is never a continuation, even if it starts with a blank.
    bool first = true;
    while (pos < size) {
        // Lines split on LF and a trailing CR is dropped, so LF and CR LF files read alike.
        const char* nl = static_cast<const char*>(memchr(text + pos, '\n', size_t(size - pos)));
        qsizetype end = nl ? qsizetype(nl - text) : size;
        qsizetype from = pos;
        // After a last line without LF, pos becomes size + 1 and the loop ends.
        pos = end + 1;
        if (end > from && text[end - 1] == '\r')
            --end;
        const bool folded = !first && end > from && (text[from] == ' ' || text[from] == '\t');
        first = false;
        if (folded) {
            // The fold blank is not counted. The piece is appended to the previous logical line's
            // length and head.
            ++from;
        } else if (!endLine()) {
            return QStringLiteral("components nested deeper than %1").arg(kMaxIcsNesting);
        }
        // The head fills across folds up to six bytes, so "BEG" folded onto "IN:" still counts as
        // BEGIN.
        for (qsizetype i = from; i < end && headLength < 6; ++i)
            head[headLength++] = text[i];
        lineLength += end - from;
        if (lineLength > kMaxIcsLine)
            return QStringLiteral("a line longer than %1 bytes").arg(kMaxIcsLine);
    }
    // Closes the last logical line, which has no following line to do it.
    if (!endLine())
        return QStringLiteral("components nested deeper than %1").arg(kMaxIcsNesting);
    return QString();
}

struct ComponentFree {
    // Lets the unique_ptr in Read free the parsed tree on every return path.
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};

// Line breaks of every form become CR LF, as Outlook gives texts.
QString WithCrLf(const char* utf8)
{
    // An absent text (null) becomes empty.
    if (!utf8)
        return QString();
    QString text = QString::fromUtf8(utf8);
    // The order matters: CR LF becomes LF first, then lone CR, and finally every LF becomes CR LF.
    // Example: "a\r\nb\rc" gives "a\r\nb\r\nc" rather than a doubled break.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

COleDateTime Invalid()
{
    COleDateTime t;
    // Callers read the invalid status as "absent".
    t.SetStatus(COleDateTime::invalid);
    return t;
}

bool UsableTime(const icaltimetype& t)
{
    // Refuses null times, years outside 100..9999 and days that do not exist. A date-only value
    // needs no clock check.
    if (icaltime_is_null_time(t) || t.year < 100 || t.year > 9999 || !IsValidDay(t.year, t.month, t.day))
        return false;
    // A second of 60 passes; the conversions clamp it to 59.
    return t.is_date || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second < 61);
}

// The computer's local time of t: dates and floating times as written, UTC
// and zoned times converted.
COleDateTime ToLocal(icaltimetype t)
{
    // A date becomes local midnight of that day.
    if (t.is_date)
        return COleDateTime(t.year, t.month, t.day, 0, 0, 0);
    if (!t.zone)
        return COleDateTime(t.year, t.month, t.day, t.hour, t.minute, qMin(t.second, 59));
    // Converted through time_t and the process's local zone. If localtime_r fails, the wall time
    // is kept as written.
    const time_t utc = icaltime_as_timet_with_zone(t, t.zone);
    struct tm local = {};
    if (!localtime_r(&utc, &local))
        return COleDateTime(t.year, t.month, t.day, t.hour, t.minute, qMin(t.second, 59));
    return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        qMin(local.tm_sec, 59));
}

COleDateTime DateOnly(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

// A time property of c in local time, or invalid when absent or unusable.
COleDateTime PropertyTime(icalcomponent* c, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p)
        return Invalid();
    // Reading with the component lets a TZID parameter resolve against the calendar's own zones.
    icaltimetype t = icalproperty_get_datetime_with_component(p, c);
    if (!UsableTime(t))
        return Invalid();
    return ToLocal(t);
}

// CREATED and LAST-MODIFIED, each standing in DTSTAMP, then the import's
// start when missing.
void ReadTimes(icalcomponent* c, const COleDateTime& importStart, COleDateTime& created, COleDateTime& modified)
{
    // Each of CREATED and LAST-MODIFIED falls back to DTSTAMP, which itself falls back to the
    // import start.
    COleDateTime stamp = PropertyTime(c, ICAL_DTSTAMP_PROPERTY);
    if (stamp.GetStatus() != COleDateTime::valid)
        stamp = importStart;
    created = PropertyTime(c, ICAL_CREATED_PROPERTY);
    if (created.GetStatus() != COleDateTime::valid)
        created = stamp;
    modified = PropertyTime(c, ICAL_LASTMODIFIED_PROPERTY);
    if (modified.GetStatus() != COleDateTime::valid)
        modified = stamp;
}

// Outlook's weekday bit (bit 0 Sunday) of a BYDAY entry.
int WeekdayBitOf(short byDay)
{
    const int weekday = int(icalrecurrencetype_day_day_of_week(byDay)); // 1 = Sunday
    // Example: MO gives weekday 2 and bit value 2. A weekday outside 1..7 adds no bit.
    return weekday >= 1 && weekday <= 7 ? 1 << (weekday - 1) : 0;
}

// Outlook's instance: 1-4, anything from the end (or past 4) is 5 "last".
int InstanceOf(int position)
{
    // Examples: 2 gives 2, -1 (last) gives 5, 6 gives 5.
    return position >= 1 && position <= 4 ? position : 5;
}

void ReadPattern(const icalrecurrencetype& rule, const icaltimetype& start, const COleDateTime& localStart,
                 OutlookAppointmentItem& item)
{
    OutlookRecurrencePattern& p = item.Pattern;
    // The mask gathers every BYDAY weekday. The position comes from the first entry that carries
    // one.
    int mask = 0;
    int position = 0;
    bool hasByDay = false;
    // The array ends at ICAL_RECURRENCE_ARRAY_MAX or at its fixed size.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        hasByDay = true;
        mask |= WeekdayBitOf(rule.by_day[i]);
        if (!position)
            position = icalrecurrencetype_day_position(rule.by_day[i]);
    }
    // Example: BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1 takes position -1, later instance 5.
    if (hasByDay && !position && rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX)
        position = rule.by_set_pos[0];
    const int interval = rule.interval > 0 ? rule.interval : 1;

    // Outlook's recurrence codes: 0 daily, 1 weekly, 2 monthly, 3 monthly nth, 5 yearly, 6 yearly
    // nth.
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        // A daily rule limited by BYDAY (for example weekdays only) becomes weekly with that mask.
        p.RecurrenceType = hasByDay ? 1 : 0;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        p.RecurrenceType = 1;
        if (!hasByDay)
            mask = 1 << (localStart.GetDayOfWeek() - 1);
        break;
    case ICAL_MONTHLY_RECURRENCE:
        // BYDAY without a position (for example just MO) falls back to plain monthly by day of
        // month.
        p.RecurrenceType = hasByDay && position ? 3 : 2;
        break;
    case ICAL_YEARLY_RECURRENCE:
        p.RecurrenceType = hasByDay ? 6 : 5;
        if (hasByDay && !position)
            position = 1;
        break;
    default:
        // A rule libical could not read: one occurrence.
        item.IsRecurring = 0;
        return;
    }
    // Yearly intervals are stored in months: every 2 years gives 24.
    p.Interval = p.RecurrenceType == 5 || p.RecurrenceType == 6 ? interval * 12 : interval;
    p.DayOfWeekMask = mask;
    if (p.RecurrenceType == 3 || p.RecurrenceType == 6)
        p.Instance = InstanceOf(position);
    // The pattern starts on the local start's date.
    p.PatternStartDate = DateOnly(localStart);

    // -1 (true) means endless until an UNTIL or COUNT below resolves an end.
    p.NoEndDate = -1;
    if (!icaltime_is_null_time(rule.until) && UsableTime(rule.until)) {
        icaltimetype until = rule.until;
        // A floating UNTIL with a zoned start is read in the start's zone.
        if (!until.is_date && !until.zone)
            until.zone = start.zone;
        p.NoEndDate = 0;
        p.PatternEndDate = DateOnly(ToLocal(until));
    } else if (rule.count > 0 && rule.count <= kMaxCount) {
        icaltimetype last = CountedSeriesLast(rule, start, rule.count);
        // A null last occurrence leaves the series endless.
        if (!icaltime_is_null_time(last)) {
            last.zone = start.zone;
            p.NoEndDate = 0;
            p.PatternEndDate = DateOnly(ToLocal(last));
        }
    }
}

// libical refuses a rule with INTERVAL=0 and keeps its text in an error
// property; such a rule reads with interval 1.
bool RejectedZeroInterval(icalcomponent* c, icalrecurrencetype& rule)
{
    static const QString marker = QStringLiteral("in RRULE property. Removing entire property: ");
    // Matches a whole INTERVAL part of zeros (INTERVAL=0, INTERVAL=00), not INTERVAL=10.
    static const QRegularExpression zero(QStringLiteral("(^|;)INTERVAL=0+(;|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        const QString error = QString::fromUtf8(icalproperty_get_xlicerror(p));
        const qsizetype at = error.indexOf(marker);
        if (at < 0)
            continue;
        // The rule's own text follows the marker in the error message.
        QString text = error.mid(at + marker.size()).trimmed();
        if (!text.contains(zero))
            continue;
        // Groups 1 and 2 keep the neighbouring separators. Example:
        // "FREQ=WEEKLY;INTERVAL=0;BYDAY=MO" becomes "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO".
        text.replace(zero, QStringLiteral("\\1INTERVAL=1\\2"));
        icalerror_clear_errno();
        rule = icalrecurrencetype_from_string(text.toUtf8().constData());
        // The first error property with a zero interval decides. It succeeds only if the repaired
        // text yields a frequency.
        return rule.freq != ICAL_NO_RECURRENCE;
    }
    return false;
}

bool SubDaily(icalrecurrencetype_frequency frequency)
{
    return frequency == ICAL_HOURLY_RECURRENCE || frequency == ICAL_MINUTELY_RECURRENCE
        || frequency == ICAL_SECONDLY_RECURRENCE;
}

enum class EventRead { Read, NoStart, SubDaily };

EventRead ReadEvent(icalcomponent* c, const COleDateTime& importStart, OutlookAppointmentItem& item)
{
    icalproperty* startProperty = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    // On either early return nothing of item has been written yet.
    if (!startProperty)
        return EventRead::NoStart;
    const icaltimetype start = icalproperty_get_datetime_with_component(startProperty, c);
    if (!UsableTime(start))
        return EventRead::NoStart;
    // Outlook's patterns repeat daily at the finest; a series that repeats
    // within a day has no form in the planner and is not cut down to one.
    if (icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        rrule && SubDaily(icalproperty_get_rrule(rrule).freq))
        return EventRead::SubDaily;
    item.Subject = WithCrLf(icalcomponent_get_summary(c));
    item.Body = WithCrLf(icalcomponent_get_description(c));
    ReadTimes(c, importStart, item.CreationTime, item.LastModificationTime);

    // Outlook's true (-1) for a date-valued start.
    item.AllDayEvent = start.is_date ? -1 : 0;
    item.Start = ToLocal(start);
    COleDateTime end;
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        const icaltimetype t = icalproperty_get_datetime_with_component(p, c);
        // An unusable DTEND gives the event zero length.
        end = UsableTime(t) ? ToLocal(t) : item.Start;
    } else if (icalproperty* d = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype duration = icalproperty_get_duration(d);
        // Seconds become days. Example: PT90M is 5400 s, which is 0.0625 days.
        end = item.Start + COleDateTimeSpan(icaldurationtype_as_int(duration) / 86400.0);
    } else {
        // With neither DTEND nor DURATION, a date event lasts one day and a timed one none.
        end = start.is_date ? item.Start + COleDateTimeSpan(1.0) : item.Start;
    }
    item.End = end;
    // Rounded to whole minutes, for example 90 for the PT90M case.
    item.Duration = int(std::lround((end - item.Start).GetTotalMinutes()));

    // The first alarm that is relative, related to the start and not after it sets the reminder.
    // Any others are ignored.
    for (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); alarm;
         alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
        if (!trigger)
            continue;
        const icaltriggertype t = icalproperty_get_trigger(trigger);
        if (!icaltime_is_null_time(t.time))
            continue; // an absolute time
        if (icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
            related && icalparameter_get_related(related) == ICAL_RELATED_END)
            continue;
        const int seconds = icaldurationtype_as_int(t.duration);
        // Zero passes, giving a reminder 0 minutes before. Example: -PT15M is -900 s, which gives
        // 15.
        if (seconds > 0)
            continue; // after the start
        item.ReminderSet = -1;
        item.ReminderMinutesBeforeStart = -seconds / 60;
        break;
    }

    // Without an RRULE, a rule libical dropped for INTERVAL=0 is recovered with interval 1.
    if (icalproperty* rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
        item.IsRecurring = -1;
        ReadPattern(icalproperty_get_rrule(rrule), start, item.Start, item);
    } else if (icalrecurrencetype rule; RejectedZeroInterval(c, rule)) {
        // The recovered rule gets the same within-a-day check as a regular RRULE.
        if (SubDaily(rule.freq))
            return EventRead::SubDaily;
        item.IsRecurring = -1;
        ReadPattern(rule, start, item.Start, item);
    }
    return EventRead::Read;
}

void ReadTask(icalcomponent* c, const COleDateTime& importStart, OutlookTaskItem& item)
{
    item.Subject = WithCrLf(icalcomponent_get_summary(c));
    item.Body = WithCrLf(icalcomponent_get_description(c));
    ReadTimes(c, importStart, item.CreationTime, item.LastModificationTime);
}

void ReadJournal(icalcomponent* c, const COleDateTime& importStart, OutlookNoteItem& item)
{
    QStringList texts;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_DESCRIPTION_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_DESCRIPTION_PROPERTY))
        texts << WithCrLf(icalproperty_get_description(p));
    // Several DESCRIPTION properties are joined with CR LF. With none, the summary becomes the
    // body.
    item.Body = texts.isEmpty() ? WithCrLf(icalcomponent_get_summary(c)) : texts.join(QStringLiteral("\r\n"));
    ReadTimes(c, importStart, item.CreationTime, item.LastModificationTime);
}

} // namespace

CICalendarReader::CICalendarReader(const COleDateTime& importStart) : m_importStart(importStart) {}

bool CICalendarReader::Read(const QByteArray& bytes, int itemType, const QString& fileName,
                            std::vector<OutlookItem>& out)
{
    // Error and count are reset on each call; out is appended to and never cleared.
    m_error.clear();
    m_skipped = 0;
    // The shape check runs on exactly the text that libical will parse.
    const QByteArray text = ExportTextAsUtf8(bytes);
    if (const QString problem = IcsShapeProblem(text); !problem.isEmpty()) {
        m_error = QStringLiteral("[%1] refused: %2").arg(fileName, problem);
        return false;
    }
    icalerror_clear_errno();
    // Parses up to the first NUL, the same extent IcsShapeProblem checked.
    std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(text.constData()));
    if (!root) {
        m_error = QStringLiteral("Not an iCalendar file");
        return false;
    }
    std::vector<icalcomponent*> calendars;
    // The root is one VCALENDAR or an XROOT that holds several. Any other root yields no
    // calendars.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    if (calendars.empty()) {
        m_error = QStringLiteral("Not an iCalendar file");
        return false;
    }

    // Any item type other than appointment or task reads journals.
    const icalcomponent_kind kind = itemType == olAppointmentItem ? ICAL_VEVENT_COMPONENT
                                    : itemType == olTaskItem      ? ICAL_VTODO_COMPONENT
                                                                  : ICAL_VJOURNAL_COMPONENT;
    // Resolving a zone walks the calendar's own components, which moves its
    // iterator: the components are listed before any is read.
    std::vector<icalcomponent*> components;
    for (icalcomponent* calendar : calendars) {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, kind); c;
             c = icalcomponent_get_next_component(calendar, kind))
            components.push_back(c);
    }
    // An upper bound: skipped components leave unused room.
    out.reserve(out.size() + components.size());
    int number = 0;
    int subDaily = 0;
    for (icalcomponent* c : components) {
        // Counts every listed component, skipped ones included, so a logged number is the
        // component's position in the file.
        ++number;
        OutlookItem item;
        item.kind = itemType;
        if (kind == ICAL_VEVENT_COMPONENT) {
            // Outlook's walk lists series, not their changed occurrences.
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
                continue;
            OutlookAppointmentItem appointment;
            const EventRead read = ReadEvent(c, m_importStart, appointment);
            if (read == EventRead::NoStart) {
                // Skipped events without a usable start are only logged, not counted in m_skipped.
                theLog.LogW("CICalendarReader::Read", __LINE__, 2,
                            QStringLiteral("VEVENT %1 of [%2] skipped: no usable DTSTART")
                                .arg(QString::number(number), fileName));
                continue;
            }
            if (read == EventRead::SubDaily) {
                ++subDaily;
                continue;
            }
            item.data = std::move(appointment);
        } else if (kind == ICAL_VTODO_COMPONENT) {
            OutlookTaskItem task;
            ReadTask(c, m_importStart, task);
            item.data = std::move(task);
        } else {
            OutlookNoteItem note;
            ReadJournal(c, m_importStart, note);
            item.data = std::move(note);
        }
        out.push_back(std::move(item));
    }
    if (subDaily > 0)
        theLog.LogW("CICalendarReader::Read", __LINE__, 2,
                    QStringLiteral("%1 VEVENT of [%2] skipped: repeating more often than daily")
                        .arg(QString::number(subDaily), fileName));
    // Only the events repeating within a day are counted here.
    m_skipped = subDaily;
    // True even when no component of the kind was found.
    return true;
}
