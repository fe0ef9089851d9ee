// The weekly planning view over a real document: its store paths through
// the scripted dialogs, list mode, the sheet's menu and drags, and the keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "../data/DocTestSupport.h"
#include "WeeklyPlanKit.h"
#include "common/DateUtil.h"
#include "dialogs/WeeklyVellicorSetDlg.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "support/FakeClockScope.h"
#include "support/LogTail.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "platform/gui/WindowUtil.h"
#include "ui/QDDateTimeCtrl.h"
#include "ui/CommonListCtrl.h"
#include "ui/DocServicesImpl.h"
#include "ui/ItemData.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"
#include "views/planning/CopyWeeklyVellicorDlg.h"
#include "views/planning/WeeklyVellicorListCtrl.h"
#include "views/planning/WeeklyVellicorView.h"

using namespace weeklytest;
using testsupport::Prompt;

namespace {

// The Sunday of the faked week; the other two are the Sundays seven days before and after.
const COleDateTime kWeeklyVellicorViewThisWeek(2025, 3, 2, 0, 0, 0);
const COleDateTime kWeeklyVellicorViewLastWeek(2025, 2, 23, 0, 0, 0);
const COleDateTime kNextWeek(2025, 3, 9, 0, 0, 0);

// Each test uses a fresh document in a temporary directory with two stored roles, installed
// services and a scripted plan dialog.
class WeeklyViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Prompt().Reset();
        ASSERT_TRUE(m_dir.isValid());
        m_doc = std::make_unique<CTrellaneDoc>(doctest::CopyTemplate("KVEData.vdb", m_dir.path()),
                                               doctest::CopyTemplate("KVEFile.vdb", m_dir.path()));
        IDocServices::Install(&m_services);
        for (const char* name : {"가족", "직장"})
            m_roles.push_back(StoreRole(*m_doc, QString::fromUtf8(name)));
        // The plan dialog: records what it was asked and fills the plan.
        WeeklyPlanDialogs().editPlan = [this](QWidget*, CWeeklyVellicor& plan, int newRecord,
                                              const COleDateTime& date, int row) {
            // Records each call as "newRecord/row".
            m_dialogCalls << QStringLiteral("%1/%2").arg(newRecord).arg(row);
            // Any answer other than IDOK is returned without touching the plan.
            if (m_dialogAnswer != IDOK)
                return m_dialogAnswer;
            plan.Physically = QStringLiteral("dialog");
            // Only new plans get dates, taken from the week of the date given.
            if (newRecord)
                GetWeekRange(date, plan.StartDate, plan.EndDate);
            return int(IDOK);
        };
    }
    void TearDown() override
    {
        // The view goes before the hooks and the document it uses.
        m_view.reset();
        ResetWeeklyPlanDialogs();
        CWeeklyVellicorView::SetCopyDialogRunner({});
        IDocServices::Install(nullptr);
        m_doc.reset();
        // Every queued answer has to be used up, so an expected prompt that never appeared fails
        // the test.
        EXPECT_EQ(Prompt().PendingAnswers(), 0);
    }

    CWeeklyVellicorView* Open()
    {
        m_view = std::make_unique<CWeeklyVellicorView>(nullptr);
        m_view->resize(1100, 760);
        m_view->show();
        // Shown before OnInitialUpdate, then events are processed so the view is laid out before
        // the test reads it.
        m_view->OnInitialUpdate();
        QCoreApplication::processEvents();
        return m_view.get();
    }
    CWeeklyVellicor* Store(const COleDateTime& start, const QString& text, const std::vector<RoleGoals>& links = {})
    {
        m_stored.push_back(MakePlan(start, links, text));
        // The plans stay owned by m_stored; the result of NewData is not checked.
        m_doc->NewData(m_stored.back().get());
        return m_stored.back().get();
    }
    // Events are processed after each command, so the effects are visible to the next check.
    void Command(UINT id) { SendCommand(m_view.get(), id, 0); QCoreApplication::processEvents(); }
    // Live plans as "yyyy-mm-dd text".
    QStringList Live()
    {
        // Sorted, so the order in which plans are loaded does not matter.
        QStringList out;
        for (const auto& plan : LoadPlans(*m_doc))
            out << plan->StartDate.Format("%Y-%m-%d") + u' ' + plan->Physically;
        out.sort();
        return out;
    }
    QList<int> Messages() const
    {
        QList<int> ids;
        for (const CScriptedPrompt::Call& call : Prompt().Calls())
            ids << call.id;
        return ids;
    }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 3, 7, 10, 0, 0)};
    QTemporaryDir m_dir;
    std::unique_ptr<CTrellaneDoc> m_doc;
    CDocServicesImpl m_services;
    std::vector<CWLRole> m_roles;
    std::vector<std::unique_ptr<CWeeklyVellicor>> m_stored;
    std::unique_ptr<CWeeklyVellicorView> m_view;
    QStringList m_dialogCalls;
    int m_dialogAnswer = IDOK;
};

