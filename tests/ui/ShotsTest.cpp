// Screenshots on the real atlas for a person to judge (TRELLANE_SHOTS=dir):
// message boxes at 100 % and 200 %, a resizable dialog at three colour
// rows, every button kind in its three states, the caption buttons.
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinContext.h"
#include "support/TestSupport.h"
#include "ui/CommonEditCtrl.h"
#include "ui/CommonStaticCtrl.h"
#include "ui/GroupBox.h"
#include "ui/ImageRgnButton.h"
#include "ui/MessageDlg.h"
#include "ui/QDDialog.h"
#include "UiTestSupport.h"

using namespace uitest;

namespace {

// Saves the widget as drawn on a screen with twice the pixel density.
void SaveShot2x(QWidget* widget, const QString& name)
{
    // Renders at device pixel ratio 2 into a canvas twice the widget size; for example, a 156 by
    // 190 widget gives a 312 by 380 image.
    QPixmap canvas(widget->size() * 2);
    canvas.setDevicePixelRatio(2);
    canvas.fill(Qt::transparent);
    widget->render(&canvas);
    // Setting the ratio back to 1 makes the label show the pixmap at its full physical size
    // instead of scaling it back down.
    canvas.setDevicePixelRatio(1);
    // SaveShot takes a widget, so the image is saved through a label sized to it.
    QLabel holder;
    holder.setPixmap(canvas);
    holder.resize(canvas.size());
    testsupport::SaveShot(&holder, name);
}

// A sheet of button cells: one row per kind, its three states side by side,
// and the caption buttons on their strips at two colour rows.
class CButtonSheet : public QWidget
{
public:
    static constexpr int kRowHeight = 26;
    // A number label of 30, three cells 153 wide with 6-pixel gaps, and a 10-pixel margin: 30 + 3
    // × 159 + 10 = 517.
    static constexpr int kColumnWidth = 30 + 3 * (153 + 6) + 10;

    CButtonSheet()
    {
        setFont(theAppFont());
        // Two columns of 22 rows, plus 80 pixels below for the two caption strips, the second of
        // which ends at 572 + 20 + 30 + 25 = 647.
        resize(2 * kColumnWidth, 22 * kRowHeight + 80);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
        for (int kind = 0; kind < CImageRgnButton::kKindCount; ++kind) {
            // Cells from colour row 11; when a kind's cell is empty, only its number is drawn.
            const QRect cell = CImageRgnButton::KindCell(kind, 11);
            // Kinds 0 to 21 fill the left column and kinds from 22 fill the right one, each column
            // starting again at the top through kind % 22.
            const int column = kind < 22 ? 0 : kColumnWidth;
            const int y = 6 + (kind % 22) * kRowHeight;
            painter.setPen(Qt::black);
            painter.drawText(QRect(column + 4, y, 24, 20), Qt::AlignVCenter, QString::number(kind));
            int x = column + 30;
            for (int state = 0; state < 3 && !cell.isEmpty(); ++state) {
                // The three states sit side by side in the atlas, one cell width apart, so state 2
                // of a 20-wide cell starts 40 pixels to the right.
                atlas.DrawCell(painter, QPoint(x, y), cell.translated(state * cell.width(), 0));
                x += cell.width() + 6;
            }
        }
        // Caption buttons at colours 11 and 12 on their own strips.
        for (int row = 0; row < 2; ++row) {
            const int ci = 11 + row;
            const QRect strip(0, 22 * kRowHeight + 20 + row * 30, 280, 25);
            // A one-pixel-wide slice of the caption strip for colour ci is stretched across the
            // 280-pixel strip.
            atlas.DrawStretched(painter, strip,
                                QRect(CSkinContext::CaptionStripX(ci), CSkinContext::kCaptionStripY, 1, 25));
            int x = 10;
            // Kinds 21, 20 and 19, each in three states, stepping 14 pixels in the atlas and 22 on
            // the sheet.
            for (int kind : {21, 20, 19})
                for (int state = 0; state < 3; ++state) {
                    atlas.DrawCell(painter, QPoint(x, strip.y() + 4),
                                   CImageRgnButton::KindCell(kind, ci).translated(state * 14, 0));
                    x += 22;
                }
        }
    }
};

class ShotsTest : public ::testing::Test
{
protected:
    // Every test draws with the program's atlas at frame colour 11, installed for the test's
    // lifetime.
    ScopedSkin skin{RealAtlas(), 11};
};

} // namespace

