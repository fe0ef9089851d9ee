// Compaction of a closed data file in place, under the file's own journal:
// the file stays the same file (links, owner, mode, other connections), and
// any failure leaves it as it was.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "common/LogWriter.h"
#include "data/CompackDatabase.h"
#include "data/QDDatabase.h"
#include "data/QDTransaction.h"

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one. The tests use it to compare a file's bytes before and after a compaction that must
// refuse.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies the named blank template from the test executable's folder into folder and returns the
// copy's path. It returns an empty string when the copy fails, which SetUp and the tests assert
// against.
QString CopyReadableTemplate(const char* name, const QString& folder)
{
    const QString target = folder + u'/' + QLatin1StringView(name);
    // QFile::copy will not overwrite an existing file, so the old copy goes first; this lets a
    // test call the helper again for a fresh copy in the same folder.
    QFile::remove(target);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + u'/' + QLatin1StringView(name), target))
        return QString();
    // Owner read and write plus group and other read is mode 0644, the mode
    // RowsAreKeptAndTheFileShrinks expects the file to keep through compaction.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther);
    return target;
}

// Runs the sqlite3 command-line shell's integrity check on path and returns its trimmed output,
// which is "ok" for a sound file. When the shell is not installed it returns a message instead, so
// a comparison with "ok" fails rather than passing unnoticed. A shell that cannot start or does
// not finish within 30 seconds gives an empty string, which fails the same way.
QString IntegrityCheck(const QString& path)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty())
        return QStringLiteral("sqlite3 shell missing");
    QProcess p;
    p.start(shell, {path, QStringLiteral("PRAGMA integrity_check")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Gives permission bits only. The 0777 mask drops the file type and the setuid, setgid and sticky
// bits, so a regular file with st_mode 0100644 gives 0644. A failed stat gives 0, which matches no
// mode a test expects.
unsigned FileMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Each test starts with its own temporary folder holding a fresh copy of the data template at
// m_data. m_temp is the QDdata.tmp path in that folder, which the tests check is gone after every
// compaction.
class CompactTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path();
        m_temp = m_folder + QStringLiteral("/QDdata.tmp");
        m_data = CopyReadableTemplate("KVEData.vdb", m_folder);
        // An ASSERT in SetUp ends the test before its body runs, so no test body runs without its
        // data file.
        ASSERT_FALSE(m_data.isEmpty()) << "the blank templates are built beside the tests";
    }

    // 200 appointments written and 180 of them deleted again: free pages
    // for the compaction to give back, 20 rows to keep.
    void AddFreePages()
    {
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(m_data, QStringLiteral("qvz")));
        // Each row carries 4000 characters, so the 200 rows span many pages. Deleting 180 of them
        // leaves a file much larger than the data it still holds.
        const QString text(4000, u'x');
        // The inserts and the delete run in one transaction, committed before db closes at the end
        // of the method. A later compaction finds no transaction of this helper still open.
        CQDTransaction tx(db);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(db.QueryExecute(
                QStringLiteral("Insert Into Schedule (GUIDKey, Content, IsDelete) Values (?, ?, 0)"),
                {QString::number(i), text}));
        }
        // Keys are the texts "0" to "199". The cast compares them as numbers, so the delete
        // removes keys 20 to 199 and keeps exactly 0 to 19. Compared as text, "3" would sort after
        // "20" and be deleted too.
        ASSERT_TRUE(db.DeleteWhere(QStringLiteral("Schedule"), QStringLiteral("CAST(GUIDKey AS INTEGER) >= ?"), {20}));
        ASSERT_TRUE(tx.Commit());
    }

    // Opens a connection of its own on each call, so it counts what the file on disk holds after a
    // compaction. A result of -1 means the open or the read failed; it can never be mistaken for a
    // row count.
    int ScheduleCount()
    {
        CQDDatabase db;
        if (!db.OpenFile(m_data, QStringLiteral("qvz")))
            return -1;
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select count(*) As N From Schedule"));
        return rs ? rs->GetInt("N") : -1;
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, so each
    // test's files go with it.
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_temp;
    QString m_data;
};

