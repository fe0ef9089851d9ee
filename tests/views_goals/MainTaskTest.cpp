// The main-task view: its menus, reloads, dragging out and in, the record
// clipboard (moves stored before the source goes), and editing in place.
#include "PlanningTestKit.h"
#include "data/MainTask.h"
#include "ui/CommonListCtrl.h"
#include "ui/EditListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "views/calendar/CalendarHooks.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"
#include "views/calendar/TaskView.h"
#include "views/planning/MainTaskView.h"

using namespace plantest;

namespace {

// The view, recording the reloads it sends itself.
class CRecordingMainTaskView : public CMainTaskView
{
public:
    using CMainTaskView::CMainTaskView;
    // Every UM_RELOAD_TASK or UM_RELOAD_SCHEDULE the view receives, in order. Other messages are
    // not recorded.
    QList<UINT> reloads;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // Recorded before the message is passed on, so the base handler still runs unchanged.
        if (msg == UM_RELOAD_TASK || msg == UM_RELOAD_SCHEDULE)
            reloads << msg;
        return CMainTaskView::OnMessage(msg, wParam, lParam);
    }
};

class MainTaskTest : public PlanningFixture
{
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        InstallCalendarHooks();
        // Replaces the drag runner so that starting a drag only stores the payload in dragged
        // instead of running a drag.
        CMainTaskView::SetDragRunner([this](QWidget*, const QByteArray& payload) { dragged = payload; });
    }
    void TearDown() override
    {
        view.reset();
        // The runner is static and its lambda captures this, so it is cleared before the fixture
        // goes away.
        CMainTaskView::SetDragRunner(nullptr);
        PlanningFixture::TearDown();
    }
    void Open()
    {
        // A new view for each Open, so a test can store rows before loading. The list pointer
        // stays valid until view.reset().
        view = std::make_unique<CRecordingMainTaskView>(nullptr);
        view->resize(1200, 800);
        view->OnInitialUpdate();
        list = view->GetList();
    }
    QString StoreMainTask(const QString& text)
    {
        CMainTask task;
        task.Content = text;
        task.SetCreateTime(COleDateTime(2025, 3, 1, 8, 0, 0));
        task.SetModifyTime(task.GetCreateTime());
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_EQ(m_doc->NewData(&task), 0);
        return task.GetGUIDKey();
    }
    CPrimaryTask StoreTask(const QString& text, WORD repeat = 0)
    {
        CPrimaryTask task;
        task.Content = text;
        // TaskDate and RepeatStartDate are the same day. Repeat 0 is the default, and the paste
        // test passes 1 for its daily task.
        task.TaskDate = COleDateTime(2025, 3, 3, 0, 0, 0);
        task.RepeatStartDate = task.TaskDate;
        task.Repeat = repeat;
        task.SetCreateTime(COleDateTime(2025, 3, 1, 8, 0, 0));
        task.SetModifyTime(task.GetCreateTime());
        EXPECT_EQ(m_doc->NewData(&task), 0);
        return task;
    }
    QStringList RowTexts() const
    {
        QStringList texts;
        for (int row = 0; row < list->GetRowCount(); ++row)
            texts << list->GetItemData(row)->Text;
        return texts;
    }
    // Returns -1 when no row has that text.
    int RowOf(const QString& text) const { return RowTexts().indexOf(text); }
    CTaskView* TaskPane() const { return qobject_cast<CTaskView*>(view->GetTaskWidget()); }
    QStringList LiveMainTasks() { return Rows("SELECT Content FROM MainTask WHERE IsDelete = 0 ORDER BY Content"); }

    std::unique_ptr<CRecordingMainTaskView> view;
    CCommonListCtrl* list = nullptr;
    QByteArray dragged;
};

} // namespace

TEST_F(MainTaskTest, LoadsSortedAndAnswersItsMenus)
{
    StoreMainTask(QStringLiteral("다"));
    StoreMainTask(QStringLiteral("가"));
    StoreMainTask(QStringLiteral("나"));
    Open();
    EXPECT_EQ(SendMessage(view.get(), UM_GET_VIEW_ID), LRESULT(VIEW_MAIN_TASK));
    EXPECT_EQ(RowTexts(), (QStringList{"가", "나", "다"}));

    // Nothing selected: the menu and the button answer differently.
    list->ClearSelection();
    Answer(10051);
    Answer(10046);
    Answer(10044);
    Command(view.get(), ID_MAINTASK_DELETE);
    Command(view.get(), ID_MAINTASK_BTN_DELETE);
    Command(view.get(), ID_MAINTASK_BTN_EDIT);
    // Each command shows one message, in the order they ran.
    EXPECT_EQ(Messages(), (QList<int>{10051, 10046, 10044}));

    view->EnableCommandButtons(FALSE);
    EXPECT_FALSE(view->GetButton(ID_MAINTASK_BTN_ADD)->isEnabled());
    EXPECT_FALSE(view->GetButton(ID_MAINTASK_BTN_DELETE_ALL)->isEnabled());
    // The schedule pane and the schedule view are the same object.
    EXPECT_EQ(view->GetSchedulePane(), static_cast<CPlannerPane*>(view->GetScheduleView()));
}

