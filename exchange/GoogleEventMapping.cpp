/*
 * Converts planner schedules to the provider's event JSON and back, including recurrence rules,
 * exception dates and reminders. ToEventJson writes start and end, the edited texts, reminders and
 * a recurrence array that comes from BuildRecurrence, RecurrenceLines and BuildRecurrenceRule.
 * FromEventJson reads an event back through ParseRecurrence, ParseReminders and
 * GoogleExceptionStarts. A COUNT rule is turned into a last day by expanding it with libical.
 * Name-based UUID keys give reminder records ids that stay the same for the same event or
 * calendar. Calendar list entries map onto CQDCalender.
 */
#include "exchange/GoogleEventMapping.h"

#include <QUuid>

#include <libical/ical.h>

#include "common/LogWriter.h"
#include "data/GoogleAlarm.h"
#include "data/GoogleInfo.h"
#include "data/GoogleSchedule.h"
#include "data/QDCalender.h"
#include "exchange/CountedSeries.h"
#include "exchange/GoogleDateTime.h"
#include "exchange/GoogleJson.h"

namespace {

// Weekday names by bit of RepeatDayOfWeek (bit 6 Sunday .. bit 0 Saturday).
const char* const kDayNames[7] = {"SA", "FR", "TH", "WE", "TU", "MO", "SU"};

// The bit of a weekday 1 = Sunday .. 7 = Saturday.
int WeekdayBit(int dayOfWeek)
{
    // Monday (2) gives bit 5, and kDayNames[5] is "MO".
    return 7 - dayOfWeek;
}

// "" for a day number outside 1..7 (a date that did not parse).
QString DayName(int dayOfWeek)
{
    // The guard keeps an unparsed date's day number from indexing outside kDayNames.
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return QString();
    return QLatin1String(kDayNames[WeekdayBit(dayOfWeek)]);
}

COleDateTime DateOnly(const COleDateTime& d)
{
    return COleDateTime(d.GetYear(), d.GetMonth(), d.GetDay(), 0, 0, 0);
}

COleDateTime SeriesStart(const CGoogleSchedule& s)
{
    // RepeatStartDate is used only for a repeating schedule whose start date is set (not the zero
    // date).
    return s.Repeat != 0 && s.RepeatStartDate.m_dt >= 1.0 ? s.RepeatStartDate : s.StartTime;
}

// Week order as a rule prefix: 1..4, or -1 for the last.
QString WeekOrderText(int order)
{
    // Order 2 gives "2", 0 or below gives "1", and 5 gives "-1".
    return order == 5 ? QStringLiteral("-1") : QString::number(order < 1 ? 1 : order);
}

QString MethodWord(int method)
{
    // Methods with no word, such as none or calendar default, give "" and are skipped by the
    // callers.
    switch (method) {
    case CGoogleAlarm::MethodEmail: return QStringLiteral("email");
    case CGoogleAlarm::MethodPopup: return QStringLiteral("popup");
    case CGoogleAlarm::MethodSms: return QStringLiteral("sms");
    default: return QString();
    }
}

const QUuid& KeyNamespace(int kind)
{
    static const QUuid spaces[3] = {
        QUuid(QStringLiteral("{6f1d1c52-3b0e-4c44-9d6e-1a7c2e5b8f01}")),
        QUuid(QStringLiteral("{6f1d1c52-3b0e-4c44-9d6e-1a7c2e5b8f02}")),
        QUuid(QStringLiteral("{6f1d1c52-3b0e-4c44-9d6e-1a7c2e5b8f03}")),
    };
    // A kind outside 0..2 falls back to the first namespace.
    return spaces[kind >= 0 && kind < 3 ? kind : 0];
}

} // namespace

QString GoogleStableKey(int kind, const QString& name)
{
    // A version 5 UUID is derived from its namespace and name, so the same kind and name give the
    // same key on every run.
    return QUuid::createUuidV5(KeyNamespace(kind), name).toString(QUuid::WithoutBraces).toUpper();
}

