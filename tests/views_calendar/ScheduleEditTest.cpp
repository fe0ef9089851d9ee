// The schedule pane's changes against a fake control: one occurrence of a
// series, pieces of multi-day appointments, commands, the clipboard and
// drops.
#include "ScheduleSupport.h"

#include "data/GoogleSchedule.h"
#include "data/QDCalender.h"
#include "views/calendar/DragItemData.h"

using namespace schedtest;

namespace {
const COleDateTime kScheduleEditNoDate(1900, 1, 1, 0, 0, 0);
}

class SeriesOccurrence : public ScheduleFixture
{
protected:
    // Weekly Monday and Wednesday 09:00-10:00 from 2025-09-01, the week of
    // 2025-10-05 shown.
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        key = Store(QStringLiteral("주간"), Day(2025, 9, 1, 9), Day(2025, 9, 1, 10), 3, 0,
                    [](CSchedule& s) { s.RepeatDayOfWeek = 40; });
        MakePane(7, Day(2025, 10, 5));
        wednesday = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("주간"));
        ASSERT_GT(wednesday, 0);
    }
    int Rows(const char* table) { return Count(QStringLiteral("Select Count(*) as n From %1").arg(table)); }

    QString key;
    int wednesday = -1;
};

// Resizing the Wednesday occurrence from 09:00-10:00 to 09:00-10:59 must raise exactly one choice
// prompt; the stored result then depends on the answer. Listing lines read month-day, then
// start-end in minutes from midnight, so 540-659 is 09:00-10:59.
TEST_F(SeriesOccurrence, ResizeAsksTheChoiceOnceAndStoresByChoice)
{
    // Expected effects per answer. With -1 nothing changes. With 0 a second schedule and one mask
    // appear and only Wednesday grows. With 1 the single series grows on every day. With 2 there
    // are two schedules, no mask, and Monday 10-06 keeps its old times.
    const struct {
        int choice;
        int schedules, masks;
        QString wednesdayAfter;
        QString mondayAfter;
    } cases[] = {
        {-1, 1, 0, "10-08 540-600 주간", "10-06 540-600 주간"},
        {0, 2, 1, "10-08 540-659 주간", "10-06 540-600 주간"},
        {1, 1, 0, "10-08 540-659 주간", "10-06 540-659 주간"},
        {2, 2, 0, "10-08 540-659 주간", "10-06 540-600 주간"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        // The first case runs on the series from SetUp. Every later case needs the tables emptied
        // and the series stored again, because the previous answer has already changed or split
        // it.
        if (c.choice != cases[0].choice) {
            // A fresh series for each case.
            theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("Delete From Schedule"));
            theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("Delete From Mask"));
            key = Store(QStringLiteral("주간"), Day(2025, 9, 1, 9), Day(2025, 9, 1, 10), 3, 0,
                        [](CSchedule& s) { s.RepeatDayOfWeek = 40; });
            // Reloading rebuilds the fake control's appointments, so the Wednesday index must be
            // looked up again rather than reused.
            pane->LoadSchedules();
            wednesday = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("주간"));
        }
        // Clearing the recorded dialogs makes calls[0] this case's first prompt.
        calls.clear();
        choice = c.choice;
        Ctrl().FireModify(wednesday, QStringLiteral("주간"), Day(2025, 10, 8, 9), Day(2025, 10, 8, 10, 59));
        Pump();
        ASSERT_GE(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, QStringLiteral("choice-modify"));
        // Counts every dialog whose slot starts with "choice", so a second prompt for the same
        // change fails the case.
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const DialogCall& d) { return d.slot.startsWith("choice"); }), 1);
        EXPECT_EQ(Count("Select Count(*) as n From Schedule Where IsDelete=0"), c.schedules);
        EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete=0"), c.masks);
        const QStringList listing = Ctrl().Listing();
        EXPECT_TRUE(listing.contains(c.wednesdayAfter)) << listing.join(" | ").toStdString();
        EXPECT_TRUE(listing.contains(c.mondayAfter)) << listing.join(" | ").toStdString();
    }
}

