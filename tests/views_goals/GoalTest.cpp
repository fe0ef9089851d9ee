// The goal view and its editor: loading, steps typed and deleted, the goal
// list's clicks, the dialog paths and their failures, and turning a step
// into an appointment, a primary task or a main task.
#include <QPlainTextEdit>

#include "PlanningTestKit.h"
#include "data/MiddleStep.h"
#include "dialogs/AddToScheduleWnd.h"
#include "dialogs/GoalSetSettingDlg.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "ui/CommonListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "views/planning/GoalSetWnd.h"
#include "views/planning/GoalView.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

using namespace plantest;

// While a CFreedMemoryHeld is alive, memory given back is not freed but
// overwritten and held: whatever still reads or writes through a pointer
// to it meets garbage (and crashes) instead of a record that happens to
// have taken its place.
namespace {

// Set only while a CFreedMemoryHeld is alive. GiveBack reads it on every delete in the program,
// from any thread, so it is atomic.
std::atomic<bool> g_holdFreed{false};
// Room for 65536 held blocks. Once that many are held, any further block given back is freed at
// once, as it would be normally.
constexpr size_t kHeldMax = 1 << 16;
// Blocks held since holding began, stored in the order they were given back. Only the first
// min(g_heldCount, kHeldMax) entries are filled.
void* g_held[kHeldMax];
// Counts every block given back while holding, including those past kHeldMax that were never
// stored, so it can grow beyond the array's size.
std::atomic<size_t> g_heldCount{0};

// A scoped guard: building it starts holding, destroying it stops holding and frees every held
// block. Two alive at once would share the one flag and array, so the first destroyed would end
// holding for both.
class CFreedMemoryHeld
{
public:
    CFreedMemoryHeld() { g_holdFreed = true; }
    ~CFreedMemoryHeld()
    {
        g_holdFreed = false;
        // exchange reads the count and resets it to 0 for the next guard in one step. min drops
        // the slots that were counted but never written: 70000 give-backs leave 65536 blocks to
        // free.
        const size_t n = std::min(g_heldCount.exchange(0), kHeldMax);
        for (size_t i = 0; i < n; ++i)
            std::free(g_held[i]);
    }
};

// The body shared by both global delete operators. It keeps a block while holding is on and room
// remains, and otherwise frees it as the default operator would.
void GiveBack(void* p) noexcept
{
    if (p && g_holdFreed) {
        // The post-increment gives each call its own slot, even across threads. A slot at or past
        // kHeldMax is never written.
        const size_t at = g_heldCount++;
        if (at < kHeldMax) {
            // The whole usable block is overwritten, not just the size that was asked for, so
            // every byte a stale pointer can reach is changed. The block stays allocated, so no
            // new object can be given its address.
            std::memset(p, 0xDD, malloc_usable_size(p));
            g_held[at] = p;
            return;
        }
    }
    // Null, holding off, or the array full: the block is freed normally. free(nullptr) does
    // nothing.
    std::free(p);
}

} // namespace

// Replaces the global delete for the whole test program, so every object deleted anywhere, in the
// code under test as well, passes through GiveBack.
void operator delete(void* p) noexcept
{
    GiveBack(p);
}

// The sized form goes the same way. The size is ignored because malloc_usable_size reads the
// block's size from the allocator.
void operator delete(void* p, std::size_t) noexcept
{
    GiveBack(p);
}

