// Record classes: defaults, text-field access, the factory and copies.
#include <memory>

#include <gtest/gtest.h>

#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/GoogleAlarm.h"
#include "data/GoogleInfo.h"
#include "data/GoogleSchedule.h"
#include "data/Mask.h"
#include "data/MiddleStep.h"
#include "data/Plog.h"
#include "data/PlogFile.h"
#include "data/PrimaryTask.h"
#include "data/QDCalender.h"
#include "data/RecordFactory.h"
#include "data/Schedule.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WeeklyVellicor.h"
#include "platform/StringTable.h"

namespace {

// Wraps the factory result so each test frees it. Without a source it makes a fresh record; with
// one it makes a copy. A code it refuses gives null.
std::unique_ptr<CBaseData> Make(int dataType, const CBaseData* source = nullptr)
{
    return std::unique_ptr<CBaseData>(CreateDataCopy(dataType, source));
}

// The time GetRepeatEndTime returns when no end date applies.
const COleDateTime kOpenEnd(9999, 12, 31, 23, 59, 59);

} // namespace

TEST(Record, EveryKindStartsWithItsCodeAndDefaultDates)
{
    const int kinds[] = {5000, 5010, 5020, 5030, 5033, 5034, 5035, 5040, 5050, 5055, 5060,
                         5070, 5080, 5110, 5120, 5130, 5160, 5161, 5162, 5170};
    for (int kind : kinds) {
        // Puts the kind into any failure message inside the loop, so a failing code can be
        // identified.
        SCOPED_TRACE(kind);
        auto record = Make(kind);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetDataType(), kind);
        // Both dates start at the raw value 2.0, and it is a valid date, not a null or invalid
        // one.
        EXPECT_EQ(double(record->GetCreateTime()), 2.0);
        EXPECT_EQ(double(record->GetModifyTime()), 2.0);
        EXPECT_EQ(record->GetCreateTime().GetStatus(), COleDateTime::valid);
        EXPECT_EQ(record->IsDelete, 0);
        EXPECT_TRUE(record->GetGUIDKey().isEmpty());
    }
}

TEST(Record, TaskScheduleAndMaskDefaults)
{
    CPrimaryTask task;
    // Default status 6 and priority 3 each map to the texts checked here.
    EXPECT_EQ(task.Status, 6);
    EXPECT_EQ(task.GetStatusText(), QStringLiteral("미설정"));
    EXPECT_EQ(task.Priority, 3);
    EXPECT_EQ(task.GetPriorityText(), QStringLiteral("B0"));
    EXPECT_EQ(task.RepeatTime, 1);
    EXPECT_EQ(task.Repeat, 0);
    for (const COleDateTime& d : {task.TaskDate, task.DelayTime, task.RepeatStartDate,
                                  task.RepeatEndDate})
        EXPECT_EQ(double(d), 2.0);

    CSchedule schedule;
    EXPECT_EQ(schedule.RepeatTime, 1);
    EXPECT_EQ(schedule.Repeat, 0);
    EXPECT_EQ(schedule.Alarm, 0);
    for (const COleDateTime& d : {schedule.StartTime, schedule.EndTime, schedule.NextAlarmTime,
                                  schedule.RepeatStartDate, schedule.RepeatEndDate})
        EXPECT_EQ(double(d), 2.0);

    CMask mask;
    // Mask days start at 0.0, unlike the 2.0 of other dates, while the mask's own modify time
    // still starts at 2.0.
    EXPECT_EQ(double(mask.StartDay), 0.0);
    EXPECT_EQ(double(mask.EndDay), 0.0);
    EXPECT_EQ(double(mask.GetModifyTime()), 2.0);

    CGoogleSchedule google;
    EXPECT_EQ(google.sync, 1);
    EXPECT_EQ(google.RepeatTime, 1);
    // The embedded reminders is a full record with its own code 5162.
    EXPECT_EQ(google.reminders.GetDataType(), 5162);

    CAddressBook contact;
    EXPECT_EQ(contact.Solar, 1);
}

TEST(Record, StatusAndPriorityTexts)
{
    CPrimaryTask task;
    // Status 0 maps to its text; priority 9 gives the unset text and priority 8 gives "C2".
    task.Status = 0;
    task.Priority = 9;
    EXPECT_EQ(task.GetStatusText(), QStringLiteral("완료"));
    EXPECT_EQ(task.GetPriorityText(), QStringLiteral("미설정"));
    task.Priority = 8;
    EXPECT_EQ(task.GetPriorityText(), QStringLiteral("C2"));
    // A value past the list gets no text rather than the next list's first entry.
    task.Status = 7;
    task.Priority = 11;
    EXPECT_EQ(task.GetStatusText(), QString());
    EXPECT_EQ(task.GetPriorityText(), QString());
}

