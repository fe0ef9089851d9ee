// The general and alarm panes of the schedule dialog.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "DialogTestSupport.h"
#include "dialogs/CfgScheduleAlarmDlg.h"
#include "dialogs/CfgScheduleGeneralDlg.h"

using namespace dlgtest;

namespace {

// Opens the schedule dialog on bare records and reads its panes through the fixture's control
// helpers.
class GeneralPaneTest : public DialogFixture
{
protected:
    // Unlike the fixture's Open, the period comes from the arguments rather than the record, and
    // the window is not activated. Replacing m_dlg destroys the previous dialog.
    CScheduleSettingDlg* OpenNew(CSchedule* s, const COleDateTime& start, const COleDateTime& end)
    {
        m_dlg = std::make_unique<CScheduleSettingDlg>(nullptr, 1);
        m_dlg->SetSchedule(s);
        m_dlg->SetPeriod(start, end);
        m_dlg->show();
        QCoreApplication::processEvents();
        return m_dlg.get();
    }
    void TypeContent(const QString& text)
    {
        // The content goes in as committed input-method text, because it is Korean.
        auto* edit = CtrlAs<QPlainTextEdit>(1116);
        edit->setFocus();
        Compose(edit, text);
    }
    QString Times() const
    {
        // Gives both pickers as "HH:MM:SS-HH:MM:SS". Each row and the saved record are compared
        // against this form.
        return Picker(1109).Format("%H:%M:%S") + u'-' + Picker(1111).Format("%H:%M:%S");
    }
};

} // namespace