TEST_F(CompactTest, RowsAreKeptAndTheFileShrinks)
{
    AddFreePages();
    // The size is taken after the free pages were added, so the later comparison shows the
    // compaction gave pages back.
    const qint64 before = QFileInfo(m_data).size();

    EXPECT_TRUE(CCompackDatabase::CompackDatabase(m_data, QStringLiteral("qvz")));
    EXPECT_EQ(ScheduleCount(), 20);
    EXPECT_LT(QFileInfo(m_data).size(), before);
    // No temporary file may stay beside the data file after a successful compaction.
    EXPECT_FALSE(QFileInfo::exists(m_temp));
    // The mode the file had (CopyReadableTemplate's) is its mode still.
    EXPECT_EQ(FileMode(m_data), 0644u);
    EXPECT_EQ(IntegrityCheck(m_data), QStringLiteral("ok"));
}

TEST_F(CompactTest, AStaleTemporaryFileIsRemovedFirst)
{
    {
        // A plain file already sits at the temporary name, as an interrupted run would leave. The
        // compaction must still succeed and remove it.
        QFile stale(m_temp);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("left over from an interrupted run");
    }
    EXPECT_TRUE(CCompackDatabase::CompackDatabase(m_data, QString()));
    EXPECT_FALSE(QFileInfo::exists(m_temp));
    EXPECT_EQ(IntegrityCheck(m_data), QStringLiteral("ok"));
}

TEST_F(CompactTest, BothFilesOfOneFolderInTurn)
{
    const QString file = CopyReadableTemplate("KVEFile.vdb", m_folder);
    ASSERT_FALSE(file.isEmpty());
    // The two files share one folder and are compacted one after the other. The second compaction
    // must find nothing of the first left behind.
    EXPECT_TRUE(CCompackDatabase::CompackDatabase(m_data, QStringLiteral("qvz")));
    EXPECT_TRUE(CCompackDatabase::CompackDatabase(file, QStringLiteral("qvz")));
    EXPECT_FALSE(QFileInfo::exists(m_temp));
    EXPECT_EQ(IntegrityCheck(m_data), QStringLiteral("ok"));
    EXPECT_EQ(IntegrityCheck(file), QStringLiteral("ok"));

    // One CQDDatabase object is opened on each file in turn and reads a table that file is
    // expected to hold, showing each file kept its own contents.
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(file, QStringLiteral("qvz")));
    EXPECT_TRUE(db.Select(QStringLiteral("Select FileStream From PlogFile")));
    ASSERT_TRUE(db.OpenFile(m_data, QStringLiteral("qvz")));
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select Content From UserInfo Where VariableName = ?"),
                                   {QStringLiteral("DatabaseVersion")});
    ASSERT_TRUE(rs);
    // The value stored in the data file's UserInfo row must read back unchanged after compaction.
    EXPECT_EQ(rs->GetString("Content"), QStringLiteral("107"));
}

TEST_F(CompactTest, TwoCompactionsAtOnceInOneFolderKeepTheirOwnFiles)
{
    // Two instances closing at once on one folder: each file must come out
    // as itself, never as a copy of the other.
    const QString file = CopyTemplate("KVEFile.vdb", m_folder);
    ASSERT_FALSE(file.isEmpty());
    // Fingerprints a file by the comma-joined, name-ordered list of its tables. An empty string
    // means the open or the read failed.
    const auto tables = [](const QString& path) {
        CQDDatabase db;
        if (!db.OpenFile(path, QString()))
            return QString();
        CQDRecordsetPtr rs =
            db.Select(QStringLiteral("Select group_concat(name) From (Select name From sqlite_master Where type = "
                                     "'table' Order By name)"));
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QString();
    };
    const QString dataTables = tables(m_data);
    const QString fileTables = tables(file);
    // The two templates must differ in their tables, or the comparisons below could not tell one
    // file from the other.
    ASSERT_NE(dataTables, fileTables);
    // Twelve rounds give the two compactions repeated chances to overlap. Each round checks that
    // both files still hold their own tables.
    for (int round = 0; round < 12; ++round) {
        // The other compaction runs on a second thread at the same time. Neither result is
        // checked; only what each file holds afterwards matters.
        std::thread other([&] { CCompackDatabase::CompackDatabase(file, QString()); });
        CCompackDatabase::CompackDatabase(m_data, QString());
        other.join();
        ASSERT_EQ(tables(m_data), dataTables) << round;
        ASSERT_EQ(tables(file), fileTables) << round;
    }
    // Afterwards the folder holds exactly the two data files, with no temporary file or journal
    // from either compaction.
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files), (QStringList{QStringLiteral("KVEData.vdb"), QStringLiteral("KVEFile.vdb")}));
}

