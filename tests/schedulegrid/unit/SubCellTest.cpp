// Wrapping and drawing of one appointment item.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/gui/FontUtil.h"
#include "support/DrawnText.h"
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

// Subjects are never cut without a mark: one line ends in an ellipsis, and
// wrapped lines break between words, inside one only when it alone is wider.
TEST(SubCellTest, SubjectsBreakBetweenWordsAndOneLineEndsInAnEllipsis)
{
    InstallKoreanFontSubstitutions();
    const QFontMetrics metrics(CSubCell::ItemFont());
    const struct {
        const char* subject;
        const char* fits;  // the text area is as wide as this text
        int height;        // 25: one slot, one line
        const char* lines; // drawn, '|' between lines; '~' any tail before the ellipsis
    } cases[] = {
        {"주간 보고 Weekly report", "주간 보고 Wee", 25, "주간 보고~…"},
        {"Shopping list", "Shopping li", 75, "Shopping|list"},
        {"9시 보고", "9시 보", 75, "9시|보고"},
        {"Supercalifragilistic", "Supercali", 75, "~"},
        {"회의 준비 자료 정리 후 공유하고 보고서 작성", "회의 준비 자료", 50, "~…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subject);
        CSubCell item;
        item.SetSubject(QString::fromUtf8(c.subject));
        const int width = metrics.horizontalAdvance(QString::fromUtf8(c.fits)) + 12;
        const QRect rect(0, 0, width, c.height);
        const QStringList drawn = testsupport::CDrawnTextDevice::TextsOf(
            QSize(width + 10, c.height + 10), [&](QPainter& p) { item.Draw(p, rect, Qt::gray); });
        const QString expected = QString::fromUtf8(c.lines);
        ASSERT_FALSE(drawn.isEmpty());
        // Every drawn line fits the text area (the item less 8 and 4 + 4).
        for (const QString& line : drawn)
            EXPECT_LE(metrics.horizontalAdvance(line), width - 12) << line.toStdString();
        if (expected == u'~') {
            // A word wider than the line is broken, and only then.
            EXPECT_GT(drawn.size(), 1);
            EXPECT_EQ(drawn.join(QString()), QString::fromUtf8(c.subject));
        } else if (expected.contains(u'~')) {
            const QString head = expected.section(u'~', 0, 0);
            const QString tail = expected.section(u'~', 1);
            EXPECT_TRUE(drawn.last().endsWith(tail)) << drawn.join(u'|').toStdString();
            EXPECT_TRUE(drawn.first().startsWith(head)) << drawn.join(u'|').toStdString();
        } else {
            EXPECT_EQ(drawn.join(u'|'), expected);
        }
    }
}
