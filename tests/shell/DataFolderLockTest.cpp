// The claim on the data: every way of naming the same folder or file meets
// the one claim, and SQLite's own locks on a claimed file keep working.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "data/QDDatabase.h"
#include "platform/ClaimRecord.h"
#include "platform/DataFolderLock.h"
#include "support/BindfsView.h"
#include "support/ExclusiveHold.h"
#include "support/TestSupport.h"

namespace {

struct ClaimCase : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(Data()));
        ASSERT_TRUE(QDir().mkpath(Other()));
        QFile file(DataFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString Data() const { return root.path() + "/data/"; }
    QString Other() const { return root.path() + "/other/"; }
    QString DataFile() const { return Data() + "KVEData.vdb"; }
    QString Record(const QString& folder) const { return folder + "/" + claimrecord::kName; }

    QTemporaryDir root{testsupport::PrivateRoot() + "/claim-XXXXXX"};
};

// Whether a child process running sql on path finds the file locked.
bool LockedForAnotherProcess(const QString& path, const char* sql)
{
    const QByteArray native = QFile::encodeName(path);
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(native.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ::_exit(rc == SQLITE_BUSY ? 1 : rc == SQLITE_OK ? 0 : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

// Makes this process (a child of the test) a planner's on another computer:
// a mount namespace of its own, made from the one whose view of the folder
// it is to reach (SQLite resolves the /proc path of a view to the path in
// this namespace), with another machine id and boot id bound over the
// system's, and a host name of its own. False where it cannot.
bool BecomeAnotherComputer(const testsupport::CBindfsView& view, const QString& scratch)
{
    const int mounts = ::open(QFile::encodeName(view.Path().section(u'/', 0, 2) + "/ns/mnt").constData(),
                              O_RDONLY | O_CLOEXEC);
    if (mounts < 0 || ::setns(mounts, CLONE_NEWNS) != 0)
        return false;
    ::close(mounts);
    const auto bind = [&](const char* name, const QByteArray& id, const char* over) {
        const QByteArray file = QFile::encodeName(scratch + "/" + name);
        QFile made(QFile::decodeName(file));
        return ::access(over, F_OK) != 0
               || (made.open(QIODevice::WriteOnly) && made.write(id + '\n') == id.size() + 1 && made.flush()
                   && ::mount(file.constData(), over, nullptr, MS_BIND, nullptr) == 0);
    };
    return ::unshare(CLONE_NEWNS | CLONE_NEWUTS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
           && bind("machine-id", testsupport::Elsewhere().machine, "/etc/machine-id")
           && bind("boot_id", testsupport::Elsewhere().boot, "/proc/sys/kernel/random/boot_id")
           && ::sethostname("far-desk", 8) == 0;
}

// A file layer put over the process's own (the claim's) that stops the
// process (SIGSTOP) just before a chosen write of a database file reaches
// the claim's check: the planner frozen in the middle of writing its pages.
namespace stopper {

sqlite3_vfs* g_below = nullptr;
sqlite3_vfs g_vfs;
// The layer below's methods for a database file, and the same with the
// counted write.
const sqlite3_io_methods* g_belowMethods = nullptr;
sqlite3_io_methods g_methods;
int g_writesLeft = 0;

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (g_writesLeft > 0 && --g_writesLeft == 0)
        ::raise(SIGSTOP);
    return g_belowMethods->xWrite(file, buffer, amount, offset);
}

// The file is the layer below's own: only a database's methods are swapped.
int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const int rc = g_below->xOpen(g_below, name, file, flags, outFlags);
    if (file->pMethods && (flags & SQLITE_OPEN_MAIN_DB)) {
        g_belowMethods = file->pMethods;
        g_methods = *file->pMethods;
        g_methods.xWrite = Write;
        file->pMethods = &g_methods;
    }
    return rc;
}

void Install()
{
    g_below = sqlite3_vfs_find(nullptr);
    g_vfs = *g_below;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "stopper";
    g_vfs.xOpen = Open;
    sqlite3_vfs_register(&g_vfs, 1);
}

} // namespace stopper

// A planner's writes, in a process of its own that takes this process's
// claim on a folder and its data file and then does what it is told, one
// line at a time, answering with a number:
//   hold            the claim's outcome (the file is opened when held)
//   write N TAG     N rows, each in a transaction of its own: how many the
//                   planner was told were written
//   fill N TAG      N rows in one transaction: N when it was told written
//   begin TAG       a transaction begun with a row in it (its journal made)
//   commit          1 when the commit was told done
//   vacuum          the close's compaction: 1 when it was told done
//   stop K          the planner stops itself (SIGSTOP) at the K-th write of
//                   its database file from now on, before the claim's check
//   lost            whether its claim says it was lost
//   quit            lets its claim go (its record goes) and ends
// It runs as login uid of group (umask 077) where uid is given.
class CPlannerStandIn
{
public:
    CPlannerStandIn(const QString& folder, const QString& file, const testsupport::CBindfsView* elsewhere = nullptr,
                    const QString& scratch = QString(), uid_t uid = 0, gid_t group = 0)
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            if (elsewhere && !BecomeAnotherComputer(*elsewhere, scratch))
                ::_exit(90);
            if (uid != 0 && (::setgroups(1, &group) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
                ::_exit(91);
            if (uid != 0)
                ::umask(077);
            stopper::Install();
            CDataFolderLock& claim = CDataFolderLock::Process();
            CQDDatabase db;
            FILE* in = ::fdopen(toChild[0], "r");
            char line[256];
            while (in && ::fgets(line, sizeof line, in)) {
                const QList<QByteArray> words = QByteArray(line).simplified().split(' ');
                int answer = 0;
                const auto insert = [&](int n) {
                    return db.QueryExecute(QStringLiteral("insert into R (Who, N) values (?, ?)"),
                                           {QString::fromLatin1(words.value(words.size() - 1)), n});
                };
                if (words[0] == "hold") {
                    answer = claim.Hold({folder}, {file});
                    if (answer == CDataFolderLock::Held)
                        db.OpenFile(file, QString());
                } else if (words[0] == "write") {
                    for (int n = 0; n < words.value(1).toInt(); ++n)
                        answer += insert(n) ? 1 : 0;
                } else if (words[0] == "begin") {
                    answer = db.QueryExecute(QStringLiteral("begin")) && insert(0);
                } else if (words[0] == "commit") {
                    answer = db.QueryExecute(QStringLiteral("commit"));
                } else if (words[0] == "fill") {
                    const int n = words.value(1).toInt();
                    int filled = db.QueryExecute(QStringLiteral("begin")) ? 0 : -1;
                    for (int i = 0; i < n && filled >= 0; ++i)
                        filled = insert(i) ? filled + 1 : -1;
                    answer = filled == n && db.QueryExecute(QStringLiteral("commit")) ? n : 0;
                    if (answer == 0)
                        db.QueryExecute(QStringLiteral("rollback"));
                } else if (words[0] == "vacuum") {
                    answer = db.QueryExecute(QStringLiteral("vacuum"));
                } else if (words[0] == "stop") {
                    stopper::g_writesLeft = words.value(1).toInt();
                    answer = 1;
                } else if (words[0] == "lost") {
                    answer = claim.Lost();
                } else if (words[0] == "quit") {
                    db.Close();
                    claim.Release();
                    answer = 1;
                }
                const QByteArray told = QByteArray::number(answer) + '\n';
                if (::write(fromChild[1], told.constData(), size_t(told.size())) != told.size())
                    break;
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_to = toChild[1];
        m_from = ::fdopen(fromChild[0], "r");
    }
    ~CPlannerStandIn()
    {
        if (m_to >= 0)
            ::close(m_to);
        if (m_from)
            ::fclose(m_from);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    CPlannerStandIn(const CPlannerStandIn&) = delete;
    CPlannerStandIn& operator=(const CPlannerStandIn&) = delete;

    pid_t Pid() const { return m_pid; }
    void Tell(const QByteArray& line)
    {
        const QByteArray whole = line + '\n';
        if (m_to < 0 || ::write(m_to, whole.constData(), size_t(whole.size())) != whole.size())
            ADD_FAILURE() << "the planner cannot be told " << line.constData();
    }
    // The answer to what it was told last; -1 when it ended instead.
    int Answer()
    {
        char line[64];
        return m_from && ::fgets(line, sizeof line, m_from) ? std::atoi(line) : -1;
    }
    int Ask(const QByteArray& line)
    {
        Tell(line);
        return Answer();
    }

private:
    pid_t m_pid = -1;
    int m_to = -1;
    FILE* m_from = nullptr;
};

// What sqlite3 itself finds in the file at path.
QString SqlAnswer(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QString answer;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    else
        answer = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return answer;
}

} // namespace

TEST_F(ClaimCase, EveryNameOfTheDataMeetsTheOneClaim)
{
    ASSERT_TRUE(QFile::link(Data(), Other() + "folder-link"));
    ASSERT_TRUE(QFile::link(DataFile(), Other() + "file-link.vdb"));
    ASSERT_EQ(::link(QFile::encodeName(DataFile()).constData(),
                     QFile::encodeName(Other() + "hard-link.vdb").constData()),
              0);
    // The lock file of earlier versions, in a form no one can lock, changes
    // nothing.
    ASSERT_TRUE(QFile::link(root.path() + "/nowhere", Data() + "TolvaranPlanner.lock"));
    // The same folder mounted a second time through FUSE, where no flock
    // taken through one name is seen through the other.
    const testsupport::CBindfsView view(Data(), root.path() + "/view");
    const QString viewed = view.Path() + "/";
    const struct {
        const char* name;
        QStringList folders;
        QStringList files;
    } cases[] = {
        {"the folder", {Data()}, {}},
        {"the folder through a link", {Other() + "folder-link"}, {}},
        {"the folder of a file", {Other()}, {Data() + "Missing.vdb"}},
        {"a symbolic link to the file", {Other()}, {Other() + "file-link.vdb"}},
        {"a hard link to the file in another folder", {Other()}, {Other() + "hard-link.vdb"}},
        {"the folder and file through a bindfs view", {viewed}, {viewed + "KVEData.vdb"}},
    };
    CDataFolderLock first;
    ASSERT_EQ(first.Hold({Data()}, {DataFile()}), CDataFolderLock::Held);
    EXPECT_TRUE(first.IsHeld(Data()));
    EXPECT_TRUE(first.IsHeld(Other() + "hard-link.vdb"));
    // Holding the same claim again changes nothing.
    ASSERT_EQ(first.Hold({Data()}, {DataFile()}), CDataFolderLock::Held);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folders.front().startsWith("/proc") && !view.Why().isEmpty())
            continue;
        CDataFolderLock second;
        EXPECT_EQ(second.Hold(c.folders, c.files), CDataFolderLock::InUse);
        EXPECT_FALSE(second.IsHeld(Other()));
    }
    // The folder alone, without the file, is let go; the file stays held.
    ASSERT_EQ(first.Hold({Other()}, {Other() + "hard-link.vdb"}), CDataFolderLock::Held);
    EXPECT_FALSE(first.IsHeld(Data()));
    EXPECT_TRUE(first.IsHeld(DataFile()));
    first.Release();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folders.front().startsWith("/proc") && !view.Why().isEmpty())
            continue;
        CDataFolderLock second;
        EXPECT_EQ(second.Hold(c.folders, c.files), CDataFolderLock::Held);
    }
    // The claim's record goes with it.
    EXPECT_FALSE(QFileInfo::exists(Record(Data())));
    if (!view.Why().isEmpty())
        GTEST_SKIP() << view.Why().toStdString();
}

