// The record view and today's records pane inside the real main window:
// going to a record's day, the keys the main window keeps, and the screens
// a user sees (written to TRELLANE_SHOTS).
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "PlogTestKit.h"
#include "data/AddressBook.h"
#include "dialogs/TaskPriorityWnd.h"
#include "data/MainTask.h"
#include "data/PlogFile.h"
#include "data/PrimaryTask.h"
#include "common/DateUtil.h"
#include "data/Schedule.h"
#include "platform/gui/ScreenList.h"
#include "platform/gui/WindowUtil.h"
#include "shell/AlarmMsgDlg.h"
#include "shell/TabButtonWnd.h"
#include "shell/TrellaneFrame.h"
#include "support/TestSupport.h"
#include "ui/CommonEditCtrl.h"
#include "ui/GXBodyWnd.h"
#include "ui/GXCell.h"
#include "ui/MenuTable.h"
#include "ui/GXSmartListCtrl.h"
#include "views/calendar/CalendarHooks.h"
#include "views/calendar/DayView.h"
#include "views/calendar/MonthView.h"
#include "views/calendar/TaskView.h"
#include "views/calendar/TodayPlogView.h"
#include "views/calendar/WeekView.h"
#include "views/planning/AddHistoryDlg.h"
#include "views/planning/AddressView.h"
#include "views/planning/AddressWnd.h"
#include "views/planning/GoalView.h"
#include "views/planning/ImageViewer.h"
#include "views/planning/MainTaskView.h"
#include "views/planning/PlogGroupListWnd.h"
#include "views/planning/PlogView.h"
#include "views/planning/PlogWnd.h"
#include "views/planning/QDSearchWnd.h"
#include "views/planning/UnifySearchView.h"
#include "views/planning/UnitfySearchListCtrl.h"
#include "views/planning/WeeklyVellicorView.h"

#include <QPlainTextEdit>

using namespace plogtest;

namespace {

// Three rounds of posting and processing, so events posted while earlier ones are handled, such as
// deferred layouts and view switches, are delivered before a test checks the widgets.
void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Each test runs on its own document with a single fake screen and its own shell hooks; the frame
// is created only when a test calls Open.
class PlogFrameTest : public PlogFixture
{
protected:
    void SetUp() override
    {
        PlogFixture::SetUp();
        // One 1920 x 1080 screen whose work area leaves 40 pixels at the bottom.
        m_screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
        CScreenList::Install(&m_screens);
        // The hooks are reset to defaults before these are set, so nothing an earlier test
        // installed remains.
        ShellHooks() = CShellHooks{};
        ShellHooks().trayAvailable = [] { return true; };
        // Every password check passes, so no prompt stops the frame.
        ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
        // Only the day view is installed here; tests that show other views install their creators
        // themselves.
        ShellHooks().viewCreators[VIEW_DAY] = [](QWidget* p) -> CPlannerView* { return new CDayView(p); };
        InstallCalendarHooks();
        InstallPlogHooks();
        // URLs are recorded instead of opened, so a test can check that nothing was handed to the
        // system.
        ShellHooks().openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
    }
    void TearDown() override
    {
        // The frame is deleted before the hooks and screens it may use are removed. When Open was
        // never called the pointer is null and deleting it does nothing.
        delete m_frame.data();
        ShellHooks() = CShellHooks{};
        CPlogFile::InstallOpener(nullptr);
        CScreenList::Install(nullptr);
        PlogFixture::TearDown();
    }
    // The frame is shown before it is resized and made active, and the day view gets its first
    // update explicitly when it exists.
    void Open()
    {
        m_frame = new CTrellaneFrame;
        m_frame->Create();
        m_frame->show();
        m_frame->resize(1180, 760);
        QApplication::setActiveWindow(m_frame);
        if (CPlannerView* day = m_frame->GetView(VIEW_DAY))
            day->OnInitialUpdate();
        Pump();
    }
    // Returns null when the record view cannot be switched to or is not a CPlogView; otherwise
    // returns its pane.
    CPlogWnd* ShowRecordView()
    {
        if (!m_frame->SwitchView(VIEW_PLOG))
            return nullptr;
        Pump();
        auto* view = dynamic_cast<CPlogView*>(m_frame->GetView(VIEW_PLOG));
        return view ? view->Pane() : nullptr;
    }
    CDayView* DayView() const { return qobject_cast<CDayView*>(m_frame->GetView(VIEW_DAY)); }
    struct ShotView
    {
        int view;
        const char* name;
    };
    // Each view in the colour scheme, saved as <prefix>-<name>-<scheme>.
    void ShootViews(const QList<ShotView>& views, const char* prefix, int scheme)
    {
        // The colour scheme's index travels in wParam.
        SendMessage(m_frame, UM_BGCOLOR_CHANGED, WPARAM(scheme));
        Pump();
        for (const ShotView& v : views) {
            // An ASSERT inside this helper ends only the helper, not the calling test.
            ASSERT_TRUE(m_frame->SwitchView(v.view)) << v.name;
            Pump();
            testsupport::SaveShot(m_frame, QStringLiteral("%1-%2-%3")
                                               .arg(QLatin1String(prefix), QLatin1String(v.name), QString::number(scheme)));
        }
    }
    // Attaches the files to a stored record, each by its path only.
    void Attach(const CPlog* plog, const QStringList& paths)
    {
        // FileOrder follows the list, so the first path takes the first slot. ModePathOnly stores
        // the path and not the file's bytes.
        for (int i = 0; i < paths.size(); ++i) {
            CPlogFile file;
            file.PlogGUID = plog->GetGUIDKey();
            ASSERT_EQ(file.AttachFile(paths[i], CPlogFile::ModePathOnly), 1) << paths[i].toStdString();
            file.FileOrder = i;
            ASSERT_EQ(StorePlogFileSlot(*m_doc, file, CPlogFile::ModePathOnly), 1);
        }
    }

