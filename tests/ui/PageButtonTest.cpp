/*
 * Checks the page-button strip. PageButtonCommand updates the first-page and current-page values
 * in place for a clicked button id. CreatePageButtons builds nine hidden, labelled buttons with
 * consecutive ids. LayoutPageButtons decides which buttons show, labels the numbered ones from the
 * block's first page, marks the current page and centres the strip near the parent's bottom. A
 * click on a laid-out button reaches the parent as WM_COMMAND carrying that button's id.
 */
#include <QWidget>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "support/TestSupport.h"
#include "ui/PageButton.h"

namespace {

struct CommandCase
{
    // Index 0 is the first-page button and 1 the previous button, 2 to 6 are the five numbered
    // buttons, and 7 and 8 are the next and end buttons.
    int button; // index in the strip of nine
    int first, pageCount, current;
    int wantFirst, wantCurrent;
};

TEST(PageButton, CommandsMoveThePageState)
{
    // The cases fit k = n - 4 numbered buttons, so blocks of five pages start at 1, 6 and 11. For
    // example, the third numbered button (index 4) pressed from first 6 gives page 6 + 2 = 8.
    const int n = 9; // k = 5
    const CommandCase cases[] = {
        {7, 1, 12, 3, 6, 6},    // "다음" from the first block
        {7, 11, 12, 11, 11, 12}, // "다음" in the last block stays there
        {8, 1, 12, 1, 11, 12},  // "끝"
        {8, 1, 10, 1, 6, 10},   // exactly two blocks: the last starts at 6
        {0, 11, 12, 12, 1, 1},  // "처음"
        {1, 11, 12, 12, 6, 6},  // "이전"
        {1, 3, 12, 3, 1, 1},    // "이전" past the start
        {4, 6, 12, 6, 6, 8},    // the third numbered button
    };
    for (const CommandCase& c : cases) {
        // These are copies because the command writes first and current back through its
        // arguments, and the case's original values stay available for the failure messages.
        int first = c.first, current = c.current;
        PageButtonCommand(UINT(ID_PAGE_BUTTON_FIRST + c.button), n, first, c.pageCount, current);
        EXPECT_EQ(first, c.wantFirst) << "button " << c.button << " from " << c.first;
        EXPECT_EQ(current, c.wantCurrent) << "button " << c.button << " from " << c.first;
    }
    int first = 3, current = 4;
    // With four buttons there are no numbered ones, so even the first-page command leaves both
    // values unchanged.
    PageButtonCommand(ID_PAGE_BUTTON_FIRST, 4, first, 12, current); // k = 0
    EXPECT_EQ(first, 3);
    EXPECT_EQ(current, 4);
}

class PageLayout : public ::testing::Test
{
protected:
    // The nine buttons are created again on a 400 by 100 parent for each test, and the centring
    // and bottom-margin checks below rely on those sizes.
    void SetUp() override
    {
        parent.resize(400, 100);
        CreatePageButtons(buttons, &parent, 9);
    }
    // isVisibleTo answers relative to the parent, so the result holds while the parent itself is
    // still hidden.
    bool Shown(int i) const { return buttons[size_t(i)]->isVisibleTo(&parent); }

