// Repetition expansion: what a view receives for each kind of series, the
// exception rows, the cost of old series, and the output against a plain
// walk of every series from its start.
#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <vector>

#include "DocKit.h"
#include "DocTestSupport.h"
#include "common/DateUtil.h"
#include "data/DocMaskSource.h"
#include "data/Mask.h"
#include "data/OccurrenceStepper.h"
#include "data/PrimaryTask.h"
#include "data/RepeatExpand.h"
#include "data/RepeatView.h"
#include "data/Schedule.h"

namespace {

using doctest::At;

// No repeat end.
COleDateTime OpenEnd()
{
    // An invalid status is what Appointment tests for, so passing this leaves IsSetRepeatEndDate
    // unset and the series gets no end date.
    COleDateTime none;
    none.SetStatus(COleDateTime::invalid);
    return none;
}

QString Text(const COleDateTime& dt)
{
    // Seconds are kept in the text so that expectations also check the time of day. Comparing
    // QStringLists then compares both the order and the exact moments.
    return dt.Format("%Y-%m-%d %H:%M:%S");
}

// A view that keeps what it is given. IsRecordInRange answers as the month
// view does (the series span overlaps the visible range), or yes to every
// repeating record as the schedule pane does.
class CFakeRepeatView : public CRepeatView
{
public:
    // Keeps every argument AddOccurrence gets, so tests can check the range and record handed
    // through as well as the occurrence span.
    struct Occurrence {
        COleDateTime start, end, rangeStart, rangeEnd;
        CBaseData* record;
    };

    // Starts as a schedule pane. ShowMonth switches it to the month view. PlainWalk reads this
    // kind to choose between gridLast and visibleEnd as the cap on the series end.
    int kind = REPEATVIEW_SCHEDULEPANE;
    COleDateTime visibleStart, visibleEnd, gridFirst, gridLast;
    // When true, IsRecordInRange rejects only a null record. This lets the entry points and
    // PlainWalk get past their range check whatever the series span is.
    bool everySeriesInRange = false;
    std::vector<Occurrence> received;

    int GetViewKind() const override { return kind; }
    // The expander and PlainWalk both ask this first. A no here means no occurrence at all,
    // whatever the range passed in.
    BOOL IsRecordInRange(const CBaseData* record) const override
    {
        if (everySeriesInRange)
            return record != nullptr;
        return IsSeriesInVisibleRange(record, visibleStart, visibleEnd);
    }
    COleDateTime GetVisibleStart() const override { return visibleStart; }
    COleDateTime GetVisibleEnd() const override { return visibleEnd; }
    void GetGridRange(COleDateTime& first, COleDateTime& last) const override
    {
        first = gridFirst;
        last = gridLast;
    }
    // Occurrences are appended in call order. Lists built from them therefore also check the order
    // in which the expander placed them.
    void AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd, const COleDateTime& rangeStart,
                       const COleDateTime& rangeEnd, CBaseData* record) override
    {
        received.push_back({occStart, occEnd, rangeStart, rangeEnd, record});
    }

    QStringList Starts() const
    {
        QStringList out;
        for (const Occurrence& o : received)
            out << Text(o.start);
        return out;
    }
};

// A pane showing [first 00:00, last 23:59:59].
void ShowPane(CFakeRepeatView& view, const COleDateTime& first, const COleDateTime& last)
{
    // gridFirst and gridLast are left as they were. MonthViewFillsTheWholeGrid relies on this to
    // pass the March grid to a pane.
    view.kind = REPEATVIEW_SCHEDULEPANE;
    view.visibleStart = first;
    // Using the end of the last day lets an occurrence at any hour of that day fall inside.
    view.visibleEnd = GetEndOfDay(last);
}

// The month view of one month, its grid from the Sunday on or before the
// 1st to the Saturday on or after the last day.
void ShowMonth(CFakeRepeatView& view, int year, int month)
{
    view.kind = REPEATVIEW_MONTH;
    // For March 2025: the 1st is a Saturday, so gridFirst becomes Sunday 23 February. The 31st is
    // a Monday, so gridLast becomes Saturday 5 April.
    view.visibleStart = At(year, month, 1);
    view.visibleEnd = GetEndOfDay(At(year, month, GetDaysInMonth(year, month)));
    // Only the Sunday of the first week and the Saturday of the last week are kept. The other half
    // of each GetWeekRange call is thrown away.
    COleDateTime saturday;
    GetWeekRange(view.visibleStart, view.gridFirst, saturday);
    COleDateTime sunday;
    GetWeekRange(view.visibleEnd, sunday, view.gridLast);
}

// loads is mutable because LoadMasks is const. The count lets a test check how often the expander
// asks for rows. Rows are appended to out without clearing it.
class CListMasks : public CMaskSource
{
public:
    std::vector<MaskSpan> rows;
    mutable int loads = 0;
    void LoadMasks(const CBaseData&, std::vector<MaskSpan>& out) const override
    {
        ++loads;
        out.insert(out.end(), rows.begin(), rows.end());
    }
};

