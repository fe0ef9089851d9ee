/*
 * Tests CQDRegistry, a registry-style store of named values kept in a file under XDG_CONFIG_HOME.
 * Each test points that variable at a folder of its own, opens a key path and writes values. A
 * second object then reads them back, so what is checked is what reached the file. The tests cover
 * key paths and value names matched without regard to case, the file and folder modes, exact round
 * trips of awkward text, the default value kept apart from "@", hand-written unquoted entries, and
 * the error codes for an unopened object, bad names and a folder that cannot be made.
 */
#include "common/QDRegistry.h"
#include "platform/Paths.h"

#include "FileTestUtil.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

class RegistryTest : public ::testing::Test
{
protected:
    // Each test gets a new folder, so no store file written by another test is read.
    void SetUp() override { m_config = FreshFolder(QStringLiteral("registry-config")); }

    QString m_config;
};

} // namespace

TEST_F(RegistryTest, ValuesOfAKeyTheStoreDoesNotHoldYet)
{
    // The store's path follows XDG_CONFIG_HOME, so for this scope every CQDRegistry reads and
    // writes inside m_config.
    ScopedEnv env("XDG_CONFIG_HOME", m_config);
    CQDRegistry registry;
    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    QString value = QStringLiteral("stale");
    // A missing value returns false and clears the output: "stale" becomes empty, so the caller
    // never keeps an earlier value by mistake.
    EXPECT_FALSE(registry.GetString(QStringLiteral("Missing"), value));
    EXPECT_EQ(value, QString());

    // 300 non-ASCII characters check that long text is written and read back whole.
    const QString longText = QString(300, u'가');
    EXPECT_EQ(registry.SetString(QStringLiteral("Empty"), QString()), ERROR_SUCCESS);
    EXPECT_EQ(registry.SetString(QStringLiteral("Long"), longText), ERROR_SUCCESS);
    EXPECT_EQ(registry.SetString(QStringLiteral("DataPath"), QStringLiteral("/home/u/My Data/KVEData.vdb")), ERROR_SUCCESS);
    EXPECT_EQ(registry.SetInt(QStringLiteral("Left"), -40), ERROR_SUCCESS);
    // Only the user may read the store (0600) or enter its folder (0700). The folder sits directly
    // in m_config, so m_config ends with a separator.
    EXPECT_EQ(Mode(GetRegistryStorePath()), 0600);
    EXPECT_EQ(Mode(m_config + QStringLiteral("DUNMARROW")), 0700);

    // Another object (as another process would) reads them back whole.
    CQDRegistry again;
    // The key path is opened here in lower case; it matches the upper-case path written above.
    ASSERT_EQ(again.Open(QStringLiteral("software\\dunmarrow\\kv")), ERROR_SUCCESS);
    value = QStringLiteral("stale");
    EXPECT_TRUE(again.GetString(QStringLiteral("Empty"), value));
    EXPECT_EQ(value, QString());
    // "long" finds the value written as "Long": value names are matched without regard to case
    // too.
    EXPECT_TRUE(again.GetString(QStringLiteral("long"), value));
    EXPECT_EQ(value, longText);
    EXPECT_TRUE(again.GetString(QStringLiteral("DataPath"), value));
    EXPECT_EQ(value, QStringLiteral("/home/u/My Data/KVEData.vdb"));
    int left = 0;
    EXPECT_TRUE(again.GetInt(QStringLiteral("Left"), left));
    EXPECT_EQ(left, -40);
    // GetInt reports failure for a value that does not read as an integer.
    EXPECT_FALSE(again.GetInt(QStringLiteral("DataPath"), left));

    // One section per key path, named as the key.
    EXPECT_TRUE(ReadAll(GetRegistryStorePath()).startsWith("[SOFTWARE\\DUNMARROW\\KV]\n"));
}