namespace {

// One step to store under a goal: its UTF-8 text and its LimitDateStep.
struct StepRow {
    const char* text;
    COleDateTime date;
};

// Builds a fresh goal view for each test and caches the editor and its goal and step lists as raw
// pointers into that view.
class GoalTest : public PlanningFixture
{
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        // The view has no parent. Its size leaves room below the rows for the clicks the tests aim
        // at empty space.
        view = std::make_unique<CGoalView>(nullptr);
        view->resize(1000, 700);
        // These pointers belong to the view and stay valid only until view.reset() in TearDown.
        editor = view->Editor();
        goals = editor->GetGoalList();
        steps = editor->GetStepList();
    }
    void TearDown() override
    {
        // Destroys the view, and with it every cached list pointer, before the base fixture tears
        // down.
        view.reset();
        PlanningFixture::TearDown();
    }
    // Stores one goal and its steps straight through the document. Create and modify times are
    // both set to created, so later checks can compare them.
    void StoreGoal(const QString& text, const QString& why, std::initializer_list<StepRow> stepRows = {},
                   const COleDateTime& created = kNow)
    {
        CGoalSet goal;
        goal.Content = text;
        goal.Mission = why;
        goal.SetCreateTime(created);
        goal.SetModifyTime(created);
        for (const StepRow& s : stepRows) {
            auto* step = new CMiddleStep;
            step->Content = QString::fromUtf8(s.text);
            step->LimitDateStep = s.date;
            step->SetCreateTime(created);
            step->SetModifyTime(created);
            goal.AddDataPos(step);
        }
        // A return of 0 from NewData counts as success. Inside a void helper, ASSERT ends only
        // this helper, not the test.
        ASSERT_EQ(m_doc->NewData(&goal), 0);
    }
    void Load()
    {
        // Shown and active first: the clicks and in-place editor that TypeStep relies on need a
        // visible, active window.
        ASSERT_TRUE(uitest::ShowActive(view.get()));
        view->OnInitialUpdate();
    }
    QPoint StepCell(int row, int column) const
    {
        // The centre of the cell's rectangle in viewport coordinates, where the simulated mouse
        // clicks land.
        return steps->visualRect(steps->model()->index(row, column)).center();
    }
    // Types a step into a row of the step list as the user does.
    void TypeStep(int row, const QString& text)
    {
        QApplication::setActiveWindow(view.get());
        // A click on column 1 of the row must open the in-place editor. The two asserts that
        // follow check this.
        QTest::mouseClick(steps->viewport(), Qt::LeftButton, {}, StepCell(row, 1));
        ASSERT_NE(steps->GetEditor(), nullptr);
        ASSERT_TRUE(steps->GetEditor()->IsEditing());
        steps->GetEditor()->SetWindowText(text);
        // Return ends the edit, and the tests then expect the step in the database at once. Pump
        // lets the queued events run.
        QTest::keyClick(steps->GetEditor(), Qt::Key_Return);
        Pump();
    }
    QStringList StepTexts() const
    {
        QStringList texts;
        // LiveCount rather than GetRowCount, since GetRowCount also counts the free row for typing
        // (1 with no steps, 2 after the first).
        for (int row = 0; row < steps->LiveCount(); ++row)
            texts << steps->RowText(row);
        return texts;
    }
    // The row of the goal with that text (the store gives goals in no
    // particular order).
    int RowOf(const QString& text) const
    {
        for (int row = 0; row < goals->GetRowCount(); ++row)
            if (goals->GetItemData(row)->Text == text)
                return row;
        // Returns -1 when no row has that text. Callers pass the result straight to SelectRow.
        return -1;
    }
    // Treats every goal row's Record as a CGoalSet.
    CGoalSet* RowGoal(int row) const { return static_cast<CGoalSet*>(goals->GetItemData(row)->Record); }

    std::unique_ptr<CGoalView> view;
    CGoalSetWnd* editor = nullptr;
    CCommonListCtrl* goals = nullptr;
    CMiddleStepListCtrl* steps = nullptr;
};

} // namespace

TEST_F(GoalTest, NoGoalsShowNoRows)
{
    Load();
    EXPECT_EQ(goals->GetRowCount(), 0);
    EXPECT_EQ(steps->GetRowCount(), 0);
    // Nothing to delete: the messages of empty lists.
    Answer(10051);
    Answer(10054);
    // With both lists empty, each delete command is expected to show its queued message and do
    // nothing else.
    Command(editor, IDC_GOAL_DELETE);
    Command(editor, IDC_GOAL_STEPS_DELETE);
}

