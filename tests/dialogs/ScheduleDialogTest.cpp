// The schedule dialog as a whole: its frame, the save chain over the panes,
// the copy-to-task slot and the working copy.
#include <QCheckBox>
#include <QLineEdit>

#include "DialogTestSupport.h"
#include "dialogs/ApplyTaskPane.h"
#include "dialogs/ApplyTaskPlaceholder.h"
#include "dialogs/CfgRepeatDlg.h"
#include "dialogs/CfgScheduleGeneralDlg.h"
#include "dialogs/RecordTabCtrl.h"
#include "platform/StringTable.h"

using namespace dlgtest;

namespace {

// A copy-to-task pane that records what it was told.
class CFakeApplyTask : public CApplyTaskPaneBase
{
public:
    // Shared by the test and every pane the factory builds, because the factory lambda captures
    // one Log by reference; the test sets answer, checked and copy, and reads back the rest.
    struct Log
    {
        QStringList contents;
        int saves = 0;
        // Returned by Save, so setting it false makes tab 3 refuse and stops the dialog's OK.
        bool answer = true;
        bool checked = false;
        // The working copy's repetition and alarm when Save ran.
        int repeatAtSave = -1;
        int alarmAtSave = -1;
        // When set, Save reads Repeat and Alarm from it, which shows what the earlier panes had
        // written into the working copy before tab 3 saved.
        const CSchedule* copy = nullptr;
    };
    explicit CFakeApplyTask(Log* log)
        : m_log(log)
    {
    }
    // Appends rather than replaces, so the test sees each content the dialog passed, in order.
    void SetContent(const QString& content) override { m_log->contents << content; }
    bool IsChecked() const override { return m_log->checked; }
    bool Save() override
    {
        ++m_log->saves;
        if (m_log->copy) {
            m_log->repeatAtSave = m_log->copy->Repeat;
            m_log->alarmAtSave = m_log->copy->Alarm;
        }
        return m_log->answer;
    }

private:
    // Not owned: the Log must outlive every pane the factory makes.
    Log* m_log;
};

class ScheduleDialogTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        // The factory lambda in CopyToTaskSlot captures a local Log, so it is cleared here before
        // any later test opens a dialog.
        SetApplyTaskPaneFactory(nullptr);
        DialogFixture::TearDown();
    }
};

} // namespace

TEST_F(ScheduleDialogTest, FrameLayoutAndCaptions)
{
    CSchedule s = Appointment();
    // A new record (1) and an edited one (0) differ only in title, IDS_10011 against IDS_10012;
    // the layout checks are the same for both.
    for (int newRecord : {1, 0}) {
        Open(&s, newRecord);
        EXPECT_EQ(m_dlg->GetTitle(), StringTableText(newRecord ? IDS_10011 : IDS_10012));
        const int w = m_dlg->width();
        const int h = m_dlg->height();
        EXPECT_EQ(m_dlg->CancelButton()->geometry(), QRect(w - 60, h - 30, 50, 20));
        EXPECT_EQ(m_dlg->OkButton()->geometry(), QRect(w - 120, h - 30, 50, 20));
        // The tab control ends at h - 31, one pixel above the buttons' top at h - 30.
        EXPECT_EQ(m_dlg->TabCtrl()->geometry(), QRect(QPoint(2, 25), QPoint(w - 2, h - 31)));
        EXPECT_EQ(m_dlg->GeneralPane()->pos(), QPoint(2, 21));
        EXPECT_EQ(m_dlg->GetPlacementKey(), QStringLiteral("AddSchedule"));
    }
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_general_edit"));
}

// Repeat, Alarm and RepeatTime are nonzero so a pane that saved them would show; no tab but 0 is
// opened, so panes 1 to 3 are never created and these stored values pass through.
TEST_F(ScheduleDialogTest, OkAtOnceSavesOnlyTheGeneralPane)
{
    CSchedule s = Appointment();
    s.Repeat = 2;
    s.RepeatStartDate = At(2025, 1, 1, 10, 30);
    s.Alarm = 3;
    s.RepeatTime = 1;
    Open(&s, 0);
    ASSERT_TRUE(PressOk());
    for (int tab : {1, 2, 3})
        EXPECT_EQ(m_dlg->CreatedPane(tab), nullptr) << tab;
    EXPECT_EQ(s.Repeat, 2);
    EXPECT_EQ(s.Alarm, 3);
    // The general pane places RepeatStartDate on the start, as it always does.
    EXPECT_EQ(s.RepeatStartDate, s.StartTime);
}

