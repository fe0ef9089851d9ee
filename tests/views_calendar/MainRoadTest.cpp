// The main road inside the real frame, with the real grid control library
// registered in this test's own registry store, over real data files.
#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "../data/DocTestSupport.h"
#include "data/QDRecordset.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/ComponentRegistry.h"
#include "platform/gui/ScreenList.h"
#include "ui/ShellHooks.h"
#include "shell/StubPane.h"
#include "shell/TrellaneFrame.h"
#include "support/FakeClockScope.h"
#include "support/ScriptedPrompt.h"
#include "support/TestSupport.h"
#include "views/calendar/DayView.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"
#include "views/calendar/WeekView.h"

namespace {

void Pump()
{
    // Four rounds of posted-event delivery and processing, so events posted while earlier ones are
    // handled also get through before the test checks state.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QString Sqlite(const QString& path, const QString& command)
{
    // Reads the data file through the sqlite3 shell in read-only mode, outside the document.
    // Without the shell it returns a message that fails any comparison visibly, and the output is
    // trimmed of its trailing newline.
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        return QStringLiteral("sqlite3 shell missing");
    QProcess p;
    p.start(shell, {"-readonly", path, command});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Runs the real frame over copies of the template data files in a temporary folder, with the clock
// fixed and a single fake screen.
class MainRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test starts with an empty scripted prompt and freshly reset shell hooks. The tray
        // is reported available, the program password check always passes, and the day and week
        // views are created as the real classes.
        testsupport::Prompt().Reset();
        m_screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        CScreenList::Install(&m_screens);
        ShellHooks() = CShellHooks{};
        ShellHooks().trayAvailable = [] { return true; };
        ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
        ShellHooks().viewCreators[VIEW_DAY] = [](QWidget* p) -> CPlannerView* { return new CDayView(p); };
        ShellHooks().viewCreators[VIEW_WEEK] = [](QWidget* p) -> CPlannerView* { return new CWeekView(p); };
        m_data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        m_file = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        // The test stops here if the data template could not be copied.
        ASSERT_FALSE(m_data.isEmpty());
    }
    void TearDown() override
    {
        // Close runs first, so the frame and document are gone before the hooks they were built
        // with are reset.
        Close();
        ShellHooks() = CShellHooks{};
        CScreenList::Install(nullptr);
    }
    void Open()
    {
        m_doc = std::make_unique<CTrellaneDoc>(m_data, m_file);
        m_frame = new CTrellaneFrame;
        m_frame->Create();
        m_frame->show();
        QApplication::setActiveWindow(m_frame);
        // As the application does once the window shows.
        if (CPlannerView* day = m_frame->GetView(VIEW_DAY))
            day->OnInitialUpdate();
        Pump();
    }
    void Close()
    {
        // m_frame is a QPointer, so this deletes nothing if the frame was never opened or is
        // already gone. The frame goes before the document.
        delete m_frame.data();
        m_doc.reset();
    }
    CScheduleView* DayPane() const
    {
        auto* day = qobject_cast<CDayView*>(m_frame->GetView(VIEW_DAY));
        return day ? day->GetScheduleView() : nullptr;
    }
    // The grid of a pane's control: its child at (2, 2).
    static QWidget* Grid(CScheduleView* pane)
    {
        // Returns null when no child sits at exactly (2, 2).
        QWidget* control = pane->GetCtrl()->ControlWidget();
        for (QObject* child : control->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && w->pos() == QPoint(2, 2))
                return w;
        }
        return nullptr;
    }
    // The middle of the half-hour row in the first column, in grid
    // coordinates, with the grid's scroll position.
    static QPoint SlotPoint(QWidget* grid, int row)
    {
        int scroll = 0;
        if (auto* bar = grid->findChild<QScrollBar*>())
            scroll = bar->value();
        // Grid rows start 56 px down and are 25 px tall, the scroll value counts rows, and +12
        // hits a row's middle. Row 20 with the grid scrolled to row 18 gives y = 56 + 2 * 25 + 12
        // = 118.
        return QPoint(150, 56 + (row - scroll) * 25 + 12);
    }
    static void DoubleClick(QWidget* grid, const QPoint& at)
    {
        // The events go to the child under the point if there is one, in its own coordinates. The
        // click before the press, double click and release follows the event order of a real
        // double click.
        QWidget* target = grid->childAt(at) ? grid->childAt(at) : grid;
        const QPoint local = target->mapFrom(grid, at);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, local);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, local);
        Pump();
    }
    static void TypeKorean(const QString& text)
    {
        // Each character is delivered as an input method commit to the focused widget, the way an
        // input method hands over composed Korean text.
        for (const QChar ch : text) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &commit);
        }
        Pump();
    }
    // The grid's first shown half-hour row (its scroll position).
    static int FirstRow(CScheduleView* pane)
    {
        QWidget* grid = pane ? Grid(pane) : nullptr;
        auto* bar = grid ? grid->findChild<QScrollBar*>() : nullptr;
        // Returns -1 when there is no pane, grid or scroll bar.
        return bar ? bar->value() : -1;
    }
    // The all-day strip over the grid's first day column.
    static QWidget* FirstStrip(QWidget* grid)
    {
        for (QObject* child : grid->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (w && w->pos() == QPoint(60, 30))
                return w;
        }
        return nullptr;
    }
    CScheduleView* WeekPane() const
    {
        auto* week = qobject_cast<CWeekView*>(m_frame->GetView(VIEW_WEEK));
        return week ? week->GetScheduleView() : nullptr;
    }
    void AddSchedule(const char* text, const COleDateTime& start, const COleDateTime& end, int allDay)
    {
        // Writes through a separate document over the same files, so it runs before Open.
        // 1900-01-01 is the no-date value the screenshots test also uses.
        CTrellaneDoc doc(m_data, m_file);
        CSchedule s;
        s.Content = QString::fromUtf8(text);
        s.StartTime = start;
        s.EndTime = end;
        s.Allday = allDay;
        s.RepeatStartDate = s.RepeatEndDate = COleDateTime(1900, 1, 1, 0, 0, 0);
        ASSERT_EQ(doc.NewData(&s), 0);
    }
    // Day view, one all-day appointment, its strip expanded by resting the
    // pointer on the mark, the item selected, deleted with the pane's X and
    // the question confirmed. Returns the strip.
    QWidget* DeleteTheOnlyAllDayItemFromTheExpandedStrip()
    {
        CScheduleView* pane = DayPane();
        QWidget* grid = pane ? Grid(pane) : nullptr;
        QWidget* strip = grid ? FirstStrip(grid) : nullptr;
        if (!strip)
            return nullptr;
        // Resting the pointer 9 px from the strip's right edge expands the strip past its one-row
        // 26 px. The click at (20, 12) then selects the item, and the prompt is given IDOK for
        // message 10047. The X must remove exactly one live row. Returns null if the strip or the
        // button is missing.
        const QPoint mark(strip->width() - 9, 12);
        QMouseEvent move(QEvent::MouseMove, QPointF(mark), strip->mapToGlobal(QPointF(mark)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
        Pump();
        EXPECT_GT(strip->height(), 26);
        QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(20, 12));
        Pump();
        EXPECT_GT(pane->GetCtrl()->GetAppointSelect(), 0);
        const int before = Rows();
        testsupport::Prompt().QueueAnswer(IDOK, 10047);
        QWidget* x = pane->GetButton(ID_SCHEDULE_DELETE);
        if (!x)
            return nullptr;
        QTest::mouseClick(x, Qt::LeftButton, Qt::NoModifier, x->rect().center());
        Pump();
        EXPECT_EQ(Rows(), before - 1);
        return strip;
    }
    int Rows()
    {
        // Returns -1 when the query fails or returns no row.
        CQDRecordsetPtr rs = m_doc->QuerySelect(QStringLiteral("Select Count(*) as n From Schedule Where IsDelete=0"));
        return rs && !rs->IsEOF() ? rs->GetInt("n") : -1;
    }

    // The clock is fixed at Wednesday 2025-10-08 09:00, which decides the grids' opening hour and
    // the week that is shown.
    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 10, 8, 9, 0, 0)};
    CFakeScreenList m_screens;
    QTemporaryDir m_dir;
    QString m_data, m_file;
    std::unique_ptr<CTrellaneDoc> m_doc;
    // A QPointer, so Close is harmless if the frame is already gone.
    QPointer<CTrellaneFrame> m_frame;
};

