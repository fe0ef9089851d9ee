// The tool bar and the view tab strip: their skin cells by colour choice,
// commands fired on the press, the tab places and UM_SELECT_TAB.
#include <QTest>

#include <gtest/gtest.h>

#include "common/OstrivaneConfig.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/TabButtonWnd.h"
#include "shell/ToolBarWnd.h"
#include "support/TestSupport.h"
#include "ui/SkinButtonItem.h"
#include "../ui/UiTestSupport.h"

using namespace uitest;

namespace {

// The probe colour at the centre of a cell.
QRgb CellColor(const QRect& cell)
{
    // The tests compare this colour with the pixel shown at a button's centre, which tells them
    // which atlas cell the button drew.
    return ProbeAtlas().Pixel(cell.center().x(), cell.center().y());
}

// Runs the queue until the posted chains (bar, then frame) have landed.
void Drain()
{
    // This runs a fixed three passes and does not wait on a condition, so a chain that needs more
    // posted steps would not finish here.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The pixel the widget shows at the centre of a button.
QRgb ShownAt(QWidget* widget, const QRect& rect)
{
    // The whole widget is grabbed on every call; rect is in the widget's own coordinates.
    return widget->grab().toImage().pixel(rect.center());
}

// SetUp, TearDown and SetStoredColor all call GetBGColorIndex(TRUE) after the stored choice may
// have changed. TearDown also deletes the config file and clears the main window, so neither leaks
// into the next case. m_skin is declared before m_frame, so the frame is destroyed while the probe
// skin is still installed.
class BarsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetBGColorIndex(TRUE);
        m_frame.resize(900, 200);
        SetMainWindow(&m_frame);
    }
    void TearDown() override
    {
        SetMainWindow(nullptr);
        QFile::remove(COstrivaneConfig().GetPath());
        GetBGColorIndex(TRUE);
    }
    static void SetStoredColor(int index)
    {
        COstrivaneConfig().SetBGColor(index);
        GetBGColorIndex(TRUE);
    }

    ScopedSkin m_skin{ProbeAtlas()};
    CRecordingWidget m_frame;
};

TEST_F(BarsTest, ToolBarCellsFollowColourChoice)
{
    SetStoredColor(14);
    struct Case {
        int index;
        int cellX;     // x of button 10041's normal cell
        int cellY;
        int cellX43;   // x of button 10043's
    };
    // 23 has no skin column: the stored choice (14) stands in.
    const Case cases[] = {{0, 0, 1399, 409}, {11, 0, 1399, 409}, {12, 265, 1804, 674}, {22, 265, 1804, 674},
                          {23, 265, 1804, 674}, {-1, 265, 1804, 674}};
    CToolBarWnd bar(&m_frame);
    bar.resize(800, CToolBarWnd::kHeight);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        bar.SetColorIndex(c.index);
        EXPECT_EQ(bar.GetColorIndex(), c.index >= 0 && c.index <= 22 ? c.index : 14);
        CSkinButtonItem* search = bar.GetButton(ID_TOOL_SEARCH);
        CSkinButtonItem* mobile = bar.GetButton(ID_TOOL_MOBILE_SYNC);
        EXPECT_EQ(search->GetSourceRect(), QRect(c.cellX, c.cellY, 99, 39));
        EXPECT_EQ(mobile->GetSourceRect(), QRect(c.cellX43, c.cellY + 41, 123, 39));
        // The grabbed pixel at each button's centre must equal the probe colour at its source
        // cell's centre, so what is drawn really comes from the cell that GetSourceRect reports.
        EXPECT_EQ(Rgb(ShownAt(&bar, search->GetRect())), Rgb(CellColor(search->GetSourceRect())));
        EXPECT_EQ(Rgb(ShownAt(&bar, mobile->GetRect())), Rgb(CellColor(mobile->GetSourceRect())));
    }
    // Buttons sit side by side from x 5.
    EXPECT_EQ(bar.GetButton(ID_TOOL_SEARCH)->GetRect(), QRect(5, 0, 99, 39));
    EXPECT_EQ(bar.GetButton(ID_TOOL_ADDRESS)->GetRect(), QRect(467, 0, 102, 39));
    // The background column between and after the buttons.
    const int column = CSkinContext::BarBackColumnX(bar.GetColorIndex());
    // The expected atlas pixel uses 700 % 6 = 4 as its column offset and 518 + 20 = 538 as its
    // row, so the bar's background repeats every 6 pixels across.
    EXPECT_EQ(Rgb(bar.grab().toImage().pixel(700, 20)), Rgb(ProbeAtlas().Pixel(column + 700 % 6, 518 + 20)));
}