TEST_F(ClaimCase, SqliteLocksOnAClaimedFileKeepWorking)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(DataFile()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table t(x); insert into t values(1)", nullptr, nullptr, nullptr), SQLITE_OK);

    CDataFolderLock claim;
    ASSERT_EQ(claim.Hold({Data()}, {DataFile()}), CDataFolderLock::Held);
    // The claim does not get in the way of another process's statements.
    EXPECT_FALSE(LockedForAnotherProcess(DataFile(), "insert into t values(2)"));
    ASSERT_EQ(sqlite3_exec(db, "begin immediate; insert into t values(3)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Taking the claim again, and moving it to another folder, keeps the
    // transaction's own lock: no descriptor of the file is closed under it.
    ASSERT_EQ(claim.Hold({Data()}, {DataFile()}), CDataFolderLock::Held);
    ASSERT_EQ(claim.Hold({Other()}, {DataFile()}), CDataFolderLock::Held);
    EXPECT_TRUE(LockedForAnotherProcess(DataFile(), "begin immediate; commit"));
    ASSERT_EQ(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(LockedForAnotherProcess(DataFile(), "begin immediate; insert into t values(4); commit"));
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select count(*) from t", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count, 0), 4);
    sqlite3_finalize(count);
    sqlite3_close(db);
}

// Who holds a file or folder, and whether a path is still where this
// process keeps its data, are asked of the claim itself: so on every file
// system (btrfs tells the kernel's lock list another device number than
// stat), and for a copy of the claim that holds nothing (a library's own).
TEST_F(ClaimCase, TheClaimIsAskedWhoHoldsWhatAndWhereTheHeldFolderIs)
{
    // Another process holds the file and a folder.
    testsupport::CFlockHold other({DataFile(), Other()});
    EXPECT_TRUE(other.IsHeld());
    CDataFolderLock none;
    EXPECT_TRUE(none.HeldByAnotherProcess(DataFile()));
    EXPECT_TRUE(none.HeldByAnotherProcess(Other()));
    EXPECT_FALSE(none.HeldByAnotherProcess(Data()));
    EXPECT_FALSE(none.HeldByAnotherProcess(Data() + "Missing.vdb"));
    other.Release();
    EXPECT_FALSE(none.HeldByAnotherProcess(DataFile()));
    EXPECT_FALSE(none.HeldByAnotherProcess(Other()));
    // Nothing held anywhere in the process: no path is left.
    EXPECT_FALSE(none.LeftByTheClaim(Data()));

    // This process's own claim is no other's, whichever copy asks.
    CDataFolderLock claim;
    ASSERT_EQ(claim.Hold({Data()}, {DataFile()}), CDataFolderLock::Held);
    for (const CDataFolderLock* asking : {&claim, &none}) {
        EXPECT_FALSE(asking->HeldByAnotherProcess(DataFile()));
        EXPECT_FALSE(asking->HeldByAnotherProcess(Data()));
        EXPECT_FALSE(asking->LeftByTheClaim(Data()));
    }
    // A copy that holds nothing knows no other place of the data.
    EXPECT_TRUE(none.LeftByTheClaim(Other()));

    // The held folder renamed aside and a copy of hard links to its files
    // put at its path: the path is left, its files are the held ones but
    // not through the held folder, and are found where that is now.
    const QString aside = QDir::cleanPath(Data()) + ".c";
    ASSERT_TRUE(QDir().rename(Data(), aside));
    ASSERT_TRUE(QDir().mkpath(Data()));
    ASSERT_EQ(::link(QFile::encodeName(aside + "/KVEData.vdb").constData(), QFile::encodeName(DataFile()).constData()),
              0);
    for (const CDataFolderLock* asking : {&claim, &none}) {
        EXPECT_TRUE(asking->LeftByTheClaim(Data()));
        EXPECT_FALSE(asking->HeldByAnotherProcess(DataFile()));
    }
    EXPECT_TRUE(claim.IsHeld(DataFile()));
    EXPECT_FALSE(claim.StillNames(DataFile()));
    EXPECT_EQ(claim.PlaceOf(DataFile()).toStdString(), (aside + "/KVEData.vdb").toStdString());
    EXPECT_EQ(claim.PlaceOf(Data()).toStdString(), aside.toStdString());
}

// A planner's claim seen through another view of its folder, where its
// flocks are not: the journal rule asks through it, and planners started at
// the same moment through either name hold it one at a time, also over the
// record of one killed.
TEST_F(ClaimCase, AnotherPlannersClaimIsSeenThroughAFuseView)
{
    const testsupport::CBindfsView view(Data(), root.path() + "/view");
    if (!view.Why().isEmpty())
        GTEST_SKIP() << view.Why().toStdString();
    const QString viewed = view.Path() + "/";
    testsupport::CClaimHold planner({Data()}, {DataFile()});
    ASSERT_EQ(planner.Outcome(), CDataFolderLock::Held);
    CDataFolderLock none;
    EXPECT_TRUE(none.HeldByAnotherProcess(viewed + "KVEData.vdb"));
    EXPECT_TRUE(none.HeldByAnotherProcess(viewed));
    planner.Kill();
    ASSERT_TRUE(QFileInfo::exists(Record(Data())));
    EXPECT_FALSE(none.HeldByAnotherProcess(viewed + "KVEData.vdb"));

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<std::unique_ptr<testsupport::CClaimHold>> planners;
        for (int i = 0; i < 6; ++i)
            planners.push_back(std::make_unique<testsupport::CClaimHold>(QStringList{i % 2 ? viewed : Data()},
                                                                         QStringList{}, gate[0]));
        ASSERT_EQ(::write(gate[1], "gogogo", 6), 6);
        int held = 0;
        for (const auto& started : planners) {
            const int outcome = started->Outcome();
            EXPECT_NE(outcome, CDataFolderLock::NotTaken);
            held += outcome == CDataFolderLock::Held;
        }
        EXPECT_EQ(held, 1);
        ::close(gate[0]);
        ::close(gate[1]);
    }
    // A view that shows every file as another user's (as sshfs or a share
    // mount may): the record of the planner killed last is taken over, and
    // this claim's own record counts as its own there.
    const testsupport::CBindfsView mapped(Data(), root.path() + "/mapped", "--force-user=61201");
    ASSERT_TRUE(mapped.Why().isEmpty()) << mapped.Why().toStdString();
    CDataFolderLock through;
    EXPECT_EQ(through.Hold({mapped.Path()}), CDataFolderLock::Held) << through.Problem().toStdString();
    EXPECT_EQ(through.TakenOver().size(), 1);
}

// A planner whose claim another planner took over while it was away
// (frozen past the lapse time: its record aged here instead of waiting, so
// that its own clocks saw a few seconds of the pause at most, as a paused
// virtual machine's do; or its record deleted meanwhile) or whose record
// went while it ran: once the other planner, on another computer through
// another view of the folder, is in, the first writes nothing more, also
// where it was frozen in the middle of writing its pages (a compaction's,
// a commit's), and the file holds every record the other was told was
// written.
TEST_F(ClaimCase, APlannerWhoseClaimWasTakenOverWritesNothingMore)
{
    // The view reads the folder as it is now: the rows follow each other
    // within the second a FUSE view caches what it looked at (a cached look
    // could only keep B out, never let it in).
    const testsupport::CBindfsView view(Data(), root.path() + "/view", "-oattr_timeout=0,entry_timeout=0,negative_timeout=0");
    if (!view.Why().isEmpty())
        GTEST_SKIP() << view.Why().toStdString();
    const QString scratch = root.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(scratch));
    // Where A is when it stops: between writes, inside a transaction
    // begun (its journal there), or in the middle of writing the pages of
    // a commit or of the close's compaction. What happens to its record
    // meanwhile: aged past the lapse, deleted, or deleted while it runs.
    enum Where { Between, Begun, Commit, Compaction };
    enum Befalls { Aged, Deleted, DeletedWhileRunning };
    const struct {
        const char* name;
        Where where;
        Befalls record;
    } cases[] = {
        {"frozen past the lapse between writes", Between, Aged},
        {"frozen past the lapse inside a write, its journal there", Begun, Aged},
        {"its record removed while it runs", Between, DeletedWhileRunning},
        {"frozen past the lapse in the middle of its commit's pages", Commit, Aged},
        {"frozen past the lapse in the middle of its compaction", Compaction, Aged},
        {"frozen in the middle of its commit's pages, its record deleted", Commit, Deleted},
        {"frozen in the middle of its compaction, its record deleted", Compaction, Deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& left : {DataFile(), DataFile() + "-journal", Record(Data())})
            QFile::remove(left);
        sqlite3* make = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(DataFile()).constData(), &make,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(make, "create table R (Who text, N int)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(make);

        const bool midPages = c.where == Commit || c.where == Compaction;
        CPlannerStandIn a(Data(), DataFile());
        ASSERT_EQ(a.Ask("hold"), CDataFolderLock::Held);
        ASSERT_EQ(a.Ask("write 5 A"), 5);
        int toldA = 5;
        if (midPages) {
            ASSERT_EQ(a.Ask("fill 2500 A"), 2500);
            toldA += 2500;
            // It stops itself with a few of its pages written.
            ASSERT_EQ(a.Ask("stop 3"), 1);
            a.Tell(c.where == Commit ? "fill 2500 A" : "vacuum");
            int status = 0;
            ASSERT_EQ(::waitpid(a.Pid(), &status, WUNTRACED), a.Pid());
            ASSERT_TRUE(WIFSTOPPED(status));
            ASSERT_TRUE(QFileInfo::exists(DataFile() + "-journal"));
        }
        if (c.where == Begun) {
            ASSERT_EQ(a.Ask("begin A"), 1);
            ASSERT_TRUE(QFileInfo::exists(DataFile() + "-journal"));
        }
        if (c.record != DeletedWhileRunning && !midPages) {
            ASSERT_EQ(::kill(a.Pid(), SIGSTOP), 0);
        }
        if (c.record == Aged) {
            QFile record(Record(Data()));
            ASSERT_TRUE(record.open(QIODevice::ReadOnly));
            ASSERT_TRUE(testsupport::PutClaimRecord(Data(), record.readAll(), claimrecord::kLapseSeconds + 5));
        } else {
            ASSERT_TRUE(QFile::remove(Record(Data())));
        }
        // On the other computer, the view is at its mount point.
        const QString viewed = view.Path().section(u'/', 4);
        CPlannerStandIn b("/" + viewed, "/" + viewed + "/KVEData.vdb", &view, scratch);
        ASSERT_EQ(b.Ask("hold"), CDataFolderLock::Held);
        if (midPages) {
            // B writes its records and quits (its record goes with it); A
            // goes on from where it stopped.
            const int toldB = b.Ask("fill 3000 B");
            EXPECT_EQ(toldB, 3000);
            ASSERT_EQ(b.Ask("quit"), 1);
            ASSERT_EQ(::kill(a.Pid(), SIGCONT), 0);
            EXPECT_EQ(a.Answer(), 0);
            EXPECT_EQ(a.Ask("write 5 A"), 0);
            EXPECT_EQ(a.Ask("lost"), 1);
            EXPECT_EQ(SqlAnswer(DataFile(), "pragma integrity_check").toStdString(), "ok");
            EXPECT_EQ(SqlAnswer(DataFile(), "select count(*) from R where Who = 'B'").toInt(), toldB);
            EXPECT_EQ(SqlAnswer(DataFile(), "select count(*) from R where Who = 'A'").toInt(), toldA);
            continue;
        }
        int toldB = b.Ask("write 10 B");
        EXPECT_EQ(toldB, 10);
        if (c.record != DeletedWhileRunning) {
            ASSERT_EQ(::kill(a.Pid(), SIGCONT), 0);
        }
        // Both write at the same time.
        a.Tell("write 20 A");
        b.Tell("write 20 B");
        const int toldMoreA = a.Answer();
        toldB += b.Answer();
        // B begins a write (its journal there) as A is asked once more: A
        // leaves B's journal alone.
        ASSERT_EQ(b.Ask("begin B"), 1);
        ASSERT_TRUE(QFileInfo::exists(DataFile() + "-journal"));
        const int toldAfter = c.where == Begun ? a.Ask("commit") : a.Ask("write 5 A");
        EXPECT_TRUE(QFileInfo::exists(DataFile() + "-journal"));
        toldB += b.Ask("commit");
        toldB += b.Ask("write 5 B");
        if (c.where != Begun) {
            EXPECT_EQ(toldMoreA, 0);
        }
        EXPECT_EQ(toldAfter, 0);
        EXPECT_EQ(a.Ask("lost"), 1);
        EXPECT_EQ(SqlAnswer(DataFile(), "pragma integrity_check").toStdString(), "ok");
        EXPECT_EQ(SqlAnswer(DataFile(), "select count(*) from R where Who = 'B'").toInt(), toldB);
        EXPECT_EQ(SqlAnswer(DataFile(), "select count(*) from R where Who = 'A'").toInt(), toldA);
    }
}

// A record in the way of the claim: one whose planner has gone is taken
// over (at once when its process is gone from this computer, after the
// lapse time when it cannot be looked up), one that may be in use keeps the
// claim out and names the computer, and anything that is not a record of
// this user refuses the claim in words, touching nothing.
TEST_F(ClaimCase, ARecordInTheWayIsTakenOverOrKeepsTheClaimOut)
{
    const QByteArray far = claimrecord::Text(testsupport::Elsewhere());
    claimrecord::Identity sandboxed = claimrecord::Own("5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a");
    sandboxed.pidns += 1;
    sandboxed.pid = 2;
    const qint64 lapsed = claimrecord::kLapseSeconds + 60;
    const auto put = [](const QByteArray& text, qint64 age) {
        return [=](const QString& folder) { ASSERT_TRUE(testsupport::PutClaimRecord(folder, text, age)); };
    };
    // Killed and not reaped yet by the end of the table.
    std::unique_ptr<testsupport::CClaimHold> unreaped;
    enum TakenOver { None, Gone, Lapsed };
    const struct {
        const char* name;
        std::function<void(const QString& folder)> put;
        CDataFolderLock::Outcome outcome;
        // The computer named (InUse, Held), or the words of the problem.
        QString told;
        TakenOver takenOver;
    } cases[] = {
        {"a planner killed with SIGKILL",
         [](const QString& folder) {
             testsupport::CClaimHold planner({folder});
             ASSERT_EQ(planner.Outcome(), CDataFolderLock::Held);
         },
         CDataFolderLock::Held, "", Gone},
        {"the same, with the copy a takeover killed in its middle set aside",
         [&](const QString& folder) {
             // The record it had judged lapsed, with that record's time.
             ASSERT_TRUE(testsupport::PutClaimRecord(Other(), far, lapsed));
             ASSERT_TRUE(QDir().rename(Record(Other()),
                                       folder + "/" + claimrecord::kName + "." + claimrecord::NewToken() + ".old"));
             testsupport::CClaimHold planner({folder});
             ASSERT_EQ(planner.Outcome(), CDataFolderLock::Held);
         },
         CDataFolderLock::Held, "", Gone},
        {"a planner killed, its process not reaped yet",
         [&](const QString& folder) {
             unreaped = std::make_unique<testsupport::CClaimHold>(QStringList{folder});
             ASSERT_EQ(unreaped->Outcome(), CDataFolderLock::Held);
             ASSERT_EQ(::kill(unreaped->Pid(), SIGKILL), 0);
             siginfo_t info {};
             ASSERT_EQ(::waitid(P_PID, id_t(unreaped->Pid()), &info, WEXITED | WNOWAIT), 0);
         },
         CDataFolderLock::Held, "", Gone},
        {"a fresh record of another computer", put(far, 0), CDataFolderLock::InUse, "far-desk", None},
        {"the same, written minutes ahead by another clock", put(far, -600), CDataFolderLock::InUse, "far-desk", None},
        {"the same, not renewed for longer than the lapse time", put(far, lapsed), CDataFolderLock::Held, "far-desk",
         Lapsed},
        {"a fresh record of a planner here in another process namespace", put(claimrecord::Text(sandboxed), 0),
         CDataFolderLock::InUse, "", None},
        {"the same, whose lock on this very folder is free: it has ended",
         [&](const QString& folder) {
             claimrecord::Identity ended = sandboxed;
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
             ended.folder = QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
             ASSERT_TRUE(testsupport::PutClaimRecord(folder, claimrecord::Text(ended), 0));
         },
         CDataFolderLock::Held, "", Gone},
        {"a fresh record cut short (being written)", put(far.left(40), 0), CDataFolderLock::InUse, "", None},
        {"an empty record just made", put("", 0), CDataFolderLock::InUse, "", None},
        {"an empty record left by a planner killed as it made it", put("", claimrecord::kRenewSeconds + 30),
         CDataFolderLock::Held, "", Gone},
        {"a record cut short and left", put(far.left(40), lapsed), CDataFolderLock::Held, "", Lapsed},
        {"junk left", put(QByteArray(10000, '\x07'), lapsed), CDataFolderLock::Held, "", Lapsed},
        {"a symbolic link to a record", [&](const QString& folder) {
             ASSERT_TRUE(testsupport::PutClaimRecord(Other(), far, lapsed));
             ASSERT_TRUE(QFile::link(Record(Other()), Record(folder)));
         }, CDataFolderLock::NotTaken, "symbolic link", None},
        {"a folder", [&](const QString& folder) { ASSERT_TRUE(QDir().mkpath(Record(folder))); },
         CDataFolderLock::NotTaken, "is a folder", None},
        {"a FIFO", [&](const QString& folder) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(Record(folder)).constData(), 0600), 0);
         }, CDataFolderLock::NotTaken, "not a plain file", None},
        {"a record of another user", [&](const QString& folder) {
             ASSERT_TRUE(testsupport::PutClaimRecord(folder, far, lapsed));
             if (::chown(QFile::encodeName(Record(folder)).constData(), 61201, 61201) != 0)
                 GTEST_SKIP() << "needs root to give the record to another user";
         }, CDataFolderLock::NotTaken, "another user", None},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root.path() + QStringLiteral("/row-%1").arg(++row);
        ASSERT_TRUE(QDir().mkpath(folder));
        c.put(folder);
        if (IsSkipped() || HasFatalFailure())
            return;
        const auto seen = [&] {
            struct stat st {};
            ::lstat(QFile::encodeName(Record(folder)).constData(), &st);
            QByteArray what = QByteArray::number(quint64(st.st_ino)) + ':' + QByteArray::number(st.st_mode) + ':';
            QFile file(Record(folder));
            if (S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly))
                what += file.readAll();
            return what;
        };
        const QByteArray before = seen();
        CDataFolderLock claim;
        EXPECT_EQ(claim.Hold({folder}), c.outcome);
        if (c.outcome == CDataFolderLock::InUse) {
            EXPECT_EQ(claim.HolderComputer().toStdString(), c.told.toStdString());
        }
        if (c.outcome == CDataFolderLock::NotTaken) {
            EXPECT_TRUE(claim.Problem().contains(Record(folder)) && claim.Problem().contains(c.told))
                << claim.Problem().toStdString();
        }
        if (c.outcome != CDataFolderLock::Held) {
            EXPECT_EQ(seen(), before);
            continue;
        }
        ASSERT_EQ(claim.TakenOver().size(), 1);
        // Nothing but the claim's record is left in the folder.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{claimrecord::kName});
        EXPECT_EQ(claim.TakenOver().front().record.toStdString(), Record(folder).toStdString());
        EXPECT_EQ(claim.TakenOver().front().computer.toStdString(), c.told.toStdString());
        EXPECT_EQ(claim.TakenOver().front().lapsed, c.takenOver == Lapsed);
        // The record is this claim's own now, and goes with it.
        CDataFolderLock second;
        EXPECT_EQ(second.Hold({folder}), CDataFolderLock::InUse);
        claim.Release();
        EXPECT_FALSE(QFileInfo::exists(Record(folder)));
    }
}

