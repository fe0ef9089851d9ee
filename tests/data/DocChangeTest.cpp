// The document's soft deletes and other changes: dependants of a deleted
// record, the built-in contact group, old appointments, exception lookups,
// role links, deferred mode, hostile keys, and changes on a locked file.
#include <sqlite3.h>

#include "DocKit.h"
#include "data/AddressBook.h"
#include "data/AddressGroup.h"
#include "data/GoogleSchedule.h"
#include "data/MainTask.h"
#include "data/Mask.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "data/PlogGroup.h"
#include "data/PrimaryTask.h"
#include "data/QDTransaction.h"
#include "data/QDCalender.h"
#include "data/Schedule.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "support/ExclusiveHold.h"

using namespace doctest;

namespace {

// Fixture whose helpers insert schedules, exception masks and attachments through the document,
// then read single stored columns back by SQL. Tests therefore check what reached the files, not
// the objects they passed in.
class DocChangeTest : public KitFixture
{
protected:
    // Stores a one-hour schedule starting at start whose repeat window also begins at start, and
    // returns the key NewData assigned. With the defaults (repeat 0, endSet 0, repeat end
    // COleDateTime(2.0)) it is a single record. EXPECT_EQ is used because gtest's ASSERT macros
    // only work in functions returning void.
    QString AddSchedule(const QString& content, const COleDateTime& start, WORD repeat = 0,
                        const COleDateTime& repeatEnd = COleDateTime(2.0), int endSet = 0)
    {
        CSchedule s;
        s.Content = content;
        s.StartTime = start;
        s.EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
        s.Repeat = repeat;
        s.RepeatStartDate = start;
        s.RepeatEndDate = repeatEnd;
        s.IsSetRepeatEndDate = endSet;
        EXPECT_EQ(m_doc->NewData(&s), 0);
        return s.GetGUIDKey();
    }
    // Stores an exception record of the given kind that points at its series through RepeatFK and,
    // optionally, at a child record through ChildFK. ASSERT_EQ here aborts only this helper, not
    // the calling test.
    void AddMask(int kind, const QString& repeatKey, const COleDateTime& start, const COleDateTime& end,
                 const QString& child = QString())
    {
        CMask m;
        m.RecordType = kind;
        m.RepeatFK = repeatKey;
        m.ChildFK = child;
        m.StartDay = start;
        m.EndDay = end;
        ASSERT_EQ(m_doc->NewData(&m), 0);
    }
    // Returns IsDelete of one row as text, "1" or "0" for stored rows. The table name is
    // concatenated, so it must be a fixed name from the test; only the key is bound.
    QString Deleted(const QString& table, const QString& key)
    {
        return Value(QStringLiteral("Select IsDelete From ") + table + QStringLiteral(" Where GUIDKey = ?"), {key});
    }
    // Stores a blob attachment of a daily record.
    QString Attach(const QString& plogKey)
    {
        CPlogFile f;
        f.PlogGUID = plogKey;
        f.FileName = QStringLiteral("a.txt");
        // The four-byte body matching FileLength 4 is why a live attachment reads as "0/4" in the
        // state queries. SetFileData reports success as 1, unlike NewData's 0.
        f.FileStream = QByteArray("body");
        f.FileLength = 4;
        f.FileOrder = 0;
        f.State = CPlogFile::StateNew;
        EXPECT_EQ(m_doc->SetFileData(&f), 1);
        return f.GetGUIDKey();
    }
    QString FileValue(const QString& sql, const CSqlParams& params = {})
    {
        CQDRecordsetPtr rs = m_doc->GetFileDatabase().Select(sql, params);
        return rs && !rs->IsEOF() ? rs->GetValueAt(0).ToString() : QStringLiteral("<none>");
    }
};

} // namespace