// All four cases run on the same view and the same stored plan.
TEST_F(WeeklyViewTest, AddReplacesTheWeeksPlanOnlyOnceStored)
{
    // Only the last case gets through the prompt, the dialog and the store.
    struct Case {
        int answer;       // to 10078
        int dialog;       // the plan dialog's result
        bool trigger;     // inserts fail
        QStringList live; // afterwards
    } cases[] = {
        {IDCANCEL, IDOK, false, {"2025-03-02 old"}},
        {IDOK, IDCANCEL, false, {"2025-03-02 old"}},
        {IDOK, IDOK, true, {"2025-03-02 old"}},
        {IDOK, IDOK, false, {"2025-03-02 dialog"}},
    };
    Store(kWeeklyVellicorViewThisWeek, QStringLiteral("old"));
    Open();
    for (const Case& c : cases) {
        Prompt().Reset();
        m_dialogAnswer = c.dialog;
        // Prompt 10078 is answered before the dialog opens; IDCANCEL there stops the add before
        // the dialog runs.
        Prompt().QueueAnswer(c.answer, 10078);
        if (c.trigger) {
            Trigger(*m_doc, QStringLiteral("WeeklyVellicor"));
            Prompt().QueueAnswer(IDOK, 10187);
        }
        Command(ID_WEEKLY_BTN_ADD);
        if (c.trigger)
            DropTrigger(*m_doc, QStringLiteral("WeeklyVellicor"));
        // The old plan stays live until the new one has been stored.
        EXPECT_EQ(Live(), c.live) << c.answer << c.dialog << c.trigger;
    }
    // The sheet shows the new plan after the successful add.
    EXPECT_EQ(m_view->GetSheet()->RowText(0), QStringLiteral("dialog"));
}

TEST_F(WeeklyViewTest, EditOfAnEmptyWeekAdds)
{
    Open();
    // With no plan this week, Edit opens the dialog as a new record for row 0.
    Command(ID_WEEKLY_BTN_EDIT);
    EXPECT_EQ(m_dialogCalls, QStringList{"1/0"});
    EXPECT_EQ(Live(), QStringList{"2025-03-02 dialog"});
    // Editing the shown plan from a sheet row passes the row.
    SendMessage(m_view.get(), UM_SHEET_DBLCLK, 9, 0);
    // WPARAM 9 reaches the dialog as the row, with the plan no longer new.
    EXPECT_EQ(m_dialogCalls.last(), QStringLiteral("0/9"));
}

