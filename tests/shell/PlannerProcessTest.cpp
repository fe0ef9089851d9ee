// The planner binary itself, started as a child process on private folders.
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <signal.h>

#include "platform/InstanceChannel.h"
#include "shell/ShellTestSupport.h"
#include "support/ProcessState.h"

using shelltest::CUserFolders;
using shelltest::WaitFor;

namespace {

// Starts the planner and waits until its channel answers.
bool StartPlanner(QProcess& process, const CUserFolders& folders, const QStringList& args = {})
{
    process.setProcessEnvironment(folders.Environment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(shelltest::PlannerPath(), args);
    if (!process.waitForStarted(5000))
        return false;
    return WaitFor([&] { return QFileInfo::exists(folders.ChannelFolder() + "planner.sock"); }, 20000);
}

bool Send(const CUserFolders& folders, const char* text)
{
    return CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QString::fromLatin1(text)),
                                         folders.ChannelFolder(), 3000);
}

} // namespace

TEST(PlannerProcess, FreshStartSecondStartAndCloseRequest)
{
    CUserFolders folders;
    QProcess planner;
    // A failing check must not leave the planner running.
    struct Killer {
        QProcess& p;
        ~Killer()
        {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    } killer{planner};
    ASSERT_TRUE(StartPlanner(planner, folders));
    EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("ZKVE Program Start Version 2.3.0.0"); }, 5000));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(folders.DataFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(folders.DataFolder() + "KVEFile.vdb"); }, 10000));
    // Without a print library beside the program, a start logs one Warning
    // naming the file it looked for, and no Error at all.
    const QString printLibrary = QFileInfo(shelltest::PlannerPath()).absolutePath() + "/libQDPrint.so";
    if (!QFileInfo::exists(printLibrary)) {
        EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("IPrintInterface"); }, 10000));
        const QStringList lines = folders.LogText().split(u'\n');
        EXPECT_EQ(lines.filter("libQDPrint").size(), 1) << folders.LogText().toStdString();
        EXPECT_EQ(lines.filter("Warning : IPrintInterface::IPrintInterface").filter(printLibrary).size(), 1)
            << folders.LogText().toStdString();
        EXPECT_TRUE(lines.filter("Error   : ").isEmpty()) << folders.LogText().toStdString();
    }
    for (const char* name : {"KVEData.vdb", "KVEFile.vdb"}) {
        EXPECT_EQ(::stat(QFile::encodeName(folders.DataFolder() + name).constData(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }

    // A second start asks the first to show itself and ends with 0.
    QProcess second;
    second.setProcessEnvironment(folders.Environment());
    QElapsedTimer timer;
    timer.start();
    second.start(shelltest::PlannerPath(), {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("Show main window"); }, 5000));
    EXPECT_EQ(planner.state(), QProcess::Running);

    // Lower case is not the close request.
    EXPECT_TRUE(Send(folders, "mainapp_close"));
    EXPECT_FALSE(planner.waitForFinished(1000));

    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSExyz"));
    ASSERT_TRUE(planner.waitForFinished(20000));
    EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(planner.exitCode(), 0);
    EXPECT_TRUE(folders.LogText().contains("Close requested"));
}

TEST(PlannerProcess, NoDataLocationIsFatalAndCreatesNothing)
{
    CUserFolders folders;
    QProcessEnvironment env = folders.Environment();
    env.remove("HOME");
    env.remove("XDG_DATA_HOME");
    QProcess planner;
    planner.setProcessEnvironment(env);
    planner.start(shelltest::PlannerPath(), {});
    ASSERT_TRUE(planner.waitForFinished(20000));
    EXPECT_NE(planner.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(planner.readAllStandardError()).contains("Fatal"));
    EXPECT_FALSE(QFileInfo::exists("/TolvaranPlanner"));
    EXPECT_FALSE(QFileInfo::exists("/.local/share/TolvaranPlanner"));
}

TEST(PlannerProcess, CloseRequestEndsWithAWholeBackup)
{
    CUserFolders folders;
    QProcess planner;
    struct Killer {
        QProcess& p;
        ~Killer()
        {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    } killer{planner};
    ASSERT_TRUE(StartPlanner(planner, folders));
    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(planner.waitForFinished(20000));
    EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(planner.exitCode(), 0);
    EXPECT_TRUE(folders.LogText().contains("Program Close"));
    const QString backup = folders.DataFolder() + "KVEBack.bvdb";
    ASSERT_TRUE(QFileInfo(backup).isFile());
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        GTEST_SKIP() << "sqlite3 shell missing";
    QProcess check;
    check.start(shell, {"-readonly", backup, "pragma integrity_check"});
    ASSERT_TRUE(check.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()).trimmed(), "ok");
}

TEST(PlannerProcess, SigtermClosesLikeTheSessionEnd)
{
    CUserFolders folders;
    QProcess planner;
    ASSERT_TRUE(StartPlanner(planner, folders));
    ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 10000));
    planner.terminate();
    ASSERT_TRUE(planner.waitForFinished(20000));
    EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(planner.exitCode(), 0);
    EXPECT_TRUE(folders.LogText().contains("Program Close"));
    EXPECT_TRUE(QFileInfo(folders.DataFolder() + "KVEBack.bvdb").isFile());
}

