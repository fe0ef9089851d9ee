// The Outlook import from exported files: the calendar and contact fixtures
// through the dialog into planner records, the dialog's ways out, the
// duplicate test and the layout.
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <functional>

#include "exchange/OutlookFileSource.h"
#include "exchange/OutlookItems.h"
#include "exchange/OutlookSyncResultDlg.h"
#include "FakeOutlookSource.h"
#include "OutlookTestKit.h"
#include "support/TestSupport.h"

namespace {

using namespace outlooktest;

using Dlg = COutlookSyncDlg;

// Builds a midnight value; the repeat start and end dates in the pattern table below are whole
// days, so they are compared against these rather than against event times.
COleDateTime Day(int y, int m, int d)
{
    return COleDateTime(y, m, d, 0, 0, 0);
}

// Has no members of its own: the helpers used below (Write, Run, Store, Messages, Expect, m_doc,
// m_export and the rest) come from OutlookFixture and the outlooktest namespace.
class OutlookImportTest : public OutlookFixture
{
};

TEST_F(OutlookImportTest, CalendarExportBecomesSchedulesTasksAndNotes)
{
    // The bytes are kept before the import so the last check can show that reading the export left
    // the file exactly as written.
    const QString cal = Write(QStringLiteral("cal.ics"), CalendarFixture());
    const QByteArray before = FileBytes(cal);
    // Started before the dialog, so the skip lines checked below are the ones this import writes.
    LogSince log;
    Dlg dialog;
    // Run ticks the listed boxes and answers the file picker with the given paths. ASSERT stops
    // the test on any other result, because every later check reads the dialog's lists.
    ASSERT_EQ(Run(dialog, {Dlg::IDC_CHK_SCHEDULE, Dlg::IDC_CHK_TASK, Dlg::IDC_CHK_MEMO}, {cal}), IDOK);
    // An empty list means the import raised no message at all, not even for the events it skipped.
    EXPECT_EQ(Messages(), QList<int>{});
    const QList<CBaseData*> schedules = dialog.GetScheduleList();

    // The folded summary, the zoned times, the reminder, the line breaks.
    const CSchedule* meeting = BySubject(schedules, QStringLiteral("주간 회의"));
    ASSERT_TRUE(meeting);
    // Content is the subject, a CRLF, then the description with its line breaks as CRLF. The "utc"
    // event below shows that the CRLF stays even when the description is empty.
    EXPECT_EQ(meeting->Content, QStringLiteral("주간 회의\r\n안건\r\n정리"));
    EXPECT_EQ(meeting->StartTime, At(2025, 5, 12, 10));
    EXPECT_EQ(meeting->EndTime, At(2025, 5, 12, 11));
    // Code 3 is what AlarmCode gives for a 15-minute lead in the reader test.
    EXPECT_EQ(meeting->Alarm, 3);
    EXPECT_EQ(meeting->Repeat, 0);
    EXPECT_EQ(meeting->GetModifyTime(), At(2025, 1, 1, 9)); // DTSTAMP in local time

    const CSchedule* utc = BySubject(schedules, QStringLiteral("utc"));
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->Content, QStringLiteral("utc\r\n"));
    EXPECT_EQ(utc->StartTime, At(2025, 5, 13, 10));
    EXPECT_EQ(utc->Alarm, 0);
    EXPECT_EQ(utc->GetCreateTime(), TestNow()); // no time in the file: the import's start

    // All-day events end at 23:59:59 of their last day. A one-day holiday on 5 May ends that
    // evening, and one starting 1 May ends on 3 May.
    struct AllDay {
        const char* subject;
        COleDateTime start, end;
    } const allDays[] = {{"어린이날", At(2025, 5, 5), At(2025, 5, 5, 23, 59, 59)},
                         {"연휴", At(2025, 5, 1), At(2025, 5, 3, 23, 59, 59)}};
    for (const AllDay& c : allDays) {
        const CSchedule* s = BySubject(schedules, QString::fromUtf8(c.subject));
        ASSERT_TRUE(s) << c.subject;
        EXPECT_EQ(s->Allday, 1) << c.subject;
        EXPECT_EQ(s->StartTime, c.start) << c.subject;
        EXPECT_EQ(s->EndTime, c.end) << c.subject;
    }

