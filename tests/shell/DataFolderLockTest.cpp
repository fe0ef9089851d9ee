// The claim on the data: every way of naming the same folder or file meets
// the one claim, and SQLite's own locks on a claimed file keep working.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/DataFolderLock.h"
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
    };
    CDataFolderLock first;
    ASSERT_EQ(first.Hold({Data()}, {DataFile()}), CDataFolderLock::Held);
    EXPECT_TRUE(first.IsHeld(Data()));
    EXPECT_TRUE(first.IsHeld(Other() + "hard-link.vdb"));
    // Holding the same claim again changes nothing.
    ASSERT_EQ(first.Hold({Data()}, {DataFile()}), CDataFolderLock::Held);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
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
        CDataFolderLock second;
        EXPECT_EQ(second.Hold(c.folders, c.files), CDataFolderLock::Held);
    }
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

TEST_F(ClaimCase, AFolderThatCanBeWrittenButNotLockedRefusesTheClaim)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to take the claim as another user";
    const uid_t uid = 61201;
    ::chmod(QFile::encodeName(testsupport::PrivateRoot()).constData(), 0711);
    ::chmod(QFile::encodeName(root.path()).constData(), 0711);
    const struct {
        mode_t mode;
        CDataFolderLock::Outcome outcome;
        bool unchecked;
    } cases[] = {
        // Writable but not readable: it cannot be opened to be locked.
        {0333, CDataFolderLock::NotTaken, false},
        // Neither readable nor writable: nothing in it can be harmed.
        {0111, CDataFolderLock::Held, true},
        // Read-only: still locked.
        {0555, CDataFolderLock::Held, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const QString folder = root.path() + QStringLiteral("/mode-%1").arg(c.mode, 0, 8);
        ASSERT_TRUE(QDir().mkpath(folder));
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
