// The planner binary itself, started as a child process on private folders.
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <grp.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "common/QDRegistry.h"
#include "platform/InstanceChannel.h"
#include "shell/ShellTestSupport.h"
#include "support/LargeDataFile.h"
#include "support/PrivateDisplay.h"
#include "support/RestoreArchive.h"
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
    if (!process.waitForStarted(60000))
        return false;
    return WaitFor([&] { return QFileInfo::exists(folders.ChannelFolder() + "planner.sock"); }, 60000);
}

bool Send(const CUserFolders& folders, const char* text)
{
    return CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QString::fromLatin1(text)),
                                         folders.ChannelFolder(), 30000);
}

// A close request sent by another user (setpriv's --reuid and --regid):
// true once sent.
bool SendAs(const CUserFolders& folders, const QString& user, const QString& group)
{
    const QString script = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX)\n"
        "try:\n"
        "  s.connect(sys.argv[1]); s.sendall('MAINAPP_CLOSE'.encode('utf-16-le')); s.close()\n"
        "except OSError as e:\n"
        "  print(e); sys.exit(1)\n");
    QProcess client;
    client.start("/usr/bin/setpriv", {"--reuid=" + user, "--regid=" + group, "--clear-groups", "/usr/bin/python3",
                                      "-c", script, folders.ChannelFolder() + "planner.sock"});
    return client.waitForFinished(60000) && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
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
                p.waitForFinished(60000);
            }
        }
    } killer{planner};
    ASSERT_TRUE(StartPlanner(planner, folders));
    EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("ZKVE Program Start Version 2.3.0.0"); }, 60000));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(folders.DataFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(folders.DataFolder() + "KVEFile.vdb"); }, 60000));
    // Without a print library beside the program, a start logs one Warning
    // naming the file it looked for, and no Error at all.
    const QString printLibrary = QFileInfo(shelltest::PlannerPath()).absolutePath() + "/libQDPrint.so";
    if (!QFileInfo::exists(printLibrary)) {
        EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("IPrintInterface"); }, 60000));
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

    // A second start asks the first to show itself and ends with 0, before
    // it opens any data or window of its own (its lines go to stderr: the
    // log is the first one's).
    EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));
    QProcess second;
    second.setProcessEnvironment(folders.Environment());
    second.start(shelltest::PlannerPath(), {});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(said.contains("Planner already running; asked it to show")) << said.toStdString();
    EXPECT_FALSE(said.contains("CTrellaneDoc")) << said.toStdString();
    EXPECT_TRUE(WaitFor([&] { return folders.LogText().contains("Show main window"); }, 60000))
        << folders.LogText().toStdString();
    EXPECT_EQ(planner.state(), QProcess::Running);
    EXPECT_EQ(folders.LogText().count("Main window created"), 1) << folders.LogText().toStdString();

    // Lower case is not the close request.
    EXPECT_TRUE(Send(folders, "mainapp_close"));
    EXPECT_FALSE(planner.waitForFinished(1000));

    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSExyz"));
    ASSERT_TRUE(planner.waitForFinished(60000));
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
    ASSERT_TRUE(planner.waitForFinished(60000));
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
                p.waitForFinished(60000);
            }
        }
    } killer{planner};
    ASSERT_TRUE(StartPlanner(planner, folders));
    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(planner.waitForFinished(60000));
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
    ASSERT_TRUE(check.waitForFinished(60000));
    EXPECT_EQ(QString::fromUtf8(check.readAllStandardOutput()).trimmed(), "ok");
}

TEST(PlannerProcess, SigtermClosesLikeTheSessionEnd)
{
    // A hang-up (the terminal or session gone) and an interrupt close the
    // same way.
    for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(number);
        CUserFolders folders;
        QProcess planner;
        ASSERT_TRUE(StartPlanner(planner, folders));
        ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));
        ::kill(pid_t(planner.processId()), number);
        ASSERT_TRUE(planner.waitForFinished(60000));
        EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(planner.exitCode(), 0);
        EXPECT_TRUE(folders.LogText().contains("Program Close"));
        EXPECT_TRUE(QFileInfo(folders.DataFolder() + "KVEBack.bvdb").isFile());
    }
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
    // The planner may drop the connection before the request is written.
    SendAs(folders, "nobody", "nogroup");
    EXPECT_FALSE(planner.waitForFinished(1500));
    EXPECT_EQ(planner.state(), QProcess::Running);
    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(planner.waitForFinished(60000));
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
            p.waitForFinished(60000);
        }
    }
};

quint64 InodeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

} // namespace