    EXPECT_FALSE(BySubject(schedules, QStringLiteral("NOTITLE")));
    EXPECT_TRUE(BySubject(schedules, QStringLiteral("notitle")));
    // These subjects from the fixture are not imported. Two of the skips are logged with the
    // component's number and the file name.
    EXPECT_FALSE(BySubject(schedules, QStringLiteral("변경된 회차")));
    EXPECT_FALSE(BySubject(schedules, QStringLiteral("시작 없음")));
    EXPECT_FALSE(BySubject(schedules, QStringLiteral("없는 날")));
    EXPECT_TRUE(log.Text().contains("VEVENT 17 of [cal.ics] skipped"));
    EXPECT_TRUE(log.Text().contains("VEVENT 18 of [cal.ics] skipped"));

    // repeat is the planner's repeat kind and interval the repeat step. dayOfWeek is the mirrored
    // weekday mask: 40 is what MirrorWeekdayMask gives for Outlook's 10, which is Monday 2 plus
    // Wednesday 8. weekOrder is the week of the month, with 5 for the last. An endless series gets
    // hasEnd 0 and an end twenty years after its start, for example 2025-05-11 to 2045-05-11. Only
    // the five-day series carries an end of its own.
    struct Pattern {
        const char* subject;
        int repeat, dayOfWeek, interval, weekOrder, hasEnd;
        COleDateTime repeatStart, repeatEnd;
    } const patterns[] = {
        {"격주", 3, 40, 2, 0, 0, Day(2025, 5, 11), Day(2045, 5, 11)},
        {"매년", 6, 0, 1, 0, 0, Day(2025, 6, 1), Day(2045, 6, 1)},
        {"격년", 6, 0, 2, 0, 0, Day(2025, 6, 2), Day(2045, 6, 2)},
        {"둘째 화요일", 5, 0, 1, 2, 0, Day(2025, 5, 13), Day(2045, 5, 13)},
        {"마지막 금요일", 5, 0, 1, 5, 0, Day(2025, 5, 30), Day(2045, 5, 30)},
        {"닷새", 1, 0, 1, 0, 1, Day(2025, 5, 1), Day(2025, 5, 5)},
    };
    for (const Pattern& c : patterns) {
        const CSchedule* s = BySubject(schedules, QString::fromUtf8(c.subject));
        ASSERT_TRUE(s) << c.subject;
        EXPECT_EQ(s->Repeat, c.repeat) << c.subject;
        EXPECT_EQ(s->RepeatDayOfWeek, c.dayOfWeek) << c.subject;
        EXPECT_EQ(s->RepeatTime, c.interval) << c.subject;
        EXPECT_EQ(s->RepeatWeekOrder, c.weekOrder) << c.subject;
        EXPECT_EQ(s->IsSetRepeatEndDate, c.hasEnd) << c.subject;
        EXPECT_EQ(s->RepeatStartDate, c.repeatStart) << c.subject;
        EXPECT_EQ(s->RepeatEndDate, c.repeatEnd) << c.subject;
    }

    // Lead times: 45 minutes is no code of its own; an end-related trigger
    // is passed over for the next one.
    const std::pair<const char*, int> alarms[] = {{"알림45", 1}, {"알림1일", 6}, {"알림1주", 8}};
    for (const auto& [subject, alarm] : alarms) {
        const CSchedule* s = BySubject(schedules, QString::fromUtf8(subject));
        ASSERT_TRUE(s) << subject;
        // These follow AlarmCode's table: 1440 minutes give 6 and 10080 give 8, while 45, having
        // no code, falls back to 1.
        EXPECT_EQ(s->Alarm, alarm) << subject;
    }
    // Counts every event kept, including those checked by name above. The second-import test's
    // Store count repeats this 14, so both move with any change to the fixture's events.
    EXPECT_EQ(schedules.size(), 14);

    QStringList tasks;
    // Of narrows the dialog's record list to the given type. Tasks are compared in order, so the
    // reader must keep the file's order.
    for (CMainTask* t : Of<CMainTask>(dialog.GetTaskList()))
        tasks << t->Content;
    EXPECT_EQ(tasks, (QStringList{QStringLiteral("보고서\r\n초안"), QStringLiteral("보고서2")}));
    QStringList memos;
    for (CPlog* p : Of<CPlog>(dialog.GetMemoList()))
        memos << p->Content;
    EXPECT_EQ(memos, QStringList{QStringLiteral("메모")});
    EXPECT_EQ(FileBytes(cal), before); // reading never writes
}