    // Records the messages the buttons send to it, which the click test reads back.
    uitest::CRecordingWidget parent;
    std::vector<CPageButton*> buttons;
};

TEST_F(PageLayout, CreatesLabelledButtonsWithIds)
{
    ASSERT_EQ(buttons.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        // Ids run consecutively from 7043, one per strip index, and every button starts hidden.
        EXPECT_EQ(buttons[size_t(i)]->GetDlgCtrlID(), 7043 + i);
        EXPECT_FALSE(Shown(i));
    }
    EXPECT_EQ(buttons[0]->GetText(), QString::fromUtf8("처음"));
    EXPECT_EQ(buttons[1]->GetText(), QString::fromUtf8("이전"));
    EXPECT_EQ(buttons[7]->GetText(), QString::fromUtf8("다음"));
    EXPECT_EQ(buttons[8]->GetText(), QString::fromUtf8("끝"));
    CPageButton* before = buttons[0];
    // A second call on the same vector keeps the existing buttons rather than replacing them.
    CreatePageButtons(buttons, &parent, 9);
    EXPECT_EQ(buttons[0], before);
}

TEST_F(PageLayout, VisibilityByBlock)
{
    struct Case
    {
        int first, pageCount, current;
        bool head, prev, next;
        int numbered; // numbered buttons shown
    };
    const Case cases[] = {
        {1, 12, 1, false, false, true, 5},
        {6, 12, 6, false, true, true, 5},
        {11, 12, 12, true, true, false, 2},
        {6, 10, 6, false, true, false, 5},
    };
    for (const Case& c : cases) {
        // Only pages that exist get a numbered button: with first 11 of 12 pages only 11 and 12
        // show. The next and end buttons hide in the last block, which is also the case for first
        // 6 of 10 pages.
        LayoutPageButtons(buttons, 9, c.first, c.pageCount, c.current, 5, 0);
        EXPECT_EQ(Shown(0), c.head) << c.first;
        EXPECT_EQ(Shown(1), c.prev) << c.first;
        EXPECT_EQ(Shown(7), c.next) << c.first;
        EXPECT_EQ(Shown(8), c.next) << c.first;
        int numbered = 0;
        for (int i = 2; i < 7; ++i)
            numbered += Shown(i) ? 1 : 0;
        EXPECT_EQ(numbered, c.numbered) << c.first;
        // The leftmost numbered button is always labelled with the block's first page.
        EXPECT_EQ(buttons[2]->GetText(), QString::number(c.first));
    }
    // A single page hides every button in the strip.
    LayoutPageButtons(buttons, 9, 1, 1, 1, 5, 0);
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(Shown(i)) << i;
}

TEST_F(PageLayout, CurrentIsBoldBlueAndStripIsCentred)
{
    // Current page 8 with first 6 lands on index 2 + (8 - 6) = 4. That is the only button flagged,
    // and it is drawn bold in the blue highlight while the others stay grey.
    LayoutPageButtons(buttons, 9, 6, 12, 8, 5, 10);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bool(buttons[size_t(i)]->IsCurrent()), i == 4) << i;
    EXPECT_TRUE(buttons[4]->CurrentFont().bold());
    EXPECT_EQ(buttons[4]->TextColor(), QColor(123, 164, 255));
    EXPECT_EQ(buttons[3]->TextColor(), QColor(160, 160, 160));
    // The last button of a block is marked, not the first.
    LayoutPageButtons(buttons, 9, 6, 12, 10, 5, 0);
    EXPECT_TRUE(buttons[6]->IsCurrent());

    const QFontMetrics metrics(buttons[0]->NormalFont());
    QString all;
    for (CPageButton* b : buttons)
        all += b->GetText();
    const int total = metrics.horizontalAdvance(all);
    // The left edge is half the parent's 400 width minus half the strip width. The strip width is
    // the advance of all nine labels plus 9 * 9 - 7 pixels. The bottom sits 5 pixels above the
    // parent's bottom, matching the 5 passed to the layout.
    EXPECT_EQ(buttons[0]->x(), 400 / 2 - (total + 9 * 9 - 7) / 2);
    EXPECT_EQ(buttons[0]->geometry().bottom() + 1, 100 - 5);
    EXPECT_EQ(buttons[0]->height(), 14);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(buttons[size_t(i)]->x(), buttons[size_t(i - 1)]->geometry().right() + 1 + 2);

    // A state before the strip's first page changes nothing.
    LayoutPageButtons(buttons, 9, 6, 12, 4, 5, 0);
    EXPECT_TRUE(buttons[6]->IsCurrent());
}

TEST_F(PageLayout, ClickSendsTheButtonCommand)
{
    LayoutPageButtons(buttons, 9, 1, 12, 1, 5, 0);
    parent.show();
    QTest::mouseClick(buttons[3], Qt::LeftButton);
    const auto commands = parent.Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(LOWORD(commands[0].wParam), 7046);
    parent.hide();
}

TEST_F(PageLayout, Shot)
{
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::white);
    parent.setPalette(palette);
    parent.resize(400, 30);
    // Twenty-three pages with first 11 and current 13 give a middle block of a longer run for the
    // saved screenshot.
    LayoutPageButtons(buttons, 9, 11, 23, 13, 8, 0);
    parent.show();
    testsupport::SaveShot(&parent, QStringLiteral("pager"));
    parent.hide();
}

} // namespace