TEST_F(BarsTest, ToolBarFollowsFrameChoiceAndColourMessage)
{
    CToolBarWnd bar(&m_frame);
    m_skin.Context().SetFrameColorIndex(12);
    // The bar answers the message with 1 and takes its colour from the skin context's frame index,
    // which has to be set before the message is sent.
    EXPECT_EQ(SendMessage(&bar, UM_BGCOLOR_CHANGED, 0, 0), 1);
    // The x offsets agree with ToolBarCellsFollowColourChoice: 265 for index 12, and 0 for index
    // 3, the same as for 0 and 11.
    EXPECT_EQ(bar.GetButton(ID_TOOL_PRINT)->GetSourceRect().topLeft(), QPoint(265, 1845));
    m_skin.Context().SetFrameColorIndex(3);
    SendMessage(&bar, UM_BGCOLOR_CHANGED, 0, 0);
    EXPECT_EQ(bar.GetButton(ID_TOOL_PRINT)->GetSourceRect().topLeft(), QPoint(0, 1440));
}

TEST_F(BarsTest, ToolButtonsFireOnEveryPress)
{
    CToolBarWnd bar(&m_frame);
    bar.resize(800, CToolBarWnd::kHeight);
    int imports = 0;
    bar.SetOutlookImport([&] { ++imports; return 0; });
    ASSERT_TRUE(ShowActive(&m_frame));

    struct Case {
        UINT button;
        UINT command;  // what the frame receives
    };
    const Case cases[] = {{ID_TOOL_SEARCH, ID_VIEW_SEARCH}, {ID_TOOL_PRINT, ID_PRINT_DATA},
                          {ID_TOOL_MOBILE_SYNC, ID_MOBILE_SYNC}, {ID_TOOL_ADDRESS, ID_VIEW_ADDRESS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Clearing the log for each case means the two commands counted below come only from this
        // button's clicks.
        m_frame.messages.clear();
        const QPoint at = bar.GetButton(c.button)->GetRect().center();
        // The second press lands on the button that is already pressed.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, at);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, at);
        Drain();
        EXPECT_EQ(bar.GetPressedId(), c.button);
        const auto commands = m_frame.Of(WM_COMMAND);
        // There is one command per click, so the second click, on a button that is already
        // pressed, still fires.
        ASSERT_EQ(commands.size(), 2);
        EXPECT_EQ(LOWORD(commands[0].wParam), c.command);
        EXPECT_EQ(LOWORD(commands[1].wParam), c.command);
    }

    m_frame.messages.clear();
    const QPoint outlook = bar.GetButton(ID_TOOL_OUTLOOK_IMPORT)->GetRect().center();
    QTest::mouseClick(&bar, Qt::LeftButton, {}, outlook);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, outlook);
    Drain();
    EXPECT_EQ(imports, 2);
    // The import button calls the callback set above and sends no WM_COMMAND to the frame.
    EXPECT_TRUE(m_frame.Of(WM_COMMAND).isEmpty());

    // Without a main window nothing reaches anyone.
    SetMainWindow(nullptr);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, outlook);
    Drain();
    // With no main window, even the callback stays uncalled, so imports is still 2.
    EXPECT_EQ(imports, 2);
}

TEST_F(BarsTest, TabsFollowTheRightEdge)
{
    CTabButtonWnd tabs(&m_frame, 1);
    ASSERT_TRUE(ShowActive(&m_frame));
    for (const int width : {900, 1000, 640}) {
        SCOPED_TRACE(width);
        tabs.resize(width, CTabButtonWnd::kHeight);
        // Tabs 1 and 4 keep fixed places from the left. Tabs 5, 7 and 8 follow the right edge: at
        // width 900, tab 8 starts at 835, tab 7 at 770 (ending where 8 begins), and tab 5 at 639.
        EXPECT_EQ(tabs.GetTab(1)->GetRect(), QRect(0, 16, 66, 32));
        EXPECT_EQ(tabs.GetTab(4)->GetRect(), QRect(196, 16, 127, 32));
        EXPECT_EQ(tabs.GetTab(8)->GetRect(), QRect(width - 65, 16, 65, 32));
        EXPECT_EQ(tabs.GetTab(7)->GetRect(), QRect(width - 130, 16, 65, 32));
        EXPECT_EQ(tabs.GetTab(5)->GetRect(), QRect(width - 261, 16, 66, 32));
    }
    tabs.resize(900, CTabButtonWnd::kHeight);
    const QImage shown = tabs.grab().toImage();
    // Tab 8 normal, the selected tab 1 pressed (its third cell).
    EXPECT_EQ(Rgb(shown.pixel(tabs.GetTab(8)->GetRect().center())), Rgb(CellColor(QRect(0, 1970, 65, 32))));
    EXPECT_EQ(Rgb(shown.pixel(tabs.GetTab(1)->GetRect().center())), Rgb(CellColor(QRect(132, 1620, 66, 32))));
}

