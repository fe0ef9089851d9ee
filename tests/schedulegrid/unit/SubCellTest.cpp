// Wrapping and drawing of one appointment item.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/gui/FontUtil.h"
#include "schedulegrid/ScheduleMath.h"
#include "schedulegrid/SubCell.h"

namespace {

QImage Drawn(CSubCell& item, const QRect& rect)
{
    QImage image(rect.right() + 10, rect.bottom() + 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    item.Draw(p, rect, Qt::gray);
    return image;
}

} // namespace

TEST(SubCellTest, WrapsPiecesAndStops)
{
    InstallKoreanFontSubstitutions();
    CSubCell item;
    item.SetSubject(QStringLiteral("a\nb"));
    item.Wrap(200);
    EXPECT_EQ(item.LineCount(), 2);
    item.SetSubject(QStringLiteral("a\r\nb"));
    EXPECT_EQ(item.Lines(), QStringList({QStringLiteral("a"), QStringLiteral("b")})); // no CR drawn

    // Widths below 12 are ignored: the last wrap stands.
    item.Wrap(11);
    EXPECT_EQ(item.LineCount(), 2);

    CSubCell longItem;
    longItem.SetSubject(QString(5000, u'가'));
    longItem.Wrap(100);
    const int height = longItem.LineCount() * longItem.LineHeight();
    EXPECT_GE(height, schedulegrid::kWrapLimit);
    EXPECT_LT(height, schedulegrid::kWrapLimit + longItem.LineHeight());

    // Glyphs wider than the width stand one per line.
    const int glyph = QFontMetrics(CSubCell::ItemFont()).horizontalAdvance(QStringLiteral("가"));
    if (glyph - 1 >= 12) {
        CSubCell narrow;
        narrow.SetSubject(QStringLiteral("가나다"));
        narrow.Wrap(glyph - 1);
        EXPECT_EQ(narrow.LineCount(), 3);
    }
}

TEST(SubCellTest, EmptyItemDrawsFrameStripeAndBodyOnly)
{
    CSubCell item;
    const QImage image = Drawn(item, QRect(QPoint(10, 10), QPoint(110, 60)));
    EXPECT_EQ(image.pixelColor(12, 20), QColor(0, 0, 255));  // stripe
    for (int y = 10; y < 57; ++y)
        for (int x = 14; x < 110; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(245, 245, 245)) << x << "," << y;
}

TEST(SubCellTest, OneSlotItemShowsOnlyItsFirstLine)
{
    InstallKoreanFontSubstitutions();
    CSubCell twoLines;
    twoLines.SetSubject(QStringLiteral("위\n아래"));
    CSubCell oneLine;
    oneLine.SetSubject(QStringLiteral("위"));
    EXPECT_EQ(Drawn(twoLines, QRect(0, 0, 200, 25)), Drawn(oneLine, QRect(0, 0, 200, 25)));
    EXPECT_NE(Drawn(twoLines, QRect(0, 0, 200, 75)), Drawn(oneLine, QRect(0, 0, 200, 75)));
}