// Answer 0 splits off the occurrence: a non-repeating schedule with the new times, tied to the
// series by a mask row.
TEST_F(SeriesOccurrence, ChoiceZeroStoresADetachedRecordAndItsMask)
{
    choice = 0;
    Ctrl().FireModify(wednesday, QStringLiteral("주간"), Day(2025, 10, 8, 9), Day(2025, 10, 8, 10, 59));
    Pump();
    // The mask's ChildFK must point at the detached schedule, so the join yields a row only if
    // both rows were written and linked.
    CQDRecordsetPtr rs = theDoc->QuerySelect(
        QStringLiteral("Select m.DataType, m.RepeatFK, m.ChildFK, m.StartDay, s.Repeat, s.StartTime, s.EndTime "
                       "From Mask m Join Schedule s On s.GUIDKey = m.ChildFK"));
    ASSERT_TRUE(rs && !rs->IsEOF());
    EXPECT_EQ(rs->GetInt("DataType"), 2);
    EXPECT_EQ(rs->GetString("RepeatFK"), key);
    // The mask records where the occurrence originally began, 10-08 09:00, not the series' first
    // day.
    EXPECT_EQ(rs->GetDate("StartDay"), Day(2025, 10, 8, 9));
    EXPECT_EQ(rs->GetInt("Repeat"), 0);
    EXPECT_EQ(rs->GetDate("StartTime"), Day(2025, 10, 8, 9));
    EXPECT_EQ(rs->GetDate("EndTime"), Day(2025, 10, 8, 10, 59));
}

// Answers 1 and 2 end in the "carry" dialog instead of writing a mask.
TEST_F(SeriesOccurrence, ChoicesOneAndTwoGoThroughTheCarryOver)
{
    choice = 1;
    Ctrl().FireModify(wednesday, QStringLiteral("주간"), Day(2025, 10, 8, 9), Day(2025, 10, 8, 10, 59));
    Pump();
    ASSERT_EQ(calls.back().slot, QStringLiteral("carry"));
    // With answer 1 the change applies to the whole series. The series keeps its first day, 09-01
    // 09:00, and takes the new end time of day, 10:59.
    EXPECT_FALSE(calls.back().hasDate);
    auto series = Read(key);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->StartTime, Day(2025, 9, 1, 9));
    EXPECT_EQ(series->EndTime, Day(2025, 9, 1, 10, 59));

    choice = 2;
    // The first change reloaded the pane, so the Wednesday index is fetched again before the
    // second change.
    wednesday = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("주간"));
    Ctrl().FireModify(wednesday, QStringLiteral("주간"), Day(2025, 10, 8, 9), Day(2025, 10, 8, 10));
    Pump();
    ASSERT_EQ(calls.back().slot, QStringLiteral("carry"));
    // Unlike answer 1, the carry call for answer 2 carries a date, the occurrence's day 10-08.
    EXPECT_EQ(calls.back().source, 3);
    EXPECT_EQ(calls.back().date, Day(2025, 10, 8));
    series = Read(key);
    ASSERT_TRUE(series);
    EXPECT_EQ(series->IsSetRepeatEndDate, 1);
    // floor drops the fractional, time-of-day part of the OLE date. The old series must now end on
    // 10-07, the day before the edited occurrence.
    EXPECT_EQ(COleDateTime(std::floor(series->RepeatEndDate.m_dt)), Day(2025, 10, 7));
    EXPECT_EQ(series->GetModifyTime(), Day(2025, 10, 8, 10));
    // The following occurrences go to a new series whose repeat start is the edited occurrence's
    // original start, 10-08 09:00.
    EXPECT_EQ(Count("Select Count(*) as n From Schedule Where IsDelete=0 And RepeatStartDate=?",
                    {Day(2025, 10, 8, 9).m_dt}), 1);
}

