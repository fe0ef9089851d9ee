// The grid's set-up, measuring, cells, scrolling and its cost at scale.
#include <QApplication>
#include <QFontMetrics>
#include <QWheelEvent>

#include "data/MainTask.h"
#include "data/Schedule.h"
#include "platform/gui/DrawUtil.h"
#include "support/DrawnText.h"
#include "GXTestSupport.h"

using namespace gxtest;

namespace {

class GridTest : public GridFixture
{
};

// Expected layout for one mode: column widths, titles, header height (0 for no header) and row
// height.
struct SetUpCase
{
    int mode;
    std::vector<int> widths;
    QStringList titles;
    int header;
    int rowHeight;
};

TEST_F(GridTest, ModesLayTheirColumnsOut)
{
    const QString u = QString();
    // Mode 1: 25 + 35 + 540 = 600. Mode 2: seven 83-pixel day columns and an eighth of -1. Mode 3:
    // one 600 column and two of -1. Mode 0 has no columns.
    const std::vector<SetUpCase> cases = {
        {1, {25, 35, 540}, {"↓", "ABC", "내 용"}, 21, 25},
        {2, {83, 83, 83, 83, 83, 83, 83, -1}, {u, u, u, u, u, u, u, u}, 0, 25},
        {3, {600, -1, -1}, {u, "날 짜", "내 용"}, 0, 25},
        {4, {100, 500}, {"날 짜", "내 용"}, 21, 20},
        {5, {47, 553}, {"시간", "내 용"}, 21, 25},
        {0, {}, {}, 21, 25},
    };
    for (const SetUpCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CGXSmartListCtrl* g = Make(c.mode, QSize(600, 300));
        ASSERT_EQ(g->GetColumnCount(), int(c.widths.size()));
        // The first column of modes 4 and 5 grows past its given width when
        // its date or time needs more (the second-text test checks the fit).
        const bool measured = c.mode == 4 || c.mode == 5;
        for (int i = 0; i < g->GetColumnCount(); ++i) {
            if (measured && i == 0)
                EXPECT_GE(g->GetColumn(i)->width, c.widths[0]);
            else if (measured)
                EXPECT_EQ(g->GetColumn(i)->width, 600 - g->GetColumn(0)->width);
            else
                EXPECT_EQ(g->GetColumn(i)->width, c.widths[size_t(i)]) << i;
            EXPECT_EQ(g->GetColumn(i)->title, c.titles[i]) << i;
        }
        EXPECT_EQ(g->GetHeaderHeight(), c.header);
        // A header widget exists only with a nonzero height, and the viewport starts right below
        // it.
        EXPECT_EQ(g->GetHeader() != nullptr, c.header > 0);
        EXPECT_EQ(g->viewport()->geometry().top(), c.header);
        EXPECT_EQ(g->GetRowHeight(), c.rowHeight);
        // With no rows the bar is hidden.
        EXPECT_TRUE(g->GetScrollBar()->isHidden());
        if (c.mode == 0) {
            // No columns: the body is background only.
            const QImage image = g->viewport()->grab().toImage();
            const QRgb back = g->BackColor().rgb();
            // Samples every 17th pixel of every 13th line.
            for (int y = 0; y < image.height(); y += 13)
                for (int x = 0; x < image.width(); x += 17)
                    ASSERT_EQ(image.pixel(x, y), back) << x << "," << y;
            // With no columns there is nowhere to place a cell, so AddItem returns null.
            EXPECT_EQ(g->AddItem(Task("x"), -1, -1), nullptr);
        }
        delete g;
        // Messages sent while one grid was created and deleted are dropped before the next mode.
        owner.sent.clear();
    }
}

TEST_F(GridTest, TextIsWrappedToItsColumnOrCut)
{
    const QString longText = QStringLiteral("주간 회의 자료를 준비하고 팀 일정을 조율한 뒤 보고서를 "
                                            "작성해서 금요일까지 제출하기 Weekly report draft");
    // Wrap off: one 25-pixel row; what does not fit is kept for the ellipsis
    // that cuts it when drawn.
    MakeWith(1, QSize(300, 300), [](CGXSmartListCtrl* g) { g->SetStyleFlag(CGXSmartListCtrl::WrapText, false); });
    const int width = grid->GetColumnTextWidth(2);
    // 300 less columns 0 and 1 (25 + 35), less 10, less the 19-pixel bar: 231.
    EXPECT_EQ(width, 300 - 60 - 10 - 19);
    // The result's starts hold each line's start offset, so starts.at(1) is where the second line
    // begins.
    const WrapResult wrapped = WrapPieceAtWords(longText, grid->GetFont(), width);
    ASSERT_GT(wrapped.starts.size(), 2);
    GXCell* cut = grid->AddItem(Task(longText), -1, -1);
    // With wrap off the text kept runs to the second line's start plus 64 characters; drawing then
    // cuts it with an ellipsis to fit 231 pixels.
    EXPECT_EQ(cut->GetText(), longText.left(wrapped.starts.at(1) + 64));
    EXPECT_EQ(cut->GetHeight(), 25);
    const QStringList drawn = testsupport::CDrawnTextDevice::TextsOf(Body());
    ASSERT_EQ(drawn.size(), 1);
    EXPECT_TRUE(drawn.first().endsWith(u'…')) << drawn.first().toStdString();
    EXPECT_LE(QFontMetrics(grid->GetFont()).horizontalAdvance(drawn.first()), width);
    // A second piece after the overflow is dropped too; a short first piece stays whole.
    GXCell* twoPieces = grid->AddItem(Task(QStringLiteral("짧은 줄\r\n") + longText + "\r\n끝"), -1, -1);
    EXPECT_EQ(twoPieces->GetText(), QStringLiteral("짧은 줄\r\n") + longText.left(wrapped.starts.at(1) + 64));
    delete grid;

    // Wrap on: every line counts; CR LF pieces and tabs are kept as lines and blanks.
    Make(1, QSize(300, 300));
    const int lineHeight = QFontMetrics(grid->GetFont()).height();
    GXCell* cell = grid->AddItem(Task(longText + "\r\n\r\n" + "a\tb"), -1, -1);
    // The wrapped lines of longText plus the empty line and the "a\tb" line.
    const int lines = int(wrapped.starts.size()) + 2;
    EXPECT_EQ(grid->GetLineHeight(), lineHeight);
    EXPECT_EQ(cell->GetText().split("\r\n").size(), lines);
    // The tab became four spaces.
    EXPECT_TRUE(cell->GetText().endsWith(QStringLiteral("\r\n\r\na    b")));
    // Each line takes lineHeight + 3, plus 5 per cell: a 16-pixel line height and 4 lines give 19
    // * 4 + 5 = 81.
    EXPECT_EQ(cell->GetHeight(), (lineHeight + 3) * lines + 5);
    GXCell* shortCell = grid->AddItem(Task("short"), -1, -1);
    // A one-line text keeps the 25-pixel row height as its minimum.
    EXPECT_EQ(shortCell->GetHeight(), 25);
    EXPECT_EQ(grid->GetBody()->RowHeight(1), 25);
    EXPECT_EQ(grid->GetRowsHeight(), cell->GetHeight() + 25);

    // A 100,000-character text wraps only what can show of it: its line is
    // cut, and ends in an ellipsis.
    QString huge;
    // Repeats the 16-character piece until the text reaches 100,000 characters.
    while (huge.size() < 100000)
        huge += QStringLiteral("가나다라 abcdefg ");
    GXCell* big = grid->AddItem(Task(huge), -1, -1);
    const int bigLines = int(big->GetText().count(QStringLiteral("\r\n"))) + 1;
    EXPECT_EQ(big->GetHeight(), (lineHeight + 3) * bigLines + 5);
    // Only the first kShownLineLength characters are wrapped, then an ellipsis; line breaks and
    // spaces are dropped before comparing.
    EXPECT_EQ(QString(big->GetText()).remove(QStringLiteral("\r\n")).remove(u' '),
              QString(huge.left(kShownLineLength) + u'…').remove(u' '));
    // Wrapped in pieces, a long text breaks where one wrap of it would.
    const QString medium = huge.left(kShownLineLength);
    // The same prefix wrapped in one call is the reference.
    const QStringList expected =
        WrappedLines(medium, WrapPieceAtWords(medium, grid->GetFont(), grid->GetColumnTextWidth(2)));
    EXPECT_EQ(grid->AddItem(Task(medium), -1, -1)->GetText(), expected.join("\r\n"));
    delete grid;

    // Mode 4: the first 300 characters on one 20-pixel row.
    Make(4, QSize(300, 300));
    // Mode 4 keeps 300 of the 400 characters, on a single 20-pixel row.
    GXCell* fixed = grid->AddItem(Plog("g", QString(400, u'가')), -1, -1);
    EXPECT_EQ(fixed->GetText().size(), 300);
    EXPECT_EQ(fixed->GetHeight(), 20);
}

TEST_F(GridTest, AGlyphWiderThanTheColumnTakesALineOfItsOwn)
{
    // Mode 2 at 100 pixels: every day column wraps at the 12-pixel minimum.
    Make(2, QSize(100, 300));
    // The first left-to-right symbol the grid's font draws wider than 12 pixels.
    QString wide;
    const QFontMetrics metrics(grid->GetFont());
    // Scans U+2200 to U+33FF for the first printable other-neutral character the font has and
    // draws wider than 12 pixels; the assert fails if there is none.
    for (char16_t code = 0x2200; code < 0x33FF && wide.isEmpty(); ++code) {
        const QChar c(code);
        if (c.isPrint() && c.direction() == QChar::DirON && metrics.inFont(c) &&
            metrics.horizontalAdvance(QString(c)) > 12)
            wide = QString(c);
    }
    ASSERT_FALSE(wide.isEmpty());
    // In day column 3 each of the five copies needs its own line.
    GXCell* cell = grid->AddItem(Task(wide.repeated(5)), -1, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetText(), QStringList(5, wide).join("\r\n"));
}

TEST_F(GridTest, MeasuringRunsOnlyWhenTextOrColumnWidthChanges)
{
    Make(1, QSize(400, 300));
    AddTasks(5);
    // Each added task was measured once.
    EXPECT_EQ(grid->GetCounters().measured, 5);
    grid->ResetCounters();
    owner.resize(400, 500);
    grid->resize(400, 500);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetCounters().measured, 0); // height only
    grid->resize(500, 500);
    QApplication::processEvents();
    // 500 less columns 0 and 1 (60) leaves 440 for the text column.
    EXPECT_EQ(grid->GetColumn(2)->width, 440);
    EXPECT_EQ(grid->GetCounters().measured, 5); // the text column changed
    grid->ResetCounters();
    GXCell* cell = grid->FindCell(2, -1);
    // An update with the same text measures nothing; a changed text measures that one cell.
    grid->UpdateCell(cell, nullptr);
    EXPECT_EQ(grid->GetCounters().measured, 0); // same text
    static_cast<CPrimaryTask*>(cell->GetItem())->Content = "changed";
    grid->UpdateCell(cell, nullptr);
    EXPECT_EQ(grid->GetCounters().measured, 1);
    EXPECT_EQ(cell->GetText(), "changed");
}

