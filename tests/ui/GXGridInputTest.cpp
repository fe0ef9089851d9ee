// The grid driven by real keys and mouse input: what its owner hears, the
// selection it keeps, the task pop-ups and the cell tips.
#include <QApplication>

#include <algorithm>

#include "platform/Message.h"

#include "platform/gui/CursorProvider.h"
#include "ui/DocServices.h"
#include "ui/QDToolTipCtrl.h"
#include "FakeDocServices.h"
#include "GXTestSupport.h"

using namespace gxtest;

namespace {

class GridInputTest : public GridFixture
{
protected:
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key(key), modifiers);
    }
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        GXPOSITION pos = grid->GetFirstSelectedCellPosition();
        while (pos)
            rows.push_back(grid->GetNextSelectedCell(pos)->GetRow());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

struct KeyCase
{
    int key;
    Qt::KeyboardModifiers modifiers;
    Sent expected;
};

// Each key must reach the owner as exactly one message; Ctrl+A is checked apart because it sends
// one message per selected cell instead of one in all.
TEST_F(GridInputTest, KeysReachTheOwner)
{
    Make(1, QSize(600, 300));
    AddTasks(3);
    // Return and keypad Enter both send UM_GX_DBLCLK with wParam 1 and lParam -1. PageUp sends
    // edge wParam 0 and PageDown wParam 1, Delete has its own message, and Ctrl+C, Ctrl+X and
    // Ctrl+V send clipboard codes 1, 2 and 3.
    const std::vector<KeyCase> cases = {
        {Qt::Key_Return, Qt::NoModifier, {UM_GX_DBLCLK, 1, -1, {}}},
        {Qt::Key_Enter, Qt::KeypadModifier, {UM_GX_DBLCLK, 1, -1, {}}},
        {Qt::Key_PageUp, Qt::NoModifier, {UM_GX_EDGE, 0, 0, {}}},
        {Qt::Key_PageDown, Qt::NoModifier, {UM_GX_EDGE, 1, 0, {}}},
        {Qt::Key_Delete, Qt::NoModifier, {UM_GX_DELETE_KEY, 0, 0, {}}},
        {Qt::Key_C, Qt::ControlModifier, {UM_GX_CLIPBOARD, 1, 0, {}}},
        {Qt::Key_X, Qt::ControlModifier, {UM_GX_CLIPBOARD, 2, 0, {}}},
        {Qt::Key_V, Qt::ControlModifier, {UM_GX_CLIPBOARD, 3, 0, {}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        // Clearing before each key means the count of one below belongs to that key alone; a key
        // that also changed the selection would add messages and fail.
        owner.sent.clear();
        Key(c.key, c.modifiers);
        ASSERT_EQ(owner.sent.size(), 1u);
        EXPECT_EQ(owner.sent[0], c.expected);
    }
    owner.sent.clear();
    // Ctrl+A selects all three rows and sends one UM_GX_SELECTCLEARED for each newly selected
    // cell, three in all.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedCount(), 3);
    EXPECT_EQ(owner.Of(UM_GX_SELECTCLEARED).size(), 3u);
}

// The owner's answer to UM_GX_EDGE decides whether a page key scrolls: nonzero means the owner
// takes the key, zero lets the grid page by the scroll bar's page step.
TEST_F(GridInputTest, PageKeysPageTheGridUnlessTheOwnerTakesThem)
{
    Make(1, QSize(600, 300));
    AddTasks(60);
    grid->ScrollToPosition(500);
    // A nonzero answer means the owner handled PageDown, so the position has to stay at 500.
    owner.answers[UM_GX_EDGE] = 1;
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->GetScrollPos(), 500);
    owner.answers[UM_GX_EDGE] = 0;
    // With answer 0 the grid pages by the 279-pixel body less 50: 500 + 229 = 729.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(grid->GetScrollPos(), 500 + 279 - 50);
    // Two PageUps from 729 go to 500 and then 271, which is 500 - 229.
    Key(Qt::Key_PageUp);
    Key(Qt::Key_PageUp);
    EXPECT_EQ(grid->GetScrollPos(), 500 - 229);
}

// In mode 2 with no cells there is nothing to move to, so each arrow goes straight to the owner as
// an edge question.
TEST_F(GridInputTest, ArrowsOnAnEmptyGridAskTheOwner)
{
    Make(2, QSize(600, 300));
    // Right and Down send (1, 0); Left and Up send (0, 1).
    const std::vector<KeyCase> cases = {
        {Qt::Key_Right, Qt::NoModifier, {UM_GX_EDGE, 1, 0, {}}},
        {Qt::Key_Down, Qt::NoModifier, {UM_GX_EDGE, 1, 0, {}}},
        {Qt::Key_Left, Qt::NoModifier, {UM_GX_EDGE, 0, 1, {}}},
        {Qt::Key_Up, Qt::NoModifier, {UM_GX_EDGE, 0, 1, {}}},
    };
    for (const KeyCase& c : cases) {
        owner.sent.clear();
        Key(c.key);
        ASSERT_EQ(owner.sent.size(), 1u) << c.key;
        EXPECT_EQ(owner.sent[0], c.expected);
    }
}

TEST_F(GridInputTest, UpAndDownStopAtTheEdgesWhenTheOwnerSaysSo)
{
    // startRow is selected before the key, answer is the owner's reply to UM_GX_EDGE, edge the
    // question expected, rows the selection left afterwards.
    struct Case
    {
        int startRow;
        int key;
        LRESULT answer;
        Sent edge;             // msg 0: none asked
        std::vector<int> rows; // selected afterwards
    };
    // Over rows 0-4: Up or Left from row 0 asks (0, 1); answer 1 leaves nothing selected and
    // answer 0 wraps to row 4. Down from row 4 asks (1, 0) and wraps to row 0 on answer 0. From
    // row 2 nothing is asked even with answer 1: Down and Right go to 3, Up goes to 1.
    const std::vector<Case> cases = {
        {0, Qt::Key_Up, 1, {UM_GX_EDGE, 0, 1, {}}, {}},
        {0, Qt::Key_Up, 0, {UM_GX_EDGE, 0, 1, {}}, {4}},
        {0, Qt::Key_Left, 0, {UM_GX_EDGE, 0, 1, {}}, {4}},
        {4, Qt::Key_Down, 1, {UM_GX_EDGE, 1, 0, {}}, {}},
        {4, Qt::Key_Down, 0, {UM_GX_EDGE, 1, 0, {}}, {0}},
        {2, Qt::Key_Down, 1, {0, 0, 0, {}}, {3}},
        {2, Qt::Key_Right, 1, {0, 0, 0, {}}, {3}},
        {2, Qt::Key_Up, 1, {0, 0, 0, {}}, {1}},
    };
    Make(1, QSize(600, 300));
    AddTasks(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startRow << " key " << c.key << " answer " << c.answer);
        // Row -1 with false clears the whole selection, so each case starts from exactly one
        // selected row.
        grid->SelectCellAt(-1, -1, false);
        grid->SelectCellAt(c.startRow, -1, true);
        owner.sent.clear();
        // The fake owner returns this value when the grid sends UM_GX_EDGE; it is set per case
        // because the cases need different answers.
        owner.answers[UM_GX_EDGE] = c.answer;
        Key(c.key);
        const std::vector<Sent> edges = owner.Of(UM_GX_EDGE);
        if (c.edge.msg) {
            ASSERT_EQ(edges.size(), 1u);
            EXPECT_EQ(edges[0], c.edge);
        } else {
            EXPECT_TRUE(edges.empty());
        }
        EXPECT_EQ(SelectedRows(), c.rows);
    }
}

