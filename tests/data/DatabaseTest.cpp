// The data-file wrapper: statements, record sets, failures and their log
// lines, open modes and nested transactions.
#include "support/LogTail.h"
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "data/QDDatabase.h"
#include "data/QDTransaction.h"
#include "platform/ClaimRecord.h"
#include "support/ExclusiveHold.h"

namespace {

using testsupport::LogTail;

// Statement texts as SQLite prepared them.
int TraceStatement(unsigned, void* context, void*, void* text)
{
    // Callback for sqlite3_trace_v2 with SQLITE_TRACE_STMT. Its last argument is the statement's
    // SQL text before values are bound, appended as UTF-8 to the QStringList passed as context.
    // SQLite ignores the return value.
    static_cast<QStringList*>(context)->append(QString::fromUtf8(static_cast<const char*>(text)));
    return 0;
}

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("test.vdb"));
        ASSERT_TRUE(m_db.OpenFile(m_path, QStringLiteral("qvz"), CQDDatabase::CreateNew));
        // The column count 5 matches the five names and five types. CreateTable refuses a count
        // the lists cannot fill, as RefusesWhatCouldChangeTheStatement shows.
        ASSERT_TRUE(m_db.CreateTable(QStringLiteral("T"),
                                     {"GUIDKey", "Content", "Location", "N", "D"},
                                     {"text(36)", "memo", "memo", "int", "datetime"}, 5));
    }

    // Binds values in T's column order, with Location always "here"; N defaults to 0 and D to
    // null. An ASSERT that fails inside this helper ends only the helper, not the calling test.
    void Insert(const QString& key, const CSqlValue& content, const CSqlValue& n = 0, const CSqlValue& d = nullptr)
    {
        ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Insert Into T Values (?, ?, ?, ?, ?)"),
                                      {key, content, QStringLiteral("here"), n, d}));
    }

    // Returns -1 when the read fails. The table name is joined into the statement text, so only
    // fixed names are ever passed.
    int Count(const QString& table = QStringLiteral("T"))
    {
        CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select count(*) As N From ") + table);
        return rs ? rs->GetInt("N") : -1;
    }

    QTemporaryDir m_dir;
    QString m_path;
    CQDDatabase m_db;
};

TEST_F(DatabaseTest, SyntaxErrorIsLoggedAndTheConnectionStaysOpen)
{
    LogTail log;
    // A failed statement returns 0 and a failed read returns nullptr, and each is logged. The
    // bound value "secret" must not appear in the log, only the statement text with its
    // placeholder.
    EXPECT_EQ(m_db.QueryExecute(QStringLiteral("Selec * From T Where GUIDKey = ?"), {QStringLiteral("secret")}), 0);
    EXPECT_EQ(m_db.Select(QStringLiteral("Select * From Nowhere")), nullptr);
    EXPECT_TRUE(m_db.IsOpen());
    // The last error code is SQLite's own, here SQLITE_ERROR.
    EXPECT_EQ(m_db.GetLastErrorCode(), SQLITE_ERROR);

    const QString text = log.Text();
    EXPECT_TRUE(text.contains(QStringLiteral("CQDDatabase::QueryExecute(")));
    EXPECT_TRUE(text.contains(QStringLiteral("SQL MSG [Selec * From T Where GUIDKey = ?]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Msg [near \"Selec\": syntax error]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Description [SQL logic error]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Source [SQLite]")));
    EXPECT_TRUE(text.contains(QStringLiteral("SQL MSG [Select * From Nowhere]")));
    EXPECT_FALSE(text.contains(QStringLiteral("secret"))) << "values never reach the log";

    // The connection works after the failures, and a successful statement resets the last error
    // code to 0.
    Insert(QStringLiteral("A"), QStringLiteral("after"));
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(m_db.GetLastErrorCode(), 0);
}

TEST_F(DatabaseTest, SelectMaterialisesRowsAndStartsOnTheFirst)
{
    // An empty result is still a record set, at EOF with a count of 0.
    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select * From T"));
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->IsEOF());
    EXPECT_EQ(rs->GetRecordCount(), 0);
    EXPECT_EQ(m_db.GetRecordCount(), 0);

    Insert(QStringLiteral("A"), QStringLiteral("one"), 1);
    Insert(QStringLiteral("B"), QStringLiteral("two"), 2);
    Insert(QStringLiteral("C"), QStringLiteral("three"), 3);
    rs = m_db.Select(QStringLiteral("Select * From T Where N >= ? Order By N"), {1});
    ASSERT_TRUE(rs);
    // The connection's record count and its last record set are those of the latest Select.
    EXPECT_EQ(m_db.GetRecordCount(), 3);
    EXPECT_EQ(rs->GetRecordCount(), 3);
    EXPECT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->GetString("Content"), QStringLiteral("one"));
    EXPECT_EQ(m_db.GetRecordset(), rs);

    // A later statement does not disturb rows already read.
    ASSERT_TRUE(m_db.DeleteAll(QStringLiteral("T")));
    // Rows were copied into rs when it was made, so deleting every row does not change what it
    // holds. Move takes a zero-based position, so 2 is the third row, where N is 3. Column names
    // match regardless of case, as "n" and "CONTENT" show.
    rs->Move(2);
    EXPECT_EQ(rs->GetInt("n"), 3);
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
    rs->MoveFirst();
    rs->MoveNext();
    EXPECT_EQ(rs->GetString("CONTENT"), QStringLiteral("two"));
}

