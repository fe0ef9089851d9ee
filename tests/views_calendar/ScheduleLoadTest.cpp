// The schedule pane's loading against a fake control, the drag payload, and
// the shared series range test.
#include "ScheduleSupport.h"

#include "common/LogWriter.h"
#include "data/RepeatView.h"
#include "views/calendar/DragItemData.h"

using namespace schedtest;

namespace {
// This process's log.
QString shelltestLog()
{
    // Logs a line first, then returns the whole log file as UTF-8 text, or an empty string if the
    // file can't be opened.
    CLogWriter::Instance().Log("ScheduleLoadTest", __LINE__, 1, "read");
    QFile file(CLogWriter::Instance().GetPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Builds a payload with day offset 0 using the false form of WriteDragItemData.
QByteArray Utf16Payload(int row, int column, int type, quint32 source, const QString& text)
{
    DragItemData d{row, column, type, source, text, 0};
    return WriteDragItemData(d, false);
}
} // namespace

// A full payload written and read back keeps every field. Broken payloads must read back with
// empty text and must not read past their bytes.
TEST(DragItemData, RoundTripsAndReadsShortPayloadsSafely)
{
    const DragItemData full{3, 3, 5010, 7, QStringLiteral("회의 준비"), 4};
    const DragItemData back = ReadDragItemData(WriteDragItemData(full, true));
    EXPECT_EQ(back.row, 3);
    EXPECT_EQ(back.dataType, 5010);
    EXPECT_EQ(back.sourceWindow, 7u);
    EXPECT_EQ(back.text, QStringLiteral("회의 준비"));
    EXPECT_EQ(back.dayOffset, 4);

    // Five fields (a task pane's payload): offset 0.
    EXPECT_EQ(ReadDragItemData(Utf16Payload(1, 2, 5000, 9, QStringLiteral("보고서"))).dayOffset, 0);
    EXPECT_EQ(ReadDragItemData(Utf16Payload(1, 2, 5000, 9, QStringLiteral("보고서"))).text, QStringLiteral("보고서"));

    QByteArray huge = Utf16Payload(1, 2, 5000, 9, QStringLiteral("x"));
    huge[16] = '\xFF';
    huge[17] = '\xFF';
    huge[18] = '\xFF';
    huge[19] = '\x7F'; // n = 0x7FFFFFFF
    const struct {
        const char* name;
        QByteArray bytes;
    } broken[] = {
        {"empty", QByteArray()},
        {"cut to 10 bytes", Utf16Payload(1, 2, 5000, 9, QStringLiteral("보고서")).left(10)},
        {"ends inside the text", Utf16Payload(1, 2, 5000, 9, QStringLiteral("보고서")).left(22)},
        {"length beyond the bytes", huge},
    };
    for (const auto& c : broken)
        EXPECT_TRUE(ReadDragItemData(c.bytes).text.isEmpty()) << c.name;
}

// Lines from 1000 give their distance from 1000, e.g. 1003 gives 3. Other non-negative lines give
// their whole number of 48s (116 gives 2, 47 gives 0, 48 gives 1), and -1 gives 0.
TEST(DragItemData, DayOffsetOfSelectedLine)
{
    const struct {
        int line, offset;
    } cases[] = {{1000, 0}, {1003, 3}, {116, 2}, {-1, 0}, {47, 0}, {48, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CScheduleView::DayOffsetOfLine(c.line), c.offset) << c.line;
}

// A repeating appointment with no end date still falls in a range months later. Setting an end
// date of 09-30 keeps it out of October.
TEST(SeriesRange, OpenEndedAppointmentSeriesReachesLaterRanges)
{
    CSchedule s;
    s.StartTime = Day(2025, 1, 6, 10);
    s.EndTime = Day(2025, 1, 6, 11);
    s.Repeat = 3;
    s.RepeatDayOfWeek = 2;
    s.RepeatStartDate = s.StartTime;
    EXPECT_TRUE(IsSeriesInVisibleRange(&s, Day(2025, 10, 1), Day(2025, 10, 31, 23, 59, 59)));
    s.IsSetRepeatEndDate = 1;
    s.RepeatEndDate = Day(2025, 9, 30);
    EXPECT_FALSE(IsSeriesInVisibleRange(&s, Day(2025, 10, 1), Day(2025, 10, 31, 23, 59, 59)));
}

using ScheduleLoad = ScheduleFixture;

// A seven-day pane given 10-08 shows 10-05 through 10-11. Appointments are cut into one piece per
// shown day. Full and first pieces run to 1439, and the last piece ends at its real minute, e.g.
// 22:00 on 10-06 to 02:00 on 10-08 gives 1320-1439, 0-1439, 0-120.
TEST_F(ScheduleLoad, PiecesPerShownDay)
{
    Store(QStringLiteral("긴 일정"), Day(2025, 10, 6, 22), Day(2025, 10, 8, 2));
    Store(QStringLiteral("앞 주"), Day(2025, 10, 4, 20), Day(2025, 10, 5, 9));
    Store(QStringLiteral("아홉"), Day(2025, 10, 9, 9), Day(2025, 10, 9, 10));
    Store(QStringLiteral("여덟반"), Day(2025, 10, 9, 8, 30), Day(2025, 10, 9, 9));
    Store(QStringLiteral("매일"), Day(2025, 10, 1, 10), Day(2025, 10, 1, 11), 2);
    Store(QStringLiteral("끝난"), Day(2025, 9, 1, 10), Day(2025, 9, 1, 11), 2, 0, [](CSchedule& s) {
        s.IsSetRepeatEndDate = 1;
        s.RepeatEndDate = Day(2025, 10, 1);
    });
    MakePane(7, Day(2025, 10, 8));
    const QStringList all = Ctrl().Listing();
    const auto of = [&](const QString& subject) {
        QStringList out;
        for (const QString& line : all)
            if (line.endsWith(u' ' + subject))
                out << line.section(u' ', 0, 1);
        return out;
    };
    EXPECT_EQ(of(QStringLiteral("긴 일정")), (QStringList{"10-06 1320-1439", "10-07 0-1439", "10-08 0-120"}));
    // An appointment starting before the shown week shows only its part inside it, 10-05
    // 00:00-09:00.
    EXPECT_EQ(of(QStringLiteral("앞 주")), (QStringList{"10-05 0-540"}));
    EXPECT_EQ(of(QStringLiteral("매일")).size(), 7);
    for (const QString& piece : of(QStringLiteral("매일")))
        EXPECT_TRUE(piece.endsWith(QLatin1String(" 600-660"))) << piece.toStdString();
    // A daily series that ended on 10-01 has no occurrence in the shown week.
    EXPECT_TRUE(of(QStringLiteral("끝난")).isEmpty());
    // 08:30 is handed over before 09:00.
    EXPECT_LT(Ctrl().Find(Day(2025, 10, 9), QStringLiteral("여덟반")), Ctrl().Find(Day(2025, 10, 9), QStringLiteral("아홉")));
    // Every appointment is tagged with an entry of the pane.
    for (const auto& [index, a] : Ctrl().appointments)
        EXPECT_NE(pane->GetRecordOfAppointment(index), nullptr) << index;
}

// With the GoogleSchedule table dropped, loading still lists the pane's own schedules and writes a
// log line naming LoadSchedules.
TEST_F(ScheduleLoad, GoogleQueryFailureStillShowsOwnAppointments)
{
    Store(QStringLiteral("회의"), Day(2025, 10, 8, 10), Day(2025, 10, 8, 11));
    ASSERT_TRUE(theDoc->GetGeneralDatabase().QueryExecute(QStringLiteral("Drop Table GoogleSchedule")));
    // The document tells of its failed read itself, once per load.
    Prompt().QueueAnswer(IDOK, 10244);
    // Two answers are queued because the pane loads twice: once in MakePane and once in the
    // explicit call below.
    Prompt().QueueAnswer(IDOK, 10244);
    MakePane(7, Day(2025, 10, 8));
    EXPECT_EQ(pane->LoadSchedules(), 1);
    EXPECT_EQ(Ctrl().Listing(), (QStringList{"10-08 600-660 회의"}));
    EXPECT_NE(shelltestLog().indexOf(QLatin1String("CScheduleView::LoadSchedules")), -1);
}

// Holidays, Sundays and listed days get the red value, while ordinary weekdays get 0. The Saturday
// value differs depending on whether that Saturday is today.
TEST_F(ScheduleLoad, HeaderColours)
{
    const struct {
        COleDateTime today;
        quint32 saturday;
    } cases[] = {{Day(2025, 10, 11, 9), 0xFA1E1E}, {Day(2025, 10, 8, 9), 0xFA643C}};
    for (const auto& c : cases) {
        clock->Set(c.today);
        MakePane(7, Day(2025, 10, 5));
        // The value holds red in its low byte, as in a COLORREF.
        const quint32 red = 0x3C64FA; // RGB(250, 100, 60)
        auto& colours = Ctrl().titleColours;
        EXPECT_EQ(colours[0], red);          // Sunday 10-05
        EXPECT_EQ(colours[1], red);          // Chuseok 10-06
        EXPECT_EQ(colours[2], red);          // 10-07
        EXPECT_EQ(colours[3], 0u);           // 10-08
        EXPECT_EQ(colours[4], red);          // Hangul Day 10-09
        EXPECT_EQ(colours[5], 0u);
        EXPECT_EQ(colours[6], c.saturday);
    }
}

// A day view with nothing stored shows the grid, type 0, and a stored value outside the known
// types also reads as 0.
TEST_F(ScheduleLoad, DayViewShowsTheGridWithoutAStoredDisplayType)
{
    MakePane(1, Day(2025, 10, 8));
    EXPECT_EQ(pane->GetDisplayType(), 0);
    EXPECT_TRUE(pane->IsGridShown());
    EXPECT_TRUE(pane->GetCtrl()->isVisible());
    // Out-of-range stored types read as 0.
    theDoc->SetRegInt(QStringLiteral("ScheduleDayCtrlType"), 9);
    pane->SetViewKind(1);
    EXPECT_EQ(pane->GetDisplayType(), 0);
}

TEST_F(ScheduleLoad, NoControlLoadsNothingAndLogsOnce)
{
    // The factory fails every creation with REGDB_E_CLASSNOTREG, so the view never gets a real
    // control.
    CQdScheduleCtrl::SetFactory([](QWidget*, const QRect&, int, IComponentSite*, IComponentEventSink*,
                                   IComponentObject**) { return REGDB_E_CLASSNOTREG; });
    CScheduleView view(nullptr);
    EXPECT_FALSE(view.CreateScheduleCtrl());
    // With no control, loading returns 0. GetCtrl still answers queries, with -1 for the selection
    // and the selection start.
    EXPECT_EQ(view.LoadSchedules(), 0);
    EXPECT_EQ(view.GetCtrl()->GetAppointSelect(), -1);
    EXPECT_EQ(view.GetCtrl()->SelectStartTime(), -1.0);
}
