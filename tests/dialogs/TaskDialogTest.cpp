// The primary-task dialog and the two copy panes: the general pane's checks,
// the save chain, the stored copies and the working copy.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

#include "DialogTestSupport.h"
#include "common/DateUtil.h"
#include "dialogs/ApplyTaskPane.h"
#include "dialogs/CfgApplyScheduleDlg.h"
#include "dialogs/CfgApplyTaskDlg.h"
#include "dialogs/CfgGeneralDlg.h"
#include "dialogs/PrimaryTaskSettingDlg.h"

using namespace dlgtest;

namespace {

// Defaults to midnight of 2025-03-04; the same date fills TaskDate and RepeatStartDate.
CPrimaryTask StoredTask(const COleDateTime& date = At(2025, 3, 4, 0, 0, 0))
{
    CPrimaryTask t;
    t.SetGUIDKey(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    t.Content = QStringLiteral("보고서");
    t.TaskDate = date;
    t.RepeatStartDate = date;
    t.Status = 1;
    t.Priority = 2;
    t.SetCreateTime(At(2025, 1, 1, 9, 0, 0));
    t.SetModifyTime(At(2025, 1, 1, 9, 0, 0));
    t.DelayTime = RecordDefaultDate();
    return t;
}

// An OLE date as the data file's REAL column prints with six decimals.
QString Real(const COleDateTime& t)
{
    // Six decimals match the printf('%.6f', ...) used in the queries below, so the strings compare
    // equal.
    return QString::number(double(t), 'f', 6);
}

// Dates use eight decimals so that a change in any listed field, times included, makes the before
// and after lists differ.
QStringList TaskFields(const CPrimaryTask& t)
{
    auto d = [](const COleDateTime& v) { return QString::number(double(v), 'f', 8); };
    return {t.GetGUIDKey(), t.Content, QString::number(t.Status), QString::number(t.Priority), d(t.TaskDate),
            d(t.DelayTime), QString::number(t.Repeat), QString::number(t.IsSetRepeatEndTime), d(t.RepeatStartDate),
            d(t.RepeatEndDate), QString::number(t.RepeatDayOfWeek), QString::number(t.RepeatTime),
            QString::number(t.Delayed), QString::number(t.RepeatWeekOrder), d(t.GetCreateTime()),
            d(t.GetModifyTime())};
}

class TaskDialogTest : public DialogFixture
{
protected:
    void TearDown() override
    {
        // The task dialog is destroyed before the fixture's teardown, and the factory is cleared
        // as in ScheduleDialogTest.
        m_task.reset();
        SetApplyTaskPaneFactory(nullptr);
        DialogFixture::TearDown();
    }
    // SetPrimaryTask is skipped for a null task and SetDate is used only for a new record; Drive
    // then runs the dialog for the test.
    CPrimaryTaskSettingDlg* OpenTask(CPrimaryTask* task, int newRecord, const COleDateTime& date = At(2025, 3, 4, 14, 40))
    {
        m_task = std::make_unique<CPrimaryTaskSettingDlg>(nullptr, newRecord);
        if (task)
            m_task->SetPrimaryTask(task);
        if (newRecord)
            m_task->SetDate(date);
        Drive(m_task.get());
        return m_task.get();
    }
    void TypeContent(int id, const QString& text)
    {
        auto* edit = CtrlAs<QPlainTextEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        // Select all and Backspace empty the edit first, so an empty text leaves it empty and any
        // other text replaces the old one.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        Compose(edit, text);
    }
    // Rows of a table, each row's columns joined with "|".
    QStringList Rows(const char* sql) const
    {
        QStringList rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_dataPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return {QStringLiteral("open failed")};
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList cols;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                rows << cols.join(u'|');
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return rows;
    }
    void Exec(const char* sql) const
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_dataPath.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    // The same query through the sqlite3 shell, when it is installed.
    QString Shell(const QString& sql) const
    {
        // A null result means sqlite3 is not on the path; callers check isNull and then skip the
        // comparison.
        const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (exe.isEmpty())
            return QString();
        QProcess p;
        p.start(exe, {m_dataPath, sql});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    std::unique_ptr<CPrimaryTaskSettingDlg> m_task;
};

} // namespace

TEST_F(TaskDialogTest, GeneralPaneRefusals)
{
    struct Case
    {
        const char* what;
        bool newRecord;
        int repeat;
        QString text;
        // The same id is queued as the prompt's answer and expected as the only message shown.
        int messageId;
    } cases[] = {
        {"new task postponed", true, 0, QStringLiteral("새 업무"), 10067},
        {"repeating task postponed", false, 2, QStringLiteral("반복"), 10127},
        {"empty text", false, 0, QString(), 10055},
    };
    for (const Case& c : cases) {
        CPrimaryTask t = StoredTask();
        t.Repeat = WORD(c.repeat);
        const QStringList before = TaskFields(t);
        OpenTask(&t, c.newRecord ? 1 : 0);
        TypeContent(1004, c.text);
        // The empty-text case keeps the stored state, so only the empty check can refuse; the
        // others choose state 4, the postponed state.
        if (c.messageId != 10055)
            Choose(1007, 4);
        // Reset clears earlier prompts so Messages lists only this case's one.
        testsupport::Prompt().Reset();
        testsupport::Prompt().QueueAnswer(IDOK, c.messageId);
        EXPECT_FALSE(PressOk()) << c.what;
        EXPECT_EQ(Messages(), QList<int>{c.messageId}) << c.what;
        EXPECT_TRUE(IsOpen()) << c.what;
        Click(IDCANCEL);
        EXPECT_EQ(TaskFields(t), before) << c.what;
    }
    // Without a task OK ends the dialog as cancelled.
    OpenTask(nullptr, 0);
    Click(IDOK);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(m_task->result(), IDCANCEL);
}

TEST_F(TaskDialogTest, PostponementDates)
{
    // Stored on 2025-03-04: postponed to the same day is refused, a day later kept.
    CPrimaryTask t = StoredTask();
    OpenTask(&t, 0);
    // Choosing state 4 shows picker 1181, preset to the stored date plus one: 2025-03-04 gives
    // 2025-03-05.
    Choose(1007, 4);
    EXPECT_TRUE(Ctrl(1181)->isVisible());
    EXPECT_EQ(MakeDateTime(Picker(1181), 0, 0, 0), At(2025, 3, 5));
    // The same day as the task date is refused with 10118; a later day is saved as DelayTime with
    // Delayed 1.
    SetPicker(1181, At(2025, 3, 4));
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10118);
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Messages(), QList<int>{10118});
    SetPicker(1181, At(2025, 3, 5));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(t.Status, 4);
    EXPECT_EQ(t.Delayed, 1);
    EXPECT_EQ(t.DelayTime, At(2025, 3, 5));