// In the week layout an arrow moves between day columns to the nearest row that exists there,
// skips empty days and wraps at both ends.
TEST_F(GridInputTest, WeekColumnsMoveToTheNearestRowAndWrap)
{
    Make(2, QSize(600, 300));
    // Day 0: rows 0-3; day 3: rows 0-2; day 6: row 0.
    for (int i = 0; i < 4; ++i)
        grid->AddItem(Task("d0"), -1, 0);
    for (int i = 0; i < 3; ++i)
        grid->AddItem(Task("d3"), -1, 3);
    grid->AddItem(Task("d6"), -1, 6);
    struct Case
    {
        int row, column, key;
        int toRow, toColumn;
    };
    // From (2,3) Right skips the empty days 4 and 5 and lands on day 6's only row 0; from (0,6)
    // Right wraps to day 0. From (3,0) Right reaches day 3, whose last row 2 is nearest to 3. Left
    // from (0,0) wraps to day 6, and Down from day 3's last row 2 wraps to its row 0.
    const std::vector<Case> cases = {
        {2, 3, Qt::Key_Right, 0, 6}, {0, 6, Qt::Key_Right, 0, 0}, {2, 3, Qt::Key_Left, 2, 0},
        {3, 0, Qt::Key_Right, 2, 3}, {0, 0, Qt::Key_Left, 0, 6},  {2, 3, Qt::Key_Down, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " key " << c.key);
        grid->SelectCellAt(-1, -1, false);
        grid->SelectCellAt(c.row, c.column, true);
        Key(c.key);
        // An arrow replaces the selection, so exactly one cell must be left selected.
        ASSERT_EQ(grid->GetSelectedCount(), 1);
        GXPOSITION pos = grid->GetFirstSelectedCellPosition();
        const GXCell* cell = grid->GetNextSelectedCell(pos);
        EXPECT_EQ(cell->GetRow(), c.toRow);
        EXPECT_EQ(cell->GetColumn(), c.toColumn);
    }
}

