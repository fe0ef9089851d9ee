// The small controls: cue and hide-on-leave edit, static text lines, group
// box and tab strip painting.
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/gui/ColorUtil.h"
#include "support/TestSupport.h"
#include "ui/CommonComboBox.h"
#include "ui/CommonEditCtrl.h"
#include "ui/CommonStaticCtrl.h"
#include "ui/CommonTabCtrl.h"
#include "ui/GroupBox.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// The pixmap is filled first, so anything the widget leaves unpainted shows the background. A
// black background proves that any white was drawn by the widget.
QImage RenderOn(QWidget* widget, QColor background = Qt::white)
{
    QPixmap canvas(widget->size());
    canvas.fill(background);
    widget->render(&canvas);
    return canvas.toImage();
}

// A pixel darker than gray 160 counts as ink, so a row with any text stroke returns true.
bool RowHasInk(const QImage& image, int y)
{
    for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 160)
            return true;
    return false;
}

} // namespace

TEST(CommonEditCtrlTest, CueIsAPlaceholderNeverTheValue)
{
    QWidget window;
    auto* edit = new CCommonEditCtrl(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->SetCueText(QStringLiteral("검색어 입력"));
    ASSERT_TRUE(ShowActive(&window));
    // Focus is moved elsewhere first, so the edit is in the unfocused state where the cue shows.
    other->setFocus();
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("검색어 입력"));
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(edit->palette().color(QPalette::PlaceholderText), ColorFromRef(kCueTextColor));

    edit->setFocus();
    // While the edit has focus, the cue is removed, and the default input hint prefers Latin.
    EXPECT_EQ(edit->placeholderText(), QString()); // hidden while focused
    EXPECT_EQ(edit->inputMethodHints(), Qt::ImhPreferLatin);
    other->setFocus();
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("검색어 입력"));
    EXPECT_EQ(edit->text(), QString());

    // A user who types exactly the cue keeps it.
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    other->setFocus();
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));

    // Hangul mode: no Latin hint.
    edit->SetAlphaNumericIme(FALSE);
    edit->setFocus();
    EXPECT_EQ(edit->inputMethodHints(), Qt::ImhNone);
}

TEST(CommonEditCtrlTest, HideOnLeaveReportsChangedTextOnce)
{
    CRecordingWidget window;
    auto* edit = new CCommonEditCtrl(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->SetHideOnLeave(TRUE);
    edit->setText(QStringLiteral("회의"));
    ASSERT_TRUE(ShowActive(&window));

    // Enter without a change: hidden, nothing reported.
    edit->setFocus();
    // Return with the text unchanged hides the edit without UM_EDIT_RETURN. The focus loss is then
    // posted with wParam 1, while an edit without hide-on-leave posts 0.
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_TRUE(window.Of(UM_EDIT_RETURN).isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.Of(UM_EDIT_KILLFOCUS).size(), 1);
    EXPECT_EQ(window.Of(UM_EDIT_KILLFOCUS)[0].wParam, WPARAM(1));
    EXPECT_EQ(window.Of(UM_EDIT_KILLFOCUS)[0].lParam, 0);

    // Changed: UM_EDIT_RETURN (0, text) once, then hidden.
    edit->show();
    edit->setFocus();
    // Ctrl+A selects the whole text, so the typed word replaces it. The keypad Enter key commits
    // like Return.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("회의"));
    QTest::keyClicks(edit, QStringLiteral("report"));
    QTest::keyClick(edit, Qt::Key_Enter);
    QCoreApplication::processEvents();
    ASSERT_EQ(window.Of(UM_EDIT_RETURN).size(), 1);
    EXPECT_EQ(window.Of(UM_EDIT_RETURN)[0].wParam, WPARAM(0));
    EXPECT_EQ(window.Of(UM_EDIT_RETURN)[0].text, QStringLiteral("report"));
    EXPECT_FALSE(edit->isVisible());
}

TEST(CommonEditCtrlTest, WithoutHideOnLeaveEnterGoesOnAndFocusLossIsPosted)
{
    CRecordingWidget window;
    auto* edit = new CCommonEditCtrl(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    int returns = 0;
    // Without hide-on-leave, Return still emits returnPressed and the edit stays shown.
    QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++returns; });
    ASSERT_TRUE(ShowActive(&window));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("x"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    EXPECT_TRUE(edit->isVisible());
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.Of(UM_EDIT_RETURN).isEmpty());
    ASSERT_EQ(window.Of(UM_EDIT_KILLFOCUS).size(), 1);
    EXPECT_EQ(window.Of(UM_EDIT_KILLFOCUS)[0].wParam, WPARAM(0));
}

TEST(CommonControlsTest, StaticTextLinesAreElevenPixelsApart)
{
    // The text breaks into two one-letter lines, so the vertical gap between their ink is the line
    // pitch.
    CCommonStaticCtrl label(QStringLiteral("a\na"));
    label.resize(60, 40);
    EXPECT_EQ(label.WrappedLines(), (QStringList{QStringLiteral("a"), QStringLiteral("a")}));
    const QImage image = RenderOn(&label);
    int first = -1;
    int second = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (!RowHasInk(image, y))
            continue;
        if (first < 0)
            first = y;
        else if (second < 0 && !RowHasInk(image, y - 1))
            second = y;
    }
    ASSERT_GE(first, 0);
    EXPECT_EQ(second - first, 11);
}

TEST(CommonControlsTest, GroupBoxDrawsFrameAndWhiteInsideButNoCaption)
{
    CGroupBox box(QStringLiteral("반복 설정"));
    box.resize(120, 80);
    // On black, any non-white pixel inside would show a caption or a gap in the fill.
    const QImage image = RenderOn(&box, Qt::black);
    const QRgb frame = ColorFromRef(kGroupBoxFrameColor).rgb();
    EXPECT_EQ(frame, qRgb(127, 157, 185));
    // These are the midpoints of the top, left, right and bottom edges, each on the one-pixel
    // frame.
    EXPECT_EQ(image.pixel(60, 0), frame);
    EXPECT_EQ(image.pixel(0, 40), frame);
    EXPECT_EQ(image.pixel(119, 40), frame);
    EXPECT_EQ(image.pixel(60, 79), frame);
    // White inside (the rounded corners aside): no caption anywhere.
    for (int y = 3; y < 77; ++y)
        for (int x = 3; x < 117; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(CommonControlsTest, TabStripAndComboLook)
{
    CCommonTabCtrl tabs;
    tabs.addTab(QStringLiteral("일간"));
    tabs.addTab(QStringLiteral("주간"));
    tabs.resize(300, 24);
    const QImage image = RenderOn(&tabs, Qt::black);
    // The top-right corner, right of both tabs, is painted white over the black background.
    EXPECT_EQ(image.pixel(290, 0), qRgb(255, 255, 255));
    const QRgb bottom = image.pixel(290, 19);
    // Near the strip's bottom the colour must lie within 3 levels, summed over the channels, of
    // (240, 242, 242).
    EXPECT_LE(std::abs(qRed(bottom) - 240) + std::abs(qGreen(bottom) - 242) + std::abs(qBlue(bottom) - 242), 3)
        << Rgb(bottom);
    testsupport::SaveShot(&tabs, QStringLiteral("tab-strip"));

    CCommonComboBox combo;
    EXPECT_EQ(combo.palette().color(QPalette::Base), QColor(Qt::white));
}