    // The fake must outlive its installation, which TearDown undoes.
    CFakeScreenList m_screens;
    QPointer<CTrellaneFrame> m_frame;
    // Every URL given to openUrl, in order.
    QList<QUrl> opened;
};

} // namespace

TEST_F(PlogFrameTest, GoToDayShowsTheRecordsDayAndTheMainWindowKeepsItsKeys)
{
    AddPlog(QStringLiteral("업무"), QStringLiteral("a"), COleDateTime(2025, 10, 3, 9, 0, 0));
    Open();
    CPlogWnd* pane = ShowRecordView();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->Grid()->GetCellCount(), 1);
    // Selects the only record, so the keys below act on it.
    pane->Grid()->SelectCellAt(0, -1, true);

    // Keys typed in the grid: the main window's routing switches views with
    // Alt+number; Ctrl+X does not cut in the pane, Ctrl+C copies.
    pane->Grid()->setFocus();
    QTest::keyClick(pane->Grid(), Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X must leave the clipboard list empty; the Ctrl+C that follows adds the one record.
    EXPECT_EQ(m_doc->GetClipboardList().GetCount(), 0);
    QTest::keyClick(pane->Grid(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_doc->GetClipboardList().GetCount(), 1);
    // Alt+3 is typed in the grid but handled by the main window, which switches to view 3.
    QTest::keyClick(pane->Grid(), Qt::Key_3, Qt::AltModifier);
    Pump();
    EXPECT_EQ(m_frame->GetCurrentViewId(), 3);
    // Coming back gives the same pane, so the record and its selection survive the switch.
    ASSERT_EQ(ShowRecordView(), pane);

    // Go to day: the day tab selected, the day view shown on the record's day.
    SendMessage(pane, WM_COMMAND, ID_PLOG_GOTO_DAY, 0);
    Pump();
    // The day tab is tab 1.
    EXPECT_EQ(m_frame->GetTabButtonWnd()->GetSelected(), 1u);
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_DAY);
    ASSERT_NE(DayView(), nullptr);
    // The day view shows midnight of the record's day, its time dropped.
    EXPECT_EQ(DayView()->GetShownDate(), COleDateTime(2025, 10, 3, 0, 0, 0));
    auto* today = dynamic_cast<CTodayPlogView*>(DayView()->GetTodayPlogPane());
    ASSERT_NE(today, nullptr);
    ASSERT_EQ(today->List()->GetCellCount(), 1);
    // The day's records pane lists the record by its text in column 0.
    EXPECT_EQ(*today->List()->FindCell(0, 0)->GetItem()->GetString(0), QStringLiteral("a"));
}