TEST_F(CompactTest, APathWithoutAFolderIsLeftAlone)
{
    const QString previous = QDir::currentPath();
    // The current folder is now the data file's folder, so the bare name would reach the file if
    // it were resolved. The compaction must refuse it with false and leave the bytes unchanged.
    ASSERT_TRUE(QDir::setCurrent(m_folder));
    const QByteArray bytes = ReadAll(m_data);
    EXPECT_FALSE(CCompackDatabase::CompackDatabase(QStringLiteral("KVEData.vdb"), QString()));
    // The previous current folder is restored before the remaining checks, so later tests run from
    // where they started.
    QDir::setCurrent(previous);
    EXPECT_EQ(ReadAll(m_data), bytes);
    EXPECT_FALSE(QFileInfo::exists(m_temp));
}

TEST_F(CompactTest, FailuresLeaveTheOriginalAndAreLogged)
{
    const QFileInfo logInfo(theLog.GetPath());
    // The log's length at the start, or 0 when the log does not exist yet, so only lines written
    // during this test are searched.
    const qint64 logStart = logInfo.exists() ? logInfo.size() : 0;

    // Something that is not a plain file sits on the older fixed temporary
    // name: it is not ours, and the compaction's own name is another.
    ASSERT_TRUE(QDir().mkpath(m_temp));
    {
        QFile inside(m_temp + QStringLiteral("/keep.txt"));
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("not ours");
    }
    // A directory with a file inside sits at the QDdata.tmp path. The compaction must still
    // succeed and leave the directory and its file in place.
    EXPECT_TRUE(CCompackDatabase::CompackDatabase(m_data, QString()));
    EXPECT_EQ(IntegrityCheck(m_data), QStringLiteral("ok"));
    EXPECT_TRUE(QFileInfo::exists(m_temp + QStringLiteral("/keep.txt")));
    // The directory is removed so the later check that nothing exists at m_temp tests only the
    // next compaction.
    ASSERT_TRUE(QDir(m_temp).removeRecursively());

    // A file that is not a database fails inside SQLite; no copy is left.
    const QString notes = m_folder + QStringLiteral("/notes.vdb");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 28 bytes repeated 40 times give 1120 bytes of text, which SQLite must reject.
        f.write(QByteArray("plain text, not a data file\n").repeated(40));
    }
    const QByteArray noteBytes = ReadAll(notes);
    EXPECT_FALSE(CCompackDatabase::CompackDatabase(notes, QString()));
    // The failure leaves the file byte for byte as it was.
    EXPECT_EQ(ReadAll(notes), noteBytes);
    EXPECT_FALSE(QFileInfo::exists(m_temp));

    QFile log(theLog.GetPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Reading starts at the recorded offset, so only this test's log lines count.
    log.seek(logStart);
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_GE(text.count(QStringLiteral("CCompackDatabase::CompackDatabase(")), 1) << text.toStdString();
}

