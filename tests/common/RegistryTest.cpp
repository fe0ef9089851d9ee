#include "common/QDRegistry.h"
#include "platform/Paths.h"

#include "FileTestUtil.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { m_config = FreshFolder(QStringLiteral("registry-config")); }

    QString m_config;
};

} // namespace

TEST_F(RegistryTest, ValuesOfAKeyTheStoreDoesNotHoldYet)
{
    ScopedEnv env("XDG_CONFIG_HOME", m_config);
    CQDRegistry registry;
    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    QString value = QStringLiteral("stale");
    EXPECT_FALSE(registry.GetString(QStringLiteral("Missing"), value));
    EXPECT_EQ(value, QString());

    const QString longText = QString(300, u'가');
    EXPECT_EQ(registry.SetString(QStringLiteral("Empty"), QString()), ERROR_SUCCESS);
    EXPECT_EQ(registry.SetString(QStringLiteral("Long"), longText), ERROR_SUCCESS);
    EXPECT_EQ(registry.SetString(QStringLiteral("DataPath"), QStringLiteral("/home/u/My Data/KVEData.vdb")), ERROR_SUCCESS);
    EXPECT_EQ(registry.SetInt(QStringLiteral("Left"), -40), ERROR_SUCCESS);
    EXPECT_EQ(Mode(GetRegistryStorePath()), 0600);
    EXPECT_EQ(Mode(m_config + QStringLiteral("DUNMARROW")), 0700);

    // Another object (as another process would) reads them back whole.
    CQDRegistry again;
    ASSERT_EQ(again.Open(QStringLiteral("software\\dunmarrow\\kv")), ERROR_SUCCESS);
    value = QStringLiteral("stale");
    EXPECT_TRUE(again.GetString(QStringLiteral("Empty"), value));
    EXPECT_EQ(value, QString());
    EXPECT_TRUE(again.GetString(QStringLiteral("long"), value));
    EXPECT_EQ(value, longText);
    EXPECT_TRUE(again.GetString(QStringLiteral("DataPath"), value));
    EXPECT_EQ(value, QStringLiteral("/home/u/My Data/KVEData.vdb"));
    int left = 0;
    EXPECT_TRUE(again.GetInt(QStringLiteral("Left"), left));
    EXPECT_EQ(left, -40);
    EXPECT_FALSE(again.GetInt(QStringLiteral("DataPath"), left));

    // One section per key path, named as the key.
    EXPECT_TRUE(ReadAll(GetRegistryStorePath()).startsWith("[SOFTWARE\\DUNMARROW\\KV]\n"));
}

TEST_F(RegistryTest, FailuresAreReported)
{
    ScopedEnv env("XDG_CONFIG_HOME", m_config);
    CQDRegistry registry;
    QString value;
    EXPECT_EQ(registry.SetString(QStringLiteral("A"), QStringLiteral("1")), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(registry.GetString(QStringLiteral("A"), value));
    EXPECT_EQ(registry.Open(QString()), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(registry.IsOpen());

    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    EXPECT_EQ(registry.SetString(QStringLiteral("A"), QStringLiteral("a\r\nb")), ERROR_INVALID_PARAMETER);

    // The store's folder cannot be made: a file stands where it should be.
    ASSERT_TRUE(WriteAll(m_config + QStringLiteral("DUNMARROW"), "not a folder"));
    EXPECT_NE(registry.SetString(QStringLiteral("A"), QStringLiteral("1")), ERROR_SUCCESS);
    EXPECT_FALSE(registry.GetString(QStringLiteral("A"), value));
}