// RepeatStartDate and TaskDate both get the start. No end is set here, so the end comes from
// whatever GetRepeatEndTime gives for an unset one.
std::unique_ptr<CPrimaryTask> Task(int kind, const COleDateTime& start, int interval = 1)
{
    auto task = std::make_unique<CPrimaryTask>();
    task->SetGUIDKey(QStringLiteral("TASK"));
    task->Repeat = WORD(kind);
    task->RepeatTime = WORD(interval);
    task->RepeatStartDate = start;
    task->TaskDate = start;
    return task;
}

// An appointment lasting 90 minutes from start, repeating until endDay (or
// without an end when endDay is invalid).
std::unique_ptr<CSchedule> Appointment(int kind, const COleDateTime& start, int interval = 1,
                                       const COleDateTime& endDay = At(2030, 12, 31))
{
    auto s = std::make_unique<CSchedule>();
    s->SetGUIDKey(QStringLiteral("SCHEDULE"));
    s->Content = QStringLiteral("appointment");
    s->Repeat = WORD(kind);
    s->RepeatTime = WORD(interval);
    s->RepeatStartDate = start;
    s->StartTime = start;
    // An appointment at 10:00 therefore ends at 11:30. The weekly test checks that each occurrence
    // keeps this 90-minute length.
    s->EndTime = start + COleDateTimeSpan(0, 1, 30, 0);
    // Passing OpenEnd() skips this, so the series has no set end.
    if (endDay.GetStatus() == COleDateTime::valid) {
        s->IsSetRepeatEndDate = 1;
        s->RepeatEndDate = endDay;
    }
    return s;
}

QStringList Expand(CBaseData* record, CFakeRepeatView& view, const COleDateTime& rangeStart,
                   const COleDateTime& rangeEnd, const CMaskSource& masks = CNoMaskSource())
{
    // The same view is reused across cases, so old occurrences are dropped first. The result then
    // holds only this expansion's starts.
    view.received.clear();
    ExpandRepeat(rangeStart, rangeEnd, record, &view, masks);
    return view.Starts();
}

// Builds expected texts in Text's format. The default midnight suits tasks, whose occurrences fall
// at 00:00.
QStringList Days(std::initializer_list<const char*> days, const char* time = "00:00:00")
{
    QStringList out;
    for (const char* d : days)
        out << QString::fromLatin1(d) + u' ' + QString::fromLatin1(time);
    return out;
}

} // namespace

