// The status pop-up: opened by a real click on a task's status cell through
// the installed factory, its choices, the calendar, closing and placement.
#include <QWindow>

#include "TaskSupport.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/ScreenList.h"
#include "support/TestSupport.h"
#include "ui/GXBodyWnd.h"
#include "platform/gui/WindowUtil.h"
#include "ui/QDToolTipCtrl.h"
#include "ui/QDWeekCalendarWnd.h"
#include "ui/SkinButtonItem.h"
#include "views/calendar/TaskStatusWnd.h"

namespace tasktest {
namespace {

// Scans every top-level widget and returns the first visible CTaskStatusWnd, or nullptr when there
// is none. Hidden pop-ups left over from earlier clicks are skipped.
CTaskStatusWnd* OpenStatusWnd()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* popup = qobject_cast<CTaskStatusWnd*>(w); popup && popup->isVisible())
            return popup;
    return nullptr;
}

class StatusPopupTest : public TaskFixture
{
protected:
    // The base runs first so the document and clock exist. The single screen is 1920x1080 with a
    // work area ending at y 1040, which the placement test relies on. Installing the factory is
    // what lets a status click create a CTaskStatusWnd.
    void SetUp() override
    {
        TaskFixture::SetUp();
        screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        CScreenList::Install(&screens);
        CCursorProvider::Install(&cursor);
        IGXStatusPopupFactory::Install(&factory);
    }
    void TearDown() override
    {
        // The base destroys the pane while the factory and fakes are still installed; they are
        // removed only afterwards.
        TaskFixture::TearDown();
        IGXStatusPopupFactory::Install(nullptr);
        CCursorProvider::Install(nullptr);
        CScreenList::Install(nullptr);
    }
    // Clicks the status cell of the task; the pop-up that opened.
    CTaskStatusWnd* ClickStatus(const QString& content)
    {
        GXCell* cell = CellOf(content);
        EXPECT_NE(cell, nullptr);
        if (!cell)
            return nullptr;
        // The click lands 5 px inside column 0 of the task's row, in body coordinates.
        QTest::mouseClick(List()->GetBody(), Qt::LeftButton, Qt::NoModifier, PointIn(cell, 0));
        return OpenStatusWnd();
    }
    void ClickItem(CTaskStatusWnd* popup, int n)
    {
        const QPoint at = popup->Item(n)->GetRect().center();
        // The fake cursor is moved to the same global point as the click, so the pop-up sees the
        // mouse over the item it is clicked on.
        cursor.SetPos(popup->mapToGlobal(at));
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, at);
        // Delivers what the click posted before the test checks the owner or the document.
        Pump();
    }

    CFakeScreenList screens;
    CFakeCursorProvider cursor;
    CTaskStatusPopupFactory factory;
    uitest::ScopedSkin skin{uitest::RealAtlas()};
};

TEST_F(StatusPopupTest, PostponingPicksTheDateInTheCalendarFirst)
{
    const QString key = Store(QStringLiteral("task"), Day(2025, 10, 8), 1);
    MakePane(1, Day(2025, 10, 8));
    CTaskStatusWnd* popup = ClickStatus(QStringLiteral("task"));
    ASSERT_NE(popup, nullptr);
    // The pop-up starts on the task's stored status, 1.
    EXPECT_EQ(popup->GetCurrentChoice(), 1);
    EXPECT_EQ(popup->size(), QSize(85, 122));
    // Item 4 opens the calendar instead of reporting at once.
    ClickItem(popup, 4);
    ASSERT_NE(popup->Calendar(), nullptr);
    EXPECT_TRUE(popup->Calendar()->isVisible());
    EXPECT_EQ(Read(key)->Status, 1) << "nothing reported before a date";
    testsupport::SaveShot(popup->Calendar(), QStringLiteral("task-status-calendar"));

    // The calendar reports the picked day as it does.
    SendMessage(popup, UM_SET_VIEW_DATE, WPARAM(qint64(Day(2025, 10, 10).m_dt)));
    // After the date the pop-up hides and keeps the date; the original task becomes status 4, and
    // a live task with another key is dated 2025-10-10.
    Pump();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(popup->GetTaskDate(), Day(2025, 10, 10));
    EXPECT_EQ(Read(key)->Status, 4);
    bool copy = false;
    for (const CPrimaryTask& t : LiveTasks())
        copy = copy || (t.GetGUIDKey() != key && t.TaskDate == Day(2025, 10, 10));
    EXPECT_TRUE(copy);
}

