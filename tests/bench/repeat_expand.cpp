// Speed of the repetition expander against libical's recurrence iterator.
// Not run by the test suite; built only where libical is installed (Debian
// libical-dev). Run it by hand in a build folder:
//
//   ./bench_repeat_expand [series]
//
// Input: repeating appointments of mixed solar kinds (daily, weekly masks,
// monthly day, monthly n-th weekday, yearly date, yearly n-th weekday) whose
// starts lie in the 15 years before 2025, each start matching its rule.
// Work: fill the calendar year 2025 through the schedule pane's expansion
// (a view that counts, no exception rows); libical walks the equivalent
// RRULEs from DTSTART, started at the year with icalrecur_iterator_set_start.
// Printed: ns per occurrence on each side and their ratio (target: ours over
// libical's at most 1.0), and the number of series whose in-year occurrence
// starts differ from libical's (expected 0). Lunar yearly series have no
// RRULE and are timed on their own, without a target.
#include <libical/ical.h>

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/DateUtil.h"
#include "data/MaskSource.h"
#include "data/RepeatExpand.h"
#include "data/RepeatView.h"
#include "data/Schedule.h"

namespace {

constexpr int kRuns = 7; // best of

const COleDateTime kWindowStart(2025, 1, 1, 0, 0, 0);
const COleDateTime kWindowEnd(2025, 12, 31, 23, 59, 59);

// The schedule pane of the whole year, counting what it is given and, when
// asked, keeping the starts inside the year.
class CCountingView : public CRepeatView
{
public:
    long long count = 0;
    std::vector<COleDateTime>* keep = nullptr;

