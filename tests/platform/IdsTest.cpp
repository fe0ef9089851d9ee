/*
 * Checks message, timer and command ids at compile time and at run time: the uniqueness check
 * itself, aliases that share a number, and fixed values and spacing within id families.
 */
#include <gtest/gtest.h>

#include "platform/Ids.h"

// The uniqueness check must reject a second name for a taken number; if it
// did not, the header's own static_asserts would prove nothing.
static_assert(!ids::AllDistinct(std::array{ids::Entry{"UM_A", 0x812}, ids::Entry{"UM_B", 0x7F1},
                                           ids::Entry{"UM_C", 0x812}}));
// Distinct numbers must pass too, so the check cannot be one that rejects every list.
static_assert(ids::AllDistinct(std::array{ids::Entry{"UM_A", 0x812}, ids::Entry{"UM_B", 0x813}}));

TEST(Ids, AliasesShareTheNumberOfTheNameTheyStandFor)
{
    EXPECT_EQ(UM_CLICK_NOTIFY, 0xAACu);
    EXPECT_EQ(UM_CLICK_NOTIFY, UM_SCHEDULE_CLICK_OUTSIDE);
    const std::pair<MessageId, UINT> grid[] = {
        {UM_GX_ACTIVATE, 0x271E}, {UM_GX_CONTEXTMENU, 0x271F}, {UM_GX_DELETE, 0x2723},
        {UM_GX_SORT, 0x2725},     {UM_GX_PAGESTEP, 0x2727},
    };
    for (const auto& [id, value] : grid)
        EXPECT_EQ(UINT(id), value);
}

TEST(Ids, FamiliesAndTabCommands)
{
    EXPECT_EQ(UINT(WM_COMMAND), 0x0111u);
    EXPECT_EQ(UINT(UM_REFRESH_VIEW), 0x812u);
    EXPECT_EQ(UINT(UM_GX_DBLCLK) + 9, UINT(UM_GX_EDGE));
    EXPECT_EQ(UINT(TIMER_ALARM_CHECK), 10308u);
    EXPECT_EQ(UINT(TIMER_WEEK_CALENDAR_POLL), 10302u);
    EXPECT_EQ(VIEW_SEARCH, 12);
    // View v maps to ID_VIEW_TAB_1 plus v minus one, so VIEW_DAY gives ID_VIEW_TAB_1 when VIEW_DAY
    // is 1.
    for (WORD view = VIEW_DAY; view <= VIEW_ADDRESS; ++view)
        EXPECT_EQ(ViewTabCommand(view), UINT(ID_VIEW_TAB_1) + view - 1);
    EXPECT_EQ(UINT(ID_VIEW_TAB_9), 10209u);
}