TEST_F(OutlookImportTest, ContactExportBecomesAddressBookEntries)
{
    const QString vcf = Write(QStringLiteral("contacts.vcf"), ContactsFixture());
    Dlg dialog;
    ASSERT_EQ(Run(dialog, {Dlg::IDC_CHK_ADDRESS}, {vcf}), IDOK);
    const QList<CAddressBook*> entries = Of<CAddressBook>(dialog.GetAddressList());
    ASSERT_EQ(entries.size(), 2); // the group between them is passed over

    const CAddressBook& kim = *entries[0];
    EXPECT_EQ(kim.Name, QStringLiteral("김철수"));
    EXPECT_EQ(kim.MobilePhone, QStringLiteral("010-1111-2222"));
    EXPECT_EQ(kim.CompanyPhone, QStringLiteral("02-333-4444"));
    EXPECT_EQ(kim.HomePhone, QStringLiteral("02-555-6666"));
    EXPECT_EQ(kim.Fax, QStringLiteral("02-777-8888"));
    EXPECT_EQ(kim.Email, QStringLiteral("b@x.kr"));
    EXPECT_EQ(kim.Group.Content, QStringLiteral("Family"));
    // The birthday is split into three text fields without leading zeros, so May 7 gives "5" and
    // "7".
    EXPECT_EQ((QStringList{kim.BirthYear, kim.BirthMonth, kim.BirthDay}), (QStringList{"1980", "5", "7"}));
    EXPECT_EQ(kim.HomeAddress, QStringLiteral("서울"));
    // The address parts arrive joined by single spaces in one field, with the postal code kept in
    // its own field.
    EXPECT_EQ(kim.CompanyAddress, QStringLiteral("대한민국 경기도 성남시 판교로 1"));
    EXPECT_EQ(kim.CompanyPostalCode, QStringLiteral("13487"));
    EXPECT_EQ(kim.Homepage, QStringLiteral("http://a.kr"));
    // Line breaks in the note become CRLF, as they do in event descriptions.
    EXPECT_EQ(kim.Memo, QStringLiteral("첫 줄\r\n둘째 줄"));
    EXPECT_EQ(kim.Solar, 1);
    EXPECT_EQ(kim.GetModifyTime(), At(2025, 1, 1, 9));

    const CAddressBook& hong = *entries[1];
    EXPECT_EQ(hong.Name, QStringLiteral("홍길동"));
    EXPECT_EQ(hong.Group.Content, QStringLiteral("기타"));
    EXPECT_EQ((QStringList{hong.BirthYear, hong.BirthMonth, hong.BirthDay}), (QStringList{"", "", ""}));
    EXPECT_EQ(hong.MobilePhone, QStringLiteral("010-1234-5678"));
    EXPECT_EQ(hong.Memo, QStringLiteral("abcdef"));
    // Creation time falls back to the import's start here as well.
    EXPECT_EQ(hong.GetCreateTime(), TestNow());
}