// A drop of the pane's own appointment is a move. It goes through the same choice prompt as a
// resize.
TEST_F(SeriesOccurrence, DragOfTheBodyToThursdayAsksTheSameChoice)
{
    choice = 0;
    pane->GetCtrl()->WindowIds();
    // The payload names this pane as its source window, which marks the drop as coming from the
    // pane itself rather than from another widget.
    DragItemData data{wednesday, wednesday, 5010, DragSourceIds().IdOf(pane.get()).value, QStringLiteral("주간"), 3};
    const QByteArray bytes = WriteDragItemData(data, true);
    // The high word of lParam is the column counted from the first shown day, and the low word is
    // minutes from midnight. (5 << 16) | 840 therefore means 10-05 plus five days, 10-09, at
    // 14:00.
    const LRESULT moved = SendMessage(pane.get(), UM_DROP_ITEM, reinterpret_cast<WPARAM>(&bytes), (5 << 16) | 840);
    Pump();
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(calls[0].slot, QStringLiteral("choice-modify"));
    // The one-hour length is kept, giving 840-900 on Thursday, and with answer 0 the Wednesday
    // occurrence is gone.
    EXPECT_TRUE(Ctrl().Listing().contains("10-09 840-900 주간")) << Ctrl().Listing().join(" | ").toStdString();
    EXPECT_EQ(Ctrl().Find(Day(2025, 10, 8), QStringLiteral("주간")), -1);
}

// The first-day piece of a 10-06 10:00 to 10-08 15:00 appointment only exposes the start. Moving
// it to 09:00 changes StartTime and leaves the real end on 10-08.
TEST_F(ScheduleFixture, FirstDayPieceMovesOnlyTheStart)
{
    const QString key = Store(QStringLiteral("사흘"), Day(2025, 10, 6, 10), Day(2025, 10, 8, 15));
    MakePane(7, Day(2025, 10, 5));
    int first = Ctrl().Find(Day(2025, 10, 6), QStringLiteral("사흘"));
    Ctrl().FireModify(first, QStringLiteral("사흘"), Day(2025, 10, 6, 9), Day(2025, 10, 6, 23, 59));
    Pump();
    auto s = Read(key);
    EXPECT_EQ(s->StartTime, Day(2025, 10, 6, 9));
    EXPECT_EQ(s->EndTime, Day(2025, 10, 8, 15));
    // Its end pulled off 23:59 is refused and put back.
    first = Ctrl().Find(Day(2025, 10, 6), QStringLiteral("사흘"));
    // The fake's piece is first set to end at 1200 minutes (20:00), so its state matches the
    // change fired next. The listing then shows whether the pane restored it.
    Ctrl().appointments[first].end = 1200;
    Ctrl().FireModify(first, QStringLiteral("사흘"), Day(2025, 10, 6, 9), Day(2025, 10, 6, 20));
    Pump();
    EXPECT_EQ(Read(key)->EndTime, Day(2025, 10, 8, 15));
    // The piece is put back to end at 1439, 23:59, with no prompt shown, and the stored end stays
    // at 10-08 15:00.
    EXPECT_TRUE(Ctrl().Listing().contains("10-06 540-1439 사흘"));
    EXPECT_TRUE(Prompt().Calls().isEmpty());
}

// An overnight series runs 22:00 to 02:00. Its occurrence starting Monday 10-06 shows a second
// piece on Tuesday 10-07.
TEST_F(ScheduleFixture, DeletingTheSecondDayPieceMasksTheWholeOccurrence)
{
    const QString key = Store(QStringLiteral("밤샘"), Day(2025, 9, 1, 22), Day(2025, 9, 2, 2), 3, 0,
                              [](CSchedule& s) { s.RepeatDayOfWeek = 32; });
    MakePane(7, Day(2025, 10, 5));
    const int tuesday = Ctrl().Find(Day(2025, 10, 7), QStringLiteral("밤샘"));
    ASSERT_GT(tuesday, 0);
    choice = 0;
    // The delete targets the Tuesday piece, but the expected mask carries the occurrence's start,
    // 10-06 22:00. Both pieces must vanish while the series record stays.
    SendMessage(pane.get(), UM_SCHEDCTRL_DELETE, WPARAM(tuesday), 1);
    Pump();
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete=0 And StartDay=? And RepeatFK=?",
                    {Day(2025, 10, 6, 22).m_dt, key}), 1);
    EXPECT_EQ(Ctrl().Find(Day(2025, 10, 6), QStringLiteral("밤샘")), -1);
    EXPECT_EQ(Ctrl().Find(Day(2025, 10, 7), QStringLiteral("밤샘")), -1);
    EXPECT_TRUE(Read(key).has_value());
}