// A click's effect on the selection depends on its modifiers, and every selection change is told
// to the owner with the cell and a 1 or 0 for selected or not.
TEST_F(GridInputTest, ClicksSelectAndReport)
{
    Make(1, QSize(600, 300));
    AddTasks(5);
    GXCell* c1 = grid->FindCell(1, -1);
    GXCell* c3 = grid->FindCell(3, -1);
    // A plain click with nothing selected sends one message carrying the cell pointer and 1.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, CellCentre(c1));
    EXPECT_EQ(owner.sent, (std::vector<Sent>{{UM_GX_SELECTCLEARED, WPARAM(c1), 1, {}}}));

    owner.sent.clear();
    // A plain click on another cell first deselects c1 with lParam 0, then selects c3 with lParam
    // 1, in that order.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, CellCentre(c3));
    EXPECT_EQ(owner.sent, (std::vector<Sent>{{UM_GX_SELECTCLEARED, WPARAM(c1), 0, {}},
                                             {UM_GX_SELECTCLEARED, WPARAM(c3), 1, {}}}));

    // Ctrl toggles one cell at a time.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::ControlModifier, CellCentre(c1));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::ControlModifier, CellCentre(c3));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));

    // Shift selects the span from the anchor.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid->FindCell(4, -1)));
    // The plain click on row 4 set the anchor, so Shift+click on row 1 selects rows 1 through 4
    // inclusive.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(c1));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2, 3, 4}));

    // A click on the empty body clears everything and says so.
    owner.sent.clear();
    // y 250 lies below the five 25-pixel rows, which end at 125.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    EXPECT_EQ(grid->GetSelectedCount(), 0);
    // Four deselections for rows 1-4, then a closing message with wParam 0 and lParam 0: 4 + 1 =
    // 5.
    ASSERT_EQ(owner.sent.size(), 5u);
    EXPECT_EQ(owner.sent.back(), (Sent{UM_GX_SELECTCLEARED, 0, 0, {}}));
}

TEST_F(GridInputTest, RubberBandSelectsRowsSilently)
{
    Make(1, QSize(600, 300));
    AddTasks(5); // rows cover 0-125 of the body
    owner.sent.clear();
    // The press at y 200 is on the empty body; dragging up to y 60 sweeps rows 4, 3 and 2 (row 2
    // spans 50-75), so rows 2-4 end selected.
    QTest::mousePress(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(Body(), QPoint(250, 120));
    QTest::mouseMove(Body(), QPoint(200, 60));
    QTest::mouseRelease(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 60));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2, 3, 4}));
    // Selection made by a band sends the owner no messages at all.
    EXPECT_TRUE(owner.sent.empty());
}