TEST_F(GoalTest, TypedStepsAreStoredAtOnceAndDeletedStepsStayDeleted)
{
    StoreGoal(QStringLiteral("책 쓰기"), QStringLiteral("나누고 싶어서"));
    Load();
    ASSERT_EQ(goals->GetRowCount(), 1);
    EXPECT_EQ(editor->GoalText(), QStringLiteral("책 쓰기"));
    EXPECT_EQ(editor->WhyText(), QStringLiteral("나누고 싶어서"));
    ASSERT_EQ(steps->GetRowCount(), 1); // the free row

    TypeStep(0, QStringLiteral("초안 작성"));
    // One stored step plus the new free row after it makes 2.
    EXPECT_EQ(steps->GetRowCount(), 2);
    // CAST to INTEGER drops the time of day, so only the day number of the deadline is compared.
    EXPECT_EQ(Rows("SELECT Content, CAST(LimitDateStep AS INTEGER) FROM GoalMiddleStep"),
              QStringList{QStringLiteral("초안 작성|45723")});

    TypeStep(1, QStringLiteral("퇴고"));
    TypeStep(2, QStringLiteral("출판"));
    ASSERT_EQ(StepTexts(), (QStringList{"초안 작성", "퇴고", "출판"}));

    // Two of three selected, deleted after the question.
    steps->selectionModel()->select(steps->model()->index(0, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    steps->selectionModel()->select(steps->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The answer is queued before the command because the question is asked from inside it.
    Answer(10048);
    Command(editor, ID_MIDDLESTEP_DELETE);
    EXPECT_EQ(StepTexts(), QStringList{QStringLiteral("퇴고")});

    // A reload reads the steps anew, so this shows the deletion was stored and not merely taken
    // off the screen.
    SendMessage(view.get(), UM_RELOAD_GOALS);
    EXPECT_EQ(StepTexts(), QStringList{QStringLiteral("퇴고")});
    // Typed at the same moment: ordered by text after the creation time.
    const QStringList stored = {QStringLiteral("초안 작성|1"), QStringLiteral("출판|1"), QStringLiteral("퇴고|0")};
    // Deleted steps stay in the table with IsDelete 1. The sort by CreateTime, then Content, makes
    // the order fixed.
    EXPECT_EQ(Rows("SELECT Content, IsDelete FROM GoalMiddleStep ORDER BY CreateTime, Content"), stored);
    // The same query run by doctest::Shell on the file at m_dataPath, so the rows are checked in
    // the file itself and not only through the fixture's connection.
    const QString shell = doctest::Shell(m_dataPath, QStringLiteral("SELECT Content, IsDelete FROM GoalMiddleStep "
                                                                    "ORDER BY CreateTime, Content"));
    EXPECT_EQ(shell.split(u'\n'), stored);
}

TEST_F(GoalTest, ClicksBesideTheRowsAddOrClear)
{
    StoreGoal(QStringLiteral("달리기"), QStringLiteral("건강"), {{"5km", COleDateTime(2025, 4, 1, 0, 0, 0)}});
    Load();
    ASSERT_EQ(steps->GetRowCount(), 2);

    m_dialogs.Queue(IDCANCEL);
    // A double-click 5 pixels above the viewport's bottom falls below the only goal row and opens
    // the new-goal dialog (newRecord 1). The queued Cancel keeps anything from being stored.
    QTest::mouseDClick(goals->viewport(), Qt::LeftButton, {}, QPoint(20, goals->viewport()->height() - 5));
    Pump();
    ASSERT_EQ(m_dialogs.calls.size(), 1u);
    EXPECT_EQ(m_dialogs.calls[0].kind, QStringLiteral("goal"));
    EXPECT_EQ(m_dialogs.calls[0].newRecord, 1);
    EXPECT_EQ(m_dialogs.calls[0].parent, nullptr);

    // WPARAM -1 means a click on no row: the editor clears, but the list keeps its goals.
    SendMessage(editor, UM_LIST_CLICK, WPARAM(-1), 0);
    EXPECT_TRUE(editor->GoalText().isEmpty());
    EXPECT_TRUE(editor->WhyText().isEmpty());
    EXPECT_EQ(steps->GetRowCount(), 0);
    EXPECT_EQ(goals->GetRowCount(), 1); // the goal itself stays

    // Add through the dialog: a row for the stored goal.
    m_dialogs.Queue(IDOK, [](CBaseData* r, QString&) { static_cast<CGoalSet*>(r)->Content = QStringLiteral("수영"); });
    Command(editor, ID_GOAL_ADD);
    ASSERT_EQ(goals->GetRowCount(), 2);
    EXPECT_EQ(goals->GetItemData(1)->Text, QStringLiteral("수영"));
    EXPECT_EQ(Rows("SELECT Content FROM Goal ORDER BY Content"), (QStringList{"달리기", "수영"}));
}

TEST_F(GoalTest, StepConversions)
{
    StoreGoal(QStringLiteral("이사"), QStringLiteral("새 출발"),
              {{"집 보기", COleDateTime(2025, 3, 7, 9, 10, 0)}, {"짐 싸기", COleDateTime(0.0)}});
    Load();
    // Steps come by date: the undated one first.
    ASSERT_EQ(StepTexts(), (QStringList{"짐 싸기", "집 보기"}));

    // No clicked step: the main-task conversion asks for one, the others do
    // nothing.
    Answer(10046);
    Command(editor, ID_MIDDLESTEP_TO_MAINTASK);
    Command(editor, ID_MIDDLESTEP_TO_SCHEDULE);
    Command(editor, ID_MIDDLESTEP_TO_TASK);
    // Of the three commands, only the main-task conversion shows a message.
    EXPECT_EQ(Messages(), QList<int>{10046});

    // The undated step: the task pop-up gets now.
    QTest::mouseClick(steps->viewport(), Qt::LeftButton, {}, StepCell(0, 0));
    Pump();
    // The double stands in for the pop-up: it copies the offered text into the task and dates it
    // kNow. The call record keeps what the pop-up was opened with.
    m_dialogs.Queue(IDOK, [](CBaseData* r, QString& text) {
        auto* task = static_cast<CPrimaryTask*>(r);
        task->Content = text;
        task->TaskDate = kNow;
    });
    Answer(10090);
    Answer(10093);
    Command(editor, ID_MIDDLESTEP_TO_TASK);
    ASSERT_FALSE(m_dialogs.calls.empty());
    EXPECT_EQ(m_dialogs.calls.back().content, QStringLiteral("짐 싸기"));
    EXPECT_EQ(m_dialogs.calls.back().date, kNow);
    EXPECT_EQ(m_dialogs.calls.back().parent, nullptr);
    EXPECT_EQ(Rows("SELECT Content FROM Primarytask"), QStringList{QStringLiteral("짐 싸기")});

    Answer(10089);
    Answer(10092);
    Command(editor, ID_MIDDLESTEP_TO_MAINTASK);
    // CreateTime = ModifyTime gives 1 when both are equal. (CreateTime - 45723) * 1440 gives
    // minutes past that day number: 550 is 9 hours 10 minutes.
    EXPECT_EQ(Rows("SELECT Content, CreateTime = ModifyTime, CAST(ROUND((CreateTime - 45723) * 1440) AS INTEGER) "
                   "FROM MainTask"),
              QStringList{QStringLiteral("짐 싸기|1|550")});

    // A refused insert: 10056 after the document's own message.
    Block("MainTask", "INSERT");
    Answer(10089);
    Answer(10187);
    Answer(10056);
    Command(editor, ID_MIDDLESTEP_TO_MAINTASK);
    // Only the last three messages are compared, because earlier ones from this test come before
    // them.
    EXPECT_EQ(Messages().mid(Messages().size() - 3), (QList<int>{10089, 10187, 10056}));
    Unblock("INSERT");

    // The dated step through the real pop-up, accepted as it opens.
    IPlanningDialogFactory::Install(nullptr);
    QTest::mouseClick(steps->viewport(), Qt::LeftButton, {}, StepCell(1, 0));
    Pump();
    // The modal pop-up blocks inside Command. A zero timer fires in its event loop and clicks OK
    // once the pop-up is the active modal widget.
    QTimer::singleShot(0, [] {
        if (auto* popup = qobject_cast<CAddToScheduleWnd*>(QApplication::activeModalWidget()))
            popup->OkButton()->click();
    });
    Answer(10091);
    Answer(10094);
    Command(editor, ID_MIDDLESTEP_TO_SCHEDULE);
    IPlanningDialogFactory::Install(&m_dialogs);
    // 540 and 570 minutes past day 45723 are 9:00 and 9:30.
    EXPECT_EQ(Rows("SELECT Content, CAST(ROUND((StartTime - 45723) * 1440) AS INTEGER), "
                   "CAST(ROUND((EndTime - 45723) * 1440) AS INTEGER) FROM Schedule"),
              QStringList{QStringLiteral("집 보기|540|570")});
}

TEST_F(GoalTest, EditCancelAndFailureLeaveTheGoalAsStored)
{
    StoreGoal(QStringLiteral("정리"), QStringLiteral("여유"),
              {{"옷", COleDateTime(2025, 3, 8, 0, 0, 0)}, {"책", COleDateTime(2025, 3, 9, 0, 0, 0)},
               {"서류", COleDateTime(2025, 3, 10, 0, 0, 0)}});
    Load();
    // A snapshot of the steps taken before the dialog opens, to compare against after Cancel.
    const QStringList storedSteps = Rows("SELECT Content, IsDelete FROM GoalMiddleStep ORDER BY Content");

    // The real dialog: one step deleted, one typed, then Cancel.
    IPlanningDialogFactory::Install(nullptr);
    // Runs inside the real dialog's modal loop. It deletes a step, types a new one in row 2, ends
    // the edit and cancels, so every one of those changes must be undone.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<CGoalSetSettingDlg*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        CMiddleStepListCtrl* list = dlg->StepList();
        list->DeleteRow(0);
        list->ClickItem(2, 1, list->visualRect(list->model()->index(2, 1)).center());
        if (list->GetEditor())
            list->GetEditor()->SetWindowText(QStringLiteral("새 단계"));
        list->EndEditing();
        dlg->reject();
    });
    Command(editor, IDC_GOAL_EDIT);
    IPlanningDialogFactory::Install(&m_dialogs);
    // The record still holds all three steps after Cancel.
    EXPECT_EQ(RowGoal(0)->GetCount(), 3);
    EXPECT_EQ(StepTexts(), (QStringList{"옷", "책", "서류"}));
    EXPECT_EQ(Rows("SELECT Content, IsDelete FROM GoalMiddleStep ORDER BY Content"), storedSteps);

    // OK with the store refusing: the old texts stay shown and in the goal.
    Block("Goal", "INSERT");
    m_dialogs.Queue(IDOK, [](CBaseData* r, QString&) {
        auto* goal = static_cast<CGoalSet*>(r);
        goal->Content = QStringLiteral("대청소");
        goal->Mission = QStringLiteral("깨끗함");
    });
    Answer(10187);
    Command(editor, IDC_GOAL_EDIT);
    // Parent editor and newRecord 0: the dialog was opened to edit the existing goal.
    EXPECT_EQ(m_dialogs.calls.back().parent, editor);
    EXPECT_EQ(m_dialogs.calls.back().newRecord, 0);
    EXPECT_EQ(editor->GoalText(), QStringLiteral("정리"));
    EXPECT_EQ(goals->GetItemData(0)->Text, QStringLiteral("정리"));
    EXPECT_EQ(RowGoal(0)->Content, QStringLiteral("정리"));

    // The next store writes the old texts with the new step.
    Unblock("INSERT");
    // Row 3 is the free row after the three steps.
    TypeStep(3, QStringLiteral("창고"));
    // The record was put back, so this save writes the old goal texts along with the new step.
    EXPECT_EQ(Rows("SELECT Content, Mission FROM Goal"), QStringList{QStringLiteral("정리|여유")});
    // Three old steps plus the typed one make 4 live steps.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM GoalMiddleStep WHERE IsDelete = 0"), QStringList{QStringLiteral("4")});
}

TEST_F(GoalTest, TheListLoadedAnewWhileTheDialogIsOpenTheGoalIsSavedByItsKey)
{
    StoreGoal(QStringLiteral("정리"), QStringLiteral("여유"), {{"옷", COleDateTime(2025, 3, 8, 0, 0, 0)}});
    StoreGoal(QStringLiteral("운동"), QStringLiteral("건강"));
    Load();
    // The store's order is not fixed, so the row is picked by its text.
    const int row = goals->GetItemData(0)->Text == QStringLiteral("정리") ? 0 : 1;
    // The key is read before the dialog, because the reload inside it frees the record this row
    // points to.
    const QString key = RowGoal(row)->GetGUIDKey();
    goals->SelectRow(row);

    // The real dialog; while it is open, clicks queued before it came
    // through and the view loaded its list anew (the goals it held are gone,
    // their memory overwritten). Then the goal is changed and saved.
    IPlanningDialogFactory::Install(nullptr);
    // Declared outside the lambda so that the freed goals stay overwritten until the dialog has
    // closed and the command has returned.
    std::unique_ptr<CFreedMemoryHeld> held;
    QTimer::singleShot(0, [this, &held] {
        auto* dlg = qobject_cast<CGoalSetSettingDlg*>(QApplication::activeModalWidget());
        if (!dlg) {
            ADD_FAILURE() << "no goal dialog";
            return;
        }
        // Holding starts just before the reload. The goals it deletes stay allocated but filled
        // with garbage, so any later use of them by the open dialog fails loudly.
        held = std::make_unique<CFreedMemoryHeld>();
        SendMessage(view.get(), UM_RELOAD_GOALS);
        QPlainTextEdit* box = dlg->findChild<QPlainTextEdit*>(QString::number(CGoalSetSettingDlg::IDC_GOAL));
        if (!box) {
            ADD_FAILURE() << "no goal box";
            dlg->reject();
            return;
        }
        box->selectAll();
        // Each character is sent as its own key event carrying the text. Key_unknown leaves the
        // text as the only input.
        for (const QChar c : QStringLiteral("대청소"))
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
        // OK goes through WM_COMMAND rather than accept(), so the dialog's own OK handling runs
        // and saves.
        SendMessage(dlg, WM_COMMAND, IDOK);
        if (dlg->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            dlg->reject();
        }
    });
    Command(editor, IDC_GOAL_EDIT);
    // The held blocks are really freed only now, after the command has returned.
    held.reset();
    IPlanningDialogFactory::Install(&m_dialogs);

    // Stored under its key with its step; the list as loaded anew shows it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT Content, Mission, IsDelete FROM Goal WHERE GUIDKey = '%1'").arg(key)),
              QStringList{QStringLiteral("대청소|여유|0")});
    EXPECT_EQ(Rows("SELECT Content FROM Goal ORDER BY Content"), (QStringList{"대청소", "운동"}));
    EXPECT_EQ(Rows("SELECT Content, IsDelete FROM GoalMiddleStep"), QStringList{QStringLiteral("옷|0")});
    ASSERT_EQ(goals->GetRowCount(), 2);
    QStringList texts;
    for (int i = 0; i < 2; ++i)
        texts << goals->GetItemData(i)->Text + u'|' + RowGoal(i)->Content;
    // Sorted because the rows come in no fixed order.
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"대청소|대청소", "운동|운동"}));
}

