// The document's writes: every kind stored and read back, texts and keys
// bound as they are, dates to the second, the group, link and alarm rules,
// and one savepoint per operation with one report per failure.
#include <QRegularExpression>
#include <QSet>

#include "DocKit.h"
#include "DocTestSupport.h"
#include "RecordDump.h"
#include "data/Schema.h"

using namespace doctest;

namespace {

// Fixture for the write tests. Find picks a record by key out of a read. NewSchedule builds
// schedules whose memory m_keep owns, so the pointers stay valid while the document and later
// assertions use them.
class DocWriteTest : public DocFixture
{
protected:
    // The record of that key among the records of a kind.
    static CBaseData* Find(const CRecordPtrList& list, const QString& key)
    {
        // Null entries are skipped, the first record with the key wins, and nullptr means the read
        // did not return it.
        for (CBaseData* r : list) {
            if (r && r->GetGUIDKey() == key)
                return r;
        }
        return nullptr;
    }

    // The end is always one hour after the start, and both create and modify times are the
    // fixture's fixed now, 2025-03-07 09:00. For example, a start of 10:00 on the 8th ends at
    // 11:00.
    CSchedule* NewSchedule(const QString& content, const COleDateTime& start, WORD alarm = 0)
    {
        auto* s = new CSchedule;
        s->Content = content;
        s->StartTime = start;
        s->EndTime = start + COleDateTimeSpan(0, 1, 0, 0);
        s->Alarm = alarm;
        s->SetCreateTime(TestNow());
        s->SetModifyTime(TestNow());
        m_keep.emplace_back(s);
        return s;
    }

    // Owns every schedule NewSchedule made, until the test ends.
    std::vector<std::unique_ptr<CBaseData>> m_keep;
};

// Sets the create time to the given moment and the modify time 5 minutes 7 seconds later, so the
// two differ and carry nonzero seconds. For example, a create time of 08:00:00 gives a modify time
// of 08:05:07.
void Stamp(CBaseData* r, const COleDateTime& created)
{
    r->SetCreateTime(created);
    r->SetModifyTime(created + COleDateTimeSpan(0, 0, 5, 7));
}

} // namespace

