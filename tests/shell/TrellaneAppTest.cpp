#include <csignal>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <sys/mount.h>

#include "common/QDRegistry.h"
#include "data/MainTask.h"
#include "data/TrellaneDoc.h"
#include "platform/ClaimRecord.h"
#include "platform/DataFolderLock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "ui/ShellHooks.h"
#include "ui/UiTestSupport.h"
#include "platform/StringTable.h"
#include "shell/ShellTestSupport.h"
#include "shell/TrellaneApp.h"
#include "support/DamagedFile.h"
#include "support/ExclusiveHold.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "platform/gui/WindowUtil.h"

using shelltest::CountIn;
using shelltest::CUserFolders;
using shelltest::WriteDataWithRecords;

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

namespace {

// What a whole start of the application needs here: one screen, a tray,
// and the password check answered.
struct StartScope {
    StartScope()
    {
        screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        CScreenList::Install(&screens);
        ShellHooks() = CShellHooks{};
        ShellHooks().trayAvailable = [] { return true; };
        ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
    }
    ~StartScope()
    {
        ShellHooks() = CShellHooks{};
        CScreenList::Install(nullptr);
    }
    CFakeScreenList screens;
};

// The data folder of a case's own folders, made, with the folders applied
// and the prompt's earlier calls forgotten.
QString FreshDataFolder(const CUserFolders& folders)
{
    testsupport::Prompt().Reset();
    folders.Apply();
    const QString data = folders.DataFolder();
    EXPECT_TRUE(QDir().mkpath(data));
    return data;
}

// One start of the program on the folders applied, ended at once by the
// tray menu's quit; or, with meanwhile, that run once the program runs,
// which is to end it.
void StartAndQuit(const std::function<void()>& meanwhile = {})
{
    CTrellaneApp app({});
    ASSERT_TRUE(app.InitInstance());
    auto* frame = qobject_cast<CTrellaneFrame*>(app.MainWindow());
    ASSERT_TRUE(frame);
    // The quit ends the application's event loop, as in the program;
    // asked outside a running loop it would end the next one at once.
    QTimer::singleShot(0, frame, [frame, meanwhile] {
        if (meanwhile)
            meanwhile();
        else
            SendMessage(frame, WM_COMMAND, ID_TRAY_EXIT);
    });
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    app.ExitInstance(0);
}

} // namespace

// The data folder on a small file system of the test's own (ctest entry
// shell_full_folder): a close that cannot make its backup on the full disk
// is told at the next start, the previous backup kept; a start on the full
// disk names the disk and its folder, not another planner; a start on the
// folder mounted read-only says once that nothing can be saved.
TEST(TrellaneApp, InItsOwnMountNamespaceAFullOrReadOnlyDataDiskIsToldAtTheStart)
{
    if (!testsupport::InOwnMountNamespace())
        GTEST_SKIP() << "runs in a mount namespace of its own (ctest entry shell_full_folder)";
    StartScope scope;
    CUserFolders folders;
    const QString data = FreshDataFolder(folders);
    const QByteArray mountPoint = QFile::encodeName(data);
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=8m"), 0) << strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    const auto fill = [&] {
        QFile filler(data + "filler");
        if (!filler.open(QIODevice::Append))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        return true;
    };
    const auto messages = [] {
        QList<int> ids;
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
            ids << call.id;
        return ids;
    };
    const auto detailOf = [](int id) {
        for (const CScriptedPrompt::Call& call : testsupport::Prompt().Calls())
            if (call.id == id)
                return call.text;
        return QString();
    };
    // A first run leaves the data and its backup.
    StartAndQuit();
    const QString backup = data + "KVEBack.bvdb";
    ASSERT_TRUE(QFileInfo(backup).isFile());
    const QByteArray backupBefore = [&] {
        QFile file(backup);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    // The disk fills while the planner runs: its close cannot make the
    // backup. A user who quits is told there, and not again at the next start.
    testsupport::Prompt().Reset();
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19098);
    StartAndQuit([&] {
        EXPECT_TRUE(fill());
        SendMessage(GetMainWindow(), WM_COMMAND, ID_TRAY_EXIT);
    });
    EXPECT_EQ(messages(), QList<int>{IDS_19098});
    QFile kept(backup);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), backupBefore);
    kept.close();
    ASSERT_TRUE(QFile::remove(data + "filler"));
    testsupport::Prompt().Reset();
    StartAndQuit();
    EXPECT_EQ(messages(), QList<int>{});
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray backupNow = kept.readAll();
    kept.close();

    // A close at the session's end, where nobody is there to be told: the
    // next start tells.
    testsupport::Prompt().Reset();
    StartAndQuit([&] {
        EXPECT_TRUE(fill());
        ::raise(SIGTERM);
    });
    EXPECT_EQ(messages(), QList<int>{});
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), backupNow);
    kept.close();

    // A start on the full disk (what the close gave back filled too): the
    // disk is named by the data folder.
    ASSERT_TRUE(fill());
    testsupport::Prompt().Reset();
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19084);
    {
        CTrellaneApp app({});
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance(0);
    }
    EXPECT_EQ(messages(), QList<int>{IDS_19084});
    EXPECT_EQ(detailOf(IDS_19084), QDir::cleanPath(data));

    // Room again: the start says the last close made no backup, once.
    ASSERT_TRUE(QFile::remove(data + "filler"));
    testsupport::Prompt().Reset();
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19086);
    StartAndQuit();
    EXPECT_EQ(messages(), QList<int>{IDS_19086});
    EXPECT_EQ(detailOf(IDS_19086), backup);
    testsupport::Prompt().Reset();
    StartAndQuit();
    EXPECT_EQ(messages(), QList<int>{});

    // The folder read-only: the start says so once, and the planner runs;
    // its close says that it could make no backup there either.
    ASSERT_EQ(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << strerror(errno);
    testsupport::Prompt().Reset();
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19085);
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19098);
    StartAndQuit();
    EXPECT_EQ(messages(), (QList<int>{IDS_19085, IDS_19098}));
    EXPECT_EQ(detailOf(IDS_19085), QDir::cleanPath(data));
}