// Answer 2 on the first occurrence leaves no earlier part to keep. The series is rewritten under
// its own key: still one schedule, new content and start, and Repeat unchanged.
TEST_F(ScheduleFixture, ChoiceTwoOnTheFirstOccurrenceReplacesTheSeriesUnderItsKey)
{
    const QString key = Store(QStringLiteral("첫"), Day(2025, 10, 6, 9), Day(2025, 10, 6, 10), 2);
    MakePane(7, Day(2025, 10, 5));
    const int monday = Ctrl().Find(Day(2025, 10, 6), QStringLiteral("첫"));
    choice = 2;
    Ctrl().FireModify(monday, QStringLiteral("새 첫"), Day(2025, 10, 6, 11), Day(2025, 10, 6, 12));
    Pump();
    EXPECT_EQ(Count("Select Count(*) as n From Schedule Where IsDelete=0"), 1);
    auto s = Read(key);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Content, QStringLiteral("새 첫"));
    EXPECT_EQ(s->StartTime, Day(2025, 10, 6, 11));
    EXPECT_EQ(s->Repeat, 2);
}

// Deleting one day of a repeating series with answer 0 adds a mask only. The series keeps its
// Repeat and gets no end date, and the one-day view empties.
TEST_F(ScheduleFixture, DeleteWithChoiceZeroKeepsTheSeries)
{
    const QString key = Store(QStringLiteral("매일"), Day(2025, 10, 1, 10), Day(2025, 10, 1, 11), 2);
    MakePane(1, Day(2025, 10, 8));
    const int index = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("매일"));
    Ctrl().selected = index;
    choice = 0;
    // The command works on the control's selected appointment, set just above.
    SendMessage(pane.get(), WM_COMMAND, ID_SCHEDULE_DELETE);
    Pump();
    EXPECT_EQ(Count("Select Count(*) as n From Mask Where IsDelete=0"), 1);
    auto s = Read(key);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Repeat, 2);
    EXPECT_EQ(s->IsSetRepeatEndDate, 0);
    EXPECT_TRUE(Ctrl().appointments.empty());
}

// With the grid shown, Add proposes the grid's selection as given. With the list shown, it
// proposes the current half hour.
TEST_F(ScheduleFixture, AddButtonProposesTheShownDayOrTheCurrentHalfHour)
{
    MakePane(1, Day(2025, 10, 8));
    // Nothing selected: the grid answers the day's 00:00 and 23:59.
    Ctrl().selectStart = Day(2025, 10, 8).m_dt;
    Ctrl().selectEnd = Day(2025, 10, 8, 23, 59).m_dt;
    SendMessage(pane.get(), WM_COMMAND, ID_SCHEDULE_ADD);
    // The add dialog is recorded once per command. Its start and end come from the selection,
    // 10-08 00:00 to 23:59.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, QStringLiteral("schedule"));
    EXPECT_TRUE(calls[0].newRecord);
    EXPECT_EQ(calls[0].start, Day(2025, 10, 8));
    EXPECT_EQ(calls[0].end, Day(2025, 10, 8, 23, 59));

    clock->Set(Day(2025, 10, 8, 14, 40));
    SendMessage(pane.get(), WM_COMMAND, ID_SCHEDULE_SWITCH);
    // Switching hides the grid, so the grid selection no longer decides the proposal.
    ASSERT_FALSE(pane->IsGridShown());
    SendMessage(pane.get(), WM_COMMAND, ID_SCHEDULE_ADD);
    ASSERT_EQ(calls.size(), 2u);
    // The clock reads 14:40, which rounds down to 14:30. The proposal spans to 14:59, 29 minutes
    // later.
    EXPECT_EQ(calls[1].start, Day(2025, 10, 8, 14, 30));
    EXPECT_EQ(calls[1].end, Day(2025, 10, 8, 14, 59));
}