// A found appointment leads to its day: the day tab is selected and the day
// view shows 2025-03-07 (day 45723).
TEST_F(PlogFrameTest, SearchGoToDayShowsTheFoundAppointmentsDay)
{
    CSchedule meeting;
    meeting.Content = QString::fromUtf8("분기 회의");
    meeting.StartTime = COleDateTime(2025, 3, 7, 14, 0, 0);
    meeting.EndTime = COleDateTime(2025, 3, 7, 15, 0, 0);
    meeting.RepeatStartDate = meeting.StartTime;
    // NewData returns 0 when the appointment is stored.
    ASSERT_EQ(m_doc->NewData(&meeting), 0);
    InstallSearchViewHooks();
    Open();
    ASSERT_TRUE(m_frame->SwitchView(VIEW_SEARCH));
    Pump();
    auto* view = dynamic_cast<CSearchView*>(m_frame->GetView(VIEW_SEARCH));
    ASSERT_NE(view, nullptr);
    CQDSearchWnd* pane = view->Pane();
    pane->KeywordEdit()->setText(QString::fromUtf8("회의"));
    // Return in the keyword box runs the search, which must find the one appointment.
    QTest::keyClick(pane->KeywordEdit(), Qt::Key_Return);
    Pump();
    ASSERT_EQ(pane->List()->GetRowCount(), 1);
    // "Day 이동" from the found row's context menu.
    const QRect row = pane->List()->visualRect(pane->List()->model()->index(0, 1));
    QTest::mouseClick(pane->List()->viewport(), Qt::RightButton, {}, row.center());
    ASSERT_EQ(pane->List()->GetHitRow(), 0);
    QMenu* menu = pane->List()->GetContextMenu();
    ASSERT_NE(menu, nullptr);
    QAction* goToDay = FindMenuCommand(menu, ID_SEARCH_GOTO_DAY);
    ASSERT_NE(goToDay, nullptr);
    goToDay->trigger();
    // Triggering an action does not close the menu, so it is closed here before the view switch is
    // checked.
    menu->close();
    Pump();
    EXPECT_EQ(m_frame->GetTabButtonWnd()->GetSelected(), 1u);
    EXPECT_EQ(m_frame->GetCurrentViewId(), VIEW_DAY);
    ASSERT_NE(DayView(), nullptr);
    EXPECT_EQ(DayView()->GetShownDate(), COleDateTime(2025, 3, 7, 0, 0, 0));
    // The integer part of m_dt is the day number; it must equal the whole value's day with no time
    // left.
    EXPECT_EQ(int(DayView()->GetShownDate().m_dt), 45723);
}

