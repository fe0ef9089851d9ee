// Settings in the UserInfo table: bound names and values, stored and read
// exactly as given, and a result for every write.
#include "DocTestSupport.h"

using namespace doctest;

namespace {

class DocUserInfoTest : public DocFixture
{
protected:
    int Rows(const QString& name)
    {
        return Value(QStringLiteral("Select count(*) From UserInfo Where VariableName = ?"), {name}).toInt();
    }
};

} // namespace

TEST_F(DocUserInfoTest, ValuesAreStoredAndReadExactlyAsGiven)
{
    struct Case {
        QString name;
        QString first;
        QString second;
    };
    const Case cases[] = {
        {QStringLiteral("MergeTime"), QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("ProgramPassword"), QStringLiteral("it's"), QStringLiteral("'; drop table UserInfo; --")},
        {QStringLiteral("DefaultCalender"), QStringLiteral("\u30F4"), QStringLiteral("\u30AC\u30F4")},
        {QStringLiteral("x' or '1'='1"), QStringLiteral("a"), QStringLiteral("b")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_TRUE(m_doc->SetUserInfo(c.name, c.first));
        EXPECT_TRUE(m_doc->SetUserInfo(c.name, c.second));
        EXPECT_EQ(Rows(c.name), 1);
        EXPECT_EQ(m_doc->GetUserInfo(c.name), c.second);
        // No token form: the column holds the text itself.
        EXPECT_EQ(Value(QStringLiteral("Select Content From UserInfo Where VariableName = ?"), {c.name}), c.second);
    }
    EXPECT_EQ(Rows(QStringLiteral("SyncNoticeNotAgainMsg")), 1); // nothing else was touched
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("NoSuchSetting")), QString());
}

TEST_F(DocUserInfoTest, TheTemplateIsAtTheCurrentVersionAsText)
{
    EXPECT_EQ(m_doc->GetUserInfo(QStringLiteral("DatabaseVersion")), QStringLiteral("107"));
    EXPECT_EQ(Shell(m_dataPath, QStringLiteral("select typeof(Content) from UserInfo where VariableName='DatabaseVersion'")),
              QStringLiteral("text"));
}

TEST_F(DocUserInfoTest, FirstSyncLastsUntilASyncTimeIsStored)
{
    EXPECT_EQ(m_doc->IsFirstSync(), 1);
    // A look-alike is no sync time.
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("LastSyncTim"), QStringLiteral("x")));
    EXPECT_EQ(m_doc->IsFirstSync(), 1);
    ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("LastSyncTime[p1]"), QStringLiteral("45723.5")));
    EXPECT_EQ(m_doc->IsFirstSync(), 0);
}

TEST_F(DocUserInfoTest, AWriteThatFailsReportsFalseAndChangesNothing)
{
    FailInserts(QStringLiteral("UserInfo"));
    EXPECT_FALSE(m_doc->SetUserInfo(QStringLiteral("LastSyncVer"), QStringLiteral("2.0")));
    EXPECT_EQ(Rows(QStringLiteral("LastSyncVer")), 0);
    // An existing row is updated, which the trigger does not stop.
    EXPECT_TRUE(m_doc->SetUserInfo(QStringLiteral("DatabaseVersion"), QStringLiteral("107")));
    EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DocUserInfoTest, TheOwnCalendarIsTheDefaultUnlessAGoogleCalendarIsNamed)
{
    // Read on every call: a change on the calendar page applies at once.
    const struct {
        const char* stored;
        BOOL local;
    } cases[] = {{"TolvaranPlanner", TRUE}, {"tolvaranplanner", TRUE}, {"", TRUE}, {"me@example.com", FALSE}};
    for (const auto& c : cases) {
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("DefaultCalender"), QString::fromLatin1(c.stored)));
        EXPECT_EQ(m_doc->IsDefaultCalendarLocal(), c.local) << c.stored;
    }
}