// Saving a timed appointment scrolls the rows to it; saving an all-day one
// leaves them where they were.
TEST_F(ScheduleFixture, SavingScrollsToATimedAppointmentOnly)
{
    // In both timed cases the expected scroll argument is one more than the count of half hours
    // since midnight. 14:30 is 29 half hours and gives 30; 09:00 is 18 and gives 19.
    const struct {
        bool allDay;
        int hour, minute;
        int scrolledTo; // 0: no scroll
    } cases[] = {{true, 0, 0, 0}, {false, 14, 30, 30}, {false, 9, 0, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.allDay << " " << c.hour << ":" << c.minute);
        MakePane(1, Day(2025, 10, 8));
        Ctrl().selectStart = Day(2025, 10, 8, c.hour, c.minute).m_dt;
        // An all-day selection ends at 23:59. A timed one covers 29 minutes, e.g. 14:30-14:59 or
        // 09:00-09:29.
        Ctrl().selectEnd = (c.allDay ? Day(2025, 10, 8, 23, 59) : Day(2025, 10, 8, c.hour, c.minute + 29)).m_dt;
        // The dialog is answered OK and the record is given content, so the add actually saves.
        dialogAnswer = IDOK;
        editRecord = [](CBaseData* record) { static_cast<CSchedule*>(record)->Content = QStringLiteral("회의"); };
        // Clearing the recorded invokes limits the count to calls made by this case's save.
        Ctrl().invokes.clear();
        SendMessage(pane.get(), WM_COMMAND, ID_SCHEDULE_ADD);
        ASSERT_FALSE(Ctrl().appointments.empty());
        std::vector<int> scrolls;
        // Only invokes with dispid 19 are collected, each with its first argument as an int.
        for (const auto& call : Ctrl().invokes)
            if (call.dispid == 19)
                scrolls.push_back(call.args.value(0).toInt());
        if (c.scrolledTo)
            EXPECT_EQ(scrolls, std::vector<int>{c.scrolledTo});
        else
            EXPECT_TRUE(scrolls.empty()) << scrolls.front();
    }
}

// The DefaultCalender user setting picks the add dialog. A missing row, an empty value and a plain
// name open the "schedule" slot; only the address-shaped value opens "google".
TEST_F(ScheduleFixture, DefaultCalendarDecidesTheAddDialog)
{
    MakePane(1, Day(2025, 10, 8));
    const struct {
        const char* value; // nullptr: no row
        const char* slot;
    } cases[] = {{nullptr, "schedule"}, {"", "schedule"}, {"tolvaranplanner", "schedule"}, {"someone@example.com", "google"}};
    for (const auto& c : cases) {
        // Deleting the row each time makes the nullptr case really have no row and keeps earlier
        // values from carrying over.
        theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("Delete From UserInfo Where VariableName='DefaultCalender'"));
        if (c.value)
            theDoc->SetUserInfo(QStringLiteral("DefaultCalender"), QString::fromUtf8(c.value));
        calls.clear();
        SendMessage(pane.get(), WM_COMMAND, ID_SCHEDULE_ADD);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, QString::fromLatin1(c.slot)) << (c.value ? c.value : "(none)");
    }
}

// The Delete key typed in the in-place edit must stay in the text field and not raise the delete
// prompt.
TEST_F(ScheduleFixture, DeleteTypedInTheInPlaceEditIsNotACommand)
{
    Store(QStringLiteral("회의"), Day(2025, 10, 8, 10), Day(2025, 10, 8, 11));
    MakePane(1, Day(2025, 10, 8));
    Ctrl().selected = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("회의"));
    // Focus and key clicks reach the widgets only once the host is the active window.
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    Ctrl().edit->setFocus();
    QTest::keyClick(Ctrl().edit, Qt::Key_Delete);
    EXPECT_TRUE(Prompt().Calls().isEmpty());
    // On the grid itself it asks to delete.
    Prompt().QueueAnswer(IDCANCEL, 10047);
    Ctrl().grid->setFocus();
    QTest::keyClick(Ctrl().grid, Qt::Key_Delete);
    EXPECT_EQ(Prompt().Calls().size(), 1);
}