// Everything is imported, stored, and a second run of the same files keeps
// nothing; the data file holds the Korean texts as they were.
TEST_F(OutlookImportTest, SecondImportOfTheSameFilesStoresNothing)
{
    const QStringList files{Write(QStringLiteral("cal.ics"), CalendarFixture()),
                            Write(QStringLiteral("contacts.vcf"), ContactsFixture())};
    const std::vector<int> all{Dlg::IDC_CHK_SCHEDULE, Dlg::IDC_CHK_TASK, Dlg::IDC_CHK_MEMO,
                                         Dlg::IDC_CHK_ADDRESS};
    {
        Dlg first;
        ASSERT_EQ(Run(first, all, files), IDOK);
        // Store returns the stored count per kind in box order: schedules, tasks, memos,
        // addresses. The values 14, 2, 1, 2 match what the two tests above read from the files.
        EXPECT_EQ(Store(first), (QList<int>{14, 2, 1, 2}));
    }
    Dlg second;
    // A folder stands for the files inside it.
    ASSERT_EQ(Run(second, all, {m_export}), IDOK);
    // All zeros: the dialog dropped every record of the second run as a duplicate of one the first
    // run stored.
    EXPECT_EQ(Store(second), (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(Messages(), QList<int>{});

    m_doc.reset(); // closes the file
    const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    // The test is skipped rather than failed on a machine without the shell; the import checks
    // above have already run.
    if (sqlite.isEmpty())
        GTEST_SKIP() << "no sqlite3 shell";
    // Runs one statement through the sqlite3 shell on the data file, waits up to 60 seconds and
    // returns standard output. Each row ends in a newline, so a CRLF stored in a value shows
    // inside its row.
    auto query = [&](const char* sql) {
        QProcess shell;
        shell.start(sqlite, {m_dataPath, QString::fromLatin1(sql)});
        EXPECT_TRUE(shell.waitForFinished(60000));
        return shell.readAllStandardOutput();
    };
    // Ordered by Content: after the shared prefix, the CR (0x0D) sorts the two-line report before
    // the "2" (0x32) of the other. The stored CRLF comes back intact.
    EXPECT_EQ(query("select Content from MainTask order by Content"),
              QByteArray("보고서\r\n초안\n보고서2\n"));
    EXPECT_EQ(query("select count(*) from Schedule"), QByteArray("14\n"));
    // integrity_check prints the single row ok only when the database file is intact.
    EXPECT_EQ(query("pragma integrity_check"), QByteArray("ok\n"));
}

TEST_F(OutlookImportTest, DuplicatesAreFoundInTheStoreAndWithinTheRun)
{
    // Stored: the meeting starting half a minute late, a contact, a task.
    CSchedule meeting;
    // Same text, end and alarm as the fixture's meeting, but starting 30 seconds later. The import
    // below still treats it as a duplicate, so the match allows at least that much difference in
    // start time.
    meeting.Content = QStringLiteral("주간 회의\r\n안건\r\n정리");
    meeting.StartTime = At(2025, 5, 12, 10, 0, 30);
    meeting.EndTime = At(2025, 5, 12, 11);
    meeting.Alarm = 3;
    // NewData returns 0 once the record is stored.
    ASSERT_EQ(m_doc->NewData(&meeting), 0);
    CMainTask task;
    task.Content = QStringLiteral("보고서2");
    // An old create time on the stored task does not stop it matching the fixture's task, so that
    // time plays no part in the task comparison.
    task.SetCreateTime(At(2020, 1, 1));
    ASSERT_EQ(m_doc->NewData(&task), 0);

    // Two identical events in one file, so the duplicate test is also run against records read
    // earlier in the same import.
    const QByteArray twice = R"(BEGIN:VCALENDAR
VERSION:2.0
BEGIN:VEVENT
SUMMARY:같은 일정
DTSTART:20250601T090000
END:VEVENT
BEGIN:VEVENT
SUMMARY:같은 일정
DTSTART:20250601T090000
END:VEVENT
END:VCALENDAR
)";
    const QString cal = Write(QStringLiteral("cal.ics"), CalendarFixture());
    const QString same = Write(QStringLiteral("same.ics"), twice);
    Dlg dialog;
    // The same file chosen twice as well.
    ASSERT_EQ(Run(dialog, {Dlg::IDC_CHK_SCHEDULE, Dlg::IDC_CHK_TASK}, {cal, same, cal}), IDOK);
    const QList<CBaseData*> schedules = dialog.GetScheduleList();
    EXPECT_FALSE(BySubject(schedules, QStringLiteral("주간 회의")));
    // cal.ics gives 14 less the stored meeting, which is 13. same.ics adds one, because its second
    // event matches its first. The second pick of cal.ics adds nothing.
    EXPECT_EQ(schedules.size(), 13 + 1);
    QStringList tasks;
    for (CMainTask* t : Of<CMainTask>(dialog.GetTaskList()))
        tasks << t->Content;
    // The task stored above is dropped; the other fixture task stays.
    EXPECT_EQ(tasks, QStringList{QStringLiteral("보고서\r\n초안")});
}

TEST_F(OutlookImportTest, ContactDuplicateIgnoresTheMemoButNotTheGroup)
{
    const QString vcf = Write(QStringLiteral("contacts.vcf"), ContactsFixture());
    {
        Dlg first;
        ASSERT_EQ(Run(first, {Dlg::IDC_CHK_ADDRESS}, {vcf}), IDOK);
        QList<CAddressBook*> entries = Of<CAddressBook>(first.GetAddressList());
        ASSERT_EQ(entries.size(), 2);
        // Changed after the first import's lists are built and before Store, so the stored record
        // differs from the file only in its memo.
        entries[0]->Memo = QStringLiteral("다른 메모");
        // The group of the second entry is changed the same way.
        entries[1]->Group.Content = QStringLiteral("친구");
        Store(first);
    }
    Dlg second;
    ASSERT_EQ(Run(second, {Dlg::IDC_CHK_ADDRESS}, {vcf}), IDOK);
    const QList<CAddressBook*> entries = Of<CAddressBook>(second.GetAddressList());
    // The card with the changed memo is still found in the store, so the memo is left out of the
    // contact comparison. The card with the changed group is not found, so it is imported again.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->Name, QStringLiteral("홍길동"));
}

TEST_F(OutlookImportTest, NothingChosenKeepsTheDialogOpen)
{
    const QString vcf = Write(QStringLiteral("contacts.vcf"), ContactsFixture());
    Dlg dialog;
    // Shown but not run modally, so the OK click below returns and the dialog's state can be read.
    dialog.show();
    // No box: the message, no picker, no notice.
    Expect(10069);
    QTest::mouseClick(dialog.GetOkButton(), Qt::LeftButton);
    // With no box ticked the dialog stays open and no notice is counted.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.GetNoticeCount(), 0);

    // A cancelled picker: the message again, nothing read.
    Expect(10069);
    // An empty path list plays a picker closed without a choice. Run returns 0 rather than IDOK or
    // IDCANCEL, and the dialog stays usable for the next try.
    EXPECT_EQ(Run(dialog, {Dlg::IDC_CHK_ADDRESS}, {}), 0);
    EXPECT_EQ(dialog.GetNoticeCount(), 0);

    // Then a file: one notice, and the import is done.
    EXPECT_EQ(Run(dialog, {Dlg::IDC_CHK_ADDRESS}, {vcf}), IDOK);
    // One notice for the finished import, and both cards of the fixture are read.
    EXPECT_EQ(dialog.GetNoticeCount(), 1);
    EXPECT_EQ(dialog.GetAddressList().size(), 2);
    // Messages lists every message of the test in order; here both come from the two failed tries.
    EXPECT_EQ(Messages(), (QList<int>{10069, 10069}));
    const QList<CScriptedPrompt::Call> calls = testsupport::Prompt().Calls();
    // Finds the file picker among the scripted prompt calls, whatever came before it.
    const auto picker = std::find_if(calls.begin(), calls.end(), [](const CScriptedPrompt::Call& c) {
        return c.kind == CScriptedPrompt::Kind::OpenFilesOrFolder;
    });
    ASSERT_NE(picker, calls.end());
    EXPECT_EQ(picker->filter, QStringLiteral("Outlook 내보내기 파일 (*.ics *.vcf)"));
    // A fresh account has no documents folder: the picker starts at home.
    ASSERT_FALSE(QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    // The start path is the home folder followed by a slash.
    EXPECT_EQ(picker->startPath, QDir::homePath() + u'/');
}

TEST_F(OutlookImportTest, EnterOnCancelClosesWithoutReading)
{
    Dlg dialog;
    // The dialog must be shown and active for the Return key to reach the focused button.
    ASSERT_TRUE(uitest::ShowActive(&dialog));
    dialog.GetCheckBox(Dlg::IDC_CHK_SCHEDULE)->setChecked(true);
    dialog.GetCancelButton()->setFocus();
    // Return on the focused Cancel button closes the dialog even though a box is ticked. No prompt
    // of any kind is recorded, so no file picker was opened.
    QTest::keyClick(dialog.GetCancelButton(), Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
}

// A failed read cancels the whole import: what was read before is dropped.
TEST_F(OutlookImportTest, FailedReadCancelsEverything)
{
    // Each case scripts a fake source, the boxes to tick and the one message the failure must
    // raise.
    struct Case {
        const char* name;
        std::function<void(CFakeOutlookSource&)> script;
        std::vector<int> boxes;
        int message;
    };
    const Case cases[] = {
        {"task walk fails after the calendar",
         [](CFakeOutlookSource& s) {
             s.folders[olFolderCalendar] = {olAppointmentItem, {Appointment("a", At(2025, 5, 1, 9), 60)}};
             // The third value is how many items the walk gives before it fails. With 0, the task
             // walk fails at once, after the calendar has already been read.
             s.folders[olFolderTasks] = {olTaskItem, {Task("t")}, 0};
         },
         {Dlg::IDC_CHK_SCHEDULE, Dlg::IDC_CHK_TASK}, 10123},
        {"contacts chosen, no vCard file",
         [](CFakeOutlookSource& s) { s.folders[olFolderCalendar] = {olAppointmentItem, {}}; },
         {Dlg::IDC_CHK_SCHEDULE, Dlg::IDC_CHK_ADDRESS}, 10125},
        {"a folder of the wrong kind",
         [](CFakeOutlookSource& s) { s.folders[olFolderNotes] = {olTaskItem, {}}; },
         {Dlg::IDC_CHK_MEMO}, 10098},
    };
    for (const Case& c : cases) {
        testsupport::Prompt().Reset();
        Dlg dialog;
        // The factory replaces the file source. It receives the picked paths but ignores them, so
        // the path "chosen" passed below is never opened.
        dialog.SetSourceFactory([&c](const QStringList&) {
            auto source = std::make_unique<CFakeOutlookSource>();
            c.script(*source);
            return source;
        });
        Expect(c.message);
        // Each failure ends in IDCANCEL, and both lists are empty even where the calendar was read
        // before the failure.
        EXPECT_EQ(Run(dialog, c.boxes, {QStringLiteral("chosen")}), IDCANCEL) << c.name;
        EXPECT_TRUE(dialog.GetScheduleList().isEmpty()) << c.name;
        EXPECT_TRUE(dialog.GetTaskList().isEmpty()) << c.name;
        EXPECT_EQ(Messages(), QList<int>{c.message}) << c.name;
    }
}

TEST_F(OutlookImportTest, BrokenOrOversizedFileIsTheKindsFailure)
{
    // Text with no calendar structure at all. The log records the file name, libical as the source
    // and an empty subject.
    const QString broken = Write(QStringLiteral("broken.ics"), "this is no calendar\n");
    LogSince log;
    Dlg dialog;
    Expect(10124);
    EXPECT_EQ(Run(dialog, {Dlg::IDC_CHK_SCHEDULE}, {broken}), IDCANCEL);
    EXPECT_TRUE(log.Text().contains("Description [broken.ics]"));
    EXPECT_TRUE(log.Text().contains("Source [libical]"));
    EXPECT_TRUE(log.Text().contains("Error Data Subject []"));

    const QString big = m_export + QStringLiteral("/big.vcf");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A file of zeros one byte over the limit. Its size alone refuses it, and the log names
        // the 64 MiB bound.
        ASSERT_TRUE(f.resize(COutlookFileSource::kMaxFileSize + 1));
    }
    Dlg second;
    Expect(10125);
    EXPECT_EQ(Run(second, {Dlg::IDC_CHK_ADDRESS}, {big}), IDCANCEL);
    EXPECT_TRUE(log.Text().contains("Msg [File larger than 64 MiB]"));
}

// A calendar shaped to crash or stall the parser is refused whole: one
// message, the file and the cause in the log, nothing kept, the file as it
// was. 400,000 nested components would overflow the parser's stack.
TEST_F(OutlookImportTest, HostileCalendarIsRefusedWhole)
{
    QByteArray deep = CalendarFixture();
    // Puts 400,000 BEGIN:VEVENT lines, none of them closed, in front of the full fixture's closing
    // END:VCALENDAR. The fixture's valid events are therefore refused together with them.
    deep.replace("END:VCALENDAR", QByteArray("BEGIN:VEVENT\r\n").repeated(400000) + "END:VCALENDAR");
    // One summary line of 2 MiB, twice the 1 MiB line limit named in the log message.
    const QByteArray longLine = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20250515T090000\r\nSUMMARY:"
                                + QByteArray(2 * 1024 * 1024, 'a') + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* cause;
    } const cases[] = {
        {"deep.ics", deep, "components nested deeper than 8"},
        {"long.ics", longLine, "a line longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        testsupport::Prompt().Reset();
        const QString path = Write(QString::fromLatin1(c.file), c.bytes);
        // Read back after writing, so the comparison at the end checks only the import's effect.
        const QByteArray written = FileBytes(path);
        LogSince log;
        Dlg dialog;
        Expect(10124);
        // The task box is ticked as well, yet the whole import still ends in IDCANCEL with a
        // single message.
        EXPECT_EQ(Run(dialog, {Dlg::IDC_CHK_SCHEDULE, Dlg::IDC_CHK_TASK}, {path}), IDCANCEL) << c.file;
        EXPECT_EQ(Messages(), QList<int>{10124}) << c.file;
        EXPECT_TRUE(dialog.GetScheduleList().isEmpty()) << c.file;
        // The log line has the form "[file] refused: cause", the same text the reader test checks
        // in ErrorText.
        EXPECT_TRUE(log.Text().contains(QStringLiteral("Msg [[%1] refused: %2]").arg(c.file, c.cause))) << c.file;
        EXPECT_EQ(FileBytes(path), written) << c.file;
    }
}

// A contact file saved with a byte-order mark gives every card.
TEST_F(OutlookImportTest, ContactFileWithByteOrderMarkGivesEveryCard)
{
    // The three bytes of the UTF-8 byte-order mark go before the first BEGIN:VCARD; the first card
    // must still be read with its name.
    const QString vcf = Write(QStringLiteral("bom.vcf"), "\xEF\xBB\xBF" + ContactsFixture());
    Dlg dialog;
    ASSERT_EQ(Run(dialog, {Dlg::IDC_CHK_ADDRESS}, {vcf}), IDOK);
    const QList<CAddressBook*> entries = Of<CAddressBook>(dialog.GetAddressList());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->Name, QStringLiteral("김철수"));
}

TEST_F(OutlookImportTest, UnavailableStoreShowsOneMessageAndKeepsEverything)
{
    // With the Schedule table gone, reading the stored schedules fails. The document reports it,
    // then the dialog shows one message of its own, and all 14 events are kept rather than thrown
    // away.
    Exec(QStringLiteral("Drop Table Schedule"));
    const QString cal = Write(QStringLiteral("cal.ics"), CalendarFixture());
    Dlg dialog;
    Expect(10244); // the document's own report of the failed read
    Expect(10070);
    ASSERT_EQ(Run(dialog, {Dlg::IDC_CHK_SCHEDULE}, {cal}), IDOK);
    EXPECT_EQ(Messages(), (QList<int>{10244, 10070}));
    EXPECT_EQ(dialog.GetScheduleList().size(), 14);
}

TEST_F(OutlookImportTest, LayoutAndSkinStrips)
{
    Dlg dialog;
    dialog.show();
    // The dialog has a fixed size of 410 by 450.
    EXPECT_EQ(dialog.size(), QSize(410, 450));
    const int ids[] = {Dlg::IDC_CHK_SCHEDULE, Dlg::IDC_CHK_TASK, Dlg::IDC_CHK_MEMO, Dlg::IDC_CHK_ADDRESS};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dialog.GetCheckBox(ids[i])->geometry(), QRect(410 / 2 - 60, 118 + 25 * i, 120, 20));
    EXPECT_EQ(dialog.GetCancelButton()->geometry(), QRect(350, 420, 50, 20));
    // OK sits 10 pixels left of Cancel; both are 50 by 20 at y 420.
    EXPECT_EQ(dialog.GetOkButton()->geometry(), QRect(290, 420, 50, 20));
    dialog.resize(500, 500); // the layout holds its size
    EXPECT_EQ(dialog.size(), QSize(410, 450));

    // The strips' probe colours at their centres; their red corners stay
    // transparent.
    const QImage shot = dialog.grab().toImage();
    const CSkinAtlas& atlas = uitest::ProbeAtlas();
    // The strip whose top left is at (2, 31) in the dialog must match, at offset (200, 39), the
    // atlas pixel at the same offset from row 799. The second strip starts at y 208 and atlas row
    // 877.
    EXPECT_EQ(shot.pixel(2 + 200, 31 + 39), atlas.Pixel(200, 799 + 39));
    EXPECT_EQ(shot.pixel(2 + 200, 208 + 86), atlas.Pixel(200, 877 + 86));
    EXPECT_NE(qRgb(255, 0, 0), shot.pixel(2, 31) & 0xFFFFFF);
    EXPECT_NE(qRgb(255, 0, 0), shot.pixel(2, 208) & 0xFFFFFF);

    COutlookSyncResultDlg result;
    // The four counts go into fields 1026 to 1029 in the order given.
    result.SetResultCount(1, 0, 12, 3);
    result.show();
    QStringList texts;
    for (int id : {1026, 1027, 1028, 1029})
        texts << result.GetField(id)->text();
    EXPECT_EQ(texts, (QStringList{"1", "0", "12", "3"}));

    // The real atlas replaces the probe atlas for the screenshots, and update makes the dialog
    // repaint with it.
    uitest::ScopedSkin real(uitest::RealAtlas());
    dialog.update();
    testsupport::SaveShot(&dialog, QStringLiteral("outlook_sync_dlg"));
    testsupport::SaveShot(&result, QStringLiteral("outlook_sync_result_dlg"));
}

} // namespace