// Another program writing the file through SQLite, driven one statement a
// line; it answers each with "ok" or "error ...".
class CForeignWriter
{
public:
    // Finds python3 and starts a script that opens path, passed as argv[1], with sqlite3. It runs
    // in autocommit mode, so BEGIN and COMMIT lines alone decide the transactions, and with a zero
    // timeout, so a locked file answers with an error at once. When python3 is absent nothing
    // starts and Started() is false, which the tests turn into a skip.
    explicit CForeignWriter(const QString& path)
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return;
        m_process.start(python, {QStringLiteral("-c"), QStringLiteral("import sqlite3,sys\n"
                                                                      "c=sqlite3.connect(sys.argv[1],isolation_level=None,timeout=0)\n"
                                                                      "for line in sys.stdin:\n"
                                                                      "  try:\n"
                                                                      "    c.execute(line); print('ok',flush=True)\n"
                                                                      "  except Exception as e:\n"
                                                                      "    print('error',e,flush=True)\n"),
                                 path});
        m_process.waitForStarted(60000);
    }
    // Kills the process without sending COMMIT, so a transaction still open is never committed.
    ~CForeignWriter()
    {
        m_process.kill();
        m_process.waitForFinished(60000);
    }
    bool Started() const { return m_process.state() == QProcess::Running; }
    // Sends one statement, which must fit on one line because the script reads a statement per
    // line. It then waits until a whole reply line can be read or a 60-second wait finds nothing.
    // The reply is "ok" or "error" with the message; after a timeout it is empty, which fails any
    // comparison with "ok".
    QString Run(const QString& statement)
    {
        m_process.write(statement.toUtf8() + '\n');
        while (!m_process.canReadLine() && m_process.waitForReadyRead(60000)) {
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }
    // SIGKILL to the process id gives SQLite in the child no chance to roll back or delete its
    // journal. That is what a crash in the middle of a write leaves on disk.
    void KillHard()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(60000);
    }

private:
    QProcess m_process;
};

// Returns the inode number, or 0 when stat fails. An unchanged inode shows the file was rewritten
// where it is, rather than replaced by another file renamed over it.
quint64 Inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

TEST_F(CompactTest, AnotherWritersTransactionIsNeverCutOff)
{
    // The close compacts while another program has begun writing: its
    // commit must land in the file, and when it is killed mid-write its
    // journal must still belong to the file it rolls back.
    struct Case {
        const char* name;
        bool killedAfterSpilling;
        // Rows expected afterwards: 21 when the writer's row is committed, 20 when the rollback
        // removes its row and the 300 spilled ones.
        int schedulesAfter;
    };
    const Case cases[] = {
        {"commits after the close", false, 21},
        {"spills pages, then is killed", true, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case; CopyReadableTemplate removes the previous case's file first.
        m_data = CopyReadableTemplate("KVEData.vdb", m_folder);
        {
            CQDDatabase db;
            ASSERT_TRUE(db.OpenFile(m_data, QString()));
            // Each insert commits on its own, so the 20 rows are on disk before the writer starts.
            for (int i = 0; i < 20; ++i)
                ASSERT_TRUE(db.QueryExecute(QStringLiteral("Insert Into Schedule (GUIDKey, IsDelete) Values (?, 0)"),
                                            {QString::number(i)}));
        }
        const QFileInfo logInfo(theLog.GetPath());
        const qint64 logStart = logInfo.exists() ? logInfo.size() : 0;
        // The inode before the writer starts, to show the refused compaction did not swap the
        // file.
        const quint64 inode = Inode(m_data);

        CForeignWriter writer(m_data);
        if (!writer.Started())
            GTEST_SKIP() << "python3 missing";
        // After BEGIN and an insert, the writer holds an open write transaction on the file. The
        // compaction that follows must therefore refuse and return false.
        ASSERT_EQ(writer.Run(QStringLiteral("BEGIN")), QStringLiteral("ok"));
        ASSERT_EQ(writer.Run(QStringLiteral("Insert Into Schedule (GUIDKey, IsDelete) Values ('theirs', 0)")),
                  QStringLiteral("ok"));

        EXPECT_FALSE(CCompackDatabase::CompackDatabase(m_data, QString()));
        EXPECT_EQ(Inode(m_data), inode);

        if (!c.killedAfterSpilling) {
            ASSERT_EQ(writer.Run(QStringLiteral("COMMIT")), QStringLiteral("ok"));
        } else {
            // Two cache pages cannot hold 300 rows of 4000 hex characters each. SQLite therefore
            // writes changed pages to the file before any commit, with the journal holding the
            // original pages.
            ASSERT_EQ(writer.Run(QStringLiteral("PRAGMA cache_size=2")), QStringLiteral("ok"));
            ASSERT_EQ(writer.Run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300) "
                                                "Insert Into Schedule (GUIDKey, Content, IsDelete) "
                                                "SELECT 'spill'||i, hex(zeroblob(2000)), 0 FROM n")),
                      QStringLiteral("ok"));
            // Killed in the middle of its transaction, the writer leaves its journal behind. The
            // journal must still sit beside the same file so the next open can roll it back.
            writer.KillHard();
            ASSERT_TRUE(QFileInfo::exists(m_data + QStringLiteral("-journal")));
        }
        // ScheduleCount's open rolls a left journal back, so the killed case counts the original
        // 20.
        EXPECT_EQ(ScheduleCount(), c.schedulesAfter);
        EXPECT_EQ(IntegrityCheck(m_data), QStringLiteral("ok"));

        QFile log(theLog.GetPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(logStart);
        // Both cases must log that the compaction was skipped.
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("Compaction skipped")));
    }
}

