// The claim on the data: every way of naming the same folder or file meets
// the one claim, and SQLite's own locks on a claimed file keep working.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
        if (c.outcome == CDataFolderLock::InUse)
            EXPECT_EQ(claim.HolderComputer().toStdString(), c.told.toStdString());
        if (c.outcome == CDataFolderLock::NotTaken) {
            EXPECT_TRUE(claim.Problem().contains(Record(folder)) && claim.Problem().contains(c.told))
                << claim.Problem().toStdString();
        }
        if (c.outcome != CDataFolderLock::Held) {
            EXPECT_EQ(seen(), before);
            continue;
        }
        ASSERT_EQ(claim.TakenOver().size(), 1);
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