TEST_F(MainRoad, TypedSubjectIsStoredAndComesBack)
{
    Open();
    CScheduleView* pane = DayPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->GetCtrl()->HasControl());
    QWidget* grid = Grid(pane);
    ASSERT_NE(grid, nullptr);

    // Row 20 is 10:00, since row 18 is 09:00. A double click there opens an in-place editor, and
    // Ctrl+S commits the typed subject. The query must return the subject with 600 and 629, not
    // all-day and not repeating.
    DoubleClick(grid, SlotPoint(grid, 20));
    ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(QApplication::focusWidget()));
    TypeKorean(QStringLiteral("회의"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    Pump();
    EXPECT_EQ(Sqlite(m_data, "select Content, round((StartTime-45938)*1440), round((EndTime-45938)*1440), Allday, "
                             "Repeat from Schedule where IsDelete=0"),
              QStringLiteral("회의|600.0|629.0|0|0"));

    // A click outside the grid commits the same way.
    DoubleClick(grid, SlotPoint(grid, 28));
    TypeKorean(QStringLiteral("점심"));
    auto* task = dynamic_cast<QWidget*>(m_frame->GetView(VIEW_DAY)->GetTaskPane());
    ASSERT_NE(task, nullptr);
    // Clicking the task pane moves focus out of the grid and must store the second appointment.
    QTest::mouseClick(task, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    Pump();
    EXPECT_EQ(Rows(), 2);

    // Reopening reads both appointments back. The week shown starts on Sunday Oct 5, and the 10:00
    // appointment must fall 3 days after that start.
    Close();
    Open();
    pane = DayPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->EntryCount(), 2);
    EXPECT_EQ(pane->GetCtrl()->Appointments(), 2);
    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    Pump();
    auto* week = qobject_cast<CWeekView*>(m_frame->GetView(VIEW_WEEK));
    ASSERT_NE(week, nullptr);
    CScheduleView* weekPane = week->GetScheduleView();
    EXPECT_EQ(weekPane->GetVisibleStart(), COleDateTime(2025, 10, 5, 0, 0, 0));
    bool found = false;
    // Appointment indices start at 1, and GetMaxIndex itself is not visited.
    for (int index = 1; index < weekPane->GetCtrl()->GetMaxIndex(); ++index) {
        const CScheduleView::Entry* entry = weekPane->EntryOfAppointment(index);
        if (entry && entry->occurrence.start == COleDateTime(2025, 10, 8, 10, 0, 0))
            found = int(entry->occurrence.start.m_dt - weekPane->GetVisibleStart().m_dt) == 3;
    }
    EXPECT_TRUE(found);

    // A plain click on it changes no row.
    ASSERT_TRUE(m_frame->SwitchView(VIEW_DAY));
    Pump();
    pane = DayPane();
    grid = Grid(pane);
    // A snapshot of every row's key, times and modify time before the click, compared after it.
    const QString before = Sqlite(m_data, "select GUIDKey, StartTime, EndTime, ModifyTime from Schedule order by GUIDKey");
    const QPoint at = SlotPoint(grid, 20);
    QWidget* target = grid->childAt(at) ? grid->childAt(at) : grid;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(grid, at));
    Pump();
    EXPECT_EQ(Sqlite(m_data, "select GUIDKey, StartTime, EndTime, ModifyTime from Schedule order by GUIDKey"), before);
    EXPECT_TRUE(testsupport::Prompt().Calls().isEmpty());
}