// The task's tip hides when its status pop-up opens and stays away while
// the pop-up is open, though the mouse moves over the cell.
TEST_F(StatusPopupTest, TheCellTipGivesWayToThePopup)
{
    Store(QStringLiteral("task"), Day(2025, 10, 8), 1);
    MakePane(1, Day(2025, 10, 8));
    GXCell* cell = CellOf(QStringLiteral("task"));
    ASSERT_NE(cell, nullptr);
    CGXBodyWnd* body = List()->GetBody();
    const QPoint at = PointIn(cell, 0);
    // The fake cursor follows the simulated mouse so the tip and the body agree on where it is.
    cursor.SetPos(body->mapToGlobal(at));
    QTest::mouseMove(body, at);
    CQDToolTipCtrl* tip = body->Tip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->IsShown());
    QTest::mouseClick(body, Qt::LeftButton, Qt::NoModifier, at);
    CTaskStatusWnd* popup = OpenStatusWnd();
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(tip->IsShown());
    // A small move inside the same cell must not bring the tip back while the pop-up stays open.
    QTest::mouseMove(body, at + QPoint(2, 0));
    EXPECT_FALSE(tip->IsShown());
    EXPECT_TRUE(popup->isVisible());
}

TEST_F(StatusPopupTest, ChoicesReachTheOwnerWithRowAndColumn)
{
    // The same status is reported too; without the date picker 4 comes at once.
    for (const bool noPicker : {false, true}) {
        // The loop runs twice. With the picker, item 2 equals the current choice and is still
        // reported. Without it, item 4 is reported directly and no calendar is made.
        uitest::CRecordingWidget owner;
        CTaskStatusWnd popup;
        popup.SetNoDatePicker(noPicker);
        popup.SetCurrentChoice(2);
        popup.SetTargetCell(3, 5);
        popup.Create(100, 100, 185, 222, &owner, IDC_TASK_POPUP);
        popup.SetOwner(&owner);
        ClickItem(&popup, noPicker ? 4 : 2);
        const auto chosen = owner.Of(UM_TASK_STATUS_CHOSEN);
        ASSERT_EQ(chosen.size(), 1) << noPicker;
        // The row goes in the high 16 bits and the column in the low 16: 3 << 16 | 5 is 196613.
        EXPECT_EQ(chosen[0].wParam, WPARAM(3 << 16 | 5));
        EXPECT_EQ(chosen[0].lParam, noPicker ? 4 : 2);
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(popup.Calendar(), nullptr);
    }
    // Without an owner a choice does nothing; a date after the parent is
    // gone is not reported, and the pop-up closes.
    CTaskStatusWnd popup;
    // The same object is created again for each case; here it has no owner, so clicking item 0
    // leaves it open.
    popup.Create(100, 100, 185, 222, nullptr, IDC_TASK_POPUP);
    ClickItem(&popup, 0);
    EXPECT_TRUE(popup.isVisible());
    {
        uitest::CRecordingWidget owner;
        auto parent = std::make_unique<QWidget>();
        popup.Create(100, 100, 185, 222, parent.get(), IDC_TASK_POPUP);
        popup.SetOwner(&owner);
        // The parent is destroyed before the date arrives.
        parent.reset();
        SendMessage(&popup, UM_SET_VIEW_DATE, WPARAM(qint64(Day(2025, 10, 10).m_dt)));
        Pump();
        EXPECT_TRUE(owner.Of(UM_TASK_STATUS_CHOSEN).isEmpty());
        EXPECT_FALSE(popup.isVisible());
    }
}

// The pop-up is a tool window of its parent's window, of the main window
// without a parent: never a taskbar entry of its own.
TEST_F(StatusPopupTest, IsAToolWindowOfItsParentsWindow)
{
    QWidget main;
    auto* pane = new QWidget(&main);
    SetMainWindow(&main);
    ASSERT_TRUE(uitest::ShowActive(&main));
    // The first pass uses a child pane as parent and the second none; both must end up transient
    // for the main window.
    for (QWidget* parent : {static_cast<QWidget*>(pane), static_cast<QWidget*>(nullptr)}) {
        CTaskStatusWnd popup;
        popup.Create(100, 100, 185, 222, parent, IDC_TASK_POPUP);
        EXPECT_EQ(popup.windowType(), Qt::Tool);
        ASSERT_NE(popup.windowHandle(), nullptr);
        EXPECT_EQ(popup.windowHandle()->transientParent(), main.windowHandle()) << (parent != nullptr);
    }
    // Cleared so later tests do not see a main window that is about to be destroyed.
    SetMainWindow(nullptr);
}