TEST_F(MainTaskTest, RefreshRepaintsAndOnlyReloadReadsTheFile)
{
    StoreMainTask(QStringLiteral("기존"));
    Open();
    // The row is written with SQL, bypassing the document, so the view can learn of it only by
    // reading the file again.
    Exec("INSERT INTO MainTask (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) "
         "VALUES ('DIRECT-KEY', 45723, 45723, '직접', 0)");
    // A refresh only repaints the rows already loaded, so the directly inserted row does not
    // appear.
    SendMessage(view.get(), UM_REFRESH_VIEW);
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("기존")});
    SendMessage(view.get(), UM_RELOAD_MAINTASK);
    EXPECT_EQ(RowTexts(), (QStringList{"기존", "직접"}));
}

TEST_F(MainTaskTest, DraggedOutMainTaskIsDeletedByItsKey)
{
    StoreMainTask(QStringLiteral("계획"));
    StoreMainTask(QStringLiteral("메일"));
    QString report = StoreMainTask(QStringLiteral("보고서"));
    Open();
    ASSERT_EQ(RowOf(QStringLiteral("보고서")), 2);
    ASSERT_NE(TaskPane(), nullptr);

    // Runs twice: once straight, and once with the rows moved between the start of the drag and
    // the pane's answer.
    for (bool reordered : {false, true}) {
        SCOPED_TRACE(reordered ? "list re-sorted before the answer" : "straight");
        dragged.clear();
        // The WPARAM is the row to drag. The replaced runner puts the payload in dragged.
        SendMessage(view.get(), UM_DRAG_START, WPARAM(RowOf(QStringLiteral("보고서"))), 0);
        ASSERT_FALSE(dragged.isEmpty());
        const DragItemData data = ReadDragItemData(dragged);
        EXPECT_EQ(data.dataType, int(DT_MAINTASK));
        EXPECT_EQ(data.text, QStringLiteral("보고서"));

        // The drop passes the payload by pointer. The pane's answer reaches the view only when
        // events are pumped.
        SendMessage(TaskPane(), UM_DROP_ITEM, WPARAM(&dragged), 0);
        if (reordered) {
            // A new first row and a reload move every row down before the
            // pane answers.
            m_dialogs.Queue(IDOK, [](CBaseData*, QString& text) { text = QStringLiteral("가장 먼저"); });
            // "가장 먼저" sorts first and pushes "보고서" down a row, so deleting by the row recorded in
            // the payload would hit the wrong task.
            Command(view.get(), ID_MAINTASK_BTN_ADD);
            SendMessage(view.get(), UM_RELOAD_MAINTASK);
            ASSERT_NE(RowOf(QStringLiteral("보고서")), data.row);
        }
        Pump();
        // In the second round the count is 2, because the first round's task is still stored.
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM Primarytask WHERE Content = '보고서'"),
                  QStringList{reordered ? QStringLiteral("2") : QStringLiteral("1")});
        EXPECT_EQ(RowOf(QStringLiteral("보고서")), -1);
        // The dragged main task is found by its key and marked deleted. Exactly one row with
        // IsDelete 1 shows that nothing else was deleted.
        EXPECT_EQ(Rows(QStringLiteral("SELECT IsDelete FROM MainTask WHERE GUIDKey = '%1'").arg(report)),
                  QStringList{QStringLiteral("1")});
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM MainTask WHERE IsDelete = 1"), QStringList{QStringLiteral("1")});
        if (!reordered) {
            // The next round drags a fresh "보고서".
            Exec("UPDATE MainTask SET IsDelete = 2 WHERE IsDelete = 1");
            report = StoreMainTask(QStringLiteral("보고서"));
            SendMessage(view.get(), UM_RELOAD_MAINTASK);
        }
    }

    // An answer nobody waits for deletes nothing.
    const QStringList before = LiveMainTasks();
    // UM_ITEM_COPIED arrives with no drag waiting for an answer.
    SendMessage(view.get(), UM_ITEM_COPIED, 0, 0);
    EXPECT_EQ(LiveMainTasks(), before);
}