// At the default window size the day and week grids open on the hour of
// now (09:00 here), not on midnight, once they have their height.
TEST_F(MainRoad, GridsOpenScrolledToTheHourOfNow)
{
    Open();
    m_frame->resize(900, 712);
    Pump();
    // Returns the first shown row and how many whole 25 px rows fit below the 56 px header, or
    // (-1, 0) when the grid or its bar is missing.
    auto firstRow = [](CScheduleView* pane) {
        QWidget* grid = Grid(pane);
        auto* bar = grid ? grid->findChild<QScrollBar*>() : nullptr;
        return bar ? std::pair(bar->value(), (grid->height() - 56) / 25) : std::pair(-1, 0);
    };
    const int nineOClock = 18; // 0-based half-hour row
    ASSERT_NE(DayPane(), nullptr);
    auto [dayTop, dayRows] = firstRow(DayPane());
    // The grid is scrolled off midnight, and row 18 lies within the shown rows.
    EXPECT_GT(dayTop, 0);
    EXPECT_LE(dayTop, nineOClock);
    EXPECT_GT(dayTop + dayRows, nineOClock);

    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    Pump();
    auto* week = qobject_cast<CWeekView*>(m_frame->GetView(VIEW_WEEK));
    ASSERT_NE(week, nullptr);
    auto [weekTop, weekRows] = firstRow(week->GetScheduleView());
    EXPECT_GT(weekRows, 0);
    EXPECT_GT(weekTop, 0);
    EXPECT_LE(weekTop, nineOClock);
    EXPECT_GT(weekTop + weekRows, nineOClock);
}

