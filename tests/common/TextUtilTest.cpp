/*
 * Checks the text helpers: table names looked up by data type, strings loaded from the string
 * table, SQL quote escaping, and line-break and tab rewriting. It also checks conversion of
 * QString to 8-bit text, which the cases show to be UTF-8.
 */
#include <gtest/gtest.h>

#include "common/TextUtil.h"
#include "platform/StringTable.h"

TEST(TextUtil, TableNames)
{
    // Several types share the name Mask. Types between or beyond the listed ones, zero and
    // negatives all map to an empty name.
    const std::pair<int, const char*> cases[] = {
        {5000, "Primarytask"}, {5010, "Schedule"}, {5020, "Plog"},       {5055, "GoalMiddleStep"},
        {5130, "Mask"},        {5131, "Mask"},     {5132, "Mask"},       {5140, "Mask"},
        {5150, "Mask"},        {5170, "QDCalender"}, {5100, ""},         {0, ""},
        {-1, ""},              {5171, ""},
    };
    for (const auto& [dataType, table] : cases)
        EXPECT_EQ(GetTableName(dataType), QString::fromUtf8(table)) << dataType;
}

TEST(TextUtil, StringTableTexts)
{
    QString text = QStringLiteral("old");
    // LoadResString overwrites its output, and an unknown id empties it rather than keeping the
    // old value.
    LoadResString(IDS_10222, text);
    EXPECT_EQ(text, QStringLiteral("기타"));
    LoadResString(99999, text);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(GetResString(IDS_10187), QStringLiteral("데이터를 추가하는 중 오류가 발생하였습니다."));
    EXPECT_TRUE(GetResString(99999).isEmpty());
}

TEST(TextUtil, Rewrites)
{
    EXPECT_EQ(EscapeSqlQuotes(QStringLiteral("it's 'x'")), QStringLiteral("it''s ''x''"));
    // Only a CR LF pair is a line break; a lone CR or LF stays.
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("a\r\nb\r\n\r\nc\nd\re")),
              QStringLiteral("a b  c\nd\re"));
    // In \r\r\n\r only the middle pair is a break, giving \r, a space, then \r.
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("\r\r\n\r")), QStringLiteral("\r \r"));
    EXPECT_EQ(ReplaceLineBreaks(QStringLiteral("\r\nx\r\n")), QStringLiteral(" x "));
    EXPECT_EQ(ReplaceLineBreaks(QString()), QString());
    // Each tab becomes four spaces whatever its column, so the two tabs after a give eight.
    EXPECT_EQ(ExpandTabs(QStringLiteral("\ta\t\tb")), QStringLiteral("    a        b"));
}

TEST(TextUtil, AnsiTextIsUtf8AndKeepsNull)
{
    // A null QString gives a null array from WideToAnsi, while CStringToAnsi gives a non-null
    // empty array whose data still ends in a zero byte.
    EXPECT_TRUE(WideToAnsi(QString()).isNull());
    const QByteArray empty = CStringToAnsi(QString());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.constData()[0], '\0');
    EXPECT_EQ(WideToAnsi(QStringLiteral("일a")), QByteArray("\xEC\x9D\xBC" "a"));
    EXPECT_EQ(CStringToAnsi(QStringLiteral("일a")), QByteArray("\xEC\x9D\xBC" "a"));
}
