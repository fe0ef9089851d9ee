/*
 * Tests the month calendar, the date-time picker and the date header against a fake clock fixed at
 * 15 October 2025 and a replaceable document-services object that answers which days are off. The
 * calendar fills 42 cells from a Sunday and colours each cell by weekday, day off, today,
 * selection and week mode. A click on an other-month day is either ignored or moves the calendar
 * and reports UM_SET_VIEW_DATE to the owner. The picker tests cover its range, floating-mode
 * change reports, typing into one field, and giving back focus on Escape or Enter.
 */
#include <QLineEdit>
#include <QPointer>

#include <gtest/gtest.h>

#include "FakeDocServices.h"
#include "UiTestSupport.h"
#include "common/DateUtil.h"
#include "platform/FakeClock.h"
#include "ui/DatePickerFormat.h"
#include "ui/QDCalendarWnd.h"
#include "ui/QDDateTimeCtrl.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "data/HolidayTable.h"
#include "support/TestSupport.h"

namespace {

// Each test gets a calendar on a 200 by 200 owner that records messages. The clock is installed
// first, so the calendar's today is 15 October 2025.
class Calendar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClock::Install(&clock);
        owner.resize(200, 200);
        calendar = new CQDCalendarWnd(&owner);
        calendar->Create(CQDCalendarWnd::WS_VISIBLE_STYLE, 0, 0, 161, 138, &owner, 10033);
    }
    void TearDown() override
    {
        // Teardown reverses SetUp: the calendar is deleted before the clock is uninstalled.
        delete calendar;
        CClock::Install(nullptr);
    }
    // Matches on day and month only; within the six weeks shown, each such pair occurs at most
    // once. Returns null when the day is not on the grid.
    const CQDCell* CellOf(int day, int month)
    {
        for (int i = 0; i < calendar->GetCellCount(); ++i) {
            const CQDCell* cell = calendar->GetCell(i);
            if (cell->m_date.GetDay() == day && cell->m_date.GetMonth() == month)
                return cell;
        }
        return nullptr;
    }
    QRgb Background(const CQDCell* cell)
    {
        // Samples the painted pixel just inside the cell's top-left corner, so the drawn fill can
        // be compared with the stored m_bkColor.
        return calendar->grab().toImage().pixel(cell->m_rect.left() + 1, cell->m_rect.top() + 1);
    }

    CFakeClock clock{COleDateTime(2025, 10, 15, 9, 0, 0)};
    uitest::CRecordingWidget owner;
    CQDCalendarWnd* calendar = nullptr;
};

TEST_F(Calendar, FirstCellIsTheSundayOnOrBeforeTheFirst)
{
    struct Case
    {
        int year, month;
        int firstYear, firstMonth, firstDay;
    };
    // 1 June 2025 is a Sunday and starts its own grid. 1 October 2025 is a Wednesday, so its grid
    // starts three days earlier on 28 September. 1 March 1800 is a Saturday, so its grid pulls in
    // six days of February.
    const Case cases[] = {{2025, 6, 2025, 6, 1}, {2025, 10, 2025, 9, 28}, {1800, 3, 1800, 2, 23},
                          {2440, 12, 2440, 11, 25}};
    CFakeDocServices services; // no days off at all
    for (const Case& c : cases) {
        calendar->SelectDate(COleDateTime(c.year, c.month, 10, 0, 0, 0));
        // Six rows of seven days.
        ASSERT_EQ(calendar->GetCellCount(), 42);
        // Sundays and Saturdays are marked in any year the spin reaches.
        EXPECT_EQ(calendar->GetCell(14)->m_textColor, QColor(249, 168, 64)) << c.year;
        EXPECT_EQ(calendar->GetCell(20)->m_textColor, QColor(150, 150, 255)) << c.year;
        EXPECT_EQ(calendar->GetCell(16)->m_textColor, QColor(165, 152, 137)) << c.year;
        const COleDateTime first = calendar->GetCell(0)->m_date;
        EXPECT_EQ(first.GetYear(), c.firstYear);
        EXPECT_EQ(first.GetMonth(), c.firstMonth);
        EXPECT_EQ(first.GetDay(), c.firstDay);
        // COleDateTime numbers Sunday as 1.
        EXPECT_EQ(first.GetDayOfWeek(), 1);
        // The last cell is 41 days after the first, so all 42 cells are consecutive days.
        EXPECT_EQ(DaysBetween(first, calendar->GetCell(41)->m_date), 41);
        calendar->grab(); // paints without failing, far from the lunar table
    }
}