namespace {

// A case's folders handed to another (numeric) user, for planners started
// as that user: the test runs as root, as CI does.
void GiveFolders(const CUserFolders& folders, uid_t uid, gid_t gid)
{
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    QProcess::execute("chown", {"-R", QStringLiteral("%1:%2").arg(uid).arg(gid),
                                QFileInfo(folders.Path("home")).absolutePath()});
}

// The process, once started, runs as uid:gid, and with the umask mask
// when one is given. With a process limit it may have that many processes
// and threads of uid's at once (itself counted); uid may raise that to the
// hard limit, which stays.
void AsUser(QProcess& process, uid_t uid, gid_t gid, int mask = -1, int processLimit = -1)
{
    process.setChildProcessModifier([uid, gid, mask, processLimit] {
        if (mask >= 0)
            ::umask(mode_t(mask));
        if (processLimit >= 0) {
            struct rlimit limit = {};
            if (::getrlimit(RLIMIT_NPROC, &limit) != 0)
                ::_exit(127);
            limit.rlim_cur = rlim_t(processLimit);
            if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
                ::_exit(127);
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(127);
    });
}

// A user id that no process runs as, kept for this process (by an abstract
// socket name) until the object goes: runs of a test side by side never
// share one, as any other process of a user at the process limit would
// leave its planner no room.
class CSpareUser
{
public:
    CSpareUser()
    {
        for (uid_t uid = 61241; uid < 61341 && m_fd < 0; ++uid) {
            if (HasProcesses(uid))
                continue;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const QByteArray name = "trellane-test-user-" + QByteArray::number(uid);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
            const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
            if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && !HasProcesses(uid)) {
                m_fd = fd;
                m_uid = uid;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    ~CSpareUser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CSpareUser(const CSpareUser&) = delete;
    CSpareUser& operator=(const CSpareUser&) = delete;
    bool IsFree() const { return m_fd >= 0; }
    uid_t Id() const { return m_uid; }

private:
    static bool HasProcesses(uid_t uid)
    {
        // The limit counts the processes of a real user id.
        const QByteArray line = "Uid:\t" + QByteArray::number(uid) + '\t';
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile status("/proc/" + pid + "/status");
            if (pid.front().isDigit() && status.open(QIODevice::ReadOnly) && status.readAll().contains("\n" + line))
                return true;
        }
        return false;
    }

    int m_fd = -1;
    uid_t m_uid = 0;
};

// Starts the planner as uid:gid when uid is not 0.
void StartAs(QProcess& process, const QProcessEnvironment& env, uid_t uid = 0, gid_t gid = 0, int mask = -1)
{
    process.setProcessEnvironment(env);
    if (uid != 0)
        AsUser(process, uid, gid, mask);
    process.start(shelltest::PlannerPath(), {});
}

// True when uid:gid can read the file at path.
bool ReadableBy(const QString& path, uid_t uid, gid_t gid)
{
    QProcess reader;
    AsUser(reader, uid, gid);
    reader.start("/usr/bin/head", {"-c", "16", path});
    return reader.waitForFinished(60000) && reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0
           && reader.readAllStandardOutput().startsWith("SQLite format 3");
}

// A second planner that must be refused: true when it says the data is in
// use (on stderr, or in its own log when it has a folder of its own), after
// which SIGTERM ends it at its message.
bool Refused(QProcess& second, const QString& ownLog = QString())
{
    QByteArray err;
    const bool said = WaitFor([&] {
        err += second.readAllStandardError();
        if (err.contains("Data in use by another planner"))
            return true;
        QFile log(ownLog);
        return !ownLog.isEmpty() && log.open(QIODevice::ReadOnly) && log.readAll().contains("Data in use by another planner");
    }, 60000);
    second.terminate();
    second.waitForFinished(60000);
    if (!said)
        ADD_FAILURE() << "not refused; stderr: " << err.toStdString();
    return said && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 1;
}

// Two logins of one group share the first one's data folder (2770, what is
// in it 0660): their folders handed to them; the second login's
// environment, which names the shared folder.
QProcessEnvironment ShareDataFolder(const CUserFolders& one, const CUserFolders& two, const uid_t (&users)[2],
                                    gid_t group)
{
    GiveFolders(one, users[0], group);
    GiveFolders(two, users[1], group);
    for (const QString& folder : {QFileInfo(one.Path("home")).absolutePath(), one.Path("data")})
        ::chmod(QFile::encodeName(folder).constData(), 0711);
    ::chmod(QFile::encodeName(one.DataFolder()).constData(), 02770);
    for (const QString& name : QDir(one.DataFolder()).entryList(QDir::Files))
        ::chmod(QFile::encodeName(one.DataFolder() + name).constData(), 0660);
    QProcessEnvironment second = two.Environment();
    second.insert("XDG_DATA_HOME", one.Path("data"));
    return second;
}

// A planner of a login sharing the data folder of one (umask 007), run
// until the shared log shows until once more, then ended as the session
// ends it.
void RunSharedUntil(const CUserFolders& one, const QProcessEnvironment& env, uid_t user, gid_t group,
                    const char* until)
{
    QProcess planner;
    PlannerKiller killer{planner};
    const qsizetype seen = one.LogText().count(QLatin1String(until));
    StartAs(planner, env, user, group, 007);
    EXPECT_TRUE(WaitFor([&] { return one.LogText().count(QLatin1String(until)) > seen; }, 60000))
        << one.LogText().toStdString();
    planner.terminate();
    ASSERT_TRUE(planner.waitForFinished(60000));
    EXPECT_EQ(planner.exitCode(), 0);
}

QByteArray LogBytes(const CUserFolders& folders)
{
    QFile file(folders.DataFolder() + "TolvaranPlannerForMobile.log");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void StoreSetting(const CUserFolders& folders, const QString& name, const QString& value)
{
    folders.Apply();
    CQDRegistry registry;
    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    ASSERT_EQ(registry.SetString(name, value), ERROR_SUCCESS);
}

QString StoredSetting(const CUserFolders& folders, const QString& name)
{
    folders.Apply();
    CQDRegistry registry;
    QString value = QStringLiteral("(none)");
    if (registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")) == ERROR_SUCCESS)
        registry.GetString(name, value);
    return value;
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
    ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));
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
    const QByteArray log = LogBytes(folders);
    StartAs(second, env);
    // It says so on stderr: the first planner's log is not its to write.
    EXPECT_TRUE(Refused(second));
    EXPECT_EQ(LogBytes(folders), log);

    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(InodeOf(data), inode);
    EXPECT_EQ(QDir(folders.DataFolder()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(PlannerProcess, ACloseOrSigtermWhileTheStartAsksEndsTheProgram)
{
    // A SIGTERM (a log-out), or the updater's close request, while the
    // start waits for the user: the open question counts as cancelled and
    // the program ends by its close path, or, before its window, without
    // touching the data.
    QByteArray jetHeader(4096, '\0');
    jetHeader.replace(4, 15, "Standard Jet DB");
    enum End { Sigterm, CloseRequest };
    const struct {
        const char* name;
        // Placed in the data folder (nullptr: nothing); empty bytes: the
        // blank data file.
        const char* file;
        QByteArray bytes;
        // The line the start logs before it asks (nullptr: none, the log is
        // held until the data is claimed).
        const char* before;
        bool windowShown;
        End end;
    } cases[] = {
        // The older edition's file: the merge question, after the window.
        {"the merge question", "QDData.vdb", QByteArray(), "Main window created", true, Sigterm},
        // A Windows file that cannot be read: its message, before the window.
        {"a refused Windows file", "KVEData.vdb", jetHeader, "ConvertWindowsDataFile", false, Sigterm},
        // The file-data file gone beside the data: the message naming the
        // blank one, after the window.
        {"the blank file-data file's message, a close request", "KVEData.vdb", QByteArray(),
         "File data file missing", true, CloseRequest},
        {"the blank file-data file's message, SIGTERM", "KVEData.vdb", QByteArray(), "File data file missing", true,
         Sigterm},
        // The stored data location gone: its message, before anything is
        // claimed; the location stays stored for the next start.
        {"the stored location's message, a close request", nullptr, QByteArray(), nullptr, false, CloseRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders folders;
        ASSERT_TRUE(QDir().mkpath(folders.DataFolder()));
        const QString gone = folders.Path("gone") + "/KVEData.vdb";
        if (!c.file) {
            StoreSetting(folders, "DatabaseLocation", gone);
        } else if (const QString path = folders.DataFolder() + QLatin1StringView(c.file); c.bytes.isEmpty()) {
            ASSERT_TRUE(QFile::copy(QFileInfo(shelltest::PlannerPath()).absolutePath() + "/KVEData.vdb", path));
        } else {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        QProcess planner;
        PlannerKiller killer{planner};
        ASSERT_TRUE(StartPlanner(planner, folders));
        if (c.before) {
            ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains(c.before); }, 60000))
                << folders.LogText().toStdString();
        }
        // The question opens right after.
        QThread::msleep(1500);
        if (c.end == Sigterm)
            planner.terminate();
        else
            ASSERT_TRUE(Send(folders, "MAINAPP_CLOSE"));
        if (!planner.waitForFinished(60000)) {
            ADD_FAILURE() << "still running 60 s after the request";
            continue;
        }
        EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(planner.exitCode(), 0);
        const QString log = folders.LogText();
        EXPECT_TRUE(log.contains(c.end == Sigterm ? "Terminate requested" : "Close requested"))
            << log.toStdString();
        EXPECT_EQ(log.count("Program Close"), c.windowShown ? 1 : 0) << log.toStdString();
        EXPECT_EQ(QFileInfo(folders.DataFolder() + "KVEBack.bvdb").isFile(), c.windowShown);
        if (!c.file) {
            EXPECT_EQ(StoredSetting(folders, "DatabaseLocation"), gone);
            EXPECT_FALSE(QFileInfo::exists(folders.DataFolder() + "KVEData.vdb"));
        }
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
    // Held far longer than the wait below: only the planner's end can end it.
    env.insert(QStringLiteral("TRELLANE_ISOLATION_HOLD_MS"), QStringLiteral("600000"));
    planner.setProcessEnvironment(env);
    planner.start(shelltest::PlannerPath(), {});
    ASSERT_TRUE(planner.waitForStarted(60000));
    const pid_t pid = pid_t(planner.processId());
    QList<pid_t> children;
    ASSERT_TRUE(WaitFor([&] { return !(children = ChildrenOf(pid)).isEmpty(); }, 60000));

    ::kill(pid, SIGKILL);
    ASSERT_TRUE(planner.waitForFinished(60000));
    QElapsedTimer timer;
    timer.start();
    const auto anyRunning = [&] {
        return std::any_of(children.begin(), children.end(), [](pid_t child) { return ProcessRunning(child); });
    };
    while (anyRunning() && timer.elapsed() < 60000)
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


TEST(PlannerProcess, NoLockFileFormOrSwapLetsASecondPlannerIn)
{
    // The planners run as an ordinary user, for whom a lock file of mode
    // 000 or 0400 cannot be opened for writing.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start the planners as another user";
    const uid_t uid = 61001;
    const gid_t gid = 61000;
    const auto file = [](const QString& path, mode_t mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
    };
    const struct {
        const char* name;
        // Done to the lock file's path before the first planner starts, or
        // while it runs.
        std::function<void(const QString&)> before;
        std::function<void(const QString&)> during;
    } cases[] = {
        {"a symbolic link", [&](const QString& p) { file(p + ".target", 0600); QFile::link(p + ".target", p); }, {}},
        {"a dangling symbolic link", [](const QString& p) { QFile::link(p + ".gone", p); }, {}},
        {"a folder", [](const QString& p) { QDir().mkpath(p); }, {}},
        {"a FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, {}},
        {"mode 000", [&](const QString& p) { file(p, 0); }, {}},
        {"mode 0400", [&](const QString& p) { file(p, 0400); }, {}},
        {"removed", {}, [](const QString& p) { QFile::remove(p); }},
        {"replaced", {}, [&](const QString& p) {
             file(p + ".new", 0600);
             ::rename(QFile::encodeName(p + ".new").constData(), QFile::encodeName(p).constData());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders folders;
        ASSERT_TRUE(QDir().mkpath(folders.DataFolder()));
        ::chmod(QFile::encodeName(folders.DataFolder()).constData(), 0700);
        const QString lock = folders.DataFolder() + "TolvaranPlanner.lock";
        if (c.before)
            c.before(lock);
        GiveFolders(folders, uid, gid);

        QProcess first;
        PlannerKiller killFirst{first};
        StartAs(first, folders.Environment(), uid, gid);
        ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));
        if (c.during)
            c.during(lock);
        const QByteArray log = LogBytes(folders);

        // Another session of the same user: a runtime folder of its own.
        QProcessEnvironment env = folders.Environment();
        const QString otherRuntime = folders.Path("runtime2");
        QDir().mkpath(otherRuntime);
        ::chmod(QFile::encodeName(otherRuntime).constData(), 0700);
        ::chown(QFile::encodeName(otherRuntime).constData(), uid, gid);
        env.insert("XDG_RUNTIME_DIR", otherRuntime);
        QProcess second;
        PlannerKiller killSecond{second};
        StartAs(second, env, uid, gid);
        EXPECT_TRUE(Refused(second));
        // The refused planner wrote nothing, not even its log lines.
        EXPECT_EQ(LogBytes(folders), log);

        // The channel answers only its own user: SIGTERM closes it.
        EXPECT_EQ(first.state(), QProcess::Running);
        first.terminate();
        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(first.exitCode(), 0);
    }
}

TEST(PlannerProcess, ASecondLoginOnAGroupSharedFolderIsRefused)
{
    // Two users of one group share a folder (2770) and its data files
    // (0660): the second one's planner keeps out and changes nothing.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start the planners as two users";
    const gid_t group = 61100;
    const uid_t users[] = {61101, 61102};
    CUserFolders one;
    CUserFolders two;
    const QString shared = one.Path("shared") + "/";
    ASSERT_TRUE(QDir().mkpath(shared));
    for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
        ASSERT_FALSE(shelltest::CopyTemplate(name, shared).isEmpty());
    for (int i = 0; i < 2; ++i) {
        const CUserFolders& folders = i == 0 ? one : two;
        StoreSetting(folders, "DatabaseLocation", shared + "KVEData.vdb");
        StoreSetting(folders, "FileDatabaseLocation", shared + "KVEFile.vdb");
        GiveFolders(folders, users[i], group);
    }
    ::chmod(QFile::encodeName(QFileInfo(one.Path("home")).absolutePath()).constData(), 0711);
    ::chmod(QFile::encodeName(shared).constData(), 02770);
    for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
        ::chmod(QFile::encodeName(shared + name).constData(), 0660);

    QProcess first;
    PlannerKiller killFirst{first};
    StartAs(first, one.Environment(), users[0], group);
    ASSERT_TRUE(WaitFor([&] { return one.LogText().contains("Main window created"); }, 60000)) << one.LogText().toStdString();
    struct Seen {
        QString name;
        struct stat st;
        QByteArray bytes;
        bool operator==(const Seen& o) const
        {
            return name == o.name && st.st_ino == o.st.st_ino && st.st_uid == o.st.st_uid && st.st_gid == o.st.st_gid
                   && st.st_mode == o.st.st_mode && bytes == o.bytes;
        }
    };
    const auto look = [&] {
        QList<Seen> seen;
        for (const QString& name : QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            Seen entry{name, {}, {}};
            ::lstat(QFile::encodeName(shared + name).constData(), &entry.st);
            QFile file(shared + name);
            if (file.open(QIODevice::ReadOnly))
                entry.bytes = file.readAll();
            seen << entry;
        }
        return seen;
    };
    const QList<Seen> before = look();

    QProcess second;
    PlannerKiller killSecond{second};
    StartAs(second, two.Environment(), users[1], group);
    EXPECT_TRUE(Refused(second, two.DataFolder() + "TolvaranPlannerForMobile.log"));
    EXPECT_TRUE(look() == before);

    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(PlannerProcess, ADataFileSettingNamingALinkToARunningPlannersFileIsRefused)
{
    const struct {
        const char* name;
        int (*make)(const char* target, const char* link);
    } cases[] = {
        {"a symbolic link", ::symlink},
        {"a hard link in another folder", ::link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders folders;
        QProcess first;
        PlannerKiller killFirst{first};
        ASSERT_TRUE(StartPlanner(first, folders));
        ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));
        const QString data = folders.DataFolder() + "KVEData.vdb";
        const QByteArray log = LogBytes(folders);

        // Another login of its own: its own folders, its setting naming
        // a link to the running planner's file.
        CUserFolders other;
        const QString link = other.Path("home") + "/linked.vdb";
        ASSERT_EQ(c.make(QFile::encodeName(data).constData(), QFile::encodeName(link).constData()), 0);
        StoreSetting(other, "DatabaseLocation", link);
        const quint64 inode = InodeOf(data);
        QProcess second;
        PlannerKiller killSecond{second};
        StartAs(second, other.Environment());
        EXPECT_TRUE(Refused(second, other.DataFolder() + "TolvaranPlannerForMobile.log"));
        EXPECT_EQ(InodeOf(data), inode);
        EXPECT_EQ(LogBytes(folders), log);
        EXPECT_FALSE(QFileInfo::exists(other.DataFolder() + "KVEData.vdb"));
        EXPECT_FALSE(QFileInfo::exists(other.DataFolder() + "KVEFile.vdb"));

        EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
        ASSERT_TRUE(first.waitForFinished(60000));
        EXPECT_EQ(first.exitCode(), 0);
    }
}

TEST(PlannerProcess, ASignalWhileTheMissingFileMessageIsOpenChangesNothing)
{
    // The set data file lies on a drive not mounted yet; the session ends
    // while the start tells the user so.
    for (const int number : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        CUserFolders folders;
        const QString unmounted = folders.Path("media") + "/usb/KVEData.vdb";
        StoreSetting(folders, "DatabaseLocation", unmounted);
        QProcess planner;
        PlannerKiller killer{planner};
        ASSERT_TRUE(StartPlanner(planner, folders));
        // The message opens right after the channel.
        QThread::msleep(1000);
        ::kill(pid_t(planner.processId()), number);
        ASSERT_TRUE(planner.waitForFinished(60000));
        EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(planner.exitCode(), 0);
        EXPECT_EQ(StoredSetting(folders, "DatabaseLocation"), unmounted);
        EXPECT_FALSE(QFileInfo::exists(folders.DataFolder() + "KVEData.vdb"));
        EXPECT_FALSE(QFileInfo::exists(folders.DataFolder() + "KVEFile.vdb"));
    }
}

// Two logins of one group share their data folder (2770, data files 0660,
// umask 007), and a blank file comes in place of the data between their
// runs (a sync client's placeholder, say): the second login's run, which
// began blank, never replaces a backup holding every record, whether it
// can read that backup or not, and each login's log lines reach the log.
// A backup only the other login may read, beside a missing data file, is
// named instead of an empty planner opening in silence.
TEST(PlannerProcess, TwoLoginsOnAGroupSharedDataFolderKeepEveryRecord)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start the planners as two users";
    const gid_t group = 61200;
    const uid_t users[] = {61201, 61202};
    enum Backup { MadeByTheFirstLoginsRun, OnlyTheFirstLoginMayRead, OnlyTheOtherMayReadAndNoDataFile };
    const struct {
        const char* name;
        Backup backup;
    } cases[] = {
        {"the backup the first login's run made", MadeByTheFirstLoginsRun},
        {"an older backup only the first login may read", OnlyTheFirstLoginMayRead},
        {"the data file missing, the backup only the other login's", OnlyTheOtherMayReadAndNoDataFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders one;
        CUserFolders two;
        const QString data = one.DataFolder();
        const QString backup = data + "KVEBack.bvdb";
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_TRUE(shelltest::WriteDataWithRecords(data + "KVEData.vdb", 2500));
        ASSERT_FALSE(shelltest::CopyTemplate("KVEFile.vdb", data).isEmpty());
        // The second login: folders of its own, the data folder shared.
        const QProcessEnvironment second = ShareDataFolder(one, two, users, group);
        const auto run = [&](int who, const char* until) {
            RunSharedUntil(one, who == 0 ? one.Environment() : second, users[who], group, until);
        };
        const auto placeBlankData = [&] {
            ASSERT_FALSE(shelltest::CopyTemplate("KVEData.vdb", data).isEmpty());
            ::chown(QFile::encodeName(data + "KVEData.vdb").constData(), users[0], group);
            ::chmod(QFile::encodeName(data + "KVEData.vdb").constData(), 0660);
        };

        if (c.backup == OnlyTheOtherMayReadAndNoDataFile) {
            ASSERT_TRUE(QFile::rename(data + "KVEData.vdb", backup));
            ::chown(QFile::encodeName(backup).constData(), users[1], group);
            ::chmod(QFile::encodeName(backup).constData(), 0600);
            run(0, "backup not usable [");
            EXPECT_TRUE(one.LogText().contains("backup not usable [" + backup + "]")) << one.LogText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(data + "KVEData.vdb"));
            EXPECT_EQ(shelltest::CountIn(backup, "select count(*) from Schedule"), "2500");
            continue;
        }
        if (c.backup == MadeByTheFirstLoginsRun) {
            run(0, "Main window created");
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &st), 0);
            EXPECT_EQ(st.st_gid, group);
            EXPECT_EQ(st.st_mode & 0777, 0660u);
        } else {
            ASSERT_TRUE(QFile::copy(data + "KVEData.vdb", backup));
            ::chown(QFile::encodeName(backup).constData(), users[0], group);
            ::chmod(QFile::encodeName(backup).constData(), 0600);
        }
        placeBlankData();
        run(1, "Main window created");

        QStringList holding;
        for (const QString& name : QDir(data).entryList({"*KVEBack*.bvdb"}, QDir::Files)) {
            if (shelltest::CountIn(data + name, "select count(*) from Schedule") == "2500")
                holding << name;
        }
        EXPECT_FALSE(holding.isEmpty()) << QDir(data).entryList().join(' ').toStdString();
        if (c.backup == MadeByTheFirstLoginsRun) {
            for (const uid_t user : users)
                EXPECT_TRUE(ReadableBy(backup, user, group)) << user;
            // Both runs' lines are in the one log.
            EXPECT_EQ(one.LogText().count("Program Close"), 2) << one.LogText().toStdString();
        }
    }
}

// What a planner places in a data folder follows one rule: the folder's
// group may read and write it, in that group, when the group may write the
// folder and the file can be given the group; else only its owner. Two
// logins of one group (folder 2770, umask 007) and a data file missing: the
// blank files the first login's start places, and the backup of its quit,
// are the group's, so the second login opens the data and writes it. And in
// a group-writable folder without the set-group-id bit whose group is not
// the writer's, nothing becomes the writer's own group's to read.
TEST(PlannerProcess, WhatAPlannerPlacesInAGroupSharedFolderIsTheGroups)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start the planners as two users";
    const gid_t group = 61200;
    const uid_t users[] = {61201, 61202};
    enum Before { NoBackup, EmptyBackup, BackupWithoutTables, BothFilesMissing };
    const struct {
        const char* name;
        Before before;
    } cases[] = {
        {"no data file and no backup", NoBackup},
        {"no data file beside an empty backup", EmptyBackup},
        {"no data file beside a backup without tables", BackupWithoutTables},
        {"neither data file", BothFilesMissing},
    };
    const auto ownerOf = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return std::make_tuple(st.st_gid, st.st_mode & 0777);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUserFolders one;
        CUserFolders two;
        const QString data = one.DataFolder();
        ASSERT_TRUE(QDir().mkpath(data));
        if (c.before != BothFilesMissing) {
            ASSERT_FALSE(shelltest::CopyTemplate("KVEFile.vdb", data).isEmpty());
        }
        if (c.before == EmptyBackup) {
            ASSERT_TRUE(QFile(data + "KVEBack.bvdb").open(QIODevice::WriteOnly));
        }
        if (c.before == BackupWithoutTables) {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(data + "KVEBack.bvdb").constData(), &db), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(db, "pragma user_version = 7", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        const QProcessEnvironment second = ShareDataFolder(one, two, users, group);
        // Until its window is up, or, where the start tells the user about
        // the backup, until its blank file is placed; then its quit.
        const auto run = [&](int who, const char* until) {
            RunSharedUntil(one, who == 0 ? one.Environment() : second, users[who], group, until);
        };
        const bool toldAboutTheBackup = c.before == EmptyBackup || c.before == BackupWithoutTables;
        run(0, toldAboutTheBackup ? "blank data file placed [" : "Main window created");
        QStringList placed{"KVEData.vdb"};
        if (c.before == BothFilesMissing)
            placed << "KVEFile.vdb";
        if (!toldAboutTheBackup)
            placed << "KVEBack.bvdb";
        for (const QString& name : placed)
            EXPECT_EQ(ownerOf(data + name), std::make_tuple(group, 0660u)) << name.toStdString();
        const qsizetype failedBefore = one.LogText().count("open failed");
        const qsizetype closedBefore = one.LogText().count("Program Close");
        run(1, "Main window created");
        EXPECT_EQ(one.LogText().count("open failed"), failedBefore) << one.LogText().toStdString();
        EXPECT_EQ(one.LogText().count("Program Close"), closedBefore + 1);
        // The second login's quit wrote the backup from the data it opened.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(data + "KVEBack.bvdb").constData(), &st), 0);
        EXPECT_EQ(st.st_uid, users[1]);
        EXPECT_EQ(ownerOf(data + "KVEBack.bvdb"), std::make_tuple(group, 0660u));
        EXPECT_EQ(shelltest::CountIn(data + "KVEBack.bvdb", "pragma integrity_check"), "ok");
    }
}

// A folder its group may write, without the set-group-id bit, of a group the
// writer is not in: the log and the backup the planner makes there are its
// own alone, not open to its own group.
TEST(PlannerProcess, InAFolderOfAnotherGroupThePlannersFilesAreItsOwnAlone)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start the planner as another user";
    const gid_t folderGroup = 61300;
    const uid_t user = 61301;
    const gid_t ownGroup = 61302;
    CUserFolders folders;
    const QString data = folders.DataFolder();
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_FALSE(shelltest::CopyTemplate("KVEData.vdb", data).isEmpty());
    ASSERT_FALSE(shelltest::CopyTemplate("KVEFile.vdb", data).isEmpty());
    GiveFolders(folders, user, ownGroup);
    ::chown(QFile::encodeName(data).constData(), user, folderGroup);
    ::chmod(QFile::encodeName(data).constData(), 0775);
    QProcess planner;
    PlannerKiller killer{planner};
    StartAs(planner, folders.Environment(), user, ownGroup, 002);
    ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));
    planner.terminate();
    ASSERT_TRUE(planner.waitForFinished(60000));
    EXPECT_EQ(planner.exitCode(), 0);
    for (const char* name : {"TolvaranPlannerForMobile.log", "KVEBack.bvdb"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(data + name).constData(), &st), 0) << name;
        EXPECT_TRUE((st.st_mode & 0777) == 0600 || st.st_gid == folderGroup)
            << name << " mode " << std::oct << (st.st_mode & 0777) << " group " << std::dec << st.st_gid;
        EXPECT_EQ(st.st_mode & 0007, 0u) << name;
    }
}

