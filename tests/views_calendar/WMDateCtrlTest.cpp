// The month grid: the six weeks of a month with their day texts and colours,
// entries, keys, clicks and their notifications, drags and drops, the context
// menu and the tips.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include "../ui/FakeDocServices.h"
#include "MonthGridSupport.h"
#include "common/DateUtil.h"
#include "data/DataType.h"
#include "data/Schedule.h"
#include "platform/Message.h"
#include "platform/gui/RectUtil.h"
#include "platform/gui/TodayColors.h"
#include "ui/DragDrop.h"
#include "ui/MenuTable.h"

using gridtest::Day;
using gridtest::GridFixture;
using gridtest::HasColour;
using gridtest::Rgb;

namespace {

// The right part of a day header (where the day number is) and its left part
// (where the holiday or lunar text is).
QRect NumberArea(const CWVCellData* cell)
{
    const QRect h = cell->GetHeaderRect();
    return RectFromEdges(EdgeRight(h) - 30, h.top(), EdgeRight(h) - 2, EdgeBottom(h));
}

QRect NoteArea(const CWVCellData* cell)
{
    const QRect h = cell->GetHeaderRect();
    return RectFromEdges(h.left(), h.top(), h.left() + 45, EdgeBottom(h));
}

// The grid with the real holiday table behind it.
class MonthGridDays : public GridFixture
{
protected:
    void SetUp() override
    {
        doc = std::make_unique<gridtest::CDocScope>();
        GridFixture::SetUp();
    }
    void TearDown() override
    {
        GridFixture::TearDown();
        doc.reset();
    }
    std::unique_ptr<gridtest::CDocScope> doc;
};

TEST_F(MonthGridDays, SixWeeksStartOnTheFirstWeekdayWithTheDocumentsDayTexts)
{
    struct DayCase
    {
        int index;
        COleDateTime date;
        bool dayOff;
        const char* text;
    };
    struct Case
    {
        int year, month, firstWeekday;
        std::vector<DayCase> days;
    };
    const Case cases[] = {
        {2025, 1, 1,
         {{1, Day(2024, 12, 29), false, ""},
          {3, Day(2024, 12, 31), false, "12/1"},
          {4, Day(2025, 1, 1), true, "신정 "},
          {42, Day(2025, 2, 8), false, ""}}},
        {2025, 2, 1,
         {{1, Day(2025, 1, 26), false, ""},
          {3, Day(2025, 1, 28), true, "  "},
          {4, Day(2025, 1, 29), true, "설날 1/1"},
          {5, Day(2025, 1, 30), true, "  "},
          {18, Day(2025, 2, 12), false, "1/15"},
          {34, Day(2025, 2, 28), false, "2/1"},
          {35, Day(2025, 3, 1), true, "삼일절 "}}},
        {2025, 6, 1, {{1, Day(2025, 6, 1), false, ""}}},
        {2025, 9, 2, {{1, Day(2025, 9, 1), false, ""}, {7, Day(2025, 9, 7), false, ""}}},
        // A damaged first weekday counts as Sunday.
        {2025, 1, 0, {{1, Day(2024, 12, 29), false, ""}}},
        {2025, 1, 9, {{1, Day(2024, 12, 29), false, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << " first weekday " << c.firstWeekday);
        ShowMonth(c.year, c.month, c.firstWeekday);
        EXPECT_EQ(grid->GetFirstWeekday(), c.firstWeekday == 2 ? 2 : 1);
        for (const DayCase& d : c.days) {
            const CWVCellData* cell = grid->FindCell(d.index);
            EXPECT_TRUE(IsSameDay(cell->GetDate(), d.date)) << d.index;
            EXPECT_EQ(grid->IsDayOff(d.index), d.dayOff) << d.index;
            EXPECT_EQ(grid->GetDayText(d.index), QString::fromUtf8(d.text)) << d.index;
        }
        COleDateTime start, end;
        grid->GetGridRange(start, end);
        EXPECT_EQ(start, grid->FindCell(1)->GetDate());
        EXPECT_EQ(end, GetEndOfDay(AddDays(start, 41)));
    }
}

TEST_F(MonthGridDays, DayHeadersAreDrawnInTheirColours)
{
    // January 2025, Sunday first, today 01-15.
    ShowMonth(2025, 1);
    QImage img = Shot();
    const auto cell = [&](int i) { return grid->FindCell(i); };
    // Cell 1 (12-29): a Sunday of the month before, its "12월 29일" in the
    // holiday colour on the other-month colour.
    EXPECT_EQ(img.pixel(cell(1)->GetCellRect().center()), Rgb(CWMDateCtrl::kOtherMonthColor));
    EXPECT_TRUE(HasColour(img, NumberArea(cell(1)), Rgb(CWMDateCtrl::kHolidayColor)));
    // Cell 3 (12-31): the lunar note in grey.
    EXPECT_TRUE(HasColour(img, NoteArea(cell(3)), Rgb(CWMDateCtrl::kLunarTextColor)));
    // Cell 4 (01-01): a day off; its number and its name in the holiday colour.
    EXPECT_EQ(img.pixel(cell(4)->GetCellRect().center()), Rgb(CWMDateCtrl::kBackColor));
    EXPECT_TRUE(HasColour(img, NumberArea(cell(4)), Rgb(CWMDateCtrl::kHolidayColor)));
    EXPECT_TRUE(HasColour(img, NoteArea(cell(4)), Rgb(CWMDateCtrl::kHolidayColor)));
    // Cell 5 (01-02): an ordinary day; cell 7 (01-04) a Saturday.
    EXPECT_TRUE(HasColour(img, NumberArea(cell(5)), Rgb(CWMDateCtrl::kDayTextColor)));
    EXPECT_FALSE(HasColour(img, NumberArea(cell(5)), Rgb(CWMDateCtrl::kHolidayColor)));
    EXPECT_TRUE(HasColour(img, NumberArea(cell(7)), Rgb(CWMDateCtrl::kSaturdayColor)));
    // Cell 18 (01-15, today): the header runs from the top colour down.
    const QRect today = cell(18)->GetHeaderRect();
    EXPECT_EQ(img.pixel(today.left() + 1, today.top()), Rgb(CWMDateCtrl::kTodayTopColor));
    const QRgb bottom = img.pixel(today.left() + 1, EdgeBottom(today) - 1);
    EXPECT_NEAR(qRed(bottom), 136, 6);
    EXPECT_NEAR(qGreen(bottom), 185, 6);
    EXPECT_NEAR(qBlue(bottom), 255, 6);
    // Today's number is drawn in a colour that reads on the whole gradient,
    // and a selected day's number on its grey (WCAG contrast at least 4.5).
    EXPECT_TRUE(HasColour(img, NumberArea(cell(18)), Rgb(kTodayTextColor)));
    const std::pair<COLORREF, COLORREF> readable[] = {
        {kTodayTextColor, CWMDateCtrl::kTodayTopColor},
        {kTodayTextColor, CWMDateCtrl::kTodayBottomColor},
        {CWMDateCtrl::kSelectedDayTextColor, CWMDateCtrl::kSelectedHeaderColor},
    };
    for (const auto& [text, back] : readable)
        EXPECT_GE(gridtest::ContrastRatio(text, back), 4.5) << std::hex << text << " on " << back;

    // February 2025: 03-01 is a Saturday and a holiday: holiday colour, not blue.
    ShowMonth(2025, 2);
    img = Shot();
    EXPECT_TRUE(HasColour(img, NumberArea(cell(35)), Rgb(CWMDateCtrl::kHolidayColor)));
    EXPECT_FALSE(HasColour(img, NumberArea(cell(35)), Rgb(CWMDateCtrl::kSaturdayColor)));
    EXPECT_TRUE(HasColour(img, NoteArea(cell(35)), Rgb(CWMDateCtrl::kHolidayColor)));

    // September 2025, Monday first: the Sundays are in column 7.
    ShowMonth(2025, 9, 2);
    img = Shot();
    EXPECT_EQ(grid->GetDayKind(7), CWMDateCtrl::DAY_SUNDAY);
    EXPECT_EQ(grid->GetDayKind(6), CWMDateCtrl::DAY_SATURDAY);
    EXPECT_TRUE(HasColour(img, NumberArea(cell(7)), Rgb(CWMDateCtrl::kHolidayColor)));
    EXPECT_TRUE(HasColour(img, NumberArea(cell(6)), Rgb(CWMDateCtrl::kSaturdayColor)));
}

TEST_F(GridFixture, EntriesGoToTheirDayAndIdsAreNeverReused)
{
    ShowMonth(2025, 1);
    EXPECT_EQ(grid->AddItem(Day(2024, 12, 28), Day(2024, 12, 28), "before", DT_SCHEDULE, 1), -1);
    EXPECT_EQ(grid->AddItem(Day(2025, 2, 9), Day(2025, 2, 9), "after", DT_SCHEDULE, 1), -1);
    const int a = grid->AddItem(Day(2025, 1, 3, 9, 0, 0), Day(2025, 1, 3, 10, 0, 0), "a\tb\r\nc", DT_SCHEDULE, 1);
    const int b = grid->AddItem(Day(2025, 2, 8, 23, 0, 0), Day(2025, 2, 8, 23, 30, 0), "b", DT_PLOG, 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(grid->FindItem(a)->GetText(), QStringLiteral("a    b c"));
    EXPECT_EQ(grid->FindCell(6)->GetItemCount(), 1);
    EXPECT_EQ(grid->FindCell(42)->GetItemCount(), 1);
    grid->RemoveAllItems();
    EXPECT_EQ(grid->FindCell(6)->GetItemCount(), 0);
    EXPECT_EQ(grid->AddItem(Day(2025, 1, 3), Day(2025, 1, 3), "c", DT_PRIMARYTASK, 0), 3);
}

TEST_F(GridFixture, ACellWithMoreEntriesThanFitShowsTheMoreMark)
{
    ShowMonth(2025, 1);
    for (int i = 0; i < 12; ++i)
        grid->AddItem(Day(2025, 1, 8, 9, 0, 0), Day(2025, 1, 8, 10, 0, 0), QStringLiteral("many %1").arg(i),
                      DT_SCHEDULE, 1);
    grid->AddItem(Day(2025, 1, 9, 9, 0, 0), Day(2025, 1, 9, 10, 0, 0), "one", DT_PRIMARYTASK, 0);
    grid->AddItem(Day(2025, 1, 9), Day(2025, 1, 9, 23, 59, 59), "two", DT_PLOG, 2);
    const QImage img = Shot();
    const CSkinAtlas& probe = uitest::ProbeAtlas();
    const CWVCellData* many = grid->FindCell(11);
    const CWVCellData* few = grid->FindCell(12);
    const QRect more = many->GetCellRect();
    EXPECT_EQ(many->GetMoreRect(), RectFromEdges(EdgeRight(more) - 16, EdgeBottom(more) - 16, EdgeRight(more),
                                                 EdgeBottom(more)));
    EXPECT_EQ(img.pixel(many->GetMoreRect().center()), probe.Pixel(656 + 8, 8));
    EXPECT_TRUE(few->GetMoreRect().isEmpty());
    EXPECT_NE(img.pixel(few->GetCellRect().bottomRight() - QPoint(7, 7)), probe.Pixel(656 + 8, 8));
    // Shown lines: those whose bottom lies inside the cell.
    int shown = 0;
    for (int i = 0; i < many->GetItemCount(); ++i)
        shown += EdgeBottom(many->GetItem(i)->GetRect()) < EdgeBottom(more) ? 1 : 0;
    EXPECT_EQ(shown, 4);
    // The sixth row fits the grid: its "more" mark is drawn whole.
    for (int i = 0; i < 12; ++i)
        grid->AddItem(Day(2025, 2, 3, 9, 0, 0), Day(2025, 2, 3, 10, 0, 0), QStringLiteral("late %1").arg(i),
                      DT_SCHEDULE, 1);
    const QImage last = Shot();
    const CWVCellData* sixth = grid->FindCell(37);
    EXPECT_LE(EdgeBottom(sixth->GetCellRect()), grid->height());
    ASSERT_FALSE(sixth->GetMoreRect().isEmpty());
    EXPECT_LE(EdgeBottom(sixth->GetMoreRect()), grid->height());
    EXPECT_EQ(last.pixel(sixth->GetMoreRect().center()), probe.Pixel(656 + 8, 8));
    // Each kind's icon: task 0, record 2.
    const QRect taskLine = few->GetItem(0)->GetRect();
    const QRect plogLine = few->GetItem(1)->GetRect();
    EXPECT_EQ(img.pixel(taskLine.left() + 7, taskLine.top() + 7), probe.Pixel(431 + 7, 717));
    EXPECT_EQ(img.pixel(plogLine.left() + 7, plogLine.top() + 2 + 7), probe.Pixel(431 + 28 + 7, 717));
}

TEST_F(GridFixture, ArrowKeysMoveWithinTheSixWeeksAndPassTheRestOn)
{
    ShowMonth(2025, 1);
    // From no current cell the current date (01-15, cell 18) is the start.
    EXPECT_TRUE(grid->HandleKey(Qt::Key_Right));
    EXPECT_EQ(grid->GetSelectedCell(), grid->FindCell(19));
    struct Case
    {
        int from;
        int key;
        int to;  // 0: not handled, nothing moves
    };
    const Case cases[] = {{1, Qt::Key_Left, 0},   {1, Qt::Key_Up, 0},     {36, Qt::Key_Down, 0},
                          {42, Qt::Key_Down, 0},  {42, Qt::Key_Right, 0}, {20, Qt::Key_Up, 13},
                          {20, Qt::Key_Down, 27}, {8, Qt::Key_Left, 7},   {20, Qt::Key_Escape, 0}};
    for (const Case& c : cases) {
        grid->SelectCell(grid->FindCell(c.from));
        EXPECT_EQ(grid->HandleKey(c.key) != FALSE, c.to != 0) << c.from << " " << c.key;
        EXPECT_EQ(grid->GetSelectedCell(), grid->FindCell(c.to ? c.to : c.from)) << c.from << " " << c.key;
    }
    for (int i = 36; i <= 42; ++i) {
        grid->SelectCell(grid->FindCell(i));
        EXPECT_FALSE(grid->HandleKey(Qt::Key_Down)) << i;
    }
    // A key the grid does not take goes on to its owner.
    grid->SelectCell(grid->FindCell(1));
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &left);
    EXPECT_FALSE(left.isAccepted());
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &right);
    EXPECT_TRUE(right.isAccepted());
    EXPECT_EQ(grid->GetSelectedCell(), grid->FindCell(2));
}

TEST_F(GridFixture, ClicksSelectAndTellTheOwner)
{
    ShowMonth(2025, 1);
    const int id = grid->AddItem(Day(2025, 1, 8, 9, 0, 0), Day(2025, 1, 8, 10, 0, 0), "entry", DT_SCHEDULE, 1);
    for (int i = 0; i < 11; ++i)
        grid->AddItem(Day(2025, 1, 8, 11, 0, 0), Day(2025, 1, 8, 12, 0, 0), "more", DT_SCHEDULE, 1);
    grid->LayoutCells();
    CWVCellData* cell = grid->FindCell(11);
    const QPoint onEntry = cell->GetItem(0)->GetRect().topLeft() + QPoint(30, 5);

    // A click on an entry selects it and reports it.
    QTest::mouseClick(grid, Qt::LeftButton, {}, onEntry);
    ASSERT_EQ(owner->Of(UM_MONTHGRID_ITEMCLICK).size(), 1);
    ASSERT_EQ(owner->notifies.size(), 1);
    const MonthGridNotify n = owner->notifies[0];
    EXPECT_EQ(owner->Of(UM_MONTHGRID_ITEMCLICK)[0].wParam, WPARAM(9000));
    EXPECT_EQ(n.x, onEntry.x());
    EXPECT_EQ(n.y, onEntry.y());
    EXPECT_EQ(n.more, 0);
    EXPECT_EQ(n.itemId, id);
    EXPECT_EQ(n.window, grid);
    EXPECT_EQ(n.controlId, 9000);
    EXPECT_EQ(n.message, UINT(UM_MONTHGRID_ITEMCLICK));
    EXPECT_EQ(n.cell, cell);
    EXPECT_EQ(n.item, cell->GetItem(0));
    EXPECT_EQ(grid->GetSelectedCell(), cell);
    EXPECT_TRUE(cell->GetItem(0)->IsSelected());
    EXPECT_EQ(Shot().pixel(cell->GetItem(0)->GetRect().right() - 20, onEntry.y()),
              Rgb(CWVCellDataItem::kSelectedColor));

    // Entries added to the current cell (a reload) are not the user's pick.
    grid->AddItem(Day(2025, 1, 8, 13, 0, 0), Day(2025, 1, 8, 14, 0, 0), "late", DT_PRIMARYTASK, 0);
    EXPECT_EQ(cell->GetSelectedItem(), cell->GetItem(0));

    // A click on a free part of the cell selects the day, no entry, and
    // reports nothing; a later return to the cell finds no stale entry.
    owner->Clear();
    QTest::mouseClick(grid, Qt::LeftButton, {}, cell->GetHeaderRect().center());
    EXPECT_TRUE(owner->messages.isEmpty());
    EXPECT_EQ(cell->GetSelectedItem(), nullptr);
    QTest::mouseClick(grid, Qt::LeftButton, {}, onEntry);
    QTest::mouseClick(grid, Qt::LeftButton, {}, CellPoint(30));
    grid->SelectCell(cell);
    EXPECT_EQ(cell->GetSelectedItem(), nullptr);

    // The "more" mark, also on its rightmost and bottom pixel, opens the day.
    const QRect more = cell->GetMoreRect();
    ASSERT_FALSE(more.isEmpty());
    for (const QPoint at : {more.center(), QPoint(EdgeRight(more) - 1, EdgeBottom(more) - 1)}) {
        owner->Clear();
        QTest::mouseClick(grid, Qt::LeftButton, {}, at);
        ASSERT_EQ(owner->messages.size(), 1);
        EXPECT_EQ(owner->messages[0].msg, UINT(UM_MONTHGRID_OPEN));
        ASSERT_EQ(owner->notifies.size(), 1);
        EXPECT_EQ(owner->notifies[0].more, 1);
        EXPECT_EQ(owner->notifies[0].message, UINT(UM_MONTHGRID_OPEN));
        EXPECT_EQ(owner->notifies[0].cell, cell);
    }

    // A double click on a day opens it (the press before it selects it).
    owner->Clear();
    QTest::mouseDClick(grid, Qt::LeftButton, {}, CellPoint(25));
    ASSERT_EQ(owner->Of(UM_MONTHGRID_OPEN).size(), 1);
    ASSERT_EQ(owner->notifies.size(), 1);
    EXPECT_EQ(owner->notifies[0].cell, grid->FindCell(25));
    EXPECT_EQ(owner->notifies[0].itemId, 0);
    EXPECT_EQ(owner->notifies[0].more, 0);

    // A grid line is no day.
    QTest::mouseClick(grid, Qt::LeftButton, {}, QPoint(EdgeRight(grid->FindCell(1)->GetCellRect()), 300));
    EXPECT_EQ(grid->GetSelectedCell(), nullptr);
}

TEST_F(GridFixture, ADragStartsAtTheDragDistanceOncePerPress)
{
    ShowMonth(2025, 1);
    grid->AddItem(Day(2025, 1, 8, 9, 0, 0), Day(2025, 1, 8, 10, 0, 0), "entry", DT_SCHEDULE, 1);
    grid->LayoutCells();
    const CWVCellData* cell = grid->FindCell(11);
    const QPoint press = cell->GetItem(0)->GetRect().topLeft() + QPoint(30, 5);
    const int distance = QApplication::startDragDistance();

    QTest::mousePress(grid, Qt::LeftButton, {}, press);
    QTest::mouseMove(grid, press + QPoint(2, 0));
    QCoreApplication::processEvents();
    if (distance > 2) {
        EXPECT_TRUE(owner->Of(UM_DRAG_START).isEmpty());
    }
    QTest::mouseMove(grid, press + QPoint(distance + 1, 0));
    QTest::mouseMove(grid, press + QPoint(distance + 8, 3));
    QCoreApplication::processEvents();
    const auto drags = owner->Of(UM_DRAG_START);
    ASSERT_EQ(drags.size(), 1);
    EXPECT_EQ(drags[0].lParam, LPARAM(11));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, press + QPoint(distance + 8, 3));

    // A press on a free part of a day, or with drops off, starts nothing.
    for (bool dropsOn : {true, false}) {
        grid->SetDropEnabled(dropsOn);
        const QPoint at = dropsOn ? CellPoint(20) : press;
        QTest::mousePress(grid, Qt::LeftButton, {}, at);
        QTest::mouseMove(grid, at + QPoint(distance + 5, 0));
        QTest::mouseRelease(grid, Qt::LeftButton, {}, at + QPoint(distance + 5, 0));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(owner->Of(UM_DRAG_START).size(), 1);
}

class GridDrops : public GridFixture
{
protected:
    void StartDrag()
    {
        const QPoint press = grid->FindCell(11)->GetItem(0)->GetRect().topLeft() + QPoint(30, 5);
        QTest::mousePress(grid, Qt::LeftButton, {}, press);
        QTest::mouseMove(grid, press + QPoint(QApplication::startDragDistance() + 2, 0));
    }
    // Delivers enter and drop; answers whether the enter was accepted.
    bool Drop(const QPoint& at, QMimeData* data)
    {
        QDragEnterEvent enter(at, Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(grid, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::MoveAction, data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(grid, &drop);
        return true;
    }
};

TEST_F(GridDrops, OnlyADragStartedHereIsDroppedWithTheCellUnderThePoint)
{
    ShowMonth(2025, 1);
    grid->AddItem(Day(2025, 1, 8, 9, 0, 0), Day(2025, 1, 8, 10, 0, 0), "entry", DT_SCHEDULE, 1);
    grid->LayoutCells();
    const QByteArray payload("\x0b\x00\x00\x00\x92\x13\x00\x00\x07\x00\x00\x00", 12);
    std::unique_ptr<QMimeData> data(CreateDragItemMimeData(payload));

    // Without a drag from here nothing is sent.
    EXPECT_TRUE(Drop(CellPoint(20), data.get()));
    EXPECT_TRUE(owner->Of(UM_DROP_ITEM).isEmpty());

    StartDrag();
    EXPECT_TRUE(Drop(CellPoint(20), data.get()));
    auto drops = owner->Of(UM_DROP_ITEM);
    ASSERT_EQ(drops.size(), 1);
    EXPECT_EQ(drops[0].lParam, LPARAM(20));
    EXPECT_EQ(owner->payloads, QList<QByteArray>{payload});
    // A second drop without a new drag: none.
    EXPECT_TRUE(Drop(CellPoint(21), data.get()));
    EXPECT_EQ(owner->Of(UM_DROP_ITEM).size(), 1);

    // On the weekday header or a grid line: no cell (0).
    for (const QPoint at : {QPoint(100, 5), QPoint(EdgeRight(grid->FindCell(1)->GetCellRect()), 300)}) {
        owner->Clear();
        StartDrag();
        EXPECT_TRUE(Drop(at, data.get()));
        drops = owner->Of(UM_DROP_ITEM);
        ASSERT_EQ(drops.size(), 1);
        EXPECT_EQ(drops[0].lParam, LPARAM(0));
    }

    // Anything but the private type is refused when it enters.
    QMimeData text;
    text.setText("from elsewhere");
    StartDrag();
    EXPECT_FALSE(Drop(CellPoint(20), &text));
    // With drops off the grid takes nothing at all.
    grid->SetDropEnabled(false);
    EXPECT_FALSE(Drop(CellPoint(20), data.get()));
}

TEST_F(GridFixture, TheContextMenuOffersWhatTheSelectionAndTheViewAllow)
{
    CFakeDocServices services;
    ShowMonth(2025, 1);
    grid->AddItem(Day(2025, 1, 8, 9, 0, 0), Day(2025, 1, 8, 10, 0, 0), "entry", DT_SCHEDULE, 1);
    grid->LayoutCells();
    const QPoint onEntry = grid->FindCell(11)->GetItem(0)->GetRect().topLeft() + QPoint(30, 5);
    const std::vector<UINT> all = {33033, 33032, 33067, 33045, 33034, 33035, 33036, 33037, 33041, 33040, 33043, 33039};
    struct Case
    {
        bool onEntry;
        int mask;
        bool clipboardEmpty;
        BOOL google;
        std::vector<UINT> enabled;
    };
    const Case cases[] = {
        {false, 7, true, TRUE, {33033, 33032, 33067, 33045, 33039}},
        {true, 7, true, TRUE, {33034, 33035, 33036, 33037, 33039}},
        {true, 7, false, FALSE, {33034, 33035, 33036, 33037, 33041, 33040, 33043, 33039}},
        {false, 1, false, TRUE, {33032, 33067, 33040, 33039}},
        {false, 6, false, TRUE, {33033, 33045, 33041, 33043, 33039}},
        {false, 0, false, FALSE, {33039}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.onEntry << " mask " << c.mask << " clipboard empty "
                                        << c.clipboardEmpty << " google " << c.google);
        owner->mask = c.mask;
        owner->google = c.google;
        services.clipboardEmpty = c.clipboardEmpty;
        QTest::mouseClick(grid, Qt::RightButton, {}, c.onEntry ? onEntry : CellPoint(20));
        QMenu* menu = grid->GetContextMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<UINT> shown, enabled;
        for (QAction* action : menu->actions()) {
            if (const UINT command = MenuActionCommand(action)) {
                shown.push_back(command);
                if (action->isEnabled())
                    enabled.push_back(command);
            }
        }
        std::vector<UINT> expectedShown = all;
        if (!c.google)
            std::erase(expectedShown, UINT(33067));
        EXPECT_EQ(shown, expectedShown);
        EXPECT_EQ(enabled, c.enabled);
        menu->close();
    }
    // A chosen command reaches the owner; the title is the popup's.
    owner->Clear();
    QTest::mouseClick(grid, Qt::RightButton, {}, onEntry);
    QMenu* menu = grid->GetContextMenu();
    ASSERT_NE(menu, nullptr);
    FindMenuCommand(menu, ID_MONTH_EDIT)->trigger();
    menu->close();
    QCoreApplication::processEvents();
    const auto commands = owner->Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(UINT(LOWORD(commands[0].wParam)), UINT(ID_MONTH_EDIT));
    EXPECT_EQ(MenuTableTitle(156, 15), QStringLiteral("월간"));
    EXPECT_EQ(MenuTableItems(156, 15).constFirst().text, QStringLiteral("우선업무 추가(&S)"));

    // A grid that no month view holds offers every kind and no Google entry.
    QWidget plain;
    CWMDateCtrl alone(&plain);
    alone.resize(700, 500);
    alone.LayoutCells();
    alone.ShowContextMenu(alone.FindCell(20)->GetCellRect().center());
    ASSERT_NE(alone.GetContextMenu(), nullptr);
    EXPECT_EQ(FindMenuCommand(alone.GetContextMenu(), ID_ADD_GOOGLE_SCHEDULE), nullptr);
    EXPECT_TRUE(FindMenuCommand(alone.GetContextMenu(), ID_MONTH_ADD_PLOG)->isEnabled());
    alone.GetContextMenu()->close();
}

// Tips, with record summaries from a fake document.
class GridTips : public GridFixture
{
protected:
    int Add(int day, int dataType, const char* summary, int hour = 9)
    {
        auto record = std::make_unique<CSchedule>();
        services.summaries.insert(record.get(), QString::fromUtf8(summary));
        const int id = grid->AddItem(Day(2025, 1, day, hour, 0, 0), Day(2025, 1, day, hour, 30, 0),
                                     QString::fromUtf8(summary), dataType, dataType == DT_PRIMARYTASK ? 0 : 1);
        grid->SetItemData(id, std::make_unique<CItemData>(QString(), record.release(), TRUE));
        return id;
    }
    CFakeDocServices services;
};

TEST_F(GridTips, TheDayHeaderListsTheEntriesUnderOneHeadingPerKind)
{
    ShowMonth(2025, 1);
    Add(8, DT_SCHEDULE, "회의\r\n3층");
    Add(8, DT_GOOGLESCHEDULE, "점심");
    Add(8, DT_PRIMARYTASK, "보고서");
    Add(8, DT_PLOG, "일기");
    grid->LayoutCells();
    const CWVCellData* cell = grid->FindCell(11);
    const QString expected = QString::fromUtf8("====== 예정일정 ======\r\n회의\r\n3층\r\n \r\n점심\r\n \r\n"
                                               "====== 우선업무 ======\r\n보고서\r\n \r\n"
                                               "====== 기록사항 ======\r\n일기");
    EXPECT_EQ(grid->GetToolTipText(cell->GetHeaderRect().center()), expected);
    // Over an entry: its own summary; elsewhere, or on a day without
    // entries: none.
    EXPECT_EQ(grid->GetToolTipText(cell->GetItem(2)->GetRect().center()), QString::fromUtf8("보고서"));
    // The lowest point of the cell's body that no entry covers.
    QPoint free;
    for (int y = cell->GetCellRect().bottom() - 1; free.isNull() && y > cell->GetHeaderRect().bottom(); --y) {
        const QPoint p(cell->GetCellRect().left() + 5, y);
        bool onEntry = false;
        for (int i = 0; i < cell->GetItemCount(); ++i)
            onEntry = onEntry || cell->GetItem(i)->GetRect().contains(p);
        if (!onEntry)
            free = p;
    }
    ASSERT_FALSE(free.isNull());
    EXPECT_EQ(grid->GetToolTipText(free), QString());
    EXPECT_EQ(grid->GetToolTipText(grid->FindCell(12)->GetHeaderRect().center()), QString());
    EXPECT_EQ(SendMessage(grid, UM_MONTHGRID_HITTEST, WPARAM(cell->GetHeaderRect().center().x()),
                          LPARAM(cell->GetHeaderRect().center().y())),
              LRESULT(11));
    const QPoint body = grid->FindCell(36)->GetCellRect().center();
    EXPECT_EQ(SendMessage(grid, UM_MONTHGRID_HITTEST, WPARAM(body.x()), LPARAM(body.y())), LRESULT(0));
    // A long text is wrapped and cut to 1024 characters.
    Add(9, DT_PLOG, QString(3000, u'가').toUtf8().constData());
    grid->LayoutCells();
    const QString cut = grid->GetToolTipText(grid->FindCell(12)->GetItem(0)->GetRect().center());
    EXPECT_EQ(cut.size(), 1024);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("...")));
    EXPECT_TRUE(cut.contains(QStringLiteral("\r\n")));
}

TEST_F(GridTips, HoveringShowsTheTipWithoutChangingTheSelection)
{
    ShowMonth(2025, 1);
    Add(8, DT_SCHEDULE, "첫째 <b>일정</b>");
    Add(8, DT_SCHEDULE, "둘째", 11);
    grid->LayoutCells();
    CWVCellData* cell = grid->FindCell(11);
    QTest::mouseClick(grid, Qt::LeftButton, {}, cell->GetItem(1)->GetRect().center());
    ASSERT_EQ(cell->GetSelectedItem(), cell->GetItem(1));

    const QPoint over = cell->GetItem(0)->GetRect().center();
    QHelpEvent help(QEvent::ToolTip, over, grid->mapToGlobal(over));
    QCoreApplication::sendEvent(grid, &help);
    EXPECT_TRUE(QToolTip::isVisible());
    // Record text is shown as it stands, never as markup.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;")));
    EXPECT_EQ(cell->GetSelectedItem(), cell->GetItem(1));
    EXPECT_TRUE(cell->GetItem(1)->IsSelected());

    // Tips off: the request is turned down.
    grid->SetToolTipsEnabled(false);
    QHelpEvent again(QEvent::ToolTip, over, grid->mapToGlobal(over));
    QCoreApplication::sendEvent(grid, &again);
    EXPECT_FALSE(again.isAccepted());
    QToolTip::hideText();
}

} // namespace