// The close timer ticks every 10 ms. The pop-up stays open while the cursor is on the owner cell,
// and stays open while it holds the mouse grab even with the cursor far away. It closes on the
// next tick once neither holds, and closing reports no choice.
TEST_F(StatusPopupTest, ClosesOnceTheMouseLeavesUnlessOverTheCellOrGrabbed)
{
    uitest::CRecordingWidget owner;
    CTaskStatusWnd popup;
    const QRect cell(100, 80, 60, 20);
    popup.SetOwnerRect(cell);
    popup.Create(100, 100, 185, 222, &owner, IDC_TASK_POPUP);
    popup.SetOwner(&owner);
    popup.StartCloseTimer(10);
    cursor.SetPos(cell.center());
    clock->Advance(30);
    EXPECT_TRUE(popup.isVisible());
    cursor.SetPos(QPoint(900, 900));
    cursor.SetMouseGrabber(&popup);
    clock->Advance(30);
    EXPECT_TRUE(popup.isVisible());
    cursor.SetMouseGrabber(nullptr);
    clock->Advance(10);
    EXPECT_FALSE(popup.isVisible());
    Pump();
    EXPECT_TRUE(owner.Of(UM_TASK_STATUS_CHOSEN).isEmpty());
}

TEST_F(StatusPopupTest, OpensHigherWhenItWouldPassTheWorkArea)
{
    CTaskStatusWnd popup;
    // The top is 990, so a 122-high pop-up would end at 1112, 72 past the work area. It moves up
    // by 72 to 918 so its bottom sits at 1040.
    const int top = 1040 - 50;
    popup.Create(200, top, 285, top + 122, nullptr, IDC_TASK_POPUP);
    EXPECT_EQ(popup.geometry(), QRect(200, top - 72, 85, 122));
}

TEST_F(StatusPopupTest, ItemsShowTheirSkinPieces)
{
    // Each pixel of the probe atlas can be traced to its place in the atlas.
    uitest::ScopedSkin probe(uitest::ProbeAtlas());
    CTaskStatusWnd popup;
    popup.Create(100, 100, 185, 222, nullptr, IDC_TASK_POPUP);
    const QImage image = popup.grab().toImage();
    const QRect item = popup.Item(4)->GetRect();
    EXPECT_EQ(item, QRect(10, 70, 75, 16));
    // Offset (8, 6) into item 4 must match atlas pixel (500, 1231), so the item is drawn from the
    // atlas piece at (492, 1225).
    EXPECT_EQ(image.pixel(item.topLeft() + QPoint(8, 6)), uitest::ProbeAtlas().Pixel(492 + 8, 1225 + 6));
}

TEST_F(StatusPopupTest, Screenshots)
{
    const char* const names[] = {"A0 보고서 작성", "A1 회의 준비", "A2 예산 검토", "B0 고객 전화", "B1 메일 정리",
                                 "B2 자료 조사", "C0 서류 정리", "C1 책상 정리", "C2 긴 설명이 붙은 업무: 여러 줄로 "
                                                                          "감싸지는 내용을 확인하기 위한 아주 긴 "
                                                                          "문장입니다"};
    // Status i % 7 gives 0 through 6, then 0 and 1, and the priority is the index.
    for (int i = 0; i < 9; ++i)
        Store(QString::fromUtf8(names[i]), Day(2025, 10, 8), i % 7, i);
    MakePane(1, Day(2025, 10, 8), QSize(265, 420));
    Select(CellOf(QString::fromUtf8(names[1])));
    testsupport::SaveShot(host.get(), QStringLiteral("task-pane-day"));
    CTaskStatusWnd* popup = ClickStatus(QString::fromUtf8(names[3]));
    ASSERT_NE(popup, nullptr);
    testsupport::SaveShot(popup, QStringLiteral("task-status-popup"));
    // Destroyed so it does not stay open over the week screenshot.
    popup->Destroy();

    Store(QStringLiteral("주간 보고"), Day(2025, 10, 6), 1, 0);
    // A repeating task (repeat 2) starting 2025-09-01, with status 6 and priority 4.
    Store(QStringLiteral("매일 운동"), Day(2025, 9, 1), 6, 4, 2);
    MakePane(7, Day(2025, 10, 8), QSize(900, 260));
    testsupport::SaveShot(host.get(), QStringLiteral("task-pane-week"));
}

} // namespace
} // namespace tasktest