// A folder its group may read (2775) where the login keeps its data files
// to itself (0600, umask 002): the backup, a dated copy of it and a data
// file recovered from it, and the log, are its alone too.
TEST(PlannerProcess, CopiesOfDataTheGroupMayNotReadAreTheLoginsAlone)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start the planner as another user";
    const gid_t group = 61230;
    const uid_t user = 61231;
    CUserFolders folders;
    const QString data = folders.DataFolder();
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(shelltest::WriteDataWithRecords(data + "KVEData.vdb", 30));
    ASSERT_FALSE(shelltest::CopyTemplate("KVEFile.vdb", data).isEmpty());
    GiveFolders(folders, user, group);
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 02775), 0);
    const auto run = [&](const char* until) {
        QProcess planner;
        PlannerKiller killer{planner};
        const qsizetype seen = folders.LogText().count(QLatin1String(until));
        StartAs(planner, folders.Environment(), user, group, 002);
        ASSERT_TRUE(WaitFor([&] { return folders.LogText().count(QLatin1String(until)) > seen; }, 20000))
            << folders.LogText().toStdString();
        planner.terminate();
        ASSERT_TRUE(planner.waitForFinished(20000));
    };
    // A run, then one that began blank beside the backup holding records
    // (which keeps it under a dated name), then one whose data file is
    // gone (recovered from the backup).
    run("Main window created");
    ASSERT_TRUE(QFile::remove(data + "KVEData.vdb"));
    ASSERT_FALSE(shelltest::CopyTemplate("KVEData.vdb", data).isEmpty());
    ::chown(QFile::encodeName(data + "KVEData.vdb").constData(), user, group);
    run("Main window created");
    ASSERT_TRUE(QFile::remove(data + "KVEData.vdb"));
    run("database recovery [1]");
    const QStringList made = QDir(data).entryList(QDir::Files);
    EXPECT_FALSE(made.filter(QRegularExpression("^[0-9]+KVEBack\\.bvdb$")).isEmpty()) << made.join(' ').toStdString();
    for (const QString& name : made) {
        if (!name.endsWith(".vdb") && !name.endsWith(".bvdb") && !name.endsWith(".log"))
            continue;
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(data + name).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name.toStdString();
    }
}