TEST_F(DatabaseTest, TypedReadsByNameAndNeutralValues)
{
    // Row A is NULL in Content, N and D; the rows sort A, B, C by key.
    Insert(QStringLiteral("A"), nullptr, nullptr, nullptr);
    Insert(QStringLiteral("B"), QStringLiteral("007"), 45723, 45723.5);
    Insert(QStringLiteral("C"), QStringLiteral("x"), QStringLiteral("12"), QStringLiteral("not a date"));
    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select * From T Order By GUIDKey"));
    ASSERT_TRUE(rs && rs->GetRecordCount() == 3);

    // NULL gives "", 0 and an invalid date.
    EXPECT_EQ(rs->GetString("Content"), QString());
    EXPECT_EQ(rs->GetInt("N"), 0);
    EXPECT_EQ(rs->GetDate("D").GetStatus(), COleDateTime::invalid);
    EXPECT_TRUE(rs->IsNull("D"));
    EXPECT_FALSE(rs->HasColumnError());
    rs->MoveNext();

    // A memo keeps "007" as text; INTEGER and REAL in a date column give dates.
    EXPECT_EQ(rs->GetString("Content"), QStringLiteral("007"));
    EXPECT_EQ(rs->GetValue("Content").GetType(), CSqlValue::Text);
    // Numbers in a date column are days counted from 30 December 1899. So 45723 is 7 March 2025 at
    // midnight, and the .5 of 45723.5 adds half a day, giving noon.
    EXPECT_EQ(rs->GetDate("N"), COleDateTime(2025, 3, 7, 0, 0, 0));
    EXPECT_EQ(rs->GetDate("D"), COleDateTime(2025, 3, 7, 12, 0, 0));
    EXPECT_EQ(rs->GetString("location"), QStringLiteral("here"));
    rs->MoveNext();

    // Text in an int column converts; text in a date column is no date.
    EXPECT_EQ(rs->GetInt("N"), 12);
    EXPECT_EQ(rs->GetDate("D").GetStatus(), COleDateTime::invalid);

    // A column the row does not have: neutral value and a column error.
    EXPECT_EQ(rs->GetString("Missing"), QString());
    // Asking for a missing column sets a column error that stays until ClearColumnError, while
    // FindColumn gives -1.
    EXPECT_TRUE(rs->HasColumnError());
    EXPECT_EQ(rs->FindColumn("Missing"), -1);
    rs->ClearColumnError();
    EXPECT_FALSE(rs->HasColumnError());

    // typeof shows "007" kept as text by its TEXT COLLATE NOCASE column, not turned into the
    // integer 7.
    CQDRecordsetPtr types = m_db.Select(QStringLiteral("Select typeof(Content) As K From T Where GUIDKey = 'B'"));
    ASSERT_TRUE(types);
    EXPECT_EQ(types->GetString("K"), QStringLiteral("text"));
}

TEST_F(DatabaseTest, DatesAreStoredInWholeSeconds)
{
    COleDateTime start(2025, 3, 7, 14, 5, 9);
    // Adds 0.4 of a second, which is 0.4/86400 of a day, to 14:05:09.
    start.m_dt += 0.4 / 86400.0;
    Insert(QStringLiteral("A"), QStringLiteral("x"), 0, start);
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    // An invalid date is bound as NULL, which the read below shows.
    Insert(QStringLiteral("B"), QStringLiteral("y"), 0, invalid);

    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select D, typeof(D) As K From T Order By GUIDKey"));
    ASSERT_TRUE(rs && rs->GetRecordCount() == 2);
    EXPECT_EQ(rs->GetString("K"), QStringLiteral("real"));
    // Stored as a REAL day count in whole seconds. 14:05:09 is 50709 seconds into the day, so the
    // value is 45723 + 50709/86400, with the 0.4 s gone.
    EXPECT_EQ(rs->GetValue("D").RealValue(), 45723.0 + 50709.0 / 86400.0);
    rs->MoveNext();
    EXPECT_EQ(rs->GetString("K"), QStringLiteral("null"));

    // The upper bound 14:05:09 matches row A only because the fraction is gone; 0.4 s later the
    // row would fall outside it.
    rs = m_db.Select(QStringLiteral("Select GUIDKey From T Where D <= ? And D >= ?"),
                     {COleDateTime(2025, 3, 7, 14, 5, 9), COleDateTime(2025, 3, 7, 0, 0, 0)});
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->GetRecordCount(), 1);
}