QString BuildRecurrenceRule(const CGoogleSchedule& s)
{
    QString freq;
    // Repeat codes: 1 and 2 daily, 3 weekly, 4 and 5 monthly, 6 and 7 yearly. 5 and 7 are the
    // by-weekday forms. Any other code means no rule.
    switch (s.Repeat) {
    case 1: case 2: freq = QStringLiteral("DAILY"); break;
    case 3: freq = QStringLiteral("WEEKLY"); break;
    case 4: case 5: freq = QStringLiteral("MONTHLY"); break;
    case 6: case 7: freq = QStringLiteral("YEARLY"); break;
    default: return QString();
    }
    const COleDateTime start = SeriesStart(s);
    // Rules that name the start's weekday need a start that is a date.
    const QString startDay = DayName(start.GetDayOfWeek());
    // 0x7F keeps the seven day bits.
    const bool needsStartDay = (s.Repeat == 3 && (s.RepeatDayOfWeek & 0x7F) == 0) || s.Repeat == 5 || s.Repeat == 7;
    if (needsStartDay && startDay.isEmpty())
        return QString();
    QString weekday;
    if (s.Repeat == 3) {
        QStringList names;
        // Counting down from bit 6 lists the days from Sunday on: bits 5 and 3 (0x28) give
        // ";BYDAY=MO,WE".
        for (int bit = 6; bit >= 0; --bit)
            if (s.RepeatDayOfWeek & (1 << bit))
                names << QLatin1String(kDayNames[bit]);
        // A weekly series without days repeats on the start's weekday.
        if (names.isEmpty())
            names << startDay;
        weekday = QStringLiteral(";BYDAY=") + names.join(u',');
        // The planner counts its weeks from Sunday; the rule's default is
        // Monday, which moves a Sunday of a series every n > 1 weeks.
        if (s.RepeatTime > 1 && (s.RepeatDayOfWeek & (1 << 6)))
            weekday += QStringLiteral(";WKST=SU");
    } else if (s.Repeat == 5) {
        // Order 2 with a Tuesday start gives ";BYDAY=2TU".
        weekday = QStringLiteral(";BYDAY=") + WeekOrderText(s.RepeatWeekOrder) + startDay;
    } else if (s.Repeat == 7) {
        // A March start, order 5, on a Friday gives ";BYMONTH=3;BYDAY=-1FR".
        weekday = QStringLiteral(";BYMONTH=") + QString::number(start.GetMonth()) + QStringLiteral(";BYDAY=")
                  + WeekOrderText(s.RepeatWeekOrder) + startDay;
    }
    QString interval;
    // An interval of 1 is the rule's default and is left out.
    if (s.RepeatTime > 1)
        interval = QStringLiteral(";INTERVAL=") + QString::number(s.RepeatTime);
    // A count and an end date never go together: the count decides.
    QString end;
    if (s.RepeatEndCount > 0)
        end = QStringLiteral(";COUNT=") + QString::number(s.RepeatEndCount);
    else if (s.IsSetRepeatEndDate)
        end = QStringLiteral(";UNTIL=") + FormatRecurrenceUntil(s.RepeatEndDate, s.Allday != 0);
    // Weekly every 2 weeks on Monday, ending after 10, gives
    // "FREQ=WEEKLY;BYDAY=MO;INTERVAL=2;COUNT=10".
    return QStringLiteral("FREQ=") + freq + weekday + interval + end;
}

namespace {

QString FormatExceptionLine(const COleDateTime& occurrenceStart, bool allDay)
{
    // An all-day exception is the plain day "YYYYMMDD"; a timed one is the UTC basic form, so
    // 10:00:00 local is written as T010000Z.
    if (allDay)
        return QStringLiteral("EXDATE;VALUE=DATE:") + FormatGoogleDateTime(occurrenceStart, false).remove(u'-');
    return QStringLiteral("EXDATE:") + FormatUtcBasic(occurrenceStart);
}

QStringList RecurrenceLines(const CGoogleSchedule& s, const QList<COleDateTime>& exceptions,
                            const QStringList& keptLines)
{
    const QString rule = BuildRecurrenceRule(s);
    if (rule.isEmpty())
        return QStringList();
    QStringList lines{QStringLiteral("RRULE:") + rule};
    // The provider's own date lines stay as they are; an exception of ours
    // that they already name is not written twice.
    QList<COleDateTime> named;
    for (const QString& line : keptLines) {
        // The name before any parameters: "EXDATE;TZID=X:..." gives "EXDATE". Kept lines of any
        // other kind, an old RRULE included, are dropped because the new rule replaces them.
        const QString head = line.section(u':', 0, 0).section(u';', 0, 0).trimmed().toUpper();
        if (head != u"EXDATE" && head != u"RDATE")
            continue;
        lines << line;
        if (head == u"EXDATE")
            named += GoogleExceptionStarts(s, QJsonArray{line});
    }
    for (const COleDateTime& when : exceptions)
        if (!ContainsSameSecond(named, when))
            lines << FormatExceptionLine(when, s.Allday != 0);
    return lines;
}

} // namespace

