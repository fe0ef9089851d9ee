// The first-occurrence searches and the weekly span check.
#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "common/DateUtil.h"
#include "dialogs/RepeatFirstOccurrence.h"

namespace {

using dlgtest::At;

const COleDateTime kNoEnd = At(9999, 12, 31, 23, 59, 59);

struct Case
{
    const char* name;
    RepeatRuleInput rule;
    RepeatFirstResult::Status status;
    COleDateTime first;
};

RepeatRuleInput Rule(int kind, int interval, const COleDateTime& start, const COleDateTime& reference,
                     const COleDateTime& end = kNoEnd)
{
    RepeatRuleInput r;
    r.kind = kind;
    r.interval = interval;
    r.start = start;
    r.reference = reference;
    r.repeatEnd = end;
    return r;
}

RepeatRuleInput WithDay(RepeatRuleInput r, int month, int day)
{
    r.month = month;
    r.day = day;
    return r;
}

RepeatRuleInput WithWeekday(RepeatRuleInput r, int month, int order, int weekday)
{
    r.month = month;
    r.order = order;
    r.weekday = weekday;
    return r;
}

} // namespace

TEST(RepeatFirstOccurrence, Table)
{
    using S = RepeatFirstResult;
    const COleDateTime apr10 = At(2025, 4, 10, 10, 30);
    const Case cases[] = {
        // Monthly on day 31 from April: May is the first month with the day.
        {"day 31 monthly", WithDay(Rule(4, 1, apr10, apr10), 0, 31), S::Found, At(2025, 5, 31, 10, 30)},
        // Every 12 months from April never meets a 31st: ends at the year 9999.
        {"day 31 every 12 months", WithDay(Rule(4, 12, apr10, apr10), 0, 31), S::OutOfRange, {}},
        // ... and with an end, at the first stand-in past it.
        {"day 31 every 12 months, end", WithDay(Rule(4, 12, apr10, apr10, At(2027, 12, 31, 23, 59, 59)), 0, 31),
         S::OutOfRange, {}},
        // A valid day after the end is kept; the pane then refuses with 10068.
        {"monthly after end", WithDay(Rule(4, 1, apr10, apr10, At(2025, 4, 20, 23, 59, 59)), 0, 25), S::Found,
         At(2025, 4, 25, 10, 30)},
        // The repetition ends before the appointment's own end day.
        {"end before reference", WithDay(Rule(4, 1, At(2025, 3, 1, 9), At(2025, 4, 20), At(2025, 3, 31, 23, 59, 59)), 0, 5),
         S::EndBeforeFirst, {}},
        // Second Tuesday every month, reference 2025-04-20: May 13, not the
        // June 10 of counting each step from the previous candidate.
        {"2nd Tuesday", WithWeekday(Rule(5, 1, At(2025, 3, 12, 9), At(2025, 4, 20, 10)), 0, 2, 3), S::Found,
         At(2025, 5, 13, 9)},
        {"every 2 months last Friday", WithWeekday(Rule(5, 2, At(2025, 1, 5, 8), At(2025, 2, 1)), 0, 5, 6), S::Found,
         At(2025, 3, 28, 8)},
        // 29 February: the common years are passed over.
        {"29 February", WithDay(Rule(6, 1, At(2025, 1, 15, 10, 30), At(2025, 1, 15, 10, 59)), 2, 29), S::Found,
         At(2028, 2, 29, 10, 30)},
        {"29 February, end reached on the 28th",
         WithDay(Rule(6, 1, At(2025, 1, 15, 10, 30), At(2025, 1, 15), At(2026, 2, 28, 23, 59, 59)), 2, 29),
         S::OutOfRange, {}},
        {"30 February", WithDay(Rule(6, 1, At(2025, 1, 15, 10, 30), At(2025, 1, 15)), 2, 30), S::OutOfRange, {}},
        {"yearly date at end", WithDay(Rule(6, 1, apr10, apr10, At(2025, 12, 31, 23, 59, 59)), 3, 1), S::OutOfRange, {}},
        {"last Friday of March", WithWeekday(Rule(7, 1, apr10, apr10), 3, 5, 6), S::Found, At(2026, 3, 27, 10, 30)},
        {"lunar keeps its start", [&] {
             auto r = WithDay(Rule(6, 1, apr10, apr10), 2, 5);
             r.lunar = true;
             return r;
         }(), S::Found, apr10},
        {"interval 0", WithDay(Rule(4, 0, apr10, apr10), 0, 10), S::OutOfRange, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RepeatFirstResult r = FindFirstRepeatOccurrence(c.rule);
        EXPECT_EQ(r.status, c.status);
        if (c.status == S::Found) {
            EXPECT_EQ(r.first.Format("%Y-%m-%d %H:%M:%S"), c.first.Format("%Y-%m-%d %H:%M:%S"));
        }
    }
}

TEST(RepeatFirstOccurrence, WeeklyTakesTheNextChosenDay)
{
    // Tuesday 2025-03-04: Monday and Wednesday chosen -> Wednesday.
    RepeatRuleInput r = Rule(3, 1, At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    r.mask = WeekdayBit(2) | WeekdayBit(4);
    EXPECT_EQ(FindFirstRepeatOccurrence(r).first, At(2025, 3, 5, 10, 30));
    // Friday with Monday only: the Monday of the week two weeks on.
    r = Rule(3, 2, At(2025, 3, 7, 9), At(2025, 3, 7, 10));
    r.mask = WeekdayBit(2);
    EXPECT_EQ(FindFirstRepeatOccurrence(r).first, At(2025, 3, 17, 9));
}

TEST(RepeatFirstOccurrence, WeeklySpan)
{
    const COleDateTime start = At(2025, 3, 4, 10, 30);
    const COleDateTime end = At(2025, 3, 5, 10, 59);
    EXPECT_FALSE(WeeklySpanFits(start, end, WeekdayBit(2)));                   // Monday only
    EXPECT_TRUE(WeeklySpanFits(start, end, WeekdayBit(2) | WeekdayBit(5)));    // Monday, Thursday
    EXPECT_FALSE(WeeklySpanFits(start, end, WeekdayBit(2) | WeekdayBit(3)));   // Monday, Tuesday
    EXPECT_TRUE(WeeklySpanFits(start, At(2025, 3, 4, 11), WeekdayBit(3)));     // one day
}
