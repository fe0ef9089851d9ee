// The mission, goal and main-task dialogs and the two quick-add pop-ups.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>

#include "DialogTestSupport.h"
#include "common/DateUtil.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/Mission.h"
#include "data/PrimaryTask.h"
#include "dialogs/AddToPrimaryTaskWnd.h"
#include "dialogs/AddToScheduleWnd.h"
#include "dialogs/CfgMainTaskDlg.h"
#include "dialogs/ContentEdit.h"
#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "dialogs/MissionSettingDlg.h"
#include "platform/ClaimRecord.h"
#include "platform/DataFolderLock.h"
#include "support/ExclusiveHold.h"
#include "ui/EditListCtrl.h"

using namespace dlgtest;

namespace {

// Each test keeps one dialog at a time in m_holder. Resetting the holder deletes the previous
// dialog before the next one is driven.
class RecordDialogsTest : public DialogFixture
{
protected:
    // Selecting all and pressing Backspace empties the box first, so it ends up holding exactly
    // the composed text.
    void TypeInto(int id, const QString& text)
    {
        auto* edit = CtrlAs<QPlainTextEdit>(id);
        // Streaming the id names the missing control in the failure message.
        ASSERT_NE(edit, nullptr) << id;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        Compose(edit, text);
    }
    QString Text(int id) const { return CtrlAs<QPlainTextEdit>(id)->toPlainText(); }
    // A new goal's dialog, shown, with the goal text set.
    CGoalSetSettingDlg* OpenNewGoal(CGoalSet& goal)
    {
        // The goal gets non-empty text before the dialog is opened, because a goal without text is
        // refused on OK (see the refusals in GoalEditsItsCopy).
        goal.Content = QStringLiteral("목표");
        // Mode 1 is passed, the mode these tests use for records being added.
        auto* dlg = new CGoalSetSettingDlg(nullptr, 1);
        m_holder.reset(dlg);
        dlg->SetGoalSet(&goal);
        Drive(dlg);
        return dlg;
    }

    std::unique_ptr<QDialog> m_holder;
};

// The key is built from the text (for example "하나-key"), so Steps can tell each step apart after
// the dialog has run.
CMiddleStep* RecordDialogsStep(const QString& text, const COleDateTime& date)
{
    auto* step = new CMiddleStep;
    step->SetGUIDKey(text + QStringLiteral("-key"));
    step->Content = text;
    step->LimitDateStep = date;
    return step;
}

// One line per child, deleted ones included: key, text, the limit date as a double, and IsDelete,
// joined by '|'. For example, a kept step reads "하나-key|하나|<date number>|0".
QStringList Steps(const CGoalSet& goal)
{
    QStringList out;
    for (int i = 0; i < goal.GetChildCount(); ++i) {
        auto* s = static_cast<CMiddleStep*>(goal.GetChildAt(i));
        out << s->GetGUIDKey() + u'|' + s->Content + u'|' + QString::number(double(s->LimitDateStep)) + u'|' +
                   QString::number(s->IsDelete);
    }
    return out;
}

} // namespace

TEST_F(RecordDialogsTest, Mission)
{
    CMission m;
    m.Content = QStringLiteral("a\tb");
    m_holder.reset(new CMissionSettingDlg(nullptr, 0));
    static_cast<CMissionSettingDlg*>(m_holder.get())->SetMission(&m);
    Drive(m_holder.get());
    // The tab stored in the content is shown as four blanks in the edit.
    EXPECT_EQ(Text(1239), QStringLiteral("a    b"));
    // The control named "2", the value of IDCANCEL, sits 60 pixels from the right edge and 30 from
    // the bottom, and is 50 by 20.
    EXPECT_EQ(m_holder->findChild<QWidget*>(QStringLiteral("2"))->geometry(),
              QRect(m_holder->width() - 60, m_holder->height() - 30, 50, 20));
    testsupport::SaveShot(m_holder.get(), QStringLiteral("mission_dialog"));
    Click(IDCANCEL);
    // Cancel leaves the record's text as it was, tab included.
    EXPECT_EQ(m.Content, QStringLiteral("a\tb"));

    CMission added;
    m_holder.reset(new CMissionSettingDlg(nullptr, 1));
    static_cast<CMissionSettingDlg*>(m_holder.get())->SetMission(&added);
    Drive(m_holder.get());
    // The prompt is reset and one answer is queued for message 10055. OK on an empty new mission
    // is refused, and only 10055 is shown.
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10055);
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Messages(), QList<int>{10055});
    TypeInto(1239, QStringLiteral("사명"));
    // Ctrl+S saves and closes the dialog. The create and modify times both take the test time.
    Key(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(IsOpen());
    EXPECT_EQ(added.Content, QStringLiteral("사명"));
    EXPECT_EQ(added.GetCreateTime(), At(2025, 3, 4, 10, 40));
    EXPECT_EQ(added.GetModifyTime(), At(2025, 3, 4, 10, 40));
}