// A record of this computer (its machine id) made under another boot id: one
// made before this computer's last start (a planner killed with it, a power
// cut) is gone and taken over, not after the lapse time: at once when it has
// missed a renewal, else once it has (a computer that starts fast and the
// planner at login: the claim waits until a clone's record would have been
// renewed, and never names this computer as another); one renewed since the
// start is a clone's that shares the machine id, and keeps the claim out.
// The claim is taken by a process whose computer started a given time ago
// (a time namespace of its own).
TEST_F(ClaimCase, ARecordOfThisComputerFromBeforeItsStartIsTakenOverAtOnce)
{
    claimrecord::Identity before = claimrecord::Own("b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0");
    if (before.machine.isEmpty())
        GTEST_SKIP() << "this computer has no machine id";
    before.boot = testsupport::Elsewhere().boot;
    const struct {
        const char* name;
        qint64 age;
        qint64 startedAgo;
        CDataFolderLock::Outcome outcome;
    } cases[] = {
        {"made before the start", 150, 100, CDataFolderLock::Held},
        {"renewed since the start (a clone)", 0, 100, CDataFolderLock::InUse},
        {"renewed just before a quick start", 20, 15, CDataFolderLock::Held},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root.path() + QStringLiteral("/boot-%1").arg(++row);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(testsupport::PutClaimRecord(folder, claimrecord::Text(before), c.age));
        struct timespec boot {};
        ::clock_gettime(CLOCK_BOOTTIME, &boot);
        const pid_t child = ::fork();
        if (child == 0) {
            QFile offsets(QStringLiteral("/proc/self/timens_offsets"));
            if (::unshare(CLONE_NEWTIME) != 0)
                ::_exit(90);
            if (!offsets.open(QIODevice::WriteOnly)
                || offsets.write(QByteArray("boottime ") + QByteArray::number(c.startedAgo - qint64(boot.tv_sec)) + " 0\n") <= 0)
                ::_exit(91);
            offsets.close();
            const pid_t started = ::fork();
            if (started == 0) {
                CDataFolderLock claim;
                const int outcome = claim.Hold({folder});
                // Never another computer's name.
                ::_exit(outcome * 10 + int(claim.TakenOver().size()) + (claim.HolderComputer().isEmpty() ? 0 : 5));
            }
            int status = 0;
            ::waitpid(started, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 92);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 90)
            GTEST_SKIP() << "no time namespace can be made here (needs root and Linux 5.6)";
        EXPECT_EQ(WEXITSTATUS(status), c.outcome * 10 + (c.outcome == CDataFolderLock::Held ? 1 : 0));
    }
}

