// The month view over a real document: what a load shows, the kind toggles,
// the first day of the week, the layout, and the record commands (drag and
// drop, the record clipboard, delete, new and edit through recording
// dialog slots).
#include <QFile>
#include <QKeyEvent>
#include <QtEndian>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "MonthGridSupport.h"
#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "data/GoogleSchedule.h"
#include "data/QDCalender.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "platform/Message.h"
#include "platform/gui/RectUtil.h"
#include "platform/gui/WindowIds.h"
#include "ui/ShellHooks.h"
#include "shell/TodayDateWnd.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "platform/gui/SkinContext.h"
#include "ui/ImageRgnButton.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/MonthGridDragData.h"
#include "views/calendar/MonthView.h"
#include "views/calendar/OccurrenceException.h"

namespace {

using gridtest::Day;
using testsupport::Prompt;

// Tests drive CMonthView against a real document. The fixture seeds records straight into the
// document, swaps the shell's dialog hooks for lambdas that record each call and return a chosen
// answer, and reads answers to message prompts from a script. Each test stores records first and
// then calls MakeView, because building the view loads its six weeks. It then acts through
// messages, key clicks or mouse clicks, and checks three things: the grid's text through Entries,
// the stored rows through Count and Read, and the prompts shown through MessageIds.
const COleDateTime kNoDate(1900, 1, 1, 0, 0, 0);

// The clock, skin and document scopes are members, so every test gets a fresh document, a fixed
// "now" and a known skin, and all three are torn down after the view.
class MonthViewTest : public ::testing::Test
{
protected:
    // Runs before any record is stored or any view is built, so stored records and loaded views
    // always see the reset prompt script and the recording hooks.
    void SetUp() override
    {
        Prompt().Reset();
        // The first-weekday setting is persisted in the document's registry, so a test that
        // changes it would leak into the next test unless it is reset here and again in TearDown.
        theDoc->SetRegInt(QStringLiteral("MONTHVIEW_TYPE"), 0);
        auto& hooks = ShellHooks();
        // Stands in for the appointment dialog and records "schedule 1" for a new record or
        // "schedule 0" for an edit. It applies editRecord to the record the view passes in, so a
        // test can change the content the way a user would. It then returns dialogAnswer.
        hooks.runScheduleDlg = [this](QWidget*, BOOL isNew, CBaseData* record, const COleDateTime&,
                                      const COleDateTime&, BOOL, BOOL* addAsTask) {
            calls << QStringLiteral("schedule %1").arg(isNew);
            if (editRecord)
                editRecord(record);
            if (addAsTask)
                *addAsTask = addTask ? TRUE : FALSE;
            // Imitates the dialog storing its own task on the appointment's start day. The cast
            // holds because this hook receives appointment records only.
            // NewAppointmentWithItsTaskShowsEachOnce relies on this to check that the view does
            // not add that task a second time.
            if (addTask)
                StoreTask(QStringLiteral("from dialog"), static_cast<CSchedule*>(record)->StartTime);
            // dialogAnswer defaults to IDCANCEL, so any dialog a test did not plan for is
            // cancelled and leaves the document unchanged.
            return dialogAnswer;
        };
        // The task dialog records "task 0" or "task 1" and may edit the record, but it never
        // stores anything itself.
        hooks.runTaskDlg = [this](QWidget*, BOOL isNew, CBaseData* record, const COleDateTime*,
                                  std::unique_ptr<CBaseData>*) {
            calls << QStringLiteral("task %1").arg(isNew);
            if (editRecord)
                editRecord(record);
            return dialogAnswer;
        };
        // The provider dialog only records that it was opened. The tests check its call only
        // through the empty calls list in KindTogglesFilterPersistAndLeaveAnEmptyGridWhenAllOff.
        hooks.runGoogleScheduleDlg = [this](QWidget*, CBaseData*, const COleDateTime&, BOOL) {
            calls << QStringLiteral("google");
            return dialogAnswer;
        };
    }
    void TearDown() override
    {
        // The view is destroyed first, while the hooks and the drag runner it might reach are
        // still valid.
        view.reset();
        // The drag runner is static on CMonthView. DragStartWritesThePayloadTheDropAccepts
        // installs a lambda that captures a local by reference, and that reference would dangle in
        // later tests if the runner were left in place.
        CMonthView::SetDragRunner({});
        auto& hooks = ShellHooks();
        hooks.runScheduleDlg = {};
        hooks.runTaskDlg = {};
        hooks.runGoogleScheduleDlg = {};
        theDoc->SetRegInt(QStringLiteral("MONTHVIEW_TYPE"), 0);
    }

    // A 900 x 700 view showing the month of date, loaded.
    void MakeView(const COleDateTime& month = Day(2025, 1, 15))
    {
        // The view has no parent, so it is a top-level window that the test owns through the
        // unique_ptr.
        view = std::make_unique<CMonthView>(nullptr);
        view->resize(900, 700);
        view->show();
        // Waiting for exposure gives the widgets real geometry. Layout checks and mouse clicks at
        // cell centres depend on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Loads the six weeks around month. Records stored after this call do not appear until the
        // view loads again.
        view->SetMonth(month, TRUE);
        // Lays the cells out so that GetCellRect and GetRect return usable points for mouse
        // clicks.
        view->GetGrid()->LayoutCells();
    }
    CWMDateCtrl* Grid() const { return view->GetGrid(); }

    // Every entry of the grid: "MM-DD line text", cell by cell.
    QStringList Entries() const
    {
        QStringList out;
        // Cell indices run from 1 to kCellCount, in grid order. Entries therefore lists days in
        // date order and keeps each cell's own item order.
        for (int i = 1; i <= CWMDateCtrl::kCellCount; ++i) {
            CWVCellData* cell = Grid()->FindCell(i);
            for (int n = 0; n < cell->GetItemCount(); ++n)
                out << cell->GetDate().Format("%m-%d ") + cell->GetItem(n)->GetLineText();
        }
        return out;
    }
    // Selects the first entry of that day whose text is given; null when
    // there is none.
    CWVCellDataItem* Select(const COleDateTime& day, const QString& text)
    {
        // A day outside the six shown weeks has no cell. In that case no selection is made and the
        // result is null.
        CWVCellData* cell = Grid()->FindCellByDate(day);
        if (!cell)
            return nullptr;
        for (int n = 0; n < cell->GetItemCount(); ++n) {
            CWVCellDataItem* item = cell->GetItem(n);
            if (item->GetText() == text) {
                // The selection is set in three places: the grid's selected cell, the item's flag
                // and the cell's selected item. Cut, copy, delete and drop all act on this state,
                // so it has to match what a user's click would leave.
                Grid()->SelectCell(cell);
                item->SetSelected(true);
                cell->SetSelectedItem(item);
                return item;
            }
        }
        return nullptr;
    }
    LRESULT Drop(const COleDateTime& from, const COleDateTime& to, quint32 window = 0)
    {
        MonthGridDragData drag;
        // The from day must be inside the grid, because its cell is used without a null check.
        drag.cellIndex = Grid()->FindCellByDate(from)->GetIndex();
        // A non-zero window stands for a payload written by another window. With 0, the view's own
        // id from DragSourceIds is used, so the drop counts as the view's own drag.
        drag.window = window ? window : DragSourceIds().IdOf(view.get()).value;
        const QByteArray payload = WriteMonthGridDragData(drag);
        CWVCellData* target = Grid()->FindCellByDate(to);
        // When to has no cell, for example a default COleDateTime, the target index is 0.
        // DropsThatMoveNothing uses this to stand for a drop on the weekday header.
        return SendMessage(view.get(), UM_DROP_ITEM, WPARAM(&payload), target ? target->GetIndex() : 0);
    }
    void Command(UINT id) { SendMessage(view.get(), WM_COMMAND, id, 0); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to the grid widget rather than the view, because the shortcuts are tested as the
        // grid receives them.
        QTest::keyClick(Grid(), Qt::Key(key), mods);
    }