TEST_F(ShotsTest, MessageBoxes)
{
    struct Shot
    {
        const char* name;
        int layout;
        bool check;
        bool busy;
    } shots[] = {{"message-ok", 0, false, false},
                 {"message-okcancel-check", 1, true, false},
                 {"message-busy", 7, false, true}};
    // Each shot gets a fresh dialog, shown first, then saved at both densities.
    for (const Shot& s : shots) {
        CMessageDlg dialog;
        if (s.busy)
            dialog.SetMessageText(QStringLiteral("모바일 동기화를 진행하고 있습니다.\n잠시만 기다려주십시오."), s.layout);
        else if (s.check)
            dialog.SetMessageText(QStringLiteral("이전 버전의 데이터를 가져오시겠습니까?"), s.layout);
        else
            dialog.SetMessageText(QStringLiteral("저장했습니다."), s.layout);
        if (s.check)
            dialog.SetCheckText(10036);
        if (s.busy) {
            dialog.SetBusyAnimation();
            dialog.ShowCloseButton(0);
        }
        dialog.show();
        if (s.busy) {
            // Show a frame of the animation.
            QTest::qWait(100);
        }
        // The OK button keeps a size of 50 by 20 in each of the three layouts shot.
        EXPECT_EQ(dialog.GetOkButton()->size(), QSize(50, 20));
        testsupport::SaveShot(&dialog, QLatin1String(s.name) + QStringLiteral("-100"));
        SaveShot2x(&dialog, QLatin1String(s.name) + QStringLiteral("-200"));
    }
}

TEST_F(ShotsTest, ResizableDialogAtThreeColourRows)
{
    for (int ci : {0, 11, 22}) {
        // Declared before the dialog so that this round's skin, at colour ci, outlives it.
        ScopedSkin row(RealAtlas(), ci);
        CQDDialog dialog;
        dialog.SetTitle(QStringLiteral("주요업무 추가"));
        dialog.SetResizable(TRUE);
        dialog.SetMinTrackWidth(334);
        dialog.SetMinTrackHeight(210);
        dialog.resize(360, 240);
        auto* box = new CGroupBox(&dialog);
        box->setGeometry(12, 36, 336, 150);
        auto* label = new CCommonStaticCtrl(QStringLiteral("내용"), &dialog);
        label->setGeometry(24, 50, 60, 14);
        auto* edit = new CCommonEditCtrl(&dialog);
        edit->SetCueText(QStringLiteral("주요업무를 입력하세요"));
        edit->setGeometry(24, 68, 312, 22);
        // Three 56-pixel steps aligned to the right with a 10-pixel margin: 360 − 168 − 10 = 182,
        // so the buttons start at 182, 238 and 294.
        int x = 360 - 3 * 56 - 10;
        for (int kind : {4, 5, 6}) {
            // The dialog parents each button; their IDs are 104 to 106.
            auto* button = new CImageRgnButton(&dialog, 100 + kind);
            button->SetImage(kind, ci);
            button->move(x, 200);
            x += 56;
        }
        dialog.show();
        testsupport::SaveShot(&dialog, QStringLiteral("dialog-colour-%1").arg(ci));
        SaveShot2x(&dialog, QStringLiteral("dialog-colour-%1-200").arg(ci));
    }
}

TEST_F(ShotsTest, ButtonKindsAndCaptionButtons)
{
    CButtonSheet sheet;
    sheet.show();
    testsupport::SaveShot(&sheet, QStringLiteral("button-kinds"));
    SaveShot2x(&sheet, QStringLiteral("button-kinds-200"));
}