// The settings folder on a small file system of the test's own, full at the
// close (ctest entry shell_full_folder): the window's place is not stored,
// which the log says with its cause, and the registry file keeps every byte,
// so the next start opens the data where the user keeps it.
TEST(TrellaneApp, InItsOwnMountNamespaceAFullSettingsDiskAtTheCloseKeepsTheDataPlace)
{
    if (!testsupport::InOwnMountNamespace())
        GTEST_SKIP() << "runs in a mount namespace of its own (ctest entry shell_full_folder)";
    StartScope scope;
    CUserFolders folders;
    const QString data = FreshDataFolder(folders);
    const QString registry = GetRegistryStorePath();
    const QString settings = QFileInfo(registry).absolutePath();
    ASSERT_TRUE(QDir().mkpath(settings));
    const QByteArray mountPoint = QFile::encodeName(settings);
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m"), 0) << strerror(errno);
    const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
    // The user's data lives in a folder of its own.
    const QString own = folders.Path("home") + "/Planner/";
    ASSERT_TRUE(QDir().mkpath(own));
    for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
        ASSERT_FALSE(shelltest::CopyTemplate(name, own).isEmpty());
    {
        CQDRegistry reg;
        ASSERT_EQ(reg.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
        ASSERT_EQ(reg.SetString("DatabaseLocation", own + "KVEData.vdb"), ERROR_SUCCESS);
        ASSERT_EQ(reg.SetString("FileDatabaseLocation", own + "KVEFile.vdb"), ERROR_SUCCESS);
    }
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QByteArray before;
    const qsizetype logStart = shelltest::ProcessLogText().size();
    StartAndQuit([&] {
        EXPECT_EQ(theDoc->GetPaths().dataFilePath, own + "KVEData.vdb");
        // Moved, so the close has a new place to store; then the disk fills.
        GetMainWindow()->move(GetMainWindow()->pos() + QPoint(13, 7));
        before = bytesOf(registry);
        QFile filler(QFileInfo(registry).absolutePath() + "/filler");
        EXPECT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        SendMessage(GetMainWindow(), WM_COMMAND, ID_TRAY_EXIT);
    });
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(bytesOf(registry), before);
    const QString log = shelltest::ProcessLogText().mid(logStart);
    EXPECT_TRUE(log.contains("Value not stored [SOFTWARE\\DUNMARROW\\KV\\MainFrm")) << log.toStdString();
    EXPECT_TRUE(log.contains("No space left on device [" + registry + "]")) << log.toStdString();

    // Room again: the data is where the user keeps it, nothing made in its stead.
    ASSERT_TRUE(QFile::remove(settings + "/filler"));
    testsupport::Prompt().Reset();
    StartAndQuit([&] {
        EXPECT_EQ(theDoc->GetPaths().dataFilePath, own + "KVEData.vdb");
        SendMessage(GetMainWindow(), WM_COMMAND, ID_TRAY_EXIT);
    });
    EXPECT_EQ(testsupport::Prompt().Calls().size(), 0);
    EXPECT_FALSE(QFileInfo::exists(data + "KVEData.vdb"));
}

// A data folder whose general-data file is gone while its backup holds the
// data: one start recovers it from the backup (and says so), and the quit
// leaves the records both in the data file and in the backup.
TEST(TrellaneApp, AStartAndQuitKeepTheRecordsOfAMissingDataFile)
{
    const struct {
        const char* name;
        bool fileData;     // KVEFile.vdb still in the folder
        bool killedRecovery; // what a run killed inside an older recovery left
    } cases[] = {
        {"moved away by another program", true, false},
        {"the settings reset after both files moved to another folder", false, false},
        {"a recovery killed between setting the damaged file aside and its copy's rename", true, true},
    };
    StartScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders folders;
        const QString data = FreshDataFolder(folders);
        ASSERT_TRUE(WriteDataWithRecords(data + "KVEBack.bvdb", 2500));
        if (c.fileData) {
            ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/KVEFile.vdb", data + "KVEFile.vdb"));
        }
        if (c.killedRecovery) {
            ASSERT_TRUE(QFile::copy(data + "KVEBack.bvdb", data + "KVEData.vdb.0badc0de.tmp"));
            QFile damaged(data + "3790KVEBack.bvdb");
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write(QByteArray(8192, '\x5a'));
        }
        testsupport::Prompt().QueueAnswer(IDOK, IDS_19047);
        const qsizetype logStart = shelltest::ProcessLogText().size();
        StartAndQuit();
        ASSERT_EQ(testsupport::Prompt().Calls().size(), 1);
        EXPECT_EQ(testsupport::Prompt().Calls()[0].id, IDS_19047);
        EXPECT_EQ(CountIn(data + "KVEData.vdb", "select count(*) from Schedule"), "2500");
        EXPECT_EQ(CountIn(data + "KVEBack.bvdb", "select count(*) from Schedule"), "2500");
        EXPECT_EQ(CountIn(data + "KVEData.vdb", "pragma integrity_check"), "ok");
        const QString log = shelltest::ProcessLogText().mid(logStart);
        EXPECT_TRUE(log.contains("database open failed [" + data + "KVEData.vdb]")) << log.toStdString();
        EXPECT_TRUE(log.contains("database recovery [1]"));
    }
}