// The data taken over by another planner while the dialog was open: its
// 확인 keeps the dialog and what was typed, and hands nothing back to be
// written.
TEST_F(RecordDialogsTest, ASaveAfterTheDataWasTakenOverKeepsTheDialog)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CDataFolderLock& claim = CDataFolderLock::Process();
    // The guard releases the claim when the test ends, even if a later ASSERT returns early.
    const auto release = qScopeGuard([&claim] { claim.Release(); });
    ASSERT_EQ(claim.Hold({folder.path()}), CDataFolderLock::Held);
    CMission added;
    m_holder.reset(new CMissionSettingDlg(nullptr, 1));
    static_cast<CMissionSettingDlg*>(m_holder.get())->SetMission(&added);
    Drive(m_holder.get());
    TypeInto(1239, QStringLiteral("사명"));
    // Between typing and OK, the claim record in the folder is replaced with one that names
    // another holder.
    ASSERT_TRUE(QFile::remove(folder.path() + u'/' + QLatin1StringView(claimrecord::kName)));
    ASSERT_TRUE(testsupport::PutClaimRecord(folder.path(), claimrecord::Text(testsupport::Elsewhere())));
    // OK is refused, the dialog stays open, the claim reports Lost, the typed text remains in the
    // box, and the record's content is still empty.
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(IsOpen());
    EXPECT_TRUE(claim.Lost());
    EXPECT_EQ(Text(1239), QStringLiteral("사명"));
    EXPECT_TRUE(added.Content.isEmpty());
    // Cancel closes the dialog before the guard releases the claim.
    Click(IDCANCEL);
}