TEST(PlannerProcess, ADataFolderMovedAwayWhileRunningIsLeftAloneAtTheClose)
{
    // While the planner runs, its data folder is renamed aside and a new one
    // with copies of the data files made at its path, where a second planner
    // may start (rightly: the first holds the old folder). The first one's
    // close backs up and compacts nothing there; it says where its data is.
    for (const bool secondPlanner : {false, true}) {
        SCOPED_TRACE(secondPlanner ? "a second planner on the new folder" : "no planner on the new folder");
        CUserFolders folders;
        const QString folder = folders.DataFolder();
        const QString aside = QDir::cleanPath(folder) + ".aside/";
        ASSERT_TRUE(QDir().mkpath(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        for (const char* name : {"KVEData.vdb", "KVEFile.vdb"}) {
            const QString path = shelltest::CopyTemplate(name, folder);
            ASSERT_FALSE(path.isEmpty());
            // Free pages enough for a close to compact the file.
            shelltest::AddFreePages(path);
        }
        QProcess first;
        PlannerKiller killFirst{first};
        ASSERT_TRUE(StartPlanner(first, folders));
        ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));

        ASSERT_TRUE(QDir().rename(folder, aside));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const char* name : {"KVEData.vdb", "KVEFile.vdb"})
            ASSERT_TRUE(QFile::copy(aside + name, folder + name));
        QProcess second;
        PlannerKiller killSecond{second};
        QProcessEnvironment env = folders.Environment();
        if (secondPlanner) {
            const QString otherRuntime = folders.Path("runtime2");
            QDir().mkpath(otherRuntime);
            ::chmod(QFile::encodeName(otherRuntime).constData(), 0700);
            env.insert("XDG_RUNTIME_DIR", otherRuntime);
            StartAs(second, env);
            ASSERT_TRUE(WaitFor([&] { return folders.LogText().contains("Main window created"); }, 60000));
            QThread::msleep(500);
        }
        // The first planner's lines follow its folder; the second planner
        // logs into the new one.
        const auto files = [&] {
            QMap<QString, QByteArray> bytes;
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
                if (!secondPlanner || name != "TolvaranPlannerForMobile.log")
                    bytes.insert(name, ReadFile(folder + name));
            return bytes;
        };
        const QMap<QString, QByteArray> before = files();
        const auto movedLog = [&] { return QString::fromUtf8(ReadFile(aside + "TolvaranPlannerForMobile.log")); };

        EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
        const QString skipped = "Backup skipped, not the data this planner holds [" + folder + "KVEData.vdb] Held now at ["
                                + aside + "KVEData.vdb]";
        EXPECT_TRUE(WaitFor([&] { return movedLog().contains(skipped); }, 60000)) << movedLog().toStdString();
        // It waits for the user to read where the data is.
        EXPECT_FALSE(first.waitForFinished(1000));
        first.terminate();
        first.waitForFinished(60000);
        EXPECT_EQ(first.state(), QProcess::NotRunning);
        EXPECT_EQ(first.exitCode(), 0);
        EXPECT_TRUE(files() == before) << files().keys().join(", ").toStdString();
        EXPECT_EQ(movedLog().count("Compaction skipped, not the file this planner holds"), 2);
        EXPECT_FALSE(folders.LogText().contains("not the data this planner holds")) << folders.LogText().toStdString();
        EXPECT_FALSE(folders.LogText().contains("Program Close")) << folders.LogText().toStdString();
        if (secondPlanner) {
            EXPECT_EQ(second.state(), QProcess::Running);
            second.terminate();
            ASSERT_TRUE(second.waitForFinished(60000));
            EXPECT_EQ(second.exitCode(), 0);
        }
    }
}