TEST_F(GridTest, WeekCellsAppendPerDayColumn)
{
    Make(2, QSize(600, 300));
    // Row -1 appends to the bottom of that day's column; each day counts its rows from 0.
    GXCell* a = grid->AddItem(Task("a"), -1, 3);
    GXCell* b = grid->AddItem(Task("b"), -1, 3);
    GXCell* c = grid->AddItem(Task("c"), -1, 5);
    EXPECT_EQ(a->GetRow(), 0);
    EXPECT_EQ(b->GetRow(), 1);
    EXPECT_EQ(c->GetRow(), 0);
    EXPECT_EQ(grid->FindCell(0, 5), c);
    EXPECT_EQ(grid->FindCell(1, 5), nullptr);
    // Column -1 with one cell per column adds nothing.
    auto* stray = Task("x");
    // Mode 2 needs a day column, so nothing is added and the caller deletes the record it still
    // holds.
    EXPECT_EQ(grid->AddItem(stray, -1, -1), nullptr);
    delete stray;
    EXPECT_EQ(grid->GetCellCount(), 3);
    // Inserting at row 0 of day 3 moves only that day's cells down.
    GXCell* d = grid->AddItem(Task("d"), 0, 3);
    EXPECT_EQ(d->GetRow(), 0);
    EXPECT_EQ(a->GetRow(), 1);
    EXPECT_EQ(b->GetRow(), 2);
    EXPECT_EQ(c->GetRow(), 0);
    // RowCount is the tallest day's count, day 3 with three.
    EXPECT_EQ(grid->GetBody()->RowCount(), 3);
}