TEST(PlannerProcess, AnotherUserCannotCloseThePlanner)
{
    if (::getuid() != 0 || !QFileInfo::exists("/usr/bin/setpriv") || !QFileInfo::exists("/usr/bin/python3"))
        GTEST_SKIP() << "needs root, setpriv and python3";
    CUserFolders folders;
    QProcess planner;
    ASSERT_TRUE(StartPlanner(planner, folders));
    // Open the channel's own folders up: the socket still checks the uid.
    ::chmod(QFile::encodeName(folders.Path("runtime")).constData(), 0755);
    ::chmod(QFile::encodeName(folders.ChannelFolder()).constData(), 0755);
    ::chmod(QFile::encodeName(folders.ChannelFolder() + "planner.sock").constData(), 0777);
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "try:\n"
        "  s.connect(sys.argv[1]); s.sendall('MAINAPP_CLOSE'.encode('utf-16-le')); s.close()\n"
        "except OSError as e:\n"
        "  print(e)\n");
    QProcess client;
    client.start("/usr/bin/setpriv", {"--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3",
                                      "-c", script, folders.ChannelFolder() + "planner.sock"});
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_FALSE(planner.waitForFinished(1500));
    EXPECT_EQ(planner.state(), QProcess::Running);
    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(planner.waitForFinished(20000));
    EXPECT_EQ(planner.exitCode(), 0);
}

namespace {

// Ends a started planner however a check failed.
struct PlannerKiller {
    QProcess& p;
    ~PlannerKiller()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

quint64 InodeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

TEST(PlannerProcess, ASecondPlannerOnTheSameDataFolderRefuses)
{
    // Two sessions (different runtime folders) on one data folder: the
    // second shows that the data is in use and opens, sweeps and writes
    // nothing; SIGTERM then ends it at its message.
    CUserFolders folders;
    QProcess first;
    PlannerKiller killFirst{first};
    ASSERT_TRUE(StartPlanner(first, folders));
    ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 10000));
    const QString data = folders.DataFolder() + "KVEData.vdb";
    const quint64 inode = InodeOf(data);
    const QStringList before = QDir(folders.DataFolder()).entryList(QDir::Files | QDir::Hidden);

