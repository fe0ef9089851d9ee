// Skin buttons against the probe atlas: which cell each kind cuts, its tip,
// its mask, the press logic and the focus looks; the window-less item.
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QToolTip>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "support/TestSupport.h"
#include "ui/ImageRgnButton.h"
#include "ui/SkinButtonItem.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// Expected results of SetImage for one kind with colour 11: the atlas cell, the string table id of
// its tip (0 for none) and whether it has a focus frame.
struct KindCase
{
    int kind;
    QRect cell; // empty: draws nothing
    int tipId;
    bool frame;
};

// One row per kind from 0 to 43 in order; kinds 14 and 15 cut the same cell but carry different
// tips.
const KindCase kKindCases[] = {
    {0, {0, 348, 20, 20}, 10128, false},    {1, {0, 370, 20, 20}, 10129, false},
    {2, {0, 392, 20, 20}, 10130, false},    {3, {0, 414, 20, 20}, 10131, false},
    {4, {0, 568, 50, 20}, 10132, true},     {5, {0, 458, 50, 20}, 10133, true},
    {6, {0, 480, 50, 20}, 10134, true},     {7, {0, 326, 50, 20}, 10135, true},
    {8, {81, 718, 42, 20}, 10136, false},   {9, {0, 502, 42, 20}, 10137, false},
    {10, {}, 0, false},                     {11, {}, 0, false},
    {12, {518, 204, 125, 21}, 0, false},    {13, {518, 225, 125, 21}, 0, false},
    {14, {0, 524, 20, 20}, 10139, false},   {15, {0, 524, 20, 20}, 10140, false},
    {16, {0, 590, 20, 20}, 10138, false},   {17, {0, 546, 20, 20}, 10141, false},
    {18, {82, 524, 20, 20}, 10142, false},  {19, {0, 148, 14, 14}, 0, false},
    {20, {0, 163, 14, 14}, 0, false},       {21, {0, 133, 14, 14}, 0, false},
    {22, {82, 546, 20, 20}, 10143, false},  {23, {572, 419, 49, 20}, 10144, true},
    {24, {572, 398, 49, 20}, 10145, true},  {25, {572, 377, 49, 20}, 10146, true},
    {26, {572, 335, 49, 20}, 10147, false}, {27, {572, 356, 49, 20}, 10148, false},
    {28, {202, 322, 153, 12}, 0, false},    {29, {0, 436, 50, 20}, 10149, true},
    {30, {0, 634, 50, 20}, 10150, false},   {31, {0, 694, 20, 20}, 10151, false},
    {32, {0, 673, 20, 20}, 10152, false},   {33, {0, 715, 20, 20}, 10153, false},
    {34, {66, 306, 16, 16}, 0, false},      {35, {0, 306, 16, 16}, 0, false},
    {36, {572, 440, 22, 20}, 10154, false}, {37, {484, 704, 22, 20}, 10155, false},
    {38, {506, 704, 22, 20}, 10156, false}, {39, {573, 704, 22, 20}, 10157, false},
    {40, {595, 704, 22, 20}, 10158, false}, {41, {662, 704, 22, 20}, 10159, false},
    {42, {684, 704, 22, 20}, 10160, false}, {43, {}, 0, false},
};

// The cell's pixels that are not pure red, computed here from the picture.
QRegion NonRedPixels(const CSkinAtlas& atlas, const QRect& cell)
{
    // Coordinates are local to the cell (its top-left is 0,0) and alpha is dropped before the
    // compare, so the expected mask is built independently of the button.
    QRegion region;
    for (int y = 0; y < cell.height(); ++y)
        for (int x = 0; x < cell.width(); ++x)
            if ((atlas.Pixel(cell.x() + x, cell.y() + y) & 0xFFFFFF) != 0xFF0000)
                region += QRect(x, y, 1, 1);
    return region;
}

// The button rendered over green: what it draws, and green where it draws nothing.
QImage RenderOverGreen(QWidget* widget)
{
    // expandedTo keeps the pixmap at least 1x1, so even a zero-sized widget yields an image to
    // read.
    QPixmap canvas(widget->size().expandedTo(QSize(1, 1)));
    canvas.fill(Qt::green);
    widget->render(&canvas);
    return canvas.toImage();
}

