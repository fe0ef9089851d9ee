// Month-grid cells and entries: the line texts, who owns the payloads, the
// colours, the line layout with its "more" mark, and hit tests.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "MonthGridSupport.h"
#include "data/DataType.h"
#include "platform/gui/RectUtil.h"
#include "views/calendar/WVCellData.h"

using gridtest::Day;

namespace {

// A payload that counts how many of its kind are alive.
class CCountedItemData : public CItemData
{
public:
    CCountedItemData() { ++alive; }
    ~CCountedItemData() override { --alive; }
    static inline int alive = 0;
};

TEST(WVCellDataItem, LineTextShowsTheStartTimeOnlyForTimedAppointments)
{
    struct Case
    {
        int dataType;
        COleDateTime start, end;
        const char* expected;
    };
    const Case cases[] = {
        {DT_SCHEDULE, Day(2025, 1, 3), Day(2025, 1, 3, 23, 59, 59), "text"},
        {DT_SCHEDULE, Day(2025, 1, 3, 14, 0, 0), Day(2025, 1, 3, 23, 59, 59), "14:00  text"},
        {DT_SCHEDULE, Day(2025, 1, 3), Day(2025, 1, 3, 10, 0, 0), "00:00  text"},
        {DT_GOOGLESCHEDULE, Day(2025, 1, 3, 9, 5, 0), Day(2025, 1, 3, 9, 30, 0), "09:05  text"},
        {DT_GOOGLESCHEDULE, Day(2025, 1, 3), Day(2025, 1, 3, 23, 59, 0), "text"},
        {DT_PRIMARYTASK, Day(2025, 1, 3, 14, 0, 0), Day(2025, 1, 3, 14, 0, 0), "text"},
        {DT_PLOG, Day(2025, 1, 3, 8, 12, 0), Day(2025, 1, 3, 8, 12, 0), "text"},
    };
    for (const Case& c : cases) {
        CWVCellDataItem item;
        item.SetDataType(c.dataType);
        item.SetStart(c.start);
        item.SetEnd(c.end);
        item.SetText(QStringLiteral("text"));
        EXPECT_EQ(item.GetLineText(), QString::fromUtf8(c.expected)) << c.dataType;
    }
}

TEST(WVCellData, RemovingOneEntryHandsItsPayloadBackAndClearingDeletesBoth)
{
    CCountedItemData::alive = 0;
    CWVCellData cell(1);
    CWVCellDataItem* a = cell.AddItem(Day(2025, 1, 3), Day(2025, 1, 3), "a", DT_SCHEDULE, 1);
    CWVCellDataItem* b = cell.AddItem(Day(2025, 1, 3), Day(2025, 1, 3), "b", DT_PRIMARYTASK, 0);
    a->SetId(1);
    b->SetId(2);
    cell.SetItemData(1, std::make_unique<CCountedItemData>());
    cell.SetItemData(2, std::make_unique<CCountedItemData>());
    cell.SetItemData(9, std::make_unique<CCountedItemData>());  // no such entry: dropped
    ASSERT_EQ(CCountedItemData::alive, 2);

    std::unique_ptr<CItemData> back;
    EXPECT_TRUE(cell.RemoveItem(1, &back));
    EXPECT_EQ(CCountedItemData::alive, 2);  // handed back alive
    EXPECT_NE(back, nullptr);
    EXPECT_FALSE(cell.RemoveItem(1, &back));
    EXPECT_EQ(cell.GetItemCount(), 1);
    back.reset();
    EXPECT_EQ(CCountedItemData::alive, 1);

    EXPECT_TRUE(cell.RemoveAllItems(MONTHVIEW_ALL));
    EXPECT_EQ(CCountedItemData::alive, 0);
    EXPECT_EQ(cell.GetItemCount(), 0);
    EXPECT_EQ(cell.GetSelectedItem(), nullptr);
    EXPECT_FALSE(cell.RemoveAllItems(MONTHVIEW_ALL));
}

TEST(WVCellData, ClearingByMaskTakesOnlyThoseKinds)
{
    struct Case
    {
        int mask;
        std::vector<int> left;
    };
    const Case cases[] = {
        {MONTHVIEW_SCHEDULE, {DT_PRIMARYTASK, DT_PLOG}},
        {MONTHVIEW_TASK, {DT_SCHEDULE, DT_GOOGLESCHEDULE, DT_PLOG}},
        {MONTHVIEW_PLOG | MONTHVIEW_TASK, {DT_SCHEDULE, DT_GOOGLESCHEDULE}},
        {MONTHVIEW_ALL, {}},
    };
    for (const Case& c : cases) {
        CWVCellData cell(1);
        for (int type : {DT_SCHEDULE, DT_PRIMARYTASK, DT_GOOGLESCHEDULE, DT_PLOG})
            cell.AddItem(Day(2025, 1, 3), Day(2025, 1, 3), "x", type, 0);
        EXPECT_TRUE(cell.RemoveAllItems(c.mask));
        std::vector<int> left;
        for (int i = 0; i < cell.GetItemCount(); ++i)
            left.push_back(cell.GetItem(i)->GetDataType());
        EXPECT_EQ(left, c.left) << "mask " << c.mask;
    }
}

TEST(WVCellData, EntriesTakeTheCellColourAndARecolourTakesThemAll)
{
    CWVCellData cell(1);
    cell.SetBackColor(MakeColorRef(1, 2, 3));
    CWVCellDataItem* a = cell.AddItem(Day(2025, 1, 3), Day(2025, 1, 3), "a", DT_SCHEDULE, 1);
    CWVCellDataItem* b = cell.AddItem(Day(2025, 1, 3), Day(2025, 1, 3), "b", DT_SCHEDULE, 1);
    EXPECT_EQ(a->GetColor(), MakeColorRef(1, 2, 3));
    EXPECT_EQ(cell.GetSelectedItem(), b);  // the last added
    a->SetId(5);
    cell.SetItemColor(5, MakeColorRef(237, 217, 196));
    cell.SetItemColor(6, MakeColorRef(9, 9, 9));  // no such entry
    EXPECT_EQ(a->GetColor(), MakeColorRef(237, 217, 196));
    cell.SetBackColor(MakeColorRef(207, 196, 185));
    EXPECT_EQ(a->GetColor(), MakeColorRef(207, 196, 185));
    EXPECT_EQ(b->GetColor(), MakeColorRef(207, 196, 185));
}

// A cell of the size a 900 x 700 view gives (144 x 95), at (10, 20).
class CellLayout : public ::testing::Test
{
protected:
    void Fill(int count)
    {
        cell.SetDate(Day(2025, 1, 3));
        cell.SetCellRect(RectFromEdges(10, 20, 154, 115));
        for (int i = 0; i < count; ++i) {
            CWVCellDataItem* item = cell.AddItem(Day(2025, 1, 3, 9, 0, 0), Day(2025, 1, 3, 10, 0, 0),
                                                 QStringLiteral("e%1").arg(i), DT_SCHEDULE, 1);
            item->SetId(i + 1);
        }
        cell.LayoutItems();
    }
    CWVCellData cell{1};
};

TEST_F(CellLayout, LinesRunBelowTheHeaderAndTheOverflowGetsTheMoreMark)
{
    Fill(12);
    // The first line is 14 high under the 20-pixel header; each next one
    // starts 18 lower and is 17 high.
    EXPECT_EQ(cell.GetItem(0)->GetRect(), RectFromEdges(13, 40, 151, 54));
    EXPECT_EQ(cell.GetItem(1)->GetRect(), RectFromEdges(13, 58, 151, 75));
    // The last shown line ends before the "more" mark beside it.
    EXPECT_EQ(cell.GetItem(3)->GetRect(), RectFromEdges(13, 94, 137, 111));
    // Line 5 would end at 129, below the cell's bottom (115): not shown.
    EXPECT_EQ(cell.GetItem(4)->GetRect(), RectFromEdges(13, 112, 151, 129));
    EXPECT_TRUE(cell.IsOverflowing());
    EXPECT_EQ(cell.GetMoreRect(), RectFromEdges(138, 99, 154, 115));
    // Only shown entries are hit: the strip of line 5 inside the cell holds
    // nothing.
    EXPECT_TRUE(cell.HitTest(20, 100, TRUE));
    EXPECT_EQ(cell.GetSelectedItem(), cell.GetItem(3));
    EXPECT_FALSE(cell.HitTest(20, 113, TRUE));
    EXPECT_EQ(cell.GetSelectedItem(), nullptr);
}

TEST_F(CellLayout, EntriesThatFitShowNoMark)
{
    Fill(2);
    EXPECT_FALSE(cell.IsOverflowing());
    EXPECT_TRUE(cell.GetMoreRect().isEmpty());
    // Four lines fit: the fourth ends at 111, inside the cell.
    CWVCellData four(2);
    four.SetDate(Day(2025, 1, 3));
    four.SetCellRect(RectFromEdges(10, 20, 154, 115));
    for (int i = 0; i < 4; ++i)
        four.AddItem(Day(2025, 1, 3), Day(2025, 1, 3), "x", DT_PLOG, 2);
    four.LayoutItems();
    EXPECT_FALSE(four.IsOverflowing());
}

TEST_F(CellLayout, HitTestsClearTheVisitedEntriesAndEdgesFollowTheRightBottomRule)
{
    Fill(3);
    for (int i = 0; i < 3; ++i)
        cell.GetItem(i)->SetSelected(true);
    // Line 2 is [58, 75) high and [13, 151) wide.
    struct Case
    {
        QPoint point;
        int hit;  // position, -1 none
    };
    const Case cases[] = {{{13, 58}, 1}, {{150, 74}, 1}, {{151, 60}, -1}, {{20, 75}, -1}, {{12, 60}, -1}};
    for (const Case& c : cases) {
        CWVCellDataItem* expected = c.hit >= 0 ? cell.GetItem(c.hit) : nullptr;
        EXPECT_EQ(cell.HitTest(c.point.x(), c.point.y(), FALSE) != FALSE, expected != nullptr) << c.point.x();
        EXPECT_EQ(cell.ItemAt(c.point), expected);
    }
    // A non-selecting test leaves the selected entry; a hit on line 2 cleared
    // lines 1 and 2 but not line 3.
    cell.GetItem(2)->SetSelected(true);
    cell.SetSelectedItem(cell.GetItem(2));
    EXPECT_TRUE(cell.HitTest(20, 60, FALSE));
    EXPECT_EQ(cell.GetSelectedItem(), cell.GetItem(2));
    EXPECT_FALSE(cell.GetItem(0)->IsSelected());
    EXPECT_FALSE(cell.GetItem(1)->IsSelected());
    EXPECT_TRUE(cell.GetItem(2)->IsSelected());
}

TEST_F(CellLayout, DrawnLinesShowIconTextFillAndMark)
{
    uitest::ScopedSkin skin(uitest::ProbeAtlas());
    Fill(12);
    cell.GetItem(1)->SetSelected(true);
    cell.GetItem(0)->SetColor(MakeColorRef(237, 217, 196));
    QImage image(200, 140, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        cell.Draw(painter);
    }
    const CSkinAtlas& probe = uitest::ProbeAtlas();
    // Icon 1 (appointments) at the line's left; the first line is exactly
    // icon-high, so the icon sits at its top; later lines take it 2 lower.
    EXPECT_EQ(image.pixel(13 + 7, 40 + 7), probe.Pixel(431 + 14 + 7, 717));
    EXPECT_EQ(image.pixel(13 + 7, 58 + 2 + 7), probe.Pixel(431 + 14 + 7, 717));
    // Fills at the right end of the lines, clear of text.
    EXPECT_EQ(image.pixel(140, 45), gridtest::Rgb(MakeColorRef(237, 217, 196)));
    EXPECT_EQ(image.pixel(140, 60), gridtest::Rgb(CWVCellDataItem::kSelectedColor));
    // The mark in the bottom-right corner; line 5 was not drawn.
    EXPECT_EQ(image.pixel(146, 107), probe.Pixel(656 + 8, 8));
    EXPECT_EQ(image.pixel(20, 113), qRgb(255, 255, 255));
    // Text: dark pixels right of the icon on the first line.
    EXPECT_TRUE(gridtest::HasColour(image, QRect(29, 40, 40, 14), qRgb(0, 0, 0), 200));
}

} // namespace