// Two logins of one group share a data folder (2770, and 3770: with the
// sticky bit, where neither login may rename or remove the other's files):
// the record of one's planner killed is the group's as every file of the
// folder is, and the other's claim takes it over as one of its own login's.
TEST_F(ClaimCase, AGroupSharedFoldersRecordOfAnotherLoginKilledIsTakenOver)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to take the claim as two logins";
    const gid_t group = 61300;
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    ::chmod(QFile::encodeName(root.path()).constData(), 0711);
    // The claim taken by a planner of login uid (umask 077): its outcome
    // and how many records it took over; the planner stays until killed.
    struct Login {
        pid_t pid = -1;
        int answer = -1;
        ~Login()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    };
    const auto claimAs = [&](const QString& folder, uid_t uid, Login& login) {
        int done[2];
        ASSERT_EQ(::pipe(done), 0);
        login.pid = ::fork();
        if (login.pid == 0) {
            ::umask(077);
            if (::setgroups(1, &group) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(99);
            auto* claim = new CDataFolderLock;
            const char answer = char('0' + claim->Hold({folder}) * 10 + claim->TakenOver().size());
            if (::write(done[1], &answer, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(done[1]);
        char answer = 0;
        login.answer = ::read(done[0], &answer, 1) == 1 ? answer - '0' : -1;
        ::close(done[0]);
    };
    for (const mode_t mode : {02770, 03770}) {
        SCOPED_TRACE(mode);
        const QString folder = root.path() + QStringLiteral("/shared-%1").arg(mode, 0, 8);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 61201, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode), 0);
        Login first;
        claimAs(folder, 61201, first);
        ASSERT_EQ(first.answer, CDataFolderLock::Held * 10);
        {
            Login second;
            claimAs(folder, 61202, second);
            EXPECT_EQ(second.answer, CDataFolderLock::InUse * 10);
        }
        ASSERT_EQ(::kill(first.pid, SIGKILL), 0);
        ASSERT_EQ(::waitpid(first.pid, nullptr, 0), first.pid);
        first.pid = -1;
        Login second;
        claimAs(folder, 61202, second);
        EXPECT_EQ(second.answer, CDataFolderLock::Held * 10 + 1);
    }
}

// What one login's planner left in a folder two logins of a group share
// (2770, and 3770: with the sticky bit, where neither may rename or remove
// the other's files) never keeps the other login out: a journal of a save
// it was killed inside is rolled back, and a record the other login took
// over in place and let go is taken at once.
TEST_F(ClaimCase, WhatAnotherLoginLeftInAGroupFolderNeverKeepsThisOneOut)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to take the claim as two logins";
    const testsupport::CBindfsView view(Data(), root.path() + "/view");
    if (!view.Why().isEmpty())
        GTEST_SKIP() << view.Why().toStdString();
    const QString scratch = root.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(scratch));
    ::chmod(QFile::encodeName(scratch).constData(), 0755);
    const gid_t group = 61300;
    const uid_t first = 61201;
    const uid_t second = 61202;
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    ::chmod(QFile::encodeName(root.path()).constData(), 0711);
    enum Left { AJournalOfASave, ARecordTakenOverFromAnotherComputer };
    const struct {
        const char* name;
        mode_t mode;
        Left left;
    } cases[] = {
        {"killed inside a save", 02770, AJournalOfASave},
        {"killed inside a save, the sticky bit", 03770, AJournalOfASave},
        {"taken over from another computer and let go", 02770, ARecordTakenOverFromAnotherComputer},
        {"taken over from another computer and let go, the sticky bit", 03770, ARecordTakenOverFromAnotherComputer},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = root.path() + QStringLiteral("/shared-%1").arg(++row);
        const QString file = folder + "/KVEData.vdb";
        ASSERT_TRUE(QDir().mkpath(folder));
        sqlite3* make = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &make,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(make, "create table R (Who text, N int)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(make);
        for (const QString& path : {folder, file})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), first, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0660), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);

        auto a = std::make_unique<CPlannerStandIn>(folder, file, nullptr, QString(), first, group);
        ASSERT_EQ(a->Ask("hold"), CDataFolderLock::Held);
        ASSERT_EQ(a->Ask("write 5 A"), 5);
        if (c.left == AJournalOfASave) {
            ASSERT_EQ(a->Ask("fill 2500 A"), 2500);
            // Killed with a few of its commit's pages written.
            ASSERT_EQ(a->Ask("stop 3"), 1);
            a->Tell("fill 2500 A");
            int status = 0;
            ASSERT_EQ(::waitpid(a->Pid(), &status, WUNTRACED), a->Pid());
            ASSERT_TRUE(WIFSTOPPED(status));
            a.reset();
            struct stat journal {};
            ASSERT_EQ(::stat(QFile::encodeName(file + "-journal").constData(), &journal), 0);
            ASSERT_EQ(journal.st_uid, first);
            CPlannerStandIn b(folder, file, nullptr, QString(), second, group);
            ASSERT_EQ(b.Ask("hold"), CDataFolderLock::Held);
            EXPECT_EQ(b.Ask("write 300 B"), 300);
            ASSERT_EQ(b.Ask("quit"), 1);
            EXPECT_EQ(SqlAnswer(file, "pragma integrity_check").toStdString(), "ok");
            EXPECT_EQ(SqlAnswer(file, "select count(*) from R where Who = 'A'").toInt(), 2505);
            EXPECT_EQ(SqlAnswer(file, "select count(*) from R where Who = 'B'").toInt(), 300);
            continue;
        }
        // Killed, its record past the lapse time: another computer's
        // planner of the other login takes it over, and quits.
        a.reset();
        {
            QFile record(Record(folder));
            ASSERT_TRUE(record.open(QIODevice::ReadOnly));
            ASSERT_TRUE(testsupport::PutClaimRecord(folder, record.readAll(), claimrecord::kLapseSeconds + 5));
        }
        {
            CPlannerStandIn b(folder, file, &view, scratch, second, group);
            ASSERT_EQ(b.Ask("hold"), CDataFolderLock::Held);
            EXPECT_EQ(b.Ask("write 5 B"), 5);
            ASSERT_EQ(b.Ask("quit"), 1);
        }
        CPlannerStandIn again(folder, file, nullptr, QString(), first, group);
        EXPECT_EQ(again.Ask("hold"), CDataFolderLock::Held);
        EXPECT_EQ(again.Ask("write 5 A"), 5);
        ASSERT_EQ(again.Ask("quit"), 1);
        EXPECT_EQ(SqlAnswer(file, "select count(*) from R").toInt(), 15);
    }
}