// A double click on the half-shown row at the grid's bottom opens the
// in-place edit on shown rows: the grid scrolls that row into view.
TEST_F(MainRoad, InPlaceEditStaysOnShownRows)
{
    Open();
    CScheduleView* pane = DayPane();
    ASSERT_NE(pane, nullptr);
    QWidget* grid = Grid(pane);
    ASSERT_NE(grid, nullptr);
    // A window height that leaves a partly shown row at the grid's bottom.
    for (int extra = 0; extra < 25 && (grid->height() - 56) % 25 < 12; ++extra) {
        m_frame->resize(900, 712 + extra);
        Pump();
    }
    // The loop above grows the window by up to 24 px until the last row shows at least 12 of its
    // 25 px.
    ASSERT_GE((grid->height() - 56) % 25, 12);
    // 6 px above the grid's bottom lands on that partly shown row.
    DoubleClick(grid, QPoint(150, grid->height() - 6));
    auto* edit = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    const QRect shown = edit->geometry();
    // The editor must lie inside the rows area: below the 56 px header, at least 20 px tall and
    // ending at least 3 px above the grid's bottom.
    EXPECT_GE(shown.top(), 56);
    EXPECT_GE(shown.height(), 20);
    EXPECT_LE(shown.bottom(), grid->height() - 3);
    TypeKorean(QStringLiteral("회의"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Pump();
}

// A resize of the main window keeps the first shown hour of both grids
// (scrolled to 9 PM, a smaller window and the default size again).
TEST_F(MainRoad, ResizeKeepsTheFirstShownHourOfBothGrids)
{
    Open();
    m_frame->resize(900, 712);
    Pump();
    for (const int view : {VIEW_DAY, VIEW_WEEK}) {
        ASSERT_TRUE(m_frame->SwitchView(view));
        Pump();
        CScheduleView* pane = view == VIEW_DAY ? DayPane() : WeekPane();
        ASSERT_NE(pane, nullptr);
        pane->GetCtrl()->SetScrollPosition(42); // 21:00
        Pump();
        // Read back rather than assumed, since the grid may limit the position; it must still be
        // past row 30.
        const int nine = FirstRow(pane);
        ASSERT_GT(nine, 30) << view;
        for (const QSize size : {QSize(850, 480), QSize(900, 712), QSize(1100, 800), QSize(900, 712)}) {
            m_frame->resize(size);
            Pump();
            QWidget* grid = Grid(pane);
            const int max = grid->findChild<QScrollBar*>()->maximum();
            // After each resize the first row stays the same, unless the new scroll range is
            // shorter, in which case it sits at the range's end.
            EXPECT_EQ(FirstRow(pane), std::min(nine, max)) << view << " at " << size.width() << "x" << size.height();
        }
    }
}

// Deleting the last all-day item of an expanded strip returns the strip to
// its one-row height, and it stays there through clicks and view switches.
TEST_F(MainRoad, EmptiedAllDayStripCollapses)
{
    AddSchedule("창립 기념일", COleDateTime(2025, 10, 8, 0, 0, 0), COleDateTime(2025, 10, 8, 23, 59, 0), 1);
    Open();
    m_frame->resize(900, 712);
    Pump();
    QWidget* strip = DeleteTheOnlyAllDayItemFromTheExpandedStrip();
    ASSERT_NE(strip, nullptr);
    // 26 px is the strip's one-row height, and it must stay so after a grid click and a trip
    // through the week view.
    EXPECT_EQ(strip->height(), 26);
    CScheduleView* pane = DayPane();
    QWidget* grid = Grid(pane);
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, SlotPoint(grid, 20));
    Pump();
    EXPECT_EQ(strip->height(), 26);
    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    Pump();
    ASSERT_TRUE(m_frame->SwitchView(VIEW_DAY));
    Pump();
    EXPECT_EQ(FirstStrip(Grid(DayPane()))->height(), 26);
}

// The two looks above at the default size and colour scheme 11.
TEST_F(MainRoad, ResizeAndAllDayStripScreenshots)
{
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    AddSchedule("창립 기념일", COleDateTime(2025, 10, 8, 0, 0, 0), COleDateTime(2025, 10, 8, 23, 59, 0), 1);
    AddSchedule("저녁 약속", COleDateTime(2025, 10, 8, 21, 0, 0), COleDateTime(2025, 10, 8, 22, 30, 0), 0);
    AddSchedule("야간 배포", COleDateTime(2025, 10, 9, 21, 30, 0), COleDateTime(2025, 10, 9, 23, 0, 0), 0);
    Open();
    SendMessage(m_frame, UM_BGCOLOR_CHANGED, 11);
    m_frame->resize(900, 712);
    Pump();
    QWidget* strip = DeleteTheOnlyAllDayItemFromTheExpandedStrip();
    ASSERT_NE(strip, nullptr);
    // Shows the emptied strip with the grid scrolled one row down.
    DayPane()->GetCtrl()->SetScrollPosition(1);
    Pump();
    testsupport::SaveShot(m_frame, QStringLiteral("dayview-emptied-allday-strip"));

    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    Pump();
    // 21:00 is shown first at the small size, then at the default size.
    WeekPane()->GetCtrl()->SetScrollPosition(42);
    Pump();
    m_frame->resize(850, 480);
    Pump();
    testsupport::SaveShot(m_frame, QStringLiteral("weekview-9pm-at-850x480"));
    m_frame->resize(900, 712);
    Pump();
    testsupport::SaveShot(m_frame, QStringLiteral("weekview-9pm-at-900x712"));
}

TEST_F(MainRoad, ShowDayFromTheWeekViewBringsTheDayView)
{
    Open();
    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    Pump();
    CPlannerView* day = m_frame->GetView(VIEW_DAY);
    ASSERT_NE(day, nullptr);
    // The day travels as the date value's whole days in WPARAM. The day view must answer 1, bring
    // itself forward and show that day.
    EXPECT_EQ(SendMessage(day, UM_SHOW_DAY, WPARAM(qint64(COleDateTime(2025, 10, 10, 0, 0, 0).m_dt))), 1);
    Pump();
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_DAY);
    EXPECT_EQ(qobject_cast<CDayView*>(day)->GetShownDate(), COleDateTime(2025, 10, 10, 0, 0, 0));
}