    QProcess second;
    PlannerKiller killSecond{second};
    QProcessEnvironment env = folders.Environment();
    const QString otherRuntime = folders.Path("runtime2");
    QDir().mkpath(otherRuntime);
    ::chmod(QFile::encodeName(otherRuntime).constData(), 0700);
    env.insert("XDG_RUNTIME_DIR", otherRuntime);
    second.setProcessEnvironment(env);
    second.start(shelltest::PlannerPath(), {});
    ASSERT_TRUE(second.waitForStarted(5000));
    EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("Data in use by another planner"); }, 20000))
        << folders.LogText().toStdString();
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(InodeOf(data), inode);
    EXPECT_EQ(QDir(folders.DataFolder()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(PlannerProcess, SigtermWithAQuestionOpenEndsTheProgram)
{
    // A SIGTERM (a log-out) while the start waits for the user: the open
    // question counts as cancelled and the program ends by its close path.
    QByteArray jetHeader(4096, '\0');
    jetHeader.replace(4, 15, "Standard Jet DB");
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        bool windowShown;
    } cases[] = {
        // The older edition's file: the merge question, after the window.
        {"the merge question", "QDData.vdb", QByteArray(), true},
        // A Windows file that cannot be read: its message, before the window.
        {"a refused Windows file", "KVEData.vdb", jetHeader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders folders;
        ASSERT_TRUE(QDir().mkpath(folders.DataFolder()));
        const QString path = folders.DataFolder() + QLatin1StringView(c.file);
        if (c.bytes.isEmpty()) {
            ASSERT_TRUE(QFile::copy(QFileInfo(shelltest::PlannerPath()).absolutePath() + "/KVEData.vdb", path));
        } else {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        QProcess planner;
        PlannerKiller killer{planner};
        ASSERT_TRUE(StartPlanner(planner, folders));
        ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains(c.windowShown ? "Main window created"
                                                                                   : "ConvertWindowsDataFile"); },
                            20000))
            << folders.LogText().toStdString();
        // The question opens right after.
        QThread::msleep(1500);
        planner.terminate();
        ASSERT_TRUE(planner.waitForFinished(5000));
        EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(planner.exitCode(), 0);
        const QString log = folders.LogText();
        EXPECT_TRUE(log.contains("Terminate requested"));
        EXPECT_EQ(log.contains("Program Close"), c.windowShown);
        EXPECT_EQ(QFileInfo(folders.DataFolder() + "KVEBack.bvdb").isFile(), c.windowShown);
    }
}

namespace {

// The processes pid started that still run (zombies waiting for their
// reaper are not counted).
QList<pid_t> ChildrenOf(pid_t pid)
{
    QList<pid_t> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(tasks.filePath(task) + QStringLiteral("/children"));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : list.readAll().split(' ')) {
            if (!child.trimmed().isEmpty())
                children << pid_t(child.trimmed().toLongLong());
        }
    }
    return children;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using testsupport::ProcessRunning;

} // namespace

TEST(PlannerProcess, TheReadingChildEndsWithThePlanner)
{
    // A Windows edition's file: the start reads it in a child, held there
    // long enough for the planner to be killed meanwhile.
    CUserFolders folders;
    ASSERT_TRUE(QDir().mkpath(folders.DataFolder()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TRELLANE_TEST_FIXTURES "/jet-fuzz/oom-0a291c80461092521ed4afd1647f70aa2f2b3fd1"),
                            folders.DataFolder() + "KVEData.vdb"));
    QProcess planner;
    PlannerKiller killer{planner};
    QProcessEnvironment env = folders.Environment();
    env.insert(QStringLiteral("TRELLANE_ISOLATION_HOLD_MS"), QStringLiteral("30000"));
    planner.setProcessEnvironment(env);
    planner.start(shelltest::PlannerPath(), {});
    ASSERT_TRUE(planner.waitForStarted(5000));
    const pid_t pid = pid_t(planner.processId());
    QList<pid_t> children;
    ASSERT_TRUE(WaitFor([&] { return !(children = ChildrenOf(pid)).isEmpty(); }, 20000));

    ::kill(pid, SIGKILL);
    ASSERT_TRUE(planner.waitForFinished(5000));
    QElapsedTimer timer;
    timer.start();
    const auto anyRunning = [&] {
        return std::any_of(children.begin(), children.end(), [](pid_t child) { return ProcessRunning(child); });
    };
    while (anyRunning() && timer.elapsed() < 1000)
        QThread::msleep(10);
    EXPECT_FALSE(anyRunning());
    for (pid_t child : children) {
        if (ProcessRunning(child))
            ::kill(child, SIGKILL);
    }
    // The Windows file is never changed.
    EXPECT_EQ(ReadFile(folders.DataFolder() + "KVEData.vdb"),
              ReadFile(QStringLiteral(TRELLANE_TEST_FIXTURES "/jet-fuzz/oom-0a291c80461092521ed4afd1647f70aa2f2b3fd1")));
}