TEST_F(WeeklyViewTest, ImportIntoThisWeek)
{
    // The shown week is this week: nothing to do.
    Store(kWeeklyVellicorViewThisWeek, QStringLiteral("this"));
    Open();
    // The shown week is already this week, so the import does nothing after prompt 10110.
    Prompt().QueueAnswer(IDOK, 10110);
    Command(ID_WEEKLY_BTN_IMPORT);
    EXPECT_EQ(Live(), QStringList{"2025-03-02 this"});

    // From last week onto this week's plan: a failure changes nothing and
    // logs; Yes replaces it.
    Store(kWeeklyVellicorViewLastWeek, QStringLiteral("last"), {{&m_roles[0], {"g1"}}, {&m_roles[1], {}}});
    // The date goes in WPARAM as a whole number; midnight dates lose nothing in the conversion.
    SendMessage(m_view.get(), UM_SET_VIEW_DATE, WPARAM(qint64(double(kWeeklyVellicorViewLastWeek))), 1);
    // Inserts of links fail, so the copy fails once the plan row has been written.
    Trigger(*m_doc, QStringLiteral("WLLink"));
    Prompt().QueueAnswer(IDOK, 10111);
    Prompt().QueueAnswer(IDOK, 10187);
    Prompt().QueueAnswer(IDOK, 10113);
    testsupport::LogTail log;
    Command(ID_WEEKLY_BTN_IMPORT);
    DropTrigger(*m_doc, QStringLiteral("WLLink"));
    // The failure is logged with the handler's name.
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Copy Fail")));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("CWeeklyVellicorView::OnBnClickedBtnImportCurWeek")));
    // Both weeks keep their plans after the failure.
    EXPECT_EQ(Live(), (QStringList{"2025-02-23 last", "2025-03-02 this"}));

    Prompt().QueueAnswer(IDOK, 10111);
    Prompt().QueueAnswer(IDOK, 10112);
    Command(ID_WEEKLY_BTN_IMPORT);
    // Prompts 10111 and 10112 let the copy through; this week's plan is now a copy of last week's.
    EXPECT_EQ(Live(), (QStringList{"2025-02-23 last", "2025-03-02 last"}));
    for (const auto& plan : LoadPlans(*m_doc))
        EXPECT_EQ(Describe(*plan), (QStringList{"가족: g1", "직장: "}));
    // The copy's links and goals do not reuse the source's keys.
    EXPECT_TRUE(Column(*m_doc, QStringLiteral("Select GUIDKey From WLLink Group By GUIDKey Having count(*) > 1")).isEmpty());
    EXPECT_TRUE(Column(*m_doc, QStringLiteral("Select GUIDKey From WLGoal Group By GUIDKey Having count(*) > 1")).isEmpty());

    // This week without a plan: the copy is dated Sunday to Saturday 23:59:59.
    ASSERT_EQ(m_doc->RemoveData(m_stored[0].get()), 0);
    // The plan Store made was replaced earlier; the live plan of this week is removed here as
    // well.
    for (const auto& plan : LoadPlans(*m_doc)) {
        if (plan->StartDate == kWeeklyVellicorViewThisWeek) {
            ASSERT_EQ(m_doc->RemoveData(plan.get()), 0);
        }
    }
    // The view reloads, so it no longer shows the removed plan.
    SendMessage(m_view.get(), UM_RELOAD_VELLICOR, 0, 0);
    Prompt().QueueAnswer(IDOK, 10112);
    Command(ID_WEEKLY_BTN_IMPORT);
    // StartDate 45718 is 2025-03-02 as an OLE date. EndDate 45724 + 86399/86400 times 86400 is
    // 3950553600 + 86399 = 3950639999, Saturday at 23:59:59.
    EXPECT_EQ(Column(*m_doc, QStringLiteral("Select CAST(round(EndDate*86400) AS INTEGER) From WeeklyVellicor "
                                            "Where IsDelete = 0 And StartDate = 45718")),
              QStringList{"3950639999"});

    // The same file as the sqlite3 shell sees it.
    const QString data = m_dir.filePath(QStringLiteral("KVEData.vdb"));
    // Reads the data file with the sqlite3 shell, outside the document's connection.
    for (const char* table : {"WLLink", "WLGoal"})
        EXPECT_EQ(doctest::Shell(data, QStringLiteral("SELECT GUIDKey FROM %1 GROUP BY GUIDKey HAVING count(*) > 1")
                                           .arg(QLatin1StringView(table))),
                  QString())
            << table;
    // The shell prints the start as a real number: 45718.0.
    EXPECT_EQ(doctest::Shell(data, QStringLiteral("SELECT StartDate, CAST(round(EndDate*86400) AS INTEGER) FROM "
                                                  "WeeklyVellicor WHERE IsDelete = 0 AND StartDate = 45718")),
              QStringLiteral("45718.0|3950639999"));
}

