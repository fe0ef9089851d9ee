// Alarms on a fake clock: which appointments the rescan keeps, and in which
// minute the check shows each alarm through the scripted prompt.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <memory>
#include <optional>
#include <vector>

#include "DocKit.h"
#include "DocTestSupport.h"
#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "data/AlarmScanner.h"
#include "data/Mask.h"
#include "data/Schedule.h"
#include "support/ExclusiveHold.h"
#include "support/ScopedZone.h"

using namespace doctest;

namespace {

class AlarmTest : public DocFixture
{
protected:
    // Stores an appointment of an hour from start.
    CSchedule* Store(const QString& content, const COleDateTime& start, WORD alarm, WORD repeat = 0)
    {
        auto s = std::make_unique<CSchedule>();
        s->Content = content;
        s->StartTime = start;
        s->EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
        s->Alarm = alarm;
        s->Repeat = repeat;
        s->RepeatStartDate = start;
        s->SetCreateTime(TestNow());
        s->SetModifyTime(TestNow());
        m_keep.push_back(std::move(s));
        return m_keep.back().get();
    }
    void Save(CSchedule* s) { ASSERT_EQ(m_doc->NewData(s), 0); }

    // The hourly rescan, run at that moment.
    void RescanAt(const COleDateTime& when)
    {
        m_clock->Set(when);
        CAlarmScanner(*m_doc).Rescan();
    }
    bool IsListed(const CSchedule* s) { return m_doc->GetAlarmList().FindByKey(s) != 0; }

    // The alarm texts shown by a check at that moment.
    QStringList CheckAt(const COleDateTime& when)
    {
        testsupport::Prompt().Reset();
        m_clock->Set(when);
        CAlarmScanner(*m_doc).CheckAlarmTime();
        QStringList shown;
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls()) {
            EXPECT_EQ(call.kind, CScriptedPrompt::Kind::AlarmNotice);
            EXPECT_EQ(call.showCommand, 7);
            shown << call.text;
        }
        return shown;
    }

    void ClearSchedules() { ASSERT_TRUE(Db().QueryExecute(QStringLiteral("Delete From Schedule"))); }

    // Stores an exception hiding the series' occurrence of an hour from start.
    void Except(const CSchedule* series, const COleDateTime& start)
    {
        CMask mask;
        mask.RecordType = MASK_SCHEDULE;
        mask.RepeatFK = series->GetGUIDKey();
        mask.StartDay = start;
        mask.EndDay = start + COleDateTimeSpan(0, 1, 0, 0);
        ASSERT_EQ(m_doc->NewData(&mask), 0);
    }

    std::vector<std::unique_ptr<CSchedule>> m_keep;
};

} // namespace

TEST_F(AlarmTest, FiresOnceInItsMinute)
{
    Save(Store(QStringLiteral("%1 dentist"), At(2025, 3, 7, 10, 0), 3));
    RescanAt(At(2025, 3, 7, 9, 0));
    EXPECT_TRUE(CheckAt(At(2025, 3, 7, 9, 44, 40)).isEmpty());
    EXPECT_EQ(CheckAt(At(2025, 3, 7, 9, 45, 0)), QStringList{QStringLiteral("%1 dentist")});
    EXPECT_TRUE(CheckAt(At(2025, 3, 7, 9, 45, 20)).isEmpty());
    EXPECT_TRUE(CheckAt(At(2025, 3, 7, 9, 45, 40)).isEmpty());
    EXPECT_EQ(m_doc->GetFiredList().GetCount(), 1);
    // The next rescan forgets what fired; the minute has passed by then.
    RescanAt(At(2025, 3, 7, 9, 46, 0));
    EXPECT_EQ(m_doc->GetFiredList().GetCount(), 0);
    EXPECT_TRUE(CheckAt(At(2025, 3, 7, 9, 46, 20)).isEmpty());
}