// The data folder removed while the planner runs, or its file system
// detached (a pulled drive, a lost share: an image mounted over the folder
// in the planner's own mount namespace, unmounted lazily, so that the
// planner's descriptors still reach it and its link count stays): it says
// that the folder is gone, naming it, within one renewal (not that another
// planner took the data over), writes nothing anywhere else (no folder made
// again, no data elsewhere), and ends at its message. What it had saved
// stays whole.
TEST(PlannerProcess, ADataFolderRemovedWhileRunningIsToldGone)
{
    CUserFolders folders;
    const QString folder = folders.DataFolder();
    QProcess planner;
    PlannerKiller kill{planner};
    StartAs(planner, folders.Environment());
    ASSERT_TRUE(planner.waitForStarted(60000));
    const auto logText = [&] { return QString::fromUtf8(ReadFile(folder + "TolvaranPlannerForMobile.log")); };
    ASSERT_TRUE(WaitFor([&] { return logText().contains("Main window created"); }, 60000));
    // Every file of the test's folders, with its size and time.
    const auto listing = [&] {
        QStringList seen;
        QDirIterator it(folders.Path(QString()), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (!info.isDir())
                seen << QStringLiteral("%1 %2 %3").arg(info.filePath()).arg(info.size()).arg(
                            info.lastModified().toMSecsSinceEpoch());
        }
        seen.sort();
        return seen;
    };
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const QStringList before = listing();
    QByteArray err;
    const QString told = "Data folder removed while in use, nothing more written [" + QDir::cleanPath(folder);
    EXPECT_TRUE(WaitFor([&] {
        err += planner.readAllStandardError();
        return err.contains(told.toUtf8());
    }, 60000)) << err.toStdString();
    EXPECT_FALSE(err.contains("taken over")) << err.toStdString();
    EXPECT_EQ(listing(), before);
    // It ends at its message.
    planner.terminate();
    EXPECT_TRUE(planner.waitForFinished(60000));
    EXPECT_EQ(planner.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A restore stopped after placing 300 attachments into a folder whose
// names att.bin ... att(2200).bin were taken: the next start shows its
// window at once, removes the 300 files beside it, and leaves every other
// file. Its
// list as this build writes it (one line per file), and as an older build
// wrote it (a line for every name tried: 705,150 lines, 64 MB); that one
// also by a user at the process limit. With no thread to spare (a limit of
// 1) Qt's platform cannot run: that start paints or ends with a message at
// once (touching nothing); with a few to spare (4: fewer than Qt's raster
// engine asks for its helpers) it paints, drawing on its own what the
// helpers it could not make would have. Either answers SIGTERM within 5 s
// at any moment.
TEST(PlannerProcess, AStartAfterAStoppedRestoreShowsItsWindowAtOnce)
{
    constexpr int kTaken = 2200;
    constexpr int kPlaced = 300;
    const auto name = [](int n) { return n == 1 ? QStringLiteral("att.bin") : QStringLiteral("att(%1).bin").arg(n); };
    const struct {
        const char* name;
        bool everyNameTried;
        int processLimit; // 0: none
    } cases[] = {
        {"one line per file", false, 0},
        {"an older build's list", true, 0},
        {"an older build's list, at the process limit", true, 1},
        {"an older build's list, a few threads to spare", true, 4},
    };
    bool limitSkipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool everyNameTried = c.everyNameTried;
        const bool atProcessLimit = c.processLimit > 0;
        if (atProcessLimit && ::getuid() != 0) {
            limitSkipped = true;
            continue;
        }
        // A user of its own, so that its processes are the planner alone.
        std::optional<CSpareUser> limitedUser;
        if (atProcessLimit) {
            limitedUser.emplace();
            ASSERT_TRUE(limitedUser->IsFree()) << "no unused user id to run the planner as";
        }
        CUserFolders folders;
        QProcess planner;
        PlannerKiller killer{planner};
        // A first start makes the data files; it is closed again.
        ASSERT_TRUE(StartPlanner(planner, folders));
        ASSERT_TRUE(Send(folders, "MAINAPP_CLOSE"));
        ASSERT_TRUE(planner.waitForFinished(60000));

        const QString attachments = folders.DataFolder() + "KVEData/";
        ASSERT_TRUE(QDir().mkpath(attachments));
        QByteArray list;
        for (int n = 1; n <= kTaken + kPlaced; ++n) {
            QFile file(attachments + name(n));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("bytes") == 5);
            file.close();
            if (n <= kTaken)
                continue;
            const QByteArray inode = QByteArray::number(InodeOf(file.fileName()));
            for (int tried = everyNameTried ? 1 : n; tried <= n; ++tried)
                list += inode + '\t' + (attachments + name(tried)).toUtf8() + '\n';
        }
        QFile placed(folders.DataFolder() + "KVERestore.placed");
        ASSERT_TRUE(placed.open(QIODevice::WriteOnly) && placed.write(list) == list.size());
        placed.close();

        QProcessEnvironment env = folders.Environment();
        env.insert("TRELLANE_BENCH_FIRST_PAINT", "1");
        if (atProcessLimit) {
            // The planner alone; the limit is never raised from outside.
            GiveFolders(folders, limitedUser->Id(), limitedUser->Id());
            AsUser(planner, limitedUser->Id(), limitedUser->Id(), -1, c.processLimit);
            planner.setProcessChannelMode(QProcess::SeparateChannels);
        }
        planner.setProcessEnvironment(env);
        planner.start(shelltest::PlannerPath(), {});
        QByteArray out;
        QByteArray err;
        const auto painted = [&] { return (out += planner.readAllStandardOutput()).contains("TRELLANE_FIRST_PAINT\n"); };
        if (atProcessLimit) {
            ASSERT_TRUE(planner.waitForStarted(60000));
            const bool paintedOrEnded = WaitFor([&] { return painted() || planner.state() == QProcess::NotRunning; },
                                                60000);
            // Whatever it is doing, SIGTERM ends it.
            if (planner.state() != QProcess::NotRunning) {
                ::kill(pid_t(planner.processId()), SIGTERM);
                EXPECT_TRUE(WaitFor([&] { return planner.state() == QProcess::NotRunning; }, 5000))
                    << "SIGTERM not answered in 5 s";
            }
            ASSERT_TRUE(paintedOrEnded) << "neither painted nor ended in 60 s; log:\n"
                                        << folders.LogText().toStdString();
            ASSERT_TRUE(planner.state() == QProcess::NotRunning || planner.waitForFinished(60000));
            err = planner.readAllStandardError();
            if (!out.contains("TRELLANE_FIRST_PAINT\n")) {
                EXPECT_EQ(c.processLimit, 1) << "with a thread to spare the planner runs; stderr: " << err.toStdString();
                // Ended with a message before it touched anything: the list
                // and the files it names wait for a start that can run.
                EXPECT_TRUE(err.contains("the user's process limit is reached")) << err.toStdString();
                EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(planner.exitCode(), 1);
                EXPECT_TRUE(QFileInfo::exists(placed.fileName()));
                EXPECT_EQ(QDir(attachments).entryList(QDir::Files | QDir::Hidden).size(), kTaken + kPlaced);
                continue;
            }
            // It painted: it cleared the list as any start does, and
            // closed as at a session's end.
            EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(planner.exitCode(), 0);
            EXPECT_TRUE(folders.LogText().contains("Program Close")) << folders.LogText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(placed.fileName()));
            EXPECT_EQ(QDir(attachments).entryList(QDir::Files | QDir::Hidden).size(), kTaken);
            continue;
        }
        ASSERT_TRUE(WaitFor(painted, 60000));

        // The files go beside the window, soon after it.
        QStringList left;
        EXPECT_TRUE(WaitFor([&] {
            left = QDir(attachments).entryList(QDir::Files | QDir::Hidden);
            return left.size() == kTaken && !QFileInfo::exists(placed.fileName());
        }, 60000)) << left.size() << " files left";
        for (int n = 1; n <= kTaken; ++n)
            EXPECT_TRUE(left.contains(name(n))) << name(n).toStdString();
        EXPECT_FALSE(QFileInfo::exists(placed.fileName()));
        EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
        EXPECT_TRUE(planner.waitForFinished(60000));
    }
    if (limitSkipped)
        GTEST_SKIP() << "the row at the process limit needs root to start the planner as a user of its own";
}