TEST_F(RecordDialogsTest, GoalEditsItsCopy)
{
    // Builds a goal with a key, text, a reason and two keyed steps. It is called again for each
    // dialog, so every run starts from the same data.
    auto makeGoal = [](CGoalSet& g) {
        g.SetGUIDKey(QStringLiteral("goal-key"));
        g.Content = QStringLiteral("목표");
        g.Mission = QStringLiteral("이유");
        g.AddDataPos(RecordDialogsStep(QStringLiteral("하나"), At(2025, 6, 1)));
        g.AddDataPos(RecordDialogsStep(QStringLiteral("둘"), At(2025, 6, 2)));
    };
    // The same edits are made twice: once ending with Cancel, once with OK, each time on a fresh
    // goal.
    for (bool ok : {false, true}) {
        CGoalSet goal;
        makeGoal(goal);
        const QStringList before = Steps(goal);
        m_holder.reset(new CGoalSetSettingDlg(nullptr, 0));
        auto* dlg = static_cast<CGoalSetSettingDlg*>(m_holder.get());
        dlg->SetGoalSet(&goal);
        Drive(dlg);
        CMiddleStepListCtrl* list = dlg->StepList();
        // Two steps plus the free row make three rows.
        ASSERT_EQ(list->GetRowCount(), 3);
        // Edit step 1, delete step 2, add a step.
        list->ClickItem(0, 1, list->visualRect(list->model()->index(0, 1)).center());
        // Setting the editor text and then calling EndEditing commits the edit to row 0.
        list->GetEditor()->SetWindowText(QStringLiteral("하나!"));
        list->EndEditing();
        // Deleting row 1 hides "둘", so row 1 becomes the free row, and the "셋" typed next becomes
        // a new step.
        list->DeleteRow(1);
        list->ClickItem(1, 1, list->visualRect(list->model()->index(1, 1)).center());
        list->GetEditor()->SetWindowText(QStringLiteral("셋"));
        list->EndEditing();
        if (ok) {
            testsupport::SaveShot(dlg, QStringLiteral("goal_dialog"));
            ASSERT_TRUE(PressOk());
            // After OK the goal has three children: the edited step, the deleted step with its key
            // and text kept and IsDelete 1, and the new step. The goal keeps its key and is
            // restamped.
            QStringList after = Steps(goal);
            ASSERT_EQ(after.size(), 3);
            EXPECT_TRUE(after[0].startsWith(QStringLiteral("하나-key|하나!|")));
            EXPECT_TRUE(after[1].startsWith(QStringLiteral("둘-key|둘|")) && after[1].endsWith(QStringLiteral("|1")));
            EXPECT_TRUE(after[2].contains(QStringLiteral("|셋|")));
            EXPECT_EQ(goal.GetGUIDKey(), QStringLiteral("goal-key"));
            EXPECT_EQ(goal.GetModifyTime(), At(2025, 3, 4, 10, 40));
        } else {
            Click(IDCANCEL);
            // After Cancel the children match the snapshot exactly, so all the edits were made on
            // the dialog's copy.
            EXPECT_EQ(Steps(goal), before);
        }
    }

    // Refusals: no text (even with steps), no record.
    CGoalSet goal;
    // A goal with steps but empty text, in mode 0, is refused with 10060. A new goal dialog given
    // no goal is refused with 10061. The prompt is reset only before the first OK, so Messages
    // lists both in order.
    makeGoal(goal);
    goal.Content.clear();
    m_holder.reset(new CGoalSetSettingDlg(nullptr, 0));
    static_cast<CGoalSetSettingDlg*>(m_holder.get())->SetGoalSet(&goal);
    Drive(m_holder.get());
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10060);
    EXPECT_FALSE(PressOk());
    m_holder.reset(new CGoalSetSettingDlg(nullptr, 1));
    Drive(m_holder.get());
    testsupport::Prompt().QueueAnswer(IDOK, 10061);
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Messages(), (QList<int>{10060, 10061}));
}

TEST_F(RecordDialogsTest, GoalTabFromWhyTypesANewStep)
{
    CGoalSet goal;
    CGoalSetSettingDlg* dlg = OpenNewGoal(goal);
    // Tab from 1249 opens the step editor on row 0.
    KeyOn(1249, Qt::Key_Tab);
    CEditListCtrl* editor = dlg->StepList()->GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->IsEditing());
    EXPECT_EQ(editor->GetRow(), 0);
    QTest::keyClicks(editor, QStringLiteral("c"));
    // Ctrl+S pressed inside the editor commits the typed step and then saves and closes the
    // dialog.
    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsOpen());
    ASSERT_EQ(goal.GetCount(), 1);
    EXPECT_EQ(static_cast<CMiddleStep*>(goal.GetAt(0))->Content, QStringLiteral("c"));
}

