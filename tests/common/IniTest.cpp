/*
 * Tests the INI reader and writer and the configuration object built on it, each in a fresh folder
 * made by the fixture. Reads are checked for section and key names in any case, trimming, and
 * defaults. Writes are checked for keeping every other line and the file's line ends as they were,
 * refusing what cannot fit on one line, setting modes 0600 and 0700, and leaving the old file
 * whole when the lock, folder or file cannot be used. A last test has two helper processes write
 * to one file at once.
 */
#include "common/OstrivaneConfig.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include "FileTestUtil.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace filetest;

namespace {

class IniTest : public ::testing::Test
{
protected:
    // The ini folder is emptied before each test, so files from earlier runs cannot change what a
    // read returns.
    void SetUp() override
    {
        m_folder = FreshFolder(QStringLiteral("ini"));
        m_path = m_folder + QStringLiteral("test.ini");
    }

    QString m_folder;
    QString m_path;
};

} // namespace

TEST_F(IniTest, ConfigDefaultsWritesAndThreeCharacterReads)
{
    // XDG_DATA_HOME is set under the test folder for this test only, and the config's path is
    // compared with what GetDataFolder returns under that setting.
    ScopedEnv env("XDG_DATA_HOME", m_folder + QStringLiteral("xdg"));
    COstrivaneConfig config;
    EXPECT_EQ(config.GetPath(), GetDataFolder() + QStringLiteral("KVE.ini"));
    // Construction alone does not create the file, and each getter returns its default while the
    // file is missing.
    EXPECT_FALSE(QFile::exists(config.GetPath()));
    EXPECT_EQ(config.GetTransparentLevel(), 100);
    EXPECT_EQ(config.GetEnableTransparentLevel(), 1);
    EXPECT_EQ(config.GetDayOfTheWeek(), 1);
    EXPECT_EQ(config.GetStartWindow(), 1);

    EXPECT_TRUE(config.SetTransparentLevel(55));
    EXPECT_EQ(config.GetTransparentLevel(), 55);
    // The first write creates the file with mode 0600.
    EXPECT_EQ(Mode(config.GetPath()), 0600);

    // Only three characters of a stored value count; non-digits end a number.
    const struct
    {
        const char* stored;
        int read;
    } cases[] = {{"1000", 100}, {"1234", 123}, {"", 0}, {"7x", 7}, {"abc", 0}, {"-12", -12}};
    // Each row is written with the raw INI writer and read back through the config: "1000" reads
    // as 100 and "1234" as 123, an empty or non-numeric value as 0, and a leading minus is one of
    // the three characters.
    CIniFile ini(config.GetPath());
    for (const auto& c : cases) {
        ASSERT_TRUE(ini.SetString(QStringLiteral("Configure"), QStringLiteral("TransparentLevel"), QString::fromLatin1(c.stored)));
        EXPECT_EQ(config.GetTransparentLevel(), c.read) << c.stored;
    }
}

TEST_F(IniTest, WriteKeepsForeignContentAndFindsNamesInAnyCase)
{
    ScopedEnv env("XDG_DATA_HOME", m_folder + QStringLiteral("xdg"));
    COstrivaneConfig config;
    // The file mixes a comment, a section named in lower case and a line without =, to show what a
    // write leaves alone.
    ASSERT_TRUE(WriteAll(config.GetPath(), "; written by hand\n"
                                           "[Print]\n"
                                           "Margin = 5\n"
                                           "\n"
                                           "[configure]\n"
                                           "transparentlevel=70\n"
                                           "not a key line\n"
                                           "\n"
                                           "[Other]\n"
                                           "StartWindow=9\n"));
    EXPECT_EQ(config.GetTransparentLevel(), 70);
    EXPECT_EQ(config.GetStartWindow(), 1); // the key of another section does not count
    // An update rewrites the existing line under its lower-case name, while new keys go after the
    // section's last non-blank line, before the blank line that separates sections.
    EXPECT_TRUE(config.SetTransparentLevel(80));
    EXPECT_TRUE(config.SetDayOfTheWeek(2));
    EXPECT_TRUE(config.SetBGColor(12));
    EXPECT_EQ(ReadAll(config.GetPath()), QByteArray("; written by hand\n"
                                                    "[Print]\n"
                                                    "Margin = 5\n"
                                                    "\n"
                                                    "[configure]\n"
                                                    "transparentlevel=80\n"
                                                    "not a key line\n"
                                                    "DayOfTheWeek=2\n"
                                                    "BGColor=12\n"
                                                    "\n"
                                                    "[Other]\n"
                                                    "StartWindow=9\n"));
    // Names also match in any case through CIniFile directly, and the spaces around = in "Margin =
    // 5" are trimmed.
    EXPECT_EQ(CIniFile(config.GetPath()).GetString(QStringLiteral("print"), QStringLiteral("MARGIN")), QStringLiteral("5"));
}