// The screens as a user meets them: the record view with six groups, a page
// of records and a record with four attachments (a JPEG, a BMP, a PDF and a
// file that has gone), the entry dialog on that record, the image window
// with the JPEG, and the day view with today's records.
TEST_F(PlogFrameTest, Screens)
{
    const QStringList groups = {QStringLiteral("업무"), QStringLiteral("개인"), QStringLiteral("여행"),
                                QStringLiteral("가족"), QStringLiteral("건강")};
    // The record groups are added before the records that use them.
    for (const QString& g : groups)
        AddGroup(g);
    // Fourteen records on consecutive September days, enough to fill more than one page of the
    // grid.
    for (int i = 0; i < 14; ++i)
        AddPlog(QStringLiteral("업무"), QStringLiteral("주간 회의 %1\n안건 정리와 일정 확인").arg(i + 1),
                COleDateTime(2025, 9, 1 + i, 9, 30, 0));
    AddPlog(QStringLiteral("개인"), QStringLiteral("책 반납"), COleDateTime(2025, 9, 20, 18, 0, 0));
    AddPlog(QStringLiteral("여행"), QStringLiteral("제주 숙소 예약"), COleDateTime(2025, 9, 21, 20, 0, 0));
    AddPlog(QStringLiteral("건강"), QStringLiteral("아침 달리기 5km"), COleDateTime(2025, 10, 8, 7, 0, 0));
    AddPlog(QStringLiteral("기타"), QStringLiteral("택배 수령"), COleDateTime(2025, 10, 8, 12, 0, 0));
    AddPlog(QStringLiteral("업무"), QStringLiteral("분기 보고서 초안 작성\n- 매출 요약\n- 다음 분기 계획"),
            COleDateTime(2025, 10, 8, 15, 0, 0));
    CPlog* withFiles = AddPlog(QStringLiteral("업무"), QStringLiteral("현장 사진과 자료"), COleDateTime(2025, 9, 30, 16, 0, 0));

    // A gradient: red runs from 40 to 239 across the width, green from 120 to 219 down, and blue
    // falls from 200 to 51 across.
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(40 + x * 200 / 640, 120 + y * 100 / 480, 200 - x * 150 / 640));
    QImage chart(300, 200, QImage::Format_RGB888);
    chart.fill(Qt::white);
    // Five red bars of height 30, 60 up to 150, each 40 pixels wide at a 55 pixel pitch; the last
    // runs from x 240 to 279, inside the 300 wide chart.
    for (int bar = 0; bar < 5; ++bar)
        for (int y = 200 - 30 * (bar + 1); y < 200; ++y)
            for (int x = 20 + bar * 55; x < 60 + bar * 55; ++x)
                chart.setPixel(x, y, qRgb(200, 60 + bar * 30, 40));
    ASSERT_TRUE(Write(Path(QStringLiteral("site.jpg")), PictureBytes(photo, "JPEG")));
    ASSERT_TRUE(Write(Path(QStringLiteral("chart.bmp")), PictureBytes(chart, "BMP")));
    ASSERT_TRUE(Write(Path(QStringLiteral("report.pdf")), QByteArray("%PDF-1.4\n%%EOF\n")));
    ASSERT_TRUE(Write(Path(QStringLiteral("notes.txt")), QByteArray("gone soon")));
    Attach(withFiles, {Path(QStringLiteral("site.jpg")), Path(QStringLiteral("chart.bmp")),
                       Path(QStringLiteral("report.pdf")), Path(QStringLiteral("notes.txt"))});
    // The text file is removed after attaching, so its slot points at a file that is gone.
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("notes.txt"))));

    Open();
    CPlogWnd* pane = ShowRecordView();
    ASSERT_NE(pane, nullptr);
    CPlogGroup work;
    work.Content = QStringLiteral("업무");
    pane->Groups()->SelectGroup(work);
    Pump();
    int row = -1;
    // Looks for the record with files page by page, stepping one page forward with UM_GX_PAGESTEP
    // until the row is found or the pages run out.
    for (int page = 0; page < pane->GetPageCount() && row < 0; ++page) {
        int r = 0;
        // r counts the cells on the current page, and the scan stops at the first match.
        for (GXPOSITION pos = pane->Grid()->GetFirstCellPosition(); pos && row < 0; ++r) {
            GXCell* c = pane->Grid()->GetNextCell(pos);
            if (c->GetItem() && *c->GetItem()->GetString(0) == withFiles->Content)
                row = r;
        }
        if (row < 0)
            SendMessage(pane, UM_GX_PAGESTEP, 1, 0);
    }
    ASSERT_GE(row, 0) << pane->GetPageCount() << " " << pane->Grid()->GetCellCount() << " "
                      << pane->Groups()->GetSelectedGroupName().toStdString();
    // The selection is cleared first, so only the found row is selected.
    pane->Grid()->SelectCellAt(-1, -1, false);
    pane->Grid()->SelectCellAt(row, -1, true);
    Pump();
    // The text box shows the selected record's content.
    ASSERT_EQ(pane->TextBox()->toPlainText(), withFiles->Content);
    testsupport::SaveShot(m_frame, QStringLiteral("plog-frame-record-view"));

    // The entry dialog on that record.
    bool shot = false;
    // The check runs from a 5 ms timer, since the key click returns only once the dialog is gone.
    // The timer saves the visible dialog and rejects it, so the click can return.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* dlg = qobject_cast<CAddHistoryDlg*>(w); dlg && dlg->isVisible()) {
                poll.stop();
                Pump();
                testsupport::SaveShot(dlg, QStringLiteral("plog-frame-entry-dialog"));
                shot = true;
                dlg->reject();
            }
        }
    });
    poll.start();
    pane->Grid()->setFocus();
    QTest::keyClick(pane->Grid(), Qt::Key_Return);
    poll.stop();
    EXPECT_TRUE(shot);

    // The image window on the JPEG, opened from its thumbnail.
    CImageViewer* first = nullptr;
    // The thumbnail at position 0 is the first attached file, the JPEG.
    for (CImageViewer* thumb : pane->Slots().Thumbs())
        if (pane->Slots().Position(pane->Slots().SlotOfThumb(thumb)) == 0)
            first = thumb;
    ASSERT_NE(first, nullptr);
    // A double-click on the thumbnail opens the image window.
    QTest::mouseDClick(first, Qt::LeftButton);
    Pump();
    auto* window = qobject_cast<CImgViewer*>(pane->Slots().ImageWindow().data());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->GetShownFile(), nullptr);
    EXPECT_EQ(window->GetShownFile()->FileName, QStringLiteral("site.jpg"));
    testsupport::SaveShot(window, QStringLiteral("plog-frame-image-window"));
    // The picture was shown in the program's own window and no URL was handed to the system.
    EXPECT_TRUE(opened.isEmpty());
    window->close();

    // The day view of today with its records pane.
    ASSERT_TRUE(m_frame->SwitchView(VIEW_DAY));
    Pump();
    auto* today = dynamic_cast<CTodayPlogView*>(DayView()->GetTodayPlogPane());
    ASSERT_NE(today, nullptr);
    // Three rows are expected in the day view's records pane.
    EXPECT_EQ(today->List()->GetCellCount(), 3);
    testsupport::SaveShot(m_frame, QStringLiteral("plog-frame-day-view"));
}

