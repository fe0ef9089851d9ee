// The exchange files without a network: the SQLite layer they are made
// with, the desktop's SendFile.db as the phone's tools read it, and the
// merge of the phone's Receive.db into the live store.
#include "MobileSyncKit.h"

#include <QDirIterator>
#include <QUuid>

#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "exchange/CppSQLite3DB.h"
#include "exchange/CppSQLite3Exception.h"
#include "exchange/KeyList.h"
#include "platform/Paths.h"
#include "support/LogTail.h"

using namespace synctest;

namespace {

// ---- the SQLite layer ------------------------------------------------------------

TEST(SqliteLayer, ErrorsAreExceptionsWithCodeAndText)
{
    // QTemporaryDir deletes its folder and everything in it when it goes out of scope, so every
    // database made here is gone after the test.
    QTemporaryDir dir;
    CppSQLite3DB db;
    db.open(dir.path() + QStringLiteral("/t.db"));
    // Column b is unique so that running the same insert a second time, with its bindings
    // unchanged, must break a constraint.
    db.execDML(QStringLiteral("create table t (a integer, b text unique)"));
    {
        // The query lives in its own block so it ends before the insert below is compiled; a
        // select on an empty table is at eof from the start.
        CppSQLite3Query empty = db.execQuery(QStringLiteral("select * from t"));
        EXPECT_TRUE(empty.eof());
    }
    // Parameters are counted from 1 here, so column a is bound to NULL and column b to "x".
    CppSQLite3Statement insert = db.compileStatement(QStringLiteral("insert into t values (?, ?)"));
    insert.bindNull(1);
    insert.bind(2, QStringLiteral("x"));
    // execDML returns the number of rows changed, which is one for a single-row insert.
    EXPECT_EQ(insert.execDML(), 1);
    // The bindings stay: the same row again breaks the unique rule, and
    // that failure is thrown, never returned.
    try {
        insert.execDML();
        ADD_FAILURE() << "a constraint failure was not thrown";
    } catch (const CppSQLite3Exception& e) {
        // The message begins with the SQLite code's name and its number in brackets, followed by
        // the library's own text, so the prefix check holds whatever that text says.
        EXPECT_EQ(e.errorCode(), 19);
        EXPECT_TRUE(e.errorMessage().startsWith(QStringLiteral("SQLITE_CONSTRAINT[19]: "))) << e.errorMessage().toStdString();
    }

    // One row is read back: a holds NULL, which the default argument turns into 0, and b holds
    // "x".
    CppSQLite3Query q = db.execQuery(QStringLiteral("select a, b from t"));
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField(QStringLiteral("a"), 0), 0); // NULL read with 0
    EXPECT_EQ(q.getStringField(QStringLiteral("b")), QStringLiteral("x"));
    // Each lambda misuses the query once. Indexes -1 and 2 lie outside the two columns 0 and 1.
    // "A" differs from "a" only in case and still misses. "bb" names no column at all.
    const std::function<void()> misuses[] = {
        [&] { q.fieldType(-1); },
        [&] { q.fieldType(2); },
        [&] { q.getIntField(QStringLiteral("A")); }, // names are exact
        [&] { q.getStringField(QStringLiteral("bb")); },
    };
    for (const auto& misuse : misuses) {
        try {
            misuse();
            ADD_FAILURE() << "no exception";
        } catch (const CppSQLite3Exception& e) {
            // A misuse caught by the wrapper itself carries code 1000 and a CPPSQLITE_ERROR
            // prefix, not an SQLite code name.
            EXPECT_EQ(e.errorCode(), 1000);
            EXPECT_TRUE(e.errorMessage().startsWith(QStringLiteral("CPPSQLITE_ERROR[1000]: Invalid field")));
        }
    }
    // There is only one row, so nextRow moves past the end and eof turns true.
    q.nextRow();
    EXPECT_TRUE(q.eof());

    // The second connection never opens, because SQLite does not create missing folders and the
    // open throws SQLITE_CANTOPEN.
    CppSQLite3DB missing;
    try {
        missing.open(dir.path() + QStringLiteral("/no/such/folder/x.db"));
        ADD_FAILURE() << "opened a file in a missing folder";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_TRUE(e.errorMessage().startsWith(QStringLiteral("SQLITE_CANTOPEN[14]: "))) << e.errorMessage().toStdString();
    }
    // After the failed open the connection stays closed, so the wrapper refuses any statement with
    // "Database not open" before it reaches SQLite.
    try {
        missing.execDML(QStringLiteral("select 1"));
        ADD_FAILURE() << "ran on a closed connection";
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(e.errorMessage(), QStringLiteral("CPPSQLITE_ERROR[1000]: Database not open"));
    }
}