TEST_F(GoalTest, DeleteAllOnlyWhenTheStoreMarkedTheGoals)
{
    StoreGoal(QStringLiteral("가"), QStringLiteral("하나"), {{"a", COleDateTime(2025, 3, 8, 0, 0, 0)}});
    StoreGoal(QStringLiteral("나"), QStringLiteral("둘"));
    Load();

    // With updates to Goal refused, the delete-all fails. Deleting marks goals with IsDelete, as
    // the final query shows, which is an update.
    Block("Goal", "UPDATE");
    Answer(10050);
    Answer(10189);
    const QString shown = editor->GoalText();
    const int stepRows = steps->GetRowCount();
    Command(editor, IDC_GOAL_DELETE_ALL);
    EXPECT_EQ(goals->GetRowCount(), 2);
    // Guards the check below: an empty text here would make the comparison pass trivially.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(editor->GoalText(), shown);
    EXPECT_EQ(steps->GetRowCount(), stepRows);

    Unblock("UPDATE");
    Answer(10050);
    Command(editor, IDC_GOAL_DELETE_ALL);
    EXPECT_EQ(goals->GetRowCount(), 0);
    EXPECT_EQ(steps->GetRowCount(), 0);
    EXPECT_TRUE(editor->GoalText().isEmpty());
    // Deleted goals stay in Goal, marked with IsDelete.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM Goal WHERE IsDelete = 0"), QStringList{QStringLiteral("0")});
}

