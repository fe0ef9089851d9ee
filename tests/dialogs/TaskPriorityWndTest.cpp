// The priority pop-up: where it opens, what a click reports, when it closes,
// its pixels, and the task grid opening it through the installed factory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "dialogs/TaskPriorityWnd.h"
#include "platform/Ids.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/ScreenList.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/GXTestSupport.h"
#include "ui/SkinButtonItem.h"
#include "ui/UiTestSupport.h"

using namespace uitest;
using namespace gxtest;

namespace {

// Runs the posted messages, then the deletions they asked for.
void DeleteLater()
{
    // Three rounds, because handling one round of events can post more events or ask for more
    // deletions, and those must also run before the test checks anything.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents alone does not carry out deleteLater requests, so the deferred deletions
        // are sent on their own after each pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class PriorityPopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One screen whose work area is the whole 1920 x 1080 desktop, so placement results have
        // fixed bounds.
        screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080));
        CScreenList::Install(&screens);
        CCursorProvider::Install(&cursor);
    }
    void TearDown() override
    {
        // The pop-up goes first, so it is destroyed while the fake cursor and screens are still
        // installed; then the pointers to these fixture members are cleared so later tests do not
        // see them.
        popup.reset();
        CCursorProvider::Install(nullptr);
        CScreenList::Install(nullptr);
    }
    // Opens the pop-up under a cell at (100, 300), 25 x 20.
    CTaskPriorityWnd* Open(QWidget* parent, int row = 3, int column = 1)
    {
        // Each call replaces the previous pop-up, and the unique_ptr destroys the old one.
        popup = std::make_unique<CTaskPriorityPopup>();
        // The owner cell covers x 100..124 and y 280..299, the region the close-on-leave cases
        // measure against.
        popup->SetOwnerRect(QRect(100, 280, 25, 20));
        // The row and column come back in the chosen message as row << 16 | column; row 3, column
        // 1 gives 0x30001.
        popup->SetTargetCell(row, column);
        // The arguments are left, top, right and bottom: 125 - 100 gives the width of 25, and 432
        // - 300 gives the height of 132.
        popup->ShowAt(100, 300, 125, 432, parent);
        QCoreApplication::processEvents();
        return popup->Window();
    }
    QPoint ItemCentre(CTaskPriorityWnd* w, int i) const { return w->Item(i)->GetRect().center(); }

    testsupport::CFakeClockScope clock{COleDateTime(2025, 3, 4, 10, 40, 0)};
    CFakeScreenList screens;
    CFakeCursorProvider cursor;
    CRecordingWidget owner;
    std::unique_ptr<CTaskPriorityPopup> popup;
};

} // namespace

TEST_F(PriorityPopupTest, MovesUpIntoTheWorkArea)
{
    popup = std::make_unique<CTaskPriorityPopup>();
    // The bottom of 1132 lies past the 1080 work area, so the window moves up by 52 to a top of
    // 948 and keeps its 132 height.
    popup->ShowAt(100, 1000, 125, 1132, &owner);
    ASSERT_TRUE(popup->IsOpen());
    EXPECT_EQ(popup->Window()->geometry(), QRect(100, 948, 25, 132));
    Open(&owner);
    EXPECT_EQ(popup->Window()->geometry(), QRect(100, 300, 25, 132));
}

TEST_F(PriorityPopupTest, AClickReportsThePriorityAndCloses)
{
    QPointer<CTaskPriorityWnd> w = Open(&owner);
    // Clicking item 9 sends its index as lParam and the target cell as wParam.
    QTest::mouseClick(w, Qt::LeftButton, {}, ItemCentre(w, 9));
    DeleteLater();
    ASSERT_EQ(owner.Of(UM_TASK_PRIORITY_CHOSEN).size(), 1);
    EXPECT_EQ(owner.Of(UM_TASK_PRIORITY_CHOSEN)[0].wParam, WPARAM(3 << 16 | 1));
    EXPECT_EQ(owner.Of(UM_TASK_PRIORITY_CHOSEN)[0].lParam, 9);
    // The QPointer turns null once the window is really deleted, which DeleteLater allowed.
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(popup->IsOpen());

    // The release decides.
    w = Open(&owner, 0, 1);
    // The press on item 2 and the release on item 5 report 5, because the item under the release
    // is the one chosen.
    QTest::mousePress(w, Qt::LeftButton, {}, ItemCentre(w, 2));
    QTest::mouseRelease(w, Qt::LeftButton, {}, ItemCentre(w, 5));
    DeleteLater();
    ASSERT_EQ(owner.Of(UM_TASK_PRIORITY_CHOSEN).size(), 2);
    EXPECT_EQ(owner.Of(UM_TASK_PRIORITY_CHOSEN)[1].lParam, 5);
    // A release without a press in the pop-up chooses nothing.
    w = Open(&owner);
    QTest::mouseRelease(w, Qt::LeftButton, {}, ItemCentre(w, 4));
    DeleteLater();
    EXPECT_EQ(owner.Of(UM_TASK_PRIORITY_CHOSEN).size(), 2);

    // Without an owner a choice does nothing.
    w = Open(nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, ItemCentre(w, 1));
    DeleteLater();
    EXPECT_FALSE(w.isNull());
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_EQ(owner.Of(UM_TASK_PRIORITY_CHOSEN).size(), 2);
}