    // Any other state clears the postponement.
    OpenTask(&t, 0);
    EXPECT_TRUE(Ctrl(1181)->isVisible());
    Choose(1007, 1);
    EXPECT_FALSE(Ctrl(1181)->isVisible());
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(t.Delayed, 0);
    EXPECT_EQ(t.DelayTime, At(1900, 1, 1));

    // Preset: a new task takes the task date + 1; an edited one without a
    // valid DelayTime the stored date + 1; values outside the combos "미설정".
    OpenTask(&t, 1, At(2025, 6, 10, 9, 0));
    Choose(1007, 4);
    EXPECT_EQ(MakeDateTime(Picker(1181), 0, 0, 0), At(2025, 6, 11));
    Click(IDCANCEL);
    // An invalid DelayTime with priority 42 and state 99: both combos fall to their last entries,
    // index 9 and index 6.
    CPrimaryTask odd = StoredTask(At(2025, 2, 1));
    odd.DelayTime = COleDateTime();
    odd.DelayTime.SetStatus(COleDateTime::invalid);
    odd.Priority = 42;
    odd.Status = 99;
    OpenTask(&odd, 0);
    EXPECT_EQ(CtrlAs<QComboBox>(1006)->currentIndex(), 9);
    EXPECT_EQ(CtrlAs<QComboBox>(1007)->currentIndex(), 6);
    // The preset follows picker 1008's current date, 2025-02-03 giving 2025-02-04, not the stored
    // 2025-02-01.
    SetPicker(1008, At(2025, 2, 3));
    Choose(1007, 4);
    EXPECT_EQ(MakeDateTime(Picker(1181), 0, 0, 0), At(2025, 2, 4));
}