TEST_F(ScheduleDialogTest, RefusalKeepsTheShownTabAndTheCallersRecord)
{
    CSchedule s = Appointment();
    const QStringList before = Fields(s);
    Open(&s, 0);
    ShowTab(1);
    Click(1009);
    Type(1018, QStringLiteral("0"));
    ShowTab(2);
    // The answer is queued for message 10327 before OK; the refusal leaves tab 2 current even
    // though the message comes from an edit made on tab 1.
    testsupport::Prompt().QueueAnswer(IDOK, 10327);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(m_dlg->GetCurrentTab(), 2);
    Click(IDCANCEL);
    // Edits go to a working copy, so after a refusal and Cancel the caller's record keeps every
    // field.
    EXPECT_EQ(Fields(s), before);

    // Cancel and Escape after edits in every pane.
    for (bool escape : {false, true}) {
        Open(&s, 0);
        // One edit in each of the general, recurrence and alarm panes before leaving.
        CtrlAs<QPlainTextEdit>(1116)->setPlainText(QStringLiteral("다른 내용"));
        Click(1113);
        ShowTab(1);
        Click(1009);
        ShowTab(2);
        Click(1125);
        if (escape)
            Key(Qt::Key_Escape);
        else
            Click(IDCANCEL);
        EXPECT_EQ(m_dlg->result(), IDCANCEL);
        EXPECT_EQ(Fields(s), before);
    }
}

TEST_F(ScheduleDialogTest, CopyToTaskSlot)
{
    // The placeholder: its box disabled, never ticked, its save agrees.
    CSchedule s = Appointment();
    Open(&s, 0);
    ShowTab(3);
    EXPECT_FALSE(Ctrl(1173)->isEnabled());
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_add_task_placeholder"));
    ASSERT_TRUE(PressOk());
    EXPECT_FALSE(m_dlg->IsAddAsTaskChecked());

    CFakeApplyTask::Log log;
    // Each Open builds its copy-to-task pane through this factory, so every pane made from here on
    // writes to the same log.
    SetApplyTaskPaneFactory([&log] { return new CFakeApplyTask(&log); });
    s = Appointment();
    Open(&s, 0);
    log.copy = &m_dlg->WorkingCopy();
    ShowTab(3);
    CtrlAs<QPlainTextEdit>(1116)->setPlainText(QStringLiteral("바뀐 내용"));
    ShowTab(0);
    ShowTab(3);
    // The pane is told the content each time tab 3 is shown: first the appointment's own text,
    // then the text edited on tab 0.
    EXPECT_EQ(log.contents, (QStringList{QStringLiteral("회의"), QStringLiteral("바뀐 내용")}));

    // The chain: general, recurrence, alarm, then tab 3.
    ShowTab(1);
    Click(1009);
    ShowTab(2);
    Click(1121);
    // Tab 3 refuses: Save ran once and saw Repeat 1 and Alarm 1 already in the working copy, yet
    // s.Repeat is still 0 because nothing reaches the caller's record on a refusal.
    log.answer = false;
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(log.saves, 1);
    EXPECT_EQ(log.repeatAtSave, 1);
    EXPECT_EQ(log.alarmAtSave, 1);
    EXPECT_EQ(s.Repeat, 0);

    log.answer = true;
    log.checked = true;
    ASSERT_TRUE(PressOk());
    EXPECT_TRUE(m_dlg->IsAddAsTaskChecked());
    EXPECT_EQ(s.Repeat, 1);

    // A refusal before tab 3 never reaches it.
    s = Appointment();
    Open(&s, 0);
    ShowTab(3);
    ShowTab(1);
    Click(1009);
    Type(1018, QStringLiteral("200"));
    testsupport::Prompt().QueueAnswer(IDOK, 10327);
    // The recurrence pane refuses with 10327, so tab 3's Save is never called and the count stays
    // at this value.
    const int saves = log.saves;
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(log.saves, saves);
}

TEST_F(ScheduleDialogTest, ContentKeepsItsLimitAndLineBreaks)
{
    CSchedule s = Appointment();
    s.Content = QStringLiteral("첫 줄\r\n둘째 줄");
    Open(&s, 0);
    auto* edit = CtrlAs<QPlainTextEdit>(1116);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("첫 줄\n둘째 줄"));
    // Pasted past the limit: cut to 16,384 stored units (a break counts two).
    edit->setPlainText(QString());
    // 16,380 + 1 + 10 characters pasted; stored, the break becomes two units, 16,382, which leaves
    // room for 2 of the 10 characters: 16,384 in all.
    edit->insertPlainText(QString(16380, u'가') + QStringLiteral("\n") + QString(10, u'나'));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(s.Content, QString(16380, u'가') + QStringLiteral("\r\n나나"));
}
