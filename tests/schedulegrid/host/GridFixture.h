#pragma once
// A host with the fake clock at 2025-03-07 10:00 (Friday, day 45723), and
// the two controls most tests start from.
#include <gtest/gtest.h>

#include <memory>

#include "GridTestHost.h"
#include "support/FakeClockScope.h"

inline constexpr int kFriday = 45723; // 2025-03-07
inline constexpr int kSunday = 45718; // 2025-03-02

inline double At(int day, int hour, int minute)
{
    return day + (hour * 60 + minute) / 1440.0;
}

inline QString Stamp(double date)
{
    return COleDateTime(date).Format("%Y-%m-%d %H:%M");
}

class GridFixture : public ::testing::Test
{
protected:
    // The default control: 500 x 1260, one column, 2025-03-07, every row visible.
    void MakeDefault()
    {
        ASSERT_EQ(host->Create(QSize(500, 1260)), S_OK);
        host->SetDate(2025, 3, 7);
        host->events.clear();
    }
    // The week: seven columns, 777 x 656, 2025-03-02 to 03-08.
    void MakeWeek()
    {
        ASSERT_EQ(host->Create(QSize(777, 656), 7), S_OK);
        host->SetDate(2025, 3, 7);
        host->events.clear();
    }
    QColor Pixel(const QPoint& gridPoint) const
    {
        return host->Control()->grab().toImage().pixelColor(gridPoint + QPoint(2, 2));
    }

    testsupport::CFakeClockScope clock{COleDateTime(2025, 3, 7, 10, 0, 0)};
    std::unique_ptr<CGridTestHost> host = std::make_unique<CGridTestHost>();
};