    // Stores a single appointment with fixed create and modify times. Its repeat dates are kNoDate
    // unless more changes them. The caller's more runs last, so it can override any of these
    // fields before the insert.
    static QString StoreSchedule(const QString& text, const COleDateTime& start, const COleDateTime& end,
                                 std::function<void(CSchedule&)> more = {})
    {
        CSchedule s;
        s.Content = text;
        s.StartTime = start;
        s.EndTime = end;
        s.RepeatStartDate = kNoDate;
        s.RepeatEndDate = kNoDate;
        s.SetCreateTime(Day(2024, 12, 1));
        s.SetModifyTime(Day(2024, 12, 1));
        if (more)
            more(s);
        // An EXPECT rather than an ASSERT, because a fatal assert cannot be used inside a function
        // that returns a value. The key is read after NewData, so it is the one the stored row
        // carries.
        EXPECT_EQ(theDoc->NewData(&s), 0);
        return s.GetGUIDKey();
    }
    // A weekly series on the start's weekday, with no end.
    static QString StoreWeekly(const QString& text, const COleDateTime& start, const COleDateTime& end)
    {
        // The lambda captures start by reference, which works because it runs inside StoreSchedule
        // before this function returns.
        return StoreSchedule(text, start, end, [&](CSchedule& s) {
            s.Repeat = RepeatWeekly;
            s.RepeatTime = 1;
            // Exactly one weekday bit, the start's own, so the series falls on that weekday each
            // week. RepeatEndDate stays kNoDate, so the series has no end.
            s.RepeatDayOfWeek = WORD(WeekdayBit(start.GetDayOfWeek()));
            s.RepeatStartDate = start;
        });
    }
    static QString StoreTask(const QString& text, const COleDateTime& date, std::function<void(CPrimaryTask&)> more = {})
    {
        CPrimaryTask t;
        t.Content = text;
        // The time of day is cut off, so a task always sits at midnight of its day. For example,
        // 2025-01-10 14:00 is stored as 2025-01-10 00:00.
        t.TaskDate = COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
        t.RepeatStartDate = kNoDate;
        t.RepeatEndDate = kNoDate;
        t.SetCreateTime(Day(2024, 12, 1));
        t.SetModifyTime(Day(2024, 12, 1));
        if (more)
            more(t);
        EXPECT_EQ(theDoc->NewData(&t), 0);
        return t.GetGUIDKey();
    }
    static QString StorePlog(const QString& text, const COleDateTime& date)
    {
        CPlog p;
        p.Content = text;
        // The group content makes the entry's text "[group] content", as the expected strings
        // show.
        p.Group.Content = QStringLiteral("여행");
        // The create time decides which day the record appears on in the grid. The modify time is
        // set to the same value.
        p.SetCreateTime(date);
        p.SetModifyTime(date);
        EXPECT_EQ(theDoc->NewData(&p), 0);
        return p.GetGUIDKey();
    }
    // The provider calendar "cal1@example.com", the user's own.
    static void StoreCalendar()
    {
        CQDCalender calendar;
        calendar.summary = QStringLiteral("업무");
        calendar.used = 1;
        calendar.accessRole = CQDCalender::AccessOwner;
        // A fatal assert inside a void helper only leaves the helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the whole test.
        ASSERT_EQ(theDoc->NewData(&calendar, QStringLiteral("cal1@example.com")), 0);
    }
    static int Count(const QString& sql, const CSqlParams& params = {})
    {
        CQDRecordsetPtr rs = theDoc->QuerySelect(sql, params);
        // -1 is returned when the query fails or gives no row, so that case can never be taken for
        // a real count of 0.
        return rs && !rs->IsEOF() ? rs->GetInt("n") : -1;
    }
    template <class T>
    static std::optional<T> Read(int dataType, const QString& key)
    {
        // GetData returns every record of the type. The loop below skips rows that are
        // soft-deleted through IsDelete, so a deleted record reads as nullopt.
        CRecordPtrList list;
        theDoc->GetData(dataType, list);
        // The match is copied out by value, so the result does not depend on how long the list's
        // records live.
        for (CBaseData* r : list)
            if (r->GetGUIDKey() == key && !r->IsDelete)
                return *static_cast<T*>(r);
        return std::nullopt;
    }
    QList<int> MessageIds() const
    {
        QList<int> ids;
        // Gives the ids of the prompts shown so far, in the order they were shown. Prompts queued
        // with no id do not appear here.
        for (const auto& call : Prompt().Calls())
            ids << call.id;
        return ids;
    }

    // "Now" is fixed at 2025-01-15 10:00. That puts January 2025 in view by default and gives new
    // records a known time.
    testsupport::CFakeClockScope clock{Day(2025, 1, 15, 10, 0, 0)};
    // Uses the probe atlas, so toggle and button kinds can be compared as plain numbers.
    uitest::ScopedSkin skin{uitest::ProbeAtlas()};
    gridtest::CDocScope doc;
    std::unique_ptr<CMonthView> view;
    QStringList calls;
    // Tests that want a dialog to save set this to IDOK before acting.
    int dialogAnswer = IDCANCEL;
    // Read by the appointment hook, both to answer the add-as-task flag and to decide whether to
    // store the task.
    bool addTask = false;
    std::function<void(CBaseData*)> editRecord;
};

// ---------------------------------------------------------------------------
// Loading

TEST_F(MonthViewTest, LoadShowsEveryKindAsDayPieces)
{
    // Spans three days. The grid shows it as three pieces: "14:00  회의" on the 3rd, the bare text
    // on the 4th and "00:00  회의" on the 5th.
    StoreSchedule(QStringLiteral("회의"), Day(2025, 1, 3, 14, 0), Day(2025, 1, 5, 10, 0));
    const QString allDay =
        StoreSchedule(QStringLiteral("휴가"), Day(2025, 1, 20), Day(2025, 1, 20, 23, 59, 59), [](CSchedule& s) {
            s.Allday = 1;
        });
    StoreTask(QStringLiteral("보고서"), Day(2025, 1, 10));
    StorePlog(QStringLiteral("산책"), Day(2025, 1, 11, 18, 30));
    // Bad records give no entry; the load goes on.
    StoreSchedule(QStringLiteral("거꾸로"), Day(2025, 1, 8, 12, 0), Day(2025, 1, 7, 12, 0));
    // A repeat kind of 9 is not one the view knows. Like the record above, whose end comes before
    // its start, it must give no entry, and the load must still go on to the records after it.
    StoreSchedule(QStringLiteral("반복 9"), Day(2025, 1, 9, 9, 0), Day(2025, 1, 9, 10, 0), [](CSchedule& s) {
        s.Repeat = 9;
        s.RepeatStartDate = s.StartTime;
    });
    // Outside the six weeks (12-29 to 02-08).
    StoreTask(QStringLiteral("먼 일"), Day(2025, 2, 9));
    // In January 2025 the first of the month is a Wednesday. With Sunday first, the 42 cells run
    // from 2024-12-29 to 2025-02-08, so the task on 02-09 is just outside.
    MakeView();

    // Entries come out in grid order. This is why the 20th's all-day appointment comes last, even
    // though it was the second record stored.
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("01-03 14:00  회의"), QStringLiteral("01-04 회의"),
                                      QStringLiteral("01-05 00:00  회의"), QStringLiteral("01-10 보고서"),
                                      QStringLiteral("01-11 [여행] 산책"), QStringLiteral("01-20 휴가")}));
    CWVCellDataItem* item = Select(Day(2025, 1, 20), QStringLiteral("휴가"));
    ASSERT_NE(item, nullptr);
    // The piece of an all-day appointment takes the view's all-day colour.
    EXPECT_EQ(item->GetColor(), CMonthView::kAllDayColor);
    auto* data = dynamic_cast<CMonthItemData*>(item->GetData());
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->Record, nullptr);
    EXPECT_EQ(data->Record->GetGUIDKey(), allDay);
    // Each item holds a CMonthItemData that points back at the stored record. Its Index equals the
    // item's id, which is how commands find the record from a selected entry.
    EXPECT_EQ(data->Index, item->GetId());
}