TEST_F(Calendar, CellColours)
{
    CFakeDocServices services;
    // The fake's set of days off is keyed by DayNumber. 3 October 2025 is a Friday, so its orange
    // comes from the services and not from the weekday.
    services.daysOff.insert(DayNumber(COleDateTime(2025, 10, 3, 0, 0, 0)));
    calendar->SelectDate(COleDateTime(2025, 10, 20, 0, 0, 0));
    struct Case
    {
        int day, month;
        QColor text, background;
    };
    // Other-month days are grey even when they fall on a Sunday, so month membership wins over the
    // weekend colour. Today and the selected day switch to white text on a filled background.
    const Case cases[] = {
        {3, 10, QColor(249, 168, 64), Qt::white},   // day off from the services
        {12, 10, QColor(249, 168, 64), Qt::white},  // Sunday
        {11, 10, QColor(150, 150, 255), Qt::white}, // Saturday
        {14, 10, QColor(165, 152, 137), Qt::white}, // ordinary
        {15, 10, Qt::white, QColor(193, 193, 255)}, // today
        {20, 10, Qt::white, QColor(110, 100, 170)}, // selected
        {1, 11, QColor(200, 200, 200), Qt::white},  // next month
        {28, 9, QColor(200, 200, 200), Qt::white},  // previous month (a Sunday)
    };
    for (const Case& c : cases) {
        const CQDCell* cell = CellOf(c.day, c.month);
        ASSERT_TRUE(cell) << c.day;
        EXPECT_EQ(cell->m_textColor, c.text) << c.month << "/" << c.day;
        EXPECT_EQ(cell->m_bkColor, c.background) << c.month << "/" << c.day;
        // The stored colour and the painted pixel must agree.
        EXPECT_EQ(Background(cell), c.background.rgb()) << c.month << "/" << c.day;
    }

    // Week mode: the selected week instead of today.
    calendar->SetWeekMode(1);
    // In week mode, selecting 1 October marks its whole week, Sunday 28 September to Saturday 4
    // October, in the colour today had. The picked day keeps the selected fill, and 15 October
    // loses its highlight.
    calendar->SelectDate(COleDateTime(2025, 10, 1, 0, 0, 0));
    EXPECT_EQ(CellOf(28, 9)->m_bkColor, QColor(193, 193, 255));
    EXPECT_EQ(CellOf(28, 9)->m_textColor, QColor(Qt::white));
    EXPECT_EQ(CellOf(4, 10)->m_bkColor, QColor(193, 193, 255));
    EXPECT_EQ(CellOf(1, 10)->m_bkColor, QColor(110, 100, 170));
    EXPECT_EQ(CellOf(15, 10)->m_bkColor, QColor(Qt::white));
    EXPECT_EQ(CellOf(1, 11)->m_textColor, QColor(200, 200, 200));
    EXPECT_EQ(Background(CellOf(4, 10)), QColor(193, 193, 255).rgb());
}