TEST_F(GridInputTest, WithoutTheOverlayTheEmptyBodyTakesNoClicks)
{
    // MouseOverlay is switched off before any rows exist, so the empty body below the rows should
    // ignore clicks, band drags and double-clicks.
    MakeWith(1, QSize(600, 300),
             [](CGXSmartListCtrl* g) { g->SetStyleFlag(CGXSmartListCtrl::MouseOverlay, false); });
    AddTasks(5);
    grid->SelectCellAt(1, -1, true);
    owner.sent.clear();
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    QTest::mousePress(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QTest::mouseMove(Body(), QPoint(200, 140));
    QTest::mouseRelease(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 140));
    QTest::mouseDClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    // None of the click, band drag or double-click reached the owner, and row 1 is still the only
    // row selected.
    EXPECT_TRUE(owner.sent.empty());
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));
    // Cells still take clicks.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, CellCentre(grid->FindCell(3, -1)));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));
}

TEST_F(GridInputTest, DoubleClicksRightClicksHeaderAndDrag)
{
    Make(1, QSize(600, 300));
    AddTasks(3);
    GXCell* c2 = grid->FindCell(2, -1);
    grid->SelectCellAt(2, -1, true);
    owner.sent.clear();
    // x 40 falls in column 1 (25-60) of the selected row 2; a double-click there sends wParam 1
    // and lParam 1.
    QTest::mouseDClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(40, CellCentre(c2).y()));
    EXPECT_EQ(owner.Of(UM_GX_DBLCLK), (std::vector<Sent>{{UM_GX_DBLCLK, 1, 1, {}}}));
    owner.sent.clear();
    // A double-click on the empty body sends wParam 0 with lParam 2 instead.
    QTest::mouseDClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 250));
    EXPECT_EQ(owner.Of(UM_GX_DBLCLK), (std::vector<Sent>{{UM_GX_DBLCLK, 0, 2, {}}}));

    owner.sent.clear();
    const QPoint at = CellCentre(c2);
    QTest::mouseClick(Body(), Qt::RightButton, Qt::NoModifier, at);
    const std::vector<Sent> right = owner.Of(UM_GX_RCLICK);
    ASSERT_EQ(right.size(), 1u);
    // The right-click point is reported in screen coordinates, mapped from the body, and lParam is
    // 0.
    EXPECT_EQ(right[0].point, Body()->mapToGlobal(at));
    EXPECT_EQ(right[0].lParam, 0);

    owner.sent.clear();
    QTest::mousePress(grid->GetHeader(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    // x 40 lies in header column 1 (25-60), so the press reports 1.
    EXPECT_EQ(owner.sent, (std::vector<Sent>{{UM_GX_HEADER_CLICK, 1, 0, {}}}));

    owner.sent.clear();
    // Press, a 10-pixel move and release on row 2 are enough to start a drag, reported once with 2
    // and 2.
    QTest::mousePress(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, CellCentre(c2).y()));
    QTest::mouseMove(Body(), QPoint(310, CellCentre(c2).y()));
    QTest::mouseRelease(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(310, CellCentre(c2).y()));
    EXPECT_EQ(owner.Of(UM_DRAG_START), (std::vector<Sent>{{UM_DRAG_START, 2, 2, {}}}));
    // The first grid is deleted before Make builds a second one with no columns.
    delete grid;

    // Without columns every header press is right of the last one.
    Make(0, QSize(300, 200));
    owner.sent.clear();
    QTest::mousePress(grid->GetHeader(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 10));
    EXPECT_EQ(owner.sent, (std::vector<Sent>{{UM_GX_HEADER_CLICK, WPARAM(-1), 0, {}}}));
}