TEST_F(IniTest, ProfileSemantics)
{
    // The file starts with a UTF-8 byte-order mark and uses CRLF line ends; Spaced has padding
    // around both name and value, and Raw holds quotes and a semicolon.
    ASSERT_TRUE(WriteAll(m_path, "\xEF\xBB\xBF[A]\r\nEmpty=\r\n  Spaced  =  v w  \r\nRaw=\"q\";x\r\n"));
    CIniFile ini(m_path);
    // An empty value returns an empty string, not the default, and Read reports it as present.
    EXPECT_EQ(ini.GetString("A", "Empty", "dflt"), QString());
    EXPECT_TRUE(ini.Read("A", "Empty").has_value());
    EXPECT_EQ(ini.GetString("a", "spaced", "dflt"), QStringLiteral("v w"));
    // Quotes and the semicolon stay part of the value rather than acting as quoting or a comment.
    EXPECT_EQ(ini.GetString("A", "Raw"), QStringLiteral("\"q\";x"));
    EXPECT_EQ(ini.GetString("A", "Missing", "dflt"), QStringLiteral("dflt"));
    EXPECT_EQ(ini.GetString("B", "Empty", "dflt"), QStringLiteral("dflt"));
    // A file that does not exist reads as defaults.
    EXPECT_EQ(CIniFile(m_folder + QStringLiteral("none.ini")).GetString("A", "Empty", "dflt"), QStringLiteral("dflt"));

    // Line ends and the byte-order mark stay as the file had them; a new
    // section goes to the end; a removed key is gone.
    EXPECT_TRUE(ini.SetString("b", "K", QStringLiteral("한글 값")));
    // The key is found in any case and its whole line is dropped.
    EXPECT_TRUE(ini.RemoveKey("A", "spaced"));
    EXPECT_EQ(ReadAll(m_path), QByteArray("\xEF\xBB\xBF[A]\r\nEmpty=\r\nRaw=\"q\";x\r\n[b]\r\nK=") + QStringLiteral("한글 값").toUtf8()
                                   + QByteArray("\r\n"));
    EXPECT_EQ(ini.GetString("B", "k"), QStringLiteral("한글 값"));

    // What cannot be stored on one line is refused and changes nothing.
    const QByteArray before = ReadAll(m_path);
    // A newline in the value, = in the key, ] in the section name and an empty section name are
    // each refused.
    EXPECT_FALSE(ini.SetString("A", "K", QStringLiteral("two\nlines")));
    EXPECT_FALSE(ini.SetString("A", "K=1", QStringLiteral("v")));
    EXPECT_FALSE(ini.SetString("A]", "K", QStringLiteral("v")));
    EXPECT_FALSE(ini.SetString("", "K", QStringLiteral("v")));
    EXPECT_EQ(ReadAll(m_path), before);
}

TEST_F(IniTest, FailedWriteLeavesTheOldFileWhole)
{
    ASSERT_TRUE(WriteAll(m_path, "[A]\nK=1\n"));
    CIniFile ini(m_path);

    // The lock cannot be taken: a directory stands where the lock file goes.
    ASSERT_TRUE(QDir().mkpath(m_path + QStringLiteral(".lock")));
    // SetString returns false and the file keeps its old bytes.
    EXPECT_FALSE(ini.SetString("A", "K", QStringLiteral("2")));
    EXPECT_EQ(ReadAll(m_path), QByteArray("[A]\nK=1\n"));
    ASSERT_TRUE(QDir(m_path + QStringLiteral(".lock")).removeRecursively());

    // The folder cannot be made: a file stands where it should be.
    ASSERT_TRUE(WriteAll(m_folder + QStringLiteral("plain"), "x"));
    CIniFile nested(m_folder + QStringLiteral("plain/sub.ini"));
    EXPECT_FALSE(nested.SetString("A", "K", QStringLiteral("2")));
    // The failed write left nothing to read, so the default comes back.
    EXPECT_EQ(nested.GetString("A", "K", "dflt"), QStringLiteral("dflt"));

    // The file itself is a directory: no write, and reads give defaults.
    CIniFile folderAsFile(m_folder + QStringLiteral("dir.ini"));
    ASSERT_TRUE(QDir().mkpath(folderAsFile.Path()));
    EXPECT_FALSE(folderAsFile.SetString("A", "K", QStringLiteral("2")));
    EXPECT_EQ(folderAsFile.GetString("A", "K", "dflt"), QStringLiteral("dflt"));

    // A missing folder is made (0700) on the first write.
    CIniFile fresh(m_folder + QStringLiteral("new/fresh.ini"));
    EXPECT_TRUE(fresh.SetString("A", "K", QStringLiteral("3")));
    EXPECT_EQ(Mode(m_folder + QStringLiteral("new")), 0700);
    // The new file itself gets mode 0600.
    EXPECT_EQ(Mode(fresh.Path()), 0600);
}

TEST_F(IniTest, TwoProcessesWritingAtOnceLoseNothing)
{
    // Each writer gets the ini mode, the shared file, its own key and a count of 500; both must
    // exit with 0.
    ASSERT_TRUE(RunWritersAtOnce({{"ini", m_path, "KeyA", "500"}, {"ini", m_path, "KeyB", "500"}}));
    const QByteArray text = ReadAll(m_path);
    // Each key must end at 499 and both must sit in one Configure section, in either order, so no
    // write by one process undid the other's.
    EXPECT_TRUE(text == "[Configure]\nKeyA=499\nKeyB=499\n" || text == "[Configure]\nKeyB=499\nKeyA=499\n") << text.constData();
}