// Enter on a step ends its edit and opens the next row; Enter never reaches
// the dialog's default button from inside the list.
TEST_F(RecordDialogsTest, GoalEnterOnAStepGoesToTheNextRow)
{
    CGoalSet goal;
    CGoalSetSettingDlg* dlg = OpenNewGoal(goal);
    CMiddleStepListCtrl* list = dlg->StepList();
    KeyOn(1249, Qt::Key_Tab);
    // Each case gives what is typed and then the row, text and live step count expected after
    // Enter.
    const struct {
        const char* typed; // nullptr: Enter on the list itself
        int editedRow;     // the row open after Enter
        const char* shown; // its text
        int steps;
    } steps[] = {
        {"첫 단계", 1, "", 1},
        {"둘째 단계", 2, "", 2},
        {"", 2, "", 2},  // Enter on the empty free row keeps it open
        {nullptr, 0, "첫 단계", 2}, // the list opens its current row
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed ? s.typed : "(list)");
        if (s.typed) {
            CEditListCtrl* editor = list->GetEditor();
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(editor->IsEditing());
            Compose(editor, QString::fromUtf8(s.typed));
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            // Escape closes the editor and leaves the focus on the list. Return on the list then
            // reopens the current row, row 0, with its text.
            QTest::keyClick(list->GetEditor(), Qt::Key_Escape);
            ASSERT_TRUE(list->hasFocus());
            QTest::keyClick(list, Qt::Key_Return);
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(IsOpen());
        ASSERT_TRUE(list->GetEditor()->IsEditing());
        EXPECT_TRUE(list->GetEditor()->hasFocus());
        EXPECT_EQ(list->GetEditor()->GetRow(), s.editedRow);
        EXPECT_EQ(list->GetEditor()->GetWindowText(), QString::fromUtf8(s.shown));
        // The goal stays empty until OK.
        EXPECT_EQ(goal.GetCount(), 0); // the dialog works on its copy
        EXPECT_EQ(list->LiveCount(), s.steps);
    }
    // Enter on a step in the middle opens the next step with its text.
    list->ClickItem(0, 1, list->visualRect(list->model()->index(0, 1)).center());
    // Return on row 0 opens row 1, which shows its stored text "둘째 단계".
    ASSERT_EQ(list->GetEditor()->GetRow(), 0);
    QTest::keyClick(list->GetEditor(), Qt::Key_Return);
    EXPECT_EQ(list->GetEditor()->GetRow(), 1);
    EXPECT_EQ(list->GetEditor()->GetWindowText(), QStringLiteral("둘째 단계"));
    // OK saves the steps typed.
    ASSERT_TRUE(PressOk());
    // OK copies both typed steps into the goal in their order.
    ASSERT_EQ(goal.GetCount(), 2);
    EXPECT_EQ(static_cast<CMiddleStep*>(goal.GetAt(1))->Content, QStringLiteral("둘째 단계"));
}

TEST_F(RecordDialogsTest, MainTask)
{
    auto* dlg = new CCfgMainTaskDlg(nullptr, 0);
    dlg->SetContent(QStringLiteral("x\ty"));
    m_holder.reset(dlg);
    Drive(dlg);
    // On open, the cursor is placed after the last character of the text.
    EXPECT_EQ(dlg->Edit()->textCursor().position(), dlg->Edit()->toPlainText().size());
    // At 500x300 the edit is inset by 10 on the left and right and ends 35 above the bottom.
    // Cancel sits at 500-60 and 300-30, and OK sits 60 pixels to its left.
    dlg->resize(500, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->Edit()->geometry().left(), 10);
    EXPECT_EQ(dlg->Edit()->geometry().right(), 500 - 10 - 1);
    EXPECT_EQ(dlg->Edit()->geometry().bottom(), 300 - 35 - 1);
    EXPECT_EQ(dlg->CancelButton()->geometry(), QRect(440, 270, 50, 20));
    EXPECT_EQ(dlg->OkButton()->geometry(), QRect(380, 270, 50, 20));
    testsupport::SaveShot(dlg, QStringLiteral("main_task_dialog_500x300"));
    dlg->resize(100, 100);
    QCoreApplication::processEvents();
    // Asking for 100x100 gives 334x210, so the dialog does not shrink below that size.
    EXPECT_EQ(dlg->size(), QSize(334, 210));
    testsupport::SaveShot(dlg, QStringLiteral("main_task_dialog_minimum"));
    // A tab of the text handed in stays a tab; one the user types comes back
    // as four blanks.
    QTextCursor end = dlg->Edit()->textCursor();
    end.movePosition(QTextCursor::End);
    dlg->Edit()->setTextCursor(end);
    // The tab is typed after "y": "x\ty" plus "\tz" comes back as "x\ty    z".
    dlg->Edit()->insertPlainText(QStringLiteral("\tz"));
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(dlg->GetContent(), QStringLiteral("x\ty    z"));

    // A new main task with no text is refused with 10055 and stays open.
    dlg = new CCfgMainTaskDlg(nullptr, 1);
    m_holder.reset(dlg);
    Drive(dlg);
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10055);
    EXPECT_FALSE(PressOk());
    EXPECT_TRUE(IsOpen());
    EXPECT_EQ(Messages(), QList<int>{10055});
}