// A day lists its entries as the day view shows them, whatever order they were
// stored in: appointments of the whole day (a middle day of a longer one
// included), then the timed ones by start time, the planner's and the
// provider's together; then tasks, then records.
TEST_F(MonthViewTest, ACellListsItsEntriesAsTheDayViewDoes)
{
    // The records are stored out of display order on purpose, so the expected list can only pass
    // if the view sorts them itself.
    StoreTask(QStringLiteral("보고서"), Day(2025, 1, 16));
    StorePlog(QStringLiteral("산책"), Day(2025, 1, 16, 7, 0));
    StoreSchedule(QStringLiteral("16시 회의"), Day(2025, 1, 16, 16, 0), Day(2025, 1, 16, 17, 0));
    StoreSchedule(QStringLiteral("11시 점심"), Day(2025, 1, 16, 11, 0), Day(2025, 1, 16, 12, 0));
    StoreWeekly(QStringLiteral("주간 14시"), Day(2025, 1, 2, 14, 0), Day(2025, 1, 2, 15, 0));
    StoreSchedule(QStringLiteral("출장"), Day(2025, 1, 15, 10, 0), Day(2025, 1, 17, 18, 0));
    // Provider events need a calendar marked as used and owned by the user, or they are not loaded
    // at all.
    ASSERT_NO_FATAL_FAILURE(StoreCalendar());
    const struct {
        const char* text;
        COleDateTime start, end;
        int allDay;
    } google[] = {
        {"구글 9시", Day(2025, 1, 16, 9, 0), Day(2025, 1, 16, 9, 30), 0},
        {"구글 종일", Day(2025, 1, 16), Day(2025, 1, 16, 23, 59, 59), 1},
    };
    // One timed and one all-day provider event. They show that provider events are sorted together
    // with the planner's own appointments and do not form a separate block.
    for (const auto& g : google) {
        CGoogleSchedule event;
        event.id = QStringLiteral("cal1@example.com");
        event.Content = QString::fromUtf8(g.text);
        event.StartTime = g.start;
        event.EndTime = g.end;
        event.Allday = g.allDay;
        event.RepeatStartDate = event.RepeatEndDate = kNoDate;
        ASSERT_EQ(theDoc->NewData(&event), 0);
    }
    MakeView();

    QStringList day;
    for (const QString& e : Entries())
        if (e.startsWith(QStringLiteral("01-16 ")))
            day << e.mid(6);
    // "출장" runs from the 15th to the 17th, so on the 16th it is a middle day with no time and
    // comes first, ahead of the provider's all-day event.
    EXPECT_EQ(day, (QStringList{QStringLiteral("출장"), QStringLiteral("구글 종일"), QStringLiteral("09:00  구글 9시"),
                                QStringLiteral("11:00  11시 점심"), QStringLiteral("14:00  주간 14시"),
                                QStringLiteral("16:00  16시 회의"), QStringLiteral("보고서"),
                                QStringLiteral("[여행] 산책")}))
        << day.join(u'|').toStdString();
}

TEST_F(MonthViewTest, SeriesShowOnTheirDaysInsideTheSixWeeksOnly)
{
    // An open weekly series two months before the shown month.
    StoreWeekly(QStringLiteral("화요 모임"), Day(2024, 11, 5, 19, 0), Day(2024, 11, 5, 20, 0));
    // A Thursday series whose 2025-01-09 occurrence is hidden below through an occurrence mask.
    const QString masked = StoreWeekly(QStringLiteral("목요"), Day(2025, 1, 2, 8, 0), Day(2025, 1, 2, 9, 0));
    StoreWeekly(QStringLiteral("봄"), Day(2025, 3, 4, 8, 0), Day(2025, 3, 4, 9, 0));
    auto series = Read<CSchedule>(DT_SCHEDULE, masked);
    ASSERT_TRUE(series);
    // Writes the exception for the 9th. A return of 1 is the success the test needs before it
    // loads the view.
    ASSERT_EQ(StoreScheduleOccurrenceMask(theDoc, &*series, nullptr, Day(2025, 1, 9), FALSE, FALSE, 0), 1);
    MakeView();

    QStringList tuesdays, thursdays;
    for (const QString& e : Entries()) {
        if (e.endsWith(QStringLiteral("화요 모임")))
            tuesdays << e.left(5);
        if (e.endsWith(QStringLiteral("목요")))
            thursdays << e.left(5);
        EXPECT_FALSE(e.endsWith(QStringLiteral("봄"))) << qPrintable(e);
    }
    // The Tuesday series began on 2024-11-05, before the grid. Its occurrences from 12-31 through
    // 02-04 still show, because a series' start only limits it from below.
    EXPECT_EQ(tuesdays, (QStringList{"12-31", "01-07", "01-14", "01-21", "01-28", "02-04"}));
    // The 9th is missing because of the mask. The March series, which starts after 02-08, never
    // shows.
    EXPECT_EQ(thursdays, (QStringList{"01-02", "01-16", "01-23", "01-30", "02-06"}));
}