// A held folder out of reach for a moment (its parent not traversable, what
// an expired network ticket or a soft-mounted share's timeout does) is not
// given up: nothing is written meanwhile, the claim is kept, and writing
// goes on once the path answers. Only proof (the folder removed) loses it.
TEST_F(ClaimCase, AFolderOutOfReachForAMomentIsNotGivenUp)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to make a folder no ordinary user can pass";
    const uid_t user = 61203;
    const gid_t group = 61303;
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    ::chmod(QFile::encodeName(root.path()).constData(), 0711);
    enum Befalls { ParentUntraversable, Removed };
    const struct {
        const char* name;
        Befalls befalls;
    } cases[] = {
        {"its parent untraversable for a second", ParentUntraversable},
        {"removed", Removed},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString parent = root.path() + QStringLiteral("/share-%1").arg(++row);
        const QString folder = parent + "/data";
        const QString file = folder + "/KVEData.vdb";
        ASSERT_TRUE(QDir().mkpath(folder));
        sqlite3* make = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &make,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(make, "create table R (Who text, N int)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(make);
        for (const QString& path : {parent, folder, file})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), user, group), 0);
        const QByteArray parentName = QFile::encodeName(parent);
        ASSERT_EQ(::chmod(parentName.constData(), 0700), 0);
        const auto restore = qScopeGuard([&parentName] { ::chmod(parentName.constData(), 0700); });

        CPlannerStandIn planner(folder, file, nullptr, QString(), user, group);
        ASSERT_EQ(planner.Ask("hold"), CDataFolderLock::Held);
        ASSERT_EQ(planner.Ask("write 3 A"), 3);
        if (c.befalls == Removed) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            EXPECT_EQ(planner.Ask("write 1 A"), 0);
            EXPECT_EQ(planner.Ask("lost"), 1);
            continue;
        }
        ASSERT_EQ(::chmod(parentName.constData(), 0), 0);
        EXPECT_EQ(planner.Ask("write 1 A"), 0);
        EXPECT_EQ(planner.Ask("lost"), 0);
        QThread::msleep(1000);
        ASSERT_EQ(::chmod(parentName.constData(), 0700), 0);
        EXPECT_EQ(planner.Ask("write 5 A"), 5);
        EXPECT_EQ(planner.Ask("lost"), 0);
        ASSERT_EQ(planner.Ask("quit"), 1);
        EXPECT_EQ(SqlAnswer(file, "pragma integrity_check").toStdString(), "ok");
        EXPECT_EQ(SqlAnswer(file, "select count(*) from R").toInt(), 8);
    }
}