class ImageRgnButtonTest : public ::testing::Test
{
protected:
    // Every test of this fixture runs with the probe atlas installed through ScopedSkin for the
    // test's lifetime.
    ScopedSkin skin{ProbeAtlas()};
};

} // namespace

TEST_F(ImageRgnButtonTest, EveryKindCutsItsCellTipAndFrame)
{
    const CSkinAtlas& atlas = ProbeAtlas();
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.kind);
        CImageRgnButton button;
        // Preset tip, so the check below can tell whether SetImage replaced it.
        button.setToolTip(QStringLiteral("before"));
        button.resize(30, 30);
        button.SetImage(c.kind, 11);
        EXPECT_EQ(button.GetCell(), c.cell);
        EXPECT_EQ(bool(button.HasFocusFrame()), c.frame);
        // Kind 28 is the only kind without a focus highlight.
        EXPECT_EQ(bool(button.HasFocusHighlight()), c.kind != 28);
        // A kind without a tip leaves the tip it had.
        EXPECT_EQ(button.toolTip(), c.tipId ? StringTableText(c.tipId) : QStringLiteral("before"));
        if (c.tipId) {
            EXPECT_FALSE(button.toolTip().isEmpty());
        }

        const QImage shown = RenderOverGreen(&button);
        if (c.cell.isEmpty()) {
            // Nothing drawn, and the button keeps its rectangle.
            EXPECT_EQ(button.size(), QSize(30, 30));
            EXPECT_EQ(shown.pixel(15, 15), QColor(Qt::green).rgb());
            continue;
        }
        // Labels wider than their cell are checked below.
        if (button.IsWidened())
            continue;
        // A button that is not widened takes exactly its cell's size, whatever it was resized to
        // before.
        EXPECT_EQ(button.size(), c.cell.size());
        const QPoint mid(c.cell.width() / 2, c.cell.height() / 2);
        // Compares the centre pixel with the atlas at the same offset; for kind 5 the cell is (0,
        // 458, 50, 20), so mid (25, 10) reads atlas (25, 468).
        EXPECT_EQ(shown.pixel(mid) & 0xFFFFFF, atlas.Pixel(c.cell.x() + mid.x(), c.cell.y() + mid.y()) & 0xFFFFFF)
            << "normal cell drawn";
        // The mask must be exactly the non-red pixels, so pure red acts as the transparent key.
        EXPECT_TRUE(SameRegion(button.mask(), NonRedPixels(atlas, c.cell)));
    }
}