TEST_F(MonthViewTest, KindTogglesFilterPersistAndLeaveAnEmptyGridWhenAllOff)
{
    StoreSchedule(QStringLiteral("일정"), Day(2025, 1, 6, 9, 0), Day(2025, 1, 6, 10, 0));
    ASSERT_NO_FATAL_FAILURE(StoreCalendar());
    CGoogleSchedule google;
    google.id = QStringLiteral("cal1@example.com");
    google.Content = QStringLiteral("구글");
    google.StartTime = Day(2025, 1, 7, 9, 0);
    google.EndTime = Day(2025, 1, 7, 10, 0);
    google.RepeatStartDate = google.RepeatEndDate = kNoDate;
    ASSERT_EQ(theDoc->NewData(&google), 0);
    StoreTask(QStringLiteral("업무"), Day(2025, 1, 8));
    StorePlog(QStringLiteral("기록"), Day(2025, 1, 9, 12, 0));
    MakeView();
    const QStringList all = Entries();
    // One entry of each of the four kinds: appointment, provider event, task and record.
    ASSERT_EQ(all.size(), 4);

    // The appointment toggle hides both the planner's appointments and the provider's events,
    // leaving only the task and the record.
    Command(ID_MONTH_SCHEDULE_TOGGLE);
    EXPECT_EQ(Entries(), (QStringList{"01-08 업무", "01-09 [여행] 기록"}));
    // The toggle's button kind changes with its state. Toggling twice returns it to the "on" kind
    // and brings back the same entries.
    EXPECT_EQ(view->GetToggle(MONTHVIEW_SCHEDULE)->GetKind(), 39);
    Command(ID_MONTH_SCHEDULE_TOGGLE);
    EXPECT_EQ(Entries(), all);
    EXPECT_EQ(view->GetToggle(MONTHVIEW_SCHEDULE)->GetKind(), 40);

    Command(ID_MONTH_TASK_TOGGLE);
    view.reset();
    // A new view reads the kind mask back from storage. The task toggle set before the restart is
    // therefore still off.
    MakeView(); // a restart
    EXPECT_EQ(view->GetKindMask(), MONTHVIEW_SCHEDULE | MONTHVIEW_PLOG);
    EXPECT_EQ(view->GetToggle(MONTHVIEW_TASK)->GetKind(), 37);

    Command(ID_MONTH_SCHEDULE_TOGGLE);
    Command(ID_MONTH_PLOG_TOGGLE);
    // With every kind off, the grid shows nothing even though four records are stored.
    EXPECT_TRUE(Entries().isEmpty());
    // Nothing shown: paste and a double click on a free part only ask for a
    // kind.
    Prompt().QueueAnswer(IDOK, IDS_10049);
    Prompt().QueueAnswer(IDOK, IDS_10049);
    Key(Qt::Key_V, Qt::ControlModifier);
    QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier,
                       Grid()->FindCellByDate(Day(2025, 1, 22))->GetCellRect().center());
    // Both the paste key and the double click on an empty part of a cell only show the kind
    // prompt. calls stays empty, so no dialog opens.
    EXPECT_EQ(MessageIds(), (QList<int>{IDS_10049, IDS_10049}));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(MonthViewTest, FirstWeekdayChangeRelaysTheShownMonthOnce)
{
    // Wednesday 2025-04-10. April 1 is a Tuesday, so with Monday first the grid starts on 03-31,
    // and 42 days later it ends on 05-11.
    MakeView(Day(2025, 4, 10));
    const int loads = view->GetLoadCount();
    COleDateTime first, last;

    // Sending 2 switches to Monday first. The message returns 1 and the month shown stays April.
    EXPECT_EQ(SendMessage(view.get(), UM_SET_MONTHVIEW_TYPE, 2, 0), 1);
    EXPECT_EQ(Grid()->GetFirstWeekday(), 2);
    EXPECT_EQ(Grid()->FindCell(1)->GetDate(), Day(2025, 3, 31));
    view->GetGridRange(first, last);
    EXPECT_EQ(view->GetVisibleStart(), first);
    // The visible range covers the whole grid, up to the last second of its last cell.
    EXPECT_EQ(view->GetVisibleEnd(), Day(2025, 5, 11, 23, 59, 59));
    EXPECT_EQ(view->GetDateWindow()->GetStartDate(), Day(2025, 4, 1));
    EXPECT_EQ(view->GetLoadCount(), loads + 1);

    // Setting the same weekday again returns 1 but does not reload. The load count stays at one
    // more than before.
    EXPECT_EQ(SendMessage(view.get(), UM_SET_MONTHVIEW_TYPE, 2, 0), 1);
    EXPECT_EQ(view->GetLoadCount(), loads + 1);

    // Values other than 1 and 2 count as Sunday first.
    for (WPARAM odd : {WPARAM(0), WPARAM(9)}) {
        // 0 and 9 both give Sunday first, so the grid starts on Sunday 03-30.
        EXPECT_EQ(SendMessage(view.get(), UM_SET_MONTHVIEW_TYPE, odd, 0), 1);
        EXPECT_EQ(Grid()->GetFirstWeekday(), 1);
        EXPECT_EQ(Grid()->FindCell(1)->GetDate(), Day(2025, 3, 30));
    }
}

TEST_F(MonthViewTest, SharedResultListIsNeitherShownNorTouched)
{
    StoreSchedule(QStringLiteral("2월 일정"), Day(2024, 2, 6, 9, 0), Day(2024, 2, 6, 10, 0));
    StoreSchedule(QStringLiteral("1월 일정"), Day(2025, 1, 6, 9, 0), Day(2025, 1, 6, 10, 0));
    // Fills the document's shared result list for a February 2024 query window. The view must load
    // January 2025 through its own query and must neither show nor change that list.
    CRecordPtrList* shared = nullptr;
    theDoc->SetQueryStartDate(Day(2024, 2, 1));
    theDoc->SetQueryEndDate(Day(2024, 2, 29, 23, 59, 59));
    ASSERT_NE(theDoc->GetDataList(DT_SCHEDULE, shared), -1);
    ASSERT_NE(shared, nullptr);
    const qsizetype before = shared->GetCount();
    ASSERT_EQ(before, 1);
    MakeView();
    EXPECT_EQ(Entries(), QStringList{"01-06 09:00  1월 일정"});
    // The count of the shared list is unchanged after the view has loaded.
    EXPECT_EQ(shared->GetCount(), before);
}

TEST_F(MonthViewTest, FailingGoogleReadKeepsTheOtherKinds)
{
    StoreSchedule(QStringLiteral("일정"), Day(2025, 1, 6, 9, 0), Day(2025, 1, 6, 10, 0));
    StoreTask(QStringLiteral("업무"), Day(2025, 1, 8));
    StorePlog(QStringLiteral("기록"), Day(2025, 1, 9, 12, 0));
    // Dropping the provider events' table makes that one read fail. The other three kinds must
    // still load.
    ASSERT_TRUE(theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("drop table GoogleSchedule")));
    // Counts the log lines naming the load method, so the test can check that the failure is
    // logged once.
    const auto logLines = [] {
        QFile log(theLog.GetPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(QStringLiteral("CMonthView::LoadMonth"))
                                             : 0;
    };
    const int before = logLines();
    // The queued answer closes the document's prompt about the failed read, so the test does not
    // block on it.
    Prompt().QueueAnswer(IDOK, IDS_10244); // the document's notice of the failed read
    MakeView();
    EXPECT_EQ(Entries(), (QStringList{"01-06 09:00  일정", "01-08 업무", "01-09 [여행] 기록"}));
    // Exactly one new log line, so a single failed read is logged only once.
    EXPECT_EQ(logLines(), before + 1);
}