// For a person to look at: the views a new user meets, in the main window at
// its default size (900 x 712), in the colour schemes 0, 11 and 22.
TEST_F(PlogFrameTest, ViewsAtTheDefaultSizeInThreeSchemes)
{
    // These shots are only for a person to look at, so the test runs only when TRELLANE_SHOTS is
    // set.
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    ShellHooks().viewCreators[VIEW_WEEK] = [](QWidget* p) -> CPlannerView* { return new CWeekView(p); };
    ShellHooks().viewCreators[VIEW_MONTH] = [](QWidget* p) -> CPlannerView* { return new CMonthView(p); };
    ShellHooks().viewCreators[VIEW_GOAL] = [](QWidget* p) -> CPlannerView* { return new CGoalView(p); };
    ShellHooks().viewCreators[VIEW_WEEKLY_VELLICOR] = [](QWidget* p) -> CPlannerView* {
        return new CWeeklyVellicorView(p);
    };
    InstallAddressViewHooks();
    const COleDateTime today = COleDateTime::GetCurrentTime();
    const COleDateTime day(today.GetYear(), today.GetMonth(), today.GetDay(), 0, 0, 0);
    CPlog* withFiles = AddPlog(QStringLiteral("업무"), QStringLiteral("현장 사진과 회의 자료 정리"),
                               AddDays(day, 0) + COleDateTimeSpan(0, 9, 0, 0));
    // The attached file holds one byte, not a decodable JPEG.
    ASSERT_TRUE(Write(Path(QStringLiteral("site.jpg")), QByteArray("x")));
    CPlogFile file;
    file.PlogGUID = withFiles->GetGUIDKey();
    ASSERT_EQ(file.AttachFile(Path(QStringLiteral("site.jpg")), CPlogFile::ModePathOnly), 1);
    ASSERT_EQ(StorePlogFileSlot(*m_doc, file, CPlogFile::ModePathOnly), 1);
    const struct {
        const char* text;
        int hour, endHour, endMinute;
    } entries[] = {{"16시 회의", 16, 17, 0}, {"11시 점심", 11, 12, 0}, {"하루 종일", 0, 23, 59},
                   {"9시 보고", 9, 10, 0},   {"14시 통화", 14, 15, 0}, {"18시 운동", 18, 19, 0}};
    for (const auto& e : entries) {
        CSchedule s;
        s.Content = QString::fromUtf8(e.text);
        s.StartTime = day + COleDateTimeSpan(0, e.hour, 0, 0);
        s.EndTime = day + COleDateTimeSpan(0, e.endHour, e.endMinute, 0);
        // Only the entry starting at hour 0 is all-day.
        s.Allday = e.hour == 0 ? 1 : 0;
        ASSERT_EQ(m_doc->NewData(&s), 0);
    }
    const char* const cards[][4] = {{"김민준", "minjun@example.kr", "010-1234-5678", "가족"},
                                    {"이서연", "seoyeon@example.kr", "010-2345-6789", "친구"},
                                    {"박지호", "jiho.park@example.com", "010-3456-7890", "회사"}};
    for (const auto& c : cards) {
        CAddressBook card;
        card.Name = QString::fromUtf8(c[0]);
        card.Email = QString::fromUtf8(c[1]);
        card.MobilePhone = QString::fromUtf8(c[2]);
        card.Group.Content = QString::fromUtf8(c[3]);
        ASSERT_EQ(m_doc->NewData(&card), 0);
    }
    Open();
    // The default size is set after Open, which resized the frame to 1180 x 760.
    m_frame->resize(900, 712);
    Pump();
    const QList<ShotView> views = {{VIEW_DAY, "day"},   {VIEW_WEEK, "week"}, {VIEW_MONTH, "month"},
                                   {VIEW_WEEKLY_VELLICOR, "weekly"}, {VIEW_GOAL, "goals"}, {VIEW_PLOG, "records"},
                                   {VIEW_ADDRESS, "address"}};
    // Seven views in three schemes make 21 shots.
    for (int scheme : {0, 11, 22})
        ShootViews(views, "look", scheme);
}