// Damage only the whole-file check sees (a page no start-up read touches):
// the window shows first, then the check's answer puts the backup in the
// damaged file's place as the open would have, the claim follows the new
// file, and what the session writes goes into it.
TEST(TrellaneApp, DamageTheStartsCheckFindsAfterTheWindowIsRecovered)
{
    StartScope scope;
    CUserFolders folders;
    const QString data = FreshDataFolder(folders);
    ASSERT_TRUE(WriteDataWithRecords(data + "KVEBack.bvdb", 2500));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/KVEFile.vdb", data + "KVEFile.vdb"));
    ASSERT_FALSE(shelltest::CopyTemplate("KVEData.vdb", data).isEmpty());
    ASSERT_GT(testsupport::OverwriteRootPage(data + "KVEData.vdb", "Schedule"), 0);
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray damaged = bytesOf(data + "KVEData.vdb");
    const qsizetype logStart = shelltest::ProcessLogText().size();
    StartAndQuit([&] {
        EXPECT_TRUE(shelltest::WaitFor([] { return theDoc && theDoc->IsRestoredFromBackup(); }, 60000));
        EXPECT_TRUE(CDataFolderLock::Process().StillNames(data + "KVEData.vdb"));
        CMainTask task;
        task.Content = "after the recovery";
        EXPECT_EQ(theDoc->NewData(&task), 0);
        SendMessage(GetMainWindow(), WM_COMMAND, ID_TRAY_EXIT);
    });
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
    EXPECT_EQ(CountIn(data + "KVEData.vdb", "select count(*) from Schedule"), "2500");
    EXPECT_EQ(CountIn(data + "KVEData.vdb", "select count(*) from MainTask where Content = 'after the recovery'"), "1");
    EXPECT_EQ(CountIn(data + "KVEData.vdb", "pragma integrity_check"), "ok");
    EXPECT_EQ(CountIn(data + "KVEBack.bvdb", "select count(*) from MainTask"), "0");
    bool keptAside = false;
    for (const QFileInfo& file : QDir(data).entryInfoList({"*KVEBack.bvdb"}, QDir::Files))
        keptAside = keptAside || bytesOf(file.filePath()) == damaged;
    EXPECT_TRUE(keptAside);
    const QString log = shelltest::ProcessLogText().mid(logStart);
    EXPECT_TRUE(log.contains("database damaged [" + data + "KVEData.vdb]")) << log.toStdString();
    EXPECT_TRUE(log.contains("database recovery [1]"));

    // Without a backup the program ends as the start would have, after the
    // open's message; the damaged file is left as it is, and no backup is
    // made of it.
    CUserFolders others;
    const QString second = FreshDataFolder(others);
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/KVEFile.vdb", second + "KVEFile.vdb"));
    ASSERT_FALSE(shelltest::CopyTemplate("KVEData.vdb", second).isEmpty());
    ASSERT_GT(testsupport::OverwriteRootPage(second + "KVEData.vdb", "Schedule"), 0);
    const QByteArray left = bytesOf(second + "KVEData.vdb");
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10242);
    StartAndQuit([] {});
    ASSERT_EQ(testsupport::Prompt().Calls().size(), 1);
    EXPECT_EQ(testsupport::Prompt().Calls()[0].id, IDS_10242);
    EXPECT_EQ(bytesOf(second + "KVEData.vdb"), left);
    EXPECT_FALSE(QFileInfo::exists(second + "KVEBack.bvdb"));
}