TEST_F(GridInputTest, TaskPopupsOpenInTheirOrder)
{
    // The fake factories log every call made on the status and priority pop-ups; they must outlive
    // the grid, which is why it is deleted at the end.
    CFakePopupFactories popups;
    Make(1, QSize(600, 300));
    grid->SetBaseDate(COleDateTime(2025, 10, 15, 0, 0, 0));
    AddTasks(3);
    grid->FindCell(1, -1);
    auto* task = static_cast<CPrimaryTask*>(grid->FindCell(1, -1)->GetItem());
    // Status 2 is what the status pop-up must get as its current choice.
    task->Status = 2;
    const QRect row = grid->GetBody()->RowRect(1);
    // x 12 is inside the 25-pixel status column 0.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(12, row.center().y()));

    PopupLog& s = popups.status;
    // The pop-up gets its date, choice, owner rectangle and target cell before Create, and only
    // then its owner and the close timer; the whole sequence is compared in order.
    EXPECT_EQ(s.calls, (QStringList{"SetTaskDate", "SetCurrentChoice", "SetOwnerRect", "SetTargetCell", "Create",
                                    "SetOwner", "StartCloseTimer"}));
    // The owner rectangle is row 1's 25-pixel status cell in screen coordinates.
    const QRect screen(Body()->mapToGlobal(QPoint(0, row.top())), QSize(25, row.height()));
    EXPECT_EQ(s.date, COleDateTime(2025, 10, 15, 0, 0, 0));
    EXPECT_EQ(s.choice, 2);
    EXPECT_EQ(s.ownerRect, screen);
    EXPECT_EQ(s.row, 1);
    EXPECT_EQ(s.column, 0);
    // The pop-up is created just below that rectangle, 85 by 122 pixels.
    EXPECT_EQ(s.created, QRect(screen.x(), screen.y() + screen.height(), 85, 122));
    EXPECT_EQ(s.parent, &owner);
    EXPECT_EQ(s.owner, grid);
    EXPECT_EQ(s.id, 10090u);
    EXPECT_EQ(s.closeMs, 10u);

    // A second release closes the open one first; one object serves both.
    s.calls.clear();
    // Clicking the same cell while the pop-up is open destroys the open one first and reuses the
    // same pop-up object.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(12, row.center().y()));
    EXPECT_EQ(s.calls.value(0), "Destroy");
    EXPECT_EQ(s.objects, 1);

    PopupLog& p = popups.priority;
    // x 40 is in the 35-pixel priority column 1 (25-60).
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(40, row.center().y()));
    EXPECT_EQ(p.calls, (QStringList{"SetOwnerRect", "SetTargetCell", "ShowAt"}));
    // The priority pop-up's owner rectangle is that cell shrunk by one pixel on each side; the
    // pop-up is placed 25 by 132 just below it.
    const QRect inset = QRect(Body()->mapToGlobal(QPoint(25, row.top())), QSize(35, row.height()))
                            .adjusted(1, 1, -1, -1);
    EXPECT_EQ(p.ownerRect, inset);
    EXPECT_EQ(p.row, 1);
    EXPECT_EQ(p.column, 1);
    EXPECT_EQ(p.created, QRect(inset.x(), inset.y() + inset.height(), 25, 132));
    EXPECT_EQ(p.parent, &owner);
    p.calls.clear();
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(40, row.center().y()));
    EXPECT_EQ(p.calls.value(0), "Destroy");

    // The text column opens nothing.
    s.calls.clear();
    p.calls.clear();
    // x 300 is in the text column 2.
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(300, row.center().y()));
    EXPECT_TRUE(s.calls.isEmpty());
    EXPECT_TRUE(p.calls.isEmpty());
    delete grid; // before the pop-ups' logs go
}