TEST(Record, RepeatEndTimeIsEndOfTheEndDay)
{
    CSchedule schedule;
    CPrimaryTask task;
    // With no end flag set, both classes report kOpenEnd.
    EXPECT_EQ(schedule.GetRepeatEndTime(), kOpenEnd);
    EXPECT_EQ(task.GetRepeatEndTime(), kOpenEnd);

    // Without the flag the stored end date does not count.
    schedule.RepeatEndDate = COleDateTime(2024, 3, 10, 8, 30, 0);
    EXPECT_EQ(schedule.GetRepeatEndTime(), kOpenEnd);

    // Any time on the end day, midnight and 23:59:59 included, becomes 23:59:59 of that day. Each
    // class reads its own flag name.
    const COleDateTime expected(2024, 3, 10, 23, 59, 59);
    for (const COleDateTime& end : {COleDateTime(2024, 3, 10, 0, 0, 0),
                                    COleDateTime(2024, 3, 10, 8, 30, 0),
                                    COleDateTime(2024, 3, 10, 23, 59, 59)}) {
        schedule.IsSetRepeatEndDate = 1;
        schedule.RepeatEndDate = end;
        task.IsSetRepeatEndTime = 1;
        task.RepeatEndDate = end;
        EXPECT_EQ(schedule.GetRepeatEndTime(), expected);
        EXPECT_EQ(task.GetRepeatEndTime(), expected);
    }

    task.TaskDate = COleDateTime(2024, 3, 10, 17, 45, 12);
    // GetTaskDay drops the time of day: 17:45:12 becomes midnight of the same date.
    EXPECT_EQ(task.GetTaskDay(), COleDateTime(2024, 3, 10, 0, 0, 0));
}

TEST(Record, RepeatBaseTimeFollowsTheRepeatKind)
{
    CSchedule schedule;
    schedule.StartTime = COleDateTime(2025, 3, 7, 9, 0, 0);
    schedule.RepeatStartDate = COleDateTime(2025, 1, 1, 9, 0, 0);
    // With Repeat 0 the base is StartTime, and with Repeat 3 it is RepeatStartDate; other repeat
    // values are not checked here.
    EXPECT_EQ(schedule.GetRepeatBaseTime(), schedule.StartTime);
    schedule.Repeat = 3;
    EXPECT_EQ(schedule.GetRepeatBaseTime(), schedule.RepeatStartDate);
}

TEST(Record, ContactFieldsAndCaptions)
{
    CAddressBook contact;
    contact.Homepage = QStringLiteral("https://example.org");
    contact.Group.Content = QStringLiteral("친구");
    contact.CompanyPostalCode = QStringLiteral("04524");

    // There are 21 slots, but 15 to 18 have no text field, and -1 and 21 lie outside. Slot 4
    // points into the embedded Group, not a field of the contact itself.
    EXPECT_EQ(contact.GetStringCount(), 21);
    for (int index : {15, 16, 17, 18, -1, 21})
        EXPECT_EQ(contact.GetString(index), nullptr) << index;
    EXPECT_EQ(contact.GetString(19), &contact.Homepage);
    EXPECT_EQ(contact.GetString(4), &contact.Group.Content);
    EXPECT_EQ(contact.GetString(14), &contact.CompanyPostalCode);

    struct Case { int source; int index; QString caption; };
    const Case cases[] = {
        {0, 0, StringTableText(10354)},
        {0, 15, StringTableText(10369)},
        {0, 19, StringTableText(10371)},
        {0, 20, StringTableText(10372)},
        {0, 21, QString()},
        {1, 4, QStringLiteral("Content")},
        {1, 18, QStringLiteral("Solar")},
        {1, 20, QStringLiteral("Memo")},
        {1, -1, QString()},
        {2, 0, QString()},
    };
    for (const Case& c : cases) {
        // The caption starts as "stale" so the test shows that unknown source or index values
        // overwrite it with an empty string.
        QString caption = QStringLiteral("stale");
        // Source 0 gives string-table captions, source 1 gives field names, and any other source
        // gives nothing.
        CAddressBook::GetFieldCaption(caption, c.source, c.index);
        EXPECT_EQ(caption, c.caption) << c.source << "/" << c.index;
    }
    EXPECT_EQ(StringTableText(10372), QStringLiteral("메모"));
}