TEST_F(DatabaseTest, ValuesAreBoundAndMatchedLiterally)
{
    // A key written like a quoted SQL condition. Bound as a value, it is only ever compared as
    // text.
    const QString hostile = QStringLiteral("x' or '1'='1");
    Insert(QStringLiteral("A"), QStringLiteral("O'Brien"));
    Insert(hostile, QStringLiteral("100%_[a]"));
    ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Update T Set N = 9 Where GUIDKey = ?"), {hostile}));
    // One row, the one with the hostile key, was updated.
    EXPECT_EQ(m_db.GetRecordsAffected(), 1);

    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select * From T Where N = 9"));
    ASSERT_TRUE(rs && rs->GetRecordCount() == 1);
    EXPECT_EQ(rs->GetString("GUIDKey"), hostile);
    // The characters %, _ and [ ] stay as written.
    EXPECT_EQ(rs->GetString("Content"), QStringLiteral("100%_[a]"));
    rs = m_db.Select(QStringLiteral("Select Content From T Where GUIDKey = 'A'"));
    EXPECT_EQ(rs->GetString("Content"), QStringLiteral("O'Brien"));

    // Text comparison ignores case, as the Jet files did.
    rs = m_db.Select(QStringLiteral("Select * From T Where Content = ?"), {QStringLiteral("o'brien")});
    EXPECT_EQ(rs->GetRecordCount(), 1);

    // UTF-8 has no form for half a surrogate pair: it is stored as U+FFFD,
    // not as a "?" the text never held; a whole pair stays as it is.
    const QString halves = QString(QChar(0xD83C)) + u'a' + QChar(0xDF31) + QStringLiteral("🌱");
    Insert(QStringLiteral("B"), halves);
    rs = m_db.Select(QStringLiteral("Select Content From T Where GUIDKey = 'B'"));
    ASSERT_TRUE(rs && rs->GetRecordCount() == 1);
    EXPECT_EQ(rs->GetString("Content"), QStringLiteral("\uFFFDa\uFFFD🌱"));

    // A text that begins with U+FEFF (pasted with its byte-order mark) reads
    // back whole, however many it begins with; one inside a text too.
    for (const QString& marked : {QStringLiteral("\uFEFF홍길동"), QStringLiteral("\uFEFF\uFEFFa\uFEFF"),
                                  QStringLiteral("\uFEFF")}) {
        // Deleting C first keeps one row for the key on each round.
        ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Delete From T Where GUIDKey = 'C'")));
        Insert(QStringLiteral("C"), marked);
        rs = m_db.Select(QStringLiteral("Select Content From T Where GUIDKey = 'C'"));
        ASSERT_TRUE(rs && rs->GetRecordCount() == 1);
        EXPECT_EQ(rs->GetString("Content"), marked);
    }
}

TEST_F(DatabaseTest, RecordsAffectedIsThatOfTheLastStatement)
{
    Insert(QStringLiteral("A"), QStringLiteral("x"));
    Insert(QStringLiteral("B"), QStringLiteral("x"));
    // Both rows are updated, giving 2.
    ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Update T Set N = 1"), TRUE));
    EXPECT_EQ(m_db.GetRecordsAffected(), 2);
    // An update that matches nothing gives 0, not the previous 2.
    ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Update T Set N = 1 Where GUIDKey = ?"), {QStringLiteral("none")}));
    EXPECT_EQ(m_db.GetRecordsAffected(), 0);
    ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Update T Set N = 2")));
    // A Select after an update sets the count to 0 rather than keeping the update's.
    ASSERT_TRUE(m_db.Select(QStringLiteral("Select * From T")));
    EXPECT_EQ(m_db.GetRecordsAffected(), 0);
}

TEST_F(DatabaseTest, TextEntryPointsSendExactlyTheirStatement)
{
    QStringList sent;
    // Records every statement the connection prepares while the entry points below run.
    sqlite3_trace_v2(m_db.GetConnection(), SQLITE_TRACE_STMT, TraceStatement, &sent);

    EXPECT_TRUE(m_db.DeleteWhere(QStringLiteral("T"), QStringLiteral("N = 1 and Content <> 'x'")));
    EXPECT_TRUE(m_db.DeleteWhere(QStringLiteral("T"), QStringLiteral("GUIDKey = ?"), {QStringLiteral("k")}));
    EXPECT_TRUE(m_db.CreateTable(QStringLiteral("U"), {"GUIDKey", "Content", "Unused"}, {"text(36)", "memo", "int"}, 2));
    EXPECT_TRUE(m_db.DeleteAll(QStringLiteral("U")));
    EXPECT_TRUE(m_db.DropTable(QStringLiteral("U")));
    sqlite3_trace_v2(m_db.GetConnection(), 0, nullptr, nullptr);

    // Each entry point sends one statement and nothing else. Text conditions go in as given, the
    // column count 2 takes only GUIDKey and Content of the three names, and both text(36) and memo
    // become TEXT COLLATE NOCASE.
    const QStringList expected = {
        QStringLiteral("delete from T where N = 1 and Content <> 'x'"),
        QStringLiteral("delete from T where GUIDKey = ?"),
        QStringLiteral("Create Table U (GUIDKey TEXT COLLATE NOCASE,Content TEXT COLLATE NOCASE)"),
        QStringLiteral("delete from U"),
        QStringLiteral("Drop Table U"),
    };
    EXPECT_EQ(sent, expected);
}