TEST_F(MainTaskTest, DropsBecomeMainTasksOnlyFromOtherPanes)
{
    const CPrimaryTask task = StoreTask(QStringLiteral("회의"));
    Open();
    DragItemData data;
    data.dataType = DT_PRIMARYTASK;
    data.text = QStringLiteral("회의");
    const QByteArray fromTasks = WriteDragItemData(data, false);
    data.dataType = DT_MAINTASK;
    data.text = QStringLiteral("자기 것");
    const QByteArray own = WriteDragItemData(data, false);
    // Three bytes are too short to hold a whole payload.
    const QByteArray shortPayload("\x01\x02\x03", 3);
    QByteArray lying = fromTasks;
    lying[16] = char(0x7F); // a text length past the end

    // Each case gives the drop's return value and the row texts afterwards. Rows build up across
    // cases, and only the task adds one.
    const struct {
        const char* what;
        const QByteArray* payload;
        LRESULT result;
        QStringList rows;
    } cases[] = {
        {"own kind", &own, 0, {}},
        {"three bytes", &shortPayload, 0, {}},
        {"length past the end", &lying, 0, {}},
        {"a task", &fromTasks, 1, {QStringLiteral("회의")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SendMessage(view.get(), UM_DROP_ITEM, WPARAM(c.payload), 0), c.result);
        EXPECT_EQ(RowTexts(), c.rows);
    }
    // The task dropped from another pane is copied, and its source stays live with IsDelete 0.
    EXPECT_EQ(LiveMainTasks(), QStringList{QStringLiteral("회의")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT IsDelete FROM Primarytask WHERE GUIDKey = '%1'")
                       .arg(task.GetGUIDKey())),
              QStringList{QStringLiteral("0")});
}

TEST_F(MainTaskTest, PasteMovesCutRecordsOnlyOnceTheMainTaskIsStored)
{
    const QString key = StoreMainTask(QStringLiteral("옮길 것"));
    const CPrimaryTask single = StoreTask(QStringLiteral("단일 업무"));
    const CPrimaryTask daily = StoreTask(QStringLiteral("매일 업무"), 1);
    Open();

    // A cut main task is moved under its own key.
    list->SelectRow(0);
    Command(view.get(), ID_MAINTASK_CUT);
    Command(view.get(), ID_MAINTASK_PASTE);
    // After cut and paste the main task keeps its GUIDKey and is live. Its create time reads as
    // 550 minutes past day 45723.
    EXPECT_EQ(Rows(QStringLiteral("SELECT GUIDKey, IsDelete, CAST(ROUND((CreateTime - 45723) * 1440) AS INTEGER) "
                                  "FROM MainTask")),
              QStringList{key + QStringLiteral("|0|550")});
    EXPECT_EQ(RowTexts(), QStringList{QStringLiteral("옮길 것")});

    // A cut task with the insert refused: the task stays where it was.
    m_doc->ClearClipboardData();
    // A date marked invalid names no particular occurrence.
    COleDateTime unset;
    unset.SetStatus(COleDateTime::invalid);
    // The task is placed straight on the document's clipboard, without the cut command.
    m_doc->AddClipboardData(&single, 1, unset);
    Block("MainTask", "INSERT");
    Answer(10187);
    Command(view.get(), ID_MAINTASK_PASTE);
    Unblock("INSERT");
    EXPECT_EQ(Rows(QStringLiteral("SELECT IsDelete FROM Primarytask WHERE GUIDKey = '%1'")
                       .arg(single.GetGUIDKey())),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(LiveMainTasks(), QStringList{QStringLiteral("옮길 것")});
    // Nothing moved, so no reload was sent.
    EXPECT_TRUE(view->reloads.isEmpty());

    // One cut occurrence of a daily task: the main task, then one exception
    // row for that day, and the task pane reloads.
    m_doc->ClearClipboardData();
    // This time the clipboard entry names one occurrence, the one on 2025-03-05.
    m_doc->AddClipboardData(&daily, 1, COleDateTime(2025, 3, 5, 0, 0, 0));
    Command(view.get(), ID_MAINTASK_PASTE);
    EXPECT_EQ(LiveMainTasks(), (QStringList{"매일 업무", "옮길 것"}));
    // One live Mask row for that day takes the occurrence out of the repeat. The daily task itself
    // stays live.
    EXPECT_EQ(Rows(QStringLiteral("SELECT COUNT(*) FROM Mask WHERE RepeatFK = '%1' AND IsDelete = 0 AND "
                                  "CAST(StartDay AS INTEGER) = 45721").arg(daily.GetGUIDKey())),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT IsDelete FROM Primarytask WHERE GUIDKey = '%1'")
                       .arg(daily.GetGUIDKey())),
              QStringList{QStringLiteral("0")});
    // Exactly one reload, for the task pane.
    EXPECT_EQ(view->reloads, QList<UINT>{UM_RELOAD_TASK});

    // A copy pastes a new main task and leaves the source.
    list->SelectRow(RowOf(QStringLiteral("옮길 것")));
    Command(view.get(), ID_MAINTASK_COPY);
    Command(view.get(), ID_MAINTASK_PASTE);
    // The copy adds a second live row with the same text.
    EXPECT_EQ(LiveMainTasks(), (QStringList{"매일 업무", "옮길 것", "옮길 것"}));
}

TEST_F(MainTaskTest, InPlaceEditStoresOrPutsTheRowBack)
{
    StoreMainTask(QStringLiteral("원래"));
    Open();
    ASSERT_TRUE(uitest::ShowActive(view.get()));
    // Opens the in-place editor on row 0, sets the text and ends the edit. Pump lets the store and
    // any message run.
    auto edit = [&](const QString& text) {
        CEditListCtrl* editor = list->BeginEdit(0, 0);
        ASSERT_NE(editor, nullptr);
        editor->SetWindowText(text);
        list->EndEdit(editor);
        Pump();
    };
    Block("MainTask", "INSERT");
    Answer(10187);
    // The insert is refused, so both the row text and the record must go back to the old text.
    edit(QStringLiteral("x"));
    EXPECT_EQ(list->GetItemData(0)->Text, QStringLiteral("원래"));
    EXPECT_EQ(static_cast<CMainTask*>(list->GetItemData(0)->Record)->Content, QStringLiteral("원래"));
    EXPECT_EQ(LiveMainTasks(), QStringList{QStringLiteral("원래")});

    Unblock("INSERT");
    edit(QStringLiteral("x"));
    EXPECT_EQ(list->GetItemData(0)->Text, QStringLiteral("x"));
    EXPECT_EQ(LiveMainTasks(), QStringList{QStringLiteral("x")});

    // A tab shows as four blanks and stays a tab while its blanks are left
    // alone; an edit elsewhere keeps it.
    Exec("UPDATE MainTask SET Content = 'a	b'");
    SendMessage(view.get(), UM_RELOAD_MAINTASK);
    CEditListCtrl* editor = list->BeginEdit(0, 0);
    ASSERT_NE(editor, nullptr);
    // The editor shows the tab as four spaces.
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("a    b"));
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, "c");
    list->EndEdit(editor);
    Pump();
    // The four blanks were left as they were, so they are stored as the tab again, with "c" added
    // at the end.
    EXPECT_EQ(LiveMainTasks(), QStringList{QStringLiteral("a\tbc")});
}

