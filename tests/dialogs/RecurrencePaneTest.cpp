// The recurrence pane and its sub-panes, in schedule and in task mode:
// the stored fields after OK, and the refusals.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "DialogTestSupport.h"
#include "data/Mask.h"
#include "data/PrimaryTask.h"
#include "dialogs/CfgRepeatAnnuallySet.h"
#include "dialogs/CfgRepeatDlg.h"

using namespace dlgtest;

namespace {

const COleDateTime kUnset = COleDateTime(2.0); // 1900-01-01 00:00:00

class RecurrenceTest : public DialogFixture
{
protected:
    // A new appointment over the given period, its text typed, the
    // recurrence tab shown.
    void OpenNew(const COleDateTime& start, const COleDateTime& end, bool showTab = true)
    {
        // The record is rebuilt each time, so nothing carries over from a previous OpenNew in the
        // same test.
        m_s = CSchedule();
        m_s.StartTime = start;
        m_s.EndTime = end;
        // Mode 1 opens the record as new, and the text "회의" is typed into 1116 before the tab is
        // shown.
        Open(&m_s, 1);
        auto* edit = CtrlAs<QPlainTextEdit>(1116);
        edit->setFocus();
        Compose(edit, QStringLiteral("회의"));
        if (showTab)
            ShowTab(CScheduleSettingDlg::TabRepeat);
    }
    void Repeat(int groupRadio)
    {
        // IDC_NO_REPEAT is clicked first, and then the radio of the chosen group.
        Click(CCfgRepeatDlg::IDC_NO_REPEAT);
        Click(groupRadio);
    }
    void EndOn(const COleDateTime& day)
    {
        // The end-date box is clicked before the picker is set.
        Click(CCfgRepeatDlg::IDC_END_SET);
        SetPicker(CCfgRepeatDlg::IDC_END_DATE, day);
    }
    // OK refused with that message: still open.
    void ExpectRefused(int message)
    {
        // Exactly one answer is queued. PendingAnswers reaching 0 shows that this message was the
        // one shown.
        testsupport::Prompt().QueueAnswer(IDOK, message);
        EXPECT_FALSE(PressOk());
        EXPECT_TRUE(IsOpen());
        EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
        // Repeat stays 0 because a refused OK writes nothing back to m_s.
        EXPECT_EQ(m_s.Repeat, 0) << "the caller's record waits for a save that succeeds";
    }
    // Formats to the second, so the checks below compare text.
    static QString D(const COleDateTime& t) { return t.Format("%Y-%m-%d %H:%M:%S"); }

    CSchedule m_s;
};

} // namespace

TEST_F(RecurrenceTest, NoRepetition)
{
    // With the tab never shown, Repeat is 0 and RepeatStartDate equals StartTime.
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59), false);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 0);
    EXPECT_EQ(m_s.RepeatStartDate, m_s.StartTime);

    // With the tab shown and no repetition chosen, both repeat dates are kUnset, and the count and
    // day mask are 0.
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    EXPECT_TRUE(CtrlAs<QCheckBox>(1009)->isChecked());
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 0);
    EXPECT_EQ(m_s.IsSetRepeatEndDate, 0);
    EXPECT_EQ(m_s.RepeatStartDate, kUnset);
    EXPECT_EQ(m_s.RepeatEndDate, kUnset);
    EXPECT_EQ(m_s.RepeatTime, 0);
    EXPECT_EQ(m_s.RepeatDayOfWeek, 0);
}