TEST_F(TaskDialogTest, TabsAndKeys)
{
    CPrimaryTask t = StoredTask();
    OpenTask(&t, 0);
    EXPECT_EQ(m_task->GetTitle(), StringTableText(IDS_10010));
    EXPECT_EQ(m_task->GetPlacementKey(), QStringLiteral("AddPrimaryTask"));
    const int w = m_task->width(), h = m_task->height();
    // This dialog's buttons sit 65 and 130 from the right edge and its general pane at x 0, unlike
    // the schedule dialog's 60, 120 and 2.
    EXPECT_EQ(m_task->CancelButton()->geometry(), QRect(w - 65, h - 30, 50, 20));
    EXPECT_EQ(m_task->OkButton()->geometry(), QRect(w - 130, h - 30, 50, 20));
    EXPECT_EQ(m_task->GeneralPane()->pos(), QPoint(0, 21));
    QList<int> tabs;
    // Ctrl+Tab steps through the three tabs and wraps: 1, 2, then 0.
    for (int i = 0; i < 3; ++i) {
        Key(Qt::Key_Tab, Qt::ControlModifier);
        tabs << m_task->GetCurrentTab();
    }
    EXPECT_EQ(tabs, (QList<int>{1, 2, 0}));
    Choose(1007, 4);
    // With the postponement picker shown, Shift+Tab from OK lands on 1008.
    KeyOn(IDOK, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(FocusId(), 1008);
}

TEST_F(TaskDialogTest, CopyToTaskPaneStoresATask)
{
    // The real copy pane is used here, so OK writes a row into Primarytask.
    SetApplyTaskPaneFactory([] { return new CCfgApplyTaskDlg; });
    // Rows already in the table are counted first; later counts are compared against this.
    const int before = Rows("SELECT count(*) FROM Primarytask").value(0).toInt();
    CSchedule s = Appointment(At(2025, 3, 6, 9, 30), At(2025, 3, 6, 10, 0));
    Open(&s, 0);
    ShowTab(3);
    // 1046 stays disabled until 1173 is ticked.
    EXPECT_FALSE(Ctrl(1046)->isEnabled());
    Click(1173);
    EXPECT_TRUE(Ctrl(1046)->isEnabled());
    // The ticked box freezes the copied text.
    ShowTab(0);
    CtrlAs<QPlainTextEdit>(1116)->setPlainText(QStringLiteral("바뀐 내용"));
    ShowTab(3);
    EXPECT_EQ(CtrlAs<QPlainTextEdit>(1046)->toPlainText(), QStringLiteral("회의"));
    Choose(1039, 1);
    Choose(1040, 1);
    testsupport::SaveShot(m_dlg.get(), QStringLiteral("schedule_copy_to_task"));

    // A store that fails: 10056, the dialog stays on tab 3, no row.
    Exec("CREATE TRIGGER no_tasks BEFORE INSERT ON Primarytask BEGIN SELECT RAISE(ABORT, 'no'); END;");
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10187); testsupport::Prompt().QueueAnswer(IDOK, 10056);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(Messages().contains(10056));
    EXPECT_EQ(m_dlg->GetCurrentTab(), 3);
    // The failed store leaves the count unchanged; the trigger is then dropped so the next OK can
    // store.
    EXPECT_EQ(Rows("SELECT count(*) FROM Primarytask").value(0).toInt(), before);
    Exec("DROP TRIGGER no_tasks;");

    ASSERT_TRUE(PressOk());
    EXPECT_TRUE(m_dlg->IsAddAsTaskChecked());
    const QStringList rows = Rows("SELECT Content, Priority, Status, printf('%.6f', TaskDate), "
                                  "printf('%.6f', CreateTime), printf('%.6f', ModifyTime) FROM Primarytask");
    ASSERT_EQ(rows.size(), before + 1);
    // TaskDate is midnight of the appointment's day, 2025-03-06; CreateTime and ModifyTime carry
    // the same value, 2025-03-04 10:40.
    EXPECT_EQ(rows.last(), QStringLiteral("회의|1|1|%1|%2|%2").arg(Real(At(2025, 3, 6)), Real(At(2025, 3, 4, 10, 40))));
    // The external shell reads the same file; CreateTime > 2 and ModifyTime > 2 print 1 when both
    // stamps are stored as numbers above 2.
    const QString shell = Shell(QStringLiteral(
        "SELECT Content, Priority, Status, CreateTime > 2, ModifyTime > 2 FROM Primarytask"));
    if (!shell.isNull()) {
        EXPECT_TRUE(shell.endsWith(QStringLiteral("회의|1|1|1|1"))) << shell.toStdString();
    }

    // Unticked, OK ends the dialog and stores nothing more.
    s = Appointment();
    Open(&s, 0);
    ShowTab(3);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Rows("SELECT count(*) FROM Primarytask").value(0).toInt(), before + 1);
}