// Removing a contact group soft-deletes it. Every contact that named it is moved to the built-in
// group key, takes that group's name from IDS_10222, and gets its modify time set to the fixture
// clock TestNow().
TEST_F(DocChangeTest, DeletingAContactGroupMovesItsMembersToTheBuiltInGroup)
{
    CAddressBook a, b;
    a.Name = QStringLiteral("가");
    a.Group.Content = QStringLiteral("동호회");
    b.Name = QStringLiteral("나");
    b.Group.Content = QStringLiteral("동호회");
    ASSERT_EQ(m_doc->NewData(&a), 0);
    ASSERT_EQ(m_doc->NewData(&b), 0);
    // After NewData, a.Group carries the key the document gave the group, so this copy is the
    // record to remove.
    CAddressGroup group = a.Group;
    ASSERT_FALSE(group.GetGUIDKey().isEmpty());

    ASSERT_EQ(m_doc->RemoveData(&group), 0);
    EXPECT_EQ(Deleted(QStringLiteral("AddressGroup"), group.GetGUIDKey()), QStringLiteral("1"));
    CRecordPtrList contacts;
    ASSERT_EQ(m_doc->GetData(DT_ADDRESSBOOK, contacts), 0);
    ASSERT_EQ(contacts.GetCount(), 2);
    for (CBaseData* r : contacts) {
        auto* c = static_cast<CAddressBook*>(r);
        EXPECT_EQ(c->Group.GetGUIDKey(), QLatin1StringView(CTrellaneDoc::kBuiltinAddressGroupKey));
        EXPECT_EQ(c->Group.Content, StringTableText(IDS_10222));
        EXPECT_EQ(c->GetModifyTime(), TestNow());
    }

    // The built-in group itself is never removed.
    CAddressGroup builtin;
    // Removing the built-in key still returns 0, yet IsDelete stays "0". The return value alone
    // does not show that nothing changed.
    builtin.SetGUIDKey(QLatin1StringView(CTrellaneDoc::kBuiltinAddressGroupKey));
    EXPECT_EQ(m_doc->RemoveData(&builtin), 0);
    EXPECT_EQ(Deleted(QStringLiteral("AddressGroup"), builtin.GetGUIDKey()), QStringLiteral("0"));
}

// Group deletion cascades: both entries of the group are soft-deleted and their attachments are
// marked and emptied. The entry in another group keeps its row and its four-byte attachment.
TEST_F(DocChangeTest, DeletingAJournalGroupDeletesItsEntriesAndTheirAttachments)
{
    CPlog one, two, elsewhere;
    one.Group.Content = QStringLiteral("여행");
    two.Group.Content = QStringLiteral("여행");
    elsewhere.Group.Content = QStringLiteral("일");
    for (CPlog* p : {&one, &two, &elsewhere})
        ASSERT_EQ(m_doc->NewData(p), 0);
    const QString fileOne = Attach(one.GetGUIDKey());
    const QString fileElsewhere = Attach(elsewhere.GetGUIDKey());

    CPlogGroup group = one.Group;
    ASSERT_EQ(m_doc->RemoveData(&group), 0);
    EXPECT_EQ(Deleted(QStringLiteral("PlogGroup"), group.GetGUIDKey()), QStringLiteral("1"));
    EXPECT_EQ(Deleted(QStringLiteral("Plog"), one.GetGUIDKey()), QStringLiteral("1"));
    EXPECT_EQ(Deleted(QStringLiteral("Plog"), two.GetGUIDKey()), QStringLiteral("1"));
    EXPECT_EQ(Deleted(QStringLiteral("Plog"), elsewhere.GetGUIDKey()), QStringLiteral("0"));
    // Joins IsDelete with the blob length, or 'null' once FileStream is NULL. For example, "0/4"
    // is a live attachment and "1/null" is one deleted with its body cleared.
    const QString state = QStringLiteral("Select IsDelete || '/' || ifnull(length(FileStream), 'null') From PlogFile "
                                         "Where GUIDKey = ?");
    EXPECT_EQ(FileValue(state, {fileOne}), QStringLiteral("1/null"));
    EXPECT_EQ(FileValue(state, {fileElsewhere}), QStringLiteral("0/4"));
}

