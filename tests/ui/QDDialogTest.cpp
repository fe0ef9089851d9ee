// The skinned dialog base: caption buttons, painting, colour change, drag
// and double-click, and the placement kept in the settings key.
#include <QTest>

#include <gtest/gtest.h>

#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FrameUtil.h"
#include "platform/gui/ScreenList.h"
#include "support/TestSupport.h"
#include "ui/ImageRgnButton.h"
#include "ui/QDDialog.h"
#include "FakeDocServices.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// Records one call to the frameless drag observer: the window, and whether it moves or resizes
// from a corner.
struct DragCall
{
    QWidget* window;
    FramelessDrag action;
};

class QDDialogTest : public ::testing::Test
{
protected:
    // Sets up a single 1280 by 1024 screen whose work area stops 24 pixels short of the bottom.
    // Restored rectangles are pushed back inside that 1280 by 1000 area.
    QDDialogTest()
    {
        screens.SetSingle(QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1000));
        CScreenList::Install(&screens);
        // Appends each drag request, so tests can assert the exact sequence of actions.
        SetFramelessDragObserver([this](QWidget* window, FramelessDrag action) {
            drags.append({window, action});
            return true; // record only
        });
    }
    ~QDDialogTest() override
    {
        // Clears the observer before the fixture goes away, because the lambda captures this.
        SetFramelessDragObserver(nullptr);
        CScreenList::Install(nullptr);
    }

    // A dialog as the dialogs of the program set themselves up.
    std::unique_ptr<CQDDialog> Make(BOOL useSkin, BOOL resizable, QSize minimum = QSize(0, 0),
                                    const QString& key = QString(), QSize size = QSize(300, 200))
    {
        auto dialog = std::make_unique<CQDDialog>(&owner);
        dialog->SetUseSkin(useSkin);
        dialog->SetResizable(resizable);
        dialog->SetMinTrackWidth(minimum.width());
        dialog->SetMinTrackHeight(minimum.height());
        dialog->SetPlacementKey(key);
        dialog->SetTitle(QStringLiteral("일정 추가"));
        dialog->resize(size);
        return dialog;
    }

    // Members are built in declaration order, so the skin exists before the screens and the
    // document services. doc is the installed document services whose values and written lists the
    // placement tests read.
    ScopedSkin skin{ProbeAtlas(), 11};
    CFakeScreenList screens;
    QWidget owner;
    CFakeDocServices doc;
    QList<DragCall> drags;
};

} // namespace

TEST_F(QDDialogTest, CaptionButtonsByKind)
{
    struct Case
    {
        BOOL useSkin, resizable;
        bool close, maximize;
    } cases[] = {{TRUE, FALSE, true, false}, {TRUE, TRUE, true, true}, {FALSE, TRUE, false, false},
                 {FALSE, FALSE, false, false}};
    // Only skinned dialogs get a close button, and only skinned resizable ones get a maximize
    // button.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.useSkin << c.resizable);
        auto dialog = Make(c.useSkin, c.resizable, QSize(200, 150));
        dialog->show();
        const int w = dialog->width();
        EXPECT_EQ(dialog->GetCloseButton() != nullptr, c.close);
        EXPECT_EQ(dialog->GetMaximizeButton() != nullptr, c.maximize);
        if (c.close) {
            // Caption buttons are 14 pixels square, 4 pixels down and 19 pixels apart from the
            // right edge. On a 300-wide dialog, close starts at 281 and maximize at 262.
            EXPECT_EQ(dialog->GetCloseButton()->geometry(), QRect(w - 19, 4, 14, 14));
            EXPECT_EQ(dialog->GetCloseButton()->GetCell(), QRect(0, 148, 14, 14));
        }
        if (c.maximize) {
            EXPECT_EQ(dialog->GetMaximizeButton()->geometry(), QRect(w - 38, 4, 14, 14));
            // The title ends 5 pixels before the leftmost caption button.
            EXPECT_EQ(dialog->TitleRect(), QRect(33, 6, w - 38 - 5 - 33, 12));
        } else if (c.close) {
            // Without maximize, the title reaches to 5 pixels before the close button, which is
            // 300 - 19 - 5 - 33 = 243 wide at width 300.
            EXPECT_EQ(dialog->TitleRect(), QRect(33, 6, w - 19 - 5 - 33, 12));
        }
        // Resizing re-places them.
        dialog->resize(w + 40, dialog->height());
        if (c.close) {
            // The close button follows the right edge: 40 pixels wider means 40 pixels further
            // right.
            EXPECT_EQ(dialog->GetCloseButton()->x(), w + 40 - 19);
        }
    }
}