TEST_F(MonthViewTest, LayoutFollowsTheViewSize)
{
    MakeView();
    // Checks two sizes, so the layout is shown to follow the size and not a fixed value.
    for (const QSize size : {QSize(900, 700), QSize(1200, 800)}) {
        view->resize(size);
        QCoreApplication::processEvents();
        const int w = size.width(), h = size.height();
        // The grid fills the view with a 14-pixel margin, starting 101 pixels from the top.
        EXPECT_EQ(Grid()->geometry(), RectFromEdges(14, 101, w - 14, h - 14));
        EXPECT_EQ(view->GetTodayStrip()->GetWindowRect(), RectFromEdges(w - 220, 66, w - 60, 91));
        EXPECT_EQ(view->GetDateWindow()->geometry(), RectFromEdges(14, 61, 154, 91));
        // At width 900 the today button spans x 633 to 674, and at width 1200 it spans 933 to 974.
        EXPECT_EQ(view->GetTodayButton()->geometry(), QRect(w - 267, 68, 42, 20));
        EXPECT_EQ(view->GetTodayButton()->GetKind(), 8);
        // The toggles stand left of it, 20 and then 10 pixels apart.
        const QRect plog = view->GetToggle(MONTHVIEW_PLOG)->geometry();
        const QRect schedule = view->GetToggle(MONTHVIEW_SCHEDULE)->geometry();
        const QRect task = view->GetToggle(MONTHVIEW_TASK)->geometry();
        // At width 900, the record toggle's right edge is 613, which is 20 pixels left of the
        // today button's 633. The next two toggles each sit 10 pixels further left.
        EXPECT_EQ(EdgeRight(plog), w - 287);
        EXPECT_EQ(EdgeRight(schedule), plog.left() - 10);
        EXPECT_EQ(EdgeRight(task), schedule.left() - 10);
    }
}

// ---------------------------------------------------------------------------
// Moving by drag and drop

TEST_F(MonthViewTest, DragStartWritesThePayloadTheDropAccepts)
{
    StoreSchedule(QStringLiteral("옮길 일"), Day(2025, 1, 3, 14, 0), Day(2025, 1, 5, 10, 0));
    MakeView();
    QByteArray written;
    // Replaces the real drag loop with a runner that only keeps the payload. This lets the test
    // check what was written and drop it by hand.
    CMonthView::SetDragRunner([&](QWidget*, const QByteArray& payload) { written = payload; });
    ASSERT_NE(Select(Day(2025, 1, 3), QStringLiteral("옮길 일")), nullptr);
    // Starts the drag from the selected cell, as the grid would when a user drags.
    view->OnUMDragStart(Grid()->FindCellByDate(Day(2025, 1, 3))->GetIndex());
    MonthGridDragData drag;
    ASSERT_TRUE(ReadMonthGridDragData(written, drag));
    EXPECT_EQ(drag.cellIndex, Grid()->FindCellByDate(Day(2025, 1, 3))->GetIndex());
    // The data type field must hold the value the reader checks for. MonthGridDragDataTest shows
    // that another value is rejected.
    EXPECT_EQ(drag.dataType, 5010);
    // Starting a drag leaves the grid in the view.
    EXPECT_EQ(view->GetGrid()->parentWidget(), view.get());

    // A multi-day appointment keeps its length: 14:00 on the 3rd to 10:00 on
    // the 5th becomes 14:00 on the 10th to 10:00 on the 12th.
    EXPECT_EQ(SendMessage(view.get(), UM_DROP_ITEM, WPARAM(&written),
                          Grid()->FindCellByDate(Day(2025, 1, 10))->GetIndex()),
              1);
    // After a drop the grid reloads, so the pieces on the 3rd to the 5th are gone. The drop day
    // becomes the selected cell.
    EXPECT_EQ(Entries(), (QStringList{"01-10 14:00  옮길 일", "01-11 옮길 일", "01-12 00:00  옮길 일"}));
    EXPECT_EQ(Grid()->GetSelectedCell()->GetDate(), Day(2025, 1, 10));
    // The same payload again: its source cell holds no selected entry now.
    EXPECT_EQ(SendMessage(view.get(), UM_DROP_ITEM, WPARAM(&written),
                          Grid()->FindCellByDate(Day(2025, 1, 20))->GetIndex()),
              0);
    EXPECT_TRUE(Prompt().Calls().isEmpty());
}

TEST_F(MonthViewTest, DropsThatMoveNothing)
{
    // A weekly task on the weekday that WeekdayBit(3) selects, starting from 2025-01-07. Its
    // occurrence on the 14th is used below.
    StoreTask(QStringLiteral("매주 업무"), Day(2025, 1, 7), [](CPrimaryTask& t) {
        t.Repeat = RepeatWeekly;
        t.RepeatDayOfWeek = WORD(WeekdayBit(3));
        t.RepeatStartDate = Day(2025, 1, 7);
    });
    StoreSchedule(QStringLiteral("한 번"), Day(2025, 1, 9, 9, 0), Day(2025, 1, 9, 10, 0));
    MakeView();
    // The entries and the row counts are taken before any drop, so every case can be compared with
    // the same starting state.
    const QStringList before = Entries();
    const int tasks = Count(QStringLiteral("select count(*) as n from Primarytask"));
    const int masks = Count(QStringLiteral("select count(*) as n from Mask"));

    struct Case {
        const char* what;
        COleDateTime from;
        QString text;
        std::optional<COleDateTime> to; // none: the weekday header
        quint32 window;                 // 0: the view's own
        LRESULT result;
    };
    // None of these cases may change anything. An own-day drop still returns 1, while the others
    // return 0.
    const Case cases[] = {
        {"own day, repeating", Day(2025, 1, 14), QStringLiteral("매주 업무"), Day(2025, 1, 14), 0, 1},
        {"own day, single", Day(2025, 1, 9), QStringLiteral("한 번"), Day(2025, 1, 9), 0, 1},
        {"no cell under the drop", Day(2025, 1, 9), QStringLiteral("한 번"), std::nullopt, 0, 0},
        {"another window's payload", Day(2025, 1, 9), QStringLiteral("한 번"), Day(2025, 1, 20), 99999, 0},
        {"repeating, 10117 cancelled", Day(2025, 1, 14), QStringLiteral("매주 업무"), Day(2025, 1, 16), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prompt().Reset();
        // Only the cancelled case queues an answer. Declining the prompt for moving a series
        // occurrence must leave the series and its masks unchanged.
        if (QString(c.what).contains("cancelled"))
            Prompt().QueueAnswer(IDCANCEL, IDS_10117);
        ASSERT_NE(Select(c.from, c.text), nullptr);
        EXPECT_EQ(Drop(c.from, c.to.value_or(COleDateTime()), c.window), c.result);
        EXPECT_EQ(Entries(), before);
        // No queued answer is left over, so the cancelled case really did show its prompt and the
        // others did not consume an answer meant for it.
        EXPECT_EQ(Prompt().PendingAnswers(), 0);
    }
    EXPECT_EQ(Count(QStringLiteral("select count(*) as n from Primarytask")), tasks);
    EXPECT_EQ(Count(QStringLiteral("select count(*) as n from Mask")), masks);
}

TEST_F(MonthViewTest, OccurrenceDraggedFromItsSecondDayLeavesTheSeries)
{
    // Three days each week from Monday 2025-01-06.
    const QString key = StoreWeekly(QStringLiteral("출장"), Day(2025, 1, 6, 9, 0), Day(2025, 1, 8, 18, 0));
    MakeView();
    // Accepting the series prompt allows one occurrence to be split off from the series.
    Prompt().QueueAnswer(IDOK, IDS_10117);
    ASSERT_NE(Select(Day(2025, 1, 14), QStringLiteral("출장")), nullptr); // second day of the 13th's
    // The drop day becomes the new start day, not the start shifted by the one day between the
    // 14th and the 13th. So the copy runs from the 23rd 09:00 to the 25th 18:00.
    EXPECT_EQ(Drop(Day(2025, 1, 14), Day(2025, 1, 23)), 1);

    CQDRecordsetPtr rs = theDoc->QuerySelect(
        QStringLiteral("select StartDay, ChildFK from Mask where RepeatFK = ? and IsDelete = 0"), {key});
    ASSERT_TRUE(rs && !rs->IsEOF());
    // The mask records the occurrence's own start, the 13th at 09:00, and not the day the drag
    // began.
    EXPECT_EQ(rs->GetDate("StartDay"), Day(2025, 1, 13, 9, 0));
    const QString child = rs->GetString("ChildFK");
    auto copy = Read<CSchedule>(DT_SCHEDULE, child);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Repeat, 0);
    // The copy does not repeat and keeps the occurrence's length of two days and nine hours.
    EXPECT_EQ(copy->StartTime, Day(2025, 1, 23, 9, 0));
    EXPECT_EQ(copy->EndTime, Day(2025, 1, 25, 18, 0));
    // The 13th's occurrence is gone; the copy shows on the 23rd to 25th.
    const QStringList entries = Entries();
    for (const char* gone : {"01-13", "01-14", "01-15"})
        EXPECT_FALSE(entries.contains(QString(gone) + QStringLiteral(" 출장"))
                     || entries.contains(QString(gone) + QStringLiteral(" 09:00  출장")))
            << gone;
    EXPECT_TRUE(entries.contains(QStringLiteral("01-23 09:00  출장")));
    EXPECT_TRUE(entries.contains(QStringLiteral("01-24 출장")));
}