TEST(SqliteLayer, ReceivedFilesOpenReadOnlyAndChecked)
{
    QTemporaryDir dir;
    const QString good = dir.path() + QStringLiteral("/good.db");
    // Sql returns the shell's trimmed output. A create plus an insert print nothing, so an empty
    // string means success, while any failure starts with "FAILED".
    ASSERT_EQ(Sql(good, QStringLiteral("create table t (a); insert into t values (1);")), QString());
    CppSQLite3DB db;
    db.openReadOnlyUntrusted(good);
    // The file is opened read-only, so any write is thrown as an exception rather than returned.
    EXPECT_THROW(db.execDML(QStringLiteral("insert into t values (2)")), CppSQLite3Exception);
    // Closing first lets the same object be used again for the next open.
    db.close();

    const QString text = dir.path() + QStringLiteral("/text.db");
    ASSERT_TRUE(WriteBytes(text, QByteArray(4096, 'x')));
    EXPECT_THROW(db.openReadOnlyUntrusted(text), CppSQLite3Exception);
    EXPECT_FALSE(db.isOpen());
}

// ---- SendFile.db -------------------------------------------------------------------

class ExportTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        // Each export writes SendFile.db into the fixture's folder. plain.db is the deciphered
        // copy that Sent makes on first use.
        m_send = m_dir.path() + QStringLiteral("/SendFile.db");
        m_plain = m_dir.path() + QStringLiteral("/plain.db");
    }
    // Runs one export of the whole document for device "PHONE-1". When the caller passes no
    // running flag, a local one set to 1 lets the export run to the end. The messages are taken
    // out so each call sees only its own, and the start time is kept for the threshold check.
    int Export(int version, CKeyList* keys = nullptr, std::atomic<int>* running = nullptr,
               CMergeDB::Progress progress = {})
    {
        std::atomic<int> on{1};
        CMergeDB merge(*m_doc);
        merge.SetKeyList(keys);
        merge.SetProgress(std::move(progress));
        const int result = merge.SyncDBExport(QStringLiteral("PHONE-1"), m_send, running ? running : &on, version);
        m_messages = merge.TakeSyncMessages();
        m_exportStart = merge.GetExportStartTime();
        return result;
    }
    // The sent file deciphered by openssl, queried by the sqlite3 shell.
    QString Sent(const QString& sql)
    {
        // The file is deciphered only once. Later queries reuse plain.db until Resend removes it,
        // so after a second export a missing Resend would read the old contents. A failed decipher
        // returns its "FAILED" text, and the comparison then shows the error output.
        if (!QFileInfo::exists(m_plain)) {
            const QString result = Cipher(m_send, m_plain, false);
            if (result.startsWith(QLatin1String("FAILED")))
                return result;
        }
        return Sql(m_plain, sql);
    }
    void Resend() { QFile::remove(m_plain); }
    // Stores a schedule with fixed creation, start and end times and the given modify time. No key
    // is passed to NewData, and the key returned is read from the record afterwards.
    QString PutSchedule(const QString& content, const COleDateTime& modified)
    {
        CSchedule s;
        s.Content = content;
        s.SetCreateTime(At(2025, 1, 1));
        s.SetModifyTime(modified);
        s.StartTime = At(2025, 3, 7, 9, 30, 15);
        s.EndTime = At(2025, 3, 7, 10);
        EXPECT_EQ(m_doc->NewData(&s, QString(), nullptr), 0);
        return s.GetGUIDKey();
    }

    QString m_send;
    QString m_plain;
    QList<int> m_messages;
    COleDateTime m_exportStart;
};

