// A record opened in its dialog from the view that lists it and saved
// without an edit is not written again: every column of its row stays as it
// was, its modification time included (which the synchronisation and the
// merge go by), with tabs in its text, for a card or a journal entry whose
// group key is empty, and for an appointment or a task whose repeat start is
// the date the planner stores for none.
#include <QLineEdit>
#include <QPointer>

#include "PlanningTestKit.h"
#include "data/AddressBook.h"
#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/Mission.h"
#include "data/Plog.h"
#include "dialogs/DialogHooks.h"
#include "ui/CommonListCtrl.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ItemData.h"
#include "ui/ShellHooks.h"
#include "views/calendar/CalendarHooks.h"
#include "views/calendar/DayView.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"
#include "views/calendar/TaskView.h"
#include "views/calendar/TodayPlogView.h"
#include "views/planning/AddressView.h"
#include "views/planning/AddressWnd.h"
#include "views/planning/GoalSetWnd.h"
#include "views/planning/GoalView.h"
#include "views/planning/MainTaskView.h"
#include "views/planning/MissionView.h"
#include "views/planning/MissionWnd.h"
#include "views/planning/PlogView.h"
#include "views/planning/UnitfySearchListCtrl.h"

using namespace plantest;

namespace {

// What asks a view to edit its record.
using Edit = std::function<void()>;

// When every record was stored; the test runs at kNow.
const COleDateTime kStored(2020, 1, 2, 3, 4, 5);

class UnchangedSaveTest : public PlanningFixture
{
protected:
    void SetUp() override
    {
        PlanningFixture::SetUp();
        // The dialogs themselves, as the planner runs them.
        IPlanningDialogFactory::Install(nullptr);
        InstallCalendarHooks();
        ShellHooks().runScheduleDlg = {};
        InstallDialogHooks();
        InstallPlogHooks();
    }
    void TearDown() override
    {
        delete m_timer;
        m_window.reset();
        ShellHooks().runScheduleDlg = {};
        ShellHooks().runTaskDlg = {};
        ShellHooks().runSelectScheduleDeleteTerm = {};
        ShellHooks().createPlogEntryDlg = {};
        PlanningFixture::TearDown();
    }

    // OK on the dialog the next modal run opens, once it shows; its class
    // name is kept.
    void OkOnTheNextDialog()
    {
        auto* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->deleteLater();
            timer->stop();
            m_opened << QString::fromLatin1(dialog->metaObject()->className());
            SendMessage(dialog, WM_COMMAND, IDOK);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog refused its text";
                dialog->reject();
            }
        });
        timer->start();
        m_timer = timer;
    }

    // The main-task view with its schedule and task panes, for the week of
    // kNow.
    CMainTaskView* OpenMainTaskView()
    {
        auto* view = new CMainTaskView(nullptr);
        m_window.reset(view);
        view->resize(1200, 800);
        view->show();
        view->OnInitialUpdate();
        Pump();
        return view;
    }

    // The day view on kNow's day with its three panes.
    CDayView* OpenDayView()
    {
        auto* view = new CDayView(nullptr);
        m_window.reset(view);
        view->resize(1200, 800);
        view->show();
        view->OnInitialUpdate();
        view->SetDate(kNow);
        Pump();
        return view;
    }

    // What edits the first record a task pane lists, or nothing.
    static Edit EditFirstTask(QWidget* taskWidget)
    {
        auto* pane = qobject_cast<CTaskView*>(taskWidget);
        CGXSmartListCtrl* list = pane ? pane->GetList() : nullptr;
        GXCell* cell = nullptr;
        for (GXPOSITION pos = list ? list->GetFirstCellPosition() : GXPOSITION(); pos;)
            if (GXCell* c = list->GetNextCell(pos); c->GetItem())
                cell = c;
        if (!cell)
            return {};
        list->SelectCellAt(cell->GetRow(), cell->GetColumn(), true);
        return Edit([pane] { EXPECT_EQ(pane->EditSelected(), 1); });
    }

    // What edits the one appointment a schedule pane shows, or nothing.
    static Edit EditTheAppointment(CScheduleView* pane)
    {
        if (!pane->GetCtrl() || pane->GetCtrl()->Appointments() != 1)
            return {};
        pane->GetCtrl()->SetAppointSelect(1);
        return Edit([pane] { Command(pane, ID_SCHEDULE_MODIFY); });
    }

    // Every column of the rows a query gives, one row a line.
    std::string Columns(const QString& sql) { return Rows(sql).join(u'\n').toStdString(); }
    std::string Row(const char* table, const QString& key)
    {
        return Columns(QStringLiteral("SELECT * FROM %1 WHERE GUIDKey = '%2'").arg(QLatin1String(table), key));
    }

    std::unique_ptr<QWidget> m_window;
    QPointer<QTimer> m_timer;
    QStringList m_opened;
};