// ---------------------------------------------------------------------------
// Record clipboard

TEST_F(MonthViewTest, CopiedTaskPastesOnlyOnAnotherDay)
{
    // Non-default status and priority, so the pasted copy can be shown to carry them over.
    StoreTask(QStringLiteral("복사할 업무"), Day(2025, 1, 10), [](CPrimaryTask& t) {
        t.Status = 2;
        t.Priority = 5;
    });
    MakeView();
    ASSERT_NE(Select(Day(2025, 1, 10), QStringLiteral("복사할 업무")), nullptr);
    Key(Qt::Key_C, Qt::ControlModifier);
    // Pasting onto the cell the task was copied from adds nothing.
    Command(ID_MONTH_PASTE_TASK); // same cell
    EXPECT_EQ(Count(QStringLiteral("select count(*) as n from Primarytask")), 1);

    // The target is chosen by selecting its cell. Paste then acts on the selected cell.
    Grid()->SelectCell(Grid()->FindCellByDate(Day(2025, 1, 21)));
    Command(ID_MONTH_PASTE_TASK);
    CRecordPtrList tasks;
    theDoc->GetData(DT_PRIMARYTASK, tasks);
    ASSERT_EQ(tasks.GetCount(), 2);
    const CPrimaryTask* pasted = nullptr;
    for (CBaseData* r : tasks)
        if (IsSameDay(static_cast<CPrimaryTask*>(r)->TaskDate, Day(2025, 1, 21)))
            pasted = static_cast<CPrimaryTask*>(r);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Content, QStringLiteral("복사할 업무"));
    // The copy is a new record on the 21st with the same content, status and priority.
    EXPECT_EQ(pasted->Status, 2);
    EXPECT_EQ(pasted->Priority, 5);
    EXPECT_TRUE(Entries().contains(QStringLiteral("01-21 복사할 업무")));
}

TEST_F(MonthViewTest, CutAppointmentMovesInPlaceThenPastesAsACopy)
{
    // The alarm, category and calendar type are set to non-default values so the move can be shown
    // to keep them.
    const QString key =
        StoreSchedule(QStringLiteral("이동"), Day(2025, 1, 6, 14, 40), Day(2025, 1, 6, 16, 0), [](CSchedule& s) {
            s.Alarm = 3;
            s.Category = 1;
            s.CalendarType = 1;
        });
    MakeView();
    ASSERT_NE(Select(Day(2025, 1, 6), QStringLiteral("이동")), nullptr);
    // Cut only marks the entry for moving. The record stays where it is until the paste.
    Key(Qt::Key_X, Qt::ControlModifier);
    Grid()->SelectCell(Grid()->FindCellByDate(Day(2025, 1, 17)));
    Command(ID_MONTH_PASTE_SCHEDULE);

    // The start goes from 14:40 down to 14:30, and the end moves by the same amount, from 16:00 to
    // 15:50, so the length of 1 h 20 is kept.
    auto moved = Read<CSchedule>(DT_SCHEDULE, key);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->StartTime, Day(2025, 1, 17, 14, 30)); // rounded to the half hour
    EXPECT_EQ(moved->EndTime, Day(2025, 1, 17, 15, 50));
    EXPECT_EQ(moved->Alarm, 3);
    EXPECT_EQ(moved->Category, 1);
    EXPECT_EQ(moved->CalendarType, 1);
    // The create time is unchanged, because a cut and paste moves the existing record and does not
    // make a new one.
    EXPECT_EQ(moved->GetCreateTime(), Day(2024, 12, 1));
    // There is still one row, which confirms the record was moved and not copied.
    EXPECT_EQ(Count(QStringLiteral("select count(*) as n from Schedule")), 1);

    Grid()->SelectCell(Grid()->FindCellByDate(Day(2025, 1, 24)));
    // A second paste of the same clipboard makes a copy. The moved original stays live with its
    // key.
    Command(ID_MONTH_PASTE_SCHEDULE);
    EXPECT_EQ(Count(QStringLiteral("select count(*) as n from Schedule where IsDelete = 0")), 2);
    EXPECT_TRUE(Read<CSchedule>(DT_SCHEDULE, key));
    EXPECT_TRUE(Entries().contains(QStringLiteral("01-24 14:30  이동")));
}

