// The day and week views order appointments of equal start times as the
// plain exchange sort always has, since that order gives them their lanes:
// the fast order must match it item for item, whatever the shape of the
// input.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "views/calendar/ExchangeSort.h"

namespace {

using Items = std::vector<std::pair<int, int>>; // key, the item's first place

void PlainExchangeSort(Items& items)
{
    for (size_t i = 0; i + 1 < items.size(); ++i)
        for (size_t j = i + 1; j < items.size(); ++j)
            if (items[i].first > items[j].first)
                std::swap(items[i], items[j]);
}

Items Numbered(const std::vector<int>& keys)
{
    Items items;
    for (size_t i = 0; i < keys.size(); ++i)
        items.emplace_back(keys[i], int(i));
    return items;
}

void ExpectSameOrder(const std::vector<int>& keys)
{
    Items expected = Numbered(keys);
    PlainExchangeSort(expected);
    Items items = Numbered(keys);
    ExchangeSort(items);
    ASSERT_EQ(items, expected);
}

TEST(ExchangeSortTest, EqualKeysComeOutInTheExchangeOrder)
{
    std::mt19937 random(11);
    // Few keys, so most items share theirs with others; every small size.
    for (int round = 0; round < 3000; ++round) {
        const int n = int(random() % 48);
        const int kinds = 1 + int(random() % 7);
        std::vector<int> keys(size_t(n), 0);
        for (int& key : keys)
            key = int(random() % unsigned(kinds));
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ExpectSameOrder(keys);
    }
    struct Case
    {
        const char* label;
        std::vector<int> keys;
    };
    std::vector<Case> cases = {{"nothing", {}}, {"one", {5}}, {"two equal", {5, 5}}};
    std::vector<int> keys;
    // A crowded day: a start every 7 minutes, wrapping over 8 hours.
    for (int i = 0; i < 1500; ++i)
        keys.push_back(480 + i * 7 % 480);
    cases.push_back({"a start every 7 minutes", keys});
    cases.push_back({"all at one time", std::vector<int>(700, 540)});
    keys.clear();
    for (int i = 0; i < 900; ++i)
        keys.push_back(900 - i / 3);
    cases.push_back({"descending in threes", keys});
    keys.clear();
    for (int i = 0; i < 900; ++i)
        keys.push_back(i % 2 ? 600 : int(random() % 1440));
    cases.push_back({"every other at one time, the rest anywhere", keys});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectSameOrder(c.keys);
    }
}

} // namespace