// A general-data file gone beside a backup no start can open (empty, or
// without the planner's tables): the first start sets the backup aside,
// places the blank file and opens normally, telling the user once; the
// second start sets nothing more aside and says nothing.
TEST(TrellaneApp, AnEmptyBackupBesideAMissingDataFileLeavesNothingStuck)
{
    const struct {
        const char* name;
        const char* statement; // made into a database by it; none: 0 bytes
    } cases[] = {
        {"an empty backup", nullptr},
        {"a backup without the planner's tables", "Create Table Notes (x)"},
    };
    StartScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders folders;
        const QString data = FreshDataFolder(folders);
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/KVEFile.vdb", data + "KVEFile.vdb"));
        QFile empty(data + "KVEBack.bvdb");
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        if (c.statement) {
            EXPECT_EQ(CountIn(data + "KVEBack.bvdb", c.statement, false), "");
        }
        const QStringList asideNames = {"*KVEBack*.bvdb"};
        testsupport::Prompt().QueueAnswer(IDOK, IDS_19060);
        StartAndQuit();
        EXPECT_EQ(testsupport::Prompt().Calls().size(), 1);
        const QStringList aside = QDir(data).entryList(asideNames, QDir::Files);
        // The one set aside, and the backup of the run that began blank.
        EXPECT_EQ(aside.size(), 2) << aside.join(' ').toStdString();
        EXPECT_EQ(CountIn(data + "KVEData.vdb", "select count(*) from UserInfo where VariableName = 'DatabaseVersion'"),
                  "1");
        EXPECT_EQ(CountIn(data + "KVEBack.bvdb", "pragma integrity_check"), "ok");

        testsupport::Prompt().Reset();
        StartAndQuit();
        EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
        EXPECT_EQ(QDir(data).entryList(asideNames, QDir::Files), aside);
    }
}