TEST_F(GridInputTest, StatusChoicesAreForwardedWithThePostponementDate)
{
    CFakePopupFactories popups;
    Make(1, QSize(600, 300));
    grid->SetBaseDate(COleDateTime(2025, 10, 15, 0, 0, 0));
    AddTasks(3);
    // Row 2's status cell is clicked first so the status pop-up exists; its logged date is then
    // set as the date picked in it.
    const QRect row = grid->GetBody()->RowRect(2);
    QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(12, row.center().y()));
    popups.status.date = COleDateTime(2025, 10, 20, 0, 0, 0); // the date picked in the pop-up
    auto* task = static_cast<CPrimaryTask*>(grid->FindCell(2, -1)->GetItem());
    const COleDateTime original(2025, 1, 1, 0, 0, 0);

    struct Case
    {
        int column, choice;
        LRESULT result;
        bool forwarded, dated;
    };
    const std::vector<Case> cases = {
        {1, 5, 0, false, false}, {1, 4, 1, true, true}, {0, 4, 1, true, true}, {0, 0, 1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " choice " << c.choice);
        // DelayTime is reset each case so a date written by an earlier case cannot make a later
        // one pass.
        task->DelayTime = original;
        owner.sent.clear();
        // Row in the high 16 bits, column in the low: row 2, column 1 gives 0x20001.
        const WPARAM w = WPARAM(2 << 16 | c.column);
        EXPECT_EQ(SendMessage(grid, UM_TASK_STATUS_CHOSEN, w, c.choice), c.result);
        EXPECT_EQ(owner.Of(UM_TASK_STATUS_CHOSEN).size(), c.forwarded ? 1u : 0u);
        if (c.forwarded) {
            EXPECT_EQ(owner.Of(UM_TASK_STATUS_CHOSEN)[0], (Sent{UM_TASK_STATUS_CHOSEN, w, c.choice, {}}));
        }
        EXPECT_EQ(task->DelayTime, c.dated ? popups.status.date : original);
    }
    // Row 9 has no cell, so even choice 4 returns 0.
    EXPECT_EQ(SendMessage(grid, UM_TASK_STATUS_CHOSEN, WPARAM(9 << 16), 4), 0);
    delete grid;
}

TEST_F(GridInputTest, CellTipsStopAfterRow1000)
{
    CFakeCursorProvider cursor;
    // The fake cursor is installed so the tip reads the position set in hover; it is removed at
    // the end because the fake lives only in this test.
    CCursorProvider::Install(&cursor);
    // The fake installs itself while it lives, so the tip text for a record comes from its
    // summaries map.
    CFakeDocServices doc;
    Make(3, QSize(400, 300));
    for (int i = 0; i < 1002; ++i)
        grid->AddItem(Task(QStringLiteral("기록 %1").arg(i)), -1, -1);
    GXCell* row1000 = grid->FindCell(1000, -1);
    GXCell* row1001 = grid->FindCell(1001, -1);
    doc.summaries.insert(row1000->GetItem(), QStringLiteral("요약 1000"));
    doc.summaries.insert(row1001->GetItem(), QStringLiteral("요약 1001"));
    // Scrolling to row 999 brings rows 1000 and 1001 into the body so their centres can be
    // hovered.
    grid->ScrollToRow(999);

    // The fake cursor and the mouse move are given the same point, the cell's centre, in screen
    // and body coordinates.
    auto hover = [&](GXCell* cell) {
        const QPoint p = CellCentre(cell);
        cursor.SetPos(Body()->mapToGlobal(p));
        QTest::mouseMove(Body(), p);
    };
    hover(row1000);
    CQDToolTipCtrl* tip = grid->GetBody()->Tip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->IsShown());
    EXPECT_EQ(tip->GetText(), QStringLiteral("요약 1000"));
    // Removing the cell under the shown tip hides the tip.
    grid->RemoveCell(row1000, 0);
    EXPECT_FALSE(tip->IsShown());

    // After the removal the former row 1001 sits at row 1000; inserting a filler at row 0 pushes
    // it back to 1001, so a record that has a summary now lies past the limit.
    row1001 = grid->FindCell(1000, -1); // moved up into row 1000
    grid->AddItem(Task("filler"), 0, -1); // and down again to 1001
    grid->ScrollToRow(999);
    hover(row1001);
    EXPECT_EQ(row1001->GetRow(), 1001);
    // Row 1001 has a summary yet no tip shows, since tips stop after row 1000.
    EXPECT_FALSE(tip->IsShown());
    CCursorProvider::Install(nullptr);
}

} // namespace