TEST_F(RecurrenceTest, Daily)
{
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    // Every 3 days: Repeat 1, RepeatTime 3, starting at the appointment's own start.
    Repeat(1012);
    Type(1018, QStringLiteral("3"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 1);
    EXPECT_EQ(m_s.RepeatTime, 3);
    EXPECT_EQ(D(m_s.RepeatStartDate), QStringLiteral("2025-03-04 10:30:00"));

    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    Repeat(1012);
    // 1017 disables 1018 and saves Repeat 2 with RepeatTime 1.
    Click(1017);
    EXPECT_FALSE(Ctrl(1018)->isEnabled());
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 2);
    EXPECT_EQ(m_s.RepeatTime, 1);

    // Out of 1-99: the message, the box reset and focused, the dialog open.
    // The box takes digits only; an empty box reads 0.
    struct Row
    {
        const char* typed;
        const char* after;
    };
    // A value above 99 is set back to 99, and anything that reads below 1 is set to 1. "-x" leaves
    // the digit-only box empty, which reads 0 and so becomes 1.
    for (const Row& row : {Row{"150", "99"}, Row{"0", "1"}, Row{"", "1"}, Row{"-x", "1"}}) {
        SCOPED_TRACE(row.typed);
        OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
        Repeat(1012);
        Type(1018, QLatin1String(row.typed));
        ExpectRefused(10327);
        EXPECT_EQ(CtrlAs<QLineEdit>(1018)->text(), QLatin1String(row.after));
        EXPECT_EQ(FocusId(), 1018);
        EXPECT_EQ(m_dlg->GetCurrentTab(), CScheduleSettingDlg::TabRepeat);
    }
}

TEST_F(RecurrenceTest, Weekly)
{
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    Repeat(1013);
    // 2025-03-04 is a Tuesday, so 1138 starts checked. Unticking it and ticking 1137 (Monday) and
    // 1139 stores 40. The first occurrence is Wednesday 03-05, so 1139 is Wednesday.
    EXPECT_TRUE(CtrlAs<QCheckBox>(1138)->isChecked()); // the start's Tuesday
    Click(1138);
    Click(1137);
    Click(1139);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 3);
    EXPECT_EQ(m_s.RepeatTime, 1);
    // 40 = 32 for Monday (see StoredValuesOutOfRangeOpenSafely) + 8 for Wednesday.
    EXPECT_EQ(m_s.RepeatDayOfWeek, 40);
    EXPECT_EQ(D(m_s.RepeatStartDate), QStringLiteral("2025-03-05 10:30:00"));

    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    Repeat(1013);
    Click(1138);
    // With no weekday ticked, OK is refused with 10114.
    ExpectRefused(10114);

    // Two days long: Monday alone overlaps itself; Monday and Thursday fit.
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 5, 10, 59));
    // The appointment runs from Tuesday to Wednesday. With Monday alone, the next occurrence
    // starts before the previous one ends, so OK is refused with 10081.
    Repeat(1013);
    Click(1138);
    Click(1137);
    ExpectRefused(10081);
    Click(1140);
    ASSERT_TRUE(PressOk());
    // 36 = 32 for Monday + 4 for Thursday (1140). The first occurrence is Thursday 03-06.
    EXPECT_EQ(m_s.RepeatDayOfWeek, 36);
    EXPECT_EQ(D(m_s.RepeatStartDate), QStringLiteral("2025-03-06 10:30:00"));
}