TEST_F(ExportTest, TheFileHasTheSchemaAndEncodingsThePhoneReads)
{
    CSchedule s;
    // The apostrophe shows how quotes are written into the file; the first case expects it
    // doubled, "it''s".
    s.Content = QStringLiteral("it's");
    s.SetCreateTime(At(2025, 1, 1));
    s.SetModifyTime(At(2025, 3, 1, 8));
    s.StartTime = At(2025, 3, 7, 9, 30, 15);
    // An invalid end time and the zero date show how empty dates travel: the first case reads
    // EndTime as an empty field and NextAlarmTime as 0.
    s.EndTime.SetStatus(COleDateTime::invalid);
    s.NextAlarmTime = COleDateTime(0.0);
    s.Category = 7;
    ASSERT_EQ(m_doc->NewData(&s, QStringLiteral("5C000000-0000-4000-8000-0000000000AA"), nullptr), 0);
    CPrimaryTask open;
    open.Content = QStringLiteral("open");
    open.SetModifyTime(At(2025, 3, 1, 8));
    // A repeating task with no end date. The bounded copy ends on 2025-04-30, and the file holds
    // "99991231" for the open one and "20250430" for the bounded one, in key order AA then BB.
    open.Repeat = 1;
    ASSERT_EQ(m_doc->NewData(&open, QStringLiteral("7A000000-0000-4000-8000-0000000000AA"), nullptr), 0);
    CPrimaryTask bounded = open;
    bounded.IsSetRepeatEndTime = 1;
    bounded.RepeatEndDate = At(2025, 4, 30);
    ASSERT_EQ(m_doc->NewData(&bounded, QStringLiteral("7A000000-0000-4000-8000-0000000000BB"), nullptr), 0);
    // Two Mask rows, of DataType 1 and 2, point at the open task with the same days. Type 1 is
    // expected to keep only the date of StartDay ("20250308"), while type 2 keeps the full time
    // ("20250308093000").
    for (int type : {1, 2})
        Exec(QStringLiteral("Insert Into Mask (GUIDKey, DataType, RepeatFK, ChildFK, ModifyTime, StartDay, EndDay, "
                            "sync, IsDelete) Values (?, ?, ?, '', ?, ?, ?, 0, 0)"),
             {QStringLiteral("MASK-%1").arg(type), type, open.GetGUIDKey(), CSqlValue(At(2025, 3, 1, 8)),
              CSqlValue(At(2025, 3, 8, 9, 30)), CSqlValue(At(2025, 3, 8, 10))});
    // 'ROLE''1' in this SQL stores ROLE'1; the file is expected to carry it doubled again, as
    // ROLE''1.
    Exec(QStringLiteral("Insert Into WLLink Values ('LINK-1', ?, ?, 'SHEET-1', 'ROLE''1', 3, 0)"),
         {CSqlValue(At(2025, 1, 1)), CSqlValue(At(2025, 3, 1))});

    ASSERT_EQ(Export(101), CMergeDB::ResultDone);
    EXPECT_TRUE(m_messages.isEmpty());
    // openssl's padding turns each 2032-byte piece into 2048 bytes and rounds a shorter last piece
    // up to a whole 16-byte block, so any correct file is a multiple of 16.
    EXPECT_EQ(QFileInfo(m_send).size() % 16, 0);
    // Ordering by rowid gives the tables in the order they were created. This must equal the
    // fixture script's CREATE TABLE lines exactly.
    EXPECT_EQ(Sent(QStringLiteral("select sql from sqlite_schema order by rowid")), FixtureSchema());
    EXPECT_EQ(Sent(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));

    // Each case pairs a query with the shell's output, where columns are joined by "|", rows by
    // newlines, and NULL is shown as an empty field. Dates appear as yyyymmddhhmmss; for example,
    // 9:30:15 on 2025-03-07 becomes 20250307093015.
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        // a doubled apostrophe, an invalid date, the zero date, no category
        {"select Content, StartTime, EndTime, NextAlarmTime, Category is null, ModifyTime from Schedule where "
         "GUIDKey = '5C000000-0000-4000-8000-0000000000AA'",
         "it''s|20250307093015||0|1|20250301080000"},
        {"select RepeatEndDate from PrimaryTask where GUIDKey like '7A%' order by GUIDKey", "99991231\n20250430"},
        {"select DataType, StartDay, EndDay from Mask order by DataType", "1|20250308|20250308100000\n2|20250308093000|20250308100000"},
        {"select RoleOrder, RoleGUIDKey from WLLink", "3|ROLE''1"},
        {"select count(*) from PlogFile", "0"},
        {"select typeof(Status), typeof(TaskDate) from PrimaryTask limit 1", "integer|text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Sent(QLatin1StringView(c.sql)), QLatin1StringView(c.expected)) << c.sql;
    // Every live contact group of the blank file travels on a first sync.
    EXPECT_EQ(Sent(QStringLiteral("select count(*) from AddressGroup")),
              Value(QStringLiteral("select count(*) from AddressGroup where ModifyTime > 0")));
}

TEST_F(ExportTest, RowsFollowTheThresholdAndThePhoneVersion)
{
    // Two schedules sit on either side of the 2025-02-01 threshold, and a goal and a contact sit
    // before it.
    const QString oldKey = PutSchedule(QStringLiteral("old"), At(2025, 1, 10));
    const QString newKey = PutSchedule(QStringLiteral("new"), At(2025, 3, 5));
    CGoalSet goal;
    goal.Content = QStringLiteral("goal");
    goal.SetModifyTime(At(2025, 1, 10));
    ASSERT_EQ(m_doc->NewData(&goal, QString(), nullptr), 0);
    CAddressBook contact;
    contact.Name = QStringLiteral("old contact");
    contact.SetModifyTime(At(2025, 1, 10));
    ASSERT_EQ(m_doc->NewData(&contact, QString(), nullptr), 0);
    // The threshold is stored as the OLE date number printed with "%lf", which is the form
    // LastSyncTime holds.
    const QString since = QString::asprintf("%lf", At(2025, 2, 1).m_dt);

    // In "since a time", only the schedule changed after February 1 travels. An older phone (100)
    // gets both schedules but no goal and no contact. When the last sync was with version 100,
    // schedules still follow the time, but the goal and the contact are sent whole.
    const struct {
        const char* name;
        QString lastTime; // "" = no row
        QString lastVersion;
        int version;
        const char* schedules;
        const char* goals;
        const char* contacts;
    } cases[] = {
        {"first sync", QString(), QString(), 101, "2", "1", "1"},
        {"since a time", since, QStringLiteral("101"), 101, "1", "0", "0"},
        {"older phone", QString(), QString(), 100, "2", "0", "0"},
        {"phone was older last time", since, QStringLiteral("100"), 101, "1", "1", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both settings are rewritten every round so that no case inherits the previous one's
        // values.
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("LastSyncTime[PHONE-1]"), c.lastTime));
        ASSERT_TRUE(m_doc->SetUserInfo(QStringLiteral("LastSyncVer[PHONE-1]"), c.lastVersion));
        ASSERT_EQ(Export(c.version), CMergeDB::ResultDone);
        // Resend is needed because Sent would otherwise read the copy deciphered in the previous
        // round.
        Resend();
        EXPECT_EQ(Sent(QStringLiteral("select count(*) from Schedule")), QLatin1StringView(c.schedules));
        EXPECT_EQ(Sent(QStringLiteral("select count(*) from Goal")), QLatin1StringView(c.goals));
        EXPECT_EQ(Sent(QStringLiteral("select count(*) from AddressBook")), QLatin1StringView(c.contacts));
    }
    EXPECT_EQ(Sent(QStringLiteral("select GUIDKey from Schedule")), newKey);
    // The old key only serves to create a row that must not travel; it is never compared.
    Q_UNUSED(oldKey);
    // The next threshold is the moment the export began reading.
    EXPECT_EQ(m_exportStart.m_dt, TestNow().m_dt);
}