// For a person to look at (TRELLANE_SHOTS), at 900 x 712 in three schemes:
// long subjects in the day, week, weekly-plan and main-task grids, a record
// with an attachment beside the same text without one, and the task pop-ups
// and an alarm drawn over the window they belong to.
TEST_F(PlogFrameTest, SubjectsRecordsAndPopupsInThreeSchemes)
{
    if (qEnvironmentVariableIsEmpty("TRELLANE_SHOTS"))
        GTEST_SKIP() << "TRELLANE_SHOTS not set";
    ShellHooks().viewCreators[VIEW_WEEK] = [](QWidget* p) -> CPlannerView* { return new CWeekView(p); };
    ShellHooks().viewCreators[VIEW_WEEKLY_VELLICOR] = [](QWidget* p) -> CPlannerView* {
        return new CWeeklyVellicorView(p);
    };
    ShellHooks().viewCreators[VIEW_MAIN_TASK] = [](QWidget* p) -> CPlannerView* { return new CMainTaskView(p); };
    // The priority pop-ups come from this factory. The scope guard removes it on every return,
    // ASSERT failures included.
    CTaskPriorityPopupFactory priorityPopups;
    IGXPriorityPopupFactory::Install(&priorityPopups);
    const auto uninstall = qScopeGuard([] { IGXPriorityPopupFactory::Install(nullptr); });
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const COleDateTime day(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    const QString text = QStringLiteral("오늘의 기록 첨부 테스트 Daily record with attachments");
    // The same text twice an hour apart, the first with a PDF attached, so the two rows can be
    // compared.
    CPlog* attached = AddPlog(QStringLiteral("기타"), text, day + COleDateTimeSpan(0, 9, 0, 0));
    AddPlog(QStringLiteral("기타"), text, day + COleDateTimeSpan(0, 10, 0, 0));
    ASSERT_TRUE(Write(Path(QStringLiteral("notes.pdf")), QByteArray("%PDF-1.4\n%%EOF\n")));
    Attach(attached, {Path(QStringLiteral("notes.pdf"))});
    const struct {
        const char* text;
        int hour, minute, endHour, endMinute;
    } entries[] = {{"주간 보고 Weekly report", 9, 0, 9, 30},
                   {"Shopping list for the weekend", 11, 0, 12, 30},
                   {"하루 종일 워크숍 Team workshop", 0, 0, 23, 59}};
    for (const auto& e : entries) {
        CSchedule s;
        s.Content = QString::fromUtf8(e.text);
        s.StartTime = day + COleDateTimeSpan(0, e.hour, e.minute, 0);
        s.EndTime = day + COleDateTimeSpan(0, e.endHour, e.endMinute, 0);
        // All-day only when an entry runs from hour 0 to 23.
        s.Allday = e.hour == 0 && e.endHour == 23 ? 1 : 0;
        ASSERT_EQ(m_doc->NewData(&s), 0);
    }
    CPrimaryTask task;
    task.Content = QStringLiteral("장보기 Shopping for the week");
    task.TaskDate = day;
    task.Status = 6;
    task.Priority = 3;
    task.RepeatStartDate = task.RepeatEndDate = task.DelayTime = COleDateTime(1900, 1, 1, 0, 0, 0);
    ASSERT_EQ(m_doc->NewData(&task), 0);
    for (const char* main : {"주간 업무 보고서 작성 Quarterly report draft", "Shopping 목록 정리"}) {
        CMainTask m;
        m.Content = QString::fromUtf8(main);
        m.SetCreateTime(day);
        m.SetModifyTime(day);
        ASSERT_EQ(m_doc->NewData(&m), 0);
    }
    Open();
    m_frame->resize(900, 712);
    Pump();
    // The window with every visible pop-up of the program drawn at its place.
    auto withPopups = [this](const QList<QWidget*>& popups) {
        QImage image = m_frame->grab().toImage();
        QPainter painter(&image);
        for (QWidget* popup : popups)
            if (popup && popup->isVisible())
                painter.drawPixmap(m_frame->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        return image;
    };
    const QList<ShotView> views = {
        {VIEW_DAY, "day"}, {VIEW_WEEK, "week"}, {VIEW_WEEKLY_VELLICOR, "weekly"}, {VIEW_MAIN_TASK, "maintask"}};
    for (int scheme : {0, 11, 22}) {
        ShootViews(views, "subjects", scheme);
        // The day view's task pop-ups over their cell, then an alarm.
        ASSERT_TRUE(m_frame->SwitchView(VIEW_DAY));
        Pump();
        auto* tasks = dynamic_cast<CTaskView*>(DayView()->GetTaskPane());
        ASSERT_NE(tasks, nullptr);
        CGXSmartListCtrl* list = tasks->GetList();
        ASSERT_GT(list->GetCellCount(), 0);
        const QRect row = list->GetBody()->RowRect(0);
        // Column 0 opens the status pop-up and column 1 the priority pop-up. Each is clicked at
        // the middle of its column on the first row; the scroll position is taken off RowRect's y
        // to reach the viewport point.
        for (int column : {0, 1}) {
            const int x = list->GetColumnLeft(column) + list->GetColumn(column)->width / 2;
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, row.center().y() - list->GetScrollPos()));
            Pump();
            QList<QWidget*> popups;
            // The pop-ups are the visible top-level tool windows other than the frame.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != m_frame && w->isVisible() && w->windowType() == Qt::Tool)
                    popups << w;
            EXPECT_FALSE(popups.isEmpty()) << column;
            testsupport::SaveShot(withPopups(popups),
                                  QStringLiteral("popup-%1-%2").arg(column ? "priority" : "status").arg(scheme));
            // Each pop-up is hidden before the next column is clicked, so the next shot shows only
            // its own.
            for (QWidget* w : popups)
                w->hide();
        }
        QPointer<CAlarmMsgDlg> alarm = CAlarmMsgDlg::ShowAlarm(QStringLiteral("주간 보고 Weekly report\n09:00"));
        ASSERT_TRUE(alarm);
        EXPECT_EQ(alarm->windowType(), Qt::Tool);
        // The alarm is placed 20 pixels in from the frame's bottom-right corner.
        alarm->move(m_frame->mapToGlobal(QPoint(m_frame->width() - alarm->width() - 20, m_frame->height() - alarm->height() - 20)));
        Pump();
        testsupport::SaveShot(withPopups({alarm.data()}), QStringLiteral("popup-alarm-%1").arg(scheme));
        // The alarm is deleted so each scheme shows a new one. If it is already gone the pointer
        // is null and nothing is deleted.
        delete alarm.data();
    }
}