// The general-data file is there, its file-data file is gone: a blank one
// takes its place, the user is told which file was missing (once, with a
// Warning line), and the rows of the general-data file stay as they are.
TEST(TrellaneApp, AMissingFileDataFileBesideTheDataIsNamed)
{
    StartScope scope;
    CUserFolders folders;
    const QString data = FreshDataFolder(folders);
    ASSERT_TRUE(WriteDataWithRecords(data + "KVEData.vdb", 25));
    EXPECT_EQ(CountIn(data + "KVEData.vdb",
                      "Insert Into Plog (GUIDKey, Content, IsDelete) Values ('P1', 'with an attachment', 0)", false),
              "");
    const QString file = data + "KVEFile.vdb";
    testsupport::Prompt().QueueAnswer(IDOK, IDS_19062);
    const qsizetype logStart = shelltest::ProcessLogText().size();
    StartAndQuit();
    ASSERT_EQ(testsupport::Prompt().Calls().size(), 1);
    EXPECT_EQ(testsupport::Prompt().Calls()[0].text, file);
    EXPECT_TRUE(QFileInfo(file).isFile());
    const QString log = shelltest::ProcessLogText().mid(logStart);
    EXPECT_EQ(log.count("Warning : CTrellaneApp::InitInstance"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("File data file missing, a blank one placed [" + file + "]"));
    EXPECT_EQ(CountIn(data + "KVEData.vdb", "select count(*) from Schedule"), "25");
    EXPECT_EQ(CountIn(data + "KVEData.vdb", "select Content from Plog where GUIDKey = 'P1'"), "with an attachment");
}

// What another planner's claim record in the data folder makes of a start:
// a planner on another computer is named and keeps the start out; one that
// stopped renewing its record is taken over and the user told; a record
// that is not one refuses the start in words. One that takes this planner's
// place while it runs (it was away past the lapse time) is found at the
// next write: the user is told once that this planner ends having written
// nothing more, naming that computer (not the start's refusal), and the
// planner ends.
TEST(TrellaneApp, AnotherPlannersRecordIsNamedAtTheStart)
{
    const QByteArray far = claimrecord::Text(testsupport::Elsewhere());
    const struct {
        const char* name;
        std::function<void(const QString& data)> put;
        bool starts;
        int message;
        QString told;
        const char* logged;
        bool whileRunning = false;
    } cases[] = {
        {"in use on another computer", [&](const QString& data) { testsupport::PutClaimRecord(data, far); }, false,
         IDS_19040, "far-desk", "Data in use by another planner [%1KVEData.vdb] Computer [far-desk]"},
        {"not renewed for longer than the lapse time",
         [&](const QString& data) { testsupport::PutClaimRecord(data, far, claimrecord::kLapseSeconds + 60); }, true,
         IDS_19041, "far-desk", "taken over [%1TolvaranPlanner.in-use] Computer [far-desk]"},
        {"a folder in its place", [](const QString& data) { QDir().mkpath(data + claimrecord::kName); }, false,
         IDS_19042, "[%1TolvaranPlanner.in-use] ErrorMsg [the claim record is a folder]",
         "Data claim not taken [%1TolvaranPlanner.in-use] ErrorMsg [the claim record is a folder]"},
        {"taking this planner's place while it runs",
         [&](const QString& data) {
             QFile::remove(data + claimrecord::kName);
             testsupport::PutClaimRecord(data, far);
         },
         true, IDS_19052, "far-desk",
         "Data claim taken over by another planner, nothing more written [%1] Computer [far-desk]", true},
    };
    StartScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders folders;
        const QString data = FreshDataFolder(folders);
        if (!c.whileRunning)
            c.put(data);
        testsupport::Prompt().QueueAnswer(IDOK, c.message);
        const qsizetype logStart = shelltest::ProcessLogText().size();
        const QString logged = QString::fromUtf8(c.logged).replace("%1", data);
        QString toStderr;
        if (c.whileRunning) {
            testing::internal::CaptureStderr();
            StartAndQuit([&] {
                c.put(data);
                CMainTask task;
                task.Content = "after the takeover";
                EXPECT_NE(theDoc->NewData(&task), 0);
                EXPECT_NE(theDoc->NewData(&task), 0);
            });
            toStderr = QString::fromStdString(testing::internal::GetCapturedStderr());
            // Not a line into the log of the folder the other planner holds
            // now: it goes where a log without a file goes.
            QFile dataLog(data + "TolvaranPlannerForMobile.log");
            EXPECT_FALSE(dataLog.open(QIODevice::ReadOnly) && QString::fromUtf8(dataLog.readAll()).contains(logged));
            EXPECT_EQ(CountIn(data + "KVEData.vdb", "select count(*) from MainTask where Content = 'after the takeover'"),
                      "0");
        } else if (c.starts) {
            StartAndQuit();
        } else {
            CTrellaneApp app({});
            EXPECT_FALSE(app.InitInstance());
        }
        ASSERT_EQ(testsupport::Prompt().Calls().size(), 1);
        EXPECT_EQ(testsupport::Prompt().Calls()[0].id, c.message);
        EXPECT_EQ(testsupport::Prompt().Calls()[0].text.toStdString(), QString(c.told).replace("%1", data).toStdString());
        const QString log = shelltest::ProcessLogText().mid(logStart) + toStderr;
        EXPECT_TRUE(log.contains(logged)) << log.toStdString();
    }
}