TEST_F(AlarmTest, CandidatesLookOneWeekAhead)
{
    CSchedule* inEightDays = Store(QStringLiteral("eight days"), At(2025, 3, 15, 10, 0), 3);
    Save(inEightDays);
    // Alarm 8 (a week before) of a start two weeks away.
    CSchedule* weekLead = Store(QStringLiteral("week lead"), At(2025, 3, 21, 10, 0), 8);
    Save(weekLead);
    // A weekly series begun a month ago.
    CSchedule* series = Store(QStringLiteral("series"), At(2025, 2, 3, 10, 0), 3, 3);
    series->RepeatDayOfWeek = WeekdayMaskMonday | WeekdayMaskWednesday;
    Save(series);
    // A series that ended yesterday, and one without an alarm.
    CSchedule* ended = Store(QStringLiteral("ended"), At(2025, 2, 3, 10, 0), 3, 2);
    ended->IsSetRepeatEndDate = 1;
    ended->RepeatEndDate = At(2025, 3, 6);
    Save(ended);
    CSchedule* silent = Store(QStringLiteral("silent"), At(2025, 3, 8, 10, 0), 0);
    Save(silent);
    // A weekly series on no weekday has no occurrence, hence no alarm.
    CSchedule* noDays = Store(QStringLiteral("no days"), At(2025, 3, 3, 10, 0), 3, 3);
    Save(noDays);

    RescanAt(At(2025, 3, 7, 0, 30));
    EXPECT_FALSE(IsListed(inEightDays));
    EXPECT_FALSE(IsListed(weekLead));
    EXPECT_TRUE(IsListed(series));
    EXPECT_FALSE(IsListed(ended));
    EXPECT_FALSE(IsListed(silent));
    EXPECT_FALSE(IsListed(noDays));
    RescanAt(At(2025, 3, 8, 23, 0));
    EXPECT_FALSE(IsListed(inEightDays)); // its moment, 15 March 09:45, is after 15 March 00:00
    EXPECT_TRUE(IsListed(weekLead));     // 14 March 10:00
    RescanAt(At(2025, 3, 9, 0, 0));
    EXPECT_TRUE(IsListed(inEightDays));

    // The offer of a record just written follows the same rule.
    m_doc->GetAlarmList().RemoveAll();
    CAlarmScanner scanner(*m_doc);
    m_clock->Set(At(2025, 3, 7, 9, 0));
    scanner.Offer(*inEightDays);
    scanner.Offer(*series);
    scanner.Offer(*ended);
    EXPECT_FALSE(IsListed(inEightDays));
    EXPECT_TRUE(IsListed(series));
    EXPECT_FALSE(IsListed(ended));
}