TEST_F(DatabaseTest, RefusesWhatCouldChangeTheStatement)
{
    Insert(QStringLiteral("A"), QStringLiteral("x"));
    LogTail log;
    // Table names outside [A-Za-z_][A-Za-z0-9_]*.
    EXPECT_EQ(m_db.DeleteAll(QStringLiteral("T; drop table T")), 0);
    EXPECT_EQ(m_db.DeleteWhere(QStringLiteral("T where 1=1 --"), QStringLiteral("N = 0")), 0);
    EXPECT_EQ(m_db.DropTable(QStringLiteral("1T")), 0);
    EXPECT_EQ(m_db.CreateTable(QStringLiteral("V"), {"a b"}, {"int"}, 1), 0);
    EXPECT_EQ(m_db.CreateTable(QStringLiteral("V"), {"a"}, {"int) ; drop table T --"}, 1), 0);
    // A count of 2 with one name and one type is refused.
    EXPECT_EQ(m_db.CreateTable(QStringLiteral("V"), {"a"}, {"int"}, 2), 0);
    // A second statement in one text, and placeholders without their values.
    EXPECT_EQ(m_db.QueryExecute(QStringLiteral("Delete From T Where N = 0; Drop Table T")), 0);
    EXPECT_EQ(m_db.QueryExecute(QStringLiteral("Delete From T Where GUIDKey = ?")), 0);
    // Two values for one placeholder are refused as well.
    EXPECT_EQ(m_db.QueryExecute(QStringLiteral("Delete From T Where GUIDKey = ?"), {1, 2}), 0);

    // None of these reached SQLite, so row A is still the only row.
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Msg [invalid table name]")));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Msg [more than one statement in one call]")));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Msg [0 values given for 1 parameters]")));
}

TEST_F(DatabaseTest, AClosedConnectionOpensOnTheNextStatement)
{
    Insert(QStringLiteral("A"), QStringLiteral("x"));
    // Close returns 1 when it closed a connection and 0 when there was none.
    EXPECT_EQ(m_db.Close(), 1);
    EXPECT_EQ(m_db.Close(), 0);
    EXPECT_FALSE(m_db.IsOpen());
    // The next statement reopens the same path, so the row is found and the connection is open
    // again.
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(m_db.IsOpen());
}