TEST_F(DocChangeTest, AttachmentsOfAnEntryRemovedInsideATransactionFollowThatTransaction)
{
    // A merge removes entries inside a transaction of its own (on the
    // document's connection or another one): the attachments, kept in the
    // other file, are marked only when that transaction is kept.
    const struct {
        const char* name;
        bool ownConnection;
        bool keep;
        const char* entry;
        const char* attachment;
    } cases[] = {
        {"rolled back", false, false, "0", "0/4"},
        {"rolled back, own connection", true, false, "0", "0/4"},
        {"kept", false, true, "1", "1/null"},
        {"kept, own connection", true, true, "1", "1/null"},
    };
    const QString state = QStringLiteral("Select IsDelete || '/' || ifnull(length(FileStream), 'null') From PlogFile "
                                         "Where GUIDKey = ?");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlog entry;
        ASSERT_EQ(m_doc->NewData(&entry), 0);
        const QString file = Attach(entry.GetGUIDKey());
        // Second connection on the same main data file. It is passed as RemoveData's third
        // argument in the own-connection cases; otherwise nullptr leaves the document's connection
        // in use.
        CQDDatabase own;
        ASSERT_TRUE(own.OpenFile(m_dataPath, QString()));
        CQDDatabase& db = c.ownConnection ? own : Db();
        {
            // The outer transaction stands for the whole merge. Leaving this scope without Commit
            // discards the inner step's removal too, as the rolled-back expectations show.
            CQDTransaction outer(db);
            ASSERT_TRUE(outer.IsActive());
            {
                CQDTransaction inner(db); // a step of the merge, kept
                ASSERT_EQ(m_doc->RemoveData(&entry, TRUE, c.ownConnection ? &own : nullptr), 0);
                ASSERT_TRUE(inner.Commit());
            }
            // Even after the inner step commits, the attachment stays "0/4" while the outer
            // transaction is open. Marking in the other file waits for the outermost outcome.
            EXPECT_EQ(FileValue(state, {file}), QStringLiteral("0/4"));
            if (c.keep) {
                ASSERT_TRUE(outer.Commit());
            }
        }
        // Kept cases end with "1" and "1/null"; rolled-back cases leave both the entry and its
        // attachment untouched.
        EXPECT_EQ(Deleted(QStringLiteral("Plog"), entry.GetGUIDKey()), QLatin1StringView(c.entry));
        EXPECT_EQ(FileValue(state, {file}), QLatin1StringView(c.attachment));
    }
}

TEST_F(DocChangeTest, DeletingARepeatingScheduleMarksAllItsExceptionsAndItsAlarm)
{
    // Both series repeat with value 2. Masks for weeks 0 to 2 of the first series fall on Jan 13,
    // 20 and 27; the second series gets one on Jan 13.
    const QString series = AddSchedule(QStringLiteral("series"), At(2025, 1, 6, 9), 2);
    const QString other = AddSchedule(QStringLiteral("other"), At(2025, 1, 6, 9), 2);
    for (int week = 0; week < 3; ++week)
        AddMask(MASK_SCHEDULE, series, At(2025, 1, 13 + 7 * week, 9), At(2025, 1, 13 + 7 * week, 10));
    AddMask(MASK_SCHEDULE, other, At(2025, 1, 13, 9), At(2025, 1, 13, 10));
    CSchedule alarmed;
    alarmed.SetGUIDKey(series);
    // The alarm list gets a heap copy carrying only the series key. Removal is expected to drop it
    // by that key, leaving the count at 0.
    m_doc->GetAlarmList().AddTail(new CSchedule(alarmed));

    CSchedule s;
    s.SetGUIDKey(series);
    ASSERT_EQ(m_doc->RemoveData(&s), 0);
    EXPECT_EQ(Deleted(QStringLiteral("Schedule"), series), QStringLiteral("1"));
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where RepeatFK = ? And IsDelete = 1"), {series}),
              QStringLiteral("3"));
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where RepeatFK = ? And IsDelete = 0"), {other}),
              QStringLiteral("1"));
    EXPECT_EQ(m_doc->GetAlarmList().GetCount(), 0);
    // Removing a series also resets the document's last check time to the fixture clock.
    EXPECT_EQ(m_doc->GetLastCheckTime(), TestNow());
}