TEST_F(RecordDialogsTest, QuickAddSchedule)
{
    // One case: the date handed in, the all-day flag, whether 1275 is clicked, and the start and
    // end expected.
    struct Case
    {
        COleDateTime date;
        int allday;
        bool tickLater;
        COleDateTime start, end;
    } cases[] = {
        {At(2025, 3, 4, 9, 10), 0, false, At(2025, 3, 4, 9, 0), At(2025, 3, 4, 9, 30)},
        {At(2025, 3, 4, 9, 40), 0, false, At(2025, 3, 4, 9, 30), At(2025, 3, 4, 9, 59)},
        {At(2025, 3, 4, 9, 10), 1, false, At(2025, 3, 4), At(2025, 3, 4, 23, 59, 59)},
        {At(2025, 3, 4, 9, 10), 0, true, At(2025, 3, 4), At(2025, 3, 4, 23, 59, 59)},
    };
    // 9:10 gives 9:00 to 9:30, and 9:40 gives 9:30 to 9:59. All day, or a click on 1275, gives the
    // whole day from 00:00:00 to 23:59:59.
    for (const Case& c : cases) {
        CSchedule s;
        s.Allday = c.allday;
        auto* dlg = new CAddToScheduleWnd;
        dlg->SetRecord(&s);
        dlg->SetDate(c.date);
        dlg->SetContent(QStringLiteral("중간단계"));
        m_holder.reset(dlg);
        Drive(dlg);
        // 1278 is enabled only when the record is not all day.
        EXPECT_EQ(Ctrl(1278)->isEnabled(), c.allday == 0);
        if (c.tickLater)
            Click(1275);
        // Return on 1270 neither closes the dialog nor changes the text.
        KeyOn(1270, Qt::Key_Return);
        EXPECT_TRUE(IsOpen());
        EXPECT_EQ(Text(1270), QStringLiteral("중간단계"));
        ASSERT_TRUE(PressOk());
        EXPECT_EQ(s.StartTime, c.start);
        EXPECT_EQ(s.EndTime, c.end);
        // This parses as (c.allday || c.tickLater) ? 1 : 0, so a click on 1275 alone also stores
        // Allday 1.
        EXPECT_EQ(s.Allday, c.allday || c.tickLater ? 1 : 0);
        EXPECT_EQ(s.Content, QStringLiteral("중간단계"));
    }
    // A record with no content set is refused with 10055.
    CSchedule s;
    auto* dlg = new CAddToScheduleWnd;
    dlg->SetRecord(&s);
    m_holder.reset(dlg);
    Drive(dlg);
    testsupport::SaveShot(dlg, QStringLiteral("quick_add_schedule"));
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10055);
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Messages(), QList<int>{10055});
}

TEST_F(RecordDialogsTest, QuickAddTask)
{
    CPrimaryTask t;
    auto* dlg = new CAddToPrimaryTaskWnd;
    dlg->SetRecord(&t);
    dlg->SetDate(At(2025, 3, 4, 9, 10));
    dlg->SetContent(QStringLiteral("단계"));
    m_holder.reset(dlg);
    Drive(dlg);
    // Index 4 in 1285 shows 1286 set one day after the date handed in, 2025-03-05 09:10. In that
    // state OK is refused with 10067.
    Choose(1285, 4);
    EXPECT_TRUE(Ctrl(1286)->isVisible());
    EXPECT_EQ(Picker(1286), At(2025, 3, 5, 9, 10));
    testsupport::SaveShot(dlg, QStringLiteral("quick_add_task"));
    testsupport::Prompt().Reset(); testsupport::Prompt().QueueAnswer(IDOK, 10067);
    EXPECT_FALSE(PressOk());
    EXPECT_EQ(Messages(), QList<int>{10067});
    // After index 1 in 1285 and index 0 in 1283, OK succeeds. Status and Priority then read 1 and
    // 0, the same as those indexes.
    Choose(1285, 1);
    Choose(1283, 0);
    KeyOn(1280, Qt::Key_Return);
    EXPECT_TRUE(IsOpen());
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(t.Content, QStringLiteral("단계"));
    EXPECT_EQ(t.Status, 1);
    EXPECT_EQ(t.Priority, 0);
    EXPECT_EQ(t.TaskDate, At(2025, 3, 4, 9, 10));
    // The create time is the test time, not the task date of 09:10.
    EXPECT_EQ(t.GetCreateTime(), At(2025, 3, 4, 10, 40));
}
