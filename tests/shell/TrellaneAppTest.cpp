#include <QCoreApplication>
#include <QFileInfo>

#include "common/QDRegistry.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "shell/ShellTestSupport.h"
#include "shell/TrellaneApp.h"
#include "support/ScriptedPrompt.h"

using shelltest::CUserFolders;

namespace {

int Mode(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// An application object on the given folders with its settings key open.
struct AppCase {
    explicit AppCase(const QStringList& args = {})
        : app(args)
    {
        folders.Apply();
        app.m_registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
    }
    CUserFolders folders;
    CTrellaneApp app;
};

} // namespace

TEST(TrellaneApp, FreshFoldersGetPrivateDataFolderAndBlankFiles)
{
    AppCase c;
    ASSERT_TRUE(c.app.InitDataFolders());
    const QString data = c.folders.DataFolder();
    EXPECT_EQ(c.app.m_strDataDir, data);
    EXPECT_EQ(c.app.m_strDatabasePath, data + "KVEData.vdb");
    EXPECT_EQ(c.app.m_strFileDatabasePath, data + "KVEFile.vdb");
    EXPECT_EQ(c.app.m_strDatabaseDir, data);
    EXPECT_EQ(Mode(data), 0700);
    EXPECT_EQ(Mode(data + "KVEData.vdb"), 0600);
    EXPECT_EQ(Mode(data + "KVEFile.vdb"), 0600);
    EXPECT_GT(QFileInfo(data + "KVEData.vdb").size(), 0);
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
    EXPECT_EQ(c.app.m_strProgramDir, QCoreApplication::applicationDirPath() + '/');
}

TEST(TrellaneApp, SwitchesAreTokensIgnoringCase)
{
    AppCase c({"x", "-i", "-D", "y"});
    EXPECT_TRUE(c.app.ParseSwitch("-I"));
    EXPECT_TRUE(c.app.ParseSwitch("Y"));
    EXPECT_FALSE(c.app.ParseSwitch("-T"));
    EXPECT_TRUE(c.app.IsSkinFromFile());
    EXPECT_NE(c.app.m_pSkinBitmap, nullptr);

    ASSERT_TRUE(c.app.InitDataFolders());
    EXPECT_EQ(c.app.m_strDataDir, c.app.m_strProgramDir);
    EXPECT_EQ(c.app.m_strDatabasePath, c.app.m_strProgramDir + "KVEData.vdb");
    EXPECT_FALSE(QFileInfo::exists(c.folders.DataFolder()));

    AppCase plain({"-Tx"});
    EXPECT_FALSE(plain.app.ParseSwitch("-T"));
    EXPECT_FALSE(plain.app.IsSkinFromFile());
}

TEST(TrellaneApp, StoredLocationOfADeletedFileIsClearedOnce)
{
    AppCase c;
    ASSERT_EQ(c.app.SetRegString("DatabaseLocation", c.folders.Path("home") + "/gone.vdb"), ERROR_SUCCESS);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10585);
    ASSERT_TRUE(c.app.InitDataFolders());
    ASSERT_EQ(testsupport::Prompt().Calls().size(), 1);
    EXPECT_EQ(testsupport::Prompt().Calls()[0].layout, 0);
    QString value = "x";
    EXPECT_TRUE(c.app.GetRegString("DatabaseLocation", value));
    EXPECT_EQ(value, "");
    EXPECT_EQ(c.app.m_strDatabasePath, c.folders.DataFolder() + "KVEData.vdb");

    ASSERT_TRUE(c.app.InitDataFolders());
    EXPECT_EQ(testsupport::Prompt().Calls().size(), 1);
}

TEST(TrellaneApp, ValidGeneralLocationElsewherePlacesOnlyTheFileData)
{
    AppCase c;
    const QString elsewhere = c.folders.Path("home") + "/mine.vdb";
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/KVEData.vdb", elsewhere));
    ASSERT_EQ(c.app.SetRegString("DatabaseLocation", elsewhere), ERROR_SUCCESS);
    ASSERT_TRUE(c.app.InitDataFolders());
    EXPECT_EQ(c.app.m_strDatabasePath, elsewhere);
    EXPECT_EQ(c.app.m_strDatabaseDir, c.folders.Path("home") + '/');
    EXPECT_TRUE(QFileInfo::exists(c.folders.DataFolder() + "KVEFile.vdb"));
    EXPECT_FALSE(QFileInfo::exists(c.folders.DataFolder() + "KVEData.vdb"));
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
    QString value;
    EXPECT_TRUE(c.app.GetRegString("DatabaseLocation", value));
    EXPECT_EQ(value, elsewhere);
}

TEST(TrellaneApp, RegistryIntegersAndMessages)
{
    AppCase c;
    EXPECT_EQ(c.app.SetRegInt("StartWindow", 9), ERROR_SUCCESS);
    int value = 0;
    EXPECT_TRUE(c.app.GetRegInt("StartWindow", value));
    EXPECT_EQ(value, 9);
    c.app.SetRegString("StartWindow", "abc");
    EXPECT_TRUE(c.app.GetRegInt("StartWindow", value));
    EXPECT_EQ(value, 0);

    testsupport::Prompt().QueueAnswer(IDCANCEL, IDS_10586);
    EXPECT_EQ(c.app.ShowMessage(IDS_10586, 1), static_cast<UINT>(IDCANCEL));
    QWidget parent;
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10585);
    EXPECT_EQ(c.app.ShowMessageEx(IDS_10585, 4, &parent), static_cast<UINT>(IDOK));
    ASSERT_EQ(testsupport::Prompt().Calls().size(), 2);
    EXPECT_EQ(testsupport::Prompt().Calls()[1].parent, &parent);
    EXPECT_EQ(testsupport::Prompt().Calls()[1].layout, 4);
}

TEST(TrellaneApp, DataLocationNeedsAnAbsoluteFolder)
{
    const struct {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/data", "/h", "/x/data"},
        {"rel/data", "/h", "/h/.local/share"},
        {"", "/h/", "/h/.local/share"},
        {"", "", ""},
        {"rel", "rel", ""},
        {"/", "/", ""},
    };
    const QByteArray oldXdg = qgetenv("XDG_DATA_HOME"), oldHome = qgetenv("HOME");
    for (const auto& c : cases) {
        qputenv("XDG_DATA_HOME", c.xdg);
        qputenv("HOME", c.home);
        EXPECT_EQ(CTrellaneApp::AppDataLocation(), QString::fromUtf8(c.expected)) << c.xdg << " " << c.home;
    }
    qputenv("XDG_DATA_HOME", oldXdg);
    qputenv("HOME", oldHome);
}
