// The Jet forms that statements still use, turned into SQLite.
#include <gtest/gtest.h>

#include "data/JetSql.h"

namespace {

struct JetCase
{
    const char* input;
    const char* expected;
};

const JetCase kCases[] = {
    // Top n becomes a LIMIT at the very end.
    {"Select Top 40 * From Primarytask Where IsDelete = 0 Order By TaskDate DESC",
     "Select * From Primarytask Where IsDelete = 0 Order By TaskDate DESC LIMIT 40"},
    {"select top 5 p.*, g.Content From Plog p  Where x = 1 ", "select p.*, g.Content From Plog p  Where x = 1 LIMIT 5"},
    {"Select Distinct Top 3 GoalGUIDKey From GoalMiddleStep;",
     "Select Distinct GoalGUIDKey From GoalMiddleStep LIMIT 3"},
    {"  Select Top 2 * From T", "  Select * From T LIMIT 2"},
    // Delete * loses its star; leading blanks stay.
    {" Delete * From UserInfo Where VariableName Like ?", " Delete From UserInfo Where VariableName Like ?"},
    {"delete  *  from Mask", "delete  from Mask"},
    // Jet type words in a table definition.
    {"Create Table T (GUIDKey text(36),Content memo)",
     "Create Table T (GUIDKey TEXT COLLATE NOCASE,Content TEXT COLLATE NOCASE)"},
    {"Create Table Mask (GUIDKey text(255),DataType byte,N int,StartDay datetime,Body longbinary)",
     "Create Table Mask (GUIDKey TEXT COLLATE NOCASE,DataType INTEGER,N INTEGER,StartDay REAL,Body BLOB)"},
    // Statements without Jet forms, and Jet words away from the leading
    // keyword, pass unchanged.
    {"Select * From T Where Content = 'Top 5'", "Select * From T Where Content = 'Top 5'"},
    {"Select Topic From T", "Select Topic From T"},
    {"Select Top x From T", "Select Top x From T"},
    {"Delete From UserInfo Where VariableName = ?", "Delete From UserInfo Where VariableName = ?"},
    {"Insert Into T Values ('Delete * From T', 'memo')", "Insert Into T Values ('Delete * From T', 'memo')"},
    {"Update T Set Content = 'Select Top 1' Where GUIDKey = ?", "Update T Set Content = 'Select Top 1' Where GUIDKey = ?"},
    {"Create Index IX_T_GUIDKey On T (GUIDKey)", "Create Index IX_T_GUIDKey On T (GUIDKey)"},
    {"", ""},
};

TEST(JetSqlTest, TranslatesTheJetFormsAtTheLeadingKeywordOnly)
{
    for (const JetCase& c : kCases) {
        EXPECT_EQ(TranslateJetSql(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected))
            << "input: " << c.input;
    }
}

TEST(JetSqlTest, TypeWords)
{
    EXPECT_EQ(TranslateJetType(QStringLiteral("TEXT(255)")), QStringLiteral("TEXT COLLATE NOCASE"));
    EXPECT_EQ(TranslateJetType(QStringLiteral("Memo")), QStringLiteral("TEXT COLLATE NOCASE"));
    EXPECT_EQ(TranslateJetType(QStringLiteral("double")), QStringLiteral("double"));
}

} // namespace