QString BuildRecurrence(const CGoogleSchedule& s)
{
    // With no exceptions and no kept lines, the output is just the RRULE line.
    return BuildRecurrence(s, {}, {});
}

QString BuildRecurrence(const CGoogleSchedule& s, const QList<COleDateTime>& exceptions, const QStringList& keptLines)
{
    // A schedule without a rule gives "" rather than an empty array.
    const QStringList lines = RecurrenceLines(s, exceptions, keptLines);
    if (lines.isEmpty())
        return QString();
    QStringList quoted;
    for (const QString& line : lines)
        quoted << JsonQuote(line);
    // Each line is quoted by JsonQuote and the lines are joined into a JSON array text, one line
    // each.
    return QStringLiteral("[\n") + quoted.join(QStringLiteral(",\n")) + QStringLiteral("\n]");
}

QByteArray ToEventJson(const CGoogleSchedule& s)
{
    return ToEventJson(s, GoogleEventInsert, {}, {});
}

QByteArray ToEventJson(const CGoogleSchedule& s, int form, const QList<COleDateTime>& exceptions,
                       const QStringList& keptLines)
{
    // A deleted schedule has no body.
    if (s.IsDelete)
        return QByteArray();
    const bool patch = form == GoogleEventPatch;
    QString json;
    // Only an insert carries the planner's id.
    if (!patch)
        JsonAddMember(json, QStringLiteral("id"), s.GetGUIDKey(), true, false);
    QString start;
    QString end;
    if (s.Allday) {
        // Example: a one-day event whose start and end share a day is sent with its end on the
        // next day.
        JsonAddMember(start, QStringLiteral("date"), FormatGoogleDateTime(s.StartTime, false), true, false);
        // The provider's end date is the day after the last one.
        JsonAddMember(end, QStringLiteral("date"),
                      FormatGoogleDateTime(DateOnly(s.EndTime) + COleDateTimeSpan(1, 0, 0, 0), false), true, false);
        // A patch merges into what the provider holds: the timed form goes.
        if (patch) {
            // The nested start and end objects and "null" go in with the same flag, so here the
            // members become JSON null.
            for (QString* side : {&start, &end}) {
                JsonAddMember(*side, QStringLiteral("dateTime"), QStringLiteral("null"), false, false);
                JsonAddMember(*side, QStringLiteral("timeZone"), QStringLiteral("null"), false, false);
            }
        }
    } else {
        // The provider expands a series in the named zone and refuses one
        // without it; single events carry it too, so both read alike.
        const QString zone = GoogleLocalTimeZoneId();
        // The default mode is GoogleTimeZoned, so each time carries "+09:00" as well as the zone
        // name.
        JsonAddMember(start, QStringLiteral("dateTime"), FormatGoogleDateTime(s.StartTime, true), true, false);
        JsonAddMember(start, QStringLiteral("timeZone"), zone, true, false);
        JsonAddMember(end, QStringLiteral("dateTime"), FormatGoogleDateTime(s.EndTime, true), true, false);
        JsonAddMember(end, QStringLiteral("timeZone"), zone, true, false);
        if (patch) {
            // This clears the all-day form left by an earlier version of the event.
            JsonAddMember(start, QStringLiteral("date"), QStringLiteral("null"), false, false);
            JsonAddMember(end, QStringLiteral("date"), QStringLiteral("null"), false, false);
        }
    }
    JsonAddMember(json, QStringLiteral("start"), start, false, false);
    JsonAddMember(json, QStringLiteral("end"), end, false, false);
    // A patch names every text the planner edits, so an emptied one clears.
    JsonAddMember(json, QStringLiteral("summary"), s.Content, true, !patch);
    JsonAddMember(json, QStringLiteral("description"), s.description, true, !patch);
    JsonAddMember(json, QStringLiteral("location"), s.location, true, !patch);
    const CGoogleAlarm& r = s.reminders;
    // With the calendar default, a patch switches back to the default and drops the overrides,
    // while an insert sends no reminders member.
    if (patch && r.Alarm1 == CGoogleAlarm::MethodCalendarDefault) {
        QString reminders;
        JsonAddBool(reminders, QStringLiteral("useDefault"), true);
        // Merged into the stored reminders: earlier overrides go.
        JsonAddMember(reminders, QStringLiteral("overrides"), QStringLiteral("null"), false, false);
        JsonAddMember(json, QStringLiteral("reminders"), reminders, false, false);
    } else if (r.Alarm1 != CGoogleAlarm::MethodCalendarDefault) {
        QString reminders;
        JsonAddBool(reminders, QStringLiteral("useDefault"), false);
        QStringList overrides;
        // AlarmAt and AlarmTimeAt are not const; the values are only read here.
        auto& alarm = const_cast<CGoogleAlarm&>(r);
        for (int slot = 0; slot < CGoogleAlarm::SlotCount; ++slot) {
            // Slots whose method has no word are skipped, so an empty middle slot adds no item.
            const QString word = MethodWord(*alarm.AlarmAt(slot));
            if (word.isEmpty())
                continue;
            QString item;
            JsonAddMember(item, QStringLiteral("method"), word, true, false);
            JsonAddInt(item, QStringLiteral("minutes"), *alarm.AlarmTimeAt(slot));
            overrides << item;
        }
        // A patch names the list even when empty, so removed ones go.
        if (!overrides.isEmpty() || patch)
            JsonAddArray(reminders, QStringLiteral("overrides"), overrides);
        JsonAddMember(json, QStringLiteral("reminders"), reminders, false, false);
    }
    JsonAddMember(json, QStringLiteral("recurrence"), BuildRecurrence(s, exceptions, keptLines), false, true);
    return json.toUtf8();
}

