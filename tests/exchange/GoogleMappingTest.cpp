// Event JSON, repetition rules, reminders and date texts of the Google
// calendar mapping; no network.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

#include "data/GoogleSchedule.h"
#include "data/QDCalender.h"
#include "exchange/GoogleDateTime.h"
#include "exchange/GoogleEventMapping.h"
#include "exchange/GoogleJson.h"

namespace {

// A local date-time shorthand. Hour, minute and second default to zero, so a date alone means
// midnight.
COleDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, mo, d, h, mi, s);
}

// A body that does not parse is reported as a failure together with its text. An empty object is
// returned, so later lookups on it fail their checks instead of crashing.
QJsonObject Parse(const QByteArray& bytes)
{
    QJsonObject o;
    EXPECT_TRUE(JsonParseObject(bytes, o)) << bytes.constData();
    return o;
}

// Builds a one-off timed schedule with a fixed 32-character key, a subject and cleared reminders.
CGoogleSchedule Timed(const COleDateTime& start, const COleDateTime& end)
{
    CGoogleSchedule s;
    s.SetGUIDKey(QStringLiteral("0123456789abcdef0123456789abcdef"));
    s.Content = QStringLiteral("회의");
    s.StartTime = start;
    s.EndTime = end;
    s.reminders.Clear();
    return s;
}

// Writes the schedule and reads the body back into a fresh one.
CGoogleSchedule RoundTrip(const CGoogleSchedule& s, const CQDCalender* calendar = nullptr)
{
    // ToEventJson writes no kind member, as EventTimesAllDayAndStamps checks. One is added before
    // the body is read back, matching the events the other tests parse.
    QJsonObject o = Parse(ToEventJson(s));
    o.insert(QStringLiteral("kind"), QStringLiteral("calendar#event"));
    CGoogleSchedule back;
    EXPECT_TRUE(FromEventJson(back, o, calendar));
    return back;
}

TEST(GoogleJsonTest, WritersKeepTheirLayout)
{
    // Each member goes on its own line, indented two spaces, with a space on each side of the
    // colon and a comma between members.
    QString o;
    JsonAddInt(o, QStringLiteral("a"), 1);
    JsonAddInt(o, QStringLiteral("b"), 2);
    EXPECT_EQ(o, QStringLiteral("{\n  \"a\" : 1,\n  \"b\" : 2\n}"));

    // Array elements and the closing bracket each go on their own line without indentation. An
    // empty array still gets its line break.
    QString arr;
    JsonAddArray(arr, QStringLiteral("x"), {});
    EXPECT_EQ(arr, QStringLiteral("{\n  \"x\" : [\n]\n}"));
    QString two;
    JsonAddArray(two, QStringLiteral("x"), {QStringLiteral("1"), QStringLiteral("2")});
    EXPECT_EQ(two, QStringLiteral("{\n  \"x\" : [\n1,\n2\n]\n}"));

    // With these flags an empty value writes nothing, and so does an empty key, so the text stays
    // empty.
    QString none;
    JsonAddMember(none, QStringLiteral("k"), QString(), true, true);
    JsonAddMember(none, QString(), QStringLiteral("v"), true, false);
    EXPECT_TRUE(none.isEmpty());

    QString esc;
    JsonAddMember(esc, QStringLiteral("s"), QStringLiteral("a \"b\" \\c\n\x01한"), true, false);
    EXPECT_EQ(esc, QStringLiteral("{\n  \"s\" : \"a \\\"b\\\" \\\\c\\n\\u0001한\"\n}"));
}