TEST_F(WeeklyViewTest, ListModeRowsCopyAndDelete)
{
    Store(kWeeklyVellicorViewThisWeek, QStringLiteral("this"), {{&m_roles[0], {"a"}}});
    Store(kWeeklyVellicorViewLastWeek, QStringLiteral("last"), {{&m_roles[1], {"b"}}});
    Open();
    ASSERT_NE(m_view->GetSheet()->GetCurrentRecord(), nullptr);
    // In list mode, rows run from the older plan to the newer one.
    Command(ID_WEEKLY_BTN_LIST);
    CCommonListCtrl* list = m_view->GetPlanList();
    ASSERT_EQ(list->GetRowCount(), 2);
    EXPECT_EQ(list->GetItemData(0)->Text, QString::fromUtf8("2025년 02월 23일 ~ 2025년 03월 01일"));
    EXPECT_EQ(list->GetItemData(1)->Text, QString::fromUtf8("2025년 03월 02일 ~ 2025년 03월 08일"));

    // Copy last week's plan onto this week's (the dialog asked and the user
    // said Yes): one live plan there, the copy.
    CWeeklyVellicorView::SetCopyDialogRunner([](CCopyWeeklyVellicorDlg& dlg) {
        // 5 March falls in this week, so the copy goes onto the plan of 2 March.
        dlg.SetTargetDate(COleDateTime(2025, 3, 5, 0, 0, 0));
        return int(IDOK);
    });
    list->SelectRow(0);
    Command(ID_WEEKLY_BTN_COPY);
    EXPECT_EQ(Live(), (QStringList{"2025-02-23 last", "2025-03-02 last"}));
    // Replacing this week's plan keeps two rows.
    ASSERT_EQ(list->GetRowCount(), 2);

    // Delete all with a failing store keeps the rows.
    Trigger(*m_doc, QStringLiteral("WeeklyVellicor"), QStringLiteral("UPDATE"));
    // The queued answers cover the delete prompt and then the failure prompt.
    Prompt().QueueAnswer(IDOK, 10050);
    Prompt().QueueAnswer(IDOK, 10189);
    Command(ID_WEEKLY_BTN_DELETE_ALL);
    DropTrigger(*m_doc, QStringLiteral("WeeklyVellicor"), QStringLiteral("UPDATE"));
    // With UPDATE blocked, deleting all fails and no row is removed.
    EXPECT_EQ(list->GetRowCount(), 2);

    // Deleting the plan the sheet shows empties the sheet.
    list->ClearSelection();
    list->SelectRow(1);
    Prompt().QueueAnswer(IDOK, 10047);
    // Row 1 is this week's plan, the one the sheet shows.
    Command(ID_WEEKLY_BTN_DELETE);
    EXPECT_EQ(list->GetRowCount(), 1);
    // The sheet drops its record with the deleted plan.
    EXPECT_EQ(m_view->GetSheet()->GetCurrentRecord(), nullptr);
    EXPECT_EQ(Live(), QStringList{"2025-02-23 last"});

    // A double click opens that week in sheet mode.
    SendMessage(m_view.get(), UM_LIST_DBLCLK, 0, 0);
    // The double-clicked row 0 opens in sheet mode on last week.
    EXPECT_EQ(m_view->GetMode(), CWeeklyVellicorView::ModeSheet);
    EXPECT_EQ(m_view->GetPlanHeader()->GetStartDate(), kWeeklyVellicorViewLastWeek);
    ASSERT_NE(m_view->GetSheet()->GetCurrentRecord(), nullptr);
    EXPECT_EQ(m_view->GetSheet()->RowText(0), QStringLiteral("last"));
}