TEST_F(Calendar, ClickingOtherMonthsFollowsTheMode)
{
    owner.show();
    calendar->SelectDate(COleDateTime(2025, 10, 15, 0, 0, 0));
    // The grid starts on 28 September, so 8 November is 41 days later and falls in the last cell
    // of the sixth row.
    const CQDCell* next = CellOf(8, 11); // last row
    ASSERT_TRUE(next);
    ASSERT_GE(next->m_index, 35);
    const QPoint at = next->m_rect.center();

    // In mode 0 the click is ignored: no message is sent and the month stays October.
    calendar->SetOtherMonthsMode(0);
    QTest::mouseClick(calendar, Qt::LeftButton, {}, at);
    EXPECT_TRUE(owner.messages.isEmpty());
    EXPECT_EQ(calendar->GetDate().GetMonth(), 10);

    // In mode 1 the calendar moves to November and sends UM_SET_VIEW_DATE with the picked day's
    // number in wParam and zero in lParam. Week mode then highlights Sunday 2 to Saturday 8
    // November.
    calendar->SetOtherMonthsMode(1);
    calendar->SetWeekMode(1);
    QTest::mouseClick(calendar, Qt::LeftButton, {}, at);
    ASSERT_EQ(owner.messages.size(), 1);
    EXPECT_EQ(owner.messages[0].msg, UINT(UM_SET_VIEW_DATE));
    EXPECT_EQ(int(owner.messages[0].wParam), DayNumber(COleDateTime(2025, 11, 8, 0, 0, 0)));
    EXPECT_EQ(owner.messages[0].lParam, 0);
    EXPECT_EQ(calendar->GetDate().GetMonth(), 11);
    EXPECT_EQ(CellOf(2, 11)->m_bkColor, QColor(193, 193, 255)); // the picked day's week

    // A day of the shown month.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, CellOf(20, 11)->m_rect.center());
    // The click on 20 November, now a day of the shown month, is reported too, as the second
    // message.
    ASSERT_EQ(owner.messages.size(), 2);
    EXPECT_EQ(int(owner.messages[1].wParam), DayNumber(COleDateTime(2025, 11, 20, 0, 0, 0)));
    owner.hide();
}

TEST(DateTimeCtrl, RangeHoldsTheUnsetDate)
{
    CQDDateTimeCtrl picker;
    // The range runs from the start of 1900 to the last second of 2440, and both ends come back
    // unchanged through SetTime and GetTime.
    EXPECT_EQ(picker.minimumDateTime(), QDateTime(QDate(1900, 1, 1), QTime(0, 0, 0)));
    EXPECT_EQ(picker.maximumDateTime(), QDateTime(QDate(2440, 12, 31), QTime(23, 59, 59)));
    picker.SetTime(COleDateTime(1900, 1, 1, 0, 0, 0));
    EXPECT_EQ(picker.GetTime(), COleDateTime(1900, 1, 1, 0, 0, 0));
    picker.SetTime(COleDateTime(2440, 12, 31, 23, 59, 59));
    EXPECT_EQ(picker.GetTime(), COleDateTime(2440, 12, 31, 23, 59, 59));
}

TEST(DateTimeCtrl, FloatingReportsUserChangesOnly)
{
    // Each pass builds a fresh owner, so messages recorded in one mode cannot count toward the
    // other.
    for (const BOOL floating : {TRUE, FALSE}) {
        uitest::CRecordingWidget owner;
        owner.resize(300, 100);
        auto* picker = new CQDDateTimeCtrl(&owner);
        picker->setDisplayFormat("yyyy-MM-dd");
        picker->SetNotify(floating);
        // SetCellTime stores the coordinates 3 and 2 that come back as wParam and lParam, and it
        // sends nothing by itself.
        picker->SetCellTime(3, 2, COleDateTime(2025, 10, 15, 0, 0, 0));
        EXPECT_TRUE(owner.messages.isEmpty());
        // Keys go to the focused widget, so the owner is shown and activated before the picker
        // takes focus.
        ASSERT_TRUE(uitest::ShowActive(&owner));
        picker->setFocus();
        picker->setCurrentSection(QDateTimeEdit::YearSection);
        QTest::keyClick(picker, Qt::Key_Up); // the year section steps
        EXPECT_EQ(picker->GetTime().GetYear(), 2026);
        const auto changed = owner.Of(UM_DATETIME_CHANGED);
        if (floating) {
            ASSERT_EQ(changed.size(), 1);
            EXPECT_EQ(changed[0].wParam, WPARAM(3));
            EXPECT_EQ(changed[0].lParam, LPARAM(2));
        } else {
            EXPECT_TRUE(changed.isEmpty());
        }
    }
}