// Tab from the grid steps the display type through 1, 2 and back to 0. The last value reached is
// what ends up stored under ScheduleDayCtrlType.
TEST_F(ScheduleFixture, TabCyclesGridAndListsAndTheButtonToggles)
{
    MakePane(1, Day(2025, 10, 8));
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    pane->FocusControl();
    QList<int> types;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        types << pane->GetDisplayType();
    }
    // Starting from type 0, three Tabs give 1, 2, 0.
    EXPECT_EQ(types, (QList<int>{1, 2, 0}));
    int stored = -1;
    theDoc->GetRegInt(QStringLiteral("ScheduleDayCtrlType"), &stored);
    EXPECT_EQ(stored, 0);
    // The button: grid to list 1 and back; from list 2 back to list 2.
    QList<int> byButton;
    for (int i = 0; i < 2; ++i) {
        SendMessage(pane.get(), WM_COMMAND, ID_SCHEDULE_SWITCH);
        byButton << pane->GetDisplayType();
    }
    // From type 0, two presses of the switch command give 1 and then 3.
    EXPECT_EQ(byButton, (QList<int>{1, 3}));
}

// A cut followed by a paste moves the record itself; a second paste of the same clipboard creates
// a copy.
TEST_F(ScheduleFixture, CutAndPasteKeepsTheRecordThenCopies)
{
    const QString key = Store(QStringLiteral("이동"), Day(2025, 10, 8, 10), Day(2025, 10, 8, 11), 0, 0, [](CSchedule& s) {
        s.Alarm = 3;
        s.Category = 1;
    });
    MakePane(1, Day(2025, 10, 8));
    const int index = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("이동"));
    // The first argument is the appointment's index in the fake control.
    SendMessage(pane.get(), UM_SCHEDCTRL_COPY, WPARAM(index), 1);
    Ctrl().selectStart = Day(2025, 10, 8, 15).m_dt;
    Ctrl().selectEnd = Day(2025, 10, 8, 15, 30).m_dt;
    // The paste goes to the selection start, 15:00. The one-hour length is kept, so the end
    // becomes 16:00.
    SendMessage(pane.get(), UM_SCHEDCTRL_PASTE, 0, 0);
    Pump();
    auto moved = Read(key);
    ASSERT_TRUE(moved);
    // The record keeps its key, alarm, category and creation time; only the times and the modify
    // time change.
    EXPECT_EQ(moved->StartTime, Day(2025, 10, 8, 15));
    EXPECT_EQ(moved->EndTime, Day(2025, 10, 8, 16));
    EXPECT_EQ(moved->Alarm, 3);
    EXPECT_EQ(moved->Category, 1);
    EXPECT_EQ(moved->GetCreateTime(), Day(2025, 1, 1));
    EXPECT_EQ(moved->GetModifyTime(), Day(2025, 10, 8, 10));
    EXPECT_EQ(Count("Select Count(*) as n From Schedule Where IsDelete=0"), 1);
    // The second paste adds a new record whose creation time is 10-08 10:00, making two live
    // schedules.
    SendMessage(pane.get(), UM_SCHEDCTRL_PASTE, 0, 0);
    Pump();
    EXPECT_EQ(Count("Select Count(*) as n From Schedule Where IsDelete=0 And CreateTime=?",
                    {Day(2025, 10, 8, 10).m_dt}), 1);
    EXPECT_EQ(Count("Select Count(*) as n From Schedule Where IsDelete=0"), 2);
}