TEST(RepeatExpand, EachKindGivesItsOccurrences)
{
    CFakeRepeatView view;

    // Daily: an interval of 0 steps one day.
    auto daily = Task(RepeatEveryNDays, At(2025, 3, 1), 0);
    ShowPane(view, At(2025, 3, 1), At(2025, 3, 7));
    // Interval 0 gives the same daily run as interval 1, seven days for a seven-day pane.
    EXPECT_EQ(Expand(daily.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05", "2025-03-06",
                    "2025-03-07"}));
    // Interval 3 from 1 March gives 1, 4, 7 and 10 March, the last one on the pane's final day.
    daily->RepeatTime = 3;
    ShowPane(view, At(2025, 3, 1), At(2025, 3, 10));
    EXPECT_EQ(Expand(daily.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-03-01", "2025-03-04", "2025-03-07", "2025-03-10"}));

    // Weekly Sunday and Saturday every second week from Wednesday 5 March:
    // weeks count from the week holding the start, and its Sunday (before
    // the start) is no occurrence.
    auto weekly = Appointment(RepeatWeekly, At(2025, 3, 5, 10, 0), 2);
    weekly->RepeatDayOfWeek = WeekdayMaskSunday | WeekdayMaskSaturday;
    ShowPane(view, At(2025, 3, 1), At(2025, 4, 6));
    // Traced: the start's week is 2–8 March. Its Sunday the 2nd falls before the 5th and is
    // dropped, and Saturday the 8th is kept. Two weeks on comes 16–22 March, then 30 March–5
    // April.
    EXPECT_EQ(Expand(weekly.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-03-08", "2025-03-16", "2025-03-22", "2025-03-30", "2025-04-05"}, "10:00:00"));
    // Each lasts as the appointment does.
    EXPECT_EQ(Text(view.received[0].end), QStringLiteral("2025-03-08 11:30:00"));

    weekly->RepeatTime = 1;
    // Every week on Monday and Wednesday from Wednesday 5 March: Monday the 3rd comes before the
    // start and is dropped, leaving the 5th, 10th and 12th inside the pane ending 14 March.
    weekly->RepeatDayOfWeek = WeekdayMaskMonday | WeekdayMaskWednesday;
    ShowPane(view, At(2025, 3, 1), At(2025, 3, 14));
    EXPECT_EQ(Expand(weekly.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-03-05", "2025-03-10", "2025-03-12"}, "10:00:00"));

    // Monthly on the 31st skips the months without one.
    auto monthly = Appointment(RepeatMonthlyOnDay, At(2025, 1, 31, 10, 0));
    ShowPane(view, At(2025, 1, 1), At(2025, 9, 15));
    // February, April and June have no 31st. The pane ends 15 September, so no later month adds
    // one.
    EXPECT_EQ(Expand(monthly.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-01-31", "2025-03-31", "2025-05-31", "2025-07-31", "2025-08-31"}, "10:00:00"));

    // The last Friday of each month, the start first.
    auto lastFriday = Appointment(RepeatMonthlyOnWeekday, At(2025, 1, 31, 10, 0));
    // With order 5, every occurrence listed is the month's final Friday: 28 February, 28 March, 25
    // April and 30 May all follow 31 January.
    lastFriday->RepeatWeekOrder = 5;
    ShowPane(view, At(2025, 1, 1), At(2025, 5, 31));
    EXPECT_EQ(Expand(lastFriday.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-01-31", "2025-02-28", "2025-03-28", "2025-04-25", "2025-05-30"}, "10:00:00"));

    // 29 February comes back in leap years only.
    auto leapDay = Appointment(RepeatYearlyOnDate, At(2024, 2, 29, 10, 0), 1, At(2040, 1, 1));
    ShowPane(view, At(2025, 3, 1), At(2033, 12, 31));
    // The 2024 start lies before the pane and 2036 after it, leaving 2028 and 2032.
    EXPECT_EQ(Expand(leapDay.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2028-02-29", "2032-02-29"}, "10:00:00"));

    // A solar yearly series needs no lunar date: one begun before the lunar
    // table (1841) repeats as well.
    auto old = Appointment(RepeatYearlyOnDate, At(1830, 6, 15, 10, 0), 1, At(2040, 1, 1));
    ShowPane(view, At(2025, 6, 16), At(2026, 12, 31));
    // The pane opens on 16 June, yet 2025-06-15 is placed. As PlainWalk shows, a yearly occurrence
    // spans up to the next year, so it overlaps the pane.
    EXPECT_EQ(Expand(old.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-06-15", "2026-06-15"}, "10:00:00"));

    // Lunar 4/8 (2019-05-12) in the following years, in the ordinary fourth
    // month also when 2020 adds a leap fourth month.
    auto lunar = Appointment(RepeatYearlyOnDate, At(2019, 5, 12, 10, 0), 1, At(2040, 1, 1));
    lunar->CalendarType = 1;
    ShowPane(view, At(2020, 5, 13), At(2021, 12, 31));
    // 2020-04-30 comes before the pane's 13 May opening but is placed for the same reason: its
    // year-long span reaches into the pane.
    EXPECT_EQ(Expand(lunar.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2020-04-30", "2021-05-19"}, "10:00:00"));

    // Yearly on the second Tuesday of March.
    auto nthYearly = Appointment(RepeatYearlyOnWeekday, At(2025, 3, 11, 9, 0));
    nthYearly->RepeatWeekOrder = 2;
    ShowPane(view, At(2026, 3, 11), At(2027, 12, 31));
    // 2026-03-10 is just before the pane and is placed through its span to the next year.
    // 2027-03-09 is the second Tuesday, after Tuesday 2 March.
    EXPECT_EQ(Expand(nthYearly.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2026-03-10", "2027-03-09"}, "09:00:00"));

    // A kind outside 1-7 gives nothing.
    auto unknown = Task(8, At(2025, 3, 1));
    ShowPane(view, At(2025, 3, 1), At(2025, 3, 31));
    // Kind 8 reaches no branch, as in PlainWalk's default case.
    EXPECT_TRUE(Expand(unknown.get(), view, view.visibleStart, view.visibleEnd).isEmpty());
}

TEST(RepeatExpand, MonthViewFillsTheWholeGrid)
{
    CFakeRepeatView view;
    ShowMonth(view, 2025, 3); // grid 2025-02-23 .. 2025-04-05
    auto daily = Task(RepeatDaily, At(2025, 1, 1, 8, 0));
    // The full grid is passed as the range, as a month view does.
    const QStringList starts = Expand(daily.get(), view, view.gridFirst, view.gridLast);
    // 22 February 08:00 to 23 February 08:00 reaches the grid start. The count is 7 February days
    // plus 31 March days plus 5 April days, making 43.
    ASSERT_EQ(starts.size(), 43); // 22 February (its day reaches the grid) .. 5 April
    EXPECT_EQ(starts.first(), QStringLiteral("2025-02-22 08:00:00"));
    EXPECT_EQ(starts.last(), QStringLiteral("2025-04-05 08:00:00"));
    for (const auto& o : view.received) {
        // Each occurrence carries the range and record exactly as passed to the expander.
        EXPECT_EQ(o.rangeStart, view.gridFirst);
        EXPECT_EQ(o.rangeEnd, view.gridLast);
        EXPECT_EQ(o.record, daily.get());
    }

    // A pane stops at its visible end.
    ShowPane(view, At(2025, 3, 1), At(2025, 3, 31));
    // The range is still the March grid left by ShowMonth. The pane kind caps the series at 31
    // March 23:59:59, though, so nothing from April is placed.
    EXPECT_EQ(Expand(daily.get(), view, view.gridFirst, view.gridLast).last(),
              QStringLiteral("2025-03-31 08:00:00"));
}

// A series that ends inside the grid's trailing days stops there, in the
// grid of its last month and in the grid before it.
TEST(RepeatExpand, MonthGridStopsAtTheSeriesEnd)
{
    auto daily = Appointment(RepeatDaily, At(2025, 3, 1, 10, 0), 1, At(2025, 4, 2));
    auto weekly = Task(RepeatWeekly, At(2016, 12, 17));
    // Set directly as a raw bit mask rather than built from named weekday flags.
    weekly->RepeatDayOfWeek = 29;
    // Tasks take the end flag from IsSetRepeatEndTime, appointments from IsSetRepeatEndDate.
    weekly->IsSetRepeatEndTime = 1;
    weekly->RepeatEndDate = At(2017, 2, 1);
    const struct {
        CBaseData* record;
        int year, month;
        const char* last; // the last start placed
    } cases[] = {
        {daily.get(), 2025, 3, "2025-04-02 10:00:00"},
        {daily.get(), 2025, 4, "2025-04-02 10:00:00"},
        {weekly.get(), 2017, 1, "2017-02-01 00:00:00"},
    };
    for (const auto& c : cases) {
        CFakeRepeatView view;
        ShowMonth(view, c.year, c.month);
        const QStringList starts = Expand(c.record, view, view.gridFirst, view.gridLast);
        // The stream after the assertion names the month that failed.
        ASSERT_FALSE(starts.isEmpty()) << c.year << "-" << c.month;
        EXPECT_EQ(starts.last(), QString::fromLatin1(c.last)) << c.year << "-" << c.month;
    }
}

TEST(RepeatExpand, MaskedOccurrencesAreLeftOut)
{
    CFakeRepeatView view;
    ShowPane(view, At(2025, 3, 3), At(2025, 3, 7));

    // An appointment's exception matches the occurrence start (or its end).
    auto appointment = Appointment(RepeatDaily, At(2025, 3, 1, 10, 0));
    CListMasks masks;
    masks.rows.push_back({At(2025, 3, 5, 10, 0), At(2025, 3, 5, 11, 30)});
    // The 5 March occurrence is hidden. 2 March still appears because its day-long span reaches
    // the pane's start on the 3rd.
    EXPECT_EQ(Expand(appointment.get(), view, view.visibleStart, view.visibleEnd, masks),
              Days({"2025-03-02", "2025-03-03", "2025-03-04", "2025-03-06", "2025-03-07"}, "10:00:00"));
    // Rows are loaded up front, not per occurrence.
    EXPECT_EQ(masks.loads, 1); // once per expansion

    // A task's exception names the day at 00:00.
    auto task = Task(RepeatDaily, At(2025, 3, 1, 7, 0));
    // Replaces the rows. loads keeps counting from 1 but is not checked again.
    masks.rows = {{At(2025, 3, 4), At(2025, 3, 4)}};
    EXPECT_EQ(Expand(task.get(), view, view.visibleStart, view.visibleEnd, masks),
              Days({"2025-03-02", "2025-03-03", "2025-03-05", "2025-03-06", "2025-03-07"}, "07:00:00"));
}

using RepeatExpandDoc = doctest::DocFixture;

// The rows the document stores hide the same occurrences as its own
// one-occurrence lookup, and the entry points of the views use them.
TEST_F(RepeatExpandDoc, StoredExceptionsHideOccurrences)
{
    auto appointment = Appointment(RepeatWeekly, At(2025, 3, 3, 10, 0));
    appointment->RepeatDayOfWeek = WeekdayMaskMonday | WeekdayMaskThursday;
    // Each NewData must return 0 before the rows can be read back from the document.
    ASSERT_EQ(m_doc->NewData(appointment.get()), 0);
    auto task = Task(RepeatDaily, At(2025, 3, 1));
    ASSERT_EQ(m_doc->NewData(task.get()), 0);

    CMask hidden;
    hidden.RecordType = MASK_SCHEDULE;
    hidden.RepeatFK = appointment->GetGUIDKey();
    hidden.StartDay = At(2025, 3, 10, 10, 0);
    hidden.EndDay = At(2025, 3, 10, 11, 30);
    ASSERT_EQ(m_doc->NewData(&hidden), 0);
    // The copy keeps RecordType and RepeatFK, so it points at the same appointment, only on 13
    // March.
    CMask removed = hidden; // a deleted exception hides nothing
    removed.StartDay = At(2025, 3, 13, 10, 0);
    removed.EndDay = At(2025, 3, 13, 11, 30);
    removed.IsDelete = 1;
    ASSERT_EQ(m_doc->NewData(&removed, QString()), 0);
    CMask taskDay;
    taskDay.RecordType = MASK_PRIMARYTASK;
    taskDay.RepeatFK = task->GetGUIDKey();
    taskDay.StartDay = At(2025, 3, 5);
    taskDay.EndDay = At(2025, 3, 5);
    ASSERT_EQ(m_doc->NewData(&taskDay), 0);

    CFakeRepeatView view;
    ShowPane(view, At(2025, 3, 3), At(2025, 3, 16));
    // Lets the entry points pass their range check for both records.
    view.everySeriesInRange = true;
    // No mask source is passed. The stored rows must come from the entry point itself, which is
    // why the 10 March occurrence is missing here.
    ExpandScheduleRepeat(view.visibleStart, view.visibleEnd, appointment.get(), &view);
    // 13 March stays, since its exception row is marked deleted.
    EXPECT_EQ(view.Starts(), Days({"2025-03-03", "2025-03-06", "2025-03-13"}, "10:00:00"));
    view.received.clear();
    ExpandPrimaryTaskRepeat(view.visibleStart, view.visibleEnd, task.get(), &view);
    // 2 March (its day reaches the range start) .. 16 March, without the 5th.
    EXPECT_EQ(view.received.size(), 14u);
    EXPECT_FALSE(view.Starts().contains(QStringLiteral("2025-03-05 00:00:00")));

    // Same answer as the document's lookup, occurrence by occurrence.
    const CDocMaskSource source(*m_doc);
    // Both record types are checked, since their masks match differently: by time for
    // appointments, by day for tasks.
    for (CBaseData* record : {static_cast<CBaseData*>(appointment.get()), static_cast<CBaseData*>(task.get())}) {
        std::vector<MaskSpan> rows;
        source.LoadMasks(*record, rows);
        RepeatSeries series;
        ASSERT_TRUE(MakeRepeatSeries(record, series));
        // Walks every occurrence in the visible range with the planner's own stepper, masked or
        // not. The two mask checks are then compared one by one.
        COccurrenceStepper stepper(series, view.visibleStart, view.visibleEnd);
        COleDateTime a, b;
        while (stepper.Next(a, b)) {
            // Both sides are reduced to bool with != 0 before comparing. The failing occurrence's
            // start is printed.
            EXPECT_EQ(IsOccurrenceMasked(rows, *record, a, b) != 0, m_doc->IsRepeatMasked(record, a, b) != 0)
                << Text(a).toStdString();
        }
    }
}

// Series that cannot move on, or reach the end of the tables, end.
TEST(RepeatExpand, DegenerateSeriesEnd)
{
    CFakeRepeatView view;
    view.everySeriesInRange = true;
    ShowPane(view, At(2025, 1, 1), At(2025, 12, 31));

    // No RepeatDayOfWeek is assigned, and the test expects no occurrence at all.
    auto emptyMask = Appointment(RepeatWeekly, At(2025, 3, 5, 10, 0));
    EXPECT_TRUE(Expand(emptyMask.get(), view, view.visibleStart, view.visibleEnd).isEmpty());

    // Without a week order the series cannot step past its start.
    auto noOrder = Appointment(RepeatMonthlyOnWeekday, At(2025, 3, 5, 10, 0));
    EXPECT_EQ(Expand(noOrder.get(), view, view.visibleStart, view.visibleEnd),
              Days({"2025-03-05"}, "10:00:00"));

    // 30 February is no date, so the start is invalid. Nothing is placed, matching PlainWalk's
    // start check.
    auto invalidStart = Task(RepeatDaily, At(2025, 2, 30));
    EXPECT_TRUE(Expand(invalidStart.get(), view, view.visibleStart, view.visibleEnd).isEmpty());

    // A lunar series ends after lunar 2043.
    auto lunar = Appointment(RepeatYearlyOnDate, At(2040, 3, 1, 9, 0), 1, OpenEnd());
    lunar->CalendarType = 1;
    ShowPane(view, At(2043, 1, 1), At(2046, 12, 31));
    const QStringList lunarStarts = Expand(lunar.get(), view, view.visibleStart, view.visibleEnd);
    ASSERT_FALSE(lunarStarts.isEmpty());
    // Zero-padded year-month-day text sorts as time does, so this string comparison checks the
    // last start is before 1 March 2044.
    EXPECT_LT(lunarStarts.last(), QStringLiteral("2044-03-01"));

    // 29 February near the last year a date can hold.
    auto leap = Appointment(RepeatYearlyOnDate, At(9996, 2, 29, 9, 0), 1, OpenEnd());
    ShowPane(view, At(9990, 1, 1), At(9999, 12, 31));
    EXPECT_EQ(Expand(leap.get(), view, view.visibleStart, view.visibleEnd), Days({"9996-02-29"}, "09:00:00"));
    auto monthly = Appointment(RepeatMonthlyOnDay, At(9999, 10, 31, 9, 0), 1, OpenEnd());
    // (The last one has no following month to span to, so it is not placed.)
    EXPECT_EQ(Expand(monthly.get(), view, view.visibleStart, view.visibleEnd), Days({"9999-10-31"}, "09:00:00"));
}

// Filling one grid costs the same for a series begun 35 years ago as for
// one begun this year.
TEST(RepeatExpand, CostDoesNotGrowWithAge)
{
    const COleDateTime gridFirst = At(2025, 2, 23);
    const COleDateTime gridLast = GetEndOfDay(At(2025, 4, 5));
    // Counts the stepper's work over one fixed grid for a task of the given kind and start.
    auto steps = [&](const COleDateTime& start, int kind) {
        auto task = Task(kind, start);
        // Every weekday and order 2 are set for each kind, so the weekly and weekday kinds have
        // days to place.
        task->RepeatDayOfWeek = WeekdayMaskAll;
        task->RepeatWeekOrder = 2;
        RepeatSeries series;
        EXPECT_TRUE(MakeRepeatSeries(task.get(), series));
        // Ends the series at the grid's end, so each stepper stops there instead of running on.
        series.end = gridLast;
        COccurrenceStepper stepper(series, gridFirst, gridLast);
        COleDateTime a, b;
        int count = 0;
        while (stepper.Next(a, b))
            ++count;
        EXPECT_GT(count, 0);
        // GetStepCount gives the stepper's work, not the number of occurrences.
        return stepper.GetStepCount();
    };
    for (int kind : {RepeatDaily, RepeatWeekly, RepeatMonthlyOnDay, RepeatMonthlyOnWeekday}) {
        const qint64 old = steps(At(1990, 1, 1), kind);
        const qint64 young = steps(At(2025, 1, 1), kind);
        // Allows a difference of at most 2 steps between a 1990 and a 2025 start. This is how the
        // test checks that 35 years of history are not walked through.
        EXPECT_LE(std::abs(old - young), 2) << "kind " << kind << ": " << old << " vs " << young;
    }
    // The grid holds 42 days plus the 22 February overlap. A limit of 45 leaves room for only a
    // few steps beyond the occurrences themselves.
    EXPECT_LE(steps(At(1990, 1, 1), RepeatDaily), 45);
}

// ---------------------------------------------------------------------------
// The output against the plain walk of each series from its start.

namespace {

struct PlainOccurrence {
    COleDateTime start, end;
};

bool IsValid(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid;
}

// Every occurrence of the record placed in [rangeStart, rangeEnd], walked
// from the series start one step at a time as the views have always done,
// with the rules the planner keeps: weekly days before the first day are not
// occurrences, searches stop past the year 9999, lunar series end after lunar
// 2043, a solar yearly series needs no lunar date.
std::vector<PlainOccurrence> PlainWalk(const CBaseData* record, const CFakeRepeatView& view,
                                       const COleDateTime& rangeStart, const COleDateTime& rangeEnd)
{
    std::vector<PlainOccurrence> out;
    // The same range check the expander makes through the view.
    if (!view.IsRecordInRange(record))
        return out;
    const bool isTask = record->GetDataType() == DT_PRIMARYTASK;
    const auto* task = isTask ? static_cast<const CPrimaryTask*>(record) : nullptr;
    const auto* s = isTask ? nullptr : static_cast<const CSchedule*>(record);
    const int kind = isTask ? task->Repeat : s->Repeat;
    const int repeatTime = isTask ? task->RepeatTime : s->RepeatTime;
    const int mask = isTask ? task->RepeatDayOfWeek : s->RepeatDayOfWeek;
    const int order = isTask ? task->RepeatWeekOrder : s->RepeatWeekOrder;
    // Appointments start from GetRepeatBaseTime, tasks from RepeatStartDate.
    COleDateTime start = isTask ? task->RepeatStartDate : s->GetRepeatBaseTime();
    // Kept before the weekly branch moves start back to its week's Sunday. Days before the first
    // day can then still be dropped.
    const COleDateTime firstDay = start;
    COleDateTime end = isTask ? task->GetRepeatEndTime() : s->GetRepeatEndTime();
    const bool lunar = !isTask && s->CalendarType == 1;
    // Lunar series drop seconds from start and end. The 10:30:15 starts in the last test make this
    // visible.
    if (lunar) {
        start = MakeDateTime(start, start.GetHour(), start.GetMinute(), 0);
        end = MakeDateTime(end, end.GetHour(), end.GetMinute(), 0);
    }
    // A series end later than the visible end is replaced: by gridLast in a month view, by
    // visibleEnd in a pane.
    if (view.visibleEnd < end)
        end = view.kind == REPEATVIEW_MONTH ? view.gridLast : view.visibleEnd;
    // An interval of 0 or less steps as 1.
    const int step = repeatTime > 0 ? repeatTime : 1;
    auto overlaps = [&](const COleDateTime& a, const COleDateTime& b) {
        return GetRangeOverlap(rangeStart, rangeEnd, a, b) != 0;
    };
    if (!IsValid(start))
        return out;

    COleDateTime cur = start;
    switch (kind) {
    // Kinds 1 and 2 step the same way. Each occurrence spans up to the next step, clipped to the
    // series end, and is kept if it overlaps the range. For example, 22 February 08:00 to 23
    // February 08:00 overlaps a grid starting on the 23rd.
    case 1:
    case 2:
        while (start <= end) {
            COleDateTime next = cur + COleDateTimeSpan(double(step));
            if (next > end)
                next = end;
            if (overlaps(cur, next))
                out.push_back({cur, next});
            start = start + COleDateTimeSpan(double(step));
            cur = start;
        }
        break;
    case 3: {
        COleDateTime sunday, saturday;
        // Weekly blocks are step*7 days long, counted from the Sunday of the start's week.
        GetWeekRange(start, sunday, saturday);
        start = sunday;
        cur = start;
        while (start <= end) {
            COleDateTime next = cur + COleDateTimeSpan(double(step * 7));
            if (next > end)
                next = end;
            if (overlaps(cur, next)) {
                COleDateTime sunday, sat;
                GetWeekRange(cur, sunday, sat);
                // i runs from 7 down to 1. Bit i-1 selects the day 7-i days after Sunday, so bit 6
                // is Sunday, bit 0 is Saturday, and days come out Sunday first.
                for (int i = 7; i >= 1; --i) {
                    if (!(mask & (1 << (i - 1))))
                        continue;
                    const COleDateTime day = sunday + COleDateTimeSpan(double(7 - i));
                    // Keeps only days inside this block and not before the series' first day.
                    if (!IsDayInRange(cur, next, day) || CompareDay(day, firstDay) < 0)
                        continue;
                    if (isTask) {
                        // A task occurrence starts and ends at the same moment.
                        out.push_back({day, day});
                    } else {
                        // The appointment's start time is placed on that day. The end adds the
                        // appointment's length and then takes EndTime's time of day: 10:00 plus
                        // 1:30 gives 11:30.
                        const COleDateTime a =
                            MakeDateTime(day, s->StartTime.GetHour(), s->StartTime.GetMinute(), s->StartTime.GetSecond());
                        const COleDateTime b = MakeDateTime(a + (s->EndTime - s->StartTime), s->EndTime.GetHour(),
                                                            s->EndTime.GetMinute(), s->EndTime.GetSecond());
                        out.push_back({a, b});
                    }
                }
            }
            start = start + COleDateTimeSpan(double(step * 7));
            cur = start;
        }
        break;
    }
    case 4:
        while (start <= end) {
            // A monthly occurrence is kept only when the date a month later is valid. Its end is
            // clipped to the range end, not the series end.
            COleDateTime next = AddOneMonth(cur, 2);
            if (overlaps(cur, next) && IsValid(next)) {
                if (next > rangeEnd)
                    next = rangeEnd;
                out.push_back({cur, next});
            }
            COleDateTime candidate;
            // Tries multiples of the interval until AddMonths gives a valid date. From 31 January,
            // k=1 (February) fails and k=2 gives 31 March, as the monthly test expects.
            for (int k = 1;; ++k) {
                // Months are counted as year*12 + month-1, so 9999*12+11 is December 9999. From 31
                // October 9999: k=1 (November) is invalid, k=2 gives 31 December, and from
                // December the first k already passes the limit and ends the walk.
                if (start.GetYear() * 12 + start.GetMonth() - 1 + step * k > 9999 * 12 + 11)
                    return out;
                candidate = AddMonths(start, step * k, 0);
                if (IsValid(candidate))
                    break;
            }
            start = candidate;
            cur = start;
        }
        break;
    case 5:
    case 7: {
        // Kind 5 steps interval months. Kind 7 steps twelve times that, keeping the start's
        // weekday.
        const int months = kind == 5 ? step : step * 12;
        const int weekday = start.GetDayOfWeek();
        while (start <= end) {
            COleDateTime next = cur;
            // AddMonthsNthWeekday changes its argument in place. For the span end its result is
            // ignored.
            AddMonthsNthWeekday(next, months, order, weekday);
            if (next > end)
                next = end;
            if (overlaps(cur, next)) {
                if (next > rangeEnd)
                    next = rangeEnd;
                out.push_back({cur, next});
            }
            // A failed step ends the walk. This lets a series without a week order stop after its
            // start.
            if (!AddMonthsNthWeekday(start, months, order, weekday))
                break;
            cur = start;
        }
        break;
    }
    case 6: {
        int ly = 0, lm = 0, ld = 0;
        // A lunar series whose start has no lunar date places nothing.
        if (lunar && !SolarToLunarYMD(start, ly, lm, ld))
            break;
        while (start <= end) {
            COleDateTime next = AddOneYear(cur);
            // As with months, the occurrence spans to a year later and is kept only when that date
            // is valid and the span overlaps.
            if (IsValid(next) && overlaps(cur, next)) {
                if (next > rangeEnd)
                    next = rangeEnd;
                out.push_back({cur, next});
            }
            if (lunar) {
                bool found = false;
                // Each following lunar year up to 2043 is tried until LunarToSolarYMD accepts it.
                // The time of day comes from the current occurrence, with seconds 0.
                while (!found && ++ly <= 2043) {
                    int y = ly, m = lm, d = ld;
                    if (LunarToSolarYMD(y, m, d)) {
                        start = At(y, m, d, cur.GetHour(), cur.GetMinute(), 0);
                        found = true;
                    }
                }
                if (!found)
                    break;
            } else {
                // An invalid result ends the walk, so a series stops near year 9999.
                start = AddYears(start, step, 0);
                if (!IsValid(start))
                    break;
            }
            cur = start;
        }
        break;
    }
    default:
        break;
    }
    return out;
}

QStringList PlainTexts(const std::vector<PlainOccurrence>& list)
{
    QStringList out;
    for (const PlainOccurrence& o : list)
        out << Text(o.start) + QStringLiteral(" / ") + Text(o.end);
    return out;
}

QStringList ReceivedTexts(const CFakeRepeatView& view)
{
    QStringList out;
    for (const auto& o : view.received)
        out << Text(o.start) + QStringLiteral(" / ") + Text(o.end);
    return out;
}

} // namespace

TEST(RepeatExpand, SameOutputAsThePlainWalkFromTheStart)
{
    struct Window {
        const char* name;
        void (*show)(CFakeRepeatView&);
    };
    const Window windows[] = {
        {"month 2025-03", [](CFakeRepeatView& v) { ShowMonth(v, 2025, 3); }},
        {"month 2024-02", [](CFakeRepeatView& v) { ShowMonth(v, 2024, 2); }},
        {"week 2025-03-09", [](CFakeRepeatView& v) { ShowPane(v, At(2025, 3, 9), At(2025, 3, 15)); }},
        {"day 2025-08-31", [](CFakeRepeatView& v) { ShowPane(v, At(2025, 8, 31), At(2025, 8, 31)); }},
    };
    struct MonthDay {
        int month, day;
    };
    // 29 February is skipped in years without one by the validity check below.
    const MonthDay startDays[] = {{1, 31}, {2, 29}, {5, 15}, {8, 30}, {12, 7}};
    const int yearsBack[] = {0, 1, 4, 5, 11, 20};
    const int masks[] = {WeekdayMaskSunday | WeekdayMaskSaturday, WeekdayMaskMonday | WeekdayMaskWednesday | WeekdayMaskFriday};

    int compared = 0, nonEmpty = 0;
    for (const Window& window : windows) {
        CFakeRepeatView view;
        window.show(view);
        view.everySeriesInRange = true;
        // The range is the grid for the month view and the visible span for a pane, as the views
        // pass it.
        const COleDateTime rangeStart = view.kind == REPEATVIEW_MONTH ? view.gridFirst : view.visibleStart;
        const COleDateTime rangeEnd = view.kind == REPEATVIEW_MONTH ? view.gridLast : view.visibleEnd;
        const int baseYear = view.visibleStart.GetYear();
        for (int back : yearsBack) {
            for (const MonthDay& md : startDays) {
                // Starts from 0 to 20 years before the shown year test old series against young
                // ones. The seconds make the lunar truncation observable.
                const COleDateTime start = At(baseYear - back, md.month, md.day, 10, 30, 15);
                // Starts after the range can place nothing and are left out.
                if (!IsValid(start) || start > rangeEnd)
                    continue;
                for (int kind = 1; kind <= 7; ++kind) {
                    for (int interval = 0; interval <= 3; ++interval) {
                        for (int variant = 0; variant < 4; ++variant) {
                            // 0 task, 1 appointment, 2 lunar appointment, 3 appointment ending
                            // inside the window.
                            std::unique_ptr<CBaseData> record;
                            if (variant == 0) {
                                auto t = Task(kind, start, interval);
                                t->RepeatDayOfWeek = WORD(masks[interval % 2]);
                                // Spreads week orders 1 to 5 over the cases. For example, interval
                                // 2 and day 31 give 1 + 33 % 5 = 4.
                                t->RepeatWeekOrder = WORD(1 + (interval + md.day) % 5);
                                record = std::move(t);
                            } else {
                                auto a = Appointment(kind, start, interval,
                                                     variant == 3 ? view.visibleStart + COleDateTimeSpan(3.0) : OpenEnd());
                                a->CalendarType = variant == 2 ? 1 : 0;
                                a->RepeatDayOfWeek = WORD(masks[(interval + 1) % 2]);
                                a->RepeatWeekOrder = WORD(1 + (interval + md.month) % 5);
                                record = std::move(a);
                            }
                            view.received.clear();
                            ExpandRepeat(rangeStart, rangeEnd, record.get(), &view, CNoMaskSource());
                            const QStringList expected = PlainTexts(PlainWalk(record.get(), view, rangeStart, rangeEnd));
                            // Stops at the first mismatch. The message names the window, start,
                            // kind, interval and variant.
                            ASSERT_EQ(ReceivedTexts(view), expected)
                                << window.name << ", start " << Text(start).toStdString() << ", kind " << kind
                                << ", interval " << interval << ", variant " << variant;
                            ++compared;
                            if (!expected.isEmpty())
                                ++nonEmpty;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 2000);
    // Requires most cases to place something, so agreement is not reached through empty lists on
    // both sides.
    EXPECT_GT(nonEmpty, compared / 2);
}
