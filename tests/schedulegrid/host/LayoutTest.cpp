// Layout through the host: widths, the week, renumbering, spans past
// midnight, scrolling, and the pixels of the painted grid.
#include <QScrollBar>

#include "GridFixture.h"
#include "support/TestSupport.h"

using namespace griddisp;

namespace {
// Wraps a value as a 16-bit integer variant, the form that short properties such as ColumnWidth
// take and that Get results are compared against.
QVariant LayoutI2(int v) { return QVariant::fromValue(qint16(v)); }
// Wraps a colour as OleColor, read as 0x00BBGGRR: 0xBEC8CD gives red 205, green 200 and blue 190,
// the empty-strip colour that PaintedDay checks and later restores.
QVariant LayoutColor(quint32 v) { return QVariant::fromValue(OleColor{v}); }

// Takes the first direct QScrollBar child of the grid; a null grid yields null, so the caller's
// ASSERT fails instead of dereferencing.
QScrollBar* ScrollBarOf(QWidget* grid)
{
    return grid ? grid->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

// The checks expect a column width of 100 and a selection starting at today's column while the
// test clock lies inside the shown week.
TEST_F(GridFixture, WidthsAndTheWeek)
{
    MakeWeek();
    EXPECT_EQ(host->Get(ColumnWidth), LayoutI2(100));
    EXPECT_EQ(Stamp(host->SelectStartTime()), QStringLiteral("2025-03-07 00:00")); // today's column
    // Narrowing the columns to 90 resizes both the control and its grid child to the same 707
    // pixels.
    host->Put(ColumnWidth, LayoutI2(90));
    EXPECT_EQ(host->Control()->width(), 707);
    EXPECT_EQ(host->Grid()->width(), 707);

    // With the clock in another week, the week of the date shown starts on Sunday.
    clock->Set(COleDateTime(2025, 4, 20, 10, 0, 0));
    // With the clock outside the shown week, setting a midweek day puts the selection at the start
    // of that week, the Sunday three days earlier.
    host->SetDate(2025, 3, 5);
    EXPECT_EQ(Stamp(host->SelectStartTime()), QStringLiteral("2025-03-02 00:00"));
}

// Indices are 1-based and contiguous: after index 2 is deleted, the later appointments shift down
// one and keep their data (13, 14) and all-day flag, while GetMaxIndex still reports 4 with three
// left.
TEST_F(GridFixture, RenumberingAfterAWidthChange)
{
    MakeDefault();
    for (int i = 0; i < 3; ++i) {
        // Times are minutes from midnight, so 540 to 570 is 09:00 to 09:30, and each pass moves an
        // hour later; data 11, 12 and 13 mark which appointment ends up at which index.
        const int index = host->AddAppointment(540 + 60 * i, 570 + 60 * i, kFriday, QStringLiteral("x"));
        host->SetAppointData(index, 11 + i);
    }
    const int strip = host->AddAppointment(0, 1439, kFriday, QStringLiteral("all day"));
    host->SetAppointAllDay(strip);
    host->SetAppointData(strip, 14);
    ASSERT_TRUE(host->DeleteAppointment(2));
    // The resize forces a fresh layout, so the numbering is checked after layout has run and not
    // just after the delete.
    host->Control()->resize(520, 1260);
    host->Pump();
    EXPECT_EQ(host->AppointData(1), 11);
    EXPECT_EQ(host->AppointData(2), 13);
    EXPECT_EQ(host->AppointData(3), 14);
    EXPECT_TRUE(host->AppointAllDay(3));
    EXPECT_FALSE(host->AppointAllDay(2));
    EXPECT_EQ(host->GetMaxIndex(), 4);
}

// 1380 to 1500 runs from 23:00 to 01:00; the stripe ends at the bottom of its own column instead
// of continuing at the top of the second.
TEST_F(GridFixture, SpanPastMidnightIsDrawnInItsFirstColumn)
{
    ASSERT_EQ(host->Create(QSize(500, 1260), 2), S_OK);
    host->SetDate(2025, 3, 7);
    EXPECT_EQ(host->AddAppointment(1380, 1500, kFriday, QStringLiteral("late")), 1);
    // The second column's x is taken from the width the control reports, so the checks hold
    // whatever width the layout chose for two columns.
    const int columnWidth = host->Int(host->Get(ColumnWidth));
    // Column 0 shows the stripe down to its last row; column 1's first rows stay empty.
    EXPECT_EQ(Pixel(QPoint(62, 56 + 47 * 25 + 12)), QColor(0, 0, 255));
    // Rows are 25 pixels high, starting 56 pixels down, and +12 reaches a row's middle; the first
    // two rows of the second column keep the empty-cell colour.
    EXPECT_EQ(Pixel(QPoint(62 + columnWidth, 56 + 12)), QColor(240, 150, 150));
    EXPECT_EQ(Pixel(QPoint(62 + columnWidth, 56 + 25 + 12)), QColor(240, 150, 150));
}

// At a height of 356 pixels the bar can scroll 36 rows; in the table, requests from 40 to 48 are
// clamped to that maximum, and 60 sends the bar back to the top.
TEST_F(GridFixture, SetScrollPosition)
{
    ASSERT_EQ(host->Create(QSize(500, 356)), S_OK);
    QScrollBar* bar = ScrollBarOf(host->Grid());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 36);
    const struct
    {
        int row, expected;
    } cases[] = {{12, 0}, {13, 9}, {20, 15}, {40, 36}, {45, 36}, {48, 36}, {60, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // Each case starts from 6, so a request the control ignored would show as 6 and not as the
        // previous case's value.
        bar->setValue(6);
        host->SetScrollPosition(c.row);
        EXPECT_EQ(bar->value(), c.expected);
    }
    bar->setValue(6);
    // Zero and negative rows are ignored, and the bar stays at 6.
    host->SetScrollPosition(0);
    host->SetScrollPosition(-5);
    EXPECT_EQ(bar->value(), 6);
    // 25 pixels less is one row fewer on screen, so the maximum grows by one, and row 12, which
    // gave 0 before, now scrolls to 9.
    host->Control()->resize(500, 331);
    host->Pump();
    EXPECT_EQ(bar->maximum(), 37);
    host->SetScrollPosition(12);
    EXPECT_EQ(bar->value(), 9);
}

TEST_F(GridFixture, PaintedDay)
{
    MakeDefault();
    EXPECT_EQ(Pixel(QPoint(300, 43)), QColor(205, 200, 190)); // the empty strip
    host->Put(AlldayBackColor, LayoutColor(0x00FF00));
    EXPECT_EQ(Pixel(QPoint(300, 43)), QColor(0, 255, 0));
    host->Put(AlldayBackColor, LayoutColor(0xBEC8CD));
    // A (09:00-10:00), B (09:30-11:00) and C (10:30-11:30) overlap in a chain: B takes a second
    // lane beside A, and C returns to the first lane once A has ended.
    host->AddAppointment(540, 600, kFriday, QStringLiteral("A"));
    host->AddAppointment(570, 660, kFriday, QStringLiteral("B"));
    host->AddAppointment(630, 690, kFriday, QStringLiteral("C"));
    host->SetAppointAllDay(host->AddAppointment(0, 1439, kFriday, QStringLiteral("종일")));
    // One grab serves every check; at() adds the grid's (2, 2) offset inside the control, the same
    // offset Grid() uses to find the grid.
    const QImage image = host->Control()->grab().toImage();
    const auto at = [&](int x, int y) { return image.pixelColor(x + 2, y + 2); };
    // At x 475, each of the 48 half-hour rows shows the empty-cell colour at its middle (y + 12)
    // and the divider colour at its last pixel (y + 24).
    for (int r = 0; r < 48; ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(at(475, 56 + 25 * r + 12), QColor(240, 150, 150));
        ASSERT_EQ(at(475, 56 + 25 * r + 24), QColor(236, 233, 216));
    }
    EXPECT_EQ(at(30, 15), QColor(229, 226, 221));
    // 516 is row 18 (09:00) and 591 is row 21 (10:30), where A and then C sit in the first lane at
    // x 62; 541 is row 19 (09:30), with B in the second lane at x 265 and no stripe at x 200.
    EXPECT_EQ(at(62, 516), QColor(0, 0, 255));
    EXPECT_EQ(at(265, 541), QColor(0, 0, 255));
    EXPECT_EQ(at(62, 591), QColor(0, 0, 255));
    EXPECT_EQ(at(200, 541), QColor(245, 245, 245));
    EXPECT_EQ(at(64, 40), QColor(0, 0, 255));

    host->Click(QPoint(300, 56 + 21 * 25 + 12)); // 10:30, beside C
    EXPECT_EQ(Pixel(QPoint(50, 56 + 21 * 25 + 15)), QColor(216, 206, 194));
}

// A batch of adds (as the planner loads a day) reports the selection once
// and paints the same lanes as single adds.
TEST_F(GridFixture, BatchedAddsThroughDispatch)
{
    // 101 and 102 open and close a batch; the first calls go through Call so that their HRESULT
    // can be checked.
    constexpr int kBeginUpdate = 101, kEndUpdate = 102;
    MakeDefault();
    QVariant none;
    ASSERT_EQ(host->Call(kBeginUpdate, DispatchKind::Method, {}, &none), S_OK);
    ASSERT_EQ(host->Call(kBeginUpdate, DispatchKind::Method, {}, &none), S_OK);
    host->AddAppointment(540, 600, kFriday, QStringLiteral("A"));
    host->AddAppointment(570, 660, kFriday, QStringLiteral("B"));
    host->Method(kEndUpdate);
    EXPECT_FALSE(host->Grid()->updatesEnabled()); // calls nest
    // While a batch is open, no events reach the host.
    EXPECT_TRUE(host->events.empty());
    host->Method(kEndUpdate);
    EXPECT_TRUE(host->Grid()->updatesEnabled());
    // Closing the outer batch re-enables updates and fires a single AppUnSelect for both adds.
    EXPECT_EQ(host->EventNames(), QStringList{QStringLiteral("AppUnSelect")});
    EXPECT_EQ(host->Appointments(), 2);
    EXPECT_EQ(Pixel(QPoint(62, 516)), QColor(0, 0, 255));  // A in the first lane
    EXPECT_EQ(Pixel(QPoint(265, 541)), QColor(0, 0, 255)); // B in the second
    host->Method(kEndUpdate); // an unmatched end changes nothing
    EXPECT_TRUE(host->Grid()->updatesEnabled());
}

// Columns are 100 pixels wide from x 62, so x 650 lies in the sixth column, today's; its header
// colours are matched within 10 per channel and give way to the plain header colour once the clock
// moves to a later week.
TEST_F(GridFixture, PaintedWeek)
{
    MakeWeek();
    const auto near = [](const QColor& c, int r, int g, int b) {
        return std::abs(c.red() - r) <= 10 && std::abs(c.green() - g) <= 10 && std::abs(c.blue() - b) <= 10;
    };
    EXPECT_TRUE(near(Pixel(QPoint(650, 3)), 77, 146, 243)) << Pixel(QPoint(650, 3)).name().toStdString();
    EXPECT_TRUE(near(Pixel(QPoint(650, 27)), 136, 185, 255)) << Pixel(QPoint(650, 27)).name().toStdString();
    EXPECT_EQ(Pixel(QPoint(250, 15)), QColor(229, 226, 221));
    // Days 0, 3 and 6 each get two overlapping appointments: a at x 62 and b at x 103, each offset
    // by 100 per day.
    for (int day = 0; day < 7; day += 3) {
        host->AddAppointment(540, 600, kSunday + day, QStringLiteral("a"));
        host->AddAppointment(570, 630, kSunday + day, QStringLiteral("b"));
    }
    for (int day = 0; day < 7; day += 3) {
        SCOPED_TRACE(day);
        EXPECT_EQ(Pixel(QPoint(62 + 100 * day, 56 + 19 * 25 + 10)), QColor(0, 0, 255));
        EXPECT_EQ(Pixel(QPoint(103 + 100 * day, 56 + 19 * 25 + 10)), QColor(0, 0, 255));
    }
    clock->Set(COleDateTime(2025, 3, 10, 10, 0, 0));
    EXPECT_EQ(Pixel(QPoint(650, 3)), QColor(229, 226, 221));
}