TEST(DatabaseOpenTest, FailuresKeepTheSqliteCode)
{
    QTemporaryDir dir;
    LogTail log;

    // A missing file is not created.
    const QString missing = dir.filePath(QStringLiteral("KVEData.vdb"));
    CQDDatabase db;
    // Without CreateNew a missing file is not created. OpenFile returns 0 and keeps
    // SQLITE_CANTOPEN as the last error.
    EXPECT_EQ(db.OpenFile(missing, QStringLiteral("qvz")), 0);
    EXPECT_EQ(db.GetLastErrorCode(), SQLITE_CANTOPEN);
    EXPECT_FALSE(QFileInfo::exists(missing));
    // A later statement tries the open again and still creates nothing.
    EXPECT_EQ(db.QueryExecute(QStringLiteral("Select 1")), 0);
    EXPECT_FALSE(QFileInfo::exists(missing));

    // A file that is not a database fails at open and stays as it was.
    const QString textFile = dir.filePath(QStringLiteral("notes.vdb"));
    {
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 65 bytes repeated 20 times give 1300 bytes of text.
        f.write(QByteArray("just some text, long enough to hold a header of a database file.\n").repeated(20));
    }
    const QByteArray before = [&] { QFile f(textFile); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    CQDDatabase bad;
    EXPECT_EQ(bad.OpenFile(textFile, QStringLiteral("qvz")), 0);
    // The file is rejected at open with SQLITE_NOTADB kept, and its bytes stay unchanged.
    EXPECT_EQ(bad.GetLastErrorCode(), SQLITE_NOTADB);
    const QByteArray after = [&] { QFile f(textFile); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after);
    EXPECT_TRUE(log.Text().contains(QStringLiteral("CQDDatabase::Open(")));

    // A name that looks like a URI is still a file name.
    CQDDatabase uri;
    // The name is taken as a file name, not a URI. No such file exists, so the open fails.
    EXPECT_EQ(uri.OpenFile(QStringLiteral("file:x.vdb?mode=memory"), QString()), 0);
}

TEST(DatabaseOpenTest, NewFilesArePrivateAndUseARollbackJournal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.vdb"));
    CQDDatabase db;
    // CreateNew gives a file only its owner can read and write (0600), in journal mode "delete", a
    // rollback journal rather than a write-ahead log.
    ASSERT_TRUE(db.OpenFile(path, QString(), CQDDatabase::CreateNew));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CQDRecordsetPtr rs = db.Select(QStringLiteral("PRAGMA journal_mode"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->GetValueAt(0).ToString(), QStringLiteral("delete"));
}

namespace {

// Runs check in a child process that is the first of a process namespace
// of its own, with /proc mounted for that namespace: 0 when it holds, 1
// when not, more when the namespace could not be made.
int InOwnProcessNamespace(const std::function<bool()>& check)
{
    const pid_t outer = ::fork();
    if (outer == 0) {
        // unshare with CLONE_NEWPID places only later children in the new process namespace, so
        // the inner fork becomes its first process. An unshare failure exits with 10 plus errno,
        // which the caller compares with 10 + EPERM.
        if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
            ::_exit(10 + errno);
        const pid_t inner = ::fork();
        if (inner == 0) {
            // Every mount is made private first, so the new /proc mount stays out of the parent's
            // mount namespace. A failed mount exits with 2.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
                ::_exit(2);
            ::_exit(check() ? 0 : 1);
        }
        // The outer child passes on the inner child's exit code, or 3 when the inner child did not
        // exit normally. The parent returns 4 in the same case for the outer child.
        int status = 0;
        ::_exit(::waitpid(inner, &status, 0) == inner && WIFEXITED(status) ? WEXITSTATUS(status) : 3);
    }
    int status = 0;
    return ::waitpid(outer, &status, 0) == outer && WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

} // namespace

// A journal with nothing to roll back, left by a killed process, goes at the
// next open; one that a running writer holds stays, and so does one beside a
// data file another process holds in its claim (another planner's).
TEST(DatabaseOpenTest, ADeadJournalIsRemovedALiveOneKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KVEData.vdb"));
    const QString journal = path + QStringLiteral("-journal");
    {
        CQDDatabase make;
        ASSERT_TRUE(make.OpenFile(path, QString(), CQDDatabase::CreateNew));
        ASSERT_TRUE(make.QueryExecute(QStringLiteral("Create Table R (A int)")));
        ASSERT_TRUE(make.QueryExecute(QStringLiteral("Insert Into R Values (?)"), {7}));
    }
    // An empty journal and one of 512 zero bytes hold nothing to roll back. Each is removed at the
    // next open, and the row 7 reads back.
    for (const QByteArray& dead : {QByteArray(), QByteArray(512, '\0')}) {
        SCOPED_TRACE(dead.size());
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(dead) == dead.size());
        f.close();
        CQDDatabase db;
        ASSERT_TRUE(db.OpenFile(path, QString()));
        EXPECT_FALSE(QFileInfo::exists(journal));
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select A From R"));
        ASSERT_TRUE(rs && !rs->IsEOF());
        EXPECT_EQ(rs->GetInt("A"), 7);
    }

    sqlite3* writer = nullptr;
    // A raw SQLite connection outside the wrapper begins a write; BEGIN and an insert leave a
    // journal that a live writer holds.
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN; INSERT INTO R VALUES (8)", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(QFileInfo::exists(journal));
    {
        CQDDatabase db;
        // Opening through the wrapper while the writer is live must keep the journal, and the
        // writer's COMMIT then still succeeds.
        ASSERT_TRUE(db.OpenFile(path, QString()));
        EXPECT_TRUE(QFileInfo::exists(journal));
    }
    EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(writer);

    QFile dead(journal);
    // A dead journal again, this time beside a file the claimer holds, so the open must keep it.
    ASSERT_TRUE(dead.open(QIODevice::WriteOnly) && dead.write(QByteArray(512, '\0')) == 512);
    dead.close();
    testsupport::CFlockHold claimer({path});
    EXPECT_TRUE(claimer.IsHeld());
    const auto openKeepsTheJournal = [&] {
        CQDDatabase db;
        return db.OpenFile(path, QString()) && QFileInfo::exists(journal);
    };
    EXPECT_TRUE(openKeepsTheJournal());
    // Opened in a process namespace of its own, with its own /proc (as a
    // sandbox starts a program), where the claimer is not to be seen.
    const int inOwnNamespace = InOwnProcessNamespace(openKeepsTheJournal);
    claimer.Release();
    // A planner whose flock is not seen here (it holds the folder through
    // another view of it, or from another computer): its record keeps the
    // journal while it is renewed.
    const QByteArray elsewhere = claimrecord::Text(testsupport::Elsewhere());
    // With the flock released, only the claim record in the folder keeps the journal.
    ASSERT_TRUE(testsupport::PutClaimRecord(dir.path(), elsewhere));
    EXPECT_TRUE(openKeepsTheJournal());
    // Written again with kLapseSeconds + 60 passed in, the record no longer keeps the journal, and
    // the next open removes it.
    ASSERT_TRUE(testsupport::PutClaimRecord(dir.path(), elsewhere, claimrecord::kLapseSeconds + 60));
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(path, QString()));
    EXPECT_FALSE(QFileInfo::exists(journal));
    // The skip comes last, so the checks above still count when no namespace could be made.
    if (inOwnNamespace == 10 + EPERM)
        GTEST_SKIP() << "needs root to make a process namespace";
    EXPECT_EQ(inOwnNamespace, 0);
}

// A super-journal naming no journal still there was left by a process killed
// as it began a commit over two files; one naming a journal is in use.
TEST(DatabaseOpenTest, OnlyOrphanSuperJournalsAreRemoved)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KVEData.vdb"));
    // Writes the bytes to the file; true only when all of them were written.
    const auto write = [](const QString& file, const QByteArray& bytes) {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const QString journal = dir.filePath(QStringLiteral("KVEFile.vdb-journal"));
    const QByteArray gone = QFile::encodeName(dir.filePath(QStringLiteral("KVEGone.vdb-journal")));
    // A super-journal's content is a list of journal paths, each ended by a NUL. This one names
    // the journal that exists as well as one that does not, so it is in use and stays.
    ASSERT_TRUE(write(path + QStringLiteral("-mj0A1B2C3D"), QFile::encodeName(journal) + '\0' + gone + '\0'));
    // This one names only the missing journal, so it is an orphan and is removed.
    ASSERT_TRUE(write(path + QStringLiteral("-mjDAD1491A"), gone + '\0'));
    // A suffix that is not hexadecimal digits is not taken for a super-journal, so this file stays
    // although it is empty.
    ASSERT_TRUE(write(path + QStringLiteral("-mjnothex00"), QByteArray()));
    ASSERT_TRUE(write(journal, "in use"));
    CQDDatabase::RemoveOrphanSuperJournals(path);
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-mj0A1B2C3D")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-mjDAD1491A")));
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral("-mjnothex00")));
}