// Each kind fires at its occurrence start minus the lead, in the minute the
// table gives and not in the minute before.
TEST_F(AlarmTest, MomentsOfEachKind)
{
    struct Case {
        const char* name;
        COleDateTime start;
        WORD alarm, repeat;
        int mask, order, calendar;
        COleDateTime fires;
    };
    const Case cases[] = {
        {"weekly Mon+Wed", At(2025, 2, 3, 10, 0), 3, 3, WeekdayMaskMonday | WeekdayMaskWednesday, 0, 0,
         At(2025, 3, 5, 9, 45)},
        {"weekly Sunday, a day before", At(2025, 3, 2, 10, 0), 6, 3, WeekdayMaskSunday, 0, 0, At(2025, 3, 8, 10, 0)},
        {"monthly 31st", At(2025, 1, 31, 10, 0), 1, 4, 0, 0, 0, At(2025, 3, 31, 10, 0)},
        {"2nd Tuesday, a day before", At(2025, 3, 11, 10, 0), 6, 5, 0, 2, 0, At(2025, 4, 7, 10, 0)},
        {"lunar yearly", At(2019, 5, 12, 10, 0), 3, 6, 0, 0, 1, At(2025, 5, 5, 9, 45)},
        {"daily, an hour before midnight", At(2025, 3, 1, 0, 30), 5, 2, 0, 0, 0, At(2025, 3, 9, 23, 30)},
        {"one-off a week before", At(2025, 3, 20, 10, 0), 8, 0, 0, 0, 0, At(2025, 3, 13, 10, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearSchedules();
        CSchedule* s = Store(QString::fromUtf8(c.name), c.start, c.alarm, c.repeat);
        s->RepeatDayOfWeek = WORD(c.mask);
        s->RepeatWeekOrder = WORD(c.order);
        s->CalendarType = c.calendar;
        Save(s);
        RescanAt(MakeDateTime(c.fires, 0, 0, 0));
        ASSERT_TRUE(IsListed(s));
        const COleDateTime before = c.fires - COleDateTimeSpan(0, 0, 1, 0);
        EXPECT_TRUE(CheckAt(before).isEmpty());
        EXPECT_EQ(CheckAt(c.fires + COleDateTimeSpan(0, 0, 0, 30)), QStringList{s->Content});
    }

    // A monthly series on the 31st has nothing in February.
    ClearSchedules();
    CSchedule* monthly = Store(QStringLiteral("monthly"), At(2025, 1, 31, 10, 0), 1, 4);
    Save(monthly);
    RescanAt(At(2025, 2, 28, 0, 0));
    EXPECT_TRUE(CheckAt(At(2025, 2, 28, 10, 0)).isEmpty());
    EXPECT_TRUE(CheckAt(At(2025, 2, 28, 23, 23)).isEmpty());
}

TEST_F(AlarmTest, MaskedOccurrenceHasNoAlarm)
{
    CSchedule* daily = Store(QStringLiteral("daily"), At(2025, 3, 1, 10, 0), 1, 2);
    Save(daily);
    Except(daily, At(2025, 3, 10, 10, 0));
    RescanAt(At(2025, 3, 10, 0, 0));
    EXPECT_TRUE(CheckAt(At(2025, 3, 10, 10, 0)).isEmpty());
    EXPECT_EQ(CheckAt(At(2025, 3, 11, 10, 0)), QStringList{QStringLiteral("daily")});
}

TEST_F(AlarmTest, ASeriesDueWhileWorkHoldsTheFilesIsCheckedOnceItEnds)
{
    CSchedule* daily = Store(QStringLiteral("daily"), At(2025, 3, 1, 10, 0), 1, 2);
    Save(daily);
    Save(Store(QStringLiteral("once"), At(2025, 3, 10, 10, 0), 1));
    Except(daily, At(2025, 3, 11, 10, 0));
    RescanAt(At(2025, 3, 10, 0, 0));

    // A restore's transaction holds the general file: reading the series'
    // exception rows would wait out the busy time.
    testsupport::CExclusiveHold other(m_dataPath);
    ASSERT_TRUE(other.IsHeld());
    {
        const CTrellaneDoc::CHoldingWork holding(*m_doc);
        const testsupport::CBusyWaits waits({m_doc->GetGeneralDatabase().GetConnection()});
        // What needs no read is shown in its minute; the series waits.
        EXPECT_EQ(CheckAt(At(2025, 3, 10, 10, 0)), QStringList{QStringLiteral("once")});
        EXPECT_TRUE(CheckAt(At(2025, 3, 11, 10, 0)).isEmpty());
        // The hourly rescan, put off too, forgets what fired when it runs.
        m_doc->GetAlarmData();
        EXPECT_EQ(waits.Count(), 0) << "a read waited for the held file";
        other.Release();
    }

    // Once the work ends: the series in the minute it was due, not where
    // its exception hides it, and nothing shown twice.
    testsupport::Prompt().Reset();
    QCoreApplication::processEvents();
    QStringList shown;
    for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
        shown << call.text;
    EXPECT_EQ(shown, QStringList{QStringLiteral("daily")});
}

TEST_F(AlarmTest, InvalidMomentIsLoggedAndOthersStillFire)
{
    // A daily series from the first day a date can hold: its first alarm
    // moment (0100-01-01 00:00 less 5 minutes) cannot be formed.
    CSchedule* ancient = Store(QStringLiteral("ancient"), At(2025, 3, 7, 10, 0), 2, 2);
    ancient->RepeatStartDate = At(100, 1, 1, 0, 0);
    Save(ancient);
    Save(Store(QStringLiteral("valid"), At(2025, 3, 7, 10, 5), 2));
    RescanAt(At(2025, 3, 7, 9, 0));
    ASSERT_TRUE(IsListed(ancient));
    m_doc->GetAlarmList().AddTail(nullptr); // null entries are passed over
    EXPECT_EQ(CheckAt(At(2025, 3, 7, 10, 0)), QStringList{QStringLiteral("valid")});

    QFile log(CLogWriter::Instance().GetPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("CTrellaneDoc::CheckAlarmTime(")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ancient] AlarmTime is invalid")));
}

TEST_F(AlarmTest, FailedRescanLeavesTheListEmpty)
{
    Save(Store(QStringLiteral("soon"), At(2025, 3, 7, 10, 0), 3));
    RescanAt(At(2025, 3, 7, 9, 0));
    ASSERT_EQ(m_doc->GetAlarmList().GetCount(), 1);
    ASSERT_TRUE(Db().QueryExecute(QStringLiteral("Alter Table Schedule Rename To Elsewhere")));
    RescanAt(At(2025, 3, 7, 9, 30));
    EXPECT_EQ(m_doc->GetAlarmList().GetCount(), 0);
    EXPECT_TRUE(CheckAt(At(2025, 3, 7, 9, 45)).isEmpty());
}

// The clock moving under the planner: a wake from sleep shows once the
// alarms of what is still ahead (each skipped occurrence's, in the order of
// their moments, also across midnight), a minute that comes twice shows
// nothing twice (the hourly rescan between), a clock set back before
// midnight shows the alarms of the day it lands in, and a minute the clock
// skips fires right after the gap.
TEST_F(AlarmTest, ClockMovesShowEachOccurrenceOnce)
{
    struct Appointment
    {
        const char* text;
        COleDateTime start;
        WORD alarm, repeat;
    };
    struct Step
    {
        COleDateTime at;
        bool rescan;
        QStringList shown; // checks only, in the order shown
    };
    struct Case
    {
        const char* name;
        const char* zone;
        std::vector<Appointment> appointments;
        std::vector<Step> steps;
    };
    const QString ahead = QStringLiteral("ahead");
    const Case cases[] = {
        {"asleep from 09:00 to 17:00",
         nullptr,
         {{"10:05, 5 min before", At(2025, 3, 7, 10, 5), 2, 0},
          {"12:15, 15 min before", At(2025, 3, 7, 12, 15), 3, 0},
          {"16:35, 5 min before", At(2025, 3, 7, 16, 35), 2, 0},
          {"ahead", At(2025, 3, 7, 17, 10), 3, 0}},
         {{At(2025, 3, 7, 8, 59), true, {}},
          {At(2025, 3, 7, 9, 0, 0), false, {}},
          {At(2025, 3, 7, 17, 0, 5), false, {ahead}},
          {At(2025, 3, 7, 17, 0, 25), false, {}},
          {At(2025, 3, 7, 17, 1, 0), false, {}},
          {At(2025, 3, 7, 17, 55, 0), false, {}}}},
        {"daylight saving time ends (01:59 EDT, then 01:00 EST)",
         "America/New_York",
         {{"once", At(2027, 11, 7, 1, 30), 1, 0}, {"daily", At(2027, 11, 1, 1, 30), 1, 2}},
         {{At(2027, 11, 7, 0, 59), true, {}},
          {At(2027, 11, 7, 1, 29, 40), false, {}},
          {At(2027, 11, 7, 1, 30, 0), false, {QStringLiteral("once"), QStringLiteral("daily")}},
          {At(2027, 11, 7, 1, 59, 40), false, {}},
          {At(2027, 11, 7, 1, 0, 0), true, {}},
          {At(2027, 11, 7, 1, 29, 40), false, {}},
          {At(2027, 11, 7, 1, 30, 0), false, {}},
          {At(2027, 11, 7, 1, 30, 40), false, {}},
          {At(2027, 11, 8, 1, 30, 0), false, {QStringLiteral("daily")}}}},
        {"clock set back an hour after an alarm",
         nullptr,
         {{"eleven", At(2025, 3, 7, 11, 0), 1, 0}},
         {{At(2025, 3, 7, 10, 0), true, {}},
          {At(2025, 3, 7, 11, 0, 0), false, {QStringLiteral("eleven")}},
          {At(2025, 3, 7, 10, 1, 0), true, {}},
          {At(2025, 3, 7, 10, 59, 40), false, {}},
          {At(2025, 3, 7, 11, 0, 0), false, {}},
          {At(2025, 3, 7, 11, 0, 20), false, {}}}},
        {"daylight saving time begins (02:00 is 03:00)",
         "America/New_York",
         {{"half past two", At(2027, 3, 14, 2, 30), 1, 0}, {"three", At(2027, 3, 14, 3, 0), 1, 0}},
         {{At(2027, 3, 14, 1, 0), true, {}},
          {At(2027, 3, 14, 1, 59, 40), false, {}},
          {At(2027, 3, 14, 3, 0, 0), false, {QStringLiteral("half past two"), QStringLiteral("three")}},
          {At(2027, 3, 14, 3, 0, 20), false, {}},
          {At(2027, 3, 14, 3, 1, 0), false, {}}}},
        {"asleep across midnight, a day's lead (20:00 to 04:00)",
         nullptr,
         {{"a day before", At(2027, 3, 17, 22, 0), 6, 0}},
         {{At(2027, 3, 16, 19, 59), true, {}},
          {At(2027, 3, 16, 20, 0, 0), false, {}},
          {At(2027, 3, 17, 4, 0, 1), true, {}}, // the hourly rescan first
          {At(2027, 3, 17, 4, 0, 5), false, {QStringLiteral("a day before")}},
          {At(2027, 3, 17, 4, 0, 25), false, {}},
          {At(2027, 3, 17, 5, 0), true, {}},
          {At(2027, 3, 17, 5, 0, 20), false, {}},
          {At(2027, 3, 17, 22, 0, 0), false, {}}}},
        {"asleep three days, a daily series three days ahead",
         nullptr,
         {{"daily", At(2027, 3, 1, 21, 0), 7, 2}, {"began 21 h ago, a day before", At(2027, 3, 18, 23, 0), 6, 0}},
         {{At(2027, 3, 16, 19, 59), true, {}},
          {At(2027, 3, 16, 20, 0, 0), false, {}},
          {At(2027, 3, 19, 20, 0, 5), false,
           {QStringLiteral("daily"), QStringLiteral("daily"), QStringLiteral("began 21 h ago, a day before"),
            QStringLiteral("daily")}},
          {At(2027, 3, 19, 20, 0, 25), false, {}},
          {At(2027, 3, 19, 20, 1), true, {}},
          {At(2027, 3, 19, 20, 1, 20), false, {}},
          {At(2027, 3, 19, 21, 0, 0), false, {QStringLiteral("daily")}}}},
        {"clock set back across midnight (00:30 to 23:30:30)",
         nullptr,
         {{"23:32", At(2027, 3, 16, 23, 32), 1, 0},
          {"23:50, 15 min before", At(2027, 3, 16, 23, 50), 3, 0},
          {"00:10", At(2027, 3, 17, 0, 10), 1, 0}},
         {{At(2027, 3, 17, 0, 5), true, {}},
          {At(2027, 3, 17, 0, 10, 0), false, {QStringLiteral("00:10")}},
          {At(2027, 3, 17, 0, 30, 0), false, {}},
          {At(2027, 3, 16, 23, 30, 30), false, {}},
          {At(2027, 3, 16, 23, 32, 0), false, {QStringLiteral("23:32")}},
          {At(2027, 3, 16, 23, 32, 20), false, {}},
          {At(2027, 3, 16, 23, 35, 0), false, {QStringLiteral("23:50, 15 min before")}},
          {At(2027, 3, 16, 23, 35, 10), true, {}},
          {At(2027, 3, 16, 23, 35, 20), false, {}},
          {At(2027, 3, 17, 0, 10, 0), false, {}}}},
        {"clock set back 26 hours",
         nullptr,
         {{"09:03", At(2027, 3, 15, 9, 3), 1, 0},
          {"09:20, 15 min before", At(2027, 3, 15, 9, 20), 3, 0},
          {"daily 10:00", At(2027, 3, 1, 10, 0), 1, 2}},
         {{At(2027, 3, 16, 9, 0), true, {}},
          {At(2027, 3, 16, 10, 0, 0), false, {QStringLiteral("daily 10:00")}},
          {At(2027, 3, 16, 11, 2, 0), false, {}},
          {At(2027, 3, 15, 9, 2, 0), false, {}},
          {At(2027, 3, 15, 9, 3, 0), false, {QStringLiteral("09:03")}},
          {At(2027, 3, 15, 9, 3, 20), false, {}},
          {At(2027, 3, 15, 9, 5, 0), false, {QStringLiteral("09:20, 15 min before")}},
          {At(2027, 3, 15, 9, 5, 10), true, {}},
          {At(2027, 3, 15, 9, 5, 20), false, {}},
          {At(2027, 3, 15, 10, 0, 0), false, {QStringLiteral("daily 10:00")}},
          {At(2027, 3, 16, 10, 0, 0), false, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testsupport::ScopedZone> zone;
        if (c.zone)
            zone.emplace(c.zone);
        ClearSchedules();
        m_doc->GetAlarmMemory() = AlarmMemory{}; // each case starts as a fresh start
        for (const Appointment& a : c.appointments)
            Save(Store(QString::fromUtf8(a.text), a.start, a.alarm, a.repeat));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at.Format("%Y-%m-%d %H:%M:%S").toStdString());
            if (step.rescan) {
                RescanAt(step.at);
                continue;
            }
            EXPECT_EQ(CheckAt(step.at).join(QStringLiteral(" | ")).toStdString(),
                      step.shown.join(QStringLiteral(" | ")).toStdString());
        }
    }
}