TEST(GoogleDateTimeTest, TextsAndZones)
{
    // The expected offsets assume local time is UTC+9, so 10:00 local is written as 10:00+09:00.
    EXPECT_EQ(FormatGoogleDateTime(At(2025, 5, 1, 10), true), QStringLiteral("2025-05-01T10:00:00+09:00"));
    EXPECT_EQ(FormatGoogleDateTime(At(2013, 6, 1), true, GoogleTimeBasicUtc), QStringLiteral("20130601T000000Z"));
    EXPECT_EQ(FormatGoogleDateTime(At(2025, 5, 1), false), QStringLiteral("2025-05-01"));

    // Each text that carries a zone names 01:00 UTC on 1 May and is read as 10:00 local. The
    // basic-form stamp 14:59:59Z is read as 23:59:59 local. A date alone is read as midnight, and
    // an empty text gives the zero date.
    struct Case { const char* text; COleDateTime expected; } cases[] = {
        {"2025-05-01T10:00:00+09:00", At(2025, 5, 1, 10)},
        {"2025-05-01T03:00:00+02:00", At(2025, 5, 1, 10)},
        {"2025-05-01T01:00:00.000Z", At(2025, 5, 1, 10)},
        {"2025-04-30T20:00:00-05:00", At(2025, 5, 1, 10)},
        {"20250630T145959Z", At(2025, 6, 30, 23, 59, 59)},
        {"2025-05-01", At(2025, 5, 1)},
        {"20250501", At(2025, 5, 1)},
        {"", COleDateTime(0.0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseGoogleDateTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Out-of-range and non-date texts give a date whose status is not valid.
    EXPECT_NE(ParseGoogleDateTime(QStringLiteral("2025-13-45")).GetStatus(), COleDateTime::valid);
    EXPECT_NE(ParseGoogleDateTime(QStringLiteral("garbage")).GetStatus(), COleDateTime::valid);
}

TEST(GoogleMappingTest, EventTimesAllDayAndStamps)
{
    // An all-day event from 1 to 3 May writes its end date as 4 May, the day after the last day.
    // It reads back as 23:59:59 on 3 May.
    CGoogleSchedule allDay = Timed(At(2025, 5, 1), At(2025, 5, 3));
    allDay.Allday = 1;
    const QJsonObject o = Parse(ToEventJson(allDay));
    EXPECT_EQ(o[QStringLiteral("start")].toObject()[QStringLiteral("date")].toString(), QStringLiteral("2025-05-01"));
    EXPECT_EQ(o[QStringLiteral("end")].toObject()[QStringLiteral("date")].toString(), QStringLiteral("2025-05-04"));
    const CGoogleSchedule back = RoundTrip(allDay);
    EXPECT_EQ(back.Allday, 1);
    EXPECT_EQ(back.StartTime, At(2025, 5, 1));
    EXPECT_EQ(back.EndTime, At(2025, 5, 3, 23, 59, 59));

    // A timed event writes dateTime with the local offset and, on both sides, the zone id of the
    // local clock.
    const QJsonObject timed = Parse(ToEventJson(Timed(At(2025, 5, 1, 10), At(2025, 5, 1, 11))));
    EXPECT_EQ(timed[QStringLiteral("start")].toObject()[QStringLiteral("dateTime")].toString(),
              QStringLiteral("2025-05-01T10:00:00+09:00"));
    // Every timed event names the zone of the planner's clock: the provider
    // refuses a series without it.
    for (const char* side : {"start", "end"}) {
        EXPECT_EQ(timed[QLatin1String(side)].toObject()[QStringLiteral("timeZone")].toString(),
                  GoogleLocalTimeZoneId());
        // The all-day body written above names no zone on either side.
        EXPECT_FALSE(o[QLatin1String(side)].toObject().contains(QStringLiteral("timeZone")));
    }
    EXPECT_FALSE(GoogleLocalTimeZoneId().isEmpty());
    // kind and etag are read from provider replies but never written.
    EXPECT_FALSE(timed.contains(QStringLiteral("kind")));
    EXPECT_FALSE(timed.contains(QStringLiteral("etag")));

    // Another zone and UTC stamps come back as the same instant here.
    CGoogleSchedule read;
    ASSERT_TRUE(FromEventJson(read, QByteArray(R"({"kind":"calendar#event","id":"e1","etag":"\"1\"",
        "created":"2025-05-01T01:00:00.000Z","updated":"2025-05-01T01:00:00.000Z",
        "start":{"dateTime":"2025-05-01T03:00:00+02:00"},"end":{"dateTime":"2025-05-01T04:00:00+02:00"},
        "colorId":"5","reminders":{"useDefault":false}})"), nullptr));
    // 03:00 at +02:00 is 01:00 UTC, which is 10:00 here. The created stamp 01:00Z likewise becomes
    // 10:00 and sets the create time.
    EXPECT_EQ(read.StartTime, At(2025, 5, 1, 10));
    EXPECT_EQ(read.EndTime, At(2025, 5, 1, 11));
    EXPECT_EQ(read.GetCreateTime(), At(2025, 5, 1, 10));
    // colorId arrives as text and is stored as a number. An event read from the provider is not
    // marked for sync and is not all-day.
    EXPECT_EQ(read.colorId, 5);
    EXPECT_EQ(read.sync, 0);
    EXPECT_EQ(read.Allday, 0);

    // An all-day event without a usable end keeps one day.
    CGoogleSchedule oneDay;
    ASSERT_TRUE(FromEventJson(oneDay, QByteArray(R"({"kind":"calendar#event","id":"e2",
        "start":{"date":"2025-05-01"},"end":{"date":"2025-05-01"}})"), nullptr));
    // The end date equals the start date, which leaves no day. The event is read as covering 1 May
    // up to its last second.
    EXPECT_EQ(oneDay.EndTime, At(2025, 5, 1, 23, 59, 59));
}

TEST(GoogleMappingTest, NotAnEventOrCancelled)
{
    CGoogleSchedule s = Timed(At(2025, 5, 1, 10), At(2025, 5, 1, 11));
    s.sync = 1;
    // An error reply, broken JSON and an empty body are all refused, and the schedule keeps its
    // earlier sync flag and subject.
    EXPECT_FALSE(FromEventJson(s, QByteArray(R"({"error":{"code":400}})"), nullptr));
    EXPECT_FALSE(FromEventJson(s, QByteArray("{not json"), nullptr));
    EXPECT_FALSE(FromEventJson(s, QByteArray(), nullptr));
    EXPECT_EQ(s.sync, 1);
    EXPECT_EQ(s.Content, QStringLiteral("회의"));

    CGoogleSchedule c;
    // A cancelled event is read as a deletion. Its key and etag are taken, but not its summary.
    ASSERT_TRUE(FromEventJson(c, QByteArray(R"({"kind":"calendar#event","id":"e9","etag":"\"7\"",
        "status":"cancelled","summary":"x","start":{"date":"2025-05-01"}})"), nullptr));
    EXPECT_EQ(c.IsDelete, 1);
    EXPECT_EQ(c.GetGUIDKey(), QStringLiteral("e9"));
    EXPECT_EQ(c.etag, QStringLiteral("\"7\""));
    EXPECT_TRUE(c.Content.isEmpty());
    c.IsDelete = 1;
    // A schedule marked deleted writes an empty body.
    EXPECT_TRUE(ToEventJson(c).isEmpty());
}

TEST(GoogleMappingTest, TextsSurviveEscaping)
{
    CGoogleSchedule s = Timed(At(2025, 5, 1, 10), At(2025, 5, 1, 11));
    // The subject mixes quotes, a backslash, a newline, a percent sequence and the word error. The
    // description holds a tab. Both must round-trip unchanged.
    s.Content = QStringLiteral("a \"b\" \\c\n다음 줄 %41 error");
    s.description = QStringLiteral("탭\t끝");
    const QByteArray body = ToEventJson(s);
    // jq is optional. When it is on the PATH, the body must also pass jq's own parse with -e.
    // Without jq, only the round trip is checked. The wait is limited to 30 seconds.
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (!jq.isEmpty()) {
        QProcess p;
        p.start(jq, {QStringLiteral("-e"), QStringLiteral(".")});
        p.write(body);
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << body.constData();
    }
    const CGoogleSchedule back = RoundTrip(s);
    EXPECT_EQ(back.Content, s.Content);
    EXPECT_EQ(back.description, s.description);
    // An unset location stays empty after the round trip.
    EXPECT_TRUE(back.location.isEmpty());
}

TEST(GoogleMappingTest, Reminders)
{
    CQDCalender cal;
    // The calendar's default reminders get a distinct key, so a test can tell when they were used.
    cal.defaultReminders.SetGUIDKey(QStringLiteral("CAL-DEFAULTS"));

    CGoogleSchedule byDefault;
    // useDefault true points the event at the calendar's defaults. Alarm1 records that, and the
    // key is the calendar's. Writing the event back emits no reminders member.
    ASSERT_TRUE(FromEventJson(byDefault, QByteArray(R"({"kind":"calendar#event","id":"e1",
        "start":{"date":"2025-05-01"},"reminders":{"useDefault":true}})"), &cal));
    EXPECT_EQ(byDefault.reminders.Alarm1, CGoogleAlarm::MethodCalendarDefault);
    EXPECT_EQ(byDefault.reminders.GetGUIDKey(), QStringLiteral("CAL-DEFAULTS"));
    EXPECT_FALSE(Parse(ToEventJson(byDefault)).contains(QStringLiteral("reminders")));

    CGoogleSchedule none;
    // useDefault false with no overrides means no reminders. It is written back as an object
    // holding only useDefault set to false.
    ASSERT_TRUE(FromEventJson(none, QByteArray(R"({"kind":"calendar#event","id":"e2",
        "start":{"date":"2025-05-01"},"reminders":{"useDefault":false}})"), &cal));
    EXPECT_EQ(none.reminders.Alarm1, CGoogleAlarm::MethodNone);
    const QJsonObject r = Parse(ToEventJson(none))[QStringLiteral("reminders")].toObject();
    EXPECT_EQ(r.keys(), QStringList{QStringLiteral("useDefault")});
    EXPECT_FALSE(r[QStringLiteral("useDefault")].toBool(true));

    CGoogleSchedule two;
    // Overrides fill the alarm slots in order: a popup at 10 minutes in the first slot and an
    // email at 30 minutes in the second.
    ASSERT_TRUE(FromEventJson(two, QByteArray(R"({"kind":"calendar#event","id":"e3",
        "start":{"date":"2025-05-01"},"reminders":{"useDefault":false,
        "overrides":[{"method":"popup","minutes":10},{"method":"email","minutes":30}]}})"), &cal));
    EXPECT_EQ(two.reminders.Alarm1, CGoogleAlarm::MethodPopup);
    EXPECT_EQ(two.reminders.AlarmTime1, 10);
    EXPECT_EQ(two.reminders.Alarm2, CGoogleAlarm::MethodEmail);
    EXPECT_EQ(two.reminders.AlarmTime2, 30);
    // The key is the same on every read of the event.
    EXPECT_EQ(two.reminders.GetGUIDKey(), GoogleStableKey(GoogleKeyEventReminders, QStringLiteral("e3")));
    EXPECT_EQ(two.reminders.GetGUIDKey().size(), 36);
    // The second slot survives being written and read again with the same calendar.
    const CGoogleSchedule back = RoundTrip(two, &cal);
    EXPECT_EQ(back.reminders.Alarm2, CGoogleAlarm::MethodEmail);
    EXPECT_EQ(back.reminders.AlarmTime2, 30);
}

TEST(GoogleMappingTest, RecurrenceRules)
{
    // Each row sets the planner's repetition fields and gives the exact rule line expected for
    // them.
    struct Case {
        const char* name;
        int repeat, interval, days, order, allDay, count;
        COleDateTime until;
        const char* rule;
    };
    // A zero date means no end date. IsSetRepeatEndDate is derived from it below.
    const COleDateTime none(0.0);
    // Start: Tuesday 13 May 2025 (the 2nd Tuesday); 30 May is the last Friday.
    const Case cases[] = {
        {"weekly", 3, 2, 32 + 8, 0, 0, 0, At(2025, 6, 30),
         "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;INTERVAL=2;UNTIL=20250630T145959Z"},
        {"all-day until", 1, 1, 0, 0, 1, 0, At(2025, 6, 30), "RRULE:FREQ=DAILY;UNTIL=20250630"},
        {"monthly 2nd", 5, 1, 0, 2, 0, 0, none, "RRULE:FREQ=MONTHLY;BYDAY=2TU"},
        {"count", 1, 1, 0, 0, 0, 5, none, "RRULE:FREQ=DAILY;COUNT=5"},
        {"count wins", 4, 1, 0, 0, 0, 3, At(2025, 12, 1), "RRULE:FREQ=MONTHLY;COUNT=3"},
        {"yearly nth", 7, 1, 0, 5, 0, 0, none, "RRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=-1TU"},
        {"yearly", 6, 1, 0, 0, 0, 0, none, "RRULE:FREQ=YEARLY"},
    };
    // The weekly row's until date, 30 June, is written as 14:59:59 UTC, the last second of that
    // day at UTC+9. An all-day series writes the date only. Order 2 gives 2TU for the start's
    // weekday, and order 5 gives -1TU, the last one. The yearly nth row adds BYMONTH=5 from the
    // start's month. When both a count and an end date are set, only COUNT is written.
    for (const Case& c : cases) {
        CGoogleSchedule s = Timed(At(2025, 5, 13, 10), At(2025, 5, 13, 11));
        s.Allday = c.allDay;
        s.Repeat = WORD(c.repeat);
        s.RepeatStartDate = s.StartTime;
        s.RepeatTime = WORD(c.interval);
        s.RepeatDayOfWeek = WORD(c.days);
        s.RepeatWeekOrder = WORD(c.order);
        s.RepeatEndCount = c.count;
        // The end date counts as set only when it is nonzero.
        s.IsSetRepeatEndDate = c.until.m_dt != 0.0;
        s.RepeatEndDate = c.until;
        const QJsonArray rec = Parse(ToEventJson(s))[QStringLiteral("recurrence")].toArray();
        ASSERT_EQ(rec.size(), 1) << c.name;
        EXPECT_EQ(rec.at(0).toString(), QString::fromLatin1(c.rule)) << c.name;
    }
    CGoogleSchedule plain = Timed(At(2025, 5, 13, 10), At(2025, 5, 13, 11));
    // A schedule without repetition writes no recurrence member.
    EXPECT_FALSE(Parse(ToEventJson(plain)).contains(QStringLiteral("recurrence")));
}

TEST(GoogleMappingTest, RecurrenceRoundTripsKeepTheSeries)
{
    CGoogleSchedule s = Timed(At(2025, 5, 5, 10), At(2025, 5, 5, 11));
    s.Repeat = 3;
    s.RepeatStartDate = s.StartTime;
    s.RepeatTime = 2;
    s.RepeatDayOfWeek = 32 + 8;
    s.IsSetRepeatEndDate = 1;
    s.RepeatEndDate = At(2025, 6, 30);
    // Ten round trips in a row must not drift the series: the interval, day set and end date stay
    // as set.
    for (int i = 0; i < 10; ++i)
        s = RoundTrip(s);
    EXPECT_EQ(s.Repeat, 3);
    EXPECT_EQ(s.RepeatTime, 2);
    EXPECT_EQ(s.RepeatDayOfWeek, 40);
    EXPECT_EQ(s.RepeatEndDate, At(2025, 6, 30));

    // -1FR reads as order 5 and INTERVAL=3 on a daily rule reads as Repeat 2. A count of 5 daily
    // from 1 May sets the end date to the fifth occurrence, 5 May, and marks the end date as set.
    struct Read { const char* rule; int repeat, order, count; COleDateTime end; } reads[] = {
        {"RRULE:FREQ=MONTHLY;BYDAY=2TU", 5, 2, 0, COleDateTime(0.0)},
        {"RRULE:FREQ=MONTHLY;BYDAY=-1FR", 5, 5, 0, COleDateTime(0.0)},
        {"RRULE:FREQ=YEARLY;BYMONTH=5;BYDAY=1TH", 7, 1, 0, COleDateTime(0.0)},
        {"RRULE:FREQ=DAILY;COUNT=5", 1, 0, 5, At(2025, 5, 5)},
        {"RRULE:FREQ=DAILY;INTERVAL=3", 2, 0, 0, COleDateTime(0.0)},
        {"RRULE:FREQ=DAILY;UNTIL=20250630", 1, 0, 0, At(2025, 6, 30)},
    };
    for (const Read& r : reads) {
        CGoogleSchedule e;
        // Each rule is read from a minimal event whose start is 10:00 at +09:00, which is 10:00
        // local on 1 May.
        QJsonObject o{{QStringLiteral("kind"), QStringLiteral("calendar#event")},
                      {QStringLiteral("id"), QStringLiteral("r")},
                      {QStringLiteral("start"), QJsonObject{{QStringLiteral("dateTime"),
                                                             QStringLiteral("2025-05-01T10:00:00+09:00")}}},
                      {QStringLiteral("recurrence"), QJsonArray{QString::fromLatin1(r.rule)}}};
        ASSERT_TRUE(FromEventJson(e, o, nullptr));
        EXPECT_EQ(e.Repeat, r.repeat) << r.rule;
        if (r.order) {
            EXPECT_EQ(e.RepeatWeekOrder, r.order) << r.rule;
        }
        EXPECT_EQ(e.RepeatEndCount, r.count) << r.rule;
        EXPECT_EQ(e.IsSetRepeatEndDate, r.end.m_dt != 0.0 ? 1 : 0) << r.rule;
        if (r.end.m_dt != 0.0) {
            EXPECT_EQ(e.RepeatEndDate, r.end) << r.rule;
        }
        // Every series starts at the event's own start.
        EXPECT_EQ(e.RepeatStartDate, At(2025, 5, 1, 10));
        // Written again: a count, never an end date beside it.
        if (r.count) {
            // A series read with a count writes COUNT again, even though reading it also filled an
            // end date.
            const QString rule = Parse(ToEventJson(e))[QStringLiteral("recurrence")].toArray().at(0).toString();
            EXPECT_TRUE(rule.contains(QStringLiteral("COUNT=5")));
            EXPECT_FALSE(rule.contains(QStringLiteral("UNTIL")));
        }
    }
}

TEST(GoogleMappingTest, AnEventWithoutAReadableStartIsSkipped)
{
    // Such a start has no weekday: nothing may be looked up by it.
    const char* const events[] = {
        R"({"kind":"calendar#event","id":"x","start":{"date":"x"},"recurrence":["RRULE:FREQ=WEEKLY;COUNT=2"]})",
        R"({"kind":"calendar#event","id":"x","start":{"date":"x"},"recurrence":["RRULE:FREQ=MONTHLY;BYDAY=2TU"]})",
        R"({"kind":"calendar#event","id":"x","start":{"dateTime":"2025-99-01T10:00:00Z"},"recurrence":["RRULE:FREQ=YEARLY;BYDAY=1MO"]})",
        R"({"kind":"calendar#event","id":"x","recurrence":["RRULE:FREQ=WEEKLY"]})",
    };
    for (const char* text : events) {
        CGoogleSchedule s;
        // An event whose start is unreadable text, out of range or absent is refused, and the
        // repetition fields stay at zero.
        EXPECT_FALSE(FromEventJson(s, QByteArray(text), nullptr)) << text;
        EXPECT_EQ(s.Repeat, 0) << text;
    }
    // A local series whose start is no date writes no rule that names a day.
    for (int repeat : {3, 5, 7}) {
        CGoogleSchedule s = Timed(At(2025, 5, 13, 10), At(2025, 5, 13, 11));
        // An invalid start has no weekday. Per the rule table, 3, 5 and 7 are the weekly, monthly
        // nth and yearly nth series, so each would need to name a day.
        s.StartTime.SetStatus(COleDateTime::invalid);
        s.RepeatStartDate = s.StartTime;
        s.Repeat = WORD(repeat);
        s.RepeatWeekOrder = 2;
        EXPECT_TRUE(BuildRecurrenceRule(s).isEmpty()) << repeat;
        // The counted end must then also stay below 1.0, so it is no real date.
        EXPECT_FALSE(CountedSeriesEnd(s, 3).m_dt >= 1.0) << repeat;
    }
}

TEST(GoogleMappingTest, ExceptionDatesOfASeries)
{
    CGoogleSchedule series = Timed(At(2025, 5, 5, 10), At(2025, 5, 5, 11));
    struct Case {
        const char* line;
        QList<COleDateTime> starts;
    };
    const Case cases[] = {
        {"EXDATE:20250512T010000Z", {At(2025, 5, 12, 10)}},
        {"EXDATE;TZID=Asia/Seoul:20250512T100000,20250519T100000", {At(2025, 5, 12, 10), At(2025, 5, 19, 10)}},
        {"EXDATE;TZID=Europe/Berlin:20250512T030000", {At(2025, 5, 12, 10)}},
        {"EXDATE;VALUE=DATE:20250526", {At(2025, 5, 26, 10)}},
        {"EXDATE:20250602", {At(2025, 6, 2, 10)}},
        {"EXDATE:20250609T100000", {At(2025, 6, 9, 10)}},
        {"RDATE:20250610T010000Z", {}},
        {"EXDATE:garbage", {}},
    };
    // An exception in UTC, with a zone, or floating is read as that instant in local time. 01:00Z,
    // 10:00 in Seoul and 03:00 in Berlin summer time all give 10:00. A date alone takes the
    // series' 10:00 start time. RDATE lines and unreadable values give nothing.
    for (const Case& c : cases)
        EXPECT_EQ(GoogleExceptionStarts(series, QJsonArray{QString::fromLatin1(c.line)}), c.starts) << c.line;

    // Pulled with its rule, and written back beside the provider's own lines.
    series.Repeat = 3;
    // Day set 32 alone is the Monday that the rule below writes as BYDAY=MO.
    series.RepeatStartDate = series.StartTime;
    series.RepeatDayOfWeek = 32;
    const QStringList kept{QStringLiteral("EXDATE;TZID=Asia/Seoul:20250512T100000"),
                           QStringLiteral("RDATE;VALUE=DATE:20250610")};
    // The written recurrence has the rule first, then the kept provider lines as given, then one
    // UTC EXDATE for each exception not already named there. 12 May at 10:00 matches the kept
    // Seoul line, so only 19 May is added.
    const QJsonArray lines = Parse(ToEventJson(series, GoogleEventInsert, {At(2025, 5, 12, 10), At(2025, 5, 19, 10)},
                                               kept))[QStringLiteral("recurrence")]
                                 .toArray();
    EXPECT_EQ(lines, (QJsonArray{QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO"), kept[0], kept[1],
                                 QStringLiteral("EXDATE:20250519T010000Z")}));
    // For an all-day series the exception is written as a date value.
    series.Allday = 1;
    EXPECT_EQ(Parse(ToEventJson(series, GoogleEventInsert, {At(2025, 5, 19)}, {}))[QStringLiteral("recurrence")]
                  .toArray()
                  .last()
                  .toString(),
              QStringLiteral("EXDATE;VALUE=DATE:20250519"));
    // An occurrence id joins the series id and the occurrence start. A timed series uses UTC, so
    // 10:00 local becomes 01:00Z; an all-day series uses the date.
    EXPECT_EQ(GoogleOccurrenceId(QStringLiteral("s1"), At(2025, 5, 12, 10), false), QStringLiteral("s1_20250512T010000Z"));
    EXPECT_EQ(GoogleOccurrenceId(QStringLiteral("s1"), At(2025, 5, 12), true), QStringLiteral("s1_20250512"));
}

TEST(GoogleMappingTest, APatchNamesOnlyTheFieldsThePlannerOwns)
{
    CGoogleSchedule s = Timed(At(2025, 5, 1, 10), At(2025, 5, 1, 11));
    s.reminders.Alarm1 = CGoogleAlarm::MethodCalendarDefault;
    // The patch is built without exception dates or kept lines.
    const QJsonObject patch = Parse(ToEventJson(s, GoogleEventPatch, {}, {}));
    QStringList keys = patch.keys();
    keys.sort();
    // Emptied texts are named so they clear; no id, colour or guests.
    EXPECT_EQ(keys, (QStringList{"description", "end", "location", "reminders", "start", "summary"}));
    EXPECT_TRUE(patch[QStringLiteral("description")].toString().isEmpty());
    EXPECT_TRUE(patch[QStringLiteral("reminders")].toObject()[QStringLiteral("useDefault")].toBool());
    // The other form of the times is removed where the provider merges.
    EXPECT_TRUE(patch[QStringLiteral("start")].toObject()[QStringLiteral("date")].isNull());
    // The date member is present with a null value, not absent; the check above alone would also
    // pass if it were missing.
    EXPECT_TRUE(patch[QStringLiteral("start")].toObject().contains(QStringLiteral("date")));
    s.Allday = 1;
    const QJsonObject day = Parse(ToEventJson(s, GoogleEventPatch, {}, {}))[QStringLiteral("end")].toObject();
    // An all-day patch for 1 May writes its end as 2 May and names dateTime and timeZone as null.
    EXPECT_EQ(day[QStringLiteral("date")].toString(), QStringLiteral("2025-05-02"));
    EXPECT_TRUE(day.contains(QStringLiteral("dateTime")) && day[QStringLiteral("dateTime")].isNull());
    EXPECT_TRUE(day.contains(QStringLiteral("timeZone")) && day[QStringLiteral("timeZone")].isNull());
}

} // namespace