namespace {

// The test's own X server, on which it starts planners.
class CPrivateDisplay : public testsupport::CPrivateDisplay
{
public:
    using testsupport::CPrivateDisplay::On;

    // The planner's environment on this display.
    QProcessEnvironment On(const CUserFolders& folders) const
    {
        return On(folders.Environment(), folders.Path("runtime"));
    }

    // Starts the planner on this display.
    bool StartPlanner(QProcess& planner, const CUserFolders& folders,
                      QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel) const
    {
        planner.setProcessEnvironment(On(folders));
        planner.setProcessChannelMode(channels);
        planner.start(shelltest::PlannerPath(), {});
        return planner.waitForStarted(60000);
    }

    // The same, once its main window is there (the log's lines from
    // logBefore on say so).
    bool StartPlannerToItsWindow(QProcess& planner, const CUserFolders& folders, qsizetype logBefore) const
    {
        return StartPlanner(planner, folders)
               && WaitFor([&] { return folders.LogText().mid(logBefore).contains("Main window created"); }, 120000);
    }
};

QStringList VisibleWindowsOf(const CPrivateDisplay& display, qint64 pid)
{
    return display.VisibleWindowsOf(pid);
}

// The planner started and closed once on the offscreen platform, which
// leaves the data files and a backup made by that close. With megabytes,
// the general-data file is then made that large (daily records).
void MakeDataWithABackup(const CUserFolders& folders, int megabytes = 0)
{
    QProcess planner;
    PlannerKiller killer{planner};
    ASSERT_TRUE(StartPlanner(planner, folders));
    ASSERT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(planner.waitForFinished(120000));
    ASSERT_TRUE(QFileInfo(folders.DataFolder() + "KVEBack.bvdb").isFile());
    if (megabytes == 0)
        return;
    QString error;
    EXPECT_EQ(testsupport::AddDailyRecordMegabytes(folders.DataFolder() + "KVEData.vdb", megabytes, &error), SQLITE_OK)
        << error.toStdString();
}

} // namespace