TEST_F(DocChangeTest, AGoogleDeletionIsToBeSentOnlyFromAWritableCalendar)
{
    // Writable calendars send every deletion, a pending edit included, and
    // one without an etag too (its POST may have reached the provider with
    // the reply lost). Other calendars leave sync as it was.
    struct Case {
        int access;
        int sync;
        const char* etag;
        int stored;
    };
    // Roles 3 and 4 always store sync 1, with or without an etag. Role 2 keeps sync 0 and role 1
    // keeps sync 1, and IsDelete becomes 1 in every case.
    const Case cases[] = {{3, 0, "\"e1\"", 1}, {4, 1, "\"e1\"", 1}, {4, 1, "", 1}, {3, 0, "", 1},
                          {2, 0, "\"e1\"", 0}, {1, 1, "\"e1\"", 1}};
    for (const Case& c : cases) {
        // The list is emptied per case so only the one calendar whose key equals g.id can be found
        // by the removal.
        m_doc->GetCalendarList().RemoveAll(TRUE);
        auto* calendar = new CQDCalender;
        calendar->SetGUIDKey(QStringLiteral("cal@example.com"));
        calendar->accessRole = c.access;
        m_doc->GetCalendarList().AddTail(calendar);

        CGoogleSchedule g;
        // The id field holds the calendar key; removal reads that calendar's accessRole through
        // it.
        g.id = QStringLiteral("cal@example.com");
        g.sync = c.sync;
        g.etag = QString::fromLatin1(c.etag);
        ASSERT_EQ(m_doc->NewData(&g), 0);
        ASSERT_EQ(m_doc->RemoveData(&g), 0);
        EXPECT_EQ(g.IsDelete, 1);
        EXPECT_EQ(Value(QStringLiteral("Select IsDelete || '/' || sync From GoogleSchedule Where GUIDKey = ?"),
                        {g.GetGUIDKey()}),
                  QStringLiteral("1/%1").arg(c.stored))
            << "access " << c.access << " etag " << c.etag;
    }
}

TEST_F(DocChangeTest, OldSchedulesGoExceptThoseStillRunning)
{
    // Cut-off day for RemoveOldSchedule. Single records starting before it go and those after it
    // stay. A series ending Feb 28 goes, while one ending exactly on d is kept, so the end date
    // counts inclusively. A series with endSet 0 counts as open-ended.
    const COleDateTime d = At(2025, 3, 1);
    struct Row {
        const char* name;
        COleDateTime start;
        WORD repeat;
        COleDateTime repeatEnd;
        int endSet;
        bool kept;
    };
    const Row rows[] = {
        {"single before", At(2025, 2, 27, 9), 0, COleDateTime(2.0), 0, false},
        {"single after", At(2025, 3, 2, 9), 0, COleDateTime(2.0), 0, true},
        {"series ended", At(2025, 1, 1, 9), 1, At(2025, 2, 28), 1, false},
        {"series ending on d", At(2025, 1, 1, 9), 1, d, 1, true},
        {"series ending later", At(2025, 1, 1, 9), 1, At(2025, 6, 1), 1, true},
        {"open-ended", At(2025, 1, 1, 9), 1, COleDateTime(2.0), 0, true},
    };
    QStringList keys;
    for (const Row& r : rows)
        keys << AddSchedule(QLatin1StringView(r.name), r.start, r.repeat, r.repeatEnd, r.endSet);
    ASSERT_EQ(m_doc->RemoveOldSchedule(d), 0);
    for (qsizetype i = 0; i < keys.size(); ++i)
        EXPECT_EQ(Deleted(QStringLiteral("Schedule"), keys[i]), rows[i].kept ? QStringLiteral("0") : QStringLiteral("1"))
            << rows[i].name;
}