TEST_F(GoalTest, DeletingTheShownGoalLetsTheStepListGo)
{
    StoreGoal(QStringLiteral("가"), QStringLiteral("하나"), {{"a", COleDateTime(2025, 3, 8, 0, 0, 0)}});
    StoreGoal(QStringLiteral("나"), QStringLiteral("둘"), {{"b", COleDateTime(2025, 3, 8, 0, 0, 0)}});
    StoreGoal(QStringLiteral("다"), QStringLiteral("셋"));
    Load();
    goals->SelectRow(RowOf(QStringLiteral("가")));
    // The true argument adds to the selection. The step list then shows the goal selected last, as
    // GetSharedItem confirms.
    goals->SelectRow(RowOf(QStringLiteral("나")), true);
    ASSERT_EQ(steps->GetSharedItem(), goals->GetItemData(RowOf(QStringLiteral("나"))));

    // The Delete key reaches the goal list only while it has focus.
    goals->setFocus();
    Answer(10048);
    QTest::keyClick(goals, Qt::Key_Delete);
    Pump();
    ASSERT_EQ(goals->GetRowCount(), 1);
    EXPECT_EQ(goals->GetItemData(0)->Text, QStringLiteral("다"));
    // The step list's shared item is cleared because the goal it pointed at was deleted.
    EXPECT_EQ(steps->GetSharedItem(), nullptr);
    EXPECT_EQ(steps->GetRowCount(), 0);
    EXPECT_EQ(Rows("SELECT Content FROM Goal WHERE IsDelete = 1 ORDER BY Content"), (QStringList{"가", "나"}));
}