// Typed digits replace the field that was clicked, or the first field after
// Tab, in the program's date and time formats.
TEST(DateTimeCtrl, TypedDigitsReplaceTheClickedField)
{
    struct Case
    {
        BOOL timeOnly;
        const char* field; // the clicked field's text, first occurrence
        const char* typed;
        const char* shown;
    };
    // The start time 14:05 on 7 March 2025 shows as "오후 02:05" in time-only mode and as "2025년 03월
    // 07일" otherwise. Typing two digits into the clicked minute, hour, day or month, or four into
    // the year, replaces only that field.
    const Case cases[] = {
        {TRUE, "05", "30", "오후 02:30"},
        {TRUE, "02", "11", "오후 11:05"},
        {FALSE, "07", "15", "2025년 03월 15일"},
        {FALSE, "03", "11", "2025년 11월 07일"},
        {FALSE, "2025", "2031", "2031년 03월 07일"},
        {FALSE, nullptr, "2027", "2027년 03월 07일"}, // Tab from the field before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.timeOnly << " " << (c.field ? c.field : "tab") << " " << c.typed);
        QWidget owner;
        owner.resize(300, 60);
        // This line edit comes before the picker in focus order, giving Tab somewhere to start
        // from.
        auto* before = new QLineEdit(&owner);
        before->setGeometry(0, 0, 80, 22);
        auto* picker = new CQDDateTimeCtrl(&owner);
        picker->setGeometry(90, 0, 200, 22);
        SetDatePickerFormat(picker, c.timeOnly);
        picker->SetTime(COleDateTime(2025, 3, 7, 14, 5, 0));
        ASSERT_TRUE(uitest::ShowActive(&owner));
        // Both the click and the typed keys go to the picker's inner line edit.
        auto* edit = picker->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        if (c.field) {
            // The middle of the field's text, in the edit's coordinates.
            const QString text = edit->text();
            const int from = int(text.indexOf(QString::fromUtf8(c.field)));
            ASSERT_GE(from, 0);
            const QFontMetrics metrics(edit->font());
            // The click lands at the horizontal middle of the field's text. That is the content
            // rect's left edge plus the left text margin, two more pixels, the width of the text
            // before the field, and half the field's own width.
            const int x = edit->contentsRect().left() + edit->textMargins().left() + 2 +
                          metrics.horizontalAdvance(text.left(from)) +
                          metrics.horizontalAdvance(QString::fromUtf8(c.field)) / 2;
            QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(x, edit->height() / 2));
        } else {
            before->setFocus();
            // Tab from the preceding edit must move focus into the picker, which puts its first
            // field, the year, in play.
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_TRUE(picker->hasFocus());
        }
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.shown));
    }
}

TEST(DateTimeCtrl, EscAndEnterGiveTheFocusBackAndFloatingHides)
{
    // Both keys must hand focus back to the owner, which can accept it because of its strong focus
    // policy, and a floating picker hides as well.
    for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        uitest::CRecordingWidget owner;
        owner.setFocusPolicy(Qt::StrongFocus);
        owner.resize(300, 100);
        auto* picker = new CQDDateTimeCtrl(&owner);
        picker->SetNotify(TRUE);
        ASSERT_TRUE(uitest::ShowActive(&owner));
        picker->setFocus();
        ASSERT_TRUE(picker->hasFocus());
        QTest::keyClick(picker, Qt::Key(key));
        EXPECT_TRUE(owner.hasFocus()) << key;
        EXPECT_FALSE(picker->isVisible()) << key; // a floating one hides with the focus
    }
    uitest::CRecordingWidget owner;
    owner.setFocusPolicy(Qt::StrongFocus);
    auto* picker = new CQDDateTimeCtrl(&owner);
    ASSERT_TRUE(uitest::ShowActive(&owner));
    picker->setFocus();
    // When focus leaves a non-floating picker, the picker stays shown.
    owner.setFocus();
    EXPECT_TRUE(picker->isVisible()); // not floating: stays
    QPointer<CQDDateTimeCtrl> watched(picker);
    picker->SetNotify(TRUE);
    // The QPointer is read only after posted deferred deletions are delivered, so the check sees
    // the picker gone once DestroyWindow has run its course.
    picker->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

} // namespace