void ParseReminders(CGoogleAlarm& alarm, const QJsonArray& items)
{
    // Clearing first means that slots with no item stay empty. Item i fills slot i, and items
    // beyond SlotCount are ignored. An unknown method word stores MethodNone but still sets the
    // minutes.
    alarm.Clear();
    for (int i = 0; i < items.size() && i < CGoogleAlarm::SlotCount; ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString method = JsonGetValue(item, QStringLiteral("method"));
        if (method.isEmpty())
            continue;
        int code = CGoogleAlarm::MethodNone;
        if (method == u"email")
            code = CGoogleAlarm::MethodEmail;
        else if (method == u"popup")
            code = CGoogleAlarm::MethodPopup;
        else if (method == u"sms")
            code = CGoogleAlarm::MethodSms;
        *alarm.AlarmAt(i) = code;
        *alarm.AlarmTimeAt(i) = JsonGetInt(item, QStringLiteral("minutes"));
    }
}

QString GetRuleValue(const QString& rule, const QString& key)
{
    QString text = rule;
    // The "RRULE:" prefix is dropped whatever its case.
    if (text.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        text = text.mid(6);
    const QStringList parts = text.split(u';', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        // eq > 0 skips parts that have no '=' or no key. The key matches whatever its case, so
        // "RRULE:FREQ=WEEKLY;BYDAY=MO,WE" with "byday" gives "MO,WE".
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
    }
    return QString();
}

COleDateTime CountedSeriesEnd(const CGoogleSchedule& s, int count)
{
    const QString rule = BuildRecurrenceRule(s);
    // Beyond this many occurrences the series is taken as open-ended.
    constexpr int kMaxCounted = 100000;
    // A schedule without a rule, a count of 0 or less, or a count over the limit gives the null
    // date.
    if (rule.isEmpty() || count <= 0 || count > kMaxCounted)
        return COleDateTime(0.0);
    // Expand the rule without its end; the n-th occurrence is the last one.
    CGoogleSchedule open = s;
    open.RepeatEndCount = 0;
    open.IsSetRepeatEndDate = 0;
    const QByteArray ruleText = BuildRecurrenceRule(open).toLatin1();
    icalrecurrencetype recur = icalrecurrencetype_from_string(ruleText.constData());
    if (recur.freq == ICAL_NO_RECURRENCE)
        return COleDateTime(0.0);
    const COleDateTime start = SeriesStart(s);
    icaltimetype dtstart = icaltime_null_time();
    dtstart.year = start.GetYear();
    dtstart.month = start.GetMonth();
    dtstart.day = start.GetDay();
    dtstart.hour = start.GetHour();
    dtstart.minute = start.GetMinute();
    dtstart.second = start.GetSecond();
    // All-day series expand as dates, and timed series expand at the start's clock time.
    dtstart.is_date = s.Allday ? 1 : 0;
    const icaltimetype last = CountedSeriesLast(recur, dtstart, count);
    // Only the day of the last occurrence is kept, at midnight.
    return icaltime_is_null_time(last) ? COleDateTime(0.0) : COleDateTime(last.year, last.month, last.day, 0, 0, 0);
}

void ParseRecurrence(CGoogleSchedule& s, const QJsonArray& recurrence)
{
    // Only the first RRULE line is read; EXDATE lines are read by GoogleExceptionStarts.
    QString rule;
    for (const QJsonValue& v : recurrence) {
        const QString text = v.toString();
        if (text.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive)) {
            rule = text;
            break;
        }
    }
    const QString freq = GetRuleValue(rule, QStringLiteral("FREQ")).toUpper();
    // With no FREQ (no RRULE at all), the schedule's repeat fields stay as they are.
    if (freq.isEmpty())
        return;
    s.RepeatStartDate = s.StartTime;
    const int interval = GetRuleValue(rule, QStringLiteral("INTERVAL")).toInt();
    // A missing or non-positive INTERVAL counts as 1.
    s.RepeatTime = WORD(interval > 0 ? interval : 1);
    const QString byDay = GetRuleValue(rule, QStringLiteral("BYDAY")).remove(u'"').toUpper();
    if (freq == u"DAILY")
        s.Repeat = s.RepeatTime < 2 ? 1 : 2;
    else if (freq == u"WEEKLY")
        s.Repeat = 3;
    else if (freq == u"MONTHLY")
        s.Repeat = byDay.isEmpty() ? 4 : 5;
    else if (freq == u"YEARLY")
        s.Repeat = byDay.isEmpty() ? 6 : 7;
    if (!byDay.isEmpty()) {
        if (s.Repeat == 5 || s.Repeat == 7) {
            // "-1FR" gives 5 (last) and "2TU" gives 2; a plain "TU" has no leading digit, so it
            // reads as 0 and is stored as 1.
            const int order = byDay.startsWith(u'-') ? 5 : byDay.left(1).toInt();
            s.RepeatWeekOrder = WORD(order >= 1 && order <= 5 ? order : 1);
        }
        // Each piece must equal a bare day name, so "2TU" sets no bit. Bits are ORed into what
        // RepeatDayOfWeek already holds.
        for (const QString& piece : byDay.split(u',')) {
            for (int bit = 0; bit < 7; ++bit)
                if (piece.trimmed() == QLatin1String(kDayNames[bit]))
                    s.RepeatDayOfWeek |= WORD(1 << bit);
        }
    }
    const QString until = GetRuleValue(rule, QStringLiteral("UNTIL"));
    const int count = GetRuleValue(rule, QStringLiteral("COUNT")).toInt();
    // UNTIL wins when both are present. A "...T145959Z" UNTIL becomes 23:59:59 at +09:00 on the
    // same day, and only that day is kept, which matches FormatRecurrenceUntil.
    if (!until.isEmpty()) {
        const COleDateTime end = ParseGoogleDateTime(until);
        if (end.GetStatus() == COleDateTime::valid && end.m_dt >= 1.0) {
            s.IsSetRepeatEndDate = 1;
            s.RepeatEndDate = DateOnly(end);
        }
    } else if (count > 0) {
        // The count is kept. The computed last day also fills the end date, and it stays unset
        // when the expansion yields nothing.
        s.RepeatEndCount = count;
        const COleDateTime last = CountedSeriesEnd(s, count);
        if (last.m_dt >= 1.0) {
            s.IsSetRepeatEndDate = 1;
            s.RepeatEndDate = last;
        }
    }
}