TEST_F(RecurrenceTest, MonthlyAndYearly)
{
    // Day 31 every month from April 10: May 31. Every 12 months: never.
    OpenNew(At(2025, 4, 10, 10, 30), At(2025, 4, 10, 10, 59));
    // Day 31 every month from April 10: April has 30 days, so the first occurrence is May 31.
    Repeat(1014);
    Type(1147, QStringLiteral("31"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 4);
    EXPECT_EQ(D(m_s.RepeatStartDate), QStringLiteral("2025-05-31 10:30:00"));

    OpenNew(At(2025, 4, 10, 10, 30), At(2025, 4, 10, 10, 59));
    Repeat(1014);
    Type(1147, QStringLiteral("31"));
    // Every 12 months from April, only Aprils come up, and none has a 31st, so OK is refused with
    // 10087.
    Type(1154, QStringLiteral("12"));
    ExpectRefused(10087);

    // The second Tuesday every month, on or after the end day 2025-04-20.
    OpenNew(At(2025, 3, 12, 9, 0), At(2025, 4, 20, 10, 0));
    // Index 1 in 1149 stores order 2, and index 2 in 1150 stores 16, Tuesday. April's second
    // Tuesday, the 8th, falls before the end day of the 20th, so the first occurrence is May 13.
    Repeat(1014);
    Click(1148);
    Choose(1149, 1);
    Choose(1150, 2);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 5);
    EXPECT_EQ(m_s.RepeatWeekOrder, 2);
    EXPECT_EQ(m_s.RepeatDayOfWeek, 16);
    EXPECT_EQ(D(m_s.RepeatStartDate), QStringLiteral("2025-05-13 09:00:00"));

    // 29 February: 2028; 30 February: never.
    for (const char* day : {"29", "30"}) {
        // Month index 1 and day 29 from 2025-01-15 give the next leap day, 2028-02-29, so index 1
        // is February here.
        OpenNew(At(2025, 1, 15, 10, 30), At(2025, 1, 15, 10, 59));
        Repeat(1015);
        Choose(1151, 1);
        Type(1162, QLatin1String(day));
        if (QLatin1String(day) == QLatin1String("30")) {
            ExpectRefused(10087);
            continue;
        }
        ASSERT_TRUE(PressOk());
        EXPECT_EQ(m_s.Repeat, 6);
        EXPECT_EQ(D(m_s.RepeatStartDate), QStringLiteral("2028-02-29 10:30:00"));
    }

    // The last Friday of March, from April 10: 2026-03-27.
    OpenNew(At(2025, 4, 10, 10, 30), At(2025, 4, 10, 10, 59));
    // WeekOrder 5 stands for the last week. March 2025 is already past on April 10, and the last
    // Friday of March 2026 is the 27th.
    Repeat(1015);
    Click(1159);
    Choose(1163, 2);
    Choose(1165, 4);
    Choose(1164, 5);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 7);
    EXPECT_EQ(m_s.RepeatWeekOrder, 5);
    EXPECT_EQ(D(m_s.RepeatStartDate), QStringLiteral("2026-03-27 10:30:00"));
}

TEST_F(RecurrenceTest, RepeatEndDay)
{
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    Repeat(1012);
    // The end day keeps the appointment's end time, giving 2025-03-04 10:59:00. An end day before
    // the start is refused with 10068.
    EndOn(At(2025, 3, 4));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.IsSetRepeatEndDate, 1);
    EXPECT_EQ(D(m_s.RepeatEndDate), QStringLiteral("2025-03-04 10:59:00"));

    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59));
    Repeat(1012);
    EndOn(At(2025, 3, 3));
    ExpectRefused(10068);
}

TEST_F(RecurrenceTest, LunarAppointment)
{
    // The tab never shown: a one-off lunar appointment.
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 4, 10, 59), false);
    // Clicking 1113 with the tab never shown saves a one-off record with CalendarType 1.
    Click(1113);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 0);
    EXPECT_EQ(m_s.CalendarType, 1);

    // Shown with a repetition: yearly on the lunar date only.
    OpenNew(At(2025, 3, 4, 10, 30), At(2025, 3, 5, 10, 59), false);
    Click(1113);
    ShowTab(CScheduleSettingDlg::TabRepeat);
    Click(1009);
    // Once repetition is on for a lunar record, only the yearly radio 1015 is enabled, and it is
    // chosen. Its month (index 1) and day ("5") are filled in and locked, and 1159 is hidden.
    for (int id : {1012, 1013, 1014})
        EXPECT_FALSE(Ctrl(id)->isEnabled()) << id;
    EXPECT_TRUE(Ctrl(1015)->isEnabled());
    EXPECT_TRUE(CtrlAs<QAbstractButton>(1015)->isChecked());
    EXPECT_EQ(CtrlAs<QComboBox>(1151)->currentIndex(), 1);
    EXPECT_EQ(CtrlAs<QLineEdit>(1162)->text(), QStringLiteral("5"));
    EXPECT_FALSE(Ctrl(1151)->isEnabled());
    EXPECT_FALSE(Ctrl(1162)->isEnabled());
    EXPECT_FALSE(Ctrl(1159)->isVisibleTo(m_dlg.get()));
    // A repeating lunar appointment starts and ends on one day.
    EXPECT_EQ(Picker(1110).GetDay(), 4);
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_repeat_yearly_lunar"));
    // Saving stores Repeat 6, with RepeatStartDate equal to StartTime.
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(m_s.Repeat, 6);
    EXPECT_EQ(m_s.RepeatStartDate, m_s.StartTime);
    EXPECT_EQ(m_s.CalendarType, 1);
}