// Screenshots of the date widgets on the program's atlas (TRELLANE_SHOTS),
// with the holiday answers of the calendar logic.
namespace {

// Days off as the document answers them: the holiday table inside the lunar
// table's years, ordinary days elsewhere.
class CHolidayServices : public IDocServices
{
public:
    // The object installs itself as the document services for its lifetime and uninstalls on
    // destruction, so a test only needs a local instance.
    CHolidayServices()
    {
        m_table.InitHolidays(1);
        Install(this);
    }
    ~CHolidayServices() override { Install(nullptr); }
    BOOL GetRegString(const QString&, QString&) override { return FALSE; }
    LONG SetRegString(const QString&, const QString&) override { return 6; }
    void GetDataTooltipText(CBaseData*, QString&) override {}
    BOOL IsDayOff(const COleDateTime& day, QString* text) override
    {
        if (text)
            text->clear();
        // The label is cleared first, so callers never see stale text. Outside 23 January 1841 to
        // the end of 2043 no day is off, and the holiday table is not consulted.
        if (day < COleDateTime(1841, 1, 23, 0, 0, 0) || COleDateTime(2043, 12, 31, 23, 59, 59) < day)
            return FALSE;
        int kind = DAYKIND_ORDINARY;
        // GetLunarDateText may change kind, and only DAYKIND_DAYOFF counts as a day off.
        m_table.GetLunarDateText(day, kind, text);
        return kind == DAYKIND_DAYOFF ? TRUE : FALSE;
    }

private:
    CHolidayTable m_table;
};

TEST(DateShots, CalendarHeaderAndPopup)
{
    CFakeClock clock(COleDateTime(2025, 10, 15, 9, 0, 0));
    CClock::Install(&clock);
    uitest::ScopedSkin skin(uitest::RealAtlas(), 11);
    CHolidayServices services;

    {
        QWidget owner;
        owner.resize(156, 155);
        auto* calendar = new CQDCalendarWnd(&owner);
        calendar->SetWeekMode(1);
        calendar->Create(CQDCalendarWnd::WS_VISIBLE_STYLE, 0, 0, 156, 155, &owner, 10033);
        // Selecting the fake clock's current time shows October 2025.
        calendar->SelectDate(clock.Now());
        // The weekdays off in October 2025 are the calendar logic's answers.
        QList<int> orange;
        // Collects the October days drawn orange that are not Sundays, which leaves only the
        // holiday answers. Walking the cells in order keeps the list ascending.
        for (int i = 0; i < calendar->GetCellCount(); ++i) {
            const CQDCell* cell = calendar->GetCell(i);
            const int weekday = cell->m_date.GetDayOfWeek();
            if (cell->m_date.GetMonth() == 10 && weekday != 1 &&
                cell->m_textColor == QColor(249, 168, 64))
                orange.append(cell->m_date.GetDay());
        }
        EXPECT_EQ(orange, QList<int>({3, 6, 7, 9}));
        owner.show();
        testsupport::SaveShot(&owner, QStringLiteral("mini-calendar-2025-10"));
    }

    struct HeaderShot
    {
        const char* name;
        int mode;
        COleDateTime start, end;
        QSize size;
    };
    // 6 October 2025 is a Monday.
    const COleDateTime monday(2025, 10, 6, 0, 0, 0);
    // Mode 0 is given a single day, modes 1 and 4 a seven-day week from Monday, and mode 2 the 42
    // days from 28 September to 8 November that fill October's grid.
    const HeaderShot headers[] = {
        {"date-header-0-saturday", 0, COleDateTime(2025, 10, 11, 0, 0, 0),
         COleDateTime(2025, 10, 11, 0, 0, 0), QSize(300, 60)},
        {"date-header-0-2025-10-06", 0, monday, monday, QSize(300, 60)},
        {"date-header-1", 1, monday, AddDays(monday, 6), QSize(360, 28)},
        {"date-header-2", 2, COleDateTime(2025, 9, 28, 0, 0, 0), COleDateTime(2025, 11, 8, 0, 0, 0),
         QSize(360, 28)},
        {"date-header-4", 4, monday, AddDays(monday, 6), QSize(360, 28)},
    };
    for (const HeaderShot& h : headers) {
        QWidget owner;
        owner.resize(h.size);
        auto* header = new COVDateTimeWnd(&owner);
        header->SetMode(h.mode);
        header->SetStartDate(h.start);
        header->SetEndDate(h.end);
        header->Create(&owner, 1, TRUE);
        header->setGeometry(QRect(QPoint(0, 0), h.size));
        owner.show();
        testsupport::SaveShot(&owner, QLatin1String(h.name));
        if (h.mode == 0 && h.start == monday) {
            // Opens the week pop-up below the digits.
            QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(200, 10));
            ASSERT_TRUE(header->Calendar());
            testsupport::SaveShot(header->Calendar(), QStringLiteral("week-popup"));
        }
    }
    CClock::Install(nullptr);
}

} // namespace