TEST_F(QDDialogTest, MaximiseRestoreAndColourChange)
{
    auto dialog = Make(TRUE, TRUE, QSize(200, 150));
    dialog->show();
    EXPECT_EQ(SendMessage(dialog->GetMaximizeButton(), WM_COMMAND, 0), 0); // buttons handle nothing
    dialog->GetMaximizeButton()->click();
    EXPECT_TRUE(dialog->isMaximized());
    ASSERT_NE(dialog->GetRestoreButton(), nullptr);
    // Maximizing swaps the maximize button for a restore button at the same x, w - 38, drawn from
    // a different atlas cell.
    EXPECT_TRUE(dialog->GetRestoreButton()->isVisible());
    EXPECT_FALSE(dialog->GetMaximizeButton()->isVisible());
    EXPECT_EQ(dialog->GetRestoreButton()->x(), dialog->width() - 38);
    EXPECT_EQ(dialog->GetRestoreButton()->GetCell(), QRect(0, 163, 14, 14));
    dialog->GetRestoreButton()->click();
    EXPECT_FALSE(dialog->isMaximized());
    EXPECT_TRUE(dialog->GetMaximizeButton()->isVisible());

    // The colour change returns 1, stores index 12 and moves both caption buttons to other atlas
    // cells, for example close from y 148 to y 208.
    EXPECT_EQ(SendMessage(dialog.get(), UM_BGCOLOR_CHANGED, 12), 1);
    EXPECT_EQ(dialog->GetColorIndex(), 12);
    EXPECT_EQ(dialog->GetCloseButton()->GetCell(), QRect(0, 208, 14, 14));
    EXPECT_EQ(dialog->GetMaximizeButton()->GetCell(), QRect(0, 193, 14, 14));

    // The close button ends the dialog with IDCANCEL.
    dialog->GetCloseButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDCANCEL);
}