TEST_F(TaskDialogTest, CopyToSchedulePaneStoresOneAppointment)
{
    struct Case
    {
        bool allDay;
        const char* times;
        int allday;
    } cases[] = {{false, "14:30:00-14:59:00", 0}, {true, "00:00:00-23:59:59", 1}};
    for (const Case& c : cases) {
        // The table is emptied so that Rows returns only the row this case stores.
        Exec("DELETE FROM Schedule;");
        CPrimaryTask t = StoredTask(At(2025, 3, 4, 14, 40));
        OpenTask(&t, 0);
        ShowTab(2);
        // 1026 is disabled until 1174 is ticked; ticking 1253 then disables 1254.
        EXPECT_FALSE(Ctrl(1026)->isEnabled());
        Click(1174);
        EXPECT_TRUE(Ctrl(1254)->isEnabled());
        if (c.allDay) {
            Click(1253);
            EXPECT_FALSE(Ctrl(1254)->isEnabled());
        }
        if (!c.allDay) {
            testsupport::SaveShot(m_task.get(), QStringLiteral("task_copy_to_schedule"));
        }
        ASSERT_TRUE(PressOk()) << c.times;
        const CSchedule* created = m_task->GetCreatedSchedule();
        ASSERT_NE(created, nullptr);
        // Only the time parts are compared; the dates are checked through the stored row.
        EXPECT_EQ(created->StartTime.Format("%H:%M:%S") + u'-' +
                      created->EndTime.Format("%H:%M:%S"),
                  QString::fromLatin1(c.times));
        // Exactly one row, with Repeat 0 and Alarm 0, and the created and modified stamps both
        // 2025-03-04 10:40.
        EXPECT_EQ(Rows("SELECT printf('%.6f', StartTime), printf('%.6f', EndTime), Repeat, Alarm, Allday, "
                       "printf('%.6f', CreateTime), printf('%.6f', ModifyTime) FROM Schedule"),
                  QStringList{QStringLiteral("%1|%2|0|0|%3|%4|%4")
                                  .arg(Real(created->StartTime), Real(created->EndTime), QString::number(c.allday),
                                       Real(At(2025, 3, 4, 10, 40)))});
    }

    // Start after end: 10096, then fixed: exactly one row.
    Exec("DELETE FROM Schedule;");
    CPrimaryTask t = StoredTask(At(2025, 3, 4, 14, 40));
    OpenTask(&t, 0);
    ShowTab(2);
    Click(1174);
    // With 1036 set to 2025-03-03 the pane refuses with 10096; after it is set back to 2025-03-04,
    // OK stores one row, so the refused OK stored nothing.
    SetPicker(1036, At(2025, 3, 3));
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10096);
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Messages(), QList<int>{10096});
    SetPicker(1036, At(2025, 3, 4));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(Rows("SELECT count(*) FROM Schedule"), QStringList{QStringLiteral("1")});
}

TEST_F(TaskDialogTest, CancelLeavesTheTaskAsItWas)
{
    CPrimaryTask t = StoredTask();
    const QStringList before = TaskFields(t);
    OpenTask(&t, 0);
    // Edits on all three tabs, then Cancel: every field listed by TaskFields stays as before.
    TypeContent(1004, QStringLiteral("다른 업무"));
    Choose(1006, 7);
    Choose(1007, 4);
    SetPicker(1008, At(2025, 4, 1));
    ShowTab(1);
    Click(1009);
    ShowTab(2);
    Click(1174);
    testsupport::SaveShot(m_task.get(), QStringLiteral("task_tab_copy"));
    ShowTab(0);
    testsupport::SaveShot(m_task.get(), QStringLiteral("task_tab_general_postponed"));
    ShowTab(1);
    testsupport::SaveShot(m_task.get(), QStringLiteral("task_tab_recurrence"));
    Click(IDCANCEL);
    EXPECT_EQ(TaskFields(t), before);
}