TEST_F(RegistryTest, ValuesComeBackExactly)
{
    ScopedEnv env("XDG_CONFIG_HOME", m_config);
    // Each string has something a line-based file format could lose: blanks at the edges, tabs,
    // quotes, backslashes, line breaks, or '=', ';' and brackets.
    const QString values[] = {
        QStringLiteral("  x  "),
        QStringLiteral("a\tb\t"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("\"half"),
        QStringLiteral("C:\\dir\\n\\"),
        QStringLiteral("line\r\nbreak\n"),
        QStringLiteral(" "),
        QStringLiteral("key=value; [s]"),
    };
    {
        // The writing object is scoped so that it is gone before another object opens the same
        // key.
        CQDRegistry registry;
        ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
        for (int i = 0; i < int(std::size(values)); ++i)
            ASSERT_EQ(registry.SetString(QStringLiteral("V") + QString::number(i), values[i]), ERROR_SUCCESS);
        // The default value and a value named "@" are two entries.
        ASSERT_EQ(registry.SetString(QString(), QStringLiteral("default")), ERROR_SUCCESS);
        // The default value (empty name), "@" and "@@" are three separate entries, as the reads
        // below show.
        ASSERT_EQ(registry.SetString(QStringLiteral("@"), QStringLiteral("at")), ERROR_SUCCESS);
        ASSERT_EQ(registry.SetString(QStringLiteral("@@"), QStringLiteral("two")), ERROR_SUCCESS);
    }
    CQDRegistry again;
    ASSERT_EQ(again.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    QString value;
    for (int i = 0; i < int(std::size(values)); ++i) {
        EXPECT_TRUE(again.GetString(QStringLiteral("V") + QString::number(i), value));
        EXPECT_EQ(value, values[i]) << i;
    }
    EXPECT_TRUE(again.GetString(QString(), value));
    EXPECT_EQ(value, QStringLiteral("default"));
    EXPECT_TRUE(again.GetString(QStringLiteral("@"), value));
    EXPECT_EQ(value, QStringLiteral("at"));
    EXPECT_TRUE(again.GetString(QStringLiteral("@@"), value));
    EXPECT_EQ(value, QStringLiteral("two"));
    // Deleting "@" leaves the default value in place.
    ASSERT_EQ(again.DeleteValue(QStringLiteral("@")), ERROR_SUCCESS);
    EXPECT_TRUE(again.GetString(QString(), value));
    EXPECT_EQ(value, QStringLiteral("default"));

    // A value written by hand, unquoted, reads as it stands.
    const QByteArray store = ReadAll(GetRegistryStorePath());
    // An unquoted section with blanks around '=' and a trailing blank is added by hand; reading it
    // drops those blanks.
    ASSERT_TRUE(WriteAll(GetRegistryStorePath(), store + "[Hand]\nPlain =  some text \n"));
    CQDRegistry hand;
    ASSERT_EQ(hand.Open(QStringLiteral("Hand")), ERROR_SUCCESS);
    EXPECT_TRUE(hand.GetString(QStringLiteral("Plain"), value));
    EXPECT_EQ(value, QStringLiteral("some text"));
}

TEST_F(RegistryTest, FailuresAreReported)
{
    ScopedEnv env("XDG_CONFIG_HOME", m_config);
    CQDRegistry registry;
    QString value;
    // An object that was never opened answers ERROR_INVALID_HANDLE to a write and false to a read.
    EXPECT_EQ(registry.SetString(QStringLiteral("A"), QStringLiteral("1")), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(registry.GetString(QStringLiteral("A"), value));
    // An empty key path is refused and leaves the object closed.
    EXPECT_EQ(registry.Open(QString()), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(registry.IsOpen());

    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    // Names the store cannot hold as they are.
    for (const QString& name : {QStringLiteral("[x"), QStringLiteral("a=b"), QStringLiteral("a\nb"),
                                QStringLiteral(" lead"), QStringLiteral("trail\t")}) {
        // Each of these names (a leading bracket, '=', a line break, a leading or trailing blank)
        // is refused by set and delete with ERROR_INVALID_PARAMETER, and get does not find it.
        EXPECT_EQ(registry.SetString(name, QStringLiteral("1")), ERROR_INVALID_PARAMETER) << name.toStdString();
        EXPECT_EQ(registry.DeleteValue(name), ERROR_INVALID_PARAMETER) << name.toStdString();
        EXPECT_FALSE(registry.GetString(name, value));
    }

    // The store's folder cannot be made: a file stands where it should be.
    ASSERT_TRUE(WriteAll(m_config + QStringLiteral("DUNMARROW"), "not a folder"));
    // With a file standing where the folder should be, the write fails with some error, and the
    // value cannot be read afterwards.
    EXPECT_NE(registry.SetString(QStringLiteral("A"), QStringLiteral("1")), ERROR_SUCCESS);
    EXPECT_FALSE(registry.GetString(QStringLiteral("A"), value));
}