TEST_F(CompactTest, AFileWithAJournalOrALockIsLeftAsItIs)
{
    // A journal, a write-ahead log or a super-journal beside the file, or a
    // reader holding the file: the file stays byte for byte.
    const QByteArray bytes = ReadAll(m_data);
    // Each trace is an empty file named as a rollback journal, a write-ahead log or a
    // super-journal. With any one of them beside the file, the compaction returns false and leaves
    // the bytes unchanged.
    for (const char* trace : {"-journal", "-wal", "-mj0A1B2C3D9"}) {
        SCOPED_TRACE(trace);
        const QString path = m_data + QLatin1StringView(trace);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        EXPECT_FALSE(CCompackDatabase::CompackDatabase(m_data, QString()));
        EXPECT_EQ(ReadAll(m_data), bytes);
        // Each trace is removed before the next, so each case sees only its own.
        QFile::remove(path);
    }
    CQDDatabase reader;
    ASSERT_TRUE(reader.OpenFile(m_data, QString()));
    // BEGIN followed by a read gives this connection a read lock held until COMMIT. The compaction
    // must refuse while the lock lasts and keep the same inode.
    ASSERT_TRUE(reader.QueryExecute(QStringLiteral("BEGIN")));
    ASSERT_TRUE(reader.Select(QStringLiteral("Select count(*) From Schedule")));
    const quint64 inode = Inode(m_data);
    EXPECT_FALSE(CCompackDatabase::CompackDatabase(m_data, QString()));
    EXPECT_EQ(Inode(m_data), inode);
    ASSERT_TRUE(reader.QueryExecute(QStringLiteral("COMMIT")));
    reader.Close();
    // With the reader closed and nothing beside the file, the same call succeeds.
    EXPECT_TRUE(CCompackDatabase::CompackDatabase(m_data, QString()));
}

