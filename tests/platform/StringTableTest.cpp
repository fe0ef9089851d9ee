/*
 * StringTableText returns the stored text for a known id, with inner spacing kept exactly, and an
 * empty QString for an unknown id.
 */
#include <gtest/gtest.h>

#include "platform/StringTable.h"

TEST(StringTable, KnownAndUnknownIds)
{
    EXPECT_EQ(StringTableText(IDS_10187), QStringLiteral("데이터를 추가하는 중 오류가 발생하였습니다."));
    EXPECT_EQ(StringTableText(IDS_10222), QStringLiteral("기타"));
    EXPECT_EQ(StringTableText(IDS_10190), QStringLiteral("내      용"));
    EXPECT_EQ(StringTableText(99999), QString());
}