// At the window's smallest size a record with attachments keeps its parts
// apart: the date, the text box (three lines at least), the thumbnails, the
// grid and the pager strip overlap nothing.
TEST_F(PlogFrameTest, RecordViewAtTheSmallestWindowOverlapsNothing)
{
    const CPlog* withFiles = AddPlog(QStringLiteral("업무"), QStringLiteral("현장 사진과 회의 자료 정리\n둘째 줄\n셋째 줄"),
                                     COleDateTime(2025, 9, 30, 16, 0, 0));
    // Five more records, so the grid has rows besides the record with files.
    for (int i = 0; i < 5; ++i)
        AddPlog(QStringLiteral("업무"), QStringLiteral("주간 회의 %1").arg(i + 1), COleDateTime(2025, 9, 1 + i, 9, 0, 0));
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(qRgb(60, 140, 200));
    ASSERT_TRUE(Write(Path(QStringLiteral("site.jpg")), PictureBytes(photo, "JPEG")));
    ASSERT_TRUE(Write(Path(QStringLiteral("report.pdf")), QByteArray("%PDF-1.4\n%%EOF\n")));
    Attach(withFiles, {Path(QStringLiteral("site.jpg")), Path(QStringLiteral("report.pdf"))});
    Open();
    // 850 x 480 is the smallest window, and 900 x 712 the default, checked the same way.
    for (const QSize size : {QSize(850, 480), QSize(900, 712)}) {
        m_frame->resize(size);
        Pump();
        CPlogWnd* pane = ShowRecordView();
        ASSERT_NE(pane, nullptr);
        int row = -1;
        int r = 0;
        // Scans every cell on the page; a later match would replace an earlier one.
        for (GXPOSITION pos = pane->Grid()->GetFirstCellPosition(); pos; ++r) {
            GXCell* c = pane->Grid()->GetNextCell(pos);
            if (c->GetItem() && *c->GetItem()->GetString(0) == withFiles->Content)
                row = r;
        }
        ASSERT_GE(row, 0);
        pane->Grid()->SelectCellAt(-1, -1, false);
        pane->Grid()->SelectCellAt(row, -1, true);
        Pump();
        ASSERT_EQ(pane->Slots().Thumbs().size(), 2u);
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " pane " << pane->height());
        const QRect date = pane->DateBox()->geometry();
        const QRect text = pane->TextBox()->geometry();
        const QRect grid = pane->Grid()->geometry();
        EXPECT_LE(date.bottom(), text.top());
        const QFontMetrics metrics(pane->TextBox()->font());
        // The text box's viewport must show at least three full lines in its own font.
        EXPECT_GE(pane->TextBox()->viewport()->height(), 3 * metrics.lineSpacing());
        for (CImageViewer* thumb : pane->Slots().Thumbs()) {
            ASSERT_TRUE(thumb->isVisible());
            const QRect t = thumb->geometry();
            EXPECT_FALSE(t.intersects(date) || t.intersects(text) || t.intersects(grid));
            // A thumbnail must also end inside the pane's right edge.
            EXPECT_LE(t.right(), pane->width() - 1);
        }
        // At least 22 pixels stay free under the grid for the pager strip.
        EXPECT_LE(grid.bottom(), pane->height() - 22);
        // The grid shows at least its header and one whole row.
        EXPECT_GE(grid.height(), pane->Grid()->GetHeaderHeight() + pane->Grid()->GetRowHeight());
        if (size.width() == 850)
            for (int scheme : {0, 11, 22}) {
                SendMessage(m_frame, UM_BGCOLOR_CHANGED, WPARAM(scheme));
                Pump();
                testsupport::SaveShot(m_frame, QStringLiteral("records-850x480-%1").arg(scheme));
            }
    }
}