TEST_F(WeeklyViewTest, SheetMenuAndDrags)
{
    Store(kWeeklyVellicorViewThisWeek, QStringLiteral("this"), {{&m_roles[0], {"a"}}});
    Open();
    CWeeklyVellicorListCtrl* sheet = m_view->GetSheet();
    // 5 head rows plus 5 blocks of 5, the first block filled by the plan.
    ASSERT_EQ(sheet->GetRowCount(), 30);

    // Press and move: only the role block's head rows start a drag (and the
    // view then drags only a row with text).
    QList<QByteArray> payloads;
    // The runner collects the payloads instead of starting a real drag.
    CWeeklyVellicorView::SetDragRunner([&](QWidget*, const QByteArray& payload) { payloads << payload; });
    // Rows 0–3 are the four areas, 4 is the role band, 5 the role, 6 the goal band and 7 the first
    // goal.
    for (int row : {0, 3, 4, 5, 6, 7}) {
        const QPoint at = sheet->RowRect(row).center();
        QTest::mousePress(sheet->viewport(), Qt::LeftButton, {}, at);
        // The move goes two pixels past the drag distance with the button held, so a drag can
        // start.
        QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(0, QApplication::startDragDistance() + 2)),
                         QPointF(sheet->viewport()->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(sheet->viewport(), &move);
        QTest::mouseRelease(sheet->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    CWeeklyVellicorView::SetDragRunner({});
    // Of the six presses, only row 5 produced a payload.
    ASSERT_EQ(payloads.size(), 1);
    const DragItemData dragged = ReadDragItemData(payloads[0]);
    EXPECT_EQ(dragged.row, 5);
    EXPECT_EQ(dragged.dataType, 5030);
    EXPECT_EQ(dragged.text, QStringLiteral("가족"));

    // The menu of an empty sheet.
    ASSERT_EQ(m_doc->RemoveData(m_stored[0].get()), 0);
    // After the reload the sheet is empty but still has its rows.
    SendMessage(m_view.get(), UM_RELOAD_VELLICOR, 0, 0);
    const QPoint at = sheet->RowRect(2).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, sheet->viewport()->mapToGlobal(at));
    QApplication::sendEvent(sheet->viewport(), &menuEvent);
    // The sheet keeps the menu it opened, so its actions can be read.
    QMenu* menu = sheet->ContextMenu();
    ASSERT_NE(menu, nullptr);
    QMap<int, bool> enabled;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            enabled[action->data().toInt()] = action->isEnabled();
    menu->hide();
    EXPECT_TRUE(enabled.value(ID_WEEKLY_ADD));
    EXPECT_TRUE(enabled.value(ID_WEEKLY_LIST_VIEW));
    // Edit and Delete are listed but greyed; Copy and the previous-view command are not listed at
    // all.
    EXPECT_TRUE(enabled.contains(ID_WEEKLY_EDIT) && !enabled.value(ID_WEEKLY_EDIT));
    EXPECT_TRUE(enabled.contains(ID_WEEKLY_DELETE) && !enabled.value(ID_WEEKLY_DELETE));
    EXPECT_FALSE(enabled.contains(ID_WEEKLY_COPY));
    EXPECT_FALSE(enabled.contains(ID_WEEKLY_PREV_VIEW));
}

TEST_F(WeeklyViewTest, DateKeysWaitWhileTheScheduleHasTheFocus)
{
    Open();
    const COleDateTime before = m_view->GetPlanHeader()->GetStartDate();
    QWidget* ctrl = m_view->GetScheduleView()->GetCtrl();
    ASSERT_NE(ctrl, nullptr);
    // Focus only moves inside an active window, hence the activation before setFocus.
    QApplication::setActiveWindow(m_view.get());
    ctrl->setFocus();
    QCoreApplication::processEvents();
    // Some platforms give no focus; the test is skipped there.
    if (QApplication::focusWidget() == nullptr)
        GTEST_SKIP() << "no focus on this platform";
    // While the schedule has the focus, both date messages return 0 and the week stays as it was.
    EXPECT_EQ(SendMessage(m_view.get(), UM_STEP_DATE, 1, 0), 0);
    EXPECT_EQ(SendMessage(m_view.get(), UM_GO_TODAY, 0, 0), 0);
    EXPECT_EQ(m_view->GetPlanHeader()->GetStartDate(), before);
    m_view->GetSheet()->setFocus();
    QCoreApplication::processEvents();
    // With the sheet focused the step is handled: the plan header moves to 9 March while the other
    // header stays on 2 March.
    EXPECT_EQ(SendMessage(m_view.get(), UM_STEP_DATE, 1, 17), 1);
    EXPECT_EQ(m_view->GetPlanHeader()->GetStartDate(), kNextWeek);
    EXPECT_EQ(m_view->GetHeader()->GetStartDate(), kWeeklyVellicorViewThisWeek);
}

// Pictures for a person to look at (TRELLANE_SHOTS): the sheet of a plan
// with six roles, list mode with five plans, the plan dialog on both tabs,
// the week copy dialog.
TEST_F(WeeklyViewTest, Shots)
{
    for (const char* name : {"친구", "건강", "공부", "봉사"})
        m_roles.push_back(StoreRole(*m_doc, QString::fromUtf8(name)));
    std::vector<RoleGoals> six;
    // The first role gets four goals; the others get one goal each.
    for (size_t i = 0; i < 6; ++i)
        six.push_back({&m_roles[i], i == 0 ? QStringList{"저녁 같이 먹기", "주말 나들이", "전화 드리기", "사진 정리"}
                                           : QStringList{QStringLiteral("목표 %1").arg(i)}});
    Store(kWeeklyVellicorViewThisWeek, QString::fromUtf8("아침 운동 30분"), six);
    // Four earlier plans, 7, 14, 21 and 28 days before, so list mode shows five.
    for (int week = 1; week <= 4; ++week)
        Store(COleDateTime(double(kWeeklyVellicorViewThisWeek) - 7 * week), QStringLiteral("week %1").arg(week), {{&m_roles[1], {"g"}}});
    Open();
    testsupport::SaveShot(m_view.get(), QStringLiteral("weekly_sheet"));
    Command(ID_WEEKLY_BTN_LIST);
    testsupport::SaveShot(m_view.get(), QStringLiteral("weekly_list"));

    // The dialog is built standalone over the view's plan list.
    CCopyWeeklyVellicorDlg copy(nullptr);
    copy.SetSourceRow(0);
    copy.SetPlanList(m_view->GetPlanList());
    copy.SetTargetDate(kNextWeek);
    copy.show();
    QCoreApplication::processEvents();
    // The picker is disabled until a plan has been chosen.
    EXPECT_FALSE(copy.Picker()->isEnabled());
    EXPECT_EQ(copy.PlanBox()->count(), 5);
    testsupport::SaveShot(&copy, QStringLiteral("weekly_copy_dialog"));
    copy.hide();

    auto plans = LoadPlans(*m_doc);
    CWeeklyVellicor* big = nullptr;
    for (auto& plan : plans)
        if (plan->GetCount() == 6)
            big = plan.get();
    ASSERT_NE(big, nullptr);
    // Rows 1 and 20 open the plan dialog on its two tabs.
    for (int row : {1, 20}) {
        CWeeklyVellicorSetDlg dlg(nullptr, 0);
        dlg.SetWeeklyVellicor(big);
        dlg.SetSelectedRole(row);
        dlg.show();
        QCoreApplication::processEvents();
        testsupport::SaveShot(&dlg, QStringLiteral("weekly_plan_dialog_row%1").arg(row));
        dlg.hide();
    }
}

TEST_F(WeeklyViewTest, CopyDialogChoosesAWeek)
{
    Store(kWeeklyVellicorViewThisWeek, QStringLiteral("this"));
    Store(kWeeklyVellicorViewLastWeek, QStringLiteral("last"));
    Open();
    Command(ID_WEEKLY_BTN_LIST);
    CCopyWeeklyVellicorDlg dlg(nullptr);
    dlg.SetSourceRow(0);
    dlg.SetPlanList(m_view->GetPlanList());
    dlg.SetTargetDate(kWeeklyVellicorViewThisWeek);
    dlg.show();
    QCoreApplication::processEvents();
    // A listed plan chosen: "복사 날짜", its week shown.
    dlg.PlanBox()->item(0)->setSelected(true);
    // Choosing a listed plan enables the picker and shows that plan's week.
    EXPECT_TRUE(dlg.Picker()->isEnabled());
    EXPECT_EQ(dlg.TargetText()->text(), QString::fromUtf8("2025년 02월 23일 ~ 2025년 03월 01일"));
    // That week has a plan: No keeps the dialog open, Yes closes it.
    Prompt().QueueAnswer(IDCANCEL, 10078);
    // The target week has a plan, so prompt 10078 comes up; IDCANCEL keeps the dialog open.
    SendCommand(&dlg, IDOK, 0);
    EXPECT_TRUE(dlg.isVisible());
    Prompt().QueueAnswer(IDOK, 10078);
    SendCommand(&dlg, IDOK, 0);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.TargetHasPlan());
    COleDateTime first, last;
    dlg.GetTargetWeek(first, last);
    EXPECT_EQ(first, kWeeklyVellicorViewLastWeek);
    // The target week ends on the Saturday at 23:59:59.
    EXPECT_EQ(last, COleDateTime(2025, 3, 1, 23, 59, 59));

    // With no listed plans OK asks nothing.
    CCopyWeeklyVellicorDlg empty(nullptr);
    empty.SetTargetDate(kNextWeek);
    empty.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(empty.PlanBox()->count(), 0);
    // With nothing listed and no plan in the target week, OK closes without asking.
    SendCommand(&empty, IDOK, 0);
    EXPECT_FALSE(empty.isVisible());
    // Only the two answers to 10078 were used: the empty dialog asked nothing.
    EXPECT_TRUE(Prompt().Calls().size() == 2);
}

} // namespace