TEST_F(MainTaskTest, Screenshot)
{
    for (const char* text : {"연간 계획 세우기", "팀 워크숍 준비", "보고서 양식 정리", "고객 설문 분석", "신규 서비스 기획",
                             "예산안 검토", "교육 자료 만들기", "홈페이지 개편"})
        StoreMainTask(QString::fromUtf8(text));
    // Stores tasks on days 2, 4, 6 and 8.
    for (int day = 2; day <= 8; day += 2)
        StoreTask(QStringLiteral("주간 업무 %1").arg(day));
    const struct {
        int day, hour, hours;
        const char* text;
    } appointments[] = {{3, 9, 1, "주간 회의"}, {4, 14, 2, "고객 미팅"}, {6, 10, 1, "점심 약속"}, {7, 16, 1, "보고"}};
    for (const auto& a : appointments) {
        CSchedule schedule;
        schedule.Content = QString::fromUtf8(a.text);
        schedule.StartTime = COleDateTime(2025, 3, a.day, a.hour, 0, 0);
        schedule.EndTime = COleDateTime(2025, 3, a.day, a.hour + a.hours, 0, 0);
        schedule.SetCreateTime(kNow);
        schedule.SetModifyTime(kNow);
        ASSERT_EQ(m_doc->NewData(&schedule), 0);
    }
    // The real grid control, so the week's appointments show.
    CQdScheduleCtrl::RegisterIfNeeded(QCoreApplication::applicationDirPath());
    Open();
    view->SetDate(kNow);
    view->show();
    Pump();
    // All eight stored main tasks are listed.
    EXPECT_EQ(list->GetRowCount(), 8);
    testsupport::SaveShot(view.get(), QStringLiteral("maintask_view"));
}