TEST_F(GridTest, RemovingMovesLaterCellsUp)
{
    Make(1, QSize(600, 300));
    AddTasks(3);
    GXCell* last = grid->FindCell(2, -1);
    // Removing row 1 of three moves row 2 up to 1; the rows then total 2 * 25 = 50.
    grid->RemoveCellAt(1, -1);
    EXPECT_EQ(grid->GetCellCount(), 2);
    EXPECT_EQ(last->GetRow(), 1);
    EXPECT_EQ(grid->FindCell(1, -1), last);
    EXPECT_EQ(grid->GetBody()->RowCount(), 2);
    EXPECT_EQ(grid->GetRowsHeight(), 50);

    // By record key: the position, an update with a new record, removal.
    auto* keyed = static_cast<CPrimaryTask*>(last->GetItem());
    keyed->SetGUIDKey("K1");
    int row = -1;
    int column = -1;
    CPrimaryTask probe;
    probe.SetGUIDKey("K1");
    // The probe is a different object with the same key, so the cell is found by key; column 2 is
    // the text column.
    EXPECT_TRUE(grid->GetItemPos(&probe, row, column));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 2);
    CPrimaryTask* replacement = Task("replaced");
    replacement->SetGUIDKey("K1");
    // The cell with the same key takes the new record and its text.
    grid->UpdateItem(replacement);
    EXPECT_EQ(last->GetItem(), replacement);
    EXPECT_EQ(last->GetText(), "replaced");
    // Removal by key also works through the probe.
    grid->RemoveItem(&probe);
    EXPECT_EQ(grid->GetCellCount(), 1);
    EXPECT_EQ(grid->FindCellByItem(&probe), nullptr);
}