TEST_F(ExportTest, TakenInKeysAreHeldBackOnce)
{
    const QString key = PutSchedule(QStringLiteral("from the phone"), At(2025, 3, 5));
    CKeyList keys;
    // The second key matches no row. Held-back keys cost nothing when nothing carries them.
    keys.AddKey(key);
    keys.AddKey(QStringLiteral("NOT-SENT-ANYWAY"));
    ASSERT_EQ(Export(101, &keys), CMergeDB::ResultDone);
    EXPECT_EQ(Sent(QStringLiteral("select count(*) from Schedule")), QStringLiteral("0"));
    EXPECT_EQ(keys.GetCount(), 0); // emptied at the end of every export

    // The list is now empty, so the same schedule travels; Resend makes Sent read the new file.
    ASSERT_EQ(Export(101, &keys), CMergeDB::ResultDone);
    Resend();
    EXPECT_EQ(Sent(QStringLiteral("select GUIDKey from Schedule")), key);
}

TEST_F(ExportTest, AClearedRunningFlagStopsWithAPartialFile)
{
    for (int i = 0; i < 30; ++i)
        PutSchedule(QStringLiteral("s%1").arg(i), At(2025, 3, 5));
    std::atomic<int> running{1};
    // The progress callback clears the flag at the tenth step. The export notices it before the
    // next row, as the count of ten below shows.
    const int result = Export(101, nullptr, &running, [&running](qint64 done, qint64) {
        if (done == 10)
            running = 0;
    });
    EXPECT_EQ(result, CMergeDB::ResultFailed);
    // Left as it was when stopped: not enciphered, ten rows.
    EXPECT_EQ(Sql(m_send, QStringLiteral("select count(*) from Schedule")), QStringLiteral("10"));
}