QList<COleDateTime> GoogleExceptionStarts(const CGoogleSchedule& s, const QJsonArray& recurrence)
{
    QList<COleDateTime> starts;
    for (const QJsonValue& v : recurrence) {
        const QString line = v.toString().trimmed();
        const qsizetype colon = line.indexOf(u':');
        // Lines without a colon have no value and are skipped.
        if (colon < 0)
            continue;
        const QStringList head = line.left(colon).split(u';');
        if (head.value(0).trimmed().compare(QLatin1String("EXDATE"), Qt::CaseInsensitive) != 0)
            continue;
        QString tzid;
        for (const QString& param : head.mid(1))
            if (param.section(u'=', 0, 0).trimmed().compare(QLatin1String("TZID"), Qt::CaseInsensitive) == 0)
                tzid = param.section(u'=', 1).trimmed().remove(u'"');
        for (const QString& value : line.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
            COleDateTime when;
            if (IsGoogleDateOnly(value.trimmed())) {
                // A day names the occurrence of that day, at the series' time.
                const COleDateTime day = ParseGoogleDateTime(value);
                if (day.GetStatus() != COleDateTime::valid || day.m_dt < 1.0)
                    continue;
                when = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), s.StartTime.GetHour(),
                                    s.StartTime.GetMinute(), s.StartTime.GetSecond());
            } else {
                // A timed value goes through ParseRecurrenceDateTime: "Z" values are converted,
                // TZID values are read in that zone, and others are taken as +09:00 clock times.
                when = ParseRecurrenceDateTime(value, tzid);
            }
            // Null, invalid and same-second duplicate times are dropped, so one occurrence is
            // listed once.
            if (when.GetStatus() == COleDateTime::valid && when.m_dt >= 1.0 && !ContainsSameSecond(starts, when))
                starts << when;
        }
    }
    return starts;
}