// A label wider than its cell (in the Korean font, with its margins) widens
// the button: the cell's ends, its face stretched between them, the label
// drawn on top; the mask, the clicks and the owner's geometry follow.
TEST_F(ImageRgnButtonTest, LabelWiderThanItsCellWidensTheButton)
{
    const CSkinAtlas& atlas = ProbeAtlas();
    // Each case gives a kind, its expected label and whether the label should widen the button;
    // kind 0 has an empty label.
    const struct {
        int kind;
        const char* label;
        bool widened;
    } cases[] = {{26, "암호 설정", true}, {27, "암호 해제", true}, {24, "키 발송", false},
                 {5, "확인", false},      {23, "초기화", false}, {0, "", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CRecordingWidget owner;
        auto* button = new CImageRgnButton(&owner, 77);
        button->SetImage(c.kind, 11);
        const QString label = QString::fromUtf8(c.label);
        EXPECT_EQ(button->text(), label);
        const QRect cell = button->GetCell();
        // Needed width is the label's advance in the kind's font plus one margin on each side; an
        // empty label needs 0.
        const int needed = label.isEmpty() ? 0
            : QFontMetrics(CImageRgnButton::LabelFont(c.kind)).horizontalAdvance(label) + 2 * CImageRgnButton::kLabelMargin;
        EXPECT_EQ(button->IsWidened(), c.widened);
        // The width hint is the larger of the cell width and the needed width; the height is
        // always the cell's.
        EXPECT_EQ(button->sizeHint(), QSize(qMax(cell.width(), needed), cell.height()));
        // The owner's narrower geometry does not cut the label.
        button->setGeometry(10, 10, 50, 20);
        const int w = button->width();
        // A widened button ignores the narrower width 50 and takes the needed width; any other
        // button keeps 50, since qMax(50, 0) is 50.
        EXPECT_EQ(w, qMax(50, c.widened ? needed : 0));
        if (!c.widened)
            continue;

        const QImage shown = RenderOverGreen(button);
        const int y = cell.height() / 2;
        auto skinAt = [&](int x) { return atlas.Pixel(cell.x() + x, cell.y() + y) & 0xFFFFFF; };
        // Columns 1 and w - 2 must show the cell's own end columns, and column 4, inside the
        // stretched part, repeats cell column 2.
        EXPECT_EQ(shown.pixel(1, y) & 0xFFFFFF, skinAt(1)) << "left end";
        EXPECT_EQ(shown.pixel(w - 2, y) & 0xFFFFFF, skinAt(cell.width() - 2)) << "right end";
        EXPECT_EQ(shown.pixel(4, y) & 0xFFFFFF, skinAt(2)) << "stretched face";
        // The label is drawn: its ink differs from the flat face.
        int ink = 0;
        // Six columns at each end are skipped to keep the cell's ends out of the count; more than
        // three pixels unlike the face count as drawn text.
        for (int x = 6; x < w - 6; ++x)
            ink += (shown.pixel(x, y) & 0xFFFFFF) != skinAt(2);
        EXPECT_GT(ink, 3);
        // The mask reaches the right end, and a click there is one command.
        EXPECT_TRUE(button->mask().contains(QPoint(w - 2, y)));
        EXPECT_TRUE(button->mask().contains(QPoint(w / 2, 1)));
        owner.resize(200, 60);
        ASSERT_TRUE(ShowActive(&owner));
        // Drops messages from showing the window, so only the click is counted.
        owner.messages.clear();
        // The click lands at w - 3, beyond the original cell width, in the widened part.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(w - 3, y));
        EXPECT_EQ(owner.Of(WM_COMMAND).size(), 1);
    }
}

TEST(ImageRgnButtonNoAtlasTest, KeepsItsRectangleAndDrawsNothing)
{
    // An empty atlas: the kind still reports its cell, but the button keeps its own size, gets an
    // empty mask and draws nothing.
    CSkinAtlas empty;
    ScopedSkin skin(empty);
    CImageRgnButton button;
    button.resize(33, 17);
    button.SetImage(5, 11);
    EXPECT_EQ(button.GetCell(), QRect(0, 458, 50, 20));
    EXPECT_EQ(button.size(), QSize(33, 17));
    EXPECT_TRUE(button.mask().isEmpty());
    const QImage shown = RenderOverGreen(&button);
    EXPECT_EQ(shown.pixel(16, 8), QColor(Qt::green).rgb());
}

TEST_F(ImageRgnButtonTest, CaptionButtonsSwitchToSecondBlockFromColourTwelve)
{
    struct Row
    {
        int kind, colour, y;
    } rows[] = {{19, 11, 148}, {20, 11, 163}, {21, 11, 133}, {19, 12, 208},
                {20, 12, 223}, {21, 12, 193}, {21, 22, 193}, {19, 0, 148}};
    for (const Row& r : rows) {
        CImageRgnButton button;
        button.SetImage(r.kind, r.colour);
        EXPECT_EQ(button.GetCell(), QRect(0, r.y, 14, 14)) << r.kind << " at " << r.colour;
    }
}

TEST_F(ImageRgnButtonTest, AnotherCellResizesAndRemasks)
{
    CImageRgnButton button;
    button.SetImage(5, 11);
    // ASSERT, because the later size checks only mean something if the first cell was applied.
    ASSERT_EQ(button.size(), QSize(50, 20));
    button.SetImage(23, 11);
    EXPECT_EQ(button.size(), QSize(49, 20));
    EXPECT_TRUE(SameRegion(button.mask(), NonRedPixels(ProbeAtlas(), QRect(572, 419, 49, 20))));
    // Same width, other height: still re-sized.
    button.SetImage(34, 11);
    button.SetImage(28, 11);
    EXPECT_EQ(button.size(), QSize(153, 12));
}

TEST_F(ImageRgnButtonTest, OneCommandPerPressAndReleaseOnTheButton)
{
    // Runs once with parent notification off and once with it on; in both runs the parent must see
    // exactly one WM_COMMAND per click.
    for (const bool notify : {false, true}) {
        SCOPED_TRACE(notify);
        CRecordingWidget parent;
        parent.resize(200, 100);
        auto* button = new CImageRgnButton(&parent, 4711);
        button->SetImage(5, 11);
        button->move(20, 20);
        button->SetNotifyParent(notify);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        ASSERT_TRUE(ShowActive(&parent));

        // The centre of the 50x20 cell of kind 5.
        const QPoint mid(25, 10);
        QTest::mousePress(button, Qt::LeftButton, {}, mid);
        EXPECT_EQ(button->GetState(), CImageRgnButton::StatePressed);
        QTest::mouseRelease(button, Qt::LeftButton, {}, mid);
        ASSERT_EQ(parent.Of(WM_COMMAND).size(), 1);
        EXPECT_EQ(parent.Of(WM_COMMAND)[0].wParam, WPARAM(4711)); // id, notification 0
        EXPECT_EQ(clicks, 1);

        // Press, drag off, come back, release: the press was cancelled.
        QTest::mousePress(button, Qt::LeftButton, {}, mid);
        // (100, 60) lies outside the 50x20 button, so the press drops back to the normal state.
        QTest::mouseMove(button, QPoint(100, 60));
        EXPECT_EQ(button->GetState(), CImageRgnButton::StateNormal);
        QTest::mouseMove(button, mid);
        QTest::mouseRelease(button, Qt::LeftButton, {}, mid);
        EXPECT_EQ(parent.Of(WM_COMMAND).size(), 1);
        EXPECT_EQ(clicks, 1);

        // The keyboard click counts once too.
        button->setFocus();
        // A space key press adds exactly one more command, for a total of two.
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(parent.Of(WM_COMMAND).size(), 2);
    }
}

TEST_F(ImageRgnButtonTest, HoverAndFocusLooks)
{
    const CSkinAtlas& atlas = ProbeAtlas();
    QWidget parent;
    parent.resize(300, 100);
    auto* ok = new CImageRgnButton(&parent);
    ok->SetImage(5, 11);
    ok->move(10, 10);
    auto* bar = new CImageRgnButton(&parent);
    bar->SetImage(28, 11);
    bar->move(100, 10);
    ASSERT_TRUE(ShowActive(&parent));
    // State cells sit side by side, each one cell width wide; index 1 is the cell itself. For kind
    // 5 at index 3 the sample is x = 0 + 2 * 50 + 25 = 125, y = 468.
    auto cellColour = [&](const QRect& cell, int state) {
        return atlas.Pixel(cell.x() + (state - 1) * cell.width() + cell.width() / 2, cell.y() + cell.height() / 2) &
               0xFFFFFF;
    };

    // Hover shows the hot cell.
    QTest::mouseMove(ok, QPoint(25, 10));
    EXPECT_EQ(ok->GetState(), CImageRgnButton::StateHot);
    // The hot state is drawn from the cell at index 3.
    EXPECT_EQ(RenderOverGreen(ok).pixel(25, 10) & 0xFFFFFF, cellColour(ok->GetCell(), 3));
    // Moving to the parent's far corner leaves the button, which returns to normal.
    QTest::mouseMove(&parent, QPoint(290, 90));
    EXPECT_EQ(ok->GetState(), CImageRgnButton::StateNormal);

    // Focus: the hot cell and the grey rounded frame on its edge.
    bar->setFocus();
    ok->setFocus();
    ASSERT_TRUE(ok->hasFocus());
    const QImage focused = RenderOverGreen(ok);
    // The frame is checked on the middle of the top edge and of the left edge, while the centre
    // shows the hot cell.
    EXPECT_EQ(focused.pixel(25, 0) & 0xFFFFFF, ColorFromRef(kFocusFrameColor).rgb() & 0xFFFFFF);
    EXPECT_EQ(focused.pixel(0, 10) & 0xFFFFFF, ColorFromRef(kFocusFrameColor).rgb() & 0xFFFFFF);
    EXPECT_EQ(focused.pixel(25, 10) & 0xFFFFFF, cellColour(ok->GetCell(), 3));

    // Kind 28 keeps its normal look on focus and has no frame.
    bar->setFocus();
    EXPECT_EQ(ok->GetState(), CImageRgnButton::StateNormal);
    ASSERT_TRUE(bar->hasFocus());
    EXPECT_EQ(bar->GetState(), CImageRgnButton::StateNormal);
    // (76, 6) is the centre of kind 28's 153x12 cell, read from the normal cell at index 1.
    EXPECT_EQ(RenderOverGreen(bar).pixel(76, 6) & 0xFFFFFF, cellColour(bar->GetCell(), 1));
}

TEST_F(ImageRgnButtonTest, TipIsAtMostTwoHundredPixelsWide)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* button = new CImageRgnButton(&parent);
    button->SetImage(25, 11);
    ASSERT_TRUE(ShowActive(&parent));
    button->setToolTip(QStringLiteral("비밀번호를 잊으셨으면 가입할 때 등록한 질문에 답하거나 "
                                      "전자우편으로 받은 인증키를 입력하여 비밀번호를 지울 수 있습니다."));
    // A ToolTip help event is sent directly instead of waiting for a hover.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &help);
    const QStringList lines = QToolTip::text().split(u'\n');
    ASSERT_GT(lines.size(), 1);
    const QFontMetrics metrics(QToolTip::font());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), 200) << line.toStdString();
    // With spaces removed, the wrapped lines joined together equal the original tip, so wrapping
    // loses no other characters.
    EXPECT_EQ(lines.join(QString()).remove(u' '), button->toolTip().remove(u' '));
    // Hides the tip so it does not carry over into later tests.
    QToolTip::hideText();
}