TEST_F(BarsTest, SelectTabMessage)
{
    CTabButtonWnd tabs(&m_frame, 2);
    ASSERT_TRUE(ShowActive(&m_frame));
    tabs.resize(900, CTabButtonWnd::kHeight);
    // This lists every tab from 1 to 8 that is drawn pressed, so "no tab pressed" shows up as an
    // empty list.
    auto selectedTabs = [&] {
        QList<UINT> pressed;
        for (UINT id = 1; id <= 8; ++id)
            if (tabs.GetTab(id)->GetState() == CSkinButtonItem::StatePressed)
                pressed << id;
        return pressed;
    };
    EXPECT_EQ(selectedTabs(), QList<UINT>{2});

    struct Case {
        WPARAM id;
        LPARAM flag;
        LRESULT answer;
        UINT selected;
        QList<UINT> pressed;
    };
    // Ids 9 and 12 answer 0 and become the selection, but no tab is pressed for them. Flag 1 with
    // id 7 leaves the selection at 3.
    const Case cases[] = {
        {5, 0, 1, 5, {5}},
        {9, 0, 0, 9, {}},   // address book: no tab
        {3, 0, 1, 3, {3}},
        {7, 1, 1, 3, {}},   // repaint only; the paint presses 3 again
        {12, 0, 0, 12, {}}, // search
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(SendMessage(&tabs, UM_SELECT_TAB, c.id, c.flag), c.answer);
        EXPECT_EQ(tabs.GetSelected(), c.selected);
        EXPECT_EQ(selectedTabs(), c.pressed);
    }
    // With no tab selected every tab shows its normal cell.
    const QImage shown = tabs.grab().toImage();
    // After the last case (12), tab 3 is no longer pressed and shows its normal cell.
    EXPECT_EQ(Rgb(shown.pixel(tabs.GetTab(3)->GetRect().center())), Rgb(CellColor(QRect(0, 1720, 65, 32))));
}

TEST_F(BarsTest, TabClickSwitchesView)
{
    CTabButtonWnd tabs(&m_frame, 1);
    tabs.resize(900, CTabButtonWnd::kHeight);
    QList<WORD> switched;
    tabs.SetViewSwitcher([&](WORD id) { switched << id; return TRUE; });
    ASSERT_TRUE(ShowActive(&m_frame));

    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.GetTab(6)->GetRect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(switched, QList<WORD>{6});
    // Clicking tab 6 both calls the switcher and moves the selection, so tab 1, selected at
    // construction, goes back to normal.
    EXPECT_EQ(tabs.GetSelected(), 6u);
    EXPECT_EQ(tabs.GetTab(1)->GetState(), CSkinButtonItem::StateNormal);
    // Above the tabs nothing happens.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(30, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(switched.size(), 1);
    // The frame's day-view command arrives as the tab's command.
    SendCommand(&tabs, ID_VIEW_TAB_1, 0);
    EXPECT_EQ(switched, (QList<WORD>{6, 1}));
}

TEST_F(BarsTest, TabStripColourChoiceIsChecked)
{
    SetStoredColor(5);
    CTabButtonWnd tabs(&m_frame, 1);
    tabs.resize(900, CTabButtonWnd::kHeight);
    for (const int index : {0, 12, 22, 23, 24, -3}) {
        SCOPED_TRACE(index);
        tabs.SetColorIndex(index);
        // The stored 5 stands in for 23, 24 and -3; indices 0 to 22 are kept as given.
        const int expected = (index >= 0 && index <= 22) ? index : 5;
        EXPECT_EQ(tabs.GetColorIndex(), expected);
        // The background column of the strip, above the tabs.
        EXPECT_EQ(Rgb(tabs.grab().toImage().pixel(500, 5)),
                  Rgb(ProbeAtlas().Pixel(CSkinContext::BarBackColumnX(expected), 557 + 5)));
    }
}

TEST_F(BarsTest, Screenshots)
{
    // This case runs only when TRELLANE_SHOTS is set. It draws with the real atlas and saves one
    // shot of the bar above the tab strip for each of indices 11 and 12.
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    ScopedSkin real(RealAtlas());
    for (const int index : {11, 12}) {
        QWidget holder;
        holder.resize(900, CToolBarWnd::kHeight + CTabButtonWnd::kHeight);
        CToolBarWnd bar(&holder);
        bar.setGeometry(0, 0, 900, CToolBarWnd::kHeight);
        bar.SetColorIndex(index);
        CTabButtonWnd tabs(&holder, 3);
        tabs.setGeometry(0, CToolBarWnd::kHeight, 900, CTabButtonWnd::kHeight);
        tabs.SetColorIndex(index);
        holder.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        testsupport::SaveShot(&holder, QStringLiteral("bars-toolbar-tabs-%1").arg(index));
    }
}

} // namespace