TEST(Record, TextFieldsOfTheOtherKinds)
{
    CPlog plog;
    EXPECT_EQ(plog.GetString(0), &plog.Content);
    EXPECT_EQ(plog.GetString(1), &plog.Group.Content);

    CPlogFile file;
    file.FileName = QStringLiteral("a.jpg");
    EXPECT_EQ(file.GetString(0), &file.FileName);
    // Slot 0 gives FileName until FilePath is set, and FilePath after that.
    file.FilePath = QStringLiteral("/tmp/a.jpg");
    EXPECT_EQ(file.GetString(0), &file.FilePath);
    EXPECT_EQ(file.GetString(2), &file.OldFilePath);

    CGoogleInfo info;
    info.SetGUIDKey(QStringLiteral("K"));
    // Slot 1 exposes the stored GUID key itself, not a copy of it.
    EXPECT_EQ(*info.GetString(1), QStringLiteral("K"));
    EXPECT_EQ(info.GetString(2), &info.Content);

    CGoogleSchedule event;
    // The count is 6, yet index 9 is valid, so the count does not bound the indexes.
    EXPECT_EQ(event.GetStringCount(), 6);
    EXPECT_EQ(event.GetString(2), &event.id);
    EXPECT_EQ(event.GetString(9), &event.location);

    CQDCalender calendar;
    EXPECT_EQ(calendar.GetStringCount(), 6);
    calendar.SetGUIDKey(QStringLiteral("cal@example.org"));
    // As with the event, slot 6 is valid even though the count is 6.
    EXPECT_EQ(*calendar.GetString(2), QStringLiteral("cal@example.org"));
    EXPECT_EQ(calendar.GetString(6), &calendar.foregroundColor);

    CGoogleAlarm alarm;
    CMask mask;
    CWLLink link;
    // These kinds report no text fields, and slot 0 gives nullptr.
    for (CBaseData* none : std::initializer_list<CBaseData*>{&alarm, &mask, &link}) {
        EXPECT_EQ(none->GetStringCount(), 0);
        EXPECT_EQ(none->GetString(0), nullptr);
    }
}

TEST(Record, PlogFileResetAndGoogleAlarmClear)
{
    CPlogFile file;
    EXPECT_EQ(file.FileOrder, -1);
    EXPECT_EQ(file.State, 0);
    EXPECT_FALSE(file.HasContent());
    file.State = CPlogFile::StateStored;
    file.FileLength = 3;
    file.FileOrder = 2;
    file.FileStream = QByteArray("abc");
    file.FileName = QStringLiteral("a.txt");
    // Reset sets State to 0, FileLength to 0 and FileOrder back to -1, and leaves no content, but
    // it keeps FileName.
    file.Reset();
    EXPECT_EQ(file.State, 0);
    EXPECT_EQ(file.FileLength, 0);
    EXPECT_EQ(file.FileOrder, -1);
    EXPECT_FALSE(file.HasContent());
    EXPECT_EQ(file.FileName, QStringLiteral("a.txt"));

    CGoogleAlarm alarm;
    // Slots 0 to 4 map to Alarm1 to Alarm5, so slot 2 gets time 10 + 2 = 12. Slot 5 gives nullptr.
    for (int slot = 0; slot < CGoogleAlarm::SlotCount; ++slot) {
        *alarm.AlarmAt(slot) = 2;
        *alarm.AlarmTimeAt(slot) = 10 + slot;
    }
    EXPECT_EQ(alarm.Alarm5, 2);
    EXPECT_EQ(alarm.AlarmTime3, 12);
    EXPECT_EQ(alarm.AlarmAt(5), nullptr);
    // Clear sets Alarm1 to 4 and every other flag and time to 0.
    alarm.Clear();
    EXPECT_EQ(alarm.Alarm1, 4);
    EXPECT_EQ(alarm.AlarmTime1 + alarm.Alarm2 + alarm.AlarmTime2 + alarm.Alarm3 +
                  alarm.AlarmTime3 + alarm.Alarm4 + alarm.AlarmTime4 + alarm.Alarm5 +
                  alarm.AlarmTime5,
              0);
}