TEST_F(PriorityPopupTest, ClosesOnceTheMouseHasLeft)
{
    // The where field labels the case, pos is the cursor position, grabbed tells whether the
    // pop-up holds the mouse grab, and stays is the expected outcome after 10 clock units.
    struct Case
    {
        const char* where;
        QPoint pos;
        bool grabbed;
        bool stays;
    } cases[] = {
        {"inside", QPoint(110, 350), false, true},
        {"20 pixels above", QPoint(110, 280), false, true},
        {"in the cell", QPoint(124, 299), false, true},
        {"outside, mouse grabbed", QPoint(600, 600), true, true},
        {"outside", QPoint(600, 600), false, false},
        {"26 pixels above", QPoint(110, 274), false, false},
    };
    for (const Case& c : cases) {
        QPointer<CTaskPriorityWnd> w = Open(&owner);
        cursor.SetPos(c.pos);
        cursor.SetMouseGrabber(c.grabbed ? w.data() : nullptr);
        // After 9 units every case is still open; the check comes only when the tenth unit passes.
        clock->Advance(9);
        DeleteLater();
        EXPECT_FALSE(w.isNull()) << c.where;
        clock->Advance(1);
        DeleteLater();
        EXPECT_EQ(!w.isNull(), c.stays) << c.where;
        if (c.stays) {
            // Still watching: the timer was armed again.
            cursor.SetPos(QPoint(900, 900));
            cursor.SetMouseGrabber(nullptr);
            clock->Advance(10);
            DeleteLater();
            EXPECT_TRUE(w.isNull()) << c.where;
        }
    }
}

TEST_F(PriorityPopupTest, ItemsShowTheirCells)
{
    ScopedSkin skin(ProbeAtlas());
    CTaskPriorityWnd* w = Open(&owner);
    const QImage image = w->grab().toImage();
    for (int i = 0; i < CTaskPriorityWnd::kItemCount; ++i) {
        // Items are stacked 13 pixels apart starting 1 pixel down, and each 17-pixel column is
        // centred in the window; item 2, for example, has its top at y 27.
        const QPoint at((w->width() - 17) / 2, 13 * i + 1);
        EXPECT_EQ(w->Item(i)->GetRect(), QRect(at, QSize(17, 13))) << i;
        // The probe atlas gives each cell distinct pixels, so the centre pixel (offset 8, 6) shows
        // which atlas cell was drawn: item i comes from the cell at x 17*i, y 1208.
        EXPECT_EQ(image.pixel(at + QPoint(8, 6)), ProbeAtlas().Pixel(17 * i + 8, 1208 + 6)) << i;
    }
    ScopedSkin real(RealAtlas());
    w->update();
    testsupport::SaveShot(w, QStringLiteral("task_priority_popup"));
}

namespace {
class PriorityGridTest : public GridFixture
{
};
} // namespace

TEST_F(PriorityGridTest, TheTaskGridOpensItThroughTheFactory)
{
    CTaskPriorityPopupFactory factory;
    IGXPriorityPopupFactory::Install(&factory);
    CFakeCursorProvider cursor;
    CCursorProvider::Install(&cursor);
    CFakeScreenList screens;
    // This screen reaches far in every direction, so no shift applies, and the pop-up's top can be
    // compared directly with the row's bottom.
    screens.SetSingle(QRect(-5000, -5000, 10000, 10000), QRect(-5000, -5000, 10000, 10000));
    CScreenList::Install(&screens);
    Make(1, QSize(600, 300));
    AddTasks(5);
    auto openAt = [&](int row) {
        const QRect r = grid->GetBody()->RowRect(row);
        // The cursor is placed on the click point so that the pop-up's leave check sees the mouse
        // over its cell.
        cursor.SetPos(Body()->mapToGlobal(QPoint(40, r.center().y())));
        QTest::mouseClick(Body(), Qt::LeftButton, Qt::NoModifier, QPoint(40, r.center().y()));
        QCoreApplication::processEvents();
        return r;
    };
    auto openWindows = [] {
        QList<CTaskPriorityWnd*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<CTaskPriorityWnd*>(w); p && p->isVisible())
                open << p;
        return open;
    };
    const QRect row2 = openAt(2);
    QList<CTaskPriorityWnd*> open = openWindows();
    ASSERT_EQ(open.size(), 1);
    // The pop-up opens with its top on the global y of the clicked row's bottom edge.
    EXPECT_EQ(open[0]->geometry().top(), Body()->mapToGlobal(QPoint(0, row2.bottom())).y());
    const QRect row4 = openAt(4);
    // Opening on row 4 closes the row 2 pop-up; the deletions must run before counting, so that
    // only one visible pop-up remains.
    DeleteLater();
    open = openWindows();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->geometry().top(), Body()->mapToGlobal(QPoint(0, row4.bottom())).y());
    QTest::mouseClick(open[0], Qt::LeftButton, {}, open[0]->Item(0)->GetRect().center());
    DeleteLater();
    const std::vector<Sent> chosen = owner.Of(UM_TASK_PRIORITY_CHOSEN);
    ASSERT_EQ(chosen.size(), 1u);
    // Row 4 and column 1 give the wParam, which shows that x 40 falls in column 1; lParam is the
    // index of item 0.
    EXPECT_EQ(chosen[0].wParam, WPARAM(4 << 16 | 1));
    EXPECT_EQ(chosen[0].lParam, 0);
    // The factory, cursor and screens are locals here, so each is uninstalled before the test
    // returns and they go out of scope.
    delete grid;
    CCursorProvider::Install(nullptr);
    CScreenList::Install(nullptr);
    IGXPriorityPopupFactory::Install(nullptr);
}