TEST_F(GridTest, RemoveCellScopesFollowTheRepeatingTask)
{
    struct Case
    {
        int scope;
        int fromColumn;
        std::vector<int> remaining; // columns of the series left
    };
    // Scope 0 removes only the day 3 cell, leaving days 1 and 5; scope 1 removes the whole series;
    // scope 2 removes day 3 and later, leaving day 1.
    const std::vector<Case> cases = {{0, 3, {1, 5}}, {1, 3, {}}, {2, 3, {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        Make(2, QSize(600, 300));
        for (int column : {1, 3, 5}) {
            CPrimaryTask* task = Task("series");
            task->SetGUIDKey("SERIES");
            // All three share the key and are marked as repeating, forming one series.
            task->Repeat = 1;
            grid->AddItem(task, -1, column);
        }
        CPrimaryTask* other = Task("other");
        other->SetGUIDKey("OTHER");
        grid->AddItem(other, -1, 3);
        grid->RemoveCell(grid->FindCell(0, c.fromColumn), c.scope);
        std::vector<int> remaining;
        GXPOSITION pos = grid->GetFirstCellPosition();
        while (pos) {
            GXCell* cell = grid->GetNextCell(pos);
            if (cell->GetItem()->GetGUIDKey() == "SERIES")
                remaining.push_back(cell->GetColumn());
        }
        EXPECT_EQ(remaining, c.remaining);
        // other shares day 3 with the series but not its key, so no scope touches it.
        EXPECT_NE(grid->FindCellByItem(other), nullptr);
        delete grid;
    }
}

TEST_F(GridTest, CopyItemsNeverTakesTheCallersRecord)
{
    MakeWith(1, QSize(600, 300), [](CGXSmartListCtrl* g) { g->SetStyleFlag(CGXSmartListCtrl::CopyItems, true); });
    CMainTask mainTask;
    mainTask.SetGUIDKey("MAIN");
    // A main task gives a cell with no record and empty text.
    GXCell* empty = grid->AddItem(&mainTask, -1, -1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetItem(), nullptr);
    EXPECT_TRUE(empty->GetText().isEmpty());
    CPrimaryTask task;
    task.Content = "copied";
    GXCell* copy = grid->AddItem(&task, -1, -1);
    ASSERT_NE(copy->GetItem(), nullptr);
    // The cell holds its own object with the same content.
    EXPECT_NE(copy->GetItem(), &task);
    EXPECT_EQ(copy->GetText(), "copied");
    // Without services an appointment copy cannot be made: the cell stays empty.
    CSchedule schedule;
    EXPECT_EQ(grid->AddItem(&schedule, -1, -1)->GetItem(), nullptr);
    grid->DeleteAllCells(); // must not delete the records above
    EXPECT_EQ(mainTask.GetGUIDKey(), "MAIN");
    EXPECT_EQ(task.Content, "copied");
}

TEST_F(GridTest, OutOfRangeCallsDoNothing)
{
    Make(1, QSize(600, 300));
    AddTasks(2);
    auto* stray = Task("x");
    // Row 5 lies past the two rows and -2 below -1, so both are refused and the caller still holds
    // stray.
    EXPECT_EQ(grid->AddItem(stray, 5, -1), nullptr);
    EXPECT_EQ(grid->AddItem(stray, -2, -1), nullptr);
    delete stray;
    EXPECT_EQ(grid->FindCell(-1, -1), nullptr);
    EXPECT_EQ(grid->FindCell(2, -1), nullptr);
    EXPECT_EQ(grid->FindCell(0, 7), nullptr);
    grid->RemoveCellAt(9, -1);
    grid->SelectCellAt(9, -1, true);
    grid->RemoveCell(nullptr, 1);
    grid->UpdateCell(nullptr, nullptr);
    EXPECT_EQ(grid->GetCellCount(), 2);
    EXPECT_EQ(grid->GetSelectedCount(), 0);
    int row = 0;
    int column = 0;
    CPrimaryTask unknown;
    EXPECT_FALSE(grid->GetItemPos(&unknown, row, column));
    // A failed look-up sets row to -1 even though it started at 0.
    EXPECT_EQ(row, -1);
}

// Rows to add and whether the scroll bar is expected to show.
struct RangeCase
{
    int rows;
    bool shown;
};

TEST_F(GridTest, ScrollRangeIsTheOverflowOfTheRows)
{
    // Body 300 - 21 = 279: overflow = 25 n + 25 - 279.
    for (const RangeCase& c : {RangeCase{9, false}, RangeCase{10, false}, RangeCase{11, true}, RangeCase{40, true}}) {
        SCOPED_TRACE(c.rows);
        Make(1, QSize(600, 300));
        AddTasks(c.rows);
        CGXScrollBar* bar = grid->GetScrollBar();
        EXPECT_EQ(!bar->isHidden(), c.shown);
        // 9 rows: 225 + 25 - 279 = -29, hidden; 10: -4, hidden; 11: 21, shown; 40: 771.
        const int overflow = 25 * c.rows + 25 - 279;
        EXPECT_EQ(bar->maximum(), c.shown ? overflow : 0);
        if (c.shown) {
            // Adding a cell brought the last row into view; the body makes room for the bar.
            EXPECT_EQ(bar->value(), overflow);
            EXPECT_EQ(bar->width(), 19);
            EXPECT_EQ(grid->viewport()->width(), 600 - 19);
            EXPECT_EQ(bar->singleStep(), 25);
            // The page step is the body less 50 (229); a single step is one row.
            EXPECT_EQ(bar->pageStep(), 279 - 50);
        } else {
            EXPECT_EQ(grid->viewport()->width(), 600);
        }
        delete grid;
    }
}

TEST_F(GridTest, WheelScrollsThreeRowsUnlessOneButtonIsHeld)
{
    Make(1, QSize(600, 300));
    AddTasks(40);
    grid->ScrollToPosition(300);
    auto wheel = [this](int delta, Qt::MouseButtons buttons) {
        const QPoint p(100, 100);
        QWheelEvent event(p, Body()->mapToGlobal(p), QPoint(), QPoint(0, delta), buttons, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Body(), &event);
    };
    // One notch of 120 scrolls up three 25-pixel rows, 300 to 225; -240 scrolls down six, to 375.
    wheel(120, Qt::NoButton);
    EXPECT_EQ(grid->GetScrollPos(), 225);
    wheel(-240, Qt::NoButton);
    EXPECT_EQ(grid->GetScrollPos(), 375);
    // With only one button held the wheel does not scroll.
    wheel(120, Qt::LeftButton);
    wheel(120, Qt::RightButton);
    EXPECT_EQ(grid->GetScrollPos(), 375);
    // With both buttons held it scrolls again: 375 to 300.
    wheel(120, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(grid->GetScrollPos(), 300);
}

TEST_F(GridTest, SelectingACellBelowTheViewScrollsItIn)
{
    Make(1, QSize(600, 300));
    AddTasks(40);
    grid->ScrollToPosition(0);
    grid->SelectCellAt(20, -1, true);
    // top 500, bottom 525, visible 279.
    EXPECT_EQ(grid->GetScrollPos(), 525 - 279);
    // Row 3 spans 75-100, above the view, so it is scrolled to its top at 75.
    grid->SelectCellAt(3, -1, true);
    EXPECT_EQ(grid->GetScrollPos(), 75);
    // ScrollToRow puts the row's top at the top of the view: 10 * 25 = 250.
    grid->ScrollToRow(10);
    EXPECT_EQ(grid->GetScrollPos(), 250);
}

TEST_F(GridTest, DeleteAllCellsHidesTheBarAndResetsThePosition)
{
    Make(1, QSize(600, 300));
    AddTasks(40);
    // Adding 40 rows scrolled to the last one, so the position starts above 0.
    ASSERT_GT(grid->GetScrollPos(), 0);
    grid->DeleteAllCells();
    EXPECT_TRUE(grid->GetScrollBar()->isHidden());
    EXPECT_EQ(grid->GetScrollPos(), 0);
    EXPECT_EQ(grid->GetCellCount(), 0);
    EXPECT_EQ(grid->GetRowsHeight(), 0);
}

TEST_F(GridTest, ScaleScrollingAndSelectingTouchOnlyWhatShows)
{
    Make(1, QSize(600, 500));
    // Every fifth text is 120 wide characters, so row heights vary.
    for (int i = 0; i < 5000; ++i)
        grid->AddItem(Task(i % 5 == 0 ? QString(120, u'긴') + QString::number(i) : QStringLiteral("task %1").arg(i)),
                      -1, -1);
    grid->ScrollToPosition(0);
    QApplication::processEvents();
    const int body = grid->GetBodyHeight();
    grid->ResetCounters();
    for (int page = 0; page < 5; ++page) {
        // Pages by the body less 50, as PageDown does.
        grid->ScrollToPosition(grid->GetScrollPos() + body - 50);
        grid->viewport()->repaint();
        EXPECT_EQ(grid->GetCounters().measured, 0);
        // At most the 25-pixel rows a body can show plus two partial ones; a 479-pixel body allows
        // 19 + 2 = 21.
        EXPECT_LE(grid->GetCounters().paintedRows, body / 25 + 2);
        EXPECT_GT(grid->GetCounters().paintedRows, 0);
    }

    // Selecting one visible cell while another is selected repaints those two rows.
    const int top = grid->GetBody()->RowAtContentY(grid->GetScrollPos() + 5);
    grid->SelectCellAt(top + 1, -1, true);
    QApplication::processEvents();
    grid->ResetCounters();
    grid->SelectCellAt(top + 1, -1, false);
    grid->SelectCellAt(top + 3, -1, true);
    QApplication::processEvents();
    EXPECT_EQ(grid->GetCounters().measured, 0);
    // One paint covers two rows, the deselected one and the newly selected one.
    EXPECT_EQ(grid->GetCounters().paints, 1);
    EXPECT_EQ(grid->GetCounters().paintedRows, 2);

    // The row at a point is the one a walk over the rows finds.
    CGXBodyWnd* b = grid->GetBody();
    // Every 37 pixels a linear walk over the row heights gives the expected row.
    for (int y = 0; y < grid->GetRowsHeight(); y += 37) {
        int walk = -1;
        int sum = 0;
        for (int r = 0; r < b->RowCount(); ++r) {
            if (y < sum + b->RowHeight(r)) {
                walk = r;
                break;
            }
            sum += b->RowHeight(r);
        }
        ASSERT_EQ(b->RowAtContentY(y), walk) << y;
    }
    // One pixel past the last row gives -1.
    EXPECT_EQ(b->RowAtContentY(grid->GetRowsHeight()), -1);
}

} // namespace