TEST_F(MonthViewTest, CutTaskPastedAsRecordMovesUnlessTheInsertFails)
{
    // Pasting a cut task as a record turns it into a new record row and removes the task, but only
    // if the insert succeeds.
    const QString key = StoreTask(QStringLiteral("옮길 업무"), Day(2025, 1, 10));
    MakeView();
    ASSERT_NE(Select(Day(2025, 1, 10), QStringLiteral("옮길 업무")), nullptr);
    Command(ID_MONTH_CUT);
    Grid()->SelectCell(Grid()->FindCellByDate(Day(2025, 1, 12)));

    // A store that fails: the task stays, and so does its key in the
    // clipboard.
    ASSERT_TRUE(theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral(
        "create trigger block_plog before insert on Plog begin select raise(abort, 'blocked'); end")));
    Prompt().QueueAnswer(IDOK);        // the document's own notice
    Prompt().QueueAnswer(IDOK, IDS_10056);
    // The trigger makes every insert into the record table abort. The document shows its own
    // notice, and then the view shows its failure prompt.
    Command(ID_MONTH_PASTE_PLOG);
    EXPECT_TRUE(Read<CPrimaryTask>(DT_PRIMARYTASK, key));
    ASSERT_EQ(theDoc->GetClipboardList().GetCount(), 1);
    EXPECT_EQ(theDoc->GetClipboardList().GetHead()->GetGUIDKey(), key);
    EXPECT_TRUE(MessageIds().contains(IDS_10056));

    ASSERT_TRUE(theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("drop trigger block_plog")));
    Command(ID_MONTH_PASTE_PLOG);
    // Once the insert succeeds, the task is gone and a record with a new key is stored.
    EXPECT_FALSE(Read<CPrimaryTask>(DT_PRIMARYTASK, key));
    CQDRecordsetPtr rs = theDoc->QuerySelect(QStringLiteral("select GUIDKey from Plog where IsDelete = 0"));
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_NE(rs->GetString("GUIDKey"), key);
    // After the move the clipboard entry's key is empty, so a later paste cannot move the removed
    // task again.
    EXPECT_TRUE(theDoc->GetClipboardList().GetHead()->GetGUIDKey().isEmpty());
}

TEST_F(MonthViewTest, CutOccurrenceIsStoredBeforeItsException)
{
    const QString key = StoreWeekly(QStringLiteral("주간"), Day(2025, 1, 6, 9, 0), Day(2025, 1, 6, 10, 0));
    // InsertLog is filled by triggers in the order rows are inserted, which gives the order of the
    // two inserts.
    ASSERT_TRUE(theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("create table InsertLog (name text)")));
    // One logging trigger each for the appointment table and the mask table.
    for (const char* table : {"Schedule", "Mask"})
        ASSERT_TRUE(theDoc->GetGeneralDatabase().QueryExecute(
            QStringLiteral("create trigger log_%1 after insert on %1 begin insert into InsertLog values ('%1'); end")
                .arg(QLatin1String(table))));
    MakeView();
    ASSERT_NE(Select(Day(2025, 1, 13), QStringLiteral("주간")), nullptr);
    Command(ID_MONTH_CUT);
    Grid()->SelectCell(Grid()->FindCellByDate(Day(2025, 1, 16)));
    // Cutting the 13th's occurrence and pasting it on the 16th must store the single copy before
    // the mask that hides the occurrence.
    Command(ID_MONTH_PASTE_SCHEDULE);

    QStringList order;
    for (CQDRecordsetPtr rs = theDoc->QuerySelect(QStringLiteral("select name from InsertLog order by rowid"));
         rs && !rs->IsEOF(); rs->MoveNext())
        order << rs->GetString("name");
    // The copy's row is inserted first and the exception second.
    EXPECT_EQ(order, (QStringList{"Schedule", "Mask"}));
    CQDRecordsetPtr mask =
        theDoc->QuerySelect(QStringLiteral("select StartDay from Mask where RepeatFK = ?"), {key});
    ASSERT_TRUE(mask && !mask->IsEOF());
    // The mask holds the cut occurrence's start, and later occurrences such as the 20th still
    // show.
    EXPECT_EQ(mask->GetDate("StartDay"), Day(2025, 1, 13, 9, 0));
    const QStringList entries = Entries();
    EXPECT_FALSE(entries.contains(QStringLiteral("01-13 09:00  주간")));
    EXPECT_TRUE(entries.contains(QStringLiteral("01-16 09:00  주간")));
    EXPECT_TRUE(entries.contains(QStringLiteral("01-20 09:00  주간")));
}

TEST_F(MonthViewTest, CutOccurrenceOfAProviderSeriesMovesThatOccurrenceOnly)
{
    CQDCalender stored;
    stored.summary = QStringLiteral("업무");
    stored.used = 1;
    stored.accessRole = CQDCalender::AccessOwner;
    ASSERT_EQ(theDoc->NewData(&stored, QStringLiteral("cal1@example.com")), 0);
    // The view reads provider calendars from the document's calendar list, so the stored calendar
    // is also added there. The last line of the test removes it again.
    theDoc->GetCalendarList().AddTail(new CQDCalender(stored));
    CGoogleSchedule google;
    google.id = QStringLiteral("cal1@example.com");
    google.Content = QStringLiteral("구글 주간");
    google.StartTime = Day(2025, 1, 6, 9, 0);
    google.EndTime = Day(2025, 1, 6, 10, 0);
    google.Repeat = RepeatWeekly;
    google.RepeatTime = 1;
    google.RepeatDayOfWeek = WORD(WeekdayBit(google.StartTime.GetDayOfWeek()));
    google.RepeatStartDate = google.StartTime;
    google.RepeatEndDate = kNoDate;
    // A stored etag and sync at 0 make the series start out as already sent. After the cut, sync 1
    // shows it is to be sent again.
    google.etag = QStringLiteral("\"1\"");
    google.sync = 0;
    ASSERT_EQ(theDoc->NewData(&google), 0);
    const QString key = google.GetGUIDKey();
    MakeView();
    ASSERT_NE(Select(Day(2025, 1, 13), QStringLiteral("구글 주간")), nullptr);
    Command(ID_MONTH_CUT);
    Grid()->SelectCell(Grid()->FindCellByDate(Day(2025, 1, 16)));
    Command(ID_MONTH_PASTE_SCHEDULE);

    // The series stays, hides the cut occurrence and is to be sent again
    // (with that exception); the moved occurrence is a single appointment.
    EXPECT_EQ(Count(QStringLiteral("select count(*) as n from GoogleSchedule where IsDelete = 0 and sync = 1")), 1);
    CQDRecordsetPtr mask = theDoc->QuerySelect(
        QStringLiteral("select StartDay, DataType from Mask where RepeatFK = ? and IsDelete = 0"), {key});
    ASSERT_TRUE(mask && !mask->IsEOF());
    EXPECT_EQ(mask->GetDate("StartDay"), Day(2025, 1, 13, 9, 0));
    // The exception is stored with data type 3 and keyed to the provider series.
    EXPECT_EQ(mask->GetInt("DataType"), 3);
    mask->MoveNext();
    // Exactly one exception row exists for the series.
    EXPECT_TRUE(mask->IsEOF());
    CQDRecordsetPtr single = theDoc->QuerySelect(
        QStringLiteral("select StartTime, Repeat from Schedule where IsDelete = 0 and Content = ?"),
        {QStringLiteral("구글 주간")});
    ASSERT_TRUE(single && !single->IsEOF());
    EXPECT_EQ(single->GetDate("StartTime"), Day(2025, 1, 16, 9, 0));
    EXPECT_EQ(single->GetInt("Repeat"), 0);
    const QStringList entries = Entries();
    EXPECT_TRUE(entries.contains(QStringLiteral("01-20 09:00  구글 주간"))) << entries.join(u'|').toStdString();
    EXPECT_EQ(entries.count(QStringLiteral("01-13 09:00  구글 주간")), 0);
    // Empties the calendar list and frees its entries, so later tests do not see this calendar.
    theDoc->GetCalendarList().RemoveAll(TRUE);
}