TEST_F(ExportTest, FilesThatCannotBeMadeAreReported)
{
    LogSince log;
    // A folder with a child in it sits where SendFile.db goes, so the old file cannot be deleted.
    // The export stops with message 10250 and logs the failure.
    ASSERT_TRUE(QDir().mkpath(m_send + QStringLiteral("/occupied")));
    EXPECT_EQ(Export(101), CMergeDB::ResultFailed);
    EXPECT_EQ(m_messages, QList<int>{10250});
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Delete File fail ")));

    // The folder is missing, so SQLite cannot create the file. The CANTOPEN text reaches the log,
    // and 10251 is reported.
    m_send = m_dir.path() + QStringLiteral("/missing/SendFile.db");
    EXPECT_EQ(Export(101), CMergeDB::ResultFailed);
    EXPECT_EQ(m_messages, QList<int>{10251});
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Create DB Fail Msg [SQLITE_CANTOPEN[14]: ")));
}

// ---- Receive.db ---------------------------------------------------------------------

class ImportTest : public KitFixture
{
protected:
    void SetUp() override
    {
        KitFixture::SetUp();
        m_receive = m_dir.path() + QStringLiteral("/Receive.db");
        // Schedules 1 to 3 exist locally as "local", changed at 10:00 on 2025-03-01, for the
        // phone's rows to meet.
        PutLocalSchedules(*m_doc);
    }
    // Import only reads Receive.db into m_merge's change list; nothing is written until Apply. The
    // span passed is one minute thirty seconds. m_merge is kept so Apply can use the same list.
    int Import(int version = 101)
    {
        std::atomic<int> on{1};
        m_merge = std::make_unique<CMergeDB>(*m_doc);
        m_merge->SetKeyList(&m_keys);
        const int result = m_merge->SyncDBImport(m_receive, COleDateTimeSpan(0, 0, 1, 30), &on, version);
        m_messages = m_merge->TakeSyncMessages();
        return result;
    }
    // Apply writes the gathered changes through a fresh connection on the data file.
    // SetDeferredMode(1) and (0) bracket the write, and its messages are added to those of the
    // import.
    int Apply()
    {
        CQDDatabase db;
        EXPECT_TRUE(db.OpenFile(m_dataPath, QString()));
        m_doc->SetDeferredMode(1);
        const int result = m_merge->ApplySyncChanges(db);
        m_doc->SetDeferredMode(0);
        m_messages += m_merge->TakeSyncMessages();
        return result;
    }
    // What the import left in the private temporary folder.
    static QStringList ClearCopies() { return FindFiles(GetPrivateTempFolder(), QStringLiteral("Receive*")); }

    QString m_receive;
    CKeyList m_keys;
    std::unique_ptr<CMergeDB> m_merge;
    QList<int> m_messages;
};

TEST_F(ImportTest, ThePhonesRowsAreMergedByKeyAndTime)
{
    ASSERT_EQ(MakePhoneFile(m_receive), QString());
    ASSERT_EQ(Import(), CMergeDB::ResultDone);
    // No deciphered copy of Receive.db is left behind in the private temporary folder.
    EXPECT_TRUE(ClearCopies().isEmpty());
    // Nothing is written before the apply.
    EXPECT_EQ(Value(QStringLiteral("select Content from Schedule where GUIDKey = ?"), {ScheduleKey(1)}),
              QStringLiteral("local"));
    ASSERT_EQ(Apply(), CMergeDB::ResultDone);
    EXPECT_TRUE(m_messages.isEmpty());

    const auto row = [this](int n, const char* columns) {
        return Value(QStringLiteral("select ") + QLatin1StringView(columns)
                         + QStringLiteral(" from Schedule where GUIDKey = ?"),
                     {ScheduleKey(n)});
    };
    // Schedule 1 takes the phone's later text, and schedule 2 keeps the local one. Schedule 4
    // arrives marked deleted, and schedule 5 keeps its CRLF unchanged.
    EXPECT_EQ(row(1, "Content"), QStringLiteral("phone later"));
    EXPECT_EQ(row(2, "Content"), QStringLiteral("local"));
    EXPECT_EQ(row(3, "Content"), QStringLiteral("phone span"));
    EXPECT_EQ(row(4, "Content || '/' || IsDelete"), QStringLiteral("phone deleted/1"));
    EXPECT_EQ(row(5, "Content"), QStringLiteral("a\r\nb"));
    // Merged rows keep the phone's time; the three date forms.
    const auto date = [this](int n, const char* column) {
        CQDRecordsetPtr rs = Db().Select(QStringLiteral("select * from Schedule where GUIDKey = ?"), {ScheduleKey(n)});
        return rs && !rs->IsEOF() ? rs->GetDate(column).m_dt : -1.0;
    };
    // The phone's 11:00 change is newer than the local 10:00 row, so the merged row keeps 11:00,
    // not the time of the apply.
    EXPECT_EQ(date(1, "ModifyTime"), At(2025, 3, 1, 11).m_dt);
    // A date-only start is read as midnight; the empty end and alarm dates are read back as 0.
    EXPECT_EQ(date(5, "StartTime"), At(2025, 3, 7).m_dt);
    EXPECT_EQ(date(5, "EndTime"), 0.0);
    EXPECT_EQ(date(5, "NextAlarmTime"), 0.0);

    // The group is created once, and the contact points at the group's GUID from the phone file.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from AddressGroup where Content = '가족'")), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("select GroupGUID from AddressBook where Name = '홍길동'")),
              QStringLiteral("EECBA2FB-2DAE-4ADD-A170-3C7DA967702C"));
    // The keys taken in are held back from the next export.
    EXPECT_EQ(m_keys.GetCount(), 6);
    // Schedule 2, whose local row stayed, returns 0 from RemoveKey.
    EXPECT_EQ(m_keys.RemoveKey(ScheduleKey(2)), 0);
}