TEST(DatabaseOpenTest, OutsideFilesOpenReadOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Receive.db"));
    {
        CQDDatabase make;
        ASSERT_TRUE(make.OpenFile(path, QString(), CQDDatabase::CreateNew));
        ASSERT_TRUE(make.QueryExecute(QStringLiteral("Create Table R (A int)")));
        ASSERT_TRUE(make.QueryExecute(QStringLiteral("Insert Into R Values (?)"), {7}));
    }
    CQDDatabase db;
    // ReadOnlyUntrusted reads the file and refuses writes with SQLITE_READONLY.
    ASSERT_TRUE(db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted));
    CQDRecordsetPtr rs = db.Select(QStringLiteral("Select A From R"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->GetInt("A"), 7);
    EXPECT_EQ(db.QueryExecute(QStringLiteral("Insert Into R Values (?)"), {8}), 0);
    EXPECT_EQ(db.GetLastErrorCode(), SQLITE_READONLY);
    // Defensive, and no code from the file's schema is trusted.
    int defensive = -1;
    int trusted = -1;
    // Passing -1 asks for the current setting without changing it; the setting lands in defensive
    // and trusted.
    sqlite3_db_config(db.GetConnection(), SQLITE_DBCONFIG_DEFENSIVE, -1, &defensive);
    sqlite3_db_config(db.GetConnection(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, -1, &trusted);
    EXPECT_EQ(defensive, 1);
    EXPECT_EQ(trusted, 0);
}

TEST(DatabaseOpenTest, ALockedFileFailsWithTheBusyCodeKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KVEData.vdb"));
    CQDDatabase db;
    ASSERT_TRUE(db.OpenFile(path, QString(), CQDDatabase::CreateNew));
    ASSERT_TRUE(db.QueryExecute(QStringLiteral("Create Table R (A int)")));

    // Another hold on the file makes the insert fail with SQLITE_BUSY. Once the hold is released,
    // the same insert affects one row.
    testsupport::CExclusiveHold other(path);
    ASSERT_TRUE(other.IsHeld());
    EXPECT_EQ(db.QueryExecute(QStringLiteral("Insert Into R Values (?)"), {1}), 0);
    EXPECT_EQ(db.GetLastErrorCode(), SQLITE_BUSY);
    other.Release();
    EXPECT_EQ(db.QueryExecute(QStringLiteral("Insert Into R Values (?)"), {1}), 1);
}

TEST_F(DatabaseTest, NestedTransactionsBecomeSavepoints)
{
    {
        CQDTransaction outer(m_db);
        ASSERT_TRUE(outer.IsActive());
        Insert(QStringLiteral("A"), QStringLiteral("kept"));
        {
            CQDTransaction inner(m_db);
            ASSERT_TRUE(inner.IsActive());
            // The depth counts open levels, so outer and inner make 2.
            EXPECT_EQ(m_db.GetSavepointDepth(), 2);
            Insert(QStringLiteral("B"), QStringLiteral("undone"));
            // Leaving the scope without Commit rolls the inner work back.
        }
        {
            CQDTransaction inner(m_db);
            Insert(QStringLiteral("C"), QStringLiteral("kept"));
            EXPECT_TRUE(inner.Commit());
        }
        // The outer commit keeps A and C; B was rolled back when its scope ended.
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(m_db.GetSavepointDepth(), 0);
    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select GUIDKey From T Order By GUIDKey"));
    ASSERT_TRUE(rs && rs->GetRecordCount() == 2);
    EXPECT_EQ(rs->GetString("GUIDKey"), QStringLiteral("A"));

    {
        CQDTransaction outer(m_db);
        Insert(QStringLiteral("D"), QStringLiteral("undone"));
        // inner is declared after outer, so it is destroyed first.
        CQDTransaction inner(m_db);
        Insert(QStringLiteral("E"), QStringLiteral("undone"));
        // An inner commit only ends its savepoint, so the outer rollback still undoes both D and
        // E.
        EXPECT_TRUE(inner.Commit());
        outer.Rollback();
    }
    // Only A and C from the first block remain.
    EXPECT_EQ(Count(), 2);
}

TEST_F(DatabaseTest, ATransactionNeverTouchesALaterConnection)
{
    {
        CQDTransaction tx(m_db);
        Insert(QStringLiteral("A"), QStringLiteral("lost with the close"));
        m_db.Close(); // closing rolls back
        Insert(QStringLiteral("B"), QStringLiteral("kept")); // reopens, outside any transaction
        // Commit fails because its transaction ended with the close. It touches nothing on the
        // reopened connection, so B stays committed alone.
        EXPECT_FALSE(tx.Commit());
    }
    CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select GUIDKey From T"));
    ASSERT_TRUE(rs && rs->GetRecordCount() == 1);
    EXPECT_EQ(rs->GetString("GUIDKey"), QStringLiteral("B"));
}

// Every column of every row, for comparing what two reads gave.
QString Dump(const CQDRecordsetPtr& rs)
{
    // A null set gives "(failed)". Otherwise columns are joined as name=value with commas, and
    // rows with "|".
    if (!rs)
        return QStringLiteral("(failed)");
    QStringList rows;
    // Starting from MoveFirst dumps a set from its first row whatever its position, and leaves it
    // at EOF.
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
        QStringList values;
        for (int c = 0; c < rs->GetColumnCount(); ++c)
            values << rs->GetColumnName(c) + u'=' + rs->GetValueAt(c).ToString();
        rows << values.join(u',');
    }
    return rows.join(u'|');
}

// A read is given again unread only while nothing can have changed the
// file: each way of changing it, by this connection or another, by a row,
// the schema, a blob or another file at the path, is seen by the next read.
TEST_F(DatabaseTest, AReusedReadIsGivenAgainOnlyWhileNothingChanged)
{
    // other.vdb is a second file with the same T layout and one row A holding content, made anew
    // on each call.
    const QString otherPath = m_dir.filePath(QStringLiteral("other.vdb"));
    const auto makeOther = [&](const QString& content) {
        QFile::remove(otherPath);
        CQDDatabase other;
        ASSERT_TRUE(other.OpenFile(otherPath, QString(), CQDDatabase::CreateNew));
        ASSERT_TRUE(other.CreateTable(QStringLiteral("T"), {"GUIDKey", "Content", "Location", "N", "D"},
                                      {"text(36)", "memo", "memo", "int", "datetime"}, 5));
        ASSERT_TRUE(other.QueryExecute(QStringLiteral("Insert Into T (GUIDKey, Content) Values ('A', ?)"), {content}));
    };
    // Runs sql on a connection of its own on path, closed when the lambda returns.
    const auto onOtherConnection = [](const QString& path, const QString& sql) {
        CQDDatabase other;
        ASSERT_TRUE(other.OpenFile(path, QString()));
        ASSERT_TRUE(other.QueryExecute(sql));
    };
    // With "-" bound, every row matches; with "A", one row fewer, which lets a read with other
    // values be told apart.
    const QString all = QStringLiteral("Select * From T Where GUIDKey <> ? Order By GUIDKey");
    const QString update = QStringLiteral("Update T Set Content = 'changed' Where GUIDKey = 'A'");
    // prepare is optional and runs before the reads; change must alter what the query returns.
    struct Case
    {
        const char* name;
        QString query;
        std::function<void()> prepare;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a row updated on this connection", all, {}, [&] { ASSERT_TRUE(m_db.QueryExecute(update)); }},
        {"a commit on another connection", all, {}, [&] { onOtherConnection(m_path, update); }},
        {"a blob written in place", all, {},
         [&] {
             sqlite3_blob* blob = nullptr;
             ASSERT_EQ(sqlite3_blob_open(m_db.GetConnection(), "main", "T", "Content", 1, 1, &blob), SQLITE_OK);
             EXPECT_EQ(sqlite3_blob_write(blob, "XYZ", 3, 0), SQLITE_OK);
             sqlite3_blob_close(blob);
         }},
        {"a column added", all, {},
         [&] { ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Alter Table T Add Column Extra Default 'x'"))); }},
        {"the table made again empty", all, {},
         [&] {
             ASSERT_TRUE(m_db.DropTable(QStringLiteral("T")));
             ASSERT_TRUE(m_db.CreateTable(QStringLiteral("T"), {"GUIDKey", "Content"}, {"text(36)", "memo"}, 2));
         }},
        {"another file put at the path while closed", all, [&] { makeOther(QStringLiteral("other file")); },
         [&] {
             m_db.Close();
             ASSERT_TRUE(QFile::remove(m_path));
             ASSERT_TRUE(QFile::copy(otherPath, m_path));
         }},
        {"a temporary table made again empty", QStringLiteral("Select * From temp.TT Where GUIDKey <> ?"),
         [&] {
             ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Create Temp Table TT As Select * From T")));
         },
         [&] {
             ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Drop Table temp.TT")));
             ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Create Temp Table TT (GUIDKey, Content)")));
         }},
        {"an attached file changed by another connection", QStringLiteral("Select * From O.T Where GUIDKey <> ?"),
         [&] {
             makeOther(QStringLiteral("attached"));
             ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Attach Database ? As O"), {otherPath}));
         },
         [&] { onOtherConnection(otherPath, update); }},
    };
    QStringList statements;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new file with rows A and B.
        m_db.Close();
        QFile::remove(m_path);
        ASSERT_TRUE(m_db.OpenFile(m_path, QString(), CQDDatabase::CreateNew));
        ASSERT_TRUE(m_db.CreateTable(QStringLiteral("T"), {"GUIDKey", "Content", "Location", "N", "D"},
                                     {"text(36)", "memo", "memo", "int", "datetime"}, 5));
        Insert(QStringLiteral("A"), QStringLiteral("one"), 1);
        Insert(QStringLiteral("B"), QStringLiteral("two"), 2);
        if (c.prepare)
            c.prepare();
        // Tracing starts after prepare, so only statements from the reads on are recorded.
        sqlite3_trace_v2(m_db.GetConnection(), SQLITE_TRACE_STMT, TraceStatement, &statements);

        const CQDRecordsetPtr first = m_db.SelectReused(c.query, {QStringLiteral("-")});
        // The list is cleared after the first read, so only what the second read sends is checked.
        statements.clear();
        const CQDRecordsetPtr again = m_db.SelectReused(c.query, {QStringLiteral("-")});
        const QString before = Dump(first);
        EXPECT_EQ(Dump(again), before);
        // Unattached, the same read is not run again; a set of its own is
        // given, which moves apart from the first.
        if (!c.query.contains(QStringLiteral("O.T"))) {
            EXPECT_FALSE(statements.join(u'\n').contains(QStringLiteral("From"))) << qPrintable(statements.join(u'\n'));
            // Moving one set and rewinding the other must leave them at different positions, so
            // each caller gets a set of its own.
            again->MoveNext();
            first->MoveFirst();
            EXPECT_NE(again->GetPosition(), first->GetPosition());
        }
        // Other values are another read.
        const CQDRecordsetPtr others = m_db.SelectReused(c.query, {QStringLiteral("A")});
        ASSERT_TRUE(others);
        // Other values give another read: row A is left out, so there is one row fewer.
        EXPECT_EQ(others->GetRecordCount(), first->GetRecordCount() - 1);

        c.change();
        // A plain Select shows what the change made, and it must differ from the first read. The
        // reused read afterwards must match it, not the set held from before the change.
        const QString fresh = Dump(m_db.Select(c.query, {QStringLiteral("-")}));
        EXPECT_NE(fresh, before);
        EXPECT_EQ(Dump(m_db.SelectReused(c.query, {QStringLiteral("-")})), fresh);
        sqlite3_trace_v2(m_db.GetConnection(), 0, nullptr, nullptr);
    }
}

// What is read inside a transaction is never given again: it may be rolled
// back, and nothing read before it stands in for what the transaction sees.
TEST_F(DatabaseTest, AReadInATransactionIsNotReused)
{
    Insert(QStringLiteral("A"), QStringLiteral("one"));
    const QString sql = QStringLiteral("Select Content From T Where GUIDKey = ?");
    const auto read = [&] {
        const CQDRecordsetPtr rs = m_db.SelectReused(sql, {QStringLiteral("A")});
        // "(failed)" when the read gives no set.
        return rs ? rs->GetString("Content") : QStringLiteral("(failed)");
    };
    EXPECT_EQ(read(), QStringLiteral("one"));
    {
        CQDTransaction tx(m_db);
        ASSERT_TRUE(m_db.QueryExecute(QStringLiteral("Update T Set Content = 'undone' Where GUIDKey = 'A'")));
        // Inside the transaction the read sees the update both times; the second call must not
        // return the read from before the transaction.
        EXPECT_EQ(read(), QStringLiteral("undone"));
        EXPECT_EQ(read(), QStringLiteral("undone"));
        tx.Rollback();
    }
    // After the rollback the read shows "one" again, not the "undone" read from inside the
    // transaction.
    EXPECT_EQ(read(), QStringLiteral("one"));
    EXPECT_EQ(read(), QStringLiteral("one"));
}

TEST_F(DatabaseTest, HeldPagesServeTheNextStatementAndAreGivenBackAfter)
{
    // A text of 6 MB, three times SQLite's default cache.
    ASSERT_TRUE(m_db.QueryExecute(
        QStringLiteral("Insert Into T (GUIDKey, Content) Values ('L', hex(randomblob(3145728)))")));
    sqlite3* connection = m_db.GetConnection();
    const auto cacheUsed = [connection] {
        int used = 0, highest = 0;
        // SQLITE_DBSTATUS_CACHE_USED reports the bytes of page cache the connection uses.
        sqlite3_db_status(connection, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
        return used;
    };
    const auto cacheSize = [this] {
        CQDRecordsetPtr rs = m_db.Select(QStringLiteral("PRAGMA cache_size"));
        return rs ? rs->GetInt("cache_size") : 0;
    };
    const auto textLength = [this] {
        CQDRecordsetPtr rs = m_db.Select(QStringLiteral("Select length(Content) As L From T Where GUIDKey = 'L'"));
        return rs ? rs->GetInt("L") : -1;
    };
    // The cache size before the guard, to compare with after it.
    const int before = cacheSize();
    {
        // While held is alive, the connection keeps the pages it reads for the statements that
        // follow.
        const CQDPagesHeld held(m_db);
        // hex doubles the 3145728 random bytes to 6291456 characters.
        EXPECT_EQ(textLength(), 6291456);
        // Every page of the text stays for the statement after.
        EXPECT_GT(cacheUsed(), 6000000);
        int misses = 0, highest = 0;
        // Reset flag 1 reads the miss counter and zeroes it. The second call, with flag 0, reads
        // the misses since then, which must be 0: the second read came wholly from cache.
        sqlite3_db_status(connection, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
        EXPECT_EQ(textLength(), 6291456);
        sqlite3_db_status(connection, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        EXPECT_EQ(misses, 0);
        // The rows, the long text among them, go to their reader...
        CQDRecordsetPtr rows = m_db.Select(QStringLiteral("Select Content From T Where GUIDKey = 'L'"));
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->GetString("Content").size(), 6291456);
    }
    // ...and the connection does not hold them on after the guard.
    EXPECT_EQ(m_db.GetRecordset(), nullptr);
    EXPECT_EQ(cacheSize(), before);
    EXPECT_LT(cacheUsed(), 2200000);

    // A connection opened again meanwhile is not the one raised: it is left
    // at its own size.
    {
        const CQDPagesHeld held(m_db);
        // The connection is closed inside the guard, so textLength opens a new one.
        m_db.Close();
        EXPECT_EQ(textLength(), 6291456);
        ASSERT_NE(m_db.GetConnection(), nullptr);
        // -100 gives the new connection a cache of about 100 KiB. The end of the guard must leave
        // it there rather than restore the old connection's size.
        m_db.QueryExecute(QStringLiteral("PRAGMA cache_size=-100"));
    }
    EXPECT_EQ(cacheSize(), -100);
}

} // namespace