TEST_F(GeneralPaneTest, NewAppointmentFillsItsHalfHour)
{
    struct Row
    {
        COleDateTime start, end;
        const char* shown;
    };
    // A null end (COleDateTime(0.0)) keeps only the start. For example, 10:40 shows 10:30-10:59
    // and 10:10 shows 10:00-10:30. With an end of 11:00 or 11:45 the end becomes 11:30 or 11:59.
    const Row rows[] = {
        {At(2025, 3, 4, 10, 40), COleDateTime(0.0), "10:30:00-10:59:00"},
        {At(2025, 3, 4, 10, 10), COleDateTime(0.0), "10:00:00-10:30:00"},
        {At(2025, 3, 4, 10, 40), At(2025, 3, 4, 11, 0), "10:30:00-11:30:00"},
        {At(2025, 3, 4, 10, 40), At(2025, 3, 4, 11, 45), "10:30:00-11:59:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        CSchedule s;
        OpenNew(&s, row.start, row.end);
        EXPECT_EQ(Times(), QLatin1String(row.shown));
        TypeContent(QStringLiteral("회의"));
        ASSERT_TRUE(PressOk());
        EXPECT_EQ(s.StartTime.Format("%H:%M:%S") + u'-' + s.EndTime.Format("%H:%M:%S"), QLatin1String(row.shown));
        EXPECT_EQ(s.Content, QStringLiteral("회의"));
        // The creation time is the fixture clock's 10:40. The repeat start must follow the saved
        // start time.
        EXPECT_EQ(s.GetCreateTime(), At(2025, 3, 4, 10, 40));
        EXPECT_EQ(s.RepeatStartDate, s.StartTime);
    }
}

TEST_F(GeneralPaneTest, AllDayAndKinds)
{
    CSchedule preset;
    preset.Allday = 1;
    // A record preset as all-day shows 00:00:00-23:59:59 and disables both time pickers.
    OpenNew(&preset, At(2025, 3, 4, 10, 40), COleDateTime(0.0));
    EXPECT_EQ(Times(), QStringLiteral("00:00:00-23:59:59"));
    EXPECT_FALSE(Ctrl(1109)->isEnabled());
    EXPECT_FALSE(Ctrl(1111)->isEnabled());

    CSchedule s;
    OpenNew(&s, At(2025, 3, 4, 10, 40), COleDateTime(0.0));
    EXPECT_TRUE(Ctrl(1109)->isEnabled());
    // Index 2 of combo 1356 ticks box 1112 and forces the whole-day times. The index itself is
    // saved as Category.
    Choose(1356, 2); // "생일"
    EXPECT_TRUE(CtrlAs<QCheckBox>(1112)->isChecked());
    EXPECT_EQ(Times(), QStringLiteral("00:00:00-23:59:59"));
    TypeContent(QStringLiteral("생일"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(s.Allday, 1);
    EXPECT_EQ(s.Category, 2);
    EXPECT_EQ(s.EndTime, At(2025, 3, 4, 23, 59, 59));

    // A stored kind outside the list shows "일정".
    CSchedule odd = Appointment();
    // Category 7 is outside the combo's items, and the dialog falls back to index 0.
    odd.Category = 7;
    Open(&odd, 0);
    EXPECT_EQ(CtrlAs<QComboBox>(1356)->currentIndex(), 0);
}

TEST_F(GeneralPaneTest, SaveRefusesEmptyTextAndReversedTimes)
{
    CSchedule empty;
    OpenNew(&empty, At(2025, 3, 4, 10, 40), COleDateTime(0.0));
    // With empty content, OK raises message 10055, whose queued IDOK answer leaves the dialog open
    // and unsaved.
    testsupport::Prompt().QueueAnswer(IDOK, 10055);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(IsOpen());

    struct Row
    {
        COleDateTime start, end;
        bool saved;
    };
    // A start one minute after the end is refused with message 10062, and the caller's record
    // stays field-for-field unchanged. An equal start and end saves.
    for (const Row& row : {Row{At(2025, 3, 4, 11, 1), At(2025, 3, 4, 11, 0), false},
                           Row{At(2025, 3, 4, 11, 0), At(2025, 3, 4, 11, 0), true}}) {
        CSchedule s = Appointment(row.start, row.end);
        const QStringList before = Fields(s);
        Open(&s, 0);
        if (!row.saved)
            testsupport::Prompt().QueueAnswer(IDOK, 10062);
        EXPECT_EQ(PressOk(), row.saved);
        if (!row.saved) {
            EXPECT_TRUE(IsOpen());
            EXPECT_EQ(Fields(s), before);
        } else {
            EXPECT_EQ(s.StartTime, s.EndTime);
        }
    }
    // Zero pending answers shows that every queued answer was consumed, so each expected message
    // did appear.
    EXPECT_EQ(testsupport::Prompt().PendingAnswers(), 0);
}

TEST_F(GeneralPaneTest, LunarBoxShowsTheLunarDateOrRefusesOutsideTheTable)
{
    CSchedule s = Appointment();
    Open(&s, 0);
    // Ticking 1113 shows the lunar text for 2025-03-04 in 1114. Only the working copy's
    // CalendarType becomes 1, and Cancel leaves the caller's record at 0.
    Click(1113);
    auto* text = CtrlAs<QLineEdit>(1114);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), QStringLiteral("2025년 02월 05일"));
    EXPECT_EQ(m_dlg->WorkingCopy().CalendarType, 1);
    EXPECT_EQ(s.CalendarType, 0); // the caller's record waits for OK
    Click(IDCANCEL);
    EXPECT_EQ(s.CalendarType, 0);

    // A 2044 date lies outside the lunar table. Ticking raises message 10087, the box is unticked
    // again, and the text stays hidden.
    CSchedule late = Appointment(At(2044, 1, 10, 9), At(2044, 1, 10, 10));
    Open(&late, 0);
    testsupport::Prompt().QueueAnswer(IDOK, 10087);
    Click(1113);
    EXPECT_FALSE(CtrlAs<QCheckBox>(1113)->isChecked());
    EXPECT_FALSE(Ctrl(1114)->isVisible());
    EXPECT_EQ(m_dlg->WorkingCopy().CalendarType, 0);

    // Stored lunar outside the table: opens ticked, without a text.
    late.CalendarType = 1;
    Open(&late, 0);
    EXPECT_TRUE(CtrlAs<QCheckBox>(1113)->isChecked());
    EXPECT_FALSE(Ctrl(1114)->isVisible());

    // With the argument 1033, the same lunar date is formatted in month / day / year order.
    EXPECT_EQ(FormatLunarDateText(2025, 2, 5, 1033), QStringLiteral("02 / 05 / 2025"));
}

TEST_F(GeneralPaneTest, AlarmAboveEightSavesEightAndShortAlarmsStandUnderOnTime)
{
    CSchedule s = Appointment();
    // A stored alarm of 9 opens with button 1128 checked and is saved as 8.
    s.Alarm = 9;
    Open(&s, 0);
    ShowTab(CScheduleSettingDlg::TabAlarm);
    EXPECT_TRUE(CtrlAs<QAbstractButton>(1128)->isChecked());
    // Buttons 1122 and 1123 share the x position of 1121 and stand on the rows of 1127 and 1128
    // respectively.
    const QRect onTime = Ctrl(1121)->geometry();
    EXPECT_EQ(Ctrl(1122)->x(), onTime.x());
    EXPECT_EQ(Ctrl(1123)->x(), onTime.x());
    EXPECT_EQ(Ctrl(1122)->y(), Ctrl(1127)->y());
    EXPECT_EQ(Ctrl(1123)->y(), Ctrl(1128)->y());
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_alarm"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(s.Alarm, 8);

    Open(&s, 0);
    ShowTab(CScheduleSettingDlg::TabAlarm);
    // Clicking 1122 and confirming stores alarm value 2.
    Click(1122);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(s.Alarm, 2);
}