// The task mask matches Mar 5 midnight exactly but not Mar 6. A schedule exception matches by its
// start, or by its end when the start differs (8 against 9). A deleted exception does not match. A
// CMainTask sharing the task's key gets 0 because it is not a repeating kind.
TEST_F(DocChangeTest, ExceptionLookupsAndRoleMovesKeepToTheirKinds)
{
    CPrimaryTask task;
    task.Repeat = 1;
    ASSERT_EQ(m_doc->NewData(&task), 0);
    AddMask(MASK_PRIMARYTASK, task.GetGUIDKey(), At(2025, 3, 5), At(2025, 3, 5));
    const QString series = AddSchedule(QStringLiteral("series"), At(2025, 1, 6, 9), 2);
    AddMask(MASK_SCHEDULE, series, At(2025, 3, 3, 9), At(2025, 3, 3, 10));
    AddMask(MASK_SCHEDULE, series, At(2025, 3, 10, 9), At(2025, 3, 10, 10));
    // Soft-deletes the Mar 10 exception by SQL, bypassing the document, so the lookup itself must
    // skip IsDelete rows.
    Exec(QStringLiteral("update Mask set IsDelete = 1 where StartDay = ?"), {At(2025, 3, 10, 9)});

    CSchedule schedule;
    schedule.SetGUIDKey(series);
    CMainTask mainTask;
    mainTask.SetGUIDKey(task.GetGUIDKey());
    struct Case {
        const CBaseData* record;
        COleDateTime start, end;
        int masked;
    };
    const Case cases[] = {
        {&task, At(2025, 3, 5, 0), At(2025, 3, 5, 0), 1},
        {&task, At(2025, 3, 6, 0), At(2025, 3, 6, 0), 0},
        {&schedule, At(2025, 3, 3, 9), At(2025, 3, 3, 10), 1},
        {&schedule, At(2025, 3, 3, 8), At(2025, 3, 3, 10), 1}, // by its end
        {&schedule, At(2025, 3, 10, 9), At(2025, 3, 10, 10), 0}, // the exception was deleted
        {&mainTask, At(2025, 3, 5, 0), At(2025, 3, 5, 0), 0},     // not a repeating kind
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_doc->IsRepeatMasked(c.record, c.start, c.end), c.masked) << c.record->GetDataType();

    CWLRole first, second;
    first.Content = second.Content = QStringLiteral("역할");
    ASSERT_EQ(m_doc->NewData(&first), 0);
    ASSERT_EQ(m_doc->NewData(&second), 0);
    // Raw link row whose bound fifth value is read back as RoleGUIDKey, pointing at the second
    // role.
    Exec(QStringLiteral("Insert Into WLLink Values ('L1', 2.0, 2.0, 'S1', ?, 0, 0)"), {second.GetGUIDKey()});
    CMainTask notARole;
    notARole.SetGUIDKey(second.GetGUIDKey());
    // A non-role record carrying a role's key returns 0 and moves nothing. Only the CWLRole source
    // below repoints the link to first.
    EXPECT_EQ(m_doc->MoveRoleLinks(&notARole, &first), 0);
    EXPECT_EQ(Value(QStringLiteral("Select RoleGUIDKey From WLLink")), second.GetGUIDKey());
    EXPECT_EQ(m_doc->MoveRoleLinks(&second, &first), 0);
    EXPECT_EQ(Value(QStringLiteral("Select RoleGUIDKey From WLLink")), first.GetGUIDKey());
}

TEST_F(DocChangeTest, AFailedRemovalChangesNothingAndIsReportedOrDeferred)
{
    const QString series = AddSchedule(QStringLiteral("series"), At(2025, 1, 6, 9), 2);
    AddMask(MASK_SCHEDULE, series, At(2025, 1, 13, 9), At(2025, 1, 13, 10));
    // The trigger aborts any update of Schedule.IsDelete, so the removal fails partway through its
    // transaction.
    Exec(QStringLiteral("Create Trigger keep Before Update Of IsDelete On Schedule Begin Select Raise(Abort, "
                        "'refused'); End"));
    CSchedule s;
    s.SetGUIDKey(series);
    s.Content = QStringLiteral("series");

    // Expect registers the message the failure should show. The -1 return, with no mask marked,
    // shows the exception updates were undone along with the schedule's.
    Expect(IDS_10189);
    EXPECT_EQ(m_doc->RemoveData(&s), -1);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where IsDelete = 1")), QStringLiteral("0"));

    // In deferred mode the same failing removal returns 0 and shows no further message. It queues
    // one KindRemove change holding a record with the series key, and the rows stay as they were
    // until the caller takes the queue.
    m_doc->SetDeferredMode(1);
    EXPECT_EQ(m_doc->RemoveData(&s), 0);
    EXPECT_EQ(Messages().size(), 1); // only the first one
    auto changes = m_doc->TakeDeferredChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front()->kind, DeferredChange::KindRemove);
    ASSERT_TRUE(changes.front()->record);
    EXPECT_EQ(changes.front()->record->GetGUIDKey(), series);
    EXPECT_EQ(Deleted(QStringLiteral("Schedule"), series), QStringLiteral("0"));
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where IsDelete = 1")), QStringLiteral("0"));
}