TEST_F(ImportTest, BadReceivedFilesAreRefused)
{
    LogSince log;
    // No Receive.db has been made yet, so the import fails at once with 10249 and logs the missing
    // path.
    EXPECT_EQ(Import(), CMergeDB::ResultFailed);
    EXPECT_EQ(m_messages, QList<int>{10249});
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Mobile DB Not Exists Path [")));

    // Raw bytes that were never enciphered fail at deciphering. 3000 bytes deciphered correctly
    // still fail when opened as a database. Both are reported as 10242 and leave no copy behind.
    const struct {
        const char* name;
        QByteArray plain;   // enciphered before the import, unless raw
        bool raw;
        int message;
        const char* logged;
    } cases[] = {
        {"not ours", QByteArray(100, 'x'), true, 10242, "Mobile DB Crypto Fail "},
        {"not a database", QByteArray(3000, 'x'), false, 10242, "Mobile DB Open Fail Msg ["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString plain = m_dir.path() + QStringLiteral("/case.plain");
        ASSERT_TRUE(WriteBytes(c.raw ? m_receive : plain, c.plain));
        if (!c.raw) {
            ASSERT_EQ(Cipher(plain, m_receive, true), QString());
        }
        EXPECT_EQ(Import(), CMergeDB::ResultFailed);
        EXPECT_EQ(m_messages, QList<int>{c.message});
        EXPECT_TRUE(log.Text().contains(QLatin1StringView(c.logged)));
        EXPECT_TRUE(ClearCopies().isEmpty());
    }

    // A table the merge cannot do without fails it; any other is reported
    // once and skipped.
    ASSERT_EQ(MakePhoneFile(m_receive, QStringLiteral("drop table Goal; drop table WLRole;")), QString());
    EXPECT_EQ(Import(), CMergeDB::ResultDone);
    EXPECT_EQ(m_messages, QList<int>{10249});
    ASSERT_EQ(MakePhoneFile(m_receive, QStringLiteral("drop table Schedule;")), QString());
    EXPECT_EQ(Import(), CMergeDB::ResultFailed);
    EXPECT_EQ(m_messages, QList<int>{10242});
    EXPECT_TRUE(m_merge->GetSyncChanges().changes.empty());
}

TEST_F(ImportTest, AFailedChangeRollsTheWholeApplyBack)
{
    // The keys and texts of all schedules are taken as one string so they can be compared after
    // the failed apply.
    const QString before = Value(QStringLiteral("select group_concat(GUIDKey || Content) from Schedule"));
    const int contacts = Count(QStringLiteral("AddressBook"));
    ASSERT_EQ(MakePhoneFile(m_receive), QString());
    ASSERT_EQ(Import(), CMergeDB::ResultDone);
    // Every insert into Schedule now fails, so the apply breaks partway through its changes.
    FailInserts(QStringLiteral("Schedule"));
    EXPECT_EQ(Apply(), CMergeDB::ResultFailed);
    EXPECT_EQ(m_messages, QList<int>{10249});
    // Schedules and contacts are both as before, so the rollback covers every table the apply
    // touched. No deferred work and no prompt remain.
    EXPECT_EQ(Value(QStringLiteral("select group_concat(GUIDKey || Content) from Schedule")), before);
    EXPECT_EQ(Count(QStringLiteral("AddressBook")), contacts);
    EXPECT_EQ(m_doc->GetDeferredCount(), 0);
    EXPECT_TRUE(AskedMessages().isEmpty());
}

TEST_F(ImportTest, AnEntryRemovedByTheApplyKeepsItsAttachmentsUntilTheApplyIsKept)
{
    // The phone removes a journal entry that has an attachment, then sends
    // a schedule: when that one fails, the entry is back and so must be
    // its attachment's body, which lives in the other file.
    const struct {
        const char* name;
        bool failLater;
        const char* entry;      // Plog.IsDelete after the apply
        const char* attachment; // PlogFile IsDelete/body length after it
    } cases[] = {
        {"a later change fails", true, "0", "0/4"},
        {"every change written", false, "1", "1/null"},
    };
    // The order of the cases matters: the first one leaves fail_Schedule in place, and the second
    // drops it before its apply.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlog entry;
        entry.Group.Content = QStringLiteral("여행");
        ASSERT_EQ(m_doc->NewData(&entry), 0);
        CPlogFile file;
        file.PlogGUID = entry.GetGUIDKey();
        file.FileName = QStringLiteral("a.txt");
        file.FileStream = QByteArray("body");
        file.FileLength = 4;
        file.State = CPlogFile::StateNew;
        // The attachment's four-byte body is stored in the file database, apart from the entry
        // itself.
        ASSERT_EQ(m_doc->SetFileData(&file), 1);
        if (c.failLater)
            FailInserts(QStringLiteral("Schedule"));
        else
            Exec(QStringLiteral("Drop Trigger If Exists fail_Schedule"));

        m_merge = std::make_unique<CMergeDB>(*m_doc);
        // Each change holds a raw pointer into list.records, so the pointers are taken with get()
        // before the unique_ptrs are moved into the list that owns them.
        CSyncChangeList& list = m_merge->GetSyncChanges();
        auto removed = std::make_unique<CPlog>();
        removed->SetGUIDKey(entry.GetGUIDKey());
        auto added = std::make_unique<CSchedule>();
        added->Content = QStringLiteral("from the phone");
        // A fresh upper-case key without braces makes the schedule new in each round.
        added->SetGUIDKey(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        list.changes.push_back({2, removed.get()});
        list.changes.push_back({0, added.get()});
        list.records.push_back(std::move(removed));
        list.records.push_back(std::move(added));

        EXPECT_EQ(Apply(), c.failLater ? CMergeDB::ResultFailed : CMergeDB::ResultDone);
        EXPECT_EQ(Value(QStringLiteral("select IsDelete from Plog where GUIDKey = ?"), {entry.GetGUIDKey()}),
                  QLatin1StringView(c.entry));
        // The attachment lives in the file database. "0/4" means the body is still there, and
        // "1/null" means it was removed along with the entry.
        CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(
            QStringLiteral("select IsDelete || '/' || ifnull(length(FileStream), 'null') from PlogFile where GUIDKey = ?"),
            {file.GetGUIDKey()});
        ASSERT_TRUE(rs && !rs->IsEOF());
        EXPECT_EQ(rs->GetValueAt(0).ToString(), QLatin1StringView(c.attachment));
    }
}

} // namespace