// The address book's first open through the frame, which sets a view up
// while it is still hidden: the first page holds the rows that fit (no card
// waits below the visible rows for the next poll), and the columns share
// the width.
TEST_F(PlogFrameTest, TheAddressBookFirstOpenShowsAWholePageAndSharedColumns)
{
    InstallAddressViewHooks();
    for (int i = 0; i < 40; ++i) {
        CAddressBook card;
        // Names are numbered with two digits, 00 to 39, so the text sorts and compares as written.
        card.Name = QStringLiteral("이름%1").arg(i, 2, 10, QLatin1Char('0'));
        card.Group.Content = QStringLiteral("기타");
        ASSERT_EQ(m_doc->NewData(&card), 0);
    }
    Open();
    m_frame->resize(900, 712);
    Pump();
    ASSERT_TRUE(m_frame->SwitchView(VIEW_ADDRESS));
    Pump();
    auto* view = dynamic_cast<CAddressView*>(m_frame->GetView(VIEW_ADDRESS));
    ASSERT_NE(view, nullptr);
    CUnitfySearchListCtrl* list = view->Pane()->List();
    // The rows of 25 pixels that fit the viewport; 40 cards are more than a page.
    const int fit = list->viewport()->height() / 25;
    ASSERT_GT(fit, 5);
    EXPECT_EQ(list->ClientHeight(), list->viewport()->height());
    // The first page holds exactly the rows that fit, and nothing is left to scroll to.
    ASSERT_EQ(list->GetRowCount(), fit);
    EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
    // The first page holds the first cards, shown in the reverse of their
    // read order: the first card is on the page's last row, in view.
    EXPECT_EQ(list->CellText(0, 0), QStringLiteral("이름%1").arg(fit - 1, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(list->CellText(fit - 1, 0), QStringLiteral("이름00"));
    const int columns = list->model()->columnCount();
    ASSERT_EQ(columns, 5);
    int total = 0;
    for (int i = 0; i < columns; ++i) {
        // The five columns share the viewport's width: each is within 2 pixels of a fifth, and
        // their sum within 5 pixels of the whole.
        EXPECT_NEAR(list->columnWidth(i), list->viewport()->width() / columns, 2) << i;
        total += list->columnWidth(i);
    }
    EXPECT_NEAR(total, list->viewport()->width(), columns);
}