TEST_F(DocChangeTest, RemovingAKindAndFinishedTasks)
{
    const QString a = AddSchedule(QStringLiteral("a"), At(2025, 3, 8, 9));
    // Entries with no key still go: removing every schedule empties both the alarm list and the
    // fired list.
    m_doc->GetAlarmList().AddTail(new CSchedule);
    m_doc->GetFiredList().AddTail(new CSchedule);
    ASSERT_EQ(m_doc->RemoveAllData(DT_SCHEDULE), 0);
    EXPECT_EQ(Deleted(QStringLiteral("Schedule"), a), QStringLiteral("1"));
    EXPECT_TRUE(m_doc->GetAlarmList().IsEmpty());
    EXPECT_TRUE(m_doc->GetFiredList().IsEmpty());

    CGoogleSchedule g;
    ASSERT_EQ(m_doc->NewData(&g), 0);
    // Google schedules are left alone by RemoveAllData, although the call returns 0.
    EXPECT_EQ(m_doc->RemoveAllData(DT_GOOGLESCHEDULE), 0);
    EXPECT_EQ(Deleted(QStringLiteral("GoogleSchedule"), g.GetGUIDKey()), QStringLiteral("0"));

    CPlog kept, gone;
    kept.Content = QStringLiteral("kept");
    gone.Content = QStringLiteral("gone");
    ASSERT_EQ(m_doc->NewData(&kept), 0);
    ASSERT_EQ(m_doc->NewData(&gone), 0);
    const QString file = Attach(gone.GetGUIDKey());
    // The filter is appended after the table, hence the leading space; its ? binds "gone", so only
    // that entry and its attachment are marked.
    ASSERT_EQ(m_doc->RemoveAllData(DT_PLOG, QStringLiteral(" Where Content = ?"), {QStringLiteral("gone")}), 0);
    EXPECT_EQ(Deleted(QStringLiteral("Plog"), kept.GetGUIDKey()), QStringLiteral("0"));
    EXPECT_EQ(Deleted(QStringLiteral("Plog"), gone.GetGUIDKey()), QStringLiteral("1"));
    EXPECT_EQ(FileValue(QStringLiteral("Select IsDelete From PlogFile Where GUIDKey = ?"), {file}), QStringLiteral("1"));

    CPrimaryTask done, open;
    done.Status = 0;
    open.Status = 1;
    ASSERT_EQ(m_doc->NewData(&done), 0);
    ASSERT_EQ(m_doc->NewData(&open), 0);
    // Called with 0, the task with Status 0 is removed and the one with Status 1 is kept.
    ASSERT_EQ(m_doc->RemoveCompleteTask(0), 0);
    EXPECT_EQ(Deleted(QStringLiteral("Primarytask"), done.GetGUIDKey()), QStringLiteral("1"));
    EXPECT_EQ(Deleted(QStringLiteral("Primarytask"), open.GetGUIDKey()), QStringLiteral("0"));
}