TEST_F(RecurrenceTest, SplitOccurrenceSavesWithoutRepetition)
{
    // A repeating series and a child are stored, linked by a mask for 2025-03-04.
    CSchedule series = Appointment();
    series.Repeat = 2;
    ASSERT_EQ(m_doc->NewData(&series), 0);
    CSchedule child = Appointment();
    child.Repeat = 2;
    child.SetGUIDKey(QStringLiteral("CHILD-KEY"));
    CMask mask;
    mask.RecordType = 2;
    mask.RepeatFK = series.GetGUIDKey();
    mask.ChildFK = child.GetGUIDKey();
    mask.StartDay = mask.EndDay = At(2025, 3, 4);
    ASSERT_EQ(m_doc->NewData(&mask), 0);

    // The record is opened once with the child's own key and once with another key and the third
    // Open argument true. Each time every recurrence control is disabled, and OK saves Repeat 0.
    for (bool single : {false, true}) {
        SCOPED_TRACE(single);
        CSchedule s = child;
        if (single)
            s.SetGUIDKey(QStringLiteral("OTHER"));
        Open(&s, 0, single);
        ShowTab(CScheduleSettingDlg::TabRepeat);
        EXPECT_TRUE(CtrlAs<QCheckBox>(1009)->isChecked());
        for (int id : {1009, 1010, 1012, 1013, 1014, 1015})
            EXPECT_FALSE(Ctrl(id)->isEnabled()) << id;
        EXPECT_FALSE(Ctrl(1017)->isEnabled());
        ASSERT_TRUE(PressOk());
        EXPECT_EQ(s.Repeat, 0);
    }
}

TEST_F(RecurrenceTest, StoredValuesOutOfRangeOpenSafely)
{
    CSchedule s = Appointment();
    // Repeat 12 is outside the stored kinds; the pane opens with 1009 checked.
    s.Repeat = 12;
    Open(&s, 0);
    ShowTab(CScheduleSettingDlg::TabRepeat);
    EXPECT_TRUE(CtrlAs<QCheckBox>(1009)->isChecked());

    s.Repeat = 5;
    // A week order of 9 opens with index 0 in 1149.
    s.RepeatWeekOrder = 9;
    Open(&s, 0);
    ShowTab(CScheduleSettingDlg::TabRepeat);
    EXPECT_EQ(CtrlAs<QComboBox>(1149)->currentIndex(), 0);

    s.Repeat = 3;
    // 0xFF80 | 32 keeps Monday's 32 plus bits above the week. The Monday box (1137) is checked,
    // and saving stores only 32.
    s.RepeatDayOfWeek = 0xFF80 | 32;
    Open(&s, 0);
    ShowTab(CScheduleSettingDlg::TabRepeat);
    EXPECT_TRUE(CtrlAs<QCheckBox>(1137)->isChecked());
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(s.RepeatDayOfWeek, 32);
}

// ---- task mode --------------------------------------------------------------