QString GoogleOccurrenceId(const QString& seriesId, const COleDateTime& occurrenceStart, bool allDay)
{
    // Series "abc": a timed occurrence at 10:00:00 local gives "abc_YYYYMMDDT010000Z", and an
    // all-day one gives "abc_YYYYMMDD".
    return seriesId + u'_'
           + (allDay ? FormatGoogleDateTime(occurrenceStart, false).remove(u'-') : FormatUtcBasic(occurrenceStart));
}

bool FromEventJson(CGoogleSchedule& s, const QByteArray& text, const CQDCalender* calendar)
{
    QJsonObject event;
    // Empty or unparsable text returns false without touching s.
    if (text.isEmpty() || !JsonParseObject(text, event))
        return false;
    return FromEventJson(s, event, calendar);
}

bool FromEventJson(CGoogleSchedule& s, const QJsonObject& e, const CQDCalender* calendar)
{
    // Anything other than an event is refused before s changes.
    if (JsonGetValue(e, QStringLiteral("kind")) != u"calendar#event")
        return false;
    s.sync = 0;
    s.etag = JsonGetValue(e, QStringLiteral("etag"));
    s.SetGUIDKey(JsonGetValue(e, QStringLiteral("id")));
    // A cancelled event keeps only its id and etag, is marked deleted, and still counts as read.
    if (JsonGetValue(e, QStringLiteral("status")) == u"cancelled") {
        s.IsDelete = 1;
        return true;
    }
    s.htmlLink = JsonGetValue(e, QStringLiteral("htmlLink"));
    s.SetCreateTime(ParseGoogleDateTime(JsonGetValue(e, QStringLiteral("created"))));
    s.SetModifyTime(ParseGoogleDateTime(JsonGetValue(e, QStringLiteral("updated"))));
    s.Content = JsonGetValue(e, QStringLiteral("summary"));
    s.description = JsonGetValue(e, QStringLiteral("description"));
    s.location = JsonGetValue(e, QStringLiteral("location"));
    s.colorId = JsonGetInt(e, QStringLiteral("colorId"));

    const QJsonObject start = JsonGetObject(e, QStringLiteral("start"));
    // dateTime wins over date, so a timed start is read as such.
    QString startText = JsonGetValue(start, QStringLiteral("dateTime"));
    if (startText.isEmpty())
        startText = JsonGetValue(start, QStringLiteral("date"));
    const COleDateTime startTime = ParseGoogleDateTime(startText);
    // Without a start there is no event to show or repeat.
    if (startTime.GetStatus() != COleDateTime::valid || startTime.m_dt < 1.0) {
        theLog.LogW("FromEventJson", __LINE__, 2,
                    QStringLiteral("Event [") + s.GetGUIDKey() + QStringLiteral("] has no readable start, skipped"));
        return false;
    }
    s.StartTime = startTime;

    const QJsonObject end = JsonGetObject(e, QStringLiteral("end"));
    const QString endTime = JsonGetValue(end, QStringLiteral("dateTime"));
    // Example: start day D with end date D+2 gives a last day of D+1, so EndTime is D+1 at
    // 23:59:59.
    if (endTime.isEmpty()) {
        // All day: the provider's end date is exclusive, so the last day is
        // the one before it; a missing or odd end keeps one day.
        s.Allday = 1;
        const COleDateTime endDate = ParseGoogleDateTime(JsonGetValue(end, QStringLiteral("date")));
        const COleDateTime startDay = DateOnly(s.StartTime);
        COleDateTime lastDay = startDay;
        if (endDate.GetStatus() == COleDateTime::valid && endDate.m_dt >= 1.0 && DateOnly(endDate) > startDay)
            lastDay = DateOnly(endDate) - COleDateTimeSpan(1, 0, 0, 0);
        s.EndTime = COleDateTime(lastDay.GetYear(), lastDay.GetMonth(), lastDay.GetDay(), 23, 59, 59);
    } else {
        s.EndTime = ParseGoogleDateTime(endTime);
    }

    // This must follow setting StartTime and Allday: ParseRecurrence copies StartTime to
    // RepeatStartDate, and CountedSeriesEnd reads Allday.
    ParseRecurrence(s, JsonGetArrayItems(e, QStringLiteral("recurrence")));

    const QJsonObject reminders = JsonGetObject(e, QStringLiteral("reminders"));
    if (JsonGetBool(reminders, QStringLiteral("useDefault"))) {
        s.reminders.Clear();
        // Default reminders share the calendar's default-reminder key, which is empty without a
        // calendar.
        s.reminders.SetGUIDKey(calendar ? calendar->defaultReminders.GetGUIDKey() : QString());
    } else {
        const QJsonArray overrides = JsonGetArrayItems(reminders, QStringLiteral("overrides"));
        ParseReminders(s.reminders, overrides);
        // No overrides means no reminders at all, not the calendar's.
        if (overrides.isEmpty())
            s.reminders.Alarm1 = CGoogleAlarm::MethodNone;
        // The key comes from the event id, so reading the same event again gives the same reminder
        // key.
        s.reminders.SetGUIDKey(GoogleStableKey(GoogleKeyEventReminders, s.GetGUIDKey()));
    }
    return true;
}