// ---------------------------------------------------------------------------
// Delete, new and edit

TEST_F(MonthViewTest, DeletingAnEntryOfASeriesDeletesTheSeries)
{
    const QString key = StoreWeekly(QStringLiteral("반복"), Day(2025, 1, 6, 9, 0), Day(2025, 1, 6, 10, 0));
    MakeView();
    ASSERT_NE(Select(Day(2025, 1, 20), QStringLiteral("반복")), nullptr);
    // Declining the delete prompt leaves the whole series in place.
    Prompt().QueueAnswer(IDCANCEL, IDS_10119);
    Key(Qt::Key_Delete);
    EXPECT_TRUE(Read<CSchedule>(DT_SCHEDULE, key));

    ASSERT_NE(Select(Day(2025, 1, 20), QStringLiteral("반복")), nullptr);
    // Accepting it deletes the series itself, not only the occurrence selected on the 20th.
    Prompt().QueueAnswer(IDOK, IDS_10119);
    Key(Qt::Key_Delete);
    EXPECT_FALSE(Read<CSchedule>(DT_SCHEDULE, key));
    // Every occurrence goes away with the series, so the grid ends up empty.
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(MonthViewTest, NewAppointmentWithItsTaskShowsEachOnce)
{
    MakeView();
    dialogAnswer = IDOK;
    // The hook stores a task "from dialog" on the appointment's start day, the way the real dialog
    // does when asked to add a task.
    addTask = true;
    editRecord = [](CBaseData* record) { static_cast<CSchedule*>(record)->Content = QStringLiteral("새 일정"); };
    Grid()->SelectCell(Grid()->FindCellByDate(Day(2025, 1, 22)));
    Command(ID_MONTH_ADD_SCHEDULE);
    // Only the appointment dialog opens, and it opens as new.
    EXPECT_EQ(calls, QStringList{"schedule 1"});
    // The 10:00 comes from the appointment's start time, and the hook places the task on the same
    // day. Each shows once after the reload.
    EXPECT_EQ(Entries(), (QStringList{"01-22 10:00  새 일정", "01-22 from dialog"}));
}

TEST_F(MonthViewTest, EditedTextShowsAtOnce)
{
    StoreSchedule(QStringLiteral("옛 제목"), Day(2025, 1, 6, 9, 0), Day(2025, 1, 6, 10, 0));
    MakeView();
    dialogAnswer = IDOK;
    // The edit changes the content in memory only. The view must store it and show it at once.
    editRecord = [](CBaseData* record) { static_cast<CSchedule*>(record)->Content = QStringLiteral("새 제목"); };
    CWVCellDataItem* item = Select(Day(2025, 1, 6), QStringLiteral("옛 제목"));
    ASSERT_NE(item, nullptr);
    // Double-clicking a selected entry opens its dialog as an edit.
    QTest::mouseDClick(Grid(), Qt::LeftButton, Qt::NoModifier, item->GetRect().center());
    EXPECT_EQ(calls, QStringList{"schedule 0"});
    // The new text appears without a manual reload.
    EXPECT_EQ(Entries(), QStringList{"01-06 09:00  새 제목"});
}

// The whole view on the real atlas for a person to judge (TRELLANE_SHOTS=dir):
// January 2025 with stored records of every kind, a weekly series with one
// occurrence moved away, and a selected entry.
TEST_F(MonthViewTest, Screenshot)
{
    // Installs the real atlas for this test only. The last line puts back the fixture's skin.
    CSkinContext realSkin(&uitest::RealAtlas());
    CSkinContext::Install(&realSkin);
    StoreSchedule(QStringLiteral("워크숍"), Day(2025, 1, 8, 14, 0), Day(2025, 1, 10, 12, 0));
    StoreSchedule(QStringLiteral("설 연휴 여행"), Day(2025, 1, 28), Day(2025, 1, 28, 23, 59, 59),
                  [](CSchedule& s) { s.Allday = 1; });
    StoreWeekly(QStringLiteral("팀 회의"), Day(2025, 1, 6, 9, 30), Day(2025, 1, 6, 10, 30));
    // Tasks every third day and records on odd days, so many cells hold several kinds at once.
    for (int d = 2; d <= 31; d += 3)
        StoreTask(QStringLiteral("보고서 %1").arg(d), Day(2025, 1, d));
    for (int d = 1; d <= 31; d += 2)
        StorePlog(QStringLiteral("일기"), Day(2025, 1, d, 21, 0));
    // Eight appointments at 09:00 through 16:00 on the 17th give one cell more entries than the
    // others.
    for (int n = 0; n < 8; ++n)
        StoreSchedule(QStringLiteral("약속 %1").arg(n), Day(2025, 1, 17, 9 + n, 0), Day(2025, 1, 17, 9 + n, 30));
    MakeView();
    // Accepts the series prompt so the 13th's meeting can be moved to the 14th.
    Prompt().QueueAnswer(IDOK, IDS_10117);
    ASSERT_NE(Select(Day(2025, 1, 13), QStringLiteral("팀 회의")), nullptr);
    EXPECT_EQ(Drop(Day(2025, 1, 13), Day(2025, 1, 14)), 1);
    ASSERT_NE(Select(Day(2025, 1, 9), QStringLiteral("워크숍")), nullptr);
    view->update();
    testsupport::SaveShot(view.get(), QStringLiteral("month_view_2025_01"));
    // Clears the installed skin, because realSkin is a local that goes away when the test ends.
    CSkinContext::Install(nullptr);
}

TEST(MonthGridDragDataTest, ReaderTakesOnlyWellFormedPayloads)
{
    // A payload holds three 32-bit little-endian fields: the cell index at byte 0, the data type
    // at byte 4 and the window at byte 8.
    MonthGridDragData good;
    good.cellIndex = 42;
    good.window = 7;
    const QByteArray bytes = WriteMonthGridDragData(good);
    // The size must be exactly 12 bytes. The short and long cases below show that any other size
    // is rejected.
    ASSERT_EQ(bytes.size(), 12);
    EXPECT_EQ(bytes.toHex(), QByteArray("2a0000009213000007000000"));

    // Copies the good payload and overwrites one 4-byte field at the given offset, so each case
    // breaks exactly one rule.
    const auto with = [&](int at, qint32 value) {
        QByteArray b = bytes;
        qToLittleEndian(value, b.data() + at);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
    } cases[] = {
        {"well formed", bytes, true},
        {"short", bytes.left(11), false},
        {"long", bytes + '\0', false},
        {"empty", QByteArray(), false},
        {"index 0", with(0, 0), false},
        {"index 43", with(0, 43), false},
        {"negative index", with(0, -1), false},
        {"another type", with(4, 5000), false},
        {"no window", with(8, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MonthGridDragData read;
        // The output is primed with -5. A rejected payload must leave it unchanged, while an
        // accepted one must set it to 42.
        read.cellIndex = -5;
        EXPECT_EQ(ReadMonthGridDragData(c.bytes, read), c.ok);
        EXPECT_EQ(read.cellIndex, c.ok ? 42 : -5);
    }
}

} // namespace