// A cut Google appointment is pasted as the pane's own schedule. The Google row is only flagged
// deleted, and the new row gets a key different from the Google one.
TEST_F(ScheduleFixture, CutGoogleSchedulePastesAsOwnAndLeavesItsPlace)
{
    // Google appointments show from calendars in use.
    CQDCalender calendar;
    calendar.summary = QStringLiteral("업무");
    // The Google appointment shows only because its calendar is marked used.
    calendar.used = 1;
    calendar.accessRole = CQDCalender::AccessOwner;
    // NewData answers 0 when the row was written.
    ASSERT_EQ(theDoc->NewData(&calendar, QStringLiteral("cal1@example.com")), 0);
    CGoogleSchedule g;
    g.id = QStringLiteral("cal1@example.com");
    g.Content = QStringLiteral("구글");
    g.StartTime = Day(2025, 10, 8, 10);
    g.EndTime = Day(2025, 10, 8, 11);
    // Both repeat-date fields get 1900-01-01 midnight.
    g.RepeatStartDate = kScheduleEditNoDate;
    g.RepeatEndDate = kScheduleEditNoDate;
    ASSERT_EQ(theDoc->NewData(&g), 0);
    MakePane(1, Day(2025, 10, 8));
    const int index = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("구글"));
    ASSERT_GT(index, 0);
    SendMessage(pane.get(), UM_SCHEDCTRL_COPY, WPARAM(index), 1);
    Ctrl().selectStart = Day(2025, 10, 8, 15).m_dt;
    Ctrl().selectEnd = Day(2025, 10, 8, 15, 30).m_dt;
    SendMessage(pane.get(), UM_SCHEDCTRL_PASTE, 0, 0);
    Pump();
    EXPECT_EQ(Count("Select Count(*) as n From GoogleSchedule Where IsDelete=1"), 1);
    EXPECT_EQ(Count("Select Count(*) as n From Schedule Where IsDelete=0 And Content=?", {QStringLiteral("구글")}), 1);
    EXPECT_EQ(Count("Select Count(*) as n From Schedule Where GUIDKey=?", {g.GetGUIDKey()}), 0);
}

// Drops into a week pane from 10-05 coming from a recording widget. The widget is registered as a
// drag source of its own, so its payloads count as foreign to the pane.
class ScheduleDrop : public ScheduleFixture
{
protected:
    void SetUp() override
    {
        ScheduleFixture::SetUp();
        MakePane(7, Day(2025, 10, 5));
        source = std::make_unique<uitest::CRecordingWidget>();
        // The id the registry assigns to the recording widget, written into every payload built by
        // Task.
        sourceId = DragSourceIds().IdOf(source.get()).value;
    }
    // Sends the drop with a pointer to the payload bytes, pumps events so deferred work runs, and
    // returns the pane's answer.
    LRESULT Drop(const QByteArray& bytes, LPARAM lParam)
    {
        const LRESULT r = SendMessage(pane.get(), UM_DROP_ITEM, reinterpret_cast<WPARAM>(&bytes), lParam);
        Pump();
        return r;
    }
    // A task payload with row 7, column 2, data type 5000, this fixture's source id, the given
    // text and day offset 0.
    QByteArray Task(const QString& text) { return WriteDragItemData({7, 2, 5000, sourceId, text, 0}, false); }

    std::unique_ptr<uitest::CRecordingWidget> source;
    quint32 sourceId = 0;
};