namespace {

// The least task dialog: one tab with the recurrence pane in task mode.
class CTaskRepeatHost : public CRecordSettingDlg, public IRecordPaneHost
{
public:
    // Passes a layout built by an immediately invoked lambda to the base constructor, then hosts
    // one recurrence pane in a single tab.
    explicit CTaskRepeatHost(CPrimaryTask* task)
        : CRecordSettingDlg(nullptr, 0, [] {
              Layout l;
              l.clientSize = QSize(440, 330);
              l.tabCtrlId = 1100;
              return l;
          }())
        , m_task(task)
        , m_repeat(new CCfgRepeatDlg)
    {
        m_repeat->SetHost(this);
        m_repeat->SetRecord(task);
        AddTab(IDS_10404, m_repeat);
    }
    // The start and the end are both the task date, so a task occupies a single instant here and
    // SetPaneEndToStart has nothing to do.
    COleDateTime PaneStartDateTime() const override { return m_task->TaskDate; }
    COleDateTime PaneEndDateTime() const override { return m_task->TaskDate; }
    void SetPaneEndToStart() override {}
    // Repetition counts as chosen whenever the pane is not set to no repetition.
    bool IsRepeatChosen() const override { return !m_repeat->IsNoRepeat(); }

protected:
    // Runs before the pane is built and sets it up as an existing record of data type 5000.
    void BeforeCreatePane(int, CCfgPane*) override
    {
        m_repeat->SetNewRecord(0);
        m_repeat->SetDataType(5000);
    }
    // The dialog's save result is the pane's Save result.
    bool SaveRecord() override { return m_repeat->Save(); }

private:
    CPrimaryTask* m_task;
    CCfgRepeatDlg* m_repeat;
};

} // namespace

TEST_F(RecurrenceTest, TaskMode)
{
    CPrimaryTask task;
    task.TaskDate = At(2025, 3, 4, 9, 0);
    {
        CTaskRepeatHost host(&task);
        host.show();
        QCoreApplication::processEvents();
        // The clicks land at (8, 10), near the box's left edge. An end date of 2025-03-03, the day
        // before the task date, brings 10068, as it does in RepeatEndDay, and the dialog stays
        // open.
        QTest::mouseClick(host.findChild<QCheckBox*>("1009"), Qt::LeftButton, {}, QPoint(8, 10));
        QTest::mouseClick(host.findChild<QCheckBox*>("1010"), Qt::LeftButton, {}, QPoint(8, 10));
        host.findChild<QDateTimeEdit*>("1135")->setDateTime(QDateTime(QDate(2025, 3, 3), QTime(0, 0)));
        testsupport::Prompt().QueueAnswer(IDOK, 10068);
        QTest::mouseClick(host.OkButton(), Qt::LeftButton, {}, QPoint(25, 10));
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
    }

    CPrimaryTask weekly;
    weekly.TaskDate = At(2025, 3, 4, 9, 0);
    weekly.Repeat = 3;
    weekly.RepeatTime = 2;
    weekly.RepeatDayOfWeek = 40;
    weekly.RepeatWeekOrder = 1;
    weekly.RepeatEndDate = At(2025, 6, 1);
    CTaskRepeatHost host(&weekly);
    host.show();
    QCoreApplication::processEvents();
    // The mask 40 includes Monday's 32, so 1137 opens checked.
    EXPECT_TRUE(host.findChild<QCheckBox*>("1137")->isChecked());
    // Clicking 1009 and then OK saves Repeat 0, while RepeatTime, the day mask and the end date
    // keep their stored values.
    QTest::mouseClick(host.findChild<QCheckBox*>("1009"), Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseClick(host.OkButton(), Qt::LeftButton, {}, QPoint(25, 10));
    EXPECT_EQ(host.result(), IDOK);
    EXPECT_EQ(weekly.Repeat, 0);
    EXPECT_EQ(weekly.RepeatTime, 2);
    EXPECT_EQ(weekly.RepeatDayOfWeek, 40);
    EXPECT_EQ(weekly.RepeatEndDate, At(2025, 6, 1));
}