    int GetViewKind() const override { return REPEATVIEW_SCHEDULEPANE; }
    BOOL IsRecordInRange(const CBaseData* record) const override { return record != nullptr; }
    COleDateTime GetVisibleStart() const override { return kWindowStart; }
    COleDateTime GetVisibleEnd() const override { return kWindowEnd; }
    void GetGridRange(COleDateTime& first, COleDateTime& last) const override
    {
        first = kWindowStart;
        last = kWindowEnd;
    }
    void AddOccurrence(const COleDateTime& occStart, const COleDateTime&, const COleDateTime&, const COleDateTime&,
                       CBaseData*) override
    {
        ++count;
        if (keep && occStart >= kWindowStart && occStart <= kWindowEnd)
            keep->push_back(occStart);
    }
};

const char* const kDayNames[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

struct Series {
    std::unique_ptr<CSchedule> record;
    std::string rrule;
    icalrecurrencetype rule{};
    icaltimetype dtstart{};
};

icaltimetype IcalTime(const COleDateTime& dt)
{
    icaltimetype t = icaltime_null_time();
    t.year = dt.GetYear();
    t.month = dt.GetMonth();
    t.day = dt.GetDay();
    t.hour = dt.GetHour();
    t.minute = dt.GetMinute();
    t.second = dt.GetSecond();
    t.is_date = 0;
    return t;
}

COleDateTime FromIcal(const icaltimetype& t)
{
    return COleDateTime(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string ByDay(int order, int weekday)
{
    return std::to_string(order == 5 ? -1 : order) + kDayNames[weekday - 1];
}

// A series of the given kind with a start in the 15 years before the year,
// moved onto its rule.
Series MakeSeries(int kind, std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    Series s;
    auto r = std::make_unique<CSchedule>();
    r->Content = QStringLiteral("series");
    r->Repeat = WORD(kind);
    const int interval = pick(1, 3);
    r->RepeatTime = WORD(interval);
    const int hour = pick(7, 20), minute = pick(0, 3) * 15;
    const int year = pick(2010, 2024);
    COleDateTime start;
    std::string rule;
    switch (kind) {
    case RepeatDaily:
        start = COleDateTime(year, pick(1, 12), pick(1, 28), hour, minute, 0);
        rule = "FREQ=DAILY;INTERVAL=" + std::to_string(interval);
        break;
    case RepeatWeekly: {
        int mask = 0;
        while (mask == 0)
            mask = pick(0, 127);
        r->RepeatDayOfWeek = WORD(mask);
        start = COleDateTime(year, pick(1, 12), pick(1, 28), hour, minute, 0);
        while (!(mask & WeekdayBit(start.GetDayOfWeek())))
            start = AddDays(start, 1);
        std::string days;
        for (int w = 1; w <= 7; ++w) {
            if (mask & WeekdayBit(w))
                days += std::string(days.empty() ? "" : ",") + kDayNames[w - 1];
        }
        rule = "FREQ=WEEKLY;INTERVAL=" + std::to_string(interval) + ";WKST=SU;BYDAY=" + days;
        break;
    }
    case RepeatMonthlyOnDay: {
        const int day = pick(1, 31);
        int month = pick(1, 12);
        while (!IsValidDay(year, month, day))
            month = month % 12 + 1;
        start = COleDateTime(year, month, day, hour, minute, 0);
        rule = "FREQ=MONTHLY;INTERVAL=" + std::to_string(interval) + ";BYMONTHDAY=" + std::to_string(day);
        break;
    }
    case RepeatMonthlyOnWeekday:
    case RepeatYearlyOnWeekday: {
        const int order = pick(1, 5), weekday = pick(1, 7), month = pick(1, 12);
        r->RepeatWeekOrder = WORD(order);
        start = COleDateTime(year, month, 1, hour, minute, 0);
        AddMonthsNthWeekday(start, 0, order, weekday);
        if (kind == RepeatMonthlyOnWeekday)
            rule = "FREQ=MONTHLY;INTERVAL=" + std::to_string(interval) + ";BYDAY=" + ByDay(order, weekday);
        else
            rule = "FREQ=YEARLY;INTERVAL=" + std::to_string(interval) + ";BYMONTH=" + std::to_string(month)
                + ";BYDAY=" + ByDay(order, weekday);
        break;
    }
    case RepeatYearlyOnDate: {
        int month = pick(1, 12), day = pick(1, 31), y = year;
        if (pick(0, 19) == 0) { // now and then 29 February
            month = 2;
            day = 29;
        }
        while (!IsValidDay(y, month, day)) {
            if (month == 2 && day == 29)
                ++y;
            else
                day = GetDaysInMonth(y, month);
        }
        start = COleDateTime(y, month, day, hour, minute, 0);
        rule = "FREQ=YEARLY;INTERVAL=" + std::to_string(interval) + ";BYMONTH=" + std::to_string(month)
            + ";BYMONTHDAY=" + std::to_string(day);
        break;
    }
    default:
        break;
    }
    r->RepeatStartDate = start;
    r->StartTime = start;
    r->EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
    r->SetGUIDKey(QString::number(rng()));
    s.record = std::move(r);
    s.rrule = rule;
    s.rule = icalrecurrencetype_from_string(rule.c_str());
    s.dtstart = IcalTime(start);
    return s;
}

// Our side: one pass over all series; occurrences placed.
long long RunOurs(std::vector<Series>& all, std::vector<std::vector<COleDateTime>>* starts)
{
    CCountingView view;
    const CNoMaskSource noMasks;
    for (std::size_t i = 0; i < all.size(); ++i) {
        view.keep = starts ? &(*starts)[i] : nullptr;
        ExpandRepeat(kWindowStart, kWindowEnd, all[i].record.get(), &view, noMasks);
    }
    return view.count;
}

// libical's side: an iterator per series, started at the year.
long long RunLibical(std::vector<Series>& all, std::vector<std::vector<COleDateTime>>* starts)
{
    const icaltimetype from = IcalTime(kWindowStart);
    const icaltimetype until = IcalTime(kWindowEnd);
    long long count = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        icalrecur_iterator* it = icalrecur_iterator_new(all[i].rule, all[i].dtstart);
        if (!it)
            continue;
        if (icalrecur_iterator_set_start(it, from)) {
            for (icaltimetype next = icalrecur_iterator_next(it);
                 !icaltime_is_null_time(next) && icaltime_compare(next, until) <= 0;
                 next = icalrecur_iterator_next(it)) {
                ++count;
                if (starts)
                    (*starts)[i].push_back(FromIcal(next));
            }
        }
        icalrecur_iterator_free(it);
    }
    return count;
}

template <class F>
double BestNs(F&& run, long long& occurrences)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        occurrences = run();
        best = std::min(best, double(timer.nsecsElapsed()));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    std::mt19937 rng(20250307);
    const int kinds[] = {RepeatDaily, RepeatWeekly, RepeatMonthlyOnDay, RepeatMonthlyOnWeekday, RepeatYearlyOnDate,
                         RepeatYearlyOnWeekday};
    std::vector<Series> all;
    for (int i = 0; i < count; ++i)
        all.push_back(MakeSeries(kinds[i % 6], rng));

    // Agreement first: the in-year occurrence starts of every series.
    std::vector<std::vector<COleDateTime>> ours(all.size()), theirs(all.size());
    RunOurs(all, &ours);
    RunLibical(all, &theirs);
    int differing = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (ours[i] == theirs[i])
            continue;
        if (++differing <= 5)
            std::printf("differs: kind %d start %s %s (ours %zu, libical %zu)\n", all[i].record->Repeat,
                        qPrintable(all[i].record->RepeatStartDate.Format("%Y-%m-%d %H:%M")), all[i].rrule.c_str(),
                        ours[i].size(), theirs[i].size());
    }

    long long ourCount = 0, theirCount = 0;
    const double ourNs = BestNs([&] { return RunOurs(all, nullptr); }, ourCount);
    const double theirNs = BestNs([&] { return RunLibical(all, nullptr); }, theirCount);
    const double ourPer = ourNs / double(std::max(1LL, ourCount));
    const double theirPer = theirNs / double(std::max(1LL, theirCount));
    std::printf("series: %d solar, one calendar year, best of %d\n", count, kRuns);
    std::printf("ours:    %lld occurrences, %.1f ns per occurrence\n", ourCount, ourPer);
    std::printf("libical: %lld occurrences, %.1f ns per occurrence\n", theirCount, theirPer);
    std::printf("ratio ours/libical: %.3f (target <= 1.0)\n", ourPer / theirPer);
    std::printf("series whose in-year starts differ: %d (expected 0)\n", differing);

    // Lunar yearly series: no RRULE to compare with.
    std::vector<Series> lunar;
    for (int i = 0; i < count; ++i) {
        Series s = MakeSeries(RepeatYearlyOnDate, rng);
        s.record->CalendarType = 1;
        lunar.push_back(std::move(s));
    }
    long long lunarCount = 0;
    const double lunarNs = BestNs([&] { return RunOurs(lunar, nullptr); }, lunarCount);
    std::printf("lunar:   %d series, %lld occurrences, %.1f ns per occurrence (no target)\n", count, lunarCount,
                lunarNs / double(std::max(1LL, lunarCount)));
    std::printf("goal %s\n", differing == 0 && ourPer <= theirPer ? "met" : "not met");
    return differing == 0 ? 0 : 1;
}
