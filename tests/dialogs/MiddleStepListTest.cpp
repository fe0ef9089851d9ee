// The middle-step list: rows over a goal's steps, typing a new step, dates,
// deletion, the context menu and tips.
#include <QMenu>

#include "DialogTestSupport.h"
#include "common/DateUtil.h"
#include "data/DataList.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/WLRole.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "ui/ItemData.h"
#include "ui/MenuTable.h"
#include "ui/UiTestSupport.h"

using namespace dlgtest;
using namespace uitest;

namespace {

// Returns a new heap step with its text and limit date set. The tests pass it to a goal through
// AddDataPos and never delete it themselves.
CMiddleStep* Step(const QString& text, const COleDateTime& date)
{
    auto* step = new CMiddleStep;
    step->Content = text;
    step->LimitDateStep = date;
    return step;
}

// The list is created per test by Make, over an owner widget that records the messages sent to it.
// The clock member is built from 2025-03-04 10:40:00, which the tests then expect as the create,
// modify and default limit times.
class MiddleStepListTest : public ::testing::Test
{
protected:
    // The owner is sized larger than the list's 500x280 rectangle, so the whole list fits inside
    // it.
    void SetUp() override { owner.resize(520, 300); }
    // The data type is set before Create. The owner must be shown and active so that the later
    // mouse and key events reach the list.
    CMiddleStepListCtrl* Make(int dataType = 5050)
    {
        list = new CMiddleStepListCtrl;
        list->SetDataType(dataType);
        list->Create(QRect(0, 0, 500, 280), &owner, 1072);
        EXPECT_TRUE(ShowActive(&owner));
        return list;
    }
    // Returns the centre of the cell in viewport coordinates, which is what the clicks sent to
    // list->viewport() expect.
    QPoint CellCentre(int row, int column) const
    {
        return list->visualRect(list->model()->index(row, column)).center();
    }
    // Clicks column 1 of the row to open the editor and selects all of its text, so the typed text
    // replaces it. Return then commits, and processEvents lets the queued handling finish before
    // the caller checks anything.
    void Type(int row, const QString& text)
    {
        QApplication::setActiveWindow(&owner);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(row, 1));
        ASSERT_NE(list->GetEditor(), nullptr);
        ASSERT_TRUE(list->GetEditor()->IsEditing());
        list->GetEditor()->selectAll();
        QTest::keyClicks(list->GetEditor(), text);
        QTest::keyClick(list->GetEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Counts rows only and reads no cell text: three rows give "1", "2", "3".
    QStringList Numbers() const
    {
        QStringList n;
        for (int row = 0; row < list->GetRowCount(); ++row)
            n << QString::number(row + 1);
        return n;
    }

    testsupport::CFakeClockScope clock{At(2025, 3, 4, 10, 40, 0)};
    CRecordingWidget owner;
    CMiddleStepListCtrl* list = nullptr;
};

} // namespace

TEST_F(MiddleStepListTest, TypingAddsAStepAndAFreeRow)
{
    ScopedSkin skin(ProbeAtlas());
    CGoalSet goal;
    Make();
    list->LoadFromRecord(new CItemData(QString(), &goal), TRUE);
    // An empty goal still shows one row, the free row used to type a new step.
    ASSERT_EQ(list->GetRowCount(), 1);
    EXPECT_EQ(list->columnWidth(0), 40);
    EXPECT_EQ(list->columnWidth(2), 135);
    EXPECT_EQ(list->rowHeight(0), 26);
    // The free row shows the hint as text, centred in column 1, in the list's
    // text colour RGB(125,107,85), which reads on the white row (contrast
    // above 4.5:1): ink on both sides of the cell's middle, none at its ends.
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    // ink counts the pixels whose grey value is below 200; a white pixel has grey 255. Each
    // 80-pixel strip on either side of the cell's middle needs more than 20 such pixels. An
    // 8-pixel strip at the left edge must have none.
    const QImage image = list->viewport()->grab().toImage();
    auto inkIn = [&image](const QRect& r) {
        int ink = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                ink += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
        return ink;
    };
    const int half = cell.width() / 2;
    EXPECT_GT(inkIn(QRect(cell.left() + half - 80, cell.top() + 4, 80, cell.height() - 8)), 20);
    EXPECT_GT(inkIn(QRect(cell.left() + half, cell.top() + 4, 80, cell.height() - 8)), 20);
    EXPECT_EQ(inkIn(QRect(cell.left() + 1, cell.top() + 2, 8, cell.height() - 4)), 0);
    // The scan stops at the first pixel that exactly matches the text colour, so at least one
    // glyph pixel must be drawn unblended.
    bool textColour = false;
    for (int x = cell.left(); x < cell.right() && !textColour; ++x)
        for (int y = cell.top(); y < cell.bottom() && !textColour; ++y)
            textColour = image.pixel(x, y) == qRgb(125, 107, 85);
    EXPECT_TRUE(textColour);

    // Committing empty text on the free row adds no step and sends no UM_SUBITEM_CHANGED.
    Type(0, QString());
    EXPECT_EQ(goal.GetCount(), 0);
    EXPECT_TRUE(owner.Of(UM_SUBITEM_CHANGED).isEmpty());
    // Typing "a" adds one step with the clock time as its create, modify and limit times, and it
    // adds a new free row (Numbers gives 1 and 2). It also sends exactly one UM_SUBITEM_CHANGED,
    // whose wParam is the shared item and whose lParam is 0.
    Type(0, QStringLiteral("a"));
    ASSERT_EQ(goal.GetCount(), 1);
    auto* step = static_cast<CMiddleStep*>(goal.GetAt(0));
    EXPECT_EQ(step->Content, QStringLiteral("a"));
    EXPECT_EQ(step->GetCreateTime(), At(2025, 3, 4, 10, 40, 0));
    EXPECT_EQ(step->GetModifyTime(), At(2025, 3, 4, 10, 40, 0));
    EXPECT_EQ(step->LimitDateStep, At(2025, 3, 4, 10, 40, 0));
    EXPECT_EQ(Numbers(), (QStringList{"1", "2"}));
    ASSERT_EQ(owner.Of(UM_SUBITEM_CHANGED).size(), 1);
    EXPECT_EQ(owner.Of(UM_SUBITEM_CHANGED)[0].wParam, WPARAM(list->GetSharedItem()));
    EXPECT_EQ(owner.Of(UM_SUBITEM_CHANGED)[0].lParam, 0);
    // The list is reset while goal, which the loaded item points at, is still in scope.
    list->ResetList(TRUE);
}

TEST_F(MiddleStepListTest, DatesDeletionAndClicks)
{
    CGoalSet goal;
    goal.AddDataPos(Step(QStringLiteral("첫"), At(2025, 6, 1)));
    goal.AddDataPos(Step(QString(600, u'가'), At(2025, 6, 2)));
    Make();
    list->LoadFromRecord(new CItemData(QString(), &goal), TRUE);
    // Two steps plus the free row make three rows.
    ASSERT_EQ(list->GetRowCount(), 3);

    // New text keeps a set date; a picked date is stored and reported.
    Type(0, QStringLiteral("new text"));
    // Editing only the text keeps the step's limit date of 2025-06-01.
    auto* first = static_cast<CMiddleStep*>(goal.GetAt(0));
    EXPECT_EQ(first->Content, QStringLiteral("new text"));
    EXPECT_EQ(first->LimitDateStep, At(2025, 6, 1));
    // A click in column 2 opens a date picker instead of the text editor.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(0, 2));
    ASSERT_NE(list->GetDatePicker(), nullptr);
    EXPECT_TRUE(list->GetDatePicker()->isVisible());
    // The earlier messages are cleared so that the count below covers only the date change.
    owner.messages.clear();
    list->GetDatePicker()->setDateTime(CQDDateTimeCtrl::ToQDateTime(At(2025, 5, 5)));
    QCoreApplication::processEvents();
    // The stored date is compared after MakeDateTime with hour, minute and second all 0.
    EXPECT_EQ(MakeDateTime(first->LimitDateStep, 0, 0, 0), At(2025, 5, 5));
    EXPECT_EQ(owner.Of(UM_SUBITEM_CHANGED).size(), 1);

    // Column 0, or any click with Shift, does nothing.
    list->setFocus();
    // Neither click, in column 0 or with Shift held, opens the editor.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, CellCentre(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, CellCentre(1, 1));
    EXPECT_FALSE(list->GetEditor()->IsEditing());

    // The tip of a long step: 512 characters ending "...".
    const QString tip = list->TipText(1, 1);
    // The tip of the 600-character step is cut to 512 characters, the last three being "...".
    EXPECT_EQ(tip.size(), 512);
    EXPECT_TRUE(tip.endsWith(QStringLiteral("...")));

    // The deleted step stays a child of the goal with IsDelete set to 1. GetCount drops to 1 while
    // GetChildCount stays at 2.
    list->DeleteRow(0);
    EXPECT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(goal.GetCount(), 1);
    EXPECT_EQ(goal.GetChildCount(), 2);
    EXPECT_EQ(goal.GetChildAt(0)->IsDelete, 1);
    // Out of range and the free row: nothing.
    list->DeleteRow(5);
    // After the delete, row 1 is the free row, so this call changes nothing.
    list->DeleteRow(1);
    EXPECT_EQ(list->GetRowCount(), 2);
    list->ResetList(TRUE);

    // Without a child list nothing is shown.
    list->LoadFromRecord(new CItemData(QString(), nullptr), TRUE);
    // With a null child list there are zero rows, not even the free row.
    EXPECT_EQ(list->GetRowCount(), 0);
}

TEST_F(MiddleStepListTest, ContextMenuAndRoles)
{
    CGoalSet goal;
    goal.AddDataPos(Step(QStringLiteral("첫"), At(2025, 6, 1)));
    Make();
    list->LoadFromRecord(new CItemData(QString(), &goal), TRUE);
    // Right-clicks a cell and returns the command ids of the menu's actions in their order, then
    // closes the menu. It returns an empty list when no menu was opened.
    auto rightClick = [&](int row, int column) {
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, CellCentre(row, column));
        QMenu* menu = list->GetContextMenu();
        QList<UINT> ids;
        if (menu) {
            for (QAction* a : menu->actions())
                ids << MenuActionCommand(a);
            menu->close();
            QCoreApplication::processEvents();
        }
        return ids;
    };
    // A step's text column gives these four commands. The free row and the date column give no
    // menu.
    EXPECT_EQ(rightClick(0, 1), (QList<UINT>{32902, 32901, 32900, 32899}));
    EXPECT_TRUE(rightClick(1, 1).isEmpty());
    EXPECT_TRUE(rightClick(0, 2).isEmpty());
    list->ResetList(TRUE);

    // Roles: the list itself is the owner; no menu with the flag cleared.
    CDataList roles(5034);
    // This data type (5034) goes with a CDataList of roles, loaded through the overload that takes
    // the list. One role plus the free row makes two rows.
    auto* role = new CWLRole;
    role->Content = QStringLiteral("아버지");
    roles.AddDataPos(role);
    list->SetDataType(5034);
    // With the flag cleared, even a role row opens no menu.
    list->SetContextMenuFlag(FALSE);
    list->LoadFromRecord(new CItemData(QString(), nullptr), &roles, TRUE);
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_TRUE(rightClick(0, 1).isEmpty());
    // With data type 5034, the record appended from the free row is a CWLRole, not a middle step.
    Type(1, QStringLiteral("husband"));
    ASSERT_EQ(roles.GetCount(), 2);
    EXPECT_NE(dynamic_cast<CWLRole*>(roles.GetAt(1)), nullptr);
    EXPECT_EQ(list->RowText(1), QStringLiteral("husband"));
    list->ResetList(TRUE);
}