// In a folder two logins share with the sticky bit, a journal or a
// super-journal of the other login that may not be removed is emptied
// instead: emptied, it is no writer's trace; with anything in it, it is.
TEST_F(CompactTest, AnotherLoginsEmptiedJournalIsNoWritersTrace)
{
    // Only root can switch the child to another uid, so the test needs root to stand for two
    // logins.
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to stand for two logins";
    QTemporaryDir shared(QStringLiteral("/tmp/trellane-sticky-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    // Mode 01777 lets anyone create files in the folder, while the sticky bit keeps one login from
    // removing another's files.
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString data = shared.filePath(QStringLiteral("KVEData.vdb"));
    // The copy made here is owned by root, the login whose journals the child may not remove.
    ASSERT_TRUE(QFile::copy(m_data, data));
    for (const char* trace : {"-journal", "-mj0A1B2C3D9"}) {
        for (const bool emptied : {true, false}) {
            SCOPED_TRACE(std::string(trace) + (emptied ? ", emptied" : ", with its content"));
            const QString path = data + QLatin1StringView(trace);
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                // When emptied is false the journal gets seven bytes; when emptied is true it
                // stays at zero bytes.
                if (!emptied) {
                    ASSERT_EQ(f.write("journal"), 7);
                }
            }
            // Asked as another login, which may not remove root's file.
            const pid_t child = ::fork();
            if (child == 0) {
                if (::setgid(61304) != 0 || ::setuid(61204) != 0)
                    ::_exit(2);
                ::_exit(CQDDatabase::FindWriterTrace(data).isEmpty() ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            // An emptied journal must count as no writer's trace, and one with content as a trace.
            EXPECT_EQ(WEXITSTATUS(status), emptied ? 0 : 1);
            QFile::remove(path);
        }
    }
}

// The file is compacted where it is: a link to it stays a link to the same
// file, and a file shared with a group keeps its owner, group and mode.
TEST_F(CompactTest, TheFileIsCompactedInPlace)
{
    // st is filled by stat after each compaction, to read the owner and group.
    struct stat st {};
    // Changing the owner needs root. Without root the owner and group checks are left out, and
    // only mode, size and inode are checked.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        bool linked;
        unsigned mode;
    } cases[] = {
        {"a file shared with its group", false, 0660},
        {"a link to the file in another folder", true, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir elsewhere;
        m_data = CopyReadableTemplate("KVEData.vdb", m_folder);
        AddFreePages();
        // In the linked case the real file moves to another folder and m_data becomes a symbolic
        // link to it. The compaction is given the link's path and must rewrite the target.
        const QString file = c.linked ? elsewhere.path() + QStringLiteral("/synced.vdb") : m_data;
        if (c.linked) {
            ASSERT_TRUE(QFile::rename(m_data, file));
            ASSERT_TRUE(QFile::link(file, m_data));
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4321, 4322), 0);
        }
        const quint64 inode = Inode(file);
        const qint64 before = QFileInfo(file).size();

        EXPECT_TRUE(CCompackDatabase::CompackDatabase(m_data, QString()));
        EXPECT_LT(QFileInfo(file).size(), before);
        // The same inode together with a smaller size shows the file was compacted in place, not
        // replaced.
        EXPECT_EQ(Inode(file), inode);
        // The link must still be a link, not a plain file put in its place.
        EXPECT_EQ(QFileInfo(m_data).isSymLink(), c.linked);
        EXPECT_EQ(ScheduleCount(), 20);
        EXPECT_EQ(FileMode(file), c.mode);
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        if (root) {
            EXPECT_EQ(st.st_uid, 4321u);
            EXPECT_EQ(st.st_gid, 4322u);
        }
        EXPECT_EQ(IntegrityCheck(file), QStringLiteral("ok"));
        // Neither a temporary file nor a journal may stay in the link's folder.
        EXPECT_EQ(QDir(m_folder).entryList({QStringLiteral("*.tmp"), QStringLiteral("*-journal")}, QDir::Files),
                  QStringList());
        // Removes the link or the file, so the next case starts from a fresh copy.
        QFile::remove(m_data);
    }
}

// Another program's connection, open but idle across the close, writes
// to the compacted file afterwards.
TEST_F(CompactTest, AnIdleConnectionWritesAfterTheCompaction)
{
    AddFreePages();
    CForeignWriter writer(m_data);
    if (!writer.Started())
        GTEST_SKIP() << "python3 missing";
    // A read in autocommit mode opens the writer's connection on the file and ends without holding
    // a lock. The compaction can then run while the connection stays open.
    ASSERT_EQ(writer.Run(QStringLiteral("Select count(*) From Schedule")), QStringLiteral("ok"));
    const qint64 before = QFileInfo(m_data).size();
    EXPECT_TRUE(CCompackDatabase::CompackDatabase(m_data, QString()));
    EXPECT_LT(QFileInfo(m_data).size(), before);
    // The same connection, open across the compaction, must write into the compacted file. This
    // works because the file at the path keeps its inode, so it is still the file the connection
    // has open.
    EXPECT_EQ(writer.Run(QStringLiteral("Insert Into Schedule (GUIDKey, IsDelete) Values ('theirs', 0)")),
              QStringLiteral("ok"));
    EXPECT_EQ(ScheduleCount(), 21);
}

} // namespace