TEST_F(ScheduleDrop, TasksBecomeAppointmentsAtTheDropSlot)
{
    // The low word 0xFFFF gives an all-day appointment on the column's day. A minute value gives a
    // half-hour slot whose end has 59 seconds, e.g. 870 means 14:30 to 14:59:59.
    const struct {
        LPARAM lParam;
        COleDateTime start, end;
        int allDay;
    } cases[] = {
        {(4 << 16) | 0xFFFF, Day(2025, 10, 8), Day(2025, 10, 8, 23, 59, 59), 1},
        {(5 << 16) | 840, Day(2025, 10, 9, 14), Day(2025, 10, 9, 14, 30, 59), 0},
        {(5 << 16) | 870, Day(2025, 10, 9, 14, 30), Day(2025, 10, 9, 14, 59, 59), 0},
    };
    for (const auto& c : cases) {
        // Emptying the table leaves exactly one row to read per case.
        theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("Delete From Schedule"));
        source->messages.clear();
        Drop(Task(QStringLiteral("보고서")), c.lParam);
        CQDRecordsetPtr rs = theDoc->QuerySelect(QStringLiteral("Select StartTime, EndTime, Allday From Schedule"));
        ASSERT_TRUE(rs && !rs->IsEOF());
        EXPECT_EQ(rs->GetDate("StartTime"), c.start);
        EXPECT_EQ(rs->GetDate("EndTime"), c.end);
        EXPECT_EQ(rs->GetInt("Allday"), c.allDay);
        // After the drop the source receives one UM_ITEM_COPIED carrying the payload's row 7 and
        // column 2.
        const auto copied = source->Of(UM_ITEM_COPIED);
        ASSERT_EQ(copied.size(), 1);
        EXPECT_EQ(copied[0].wParam, 7u);
        EXPECT_EQ(copied[0].lParam, 2);
    }
}

// Each rejected drop must return 0 and leave the store as it was.
TEST_F(ScheduleDrop, BadPayloadsAndForeignMovesDoNothing)
{
    QByteArray cut = Task(QStringLiteral("보고서")).left(10);
    QByteArray huge = Task(QStringLiteral("x"));
    // Bytes 16-19 are overwritten with 0x7FFFFFFF, a length far beyond the payload's end.
    huge[16] = '\xFF';
    huge[17] = '\xFF';
    huge[18] = '\xFF';
    huge[19] = '\x7F';
    for (const QByteArray& bytes : {Task(QString()), cut, huge})
        EXPECT_EQ(Drop(bytes, (4 << 16) | 600), 0);
    // An appointment payload from another pane.
    const QString key = Store(QStringLiteral("회의"), Day(2025, 10, 8, 10), Day(2025, 10, 8, 11));
    pane->LoadSchedules();
    const int index = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("회의"));
    // An appointment payload whose source window is the recording widget is a move from elsewhere.
    // It is refused, and the stored start stays 10:00.
    EXPECT_EQ(Drop(WriteDragItemData({index, index, 5010, sourceId, QStringLiteral("회의"), 3}, true), (5 << 16) | 840), 0);
    EXPECT_EQ(Count("Select Count(*) as n From Schedule"), 1);
    EXPECT_EQ(Read(key)->StartTime, Day(2025, 10, 8, 10));
    // text/plain is refused at the door.
    QMimeData plain;
    plain.setText(QStringLiteral("보고서"));
    // A drag carrying only text/plain is not accepted on entry to the control.
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &plain, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane->GetCtrl(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

// Starting a drag writes the selected appointment with type 5010, its content, this pane as
// source, and the day offset taken from the selected line.
TEST_F(ScheduleDrop, DragOutWritesTheOccurrenceDay)
{
    Store(QStringLiteral("회의"), Day(2025, 10, 8, 10), Day(2025, 10, 8, 11));
    pane->LoadSchedules();
    QByteArray sent;
    // The drag runner is replaced so the payload is captured rather than a real drag being
    // started.
    CScheduleView::SetDragRunner([&](QWidget*, const QByteArray& bytes) { sent = bytes; });
    Ctrl().selected = Ctrl().Find(Day(2025, 10, 8), QStringLiteral("회의"));
    // 3 * 48 + 20 is 164, which DayOffsetOfLine turns into offset 3.
    Ctrl().selectedLine = 3 * 48 + 20;
    SendMessage(pane.get(), UM_DRAG_START);
    const DragItemData d = ReadDragItemData(sent);
    EXPECT_EQ(d.row, Ctrl().selected);
    EXPECT_EQ(d.column, Ctrl().selected);
    EXPECT_EQ(d.dataType, 5010);
    EXPECT_EQ(d.text, QStringLiteral("회의"));
    EXPECT_EQ(d.dayOffset, 3);
    EXPECT_EQ(DragSourceIds().WidgetOf(WindowId{d.sourceWindow}), pane.get());
}