TEST(Record, FactoryCopiesAndRefuses)
{
    CMask source(DT_MASK_TASK);
    source.SetGUIDKey(QStringLiteral("MASK-1"));
    source.RecordType = MASK_PRIMARYTASK;
    source.RepeatFK = QStringLiteral("TASK-1");
    source.EndDay = COleDateTime(2025, 3, 9, 0, 0, 0);
    source.IsDelete = 1;
    // The copy keeps the 5131 code, the key, the fields and the deleted flag of its source.
    auto copy = Make(5131, &source);
    auto* mask = dynamic_cast<CMask*>(copy.get());
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetDataType(), 5131);
    EXPECT_EQ(mask->GetGUIDKey(), QStringLiteral("MASK-1"));
    EXPECT_EQ(mask->RepeatFK, QStringLiteral("TASK-1"));
    EXPECT_EQ(mask->EndDay, source.EndDay);
    EXPECT_EQ(mask->IsDelete, 1);

    // A fresh mask of any of the three kinds is a 5130 record; the kind of a
    // copy comes from its source.
    EXPECT_EQ(Make(5132)->GetDataType(), 5130);

    // These codes are refused and give null.
    EXPECT_EQ(Make(5140), nullptr);
    EXPECT_EQ(Make(5150), nullptr);
    EXPECT_EQ(Make(4999), nullptr);
    EXPECT_NE(dynamic_cast<CGoogleAlarm*>(Make(5162).get()), nullptr);

    CGoogleAlarm alarm;
    alarm.Alarm2 = 3;
    alarm.AlarmTime2 = 30;
    auto alarmCopy = Make(5162, &alarm);
    ASSERT_NE(alarmCopy, nullptr);
    EXPECT_EQ(static_cast<CGoogleAlarm*>(alarmCopy.get())->AlarmTime2, 30);

    // A source of another class is not reinterpreted.
    CSchedule schedule;
    EXPECT_EQ(Make(5000, &schedule), nullptr);
}

TEST(Record, AssignmentCopiesBaseAndEmbeddedRecords)
{
    CGoogleSchedule source;
    source.SetGUIDKey(QStringLiteral("0123456789abcdef0123456789abcdef"));
    source.SetModifyTime(COleDateTime(2025, 3, 7, 14, 5, 9));
    source.IsDelete = 1;
    source.Content = QStringLiteral("회의");
    source.etag = QStringLiteral("\"e1\"");
    source.reminders.SetGUIDKey(QStringLiteral("ALARM"));
    source.reminders.Alarm1 = 2;
    source.reminders.AlarmTime1 = 15;
    source.sync = 0;

    CGoogleSchedule target;
    // Assignment copies the base fields, including code, key, modify time and deleted flag, along
    // with the embedded reminders and that record's own key.
    target = source;
    EXPECT_EQ(target.GetDataType(), 5161);
    EXPECT_EQ(target.GetGUIDKey(), source.GetGUIDKey());
    EXPECT_EQ(target.GetModifyTime(), source.GetModifyTime());
    EXPECT_EQ(target.IsDelete, 1);
    EXPECT_EQ(target.Content, source.Content);
    EXPECT_EQ(target.etag, source.etag);
    EXPECT_EQ(target.reminders.GetGUIDKey(), QStringLiteral("ALARM"));
    EXPECT_EQ(target.reminders.AlarmTime1, 15);
    EXPECT_EQ(target.sync, 0);

    CQDCalender calendar;
    calendar.account.Option2 = QStringLiteral("refresh");
    calendar.defaultReminders.Alarm1 = 2;
    calendar.accessRole = CQDCalender::AccessWriter;
    // The copy constructor carries the embedded account and reminders. IsWritable is true for the
    // writer role and false for the reader role.
    CQDCalender calendarCopy(calendar);
    EXPECT_EQ(calendarCopy.account.Option2, QStringLiteral("refresh"));
    EXPECT_EQ(calendarCopy.defaultReminders.Alarm1, 2);
    EXPECT_TRUE(calendarCopy.IsWritable());
    calendarCopy.accessRole = CQDCalender::AccessReader;
    EXPECT_FALSE(calendarCopy.IsWritable());
}

