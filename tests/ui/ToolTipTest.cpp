// The record tip: its size and place from the wrapped summary, the work-area
// clamps, and the tracking tick on a fake clock and a fake cursor.
#include <gtest/gtest.h>

#include "platform/FakeClock.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/ScreenList.h"
#include "support/TestSupport.h"
#include "ui/QDToolTipCtrl.h"
#include "FakeDocServices.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

class ToolTipTest : public ::testing::Test
{
protected:
    ToolTipTest()
    {
        screens.SetSingle(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1000));
        CScreenList::Install(&screens);
        CCursorProvider::Install(&cursor);
        CClock::Install(&clock);
        doc.summaries.insert(Record(), kSummary);
    }
    ~ToolTipTest() override
    {
        CClock::Install(nullptr);
        CCursorProvider::Install(nullptr);
        CScreenList::Install(nullptr);
    }

    // The kit never looks inside a record; any address stands for one.
    CBaseData* Record() { return reinterpret_cast<CBaseData*>(&recordStandIn); }

    QSize ExpectedSize() const
    {
        QString text = kSummary;
        int widest = 0;
        int height = 0;
        const int lines = WrapText(theAppFont(), 500, text, nullptr, &widest, &height);
        return QSize(widest + 10, (height + 1) * lines + 9);
    }

    const QString kSummary = QStringLiteral("내   용: 주간 회의 자료 준비와 팀 일정 조율\n"
                                            "시   간: 09:00AM ~ 10:30AM\n반   복: 매주 월요일");
    int recordStandIn = 0;
    CFakeScreenList screens;
    CFakeCursorProvider cursor;
    CFakeClock clock;
    CFakeDocServices doc;
};

} // namespace

TEST_F(ToolTipTest, SizeAndPlaceFollowTheSummary)
{
    const QSize size = ExpectedSize();
    ASSERT_GT(size.height(), 40); // three lines
    struct Case
    {
        QPoint cursor;
        QPoint expected;
    } cases[] = {
        {{100, 100}, {110, 120}},
        {{100, 990}, {110, 1000 - size.height()}},   // ends at the work-area bottom
        {{1270, 100}, {1280 - size.width(), 120}},   // stays inside on the right
        {{1275, 995}, {1280 - size.width(), 1000 - size.height()}},
    };
    CQDToolTipCtrl tip;
    tip.CreateTip();
    EXPECT_FALSE(tip.IsShown());
    tip.ShowTip(); // no item: nothing
    EXPECT_FALSE(tip.IsShown());
    int item = 0;
    tip.SetItem(&item, Record());
    for (const Case& c : cases) {
        cursor.SetPos(c.cursor);
        tip.ShowTip();
        EXPECT_TRUE(tip.IsShown());
        EXPECT_TRUE(tip.isVisible());
        EXPECT_EQ(tip.geometry(), QRect(c.expected, size)) << c.cursor.x() << "," << c.cursor.y();
    }
    EXPECT_TRUE(tip.GetText().startsWith(QStringLiteral("내   용: 주간 회의")));
    EXPECT_TRUE(tip.windowFlags() & Qt::ToolTip);
    EXPECT_TRUE(tip.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(PixelAt(&tip, size.width() - 3, 2), qRgb(255, 255, 225));
    EXPECT_EQ(PixelAt(&tip, 0, 0), qRgb(0, 0, 0));
    testsupport::SaveShot(&tip, QStringLiteral("record-tip"));

    // A record without a summary shows no empty box.
    int other = 0;
    tip.SetItem(&other, reinterpret_cast<CBaseData*>(&other));
    tip.ShowTip();
    EXPECT_FALSE(tip.IsShown());
}

TEST_F(ToolTipTest, TrackingHidesWhenTheMouseLeavesTheItem)
{
    CQDToolTipCtrl tip;
    int item = 0;
    tip.SetItem(&item, Record());
    tip.SetHotRect(QRect(80, 90, 60, 20));
    auto showAt = [&](QPoint p) {
        cursor.SetPos(p);
        tip.ShowTip();
        ASSERT_TRUE(tip.IsShown());
    };

    // Inside the item: stays, tick after tick.
    showAt(QPoint(100, 100));
    clock.Advance(50);
    EXPECT_TRUE(tip.IsShown());

    // Outside the item: hidden at the next tick.
    cursor.SetPos(QPoint(300, 300));
    clock.Advance(10);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_FALSE(tip.isVisible());

    // On the tip itself: hidden, even though the tip covers the item.
    tip.SetHotRect(QRect(0, 0, 1280, 1000));
    showAt(QPoint(100, 100));
    cursor.SetPos(tip.geometry().center());
    clock.Advance(10);
    EXPECT_FALSE(tip.IsShown());

    // Holding the mouse grab keeps it.
    tip.SetHotRect(QRect(80, 90, 60, 20));
    showAt(QPoint(100, 100));
    cursor.SetMouseGrabber(&tip);
    cursor.SetPos(QPoint(600, 600));
    clock.Advance(30);
    EXPECT_TRUE(tip.IsShown());
    cursor.SetMouseGrabber(nullptr);
    clock.Advance(10);
    EXPECT_FALSE(tip.IsShown());

    // HideIfItem hides for its own item only.
    showAt(QPoint(100, 100));
    int other = 0;
    tip.HideIfItem(&other);
    tip.HideIfItem(nullptr);
    EXPECT_TRUE(tip.IsShown());
    tip.HideIfItem(&item);
    EXPECT_FALSE(tip.IsShown());
}
