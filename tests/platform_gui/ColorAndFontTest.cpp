// COLORREF conversion and the resource fonts.
#include <QFontInfo>

#include <gtest/gtest.h>

#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"

// COLORREF keeps red in the low byte: 0xA3E6F9 reads as red 0xF9 = 249, green 0xE6 = 230, blue
// 0xA3 = 163, and MakeColorRef must pack the same three back into the same value.
TEST(ColorFromRef, ReadsBlueGreenRed)
{
    const struct
    {
        COLORREF ref;
        int r, g, b;
    } cases[] = {{0xA3E6F9, 249, 230, 163}, {0xE1FFFF, 255, 255, 225}, {0xB99D7F, 127, 157, 185},
                 {0x556B7D, 125, 107, 85},  {0x0000E6, 230, 0, 0},     {0xF2F2F0, 240, 242, 242}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColorFromRef(c.ref), QColor(c.r, c.g, c.b)) << std::hex << c.ref;
        EXPECT_EQ(MakeColorRef(c.r, c.g, c.b), c.ref);
    }
    // ColorFromRef ignores the top byte, so the colour stays opaque.
    EXPECT_EQ(ColorFromRef(0xFF0000FF).alpha(), 255);  // the top byte is not alpha
}

TEST(CreateResourceFont, DotumIsAKoreanFontInPixels)
{
    const QString korean = InstallKoreanFontSubstitutions();
    // InstallKoreanFontSubstitutions returns the family it chose, empty when none is installed.
    ASSERT_FALSE(korean.isEmpty()) << "no Korean font installed";
    const struct
    {
        int weight;
        QFont::Weight expected;
    } cases[] = {{300, QFont::Light}, {400, QFont::Normal}, {700, QFont::Bold}, {900, QFont::Black}};
    for (const auto& c : cases) {
        const QFont font = CreateResourceFont(10005, 12, c.weight);
        EXPECT_EQ(font.pixelSize(), 12);
        // Weights on the 100 to 900 scale map onto Qt's names, 700 to Bold and 900 to Black.
        EXPECT_EQ(font.weight(), c.expected) << c.weight;
        EXPECT_EQ(QFontInfo(font).family(), korean);
    }
    EXPECT_EQ(korean, QStringLiteral("NanumGothic"));
}

TEST(AppFont, DefaultsToDotumTwelveUntilTheApplicationSetsIt)
{
    // Relies on no earlier test having set the application font.
    EXPECT_EQ(theAppFont().pixelSize(), 12);
    EXPECT_EQ(theAppFont().weight(), QFont::Normal);
    const QFont saved = theAppFont();
    SetAppFont(CreateResourceFont(10005, 14, 700));
    EXPECT_EQ(theAppFont().pixelSize(), 14);
    // Restores the font so later tests still see the default.
    SetAppFont(saved);
}