TEST_F(QDDialogTest, PaintsStripFrameAndWhiteClient)
{
    // Covers three colour rows of the probe atlas, each with its own skin scope and a fresh
    // dialog.
    for (int ci : {0, 11, 22}) {
        SCOPED_TRACE(ci);
        ScopedSkin row(ProbeAtlas(), ci);
        auto dialog = Make(TRUE, TRUE, QSize(200, 150), QString(), QSize(320, 220));
        dialog->show();
        EXPECT_EQ(dialog->GetColorIndex(), ci);
        const QImage image = dialog->grab().toImage();
        const int w = image.width();
        const int h = image.height();
        const QRgb frame = ColorFromRef(kDialogFrameColor).rgb();
        // The strip's middle at y 21 takes its colour from atlas column 201 plus the colour index
        // on row 671, compared without alpha.
        EXPECT_EQ(image.pixel(w / 2, 21) & 0xFFFFFF, ProbeAtlas().Pixel(201 + ci, 671) & 0xFFFFFF);
        for (QPoint p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
            EXPECT_EQ(image.pixel(p), frame) << p.x() << "," << p.y() << " " << Rgb(image.pixel(p));
        // y 40 lies below the strip, in the white client area.
        EXPECT_EQ(image.pixel(w / 2, 40), qRgb(255, 255, 255));
        testsupport::SaveShot(dialog.get(), QStringLiteral("probe-dialog-%1").arg(ci));
    }
    // Without the skin: white, no strip, no frame.
    auto plain = Make(FALSE, FALSE);
    plain->show();
    const QImage image = plain->grab().toImage();
    // Both the strip row and the left edge are white here.
    EXPECT_EQ(image.pixel(150, 10), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(0, 100), qRgb(255, 255, 255));
}

TEST_F(QDDialogTest, StripDragsCornerResizesDoubleClickToggles)
{
    auto dialog = Make(TRUE, TRUE, QSize(200, 150));
    ASSERT_TRUE(ShowActive(dialog.get()));
    // A press in the strip at y 10 reports Move, and one 5 pixels inside the bottom-right corner
    // reports ResizeBottomRight. A client press reports nothing, so exactly two calls arrive.
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(dialog->width() - 5, dialog->height() - 5));
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(dialog->width() - 5, dialog->height() - 5));
    QTest::mousePress(dialog.get(), Qt::LeftButton, {}, QPoint(100, 100)); // client: nothing
    QTest::mouseRelease(dialog.get(), Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_GE(drags.size(), 2);
    EXPECT_EQ(drags[0].window, dialog.get());
    EXPECT_EQ(drags[0].action, FramelessDrag::Move);
    EXPECT_EQ(drags[1].action, FramelessDrag::ResizeBottomRight);
    EXPECT_EQ(drags.size(), 2);

    // Each double-click on the strip toggles the maximized state.
    QTest::mouseDClick(dialog.get(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(dialog->isMaximized());
    QTest::mouseDClick(dialog.get(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_FALSE(dialog->isMaximized());
    // The strip's left end confirms the dialog.
    QTest::mouseDClick(dialog.get(), Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDOK);

    // Without the skin the top band is client area.
    drags.clear();
    auto plain = Make(FALSE, FALSE);
    ASSERT_TRUE(ShowActive(plain.get()));
    QTest::mousePress(plain.get(), Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseRelease(plain.get(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(drags.isEmpty());
}

TEST_F(QDDialogTest, ZoomedSaveKeepsTheNormalRectangle)
{
    // Placement is saved as Top, Left, Bottom and Right, with bottom = top + height and right =
    // left + width. So 100, 120, 400, 300 gives Bottom 420 and Right 500, along with IsZoomed 0.
    const QRect normal(100, 120, 400, 300);
    {
        auto first = Make(TRUE, TRUE, QSize(334, 210), QStringLiteral("AddMainTask"));
        first->show();
        first->setGeometry(normal);
        first->accept();
        EXPECT_EQ(doc.values.value(QStringLiteral("AddMainTaskIsZoomed")), QStringLiteral("0"));
        EXPECT_EQ(doc.values.value(QStringLiteral("AddMainTaskTop")), QStringLiteral("120"));
        EXPECT_EQ(doc.values.value(QStringLiteral("AddMainTaskLeft")), QStringLiteral("100"));
        EXPECT_EQ(doc.values.value(QStringLiteral("AddMainTaskBottom")), QStringLiteral("420"));
        EXPECT_EQ(doc.values.value(QStringLiteral("AddMainTaskRight")), QStringLiteral("500"));
    }
    {
        // A normal dialog's save and restore keep its geometry.
        auto second = Make(TRUE, TRUE, QSize(334, 210), QStringLiteral("AddMainTask"));
        second->show();
        EXPECT_EQ(second->geometry(), normal);
        // Accepting while maximized writes only IsZoomed, so the stored rectangle stays the normal
        // one.
        second->GetMaximizeButton()->click();
        ASSERT_TRUE(second->isMaximized());
        doc.written.clear();
        second->accept();
        EXPECT_EQ(doc.written, QStringList{QStringLiteral("AddMainTaskIsZoomed")});
        EXPECT_EQ(doc.values.value(QStringLiteral("AddMainTaskIsZoomed")), QStringLiteral("1"));
    }
    auto third = Make(TRUE, TRUE, QSize(334, 210), QStringLiteral("AddMainTask"));
    third->show();
    // The third dialog opens maximized, and showNormal returns it to the saved normal rectangle.
    EXPECT_TRUE(third->isMaximized());
    third->showNormal();
    EXPECT_EQ(third->geometry(), normal);
}

TEST_F(QDDialogTest, FixedSizeDialogRestoresOnlyItsPosition)
{
    // A non-resizable dialog saves no Bottom or Right. The second dialog therefore keeps its own
    // 250 by 150 size and takes only the saved position.
    auto first = Make(TRUE, FALSE, QSize(0, 0), QStringLiteral("Fixed"), QSize(300, 200));
    first->show();
    first->move(210, 220);
    first->accept();
    EXPECT_FALSE(doc.values.contains(QStringLiteral("FixedBottom")));
    EXPECT_FALSE(doc.values.contains(QStringLiteral("FixedRight")));
    auto second = Make(TRUE, FALSE, QSize(0, 0), QStringLiteral("Fixed"), QSize(250, 150));
    second->show();
    EXPECT_EQ(second->geometry(), QRect(210, 220, 250, 150));
}

TEST_F(QDDialogTest, WhatIsNotSavedOrRestored)
{
    // Cancel, Escape and the close button save nothing.
    for (int way = 0; way < 3; ++way) {
        auto dialog = Make(TRUE, TRUE, QSize(200, 150), QStringLiteral("AddPlog"));
        ASSERT_TRUE(ShowActive(dialog.get()));
        if (way == 0)
            dialog->reject();
        else if (way == 1)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->GetCloseButton()->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), IDCANCEL);
    }
    // None of the three ways of closing wrote any key.
    EXPECT_TRUE(doc.written.isEmpty());

    // No document: nothing saved.
    IDocServices::Install(nullptr);
    auto orphan = Make(TRUE, TRUE, QSize(200, 150), QStringLiteral("AddPlog"));
    orphan->show();
    orphan->accept();
    // doc is reinstalled so that the remaining steps use it again.
    IDocServices::Install(&doc);
    EXPECT_TRUE(doc.written.isEmpty());

    // Stored values that restore nothing or only part.
    struct Case
    {
        QMap<QString, QString> values;
        BOOL useSkin;
        QRect expected;
    } cases[] = {
        {{{"KTop", ""}, {"KLeft", "50"}, {"KBottom", "300"}, {"KRight", "450"}}, TRUE, QRect(20, 30, 300, 200)},
        {{{"KTop", "x"}, {"KLeft", "50"}, {"KBottom", "300"}, {"KRight", "450"}}, TRUE, QRect(50, 0, 400, 300)},
        {{{"KTop", "10"}, {"KLeft", "50"}, {"KBottom", "100"}, {"KRight", "450"}}, TRUE, QRect(20, 30, 300, 200)},
        {{{"KTop", "5000"}, {"KLeft", "5000"}, {"KBottom", "5300"}, {"KRight", "5400"}}, TRUE,
         QRect(880, 700, 400, 300)},
        {{{"KTop", "10"}, {"KLeft", "50"}, {"KBottom", "300"}, {"KRight", "450"}}, FALSE, QRect(20, 30, 300, 200)},
    };
    // An empty Top restores nothing. A non-numeric Top reads as 0, giving 50,0 with height 300. A
    // rectangle 90 high, under the 150 minimum, is ignored. One at 5000 keeps its 400 by 300 size
    // but moves to 1280 - 400 = 880 and 1000 - 300 = 700. An unskinned dialog restores nothing.
    for (const Case& c : cases) {
        doc.values = c.values;
        auto dialog = Make(c.useSkin, TRUE, QSize(200, 150), QStringLiteral("K"));
        // The dialog is moved before show, so a case that restores nothing shows up as keeping
        // 20,30 and 300 by 200.
        dialog->move(20, 30);
        dialog->show();
        EXPECT_EQ(dialog->geometry(), c.expected) << c.values.value("KTop").toStdString();
    }

    // Two screens: a rectangle on neither is not applied.
    screens.SetMonitors({{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1000), true},
                         {QRect(1280, 0, 1280, 1024), QRect(1280, 0, 1280, 1000), false}});
    // With two screens, the same off-screen rectangle is dropped rather than pulled into the work
    // area.
    doc.values = {{"KTop", "5000"}, {"KLeft", "5000"}, {"KBottom", "5300"}, {"KRight", "5400"}};
    auto off = Make(TRUE, TRUE, QSize(200, 150), QStringLiteral("K"));
    off->move(20, 30);
    off->show();
    EXPECT_EQ(off->geometry(), QRect(20, 30, 300, 200));
}

TEST_F(QDDialogTest, FailedWriteStillCloses)
{
    // Every write fails, yet accept still closes with IDOK, and the writes were still attempted.
    doc.failWrites = true;
    auto dialog = Make(TRUE, TRUE, QSize(200, 150), QStringLiteral("AddGoal"));
    dialog->show();
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_FALSE(doc.written.isEmpty());
}

TEST_F(QDDialogTest, EnterRunsOkOrTheFocusedButton)
{
    auto dialog = Make(TRUE, FALSE);
    ASSERT_TRUE(ShowActive(dialog.get()));
    // Return with no other button focused accepts the dialog with IDOK.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), IDOK);
}