TEST_F(ClaimCase, AFolderThatCanBeWrittenButNotLockedRefusesTheClaim)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to take the claim as another user";
    const uid_t uid = 61201;
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    ::chmod(QFile::encodeName(root.path()).constData(), 0711);
    // A record of this computer's planner whose process is gone.
    claimrecord::Identity gone = claimrecord::Own("d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0d0");
    gone.start += 1;
    const struct {
        mode_t mode;
        CDataFolderLock::Outcome outcome;
        bool unchecked;
        // A claim record of the user's in the folder, and its mode.
        QByteArray record = {};
        mode_t recordMode = 0600;
    } cases[] = {
        // Writable but not readable: it cannot be opened to be locked.
        {0333, CDataFolderLock::NotTaken, false},
        // Neither readable nor writable: nothing in it can be harmed.
        {0111, CDataFolderLock::Held, true},
        // Read-only: still locked.
        {0555, CDataFolderLock::Held, false},
        // A record that cannot be read.
        {0755, CDataFolderLock::NotTaken, false, claimrecord::Text(testsupport::Elsewhere()), 0},
        // Read-only with a record: whether it is in force cannot be told,
        // and one whose planner has gone cannot be removed.
        {0555, CDataFolderLock::NotTaken, false, claimrecord::Text(testsupport::Elsewhere())},
        {0555, CDataFolderLock::NotTaken, false, claimrecord::Text(gone)},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(c.record.toStdString());
        const QString folder = root.path() + QStringLiteral("/mode-%1-%2").arg(c.mode, 0, 8).arg(++row);
        ASSERT_TRUE(QDir().mkpath(folder));
        if (!c.record.isNull()) {
            const QByteArray record = QFile::encodeName(folder + "/" + claimrecord::kName);
            ASSERT_TRUE(testsupport::PutClaimRecord(folder, c.record));
            ASSERT_EQ(::chown(record.constData(), uid, uid), 0);
            ASSERT_EQ(::chmod(record.constData(), c.recordMode), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), uid, uid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.mode), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(uid) != 0 || ::setuid(uid) != 0)
                ::_exit(99);
            CDataFolderLock claim;
            const int outcome = claim.Hold({folder});
            ::_exit(outcome * 10 + int(claim.Unchecked().size()) + (claim.Problem().contains(folder) ? 5 : 0));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const int expected = c.outcome * 10 + (c.unchecked ? 1 : 0) + (c.outcome == CDataFolderLock::NotTaken ? 5 : 0);
        EXPECT_EQ(WEXITSTATUS(status), expected);
    }
}