// The record stored as made at kStored; its key.
QString StoreMade(CTrellaneDoc& doc, CBaseData& record)
{
    record.SetCreateTime(kStored);
    record.SetModifyTime(kStored);
    EXPECT_EQ(doc.NewData(&record), 0);
    return record.GetGUIDKey();
}

// A stored record of one text; its key.
template <typename Record>
QString StoreText(CTrellaneDoc& doc, const QString& text)
{
    Record r;
    r.Content = text;
    return StoreMade(doc, r);
}

// Text with tabs, CR LF, a lone CR and the breaks a text layout reads back
// otherwise.
const QString kText = QStringLiteral("A\tB\r\n둘째\t\t줄\r셋째\u2028넷째 \u00a0끝\t");

} // namespace

TEST_F(UnchangedSaveTest, SavedWithoutAnEditEveryColumnOfTheRowStaysAsItWas)
{
    const struct {
        const char* name;
        const char* table;
        const char* dialog;
        // Stores the record; its key.
        std::function<QString()> store;
        // Opens the view that lists it; what asks it for the edit (the
        // dialog is answered with OK).
        std::function<Edit()> open;
    } rows[] = {
        {"사명서 수정, a text with tabs", "Mission", "CMissionSettingDlg",
         [this] { return StoreText<CMission>(*m_doc, kText); },
         [this] {
             auto* view = new CMissionView(nullptr);
             m_window.reset(view);
             view->resize(900, 600);
             view->show();
             view->Pane()->LoadMissions();
             return Edit([view] { Command(view->Pane(), IDC_MISSION_EDIT); });
         }},
        {"주요업무 수정, a text with tabs", "MainTask", "CCfgMainTaskDlg",
         [this] { return StoreText<CMainTask>(*m_doc, kText); },
         [this] {
             CMainTaskView* view = OpenMainTaskView();
             view->GetList()->SelectRow(0);
             return Edit([view] { Command(view, ID_MAINTASK_BTN_EDIT); });
         }},
        {"예정일정 수정 from the schedule pane's edit button", "Schedule", "CScheduleSettingDlg",
         [this] {
             CSchedule s;
             s.Content = kText;
             s.StartTime = COleDateTime(2025, 3, 5, 10, 0, 0);
             s.EndTime = COleDateTime(2025, 3, 5, 11, 0, 0);
             s.RepeatStartDate = s.StartTime;
             return StoreMade(*m_doc, s);
         },
         [this] { return EditTheAppointment(OpenMainTaskView()->GetScheduleView()); }},
        {"우선업무 수정 from the task pane", "Primarytask", "CPrimaryTaskSettingDlg",
         [this] {
             CPrimaryTask t;
             t.Content = kText;
             t.TaskDate = COleDateTime(2025, 3, 5, 0, 0, 0);
             t.RepeatStartDate = t.TaskDate;
             t.Status = 2;
             t.Priority = 4;
             return StoreMade(*m_doc, t);
         },
         [this] { return EditFirstTask(OpenMainTaskView()->GetTaskWidget()); }},
        {"예정일정 수정 from the day view, an appointment with the default repeat start", "Schedule",
         "CScheduleSettingDlg",
         [this] {
             CSchedule s;
             s.Content = kText;
             s.StartTime = COleDateTime(2025, 3, 7, 10, 0, 0);
             s.EndTime = COleDateTime(2025, 3, 7, 11, 0, 0);
             s.RepeatStartDate = s.RepeatEndDate = RecordDefaultDate();
             return StoreMade(*m_doc, s);
         },
         [this] { return EditTheAppointment(OpenDayView()->GetScheduleView()); }},
        {"우선업무 수정 from the day view, a task with the default repeat start", "Primarytask",
         "CPrimaryTaskSettingDlg",
         [this] {
             CPrimaryTask t;
             t.Content = kText;
             t.TaskDate = COleDateTime(2025, 3, 7, 0, 0, 0);
             t.DelayTime = t.RepeatStartDate = t.RepeatEndDate = RecordDefaultDate();
             return StoreMade(*m_doc, t);
         },
         [this] { return EditFirstTask(OpenDayView()->GetTaskWidget()); }},
        {"기록사항 수정 from the day view, an entry whose group key is empty", "Plog", "CAddHistoryDlg",
         [this] {
             CPlog entry;
             entry.Content = kText;
             entry.Group.Content = QStringLiteral("기타");
             entry.SetCreateTime(COleDateTime(2025, 3, 7, 8, 0, 0));
             entry.SetModifyTime(kStored);
             EXPECT_EQ(m_doc->NewData(&entry), 0);
             const QString key = entry.GetGUIDKey();
             Exec(QStringLiteral("UPDATE Plog SET GroupGUID = '' WHERE GUIDKey = '%1'").arg(key));
             return key;
         },
         [this] {
             auto* pane = dynamic_cast<CTodayPlogView*>(OpenDayView()->GetTodayPlogPane());
             if (!pane || !pane->List()->GetCellCount())
                 return Edit({});
             pane->List()->SelectCellAt(0, 0, true);
             return Edit([pane] { pane->EditRecord(); });
         }},
        {"주소록 수정, a card whose group key is empty", "AddressBook", "CAddressAddDlg",
         [this] {
             CAddressBook card;
             card.Name = QStringLiteral("김철수");
             card.Memo = kText;
             card.Group.Content = QStringLiteral("기타");
             const QString key = StoreMade(*m_doc, card);
             Exec(QStringLiteral("UPDATE AddressBook SET GroupGUID = '' WHERE GUIDKey = '%1'").arg(key));
             return key;
         },
         [this] {
             m_doc->SetRegString(QStringLiteral("AddressSelectFieldList"), QString());
             auto* view = new CAddressView(nullptr);
             m_window.reset(view);
             view->resize(900, 600);
             view->show();
             view->OnInitialUpdate();
             Pump();
             view->Pane()->Refresh(TRUE);
             CItemData* item = view->Pane()->List()->GetItemData(0);
             if (!item)
                 return Edit({});
             return Edit([view, item] { view->AddOrEdit(dynamic_cast<CAddressBook*>(item->Record), 0); });
         }},
        {"목표 수정 with its steps", "Goal", "CGoalSetSettingDlg",
         [this] {
             CGoalSet goal;
             goal.Content = kText;
             goal.Mission = QStringLiteral("왜\t그런지");
             auto* step = new CMiddleStep;
             step->Content = QStringLiteral("첫\t단계");
             step->LimitDateStep = COleDateTime(2025, 3, 9, 0, 0, 0);
             step->SetCreateTime(kStored);
             step->SetModifyTime(kStored);
             goal.AddDataPos(step);
             return StoreMade(*m_doc, goal);
         },
         [this] {
             auto* view = new CGoalView(nullptr);
             m_window.reset(view);
             view->resize(1000, 700);
             view->show();
             view->OnInitialUpdate();
             return Edit([view] { Command(view->Editor(), IDC_GOAL_EDIT); });
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString key = row.store();
        const std::string before = Row(row.table, key);
        ASSERT_FALSE(before.empty());
        const std::string steps = Columns(QStringLiteral("SELECT * FROM GoalMiddleStep ORDER BY GUIDKey"));
        m_opened.clear();
        const Edit edit = row.open();
        ASSERT_TRUE(edit) << "the view does not list the record";
        OkOnTheNextDialog();
        edit();
        Pump();
        EXPECT_EQ(m_opened, QStringList{QString::fromLatin1(row.dialog)});
        EXPECT_EQ(Row(row.table, key), before);
        EXPECT_EQ(Columns(QStringLiteral("SELECT * FROM GoalMiddleStep ORDER BY GUIDKey")), steps);
        m_window.reset();
    }
}