TEST_F(MainRoad, Screenshots)
{
    // About eight appointments on Wednesday 2025-10-08: overlapping ones,
    // an all-day one, a piece of a multi-day one and a repeating one.
    {
        // The rows are written through a separate document that closes at the end of this block,
        // before Open.
        CTrellaneDoc doc(m_data, m_file);
        const COleDateTime noDate(1900, 1, 1, 0, 0, 0);
        const struct {
            const char* text;
            COleDateTime start, end;
            int allDay, repeat;
        } rows[] = {
            {"주간 회의", COleDateTime(2025, 10, 8, 9, 0, 0), COleDateTime(2025, 10, 8, 10, 30, 0), 0, 0},
            {"고객 통화", COleDateTime(2025, 10, 8, 9, 30, 0), COleDateTime(2025, 10, 8, 10, 0, 0), 0, 0},
            {"설계 검토", COleDateTime(2025, 10, 8, 10, 0, 0), COleDateTime(2025, 10, 8, 11, 30, 0), 0, 0},
            {"점심 약속", COleDateTime(2025, 10, 8, 12, 0, 0), COleDateTime(2025, 10, 8, 13, 0, 0), 0, 0},
            {"창립 기념일", COleDateTime(2025, 10, 8, 0, 0, 0), COleDateTime(2025, 10, 8, 23, 59, 0), 1, 0},
            {"출장", COleDateTime(2025, 10, 7, 14, 0, 0), COleDateTime(2025, 10, 9, 12, 0, 0), 0, 0},
            {"운동", COleDateTime(2025, 9, 1, 18, 0, 0), COleDateTime(2025, 9, 1, 19, 0, 0), 0, 2},
            {"보고서 마감", COleDateTime(2025, 10, 10, 15, 0, 0), COleDateTime(2025, 10, 10, 16, 0, 0), 0, 0},
        };
        for (const auto& r : rows) {
            CSchedule s;
            s.Content = QString::fromUtf8(r.text);
            s.StartTime = r.start;
            s.EndTime = r.end;
            s.Allday = r.allDay;
            s.Repeat = WORD(r.repeat);
            // The repeating row (Repeat 2) starts repeating on its own first day, and the others
            // use the no-date value.
            s.RepeatStartDate = r.repeat ? r.start : noDate;
            s.RepeatEndDate = noDate;
            ASSERT_EQ(doc.NewData(&s), 0);
        }
    }
    Open();
    CScheduleView* pane = DayPane();
    ASSERT_NE(pane, nullptr);
    // At least 7 entries are expected for the shown day; the row dated Oct 10 is not on it.
    EXPECT_GE(pane->EntryCount(), 7);
    QWidget* grid = Grid(pane);
    DoubleClick(grid, SlotPoint(grid, 30));
    TypeKorean(QStringLiteral("새 일정"));
    testsupport::SaveShot(m_frame, QStringLiteral("dayview-grid"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Pump();
    // ID_SCHEDULE_SWITCH toggles between grid and list, and it is sent again to return to the grid
    // before the week view.
    SendMessage(pane, WM_COMMAND, ID_SCHEDULE_SWITCH);
    Pump();
    EXPECT_FALSE(pane->IsGridShown());
    testsupport::SaveShot(m_frame, QStringLiteral("dayview-list"));
    SendMessage(pane, WM_COMMAND, ID_SCHEDULE_SWITCH);
    ASSERT_TRUE(m_frame->SwitchView(VIEW_WEEK));
    Pump();
    testsupport::SaveShot(m_frame, QStringLiteral("weekview"));
}

TEST(ScheduleCtrlRegistration, MissingOrStrayEntriesAreRegisteredOnce)
{
    // With the control's key removed, the first call registers it (S_OK) and a repeat finds it in
    // place (S_FALSE). A key pointing at another file is registered over once in the same way.
    const QString folder = QCoreApplication::applicationDirPath();
    CComponentRegistry registry;
    const QString key = CComponentRegistry::InprocServerKey(QLatin1String(CQdScheduleCtrl::kClassId));
    registry.Write({CComponentRegistry::RemoveTree(key)});
    EXPECT_EQ(CQdScheduleCtrl::RegisterIfNeeded(folder), S_OK);
    EXPECT_EQ(CQdScheduleCtrl::RegisterIfNeeded(folder), S_FALSE);
    registry.Write({CComponentRegistry::SetDefault(key, QStringLiteral("/elsewhere/libQDScheduleCtrl2.so"))});
    EXPECT_EQ(CQdScheduleCtrl::RegisterIfNeeded(folder), S_OK);
    EXPECT_EQ(CQdScheduleCtrl::RegisterIfNeeded(folder), S_FALSE);
}

} // namespace