int GoogleAccessRoleCode(const QString& word)
{
    if (word == u"none")
        return CQDCalender::AccessNone;
    if (word == u"freeBusyReader")
        return CQDCalender::AccessFreeBusyReader;
    if (word == u"reader")
        return CQDCalender::AccessReader;
    if (word == u"writer")
        return CQDCalender::AccessWriter;
    // An unknown or empty role falls through to owner.
    return CQDCalender::AccessOwner;
}

void FromCalendarListEntry(CQDCalender& c, const QJsonObject& e, const CGoogleInfo& account)
{
    c.SetGUIDKey(JsonGetValue(e, QStringLiteral("id")));
    c.etag = JsonGetValue(e, QStringLiteral("etag"));
    c.summary = JsonGetValue(e, QStringLiteral("summary"));
    c.description = JsonGetValue(e, QStringLiteral("description"));
    c.timeZone = JsonGetValue(e, QStringLiteral("timeZone"));
    c.backgroundColor = JsonGetValue(e, QStringLiteral("backgroundColor"));
    c.foregroundColor = JsonGetValue(e, QStringLiteral("foregroundColor"));
    c.accessRole = GoogleAccessRoleCode(JsonGetValue(e, QStringLiteral("accessRole")));
    // Every listed calendar is marked used and not a holiday calendar, whatever it held before.
    c.used = 1;
    c.Holiday = 0;
    ParseReminders(c.defaultReminders, JsonGetArrayItems(e, QStringLiteral("defaultReminders")));
    // The key comes from the calendar id, so it stays the same across reads.
    c.defaultReminders.SetGUIDKey(GoogleStableKey(GoogleKeyCalendarReminders, c.GetGUIDKey()));
    c.account = account;
}
