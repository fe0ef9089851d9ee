// The colour index setting and the skin context.
#include <gtest/gtest.h>

#include "common/OstrivaneConfig.h"
#include "platform/IniFile.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"

namespace {

// Writes the value as text under Configure/BGColor in the ini at the config path; a failed write
// stops only this helper, not the calling test, because a fatal gtest assertion just returns from
// the function it is in.
void StoreBGColor(const QString& value)
{
    CIniFile ini(COstrivaneConfig().GetPath());
    ASSERT_TRUE(ini.SetString(QStringLiteral("Configure"), QStringLiteral("BGColor"), value));
}

} // namespace

TEST(GetBGColorIndex, ReadsOncePerRunAndAgainOnReload)
{
    StoreBGColor(QStringLiteral("5"));
    EXPECT_EQ(GetBGColorIndex(TRUE), 5);
    StoreBGColor(QStringLiteral("7"));
    // FALSE gives back the index from the last read, so the 7 just stored stays unseen until the
    // next TRUE call rereads the file.
    EXPECT_EQ(GetBGColorIndex(FALSE), 5);
    EXPECT_EQ(GetBGColorIndex(TRUE), 7);
    EXPECT_EQ(GetBGColorIndex(FALSE), 7);
}

TEST(GetBGColorIndex, ValuesOutsideTheRowsCountAsEleven)
{
    const struct
    {
        const char* stored;
        int index;
    } cases[] = {{"0", 0}, {"22", 22}, {"23", 11}, {"50", 11}, {"-1", 11}, {"x", 0}, {" 12abc", 12},
                 {"99999999999999", 11}, {"", 0}};
    for (const auto& c : cases) {
        StoreBGColor(QString::fromLatin1(c.stored));
        EXPECT_EQ(GetBGColorIndex(TRUE), c.index) << c.stored;
    }
    CIniFile(COstrivaneConfig().GetPath()).RemoveKey(QStringLiteral("Configure"), QStringLiteral("BGColor"));
    // With the key removed, the index is 11, the same as for a value out of range.
    EXPECT_EQ(GetBGColorIndex(TRUE), 11);
}

TEST(SkinContext, ColourChoiceAndBlockArithmetic)
{
    CSkinAtlas atlas;
    CSkinContext context(&atlas);
    CSkinContext::Install(&context);
    EXPECT_EQ(&CSkinContext::Current(), &context);
    EXPECT_EQ(&CSkinContext::Current().Atlas(), &atlas);

    StoreBGColor(QStringLiteral("4"));
    GetBGColorIndex(TRUE);
    EXPECT_FALSE(context.HasFrameColorIndex());
    EXPECT_EQ(context.DialogColorIndex(), 4);
    // With no frame index set, the dialog colour follows the stored 4 while the button item colour
    // is 13; once a frame index is set, both follow it.
    EXPECT_EQ(context.ButtonItemColorIndex(), 13);
    context.SetFrameColorIndex(12);
    EXPECT_EQ(context.DialogColorIndex(), 12);
    EXPECT_EQ(context.ButtonItemColorIndex(), 12);
    context.SetFrameColorIndex(40);
    // A frame index of 40 is kept as 11, the same as GetBGColorIndex does with out-of-range
    // values.
    EXPECT_EQ(context.FrameColorIndex(), 11);
    context.ClearFrameColorIndex();
    EXPECT_EQ(context.FrameColorIndex(), -1);
    // Installing nullptr makes Current() give some context other than this one.
    CSkinContext::Install(nullptr);
    EXPECT_NE(&CSkinContext::Current(), &context);

    static_assert(CSkinContext::FrameBlockX(0) == 201 && CSkinContext::FrameBlockX(22) == 971);
    // FrameBlockX starts at 201 and steps 35 per index: 22 gives 201 + 770 = 971, and 50 is first
    // taken as 11, giving 201 + 385.
    static_assert(CSkinContext::FrameBlockX(50) == 201 + 35 * 11);
    static_assert(CSkinContext::CaptionStripX(11) == 212);
    static_assert(CSkinContext::MenuBackColumnX(13) == 13 * 35 + 203);
    static_assert(CSkinContext::BarBackColumnX(1) == 214 + 35);
    // Index 12 is the first one in the second block.
    static_assert(!CSkinContext::IsSecondBlock(11) && CSkinContext::IsSecondBlock(12));
}