// A log-out ends the session's processes and the display server together,
// or a little apart, or (a lightweight session) only the display server:
// the planner never aborts, the data file and the backup stay sound, and a
// close that had begun writes its backup whatever happens to the display.
TEST(PlannerProcess, TheSessionsEndNeverAbortsAndKeepsTheCloseBackup)
{
    const struct {
        const char* name;
        int displayEndsAfterMs; // after SIGTERM; -1: no SIGTERM
        int megabytes;
        bool exportFromItsDialog = false; // the display ends while it writes
    } rows[] = {
        {"SIGTERM and the display ended together", 0, 0},
        {"the display ended 0.05 s after SIGTERM", 50, 0},
        {"the display ended 0.15 s after SIGTERM", 150, 0},
        {"the display ended 0.3 s after SIGTERM", 300, 0},
        {"a large data file, the display ended 0.5 s after SIGTERM", 500, 300},
        {"the display ended alone", -1, 0},
        {"the display ended alone during a backup run from its dialog", -1, 300, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CUserFolders folders;
        MakeDataWithABackup(folders, row.megabytes);
        if (HasFatalFailure())
            return;
        const QString backup = folders.DataFolder() + "KVEBack.bvdb";
        const quint64 backupBefore = InodeOf(backup);
        CPrivateDisplay display;
        const QString why = display.Start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();

        const qsizetype logBefore = folders.LogText().size();
        const auto thisRun = [&] { return folders.LogText().mid(logBefore); };
        QProcess planner;
        PlannerKiller killer{planner};
        ASSERT_TRUE(display.StartPlannerToItsWindow(planner, folders, logBefore));
        const QString home = folders.Path("home");
        const auto archives = [&](const char* pattern) {
            return QDir(home).entryList({QString::fromLatin1(pattern)}, QDir::Files | QDir::Hidden);
        };
        if (row.exportFromItsDialog) {
            // 자료 교환 > 내보내기 as a user chooses it, saved to the file it
            // offers in the home folder.
            ASSERT_TRUE(WaitFor([&] { return !VisibleWindowsOf(display, planner.processId()).isEmpty(); }, 60000));
            const QStringList before = VisibleWindowsOf(display, planner.processId());
            ASSERT_TRUE(display.XDoTool({"mousemove", "--window", before.first(), "177", "15", "click", "1"}));
            QStringList dialog;
            ASSERT_TRUE(WaitFor(
                [&] {
                    display.XDoTool({"key", "e"});
                    dialog = VisibleWindowsOf(display, planner.processId());
                    for (const QString& window : before)
                        dialog.removeAll(window);
                    return !dialog.isEmpty();
                },
                60000));
            // "전체" ticked, then Enter with the pointer on the dialog (the
            // display has no window manager: the keys go where it points).
            ASSERT_TRUE(display.XDoTool({"mousemove", "--window", dialog.first(), "32", "65", "click", "1"}));
            ASSERT_TRUE(display.XDoTool({"mousemove", "--window", dialog.first(), "30", "30"}));
            ASSERT_TRUE(display.XDoTool({"key", "Return"}));
            ASSERT_TRUE(WaitFor([&] { return !archives("*.part").isEmpty(); }, 60000)) << thisRun().toStdString();
        }

        if (row.displayEndsAfterMs >= 0) {
            QElapsedTimer sinceTerm;
            sinceTerm.start();
            ::kill(pid_t(planner.processId()), SIGTERM);
            // The large file's close is under way when the display goes,
            // however slow the machine is.
            if (row.megabytes > 0) {
                ASSERT_TRUE(WaitFor([&] { return thisRun().contains("BackupInAppDataFolder"); }, 120000));
            }
            const qint64 rest = row.displayEndsAfterMs - sinceTerm.elapsed();
            if (rest > 0)
                QThread::msleep(static_cast<unsigned long>(rest));
        }
        display.End();
        ASSERT_TRUE(planner.waitForFinished(300000)) << thisRun().toStdString();
        EXPECT_EQ(planner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(planner.exitCode(), 0) << thisRun().toStdString();

        EXPECT_EQ(shelltest::CountIn(folders.DataFolder() + "KVEData.vdb", "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(shelltest::CountIn(backup, "PRAGMA integrity_check"), "ok");
        const QString log = thisRun();
        const bool closeBegun = log.contains("Program Close");
        std::printf("%s: exit %d, close begun %s, backup new %s\n", row.name, planner.exitCode(),
                    closeBegun ? "yes" : "no", InodeOf(backup) != backupBefore ? "yes" : "no");
        // The signal asked for the close, and the close's backup is made
        // whether the close had begun or the display went first.
        if (row.displayEndsAfterMs >= 0) {
            EXPECT_NE(InodeOf(backup), backupBefore) << log.toStdString();
        }
        if (row.displayEndsAfterMs < 0) {
            for (const char* line : {"Display connection lost", "Session ends", "Google sync stopped",
                                     "Databases closed", "Program ends without its display"})
                EXPECT_TRUE(log.contains(line)) << line << '\n' << log.toStdString();
        }
        if (row.exportFromItsDialog) {
            // The export stopped at a safe point and was waited for: its
            // part file removed, an archive there only whole.
            EXPECT_TRUE(log.contains("Work on a worker ended")) << log.toStdString();
            EXPECT_EQ(archives("*.part"), QStringList());
            for (const QString& archive : archives("QDExpt_*")) {
                QProcess check;
                check.start("/usr/bin/python3", {"-c", "import sys,zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not None)",
                                                 home + '/' + archive});
                ASSERT_TRUE(check.waitForFinished(120000));
                EXPECT_EQ(check.exitCode(), 0) << archive.toStdString();
            }
        }
    }
}


// A start that cannot hand over to the planner that runs (it is stopped: a
// hung file system, a stuck network folder; or its channel's socket is gone)
// shows a notice of its own at once, saying what it waits for, and goes on
// by itself: once the other has ended it starts, and once a stopped one
// answers again, that one comes to the front and this start ends. The
// data stays whole whichever way.
TEST(PlannerProcess, AStartThatCannotHandOverShowsItsOwnNoticeAndGoesOn)
{
    enum Other { StoppedInItsClose, StoppedWhileRunning, ChannelGone };
    const struct {
        const char* name;
        Other other;
        const char* told; // the start's log line of why it waits
    } rows[] = {
        {"A stopped in its close's backup, then resumed", StoppedInItsClose, "Planner closing"},
        {"A running and stopped, then resumed", StoppedWhileRunning, "does not answer"},
        {"A running, its channel's socket gone, then ended", ChannelGone, "its channel cannot be reached"},
    };
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool missing: scripts/deps.sh installs it";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CUserFolders folders;
        // A large file keeps the close in its check and backup long enough
        // to be stopped there, however fast this machine is.
        MakeDataWithABackup(folders, row.other == StoppedInItsClose ? 300 : 0);
        if (HasFatalFailure())
            return;
        const QString data = folders.DataFolder() + "KVEData.vdb";
        const QString recordsBefore = shelltest::CountIn(data, "Select count(*) From Plog");
        CPrivateDisplay display;
        const QString why = display.Start();
        if (!why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        const qsizetype logBefore = folders.LogText().size();
        const auto thisRun = [&] { return folders.LogText().mid(logBefore); };

        QProcess first;
        PlannerKiller firstKiller{first};
        ASSERT_TRUE(display.StartPlannerToItsWindow(first, folders, logBefore));
        const pid_t firstPid = pid_t(first.processId());
        const auto resume = qScopeGuard([&] { ::kill(firstPid, SIGCONT); });
        if (row.other == StoppedInItsClose) {
            ASSERT_TRUE(Send(folders, "MAINAPP_CLOSE"));
            ASSERT_TRUE(WaitFor([&] { return thisRun().contains("BackupInAppDataFolder"); }, 120000));
        }
        if (row.other == ChannelGone)
            ASSERT_TRUE(QFile::remove(folders.ChannelFolder() + "planner.sock"));
        else
            ::kill(firstPid, SIGSTOP);

        QProcess second;
        PlannerKiller secondKiller{second};
        ASSERT_TRUE(display.StartPlanner(second, folders, QProcess::SeparateChannels));
        // How soon is the benchmark's (start_notice); here only that it comes.
        ASSERT_TRUE(WaitFor([&] { return !VisibleWindowsOf(display, second.processId()).isEmpty(); }, 120000))
            << second.readAllStandardError().toStdString();
        EXPECT_EQ(second.state(), QProcess::Running);
        EXPECT_EQ(thisRun().count("Main window created"), 1);

        if (row.other == ChannelGone)
            ::kill(firstPid, SIGTERM);
        else
            ::kill(firstPid, SIGCONT);
        if (row.other == StoppedWhileRunning) {
            // It answers again: it comes to the front, the second start ends.
            ASSERT_TRUE(second.waitForFinished(120000));
            EXPECT_EQ(second.exitCode(), 0);
            const QString said = QString::fromUtf8(second.readAllStandardError());
            EXPECT_TRUE(said.contains(row.told)) << said.toStdString();
            EXPECT_TRUE(said.contains("asked it to show")) << said.toStdString();
            EXPECT_TRUE(WaitFor([&] { return thisRun().contains("Show main window"); }, 60000));
            ASSERT_TRUE(Send(folders, "MAINAPP_CLOSE"));
        }
        ASSERT_TRUE(first.waitForFinished(300000));
        EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(first.exitCode(), 0);
        if (row.other != StoppedWhileRunning) {
            // The second comes up by itself, with its own window, and closes.
            ASSERT_TRUE(WaitFor([&] { return thisRun().count("Main window created") == 2
                                             || second.state() == QProcess::NotRunning; },
                                300000))
                << thisRun().toStdString();
            EXPECT_EQ(second.state(), QProcess::Running);
            EXPECT_TRUE(thisRun().contains(row.told)) << thisRun().toStdString();
            EXPECT_TRUE(Send(folders, "MAINAPP_CLOSE"));
            ASSERT_TRUE(second.waitForFinished(300000));
            EXPECT_EQ(second.exitCode(), 0);
        }
        EXPECT_EQ(shelltest::CountIn(data, "PRAGMA integrity_check"), "ok");
        EXPECT_EQ(shelltest::CountIn(data, "Select count(*) From Plog"), recordsBefore);
    }
}

// The data folder on a drive (a loop ext4 mounted in the planner's own mount
// namespace) pulled while an appointment is being typed: 저장 keeps the
// dialog and what was typed, and one notice names the folder as out of
// reach; once the drive is back at its place, 저장 stores the appointment.
TEST(PlannerProcess, APulledDriveKeepsTheTypedAppointmentUntilItIsBack)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to mount an image";
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool missing: scripts/deps.sh installs it";
    CUserFolders folders;
    const QString folder = folders.DataFolder();
    const QString image = folders.Path("tmp") + "/drive.img";
    QString device;
    const auto detach = qScopeGuard([&device] {
        if (!device.isEmpty())
            QProcess::execute("losetup", {"-d", device});
    });
    ASSERT_EQ(QProcess::execute("truncate", {"-s", "64M", image}), 0);
    ASSERT_EQ(QProcess::execute("mkfs.ext4", {"-q", image}), 0);
    QProcess losetup;
    losetup.start("losetup", {"--find", "--show", image});
    ASSERT_TRUE(losetup.waitForFinished(60000));
    device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(device.startsWith("/dev/loop")) << device.toStdString();
    ASSERT_TRUE(QDir().mkpath(folder));
    CPrivateDisplay display;
    const QString why = display.Start();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();

    QProcess planner;
    PlannerKiller kill{planner};
    const QByteArray from = QFile::encodeName(device);
    const QByteArray to = QFile::encodeName(folder);
    planner.setChildProcessModifier([from, to] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(from.constData(), to.constData(), "ext4", 0, nullptr) != 0)
            ::_exit(127);
    });
    ASSERT_TRUE(display.StartPlanner(planner, folders, QProcess::SeparateChannels));
    const QString pid = QString::number(planner.processId());
    const QString seen = QStringLiteral("/proc/%1/root%2").arg(pid, folder);
    ASSERT_TRUE(WaitFor([&] { return ReadFile(seen + "TolvaranPlannerForMobile.log").contains("Main window created"); },
                        120000));
    QStringList windows;
    ASSERT_TRUE(WaitFor([&] { return !(windows = VisibleWindowsOf(display, planner.processId())).isEmpty(); }, 60000));
    // The windows shown since those of before: the newest last.
    const auto newWindows = [&](const QStringList& before) {
        QStringList shown = VisibleWindowsOf(display, planner.processId());
        for (const QString& window : before)
            shown.removeAll(window);
        return shown;
    };
    // 예정일정 추가 by its key, the pointer on the main window (the display
    // has no window manager: the keys go where it points).
    ASSERT_TRUE(display.XDoTool({"mousemove", "--window", windows.first(), "400", "300"}));
    QStringList dialog;
    ASSERT_TRUE(WaitFor([&] {
        display.XDoTool({"key", "alt+s"});
        return !(dialog = newWindows(windows)).isEmpty();
    }, 60000));
    ASSERT_TRUE(display.XDoTool({"mousemove", "--window", dialog.first(), "5", "5"}));
    const QString typed = "pulled drive note";
    ASSERT_TRUE(display.XDoTool({"type", "--delay", "20", typed}));

    // The drive pulled, then 저장.
    ASSERT_EQ(QProcess::execute("nsenter", {"-t", pid, "-m", "umount", "-l", folder}), 0);
    QElapsedTimer sinceSave;
    sinceSave.start();
    ASSERT_TRUE(display.XDoTool({"key", "ctrl+s"}));
    QByteArray err;
    const QByteArray told = ("Data folder out of reach, nothing written until it answers [" + QDir::cleanPath(folder)).toUtf8();
    EXPECT_TRUE(WaitFor([&] {
        err += planner.readAllStandardError();
        return err.contains(told);
    }, 60000)) << err.toStdString();
    // One notice above the dialog, which stays: nothing else is said.
    QStringList notice;
    EXPECT_TRUE(WaitFor([&] { return !(notice = newWindows(windows + dialog)).isEmpty(); }, 60000));
    std::printf("the notice shown %lld ms after the save\n", static_cast<long long>(sinceSave.elapsed()));
    QThread::msleep(1000);
    EXPECT_EQ(newWindows(windows + dialog), notice);
    EXPECT_EQ(newWindows(windows), dialog + notice);
    EXPECT_FALSE(err.contains("removed while in use")) << err.toStdString();
    EXPECT_EQ(planner.state(), QProcess::Running);

    // The drive back at its place; the notice's 확인 (wait), then 저장.
    ASSERT_EQ(QProcess::execute("nsenter", {"-t", pid, "-m", "mount", device, folder}), 0);
    ASSERT_FALSE(notice.isEmpty());
    ASSERT_TRUE(display.XDoTool({"mousemove", "--window", notice.first(), "5", "5"}));
    ASSERT_TRUE(display.XDoTool({"key", "Return"}));
    ASSERT_TRUE(WaitFor([&] { return newWindows(windows) == dialog; }, 60000));
    ASSERT_TRUE(display.XDoTool({"mousemove", "--window", dialog.first(), "5", "5"}));
    ASSERT_TRUE(display.XDoTool({"key", "ctrl+s"}));
    EXPECT_TRUE(WaitFor([&] { return newWindows(windows).isEmpty(); }, 60000));
    ASSERT_TRUE(Send(folders, "MAINAPP_CLOSE"));
    ASSERT_TRUE(planner.waitForFinished(300000));
    EXPECT_EQ(planner.exitCode(), 0);
    err += planner.readAllStandardError();
    // Said once, however many times the folder was looked at meanwhile.
    const QList<QByteArray> lines = err.split('\n');
    EXPECT_EQ(std::count_if(lines.cbegin(), lines.cend(), [&told](const QByteArray& line) { return line.startsWith(told); }), 1)
        << err.toStdString();

    // The appointment is in the data file on the drive.
    const QString copy = folders.Path("tmp") + "/KVEData.vdb";
    ASSERT_EQ(QProcess::execute("unshare", {"-m", "sh", "-c", "mount --make-rprivate / && mount -o ro \"$0\" \"$1\" && cp \"$1/KVEData.vdb\" \"$2\"",
                                            device, folder, copy}), 0);
    EXPECT_EQ(shelltest::CountIn(copy, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(shelltest::CountIn(copy, "Select count(*) From Schedule Where Content = 'pulled drive note'"), "1");
}

// A second start while a long restore holds the data files, the planner's
// windows put away (iconified): the user sees a window of the planner that
// runs (its main window, with the restore's progress on top) while the
// restore still runs, not only once it has ended.
TEST(PlannerProcess, AStartDuringALongRestoreShowsTheRunningPlannerAtOnce)
{
    // Enough rows to keep the restore going well over ten seconds here.
    constexpr int kRows = 1000000;
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "xdotool missing: scripts/deps.sh installs it";
    CUserFolders folders;
    MakeDataWithABackup(folders);
    if (HasFatalFailure())
        return;
    const QString archive = folders.Path("home") + "/long.mbk";
    ASSERT_TRUE(testsupport::MakeRestoreArchive(folders.DataFolder() + "KVEData.vdb", folders.Path("home") + "/archive-work",
                                                archive, kRows));
    CPrivateDisplay display;
    const QString why = display.Start();
    if (!why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!display.StartWindowManager())
        GTEST_SKIP() << "openbox and xprop are needed: scripts/deps.sh installs them";
    const qsizetype logBefore = folders.LogText().size();
    const auto thisRun = [&] { return folders.LogText().mid(logBefore); };
    // The restore's transaction holds the data files: its journal is there
    // from its first row written until it commits.
    const QString data = folders.DataFolder() + "KVEData.vdb";
    const QString restoring = data + "-journal";

    QProcess first;
    PlannerKiller firstKiller{first};
    ASSERT_TRUE(display.StartPlannerToItsWindow(first, folders, logBefore));
    ASSERT_TRUE(WaitFor([&] { return !VisibleWindowsOf(display, first.processId()).isEmpty(); }, 60000));
    ASSERT_TRUE(testsupport::RestoreFromItsDialog(display, first.processId(), archive));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(restoring) || thisRun().contains("OnImportFinished"); }, 120000));
    ASSERT_TRUE(QFileInfo::exists(restoring)) << thisRun().toStdString();
    QElapsedTimer restoreTook;
    restoreTook.start();
    // Every window of the planner put away, as the user does to wait.
    ASSERT_TRUE(WaitFor(
        [&] {
            const QStringList shown = VisibleWindowsOf(display, first.processId());
            for (const QString& window : shown)
                display.XDoTool({"windowminimize", window});
            return shown.isEmpty();
        },
        60000));
    ASSERT_TRUE(QFileInfo::exists(restoring)) << "the restore ended before the second start: more rows are needed";

    QProcess second;
    PlannerKiller secondKiller{second};
    ASSERT_TRUE(display.StartPlanner(second, folders, QProcess::SeparateChannels));
    // The journal looked at once a window is seen: still there, the window
    // came before the restore's commit.
    bool restoreRan = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (VisibleWindowsOf(display, first.processId()).isEmpty()
                && VisibleWindowsOf(display, second.processId()).isEmpty())
                return false;
            restoreRan = QFileInfo::exists(restoring) && !thisRun().contains("OnImportFinished");
            return true;
        },
        300000))
        << thisRun().toStdString();
    EXPECT_TRUE(restoreRan) << "nothing was shown until the restore had ended";
    EXPECT_TRUE(second.state() == QProcess::NotRunning || second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The restore goes on to its end, and the data is whole.
    ASSERT_TRUE(WaitFor([&] { return thisRun().contains("CImportDataDlg::OnImportFinished"); }, 300000))
        << thisRun().toStdString();
    std::printf("restore: %s, %.1f s\n", thisRun().contains("Success") ? "done" : "not done",
                double(restoreTook.elapsed()) / 1000);
    EXPECT_TRUE(thisRun().contains("Success")) << thisRun().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folders.DataFolder() + "KVERestore.placed"));
    EXPECT_EQ(shelltest::CountIn(data, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(shelltest::CountIn(data, "Select count(*) From Plog Where GUIDKey Like 'R%'"),
              QString::number(kRows));
    display.End();
    EXPECT_TRUE(first.waitForFinished(120000));
}