TEST_F(GoalTest, Screenshot)
{
    // The steps fall 0, 7, 30, 60 and 90 days after d.
    const COleDateTime d(2025, 3, 10, 0, 0, 0);
    StoreGoal(QStringLiteral("올해 안에 첫 장편 소설을 완성하고 출판사 세 곳에 원고를 보내서 반응을 확인하기"),
              QStringLiteral("글로 사람들에게 위로를 주고 싶기 때문에"),
              {{"자료 조사", d}, {"줄거리 짜기", d + COleDateTimeSpan(7.0)}, {"초고 쓰기", d + COleDateTimeSpan(30.0)},
               {"퇴고", d + COleDateTimeSpan(60.0)}, {"출판사 투고", d + COleDateTimeSpan(90.0)}});
    StoreGoal(QStringLiteral("마라톤 완주"), QStringLiteral("건강"));
    StoreGoal(QStringLiteral("영어 회화"), QStringLiteral("여행"));
    Load();
    goals->SelectRow(RowOf(QStringLiteral("올해 안에 첫 장편 소설을 완성하고 출판사 세 곳에 원고를 보내서 반응을 확인하기")));
    Pump();
    ASSERT_EQ(steps->LiveCount(), 5);
    // Saves a picture of the loaded view under the name goal_view.
    testsupport::SaveShot(view.get(), QStringLiteral("goal_view"));
}