TEST_F(ImageRgnButtonTest, BuddyTextIsKeptWhilePressed)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* edit = new QLineEdit(QStringLiteral("kept"), &parent);
    edit->move(0, 60);
    auto* button = new CImageRgnButton(&parent);
    button->SetImage(0, 11);
    button->SetBuddyWnd(edit);
    ASSERT_TRUE(ShowActive(&parent));
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    // The buddy's text changes while the button is held; the next mouse move is expected to put
    // back the text it had at press.
    edit->setText(QStringLiteral("changed"));
    QTest::mouseMove(button, QPoint(11, 10));
    EXPECT_EQ(edit->text(), QStringLiteral("kept"));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(11, 10));
}

TEST_F(ImageRgnButtonTest, SkinButtonItemCellsClickAndDraw)
{
    CRecordingWidget owner;
    CSkinButtonItem item(&owner);
    // With one source rectangle, the four state cells run to the right, 57 pixels apart: state n
    // starts at x = 57 * n.
    item.SetSourceRects(QRect(0, 1259, 57, 26));
    EXPECT_EQ(item.GetSourceRect(0), QRect(0, 1259, 57, 26));
    EXPECT_EQ(item.GetSourceRect(1).topLeft(), QPoint(57, 1259));
    EXPECT_EQ(item.GetSourceRect(2).topLeft(), QPoint(114, 1259));
    EXPECT_EQ(item.GetSourceRect(3).topLeft(), QPoint(171, 1259));
    item.SetState(2);
    EXPECT_EQ(item.GetSourceRect().topLeft(), QPoint(114, 1259));

    item.SetID(1);
    // Click succeeds when the item is enabled and returns 0 when disabled; only the first call
    // produces a command.
    EXPECT_NE(item.Click(10200), 0);
    item.SetEnabled(FALSE);
    EXPECT_EQ(item.Click(10200), 0);
    // The command arrives only after events are processed, so it is queued rather than delivered
    // at once.
    QCoreApplication::processEvents();
    ASSERT_EQ(owner.Of(WM_COMMAND).size(), 1);
    // wParam is the base 10200 plus the item's id 1.
    EXPECT_EQ(owner.Of(WM_COMMAND)[0].wParam, WPARAM(10201));
    EXPECT_EQ(owner.Of(WM_COMMAND)[0].lParam, 0);

    // Drawn at its rectangle from the state's cell; the background column of
    // colour 13 (no frame) first.
    item.SetState(0);
    item.SetRect(QRect(10, 5, 57, 26));
    item.SetBackground(TRUE);
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    item.Draw(&painter);
    // Also called with a null painter; the pixel checks below still hold.
    item.Draw(nullptr);
    painter.end();
    const CSkinAtlas& atlas = ProbeAtlas();
    // (38, 18) is offset (28, 13) inside the item's rectangle at (10, 5), so it must match atlas
    // pixel (28, 1272) from the normal cell.
    EXPECT_EQ(image.pixel(38, 18) & 0xFFFFFF, atlas.Pixel(28, 1259 + 13) & 0xFFFFFF);
    // A keyed corner shows the background column (x 658, y 495).
    EXPECT_EQ(image.pixel(10, 5) & 0xFFFFFF, atlas.Pixel(13 * 35 + 203, 495) & 0xFFFFFF);
}