TEST_F(DocChangeTest, KeysWithQuotesActOnlyOnThemselves)
{
    const QString victim = AddSchedule(QStringLiteral("victim"), At(2025, 3, 8, 9));
    // This mask points at the victim through both RepeatFK and ChildFK, so any key text that
    // matched every row would mark it.
    AddMask(MASK_SCHEDULE, victim, At(2025, 3, 8, 9), At(2025, 3, 8, 10), victim);
    CPlog plog;
    ASSERT_EQ(m_doc->NewData(&plog), 0);
    const QString file = Attach(plog.GetGUIDKey());
    const QString liveSchedules = QStringLiteral("Select count(*) From Schedule Where IsDelete = 0");
    // The live schedule count is read through Shell on the data file, so the comparison does not
    // depend on the document's connection.
    const QString before = Shell(m_dataPath, liveSchedules);

    // Each key holds quotes and SQL text. Every call must treat it as a plain value: it returns 0,
    // finds nothing, and shows no message.
    for (const QString& key : {QStringLiteral("x' or '1'='1"), QStringLiteral("'; DROP TABLE Schedule; --")}) {
        SCOPED_TRACE(key.toStdString());
        CSchedule s;
        s.SetGUIDKey(key);
        EXPECT_EQ(m_doc->RemoveData(&s), 0);
        CMask m;
        m.RepeatFK = key;
        EXPECT_EQ(m_doc->RemoveData(&m), 0);
        m.RepeatFK.clear();
        m.ChildFK = key;
        EXPECT_EQ(m_doc->RemoveData(&m), 0);
        CWLRole role, target;
        role.SetGUIDKey(key);
        target.SetGUIDKey(key);
        EXPECT_EQ(m_doc->MoveRoleLinks(&role, &target), 0);
        EXPECT_EQ(m_doc->IsRepeatMasked(&s, At(2025, 3, 8, 9), At(2025, 3, 8, 10)), 0);
        CRecordPtrList list;
        EXPECT_EQ(m_doc->GetMaskChildren(&s, At(2025, 1, 1), list), 0);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(m_doc->GetDataCount(DT_MASK_COUNT_CHILD, &s), 0);
        EXPECT_EQ(m_doc->GetDataCount(DT_MASK_COUNT_REPEAT, &s, nullptr, COleDateTime(0.0)), 0);
        CPlog p;
        p.SetGUIDKey(key);
        EXPECT_EQ(m_doc->GetFileDataInfo(&p, list), 0);
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(m_doc->RemovePlogFiles(&p), 0);
        CPlogFile f;
        f.SetGUIDKey(key);
        f.State = 3;
        EXPECT_EQ(m_doc->UpdatePlogFile(&f), 0);
        CAddressGroup group;
        group.SetGUIDKey(key);
        EXPECT_EQ(m_doc->RemoveData(&group), 0);
    }
    // Afterwards nothing has changed: no messages, the same live schedule count, the one mask and
    // the attachment still live, and three address groups still live.
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Shell(m_dataPath, liveSchedules), before);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where IsDelete = 0")), QStringLiteral("1"));
    EXPECT_EQ(FileValue(QStringLiteral("Select IsDelete From PlogFile Where GUIDKey = ?"), {file}), QStringLiteral("0"));
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From AddressGroup Where IsDelete = 0")), QStringLiteral("3"));
}

TEST_F(DocChangeTest, ChangesOnALockedFileFailAfterTheWaitAndKeepTheRows)
{
    CMainTask task;
    task.Content = QStringLiteral("stays");
    ASSERT_EQ(m_doc->NewData(&task), 0);
    CPlog plog;
    ASSERT_EQ(m_doc->NewData(&plog), 0);
    const QString file = Attach(plog.GetGUIDKey());

    // Another program holds each file in an exclusive transaction.
    testsupport::CExclusiveHold general(m_dataPath);
    testsupport::CExclusiveHold files(m_filePath);
    EXPECT_TRUE(general.IsHeld());
    EXPECT_TRUE(files.IsHeld());

    CMainTask added;
    // Each change waits, fails with -1 and shows its own message. Insert, delete, remove and the
    // two attachment calls each have a distinct string id.
    Expect(IDS_10187);
    EXPECT_EQ(m_doc->NewData(&added), -1);
    Expect(IDS_10188);
    EXPECT_EQ(m_doc->DeleteData(&task), -1);
    Expect(IDS_10189);
    EXPECT_EQ(m_doc->RemoveData(&task), -1);
    CPlogFile f;
    f.SetGUIDKey(file);
    f.State = 3;
    Expect(IDS_10057);
    EXPECT_EQ(m_doc->UpdatePlogFile(&f), -1);
    Expect(IDS_10058);
    EXPECT_EQ(m_doc->RemovePlogFiles(&plog), -1);

    // Read back after release: Content still "stays" with IsDelete 0, and the attachment still
    // live, show each failed change left the rows as they were.
    general.Release();
    files.Release();
    EXPECT_EQ(Value(QStringLiteral("Select Content || '/' || IsDelete From MainTask")), QStringLiteral("stays/0"));
    EXPECT_EQ(FileValue(QStringLiteral("Select IsDelete From PlogFile Where GUIDKey = ?"), {file}), QStringLiteral("0"));
}