TEST(Record, GoalCopyTakesNewStepsDeletedOnesIncluded)
{
    CGoalSet goal;
    goal.SetGUIDKey(QStringLiteral("GOAL"));
    goal.Content = QStringLiteral("목표");
    for (int i = 0; i < 4; ++i) {
        auto* step = new CMiddleStep;
        step->Content = QStringLiteral("step %1").arg(i);
        step->IsDelete = (i == 2) ? 1 : 0;
        goal.AddDataPos(step);
    }
    std::vector<CBaseData*> originals;
    for (int i = 0; i < goal.GetChildCount(); ++i)
        originals.push_back(goal.GetChildAt(i));

    CGoalSet copy;
    // After the assignment the copy has exactly four children, so this extra step is replaced, not
    // kept.
    copy.AddDataPos(new CMiddleStep);  // replaced by the assignment
    copy = goal;
    ASSERT_EQ(copy.GetChildCount(), 4);
    EXPECT_EQ(copy.GetCount(), 3);
    for (int i = 0; i < 4; ++i) {
        auto* step = dynamic_cast<CMiddleStep*>(copy.GetChildAt(i));
        ASSERT_NE(step, nullptr);
        // Every child is a new object, and the deleted step 2 is copied too, which is why there
        // are 3 live children out of 4.
        EXPECT_NE(step, originals[size_t(i)]);
        EXPECT_EQ(step->Content, QStringLiteral("step %1").arg(i));
        EXPECT_EQ(step->IsDelete, i == 2 ? 1 : 0);
    }
    copy.DeleteAt(0);
    static_cast<CMiddleStep*>(copy.GetChildAt(1))->Content = QStringLiteral("changed");

    // Deleting and editing in the copy leaves the original's children and their texts unchanged.
    ASSERT_EQ(goal.GetChildCount(), 4);
    EXPECT_EQ(goal.GetCount(), 3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(goal.GetChildAt(i), originals[size_t(i)]);
        EXPECT_EQ(static_cast<CMiddleStep*>(goal.GetChildAt(i))->Content,
                  QStringLiteral("step %1").arg(i));
    }

    CGoalSet copyConstructed(goal);
    // Copy construction also makes new child objects.
    EXPECT_EQ(copyConstructed.GetChildCount(), 4);
    EXPECT_NE(copyConstructed.GetChildAt(0), originals[0]);
}

TEST(Record, WeeklySheetCopyRewiresOwnersAndRoles)
{
    CWeeklyVellicor sheet;
    sheet.Physically = QStringLiteral("운동");
    auto* link = new CWLLink;
    link->Owner = &sheet;
    link->RoleOrder = 1;
    link->NewRole = 1;
    link->Role = std::make_unique<CWLRole>();
    link->Role->Content = QStringLiteral("아버지");
    auto* goal = new CWLGoal;
    goal->Owner = link;
    goal->Content = QStringLiteral("산책");
    goal->Reserved = 7;
    link->AddDataPos(goal);
    sheet.AddDataPos(link);
    auto* roleless = new CWLLink;
    roleless->Owner = &sheet;
    sheet.AddDataPos(roleless);

    // Copying the sheet makes new links and goals. Each copy's Owner points to the new sheet or
    // new link, the Role is a separate object, and a link without a role stays without one.
    CWeeklyVellicor copy(sheet);
    EXPECT_EQ(copy.Physically, sheet.Physically);
    ASSERT_EQ(copy.GetCount(), 2);
    auto* linkCopy = dynamic_cast<CWLLink*>(copy.GetAt(0));
    ASSERT_NE(linkCopy, nullptr);
    EXPECT_NE(linkCopy, link);
    EXPECT_EQ(linkCopy->Owner, &copy);
    EXPECT_EQ(linkCopy->RoleOrder, 1);
    EXPECT_EQ(linkCopy->NewRole, 1);
    ASSERT_NE(linkCopy->Role, nullptr);
    EXPECT_NE(linkCopy->Role.get(), link->Role.get());
    EXPECT_EQ(linkCopy->Role->Content, QStringLiteral("아버지"));
    auto* goalCopy = dynamic_cast<CWLGoal*>(linkCopy->GetAt(0));
    ASSERT_NE(goalCopy, nullptr);
    EXPECT_NE(goalCopy, goal);
    EXPECT_EQ(goalCopy->Owner, linkCopy);
    EXPECT_EQ(goalCopy->Reserved, 7);
    EXPECT_EQ(static_cast<CWLLink*>(copy.GetAt(1))->Role, nullptr);

    // Assigning a link without a role drops the target's role; assigning a
    // link keeps the source's Owner.
    CWLLink target;
    target.Role = std::make_unique<CWLRole>();
    target = *roleless;
    EXPECT_EQ(target.Role, nullptr);
    EXPECT_EQ(target.Owner, &sheet);

    // Clear resets the sheet's texts and dates to their defaults but leaves both links in place.
    sheet.Clear();
    EXPECT_TRUE(sheet.Physically.isEmpty());
    EXPECT_EQ(double(sheet.StartDate), 2.0);
    EXPECT_EQ(sheet.GetCount(), 2);
}