TEST_F(DocWriteTest, EveryKindReadsBackAsWritten)
{
    // Kept in writing order because later records copy or refer to earlier stored ones: the
    // calendar copies info, the default appointment copies the alarm, the link copies the role,
    // and the mask takes the schedule's key.
    std::vector<std::unique_ptr<CBaseData>> records; // in writing order
    auto add = [&](CBaseData* r, const QString& key = QString()) {
        records.emplace_back(r);
        // An empty key lets the document choose one, which the format checks below verify; the
        // data type is printed on failure.
        EXPECT_EQ(m_doc->NewData(r, key), 0) << r->GetDataType();
        return r;
    };

    auto* info = new CGoogleInfo;
    info->kind = QStringLiteral("calendar#calendarList");
    info->Content = QStringLiteral("계정");
    info->Option1 = QStringLiteral("access");
    info->Option2 = QStringLiteral("refresh");
    info->Option3 = QStringLiteral("sync-token");
    add(info);

    auto* calendar = new CQDCalender;
    // Copied after info was stored, so the calendar carries the account's assigned key.
    calendar->account = *info;
    calendar->nextSyncToken = QStringLiteral("next");
    calendar->etag = QStringLiteral("\"e1\"");
    calendar->summary = QStringLiteral("업무 ボ");
    calendar->description = QStringLiteral("desc");
    calendar->timeZone = QStringLiteral("Asia/Seoul");
    calendar->backgroundColor = QStringLiteral("#112233");
    calendar->foregroundColor = QStringLiteral("#445566");
    calendar->defaultReminders.Alarm1 = CGoogleAlarm::MethodPopup;
    calendar->defaultReminders.AlarmTime1 = 30;
    calendar->accessRole = CQDCalender::AccessOwner;
    calendar->used = 1;
    calendar->Holiday = 1;
    const QString calendarId = QStringLiteral("work@group.calendar.google.com");
    // The calendar is stored under an explicit key, which the check loop expects back unchanged.
    add(calendar, calendarId);

    // An alarm set stored on its own; a Google appointment whose reminders
    // are the calendar's defaults (method 4) refers to it and is read with it.
    auto* alarm = new CGoogleAlarm;
    alarm->Alarm1 = CGoogleAlarm::MethodCalendarDefault;
    alarm->Alarm2 = CGoogleAlarm::MethodEmail;
    alarm->AlarmTime2 = 10;
    alarm->Alarm5 = CGoogleAlarm::MethodSms;
    alarm->AlarmTime5 = 1440;
    add(alarm);

    auto* google = new CGoogleSchedule;
    google->Content = QStringLiteral("출장 ガ");
    google->StartTime = At(2025, 3, 10, 9);
    google->EndTime = At(2025, 3, 10, 18);
    google->Allday = 1;
    google->Repeat = 2;
    google->IsSetRepeatEndDate = 1;
    google->RepeatStartDate = At(2025, 3, 10, 9);
    google->RepeatEndDate = At(2025, 4, 1);
    google->RepeatTime = 2;
    google->RepeatDayOfWeek = 0x22;
    google->RepeatWeekOrder = 3;
    google->NextAlarmTime = At(2025, 3, 10, 8, 45);
    // The appointment belongs to the calendar just stored, through its id.
    google->id = calendarId;
    google->etag = QStringLiteral("\"3\"");
    google->htmlLink = QStringLiteral("https://example.invalid/e");
    google->description = QStringLiteral("it's");
    google->location = QStringLiteral("부산");
    google->colorId = 5;
    google->Alarm = 3;
    google->reminders.Alarm1 = CGoogleAlarm::MethodPopup;
    google->reminders.AlarmTime1 = 15;
    google->RepeatEndCount = 4;
    google->sync = 0;
    Stamp(google, At(2025, 3, 1, 8));
    add(google);

    auto* googleDefault = new CGoogleSchedule;
    googleDefault->Content = QStringLiteral("기본 알림");
    googleDefault->StartTime = At(2025, 3, 11, 9);
    googleDefault->EndTime = At(2025, 3, 11, 10);
    googleDefault->id = calendarId;
    // The copy keeps the stored alarm's key, so this appointment refers to that alarm set, and the
    // read brings the set back with it.
    googleDefault->reminders = *alarm;
    add(googleDefault);

    auto* task = new CPrimaryTask;
    task->Content = QStringLiteral("보고서 'A' デ");
    task->Status = 1;
    task->Priority = 4;
    task->TaskDate = At(2025, 3, 7);
    task->DelayTime = At(2025, 3, 8, 10);
    task->Repeat = 3;
    task->IsSetRepeatEndTime = 1;
    task->RepeatStartDate = At(2025, 3, 7);
    task->RepeatEndDate = At(2025, 6, 30);
    task->RepeatDayOfWeek = 0x41;
    task->RepeatTime = 2;
    task->Delayed = 1;
    task->RepeatWeekOrder = 5;
    Stamp(task, At(2025, 3, 1, 7));
    add(task);

    auto* schedule = new CSchedule;
    schedule->Content = QStringLiteral("회의");
    schedule->StartTime = At(2025, 3, 12, 14);
    schedule->EndTime = At(2025, 3, 12, 15, 30);
    schedule->Allday = 0;
    schedule->Alarm = 5;
    schedule->NextAlarmTime = At(2025, 3, 12, 13);
    schedule->Repeat = 4;
    schedule->RepeatStartDate = At(2025, 3, 12, 14);
    schedule->RepeatEndDate = At(2025, 12, 31);
    schedule->IsSetRepeatEndDate = 1;
    schedule->RepeatTime = 1;
    schedule->RepeatDayOfWeek = 8;
    schedule->RepeatWeekOrder = 2;
    schedule->CalendarType = 1;
    schedule->Category = 7;
    Stamp(schedule, At(2025, 3, 2, 7));
    add(schedule);

    auto* plog = new CPlog;
    plog->Content = QStringLiteral("일기");
    plog->Group.Content = QStringLiteral("여행");
    plog->Location = QStringLiteral("제주");
    plog->Latitude = QStringLiteral("33.5");
    plog->Longitude = QStringLiteral("126.5");
    Stamp(plog, At(2025, 3, 3, 21));
    add(plog);

    auto* role = new CWLRole;
    role->Content = QStringLiteral("팀장");
    Stamp(role, At(2025, 3, 3));
    add(role);

    // Only this sheet's key matters; the sheet is never stored, so the link refers to a sheet that
    // has no row.
    CWeeklyVellicor otherSheet; // the sheet a standalone link names
    otherSheet.SetGUIDKey(QStringLiteral("SHEET-ELSEWHERE"));
    auto* link = new CWLLink;
    link->Owner = &otherSheet;
    // A copy of the stored role, key included, so the link refers to an existing role.
    link->Role = std::make_unique<CWLRole>(*role);
    link->RoleOrder = 2;
    Stamp(link, At(2025, 3, 3, 1));
    // The link is stored on its own, not through a sheet.
    add(link);

    CWLLink otherLink; // the link a standalone goal names
    otherLink.SetGUIDKey(QStringLiteral("LINK-ELSEWHERE"));
    // Like the link above, the goal names an owner that is not stored.
    auto* goal = new CWLGoal;
    goal->Owner = &otherLink;
    goal->Content = QStringLiteral("목표 ゴ");
    Stamp(goal, At(2025, 3, 3, 2));
    add(goal);

    auto* sheet = new CWeeklyVellicor;
    sheet->Physically = QStringLiteral("운동");
    sheet->Social = QStringLiteral("모임");
    sheet->Mental = QStringLiteral("독서");
    sheet->Spiritual = QStringLiteral("명상");
    sheet->StartDate = At(2025, 3, 2);
    sheet->EndDate = At(2025, 3, 8);
    Stamp(sheet, At(2025, 3, 1));
    {
        auto* sheetLink = new CWLLink;
        // NewRole 1 has the role written along with the sheet; its two goals are stamped at 03:00
        // and 04:00.
        sheetLink->NewRole = 1;
        sheetLink->Role = std::make_unique<CWLRole>();
        sheetLink->Role->Content = QStringLiteral("아버지");
        Stamp(sheetLink->Role.get(), At(2025, 3, 1, 1));
        Stamp(sheetLink, At(2025, 3, 1, 2));
        int hour = 3;
        for (const char* text : {"산책", "숙제 도와주기"}) {
            auto* g = new CWLGoal;
            g->Content = QString::fromUtf8(text);
            Stamp(g, At(2025, 3, 1, hour++)); // goals are read oldest first
            sheetLink->AddDataPos(g);
        }
        sheet->AddDataPos(sheetLink);
    }
    add(sheet);

    auto* mainTask = new CMainTask;
    mainTask->Content = QStringLiteral("집 사기");
    Stamp(mainTask, At(2025, 1, 1));
    add(mainTask);

    auto* goalSet = new CGoalSet;
    goalSet->Content = QStringLiteral("마라톤");
    goalSet->Mission = QStringLiteral("건강");
    Stamp(goalSet, At(2025, 1, 2));
    // Two steps stored as the goal set's children: 10 km due 1 May and 20 km due 1 June, stamped
    // at 01:00 and 02:00 on 2 January.
    for (int i = 1; i <= 2; ++i) {
        auto* step = new CMiddleStep;
        step->Content = QStringLiteral("%1 km").arg(i * 10);
        step->LimitDateStep = At(2025, 4 + i, 1);
        Stamp(step, At(2025, 1, 2, i));
        goalSet->AddDataPos(step);
    }
    add(goalSet);

    auto* step = new CMiddleStep;
    // A step stored alone, naming a goal key that has no row.
    step->GoalGUIDKey = QStringLiteral("GOAL-ELSEWHERE");
    step->Content = QStringLiteral("단계");
    step->LimitDateStep = At(2025, 9, 9);
    Stamp(step, At(2025, 1, 3));
    add(step);

    auto* mission = new CMission;
    mission->Content = QStringLiteral("사명 ヴ");
    Stamp(mission, At(2025, 1, 4));
    add(mission);

    auto* addressGroup = new CAddressGroup;
    addressGroup->Content = QStringLiteral("동료");
    Stamp(addressGroup, At(2025, 1, 5));
    add(addressGroup);

    auto* plogGroup = new CPlogGroup;
    plogGroup->Content = QStringLiteral("독서 モ");
    Stamp(plogGroup, At(2025, 1, 6));
    add(plogGroup);

    auto* contact = new CAddressBook;
    const QStringList texts = {"홍길동", "h@example.invalid", "010-1", "02-2", "02-3", "02-4", "길동", "회사",
                               "개발", "팀장", "111", "서울", "222", "판교", "1980", "5", "17", "http://h",
                               "메모 'm'"};
    // The loop below pairs texts[i] with fields[i], so both lists must keep the same length, 19
    // now, or the index runs past the array.
    QString* fields[] = {&contact->Name, &contact->Email, &contact->MobilePhone, &contact->HomePhone,
                         &contact->CompanyPhone, &contact->Fax, &contact->NickName, &contact->Company,
                         &contact->Department, &contact->Position, &contact->HomePostalCode, &contact->HomeAddress,
                         &contact->CompanyPostalCode, &contact->CompanyAddress, &contact->BirthYear,
                         &contact->BirthMonth, &contact->BirthDay, &contact->Homepage, &contact->Memo};
    for (int i = 0; i < texts.size(); ++i)
        *fields[i] = texts.at(i);
    // The same name as addressGroup: the contact is expected to join that group, not create
    // another.
    contact->Group.Content = QStringLiteral("동료");
    contact->Solar = 0;
    Stamp(contact, At(2025, 1, 7));
    add(contact);

    auto* mask = new CMask;
    mask->RecordType = MASK_SCHEDULE;
    // The schedule's key was assigned when it was stored above, so the mask's repeat key names a
    // real row.
    mask->RepeatFK = schedule->GetGUIDKey();
    mask->ChildFK = QStringLiteral("CHILD");
    mask->StartDay = At(2025, 4, 9);
    mask->EndDay = At(2025, 4, 9, 23, 59, 59);
    Stamp(mask, At(2025, 1, 8));
    add(mask);

    // Groups are shared: the contact's group is the one stored above.
    EXPECT_EQ(contact->Group.GetGUIDKey(), addressGroup->GetGUIDKey());
    // Owners are pointers; the standalone link and goal are read without them.
    link->Owner = nullptr;
    goal->Owner = nullptr;

    // Generated keys are 36-character upper-case GUIDs with dashes for most kinds, and 32
    // lower-case hex digits without dashes for Google appointments.
    const QRegularExpression upper(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    const QRegularExpression lower(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<int> kinds;
    for (const auto& original : records) {
        const int type = original->GetDataType();
        kinds.insert(type);
        const QString key = original->GetGUIDKey();
        // The calendar is the one kind stored here under a key the test gives.
        if (type == DT_QDCALENDER)
            EXPECT_EQ(key, calendarId);
        else
            EXPECT_TRUE((type == DT_GOOGLESCHEDULE ? lower : upper).match(key).hasMatch()) << type << " " << key.toStdString();

        // Each kind is read in full and the written record is looked up by key, so other rows of
        // the same kind do not matter.
        CRecordPtrList read;
        // Alarm sets have no read of their own: they come with a Google
        // appointment that refers to them.
        ASSERT_EQ(m_doc->GetData(type == DT_GOOGLEALARM ? int(DT_GOOGLESCHEDULE) : type, read), 0) << type;
        // The alarm set is checked through googleDefault, whose reminders must carry the alarm's
        // key and match its fields; Dump is given a pointer to a copy.
        if (type == DT_GOOGLEALARM) {
            auto* carrier = static_cast<CGoogleSchedule*>(Find(read, googleDefault->GetGUIDKey()));
            ASSERT_NE(carrier, nullptr);
            EXPECT_EQ(carrier->reminders.GetGUIDKey(), key);
            CGoogleAlarm readAlarm = carrier->reminders;
            EXPECT_EQ(Dump(&readAlarm), Dump(original.get()));
            continue;
        }
        const CBaseData* back = Find(read, key);
        ASSERT_NE(back, nullptr) << type;
        // The Dump texts of both records are compared whole, so any printed field lost or changed
        // on the way shows up.
        EXPECT_EQ(Dump(back), Dump(original.get())) << type;
    }
    // Twenty records were added, but googleDefault has the same kind as google, so there are 19
    // kinds.
    EXPECT_EQ(kinds.size(), 19);
    // Writing leaves the goal set's two children in place in memory.
    EXPECT_EQ(static_cast<CGoalSet*>(goalSet)->GetCount(), 2);

    // The alarm sets of the two Google records went in by the alarm rule.
    EXPECT_EQ(Count(QStringLiteral("GoogleAlarm")), 3);
    // The sqlite3 shell checks the file's structure through its own process, apart from the
    // document's connection.
    EXPECT_EQ(Shell(m_dataPath, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

TEST_F(DocWriteTest, TextsAreStoredInTheirTokenFormAndReadBackUnchanged)
{
    struct Case {
        QString content;
        QString column; // what the Content column holds
    };
    // O'Brien shows a quote stored as itself, the katakana case is stored as a token, and 007 must
    // stay text with its leading zeros.
    const Case cases[] = {
        {QStringLiteral("O'Brien"), QStringLiteral("O'Brien")},
        {QStringLiteral("\u30AC"), QStringLiteral("$#4%01#")},
        {QStringLiteral("$#4%1#"), QStringLiteral("$#4%1#")}, // one digit: no token
        {QStringLiteral("007"), QStringLiteral("007")},
    };
    for (const Case& c : cases) {
        CMainTask task;
        task.Content = c.content;
        // A fresh MainTask for each case, keyed by the document.
        ASSERT_EQ(m_doc->NewData(&task), 0);
        const CSqlParams key = {task.GetGUIDKey()};
        EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey = ?"), key), c.column);
        // The stored type is text in every case, so 007 is not turned into the number 7.
        EXPECT_EQ(Value(QStringLiteral("Select typeof(Content) From MainTask Where GUIDKey = ?"), key),
                  QStringLiteral("text"));

        CRecordPtrList read;
        // The read returns the tasks of all cases so far, so this case's task is found by key.
        ASSERT_EQ(m_doc->GetData(DT_MAINTASK, read), 0);
        auto* back = static_cast<CMainTask*>(Find(read, task.GetGUIDKey()));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Content, c.content);
    }
}

TEST_F(DocWriteTest, HostileKeysAndTextsMatchOnlyThemselves)
{
    const QString hostile = QStringLiteral("x' or '1'='1");
    // An unrelated row that a statement matching everything would also hit.
    CMainTask other;
    other.Content = QStringLiteral("다른 것");
    ASSERT_EQ(m_doc->NewData(&other), 0);

    CPlog plog;
    plog.Content = QStringLiteral("본문");
    plog.Location = hostile;
    // The group is given only a key, and the plog is stored referring to that key as it is.
    plog.Group.SetGUIDKey(hostile); // a key without a name: referred to as it is
    ASSERT_EQ(m_doc->NewData(&plog), 0);
    const CSqlParams key = {plog.GetGUIDKey()};
    // The hostile text comes back verbatim in both columns.
    EXPECT_EQ(Value(QStringLiteral("Select Location From Plog Where GUIDKey = ?"), key), hostile);
    EXPECT_EQ(Value(QStringLiteral("Select GroupGUID From Plog Where GUIDKey = ?"), key), hostile);

    // A record keyed with the hostile text is replaced and deleted alone.
    CMainTask keyed;
    keyed.Content = QStringLiteral("첫째");
    // The hostile text is accepted as the record's key itself.
    ASSERT_EQ(m_doc->NewData(&keyed, hostile), 0);
    keyed.Content = QStringLiteral("둘째");
    // The update replaces the one row of that key: the count stays 2, other and keyed.
    ASSERT_EQ(m_doc->UpdateData(&keyed), 0);
    EXPECT_EQ(Count(QStringLiteral("MainTask")), 2);
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask Where GUIDKey = ?"), {hostile}),
              QStringLiteral("둘째"));
    // Only the keyed task goes; other and the plog remain.
    ASSERT_EQ(m_doc->DeleteData(&keyed), 0);
    EXPECT_EQ(Value(QStringLiteral("Select Content From MainTask")), QStringLiteral("다른 것"));
    EXPECT_EQ(Count(QStringLiteral("Plog")), 1);
}

TEST_F(DocWriteTest, DatesAreStoredToTheWholeSecond)
{
    // 2025-03-07 14:05:09.4
    const COleDateTime start = At(2025, 3, 7, 14, 5, 9) + COleDateTimeSpan(0.4 / 86400.0);
    // NewSchedule sets an end one hour later.
    CSchedule* s = NewSchedule(QStringLiteral("점심"), start);
    // An invalid date must be stored as NULL, not as a number.
    s->NextAlarmTime.SetStatus(COleDateTime::invalid);
    ASSERT_EQ(m_doc->NewData(s), 0);

    const CSqlParams key = {s->GetGUIDKey()};
    CQDRecordsetPtr rs = Db().Select(
        QStringLiteral("Select StartTime, typeof(NextAlarmTime) As T From Schedule Where GUIDKey = ?"), key);
    ASSERT_TRUE(rs && !rs->IsEOF());
    // 14:05:09 is 14×3600 + 5×60 + 9 = 50709 seconds into day 45723; the 0.4 of a second is
    // dropped.
    EXPECT_EQ(rs->GetDouble("StartTime"), 45723.0 + 50709.0 / 86400.0);
    EXPECT_EQ(rs->GetString("T"), QStringLiteral("null")); // an invalid date is stored as NULL

    // A range that ends at 14:05:09 finds it.
    m_doc->SetQueryStartDate(At(2025, 3, 7));
    // An end bound of exactly 14:05:09 finds the row because the fraction was dropped; had the
    // fraction been kept, the start would lie after the bound.
    m_doc->SetQueryEndDate(At(2025, 3, 7, 14, 5, 9));
    CRecordPtrList read;
    ASSERT_EQ(m_doc->GetData(DT_SCHEDULE, read), 0);
    ASSERT_EQ(read.GetCount(), 1);
    auto* back = static_cast<CSchedule*>(read.GetHead());
    EXPECT_EQ(back->StartTime, At(2025, 3, 7, 14, 5, 9));
    // Read back, the NULL gives an invalid date again.
    EXPECT_EQ(back->NextAlarmTime.GetStatus(), COleDateTime::invalid);
}

TEST_F(DocWriteTest, PlogGroupsAreReusedAndRevived)
{
    // Counts the PlogGroup rows under a Where clause with bound values.
    auto groupRows = [this](const QString& where, const CSqlParams& params = {}) {
        return Value(QStringLiteral("Select count(*) From PlogGroup ") + where, params).toInt();
    };

    // Two entries without a group share the built-in "기타".
    for (int i = 0; i < 2; ++i) {
        CPlog plog;
        ASSERT_EQ(m_doc->NewData(&plog), 0);
        // With no group given, the plog gets the built-in key and name. The second pass reuses
        // them, so only one row holds that name.
        EXPECT_EQ(plog.Group.GetGUIDKey(), QString::fromLatin1(kDefaultGroupKey));
        EXPECT_EQ(plog.Group.Content, QStringLiteral("기타"));
    }
    EXPECT_EQ(groupRows(QStringLiteral("Where Content = '기타'")), 1);

    // A deleted "Home" is revived by a group "home".
    CPlogGroup home;
    home.Content = QStringLiteral("Home");
    ASSERT_EQ(m_doc->NewData(&home), 0);
    // Marked deleted directly, with an old ModifyTime of 2.0, so a revival shows in that column.
    ASSERT_TRUE(Db().QueryExecute(QStringLiteral("Update PlogGroup Set IsDelete = 1, ModifyTime = 2.0 Where GUIDKey = ?"),
                                  {home.GetGUIDKey()}));
    // Moves the fixture's clock from 09:00 to 10:30, so the revived row's ModifyTime can be told
    // apart from its creation time.
    m_clock->Set(At(2025, 3, 7, 10, 30));
    CPlog entry;
    entry.Group.Content = QStringLiteral("home");
    // The lower-case name matches the deleted Home regardless of case, and the record takes the
    // stored name back.
    ASSERT_EQ(m_doc->NewData(&entry), 0);
    EXPECT_EQ(entry.Group.GetGUIDKey(), home.GetGUIDKey());
    EXPECT_EQ(entry.Group.Content, QStringLiteral("Home"));
    CQDRecordsetPtr rs = Db().Select(QStringLiteral("Select IsDelete, ModifyTime From PlogGroup Where GUIDKey = ?"),
                                     {home.GetGUIDKey()});
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetInt("IsDelete"), 0);
    EXPECT_EQ(rs->GetDate("ModifyTime"), At(2025, 3, 7, 10, 30));
    // The revival adds no row: there is one row for either spelling.
    EXPECT_EQ(groupRows(QStringLiteral("Where Content = 'Home' Or Content = 'home'")), 1);

    // A deleted row K "A" is revived by a group "B" with key K; no row is added.
    const QString k = QStringLiteral("AAAAAAAA-0000-0000-0000-00000000000K");
    // A deleted row under key k, named A.
    ASSERT_TRUE(Db().QueryExecute(QStringLiteral("Insert Into PlogGroup Values (?, 2.0, 2.0, 'A', 1)"), {k}));
    const int before = Count(QStringLiteral("PlogGroup"));
    CPlogGroup b;
    b.Content = QStringLiteral("B");
    // Writing a group with key k revives that row instead of adding one, and the record takes the
    // stored name A in place of B.
    ASSERT_EQ(m_doc->NewData(&b, k), 0);
    EXPECT_EQ(Count(QStringLiteral("PlogGroup")), before);
    EXPECT_EQ(Value(QStringLiteral("Select IsDelete From PlogGroup Where GUIDKey = ?"), {k}), QStringLiteral("0"));
    EXPECT_EQ(b.Content, QStringLiteral("A"));

    // A name with a katakana character is found in its stored token form.
    QString firstKey;
    // The same katakana name twice: the first write makes the group, and the second must find it
    // even though the row holds the token form.
    for (int i = 0; i < 2; ++i) {
        CPlog plog;
        plog.Group.Content = QStringLiteral("\u30AC");
        ASSERT_EQ(m_doc->NewData(&plog), 0);
        EXPECT_EQ(plog.Group.Content, QStringLiteral("\u30AC"));
        if (i == 0)
            firstKey = plog.Group.GetGUIDKey();
        else
            EXPECT_EQ(plog.Group.GetGUIDKey(), firstKey);
    }
    // The Content column holds only the token form, in a single row shared by both plogs.
    EXPECT_EQ(groupRows(QStringLiteral("Where Content = '$#4%01#'")), 1);
}

TEST_F(DocWriteTest, ALinkWhoseSheetAndRoleAreStoredOnlyTouchesTheStoredLink)
{
    CWeeklyVellicor sheet;
    sheet.SetGUIDKey(QStringLiteral("SHEET"));
    // The sheet and role exist only as keys, and the role is not marked new.
    CWLLink stored;
    stored.Owner = &sheet;
    stored.Role = std::make_unique<CWLRole>();
    stored.Role->SetGUIDKey(QStringLiteral("ROLE"));
    Stamp(&stored, At(2025, 3, 1));
    // Only the link row is written.
    ASSERT_EQ(m_doc->NewData(&stored), 0);

    // A second link with the same sheet and role, marked deleted, modified later and carrying a
    // goal.
    CWLLink again;
    again.Owner = &sheet;
    again.Role = std::make_unique<CWLRole>(*stored.Role);
    again.IsDelete = 1;
    again.SetModifyTime(At(2025, 3, 7, 8));
    auto* goal = new CWLGoal;
    goal->Content = QStringLiteral("목표");
    again.AddDataPos(goal);
    // With the same sheet and role, the stored link's row is updated in place rather than
    // duplicated.
    EXPECT_EQ(m_doc->NewData(&again), 0);

    EXPECT_EQ(Count(QStringLiteral("WLLink")), 1);
    // The second link's goal is not written.
    EXPECT_EQ(Count(QStringLiteral("WLGoal")), 0);
    CQDRecordsetPtr rs = Db().Select(QStringLiteral("Select * From WLLink"));
    ASSERT_TRUE(rs && !rs->IsEOF());
    // The row keeps the first link's key and create time but takes the second link's IsDelete and
    // ModifyTime.
    EXPECT_EQ(rs->GetString("GUIDKey"), stored.GetGUIDKey());
    EXPECT_EQ(rs->GetInt("IsDelete"), 1);
    EXPECT_EQ(rs->GetDate("ModifyTime"), At(2025, 3, 7, 8));
    EXPECT_EQ(rs->GetDate("CreateTime"), At(2025, 3, 1));
}

TEST_F(DocWriteTest, AFailedWriteLeavesNothingAndIsReportedOnce)
{
    // A weekly sheet whose goal cannot be written: nothing of it stays.
    ASSERT_TRUE(Db().DropTable(QStringLiteral("WLGoal")));
    // The sheet, link and new role could each be written; only the goal fails, because its table
    // was dropped.
    CWeeklyVellicor sheet;
    auto* link = new CWLLink;
    link->NewRole = 1;
    link->Role = std::make_unique<CWLRole>();
    link->Role->Content = QStringLiteral("역할");
    auto* goal = new CWLGoal;
    goal->Content = QStringLiteral("목표");
    link->AddDataPos(goal);
    sheet.AddDataPos(link);
    // The failure shows IDS_10187; the scripted prompt is given IDOK as the answer to it.
    testsupport::Prompt().QueueAnswer(IDOK, IDS_10187);
    // The whole sheet write fails with -1.
    EXPECT_EQ(m_doc->NewData(&sheet), -1);
    EXPECT_EQ(Messages(), QList<int>{IDS_10187});
    // The sheet, link and role rows written before the goal failed are all undone.
    EXPECT_EQ(Count(QStringLiteral("WeeklyVellicor")), 0);
    EXPECT_EQ(Count(QStringLiteral("WLLink")), 0);
    EXPECT_EQ(Count(QStringLiteral("WLRole")), 0);

    // Nothing for no record.
    EXPECT_EQ(m_doc->NewData(nullptr), -1);
    EXPECT_EQ(m_doc->UpdateData(nullptr), -1);
    EXPECT_EQ(m_doc->DeleteData(nullptr), -1);
    // The null records return -1 without another message.
    EXPECT_EQ(Messages().size(), 1);
    // Nothing was queued for later.
    EXPECT_EQ(m_doc->GetDeferredCount(), 0);
}

TEST_F(DocWriteTest, AFailedUpdateKeepsTheStoredRow)
{
    // Alarm 3 with a start tomorrow at 10:00, so the stored schedule joins the alarm list.
    CSchedule* s = NewSchedule(QStringLiteral("원래"), At(2025, 3, 8, 10), 3);
    ASSERT_EQ(m_doc->NewData(s), 0);
    ASSERT_EQ(m_doc->GetAlarmList().GetCount(), 1);
    // The trigger refuses only inserts, yet UpdateData fails under it below, so a schedule's
    // update writes through an insert.
    FailInserts(QStringLiteral("Schedule"));
    // The content as stored, to check that a failed update leaves it unchanged.
    const QString stored = Value(QStringLiteral("Select Content From Schedule"));

    for (int deferred : {0, 1}) {
        SCOPED_TRACE(deferred);
        // Reset on each pass, so Messages() shows only this pass's prompts.
        testsupport::Prompt().Reset();
        // In deferred mode, a failure shows no message and queues a change instead.
        m_doc->SetDeferredMode(deferred);
        if (!deferred)
            testsupport::Prompt().QueueAnswer(IDOK, IDS_10187);
        s->Content = QStringLiteral("바뀜");
        EXPECT_EQ(m_doc->UpdateData(s), -1);
        EXPECT_EQ(Count(QStringLiteral("Schedule")), 1);
        // The content is unchanged: the failed update left the stored row as it was.
        EXPECT_EQ(Value(QStringLiteral("Select Content From Schedule Where GUIDKey = ?"), {s->GetGUIDKey()}), stored);
        EXPECT_EQ(Messages(), deferred ? QList<int>() : QList<int>{IDS_10187});
        // The stored schedule keeps its alarm.
        ASSERT_EQ(m_doc->GetAlarmList().GetCount(), 1);
        // The list's entry still has the old content, not the edit made to s.
        EXPECT_EQ(static_cast<CSchedule*>(m_doc->GetAlarmList().GetHead())->Content, QStringLiteral("원래"));
        // TakeDeferredChanges hands over the queued changes. In deferred mode there is one change
        // of kind KindDelete, holding a copy equal to s.
        const auto changes = m_doc->TakeDeferredChanges();
        ASSERT_EQ(changes.size(), size_t(deferred));
        if (deferred) {
            EXPECT_EQ(changes[0]->kind, DeferredChange::KindDelete);
            EXPECT_EQ(Dump(changes[0]->record.get()), Dump(s));
        }
    }

    // A new record that cannot be written in deferred mode: -1 and a copy
    // to insert later.
    CSchedule* fresh = NewSchedule(QStringLiteral("새것"), At(2025, 3, 21, 10));
    // Deferred mode is still on from the loop's last pass, so the failed insert queues a change
    // and shows no message.
    EXPECT_EQ(m_doc->NewData(fresh), -1);
    EXPECT_TRUE(Messages().isEmpty());
    const auto changes = m_doc->TakeDeferredChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->kind, DeferredChange::KindInsert);
    // The queue holds a copy of fresh, not fresh itself.
    EXPECT_NE(changes[0]->record.get(), fresh);
    EXPECT_EQ(Dump(changes[0]->record.get()), Dump(fresh));
    // Taking the changes leaves none queued.
    EXPECT_EQ(m_doc->GetDeferredCount(), 0);
}

TEST_F(DocWriteTest, UpdatingAWeeklyPlanRewritesItsLinksAndGoals)
{
    CWeeklyVellicor sheet;
    sheet.Physically = QStringLiteral("운동");
    sheet.StartDate = At(2025, 3, 2);
    sheet.EndDate = At(2025, 3, 8);
    int goals = 0;
    // Link 0 gets two goals and link 1 gets one; they are stamped at hours 0, 1 and 2 by the
    // running goal count.
    for (int i = 0; i < 2; ++i) {
        auto* link = new CWLLink;
        link->RoleOrder = i;
        link->NewRole = 1;
        link->Role = std::make_unique<CWLRole>();
        link->Role->Content = QStringLiteral("역할 %1").arg(i);
        for (int j = 0; j < 2 - i; ++j, ++goals) {
            auto* goal = new CWLGoal;
            goal->Content = QStringLiteral("목표 %1").arg(goals);
            Stamp(goal, At(2025, 3, 1, goals));
            link->AddDataPos(goal);
        }
        sheet.AddDataPos(link);
    }
    ASSERT_EQ(goals, 3);
    ASSERT_EQ(m_doc->NewData(&sheet), 0);

    // Changes at all three levels: a sheet text, a link's order, and the content of two goals, one
    // of them holding katakana.
    sheet.Social = QStringLiteral("모임");
    auto* second = static_cast<CWLLink*>(sheet.GetAt(1));
    second->RoleOrder = 5;
    static_cast<CWLGoal*>(second->GetAt(0))->Content = QStringLiteral("바뀐 목표");
    static_cast<CWLGoal*>(static_cast<CWLLink*>(sheet.GetAt(0))->GetAt(1))->Content = QStringLiteral("둘째 ガ");
    // The update rewrites the sheet's links and goals.
    ASSERT_EQ(m_doc->UpdateData(&sheet), 0);

    // The rewrite replaces rows: still one sheet, two links and three goals.
    EXPECT_EQ(Count(QStringLiteral("WeeklyVellicor")), 1);
    EXPECT_EQ(Count(QStringLiteral("WLLink")), 2);
    EXPECT_EQ(Count(QStringLiteral("WLGoal")), 3);
    EXPECT_EQ(Count(QStringLiteral("WLRole")), 2); // the new roles are not written twice
    CRecordPtrList read;
    // Read back and compared in full with the edited sheet.
    ASSERT_EQ(m_doc->GetData(DT_WEEKLYVELLICOR, read), 0);
    ASSERT_EQ(read.GetCount(), 1);
    for (RecordPos pos = sheet.GetHeadPosition(); pos;)
        static_cast<CWLLink*>(sheet.GetNextData(pos))->NewRole = 0; // not stored
    EXPECT_EQ(Dump(read.GetHead()), Dump(&sheet));
}

TEST_F(DocWriteTest, DeletingASheetDeletesItsLinksAndGoals)
{
    CWeeklyVellicor sheet;
    auto* link = new CWLLink;
    link->Role = std::make_unique<CWLRole>();
    // A goal with default fields is enough to make one WLGoal row.
    link->AddDataPos(new CWLGoal);
    sheet.AddDataPos(link);
    ASSERT_EQ(m_doc->NewData(&sheet), 0);
    ASSERT_EQ(Count(QStringLiteral("WLGoal")), 1);

    // Deleting the sheet takes its links and goals with it.
    EXPECT_EQ(m_doc->DeleteData(&sheet), 0);
    EXPECT_EQ(Count(QStringLiteral("WeeklyVellicor")), 0);
    EXPECT_EQ(Count(QStringLiteral("WLLink")), 0);
    EXPECT_EQ(Count(QStringLiteral("WLGoal")), 0);
}

TEST_F(DocWriteTest, AStoredScheduleWithAnAlarmSoonJoinsTheAlarmList)
{
    struct Case {
        WORD alarm;
        int days; // start, days from today
        bool failInsert;
        bool offered;
    };
    // Only the first case joins the list. No alarm, a start eight days out (rather than one day),
    // or a refused insert each keep the schedule off.
    const Case cases[] = {
        {3, 1, false, true},
        {0, 1, false, false},
        {3, 8, false, false},
        {3, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alarm << " " << c.days << " " << c.failInsert);
        // Emptied before each case, so the count reflects that case alone.
        m_doc->GetAlarmList().RemoveAll(TRUE);
        if (c.failInsert) {
            // This is the last case; the trigger stays in place until it is dropped after the
            // loop.
            FailInserts(QStringLiteral("Schedule"));
            testsupport::Prompt().QueueAnswer(IDOK, IDS_10187);
        }
        // Days 1 and 8 give starts at 10:00 on the 8th and on the 15th, while the clock stands at
        // 09:00 on the 7th.
        CSchedule* s = NewSchedule(QStringLiteral("알림"), At(2025, 3, 7 + c.days, 10), c.alarm);
        EXPECT_EQ(m_doc->NewData(s), c.failInsert ? -1 : 0);
        ASSERT_EQ(m_doc->GetAlarmList().GetCount(), c.offered ? 1 : 0);
        if (c.offered) {
            // The list holds its own copy, equal to s in every dumped field.
            EXPECT_NE(m_doc->GetAlarmList().GetHead(), s);
            EXPECT_EQ(Dump(m_doc->GetAlarmList().GetHead()), Dump(s));
        }
    }

    // An update takes the old entry out and offers the stored record again.
    ASSERT_TRUE(Db().QueryExecute(QStringLiteral("Drop Trigger fail_Schedule")));
    m_doc->GetAlarmList().RemoveAll(TRUE);
    // A fresh schedule, written once the trigger is gone, then updated.
    CSchedule* s = NewSchedule(QStringLiteral("알림"), At(2025, 3, 8, 10), 3);
    ASSERT_EQ(m_doc->NewData(s), 0);
    s->Content = QStringLiteral("바뀐 알림");
    ASSERT_EQ(m_doc->UpdateData(s), 0);
    ASSERT_EQ(m_doc->GetAlarmList().GetCount(), 1);
    // The only entry carries the updated content, so the old entry did not stay alongside it.
    EXPECT_EQ(static_cast<CSchedule*>(m_doc->GetAlarmList().GetHead())->Content, QStringLiteral("바뀐 알림"));
}

// Every text column of every kind, keys included, is written in the token
// form and comes back exactly as it was given.
TEST_F(DocWriteTest, EveryTextColumnOfEveryKindReadsBackExactly)
{
    // Mixes characters that are written in token form with characters that are not; the
    // expectations at the end show which are which.
    const QString k = QStringLiteral("ガギグゲゴ ヴァ パピプ カタカナ ヷ");
    // Each kind gets its own key, k followed by a space and the type number, so every key holds
    // these characters too.
    auto key = [&](int type) { return k + u' ' + QString::number(type); };
    std::vector<std::unique_ptr<CBaseData>> records;
    // Each record is stamped one hour after the previous one, starting at 01:00, since the hour is
    // the record count after this record is added, and each is stored under its kind's key.
    auto add = [&](CBaseData* r) {
        records.emplace_back(r);
        Stamp(r, At(2025, 3, 1, int(records.size())));
        EXPECT_EQ(m_doc->NewData(r, key(r->GetDataType())), 0) << r->GetDataType();
        return r;
    };

    auto* info = new CGoogleInfo;
    // Every text field of the account is set to k.
    for (QString* f : {&info->kind, &info->Content, &info->Option1, &info->Option2, &info->Option3})
        *f = k;
    add(info);
    auto* calendar = new CQDCalender;
    calendar->account = *info;
    for (QString* f : {&calendar->nextSyncToken, &calendar->etag, &calendar->summary, &calendar->description,
                       &calendar->timeZone, &calendar->backgroundColor, &calendar->foregroundColor})
        *f = k;
    calendar->used = 1;
    add(calendar);
    auto* alarm = new CGoogleAlarm;
    alarm->Alarm1 = CGoogleAlarm::MethodCalendarDefault;
    add(alarm);
    auto* google = new CGoogleSchedule;
    for (QString* f : {&google->Content, &google->etag, &google->htmlLink, &google->description, &google->location})
        *f = k;
    google->id = key(DT_QDCALENDER); // read through its calendar
    google->StartTime = At(2025, 3, 10, 9);
    google->EndTime = At(2025, 3, 10, 10);
    // The reminders are a copy of the stored alarm set, its key included.
    google->reminders = *alarm;
    add(google);
    auto* task = new CPrimaryTask;
    task->Content = k;
    task->TaskDate = At(2025, 3, 7);
    add(task);
    auto* schedule = new CSchedule;
    schedule->Content = k;
    schedule->StartTime = At(2025, 3, 12, 14);
    schedule->EndTime = At(2025, 3, 12, 15);
    add(schedule);
    auto* plog = new CPlog;
    for (QString* f : {&plog->Content, &plog->Group.Content, &plog->Location, &plog->Latitude, &plog->Longitude})
        *f = k;
    add(plog);
    auto* sheet = new CWeeklyVellicor;
    for (QString* f : {&sheet->Physically, &sheet->Social, &sheet->Mental, &sheet->Spiritual})
        *f = k;
    sheet->StartDate = At(2025, 3, 2);
    sheet->EndDate = At(2025, 3, 8);
    {
        auto* link = new CWLLink;
        // The children get explicit keys as well, so their keys are also written in token form and
        // compared.
        link->SetGUIDKey(key(DT_WLLINK));
        link->NewRole = 1;
        link->Role = std::make_unique<CWLRole>();
        link->Role->SetGUIDKey(key(DT_WLROLE));
        link->Role->Content = k;
        Stamp(link->Role.get(), At(2025, 2, 1, 1));
        Stamp(link, At(2025, 2, 1, 2));
        auto* goal = new CWLGoal;
        goal->SetGUIDKey(key(DT_WLGOAL));
        goal->Content = k;
        Stamp(goal, At(2025, 2, 1, 3));
        link->AddDataPos(goal);
        sheet->AddDataPos(link);
    }
    add(sheet);
    auto* mainTask = new CMainTask;
    mainTask->Content = k;
    add(mainTask);
    auto* goalSet = new CGoalSet;
    goalSet->Content = k;
    goalSet->Mission = k;
    {
        auto* step = new CMiddleStep;
        step->SetGUIDKey(key(DT_GOALMIDDLESTEP));
        step->Content = k;
        step->LimitDateStep = At(2025, 5, 1);
        Stamp(step, At(2025, 2, 2));
        goalSet->AddDataPos(step);
    }
    add(goalSet);
    auto* mission = new CMission;
    mission->Content = k;
    add(mission);
    auto* addressGroup = new CAddressGroup;
    addressGroup->Content = k;
    add(addressGroup);
    auto* contact = new CAddressBook;
    for (QString* f : {&contact->Name, &contact->Email, &contact->MobilePhone, &contact->HomePhone,
                       &contact->CompanyPhone, &contact->Fax, &contact->NickName, &contact->Company,
                       &contact->Department, &contact->Position, &contact->HomePostalCode, &contact->HomeAddress,
                       &contact->CompanyPostalCode, &contact->CompanyAddress, &contact->BirthYear,
                       &contact->BirthMonth, &contact->BirthDay, &contact->Homepage, &contact->Memo})
        *f = k;
    contact->Group.Content = k; // the group above, found by its name
    add(contact);
    auto* plogGroup = new CPlogGroup;
    plogGroup->Content = k + QStringLiteral(" 2"); // the plog's group took k
    add(plogGroup);
    auto* mask = new CMask;
    mask->RecordType = MASK_SCHEDULE;
    // The mask's repeat and child keys are the plain text k, not keys of stored rows.
    mask->RepeatFK = k;
    mask->ChildFK = k;
    mask->StartDay = At(2025, 4, 9);
    mask->EndDay = At(2025, 4, 9, 23, 59, 59);
    add(mask);

    QSet<int> kinds;
    for (const auto& original : records) {
        const int type = original->GetDataType();
        kinds.insert(type);
        CRecordPtrList read;
        ASSERT_EQ(m_doc->GetData(type == DT_GOOGLEALARM ? int(DT_GOOGLESCHEDULE) : type, read), 0) << type;
        if (type == DT_GOOGLEALARM) {
            auto* carrier = static_cast<CGoogleSchedule*>(Find(read, google->GetGUIDKey()));
            ASSERT_NE(carrier, nullptr);
            // The alarm set's key comes back intact through the appointment.
            EXPECT_EQ(carrier->reminders.GetGUIDKey(), key(DT_GOOGLEALARM));
            continue;
        }
        const CBaseData* back = Find(read, key(type));
        ASSERT_NE(back, nullptr) << type;
        // Compared as std::string so that a difference prints readably.
        EXPECT_EQ(Dump(back).toStdString(), Dump(original.get()).toStdString()) << type;
    }
    // Fifteen add calls, one per kind; the link, role, goal and step are written as children.
    EXPECT_EQ(kinds.size(), 15); // and links, roles, goals and steps inside


    // The file holds the token form only: none of the 26 characters, the
    // others as they are.
    const QString dump = Shell(m_dataPath, QStringLiteral(".dump"));
    // The first two words of k must appear in the dump in the token form spelled out here, with
    // the small ァ left as it is.
    EXPECT_TRUE(dump.contains(QStringLiteral("$#4%01#$#4%02#$#4%03#$#4%04#$#4%05# $#4%26#ァ")));
    // These characters are written as they are.
    EXPECT_TRUE(dump.contains(QStringLiteral("カタカナ ヷ")));
    // None of these nine characters appears anywhere in the file, keys included.
    for (const QChar c : QStringLiteral("ガギグゲゴヴパピプ"))
        EXPECT_FALSE(dump.contains(c)) << int(c.unicode());
}

// A key holding one of the 26 characters is matched in its stored form:
// updates replace the row instead of adding one.
TEST_F(DocWriteTest, KeysMatchInTheirStoredForm)
{
    CMainTask task;
    task.Content = QStringLiteral("첫째");
    // A key holding ガ, given by the test.
    ASSERT_EQ(m_doc->NewData(&task, QStringLiteral("키 ガ")), 0);
    for (const char* text : {"둘째", "셋째"}) {
        task.Content = QString::fromUtf8(text);
        // Each update must find the row through the key's stored form.
        ASSERT_EQ(m_doc->UpdateData(&task), 0);
    }
    // After two updates there is still one row, holding the key in token form and the last
    // content.
    EXPECT_EQ(Count(QStringLiteral("MainTask")), 1);
    EXPECT_EQ(Value(QStringLiteral("Select GUIDKey || '|' || Content From MainTask")),
              QStringLiteral("키 $#4%01#|셋째"));
    // RemoveData only marks the row deleted; the row stays.
    ASSERT_EQ(m_doc->RemoveData(&task), 0);
    EXPECT_EQ(Value(QStringLiteral("Select IsDelete From MainTask")), QStringLiteral("1"));
    // DeleteData removes the row itself, found through the stored key.
    ASSERT_EQ(m_doc->DeleteData(&task), 0);
    EXPECT_EQ(Count(QStringLiteral("MainTask")), 0);
}
