/*
 * Drop-down month picker built around m_date. Create lays out the year spin, the month list, the
 * arrow buttons and the mini calendar. Every change (month pick, year edit, arrow, calendar day)
 * first updates m_date, then calls ShowDate to bring all the controls into line with it. Calendar
 * picks and Enter reach the owner as UM_SET_VIEW_DATE. A poll timer re-arms every 10 ms while the
 * mouse or a grab keeps the window in use, and otherwise hides and deletes it.
 */
#include "ui/QDWeekCalendarWnd.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPainter>
#include <QSpinBox>

#include "common/DateUtil.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/CursorProvider.h"
#include "platform/gui/FontUtil.h"
#include "ui/ImageRgnButton.h"
#include "ui/QDCalendarWnd.h"

namespace {
constexpr int kNextId = 1295;
constexpr int kPrevId = 1294;
// The dialog's size: 104 x 117 dialog units with the 12-pixel font.
constexpr int kWidth = 156;
constexpr int kHeight = 190;
constexpr int kBorder = 1;
} // namespace

CQDWeekCalendarWnd::CQDWeekCalendarWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
    , CMessageTarget(this)
    , m_owner(owner)
    , m_date(CClock::Current().Now())
{
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowOpacity(249.0 / 255.0);
    setFont(theAppFont());
    setFixedSize(kWidth, kHeight);
}

CQDWeekCalendarWnd::~CQDWeekCalendarWnd()
{
    KillTimer(TIMER_WEEK_CALENDAR_POLL);
}

BOOL CQDWeekCalendarWnd::Create()
{
    // Calling again returns TRUE without rebuilding, so the calendar's week mode is fixed by the
    // option set before the first call.
    if (m_calendar)
        return TRUE;
    m_prev = new CImageRgnButton(this, kPrevId);
    m_prev->SetImage(35, 0);
    m_next = new CImageRgnButton(this, kNextId);
    m_next->SetImage(34, 0);
    m_yearSpin = new QSpinBox(this);
    m_yearSpin->setRange(kYearMin, kYearMax);
    m_monthCombo = new QComboBox(this);
    // Index i holds month i + 1, which ShowDate and OnMonthChosen both rely on.
    for (int i = 0; i < 12; ++i)
        m_monthCombo->addItem(StringTableText(IDS_10171 + i));

    // One row of controls inside the 1-pixel border: "<<", year, month, ">>".
    const int rowTop = kBorder + 3;
    const int rowHeight = 20;
    // Centres the arrow in the 20-pixel row: a 14-pixel button would sit at 4 + 3 = 7.
    const int buttonTop = rowTop + (rowHeight - m_prev->height()) / 2;
    m_prev->move(kBorder + 4, buttonTop);
    m_yearSpin->setGeometry(kBorder + 23, rowTop, 56, rowHeight);
    m_monthCombo->setGeometry(kBorder + 83, rowTop, 48, rowHeight);
    m_next->move(kWidth - kBorder - 4 - m_next->width(), buttonTop);

    // The calendar takes the client width, from the year field's height
    // plus 15 pixels below the client top down to the client bottom.
    m_calendar = new CQDCalendarWnd(this);
    m_calendar->SetOtherMonthsMode(1);
    m_calendar->SetWeekMode(m_option);
    // setGeometry made the spin 20 high, so the calendar starts at 1 + 20 + 15 = 36 and is 154
    // wide and 190 - 1 - 36 = 153 high.
    const int top = kBorder + m_yearSpin->height() + 15;
    m_calendar->Create(CQDCalendarWnd::WS_VISIBLE_STYLE, kBorder, top, kWidth - 2 * kBorder,
                       kHeight - kBorder - top, this, IDC_MINI_CALENDAR);
    ShowDate();

    connect(m_monthCombo, &QComboBox::activated, this, [this](int index) { OnMonthChosen(index); });
    // setValue in ShowDate also emits valueChanged, and m_updating keeps that from being taken as
    // a user edit; the month list needs no guard because activated fires only on a user choice.
    connect(m_yearSpin, &QSpinBox::valueChanged, this, [this](int year) {
        if (!m_updating)
            OnYearChanged(year);
    });
    // Enter reaches the pop-up before any of its controls sees it.
    for (QWidget* child : {static_cast<QWidget*>(m_yearSpin), static_cast<QWidget*>(m_monthCombo),
                           static_cast<QWidget*>(m_calendar), static_cast<QWidget*>(m_prev),
                           static_cast<QWidget*>(m_next)})
        child->installEventFilter(this);
    m_monthCombo->setFocus();
    return TRUE;
}

void CQDWeekCalendarWnd::StartPollTimer(UINT ms)
{
    // Only the first tick waits ms; OnTimer re-arms at 10 ms.
    SetTimer(TIMER_WEEK_CALENDAR_POLL, ms);
}

void CQDWeekCalendarWnd::ShowDate()
{
    m_updating = true;
    m_year = m_date.GetYear();
    if (m_yearSpin)
        m_yearSpin->setValue(m_year);
    if (m_monthCombo)
        m_monthCombo->setCurrentIndex(m_date.GetMonth() - 1);
    if (m_calendar)
        m_calendar->SelectDate(m_date);
    m_updating = false;
}

void CQDWeekCalendarWnd::OnMonthChosen(int index)
{
    // index is 0-based: with m_date in March, picking July (index 6) gives diff 7 - 3 = 4 months
    // forward, and January (index 0) gives -2, two months back; the same month changes nothing but
    // still refreshes the controls.
    const int diff = index + 1 - m_date.GetMonth();
    if (diff > 0)
        m_date = AddMonths(m_date, diff, 2);
    else if (diff < 0)
        m_date = SubtractMonths(m_date, -diff, 2);
    ShowDate();
}

void CQDWeekCalendarWnd::OnYearChanged(int year)
{
    // The clamp keeps a direct call inside 1900 to 2440 as well; from 2024, picking 2026 gives
    // diff 2.
    year = qBound(kYearMin, year, kYearMax);
    const int diff = year - m_date.GetYear();
    if (diff > 0)
        m_date = AddYears(m_date, diff, 2);
    else if (diff < 0)
        m_date = SubtractYears(m_date, -diff);
    ShowDate();
}

void CQDWeekCalendarWnd::OnNextMonth()
{
    // Every month up to December 2440 can be reached.
    const COleDateTime next = AddOneMonth(m_date, 1);
    // A step that is invalid or passes kYearMax is dropped, leaving date and controls as they
    // were.
    if (next.GetStatus() != COleDateTime::valid || next.GetYear() > kYearMax)
        return;
    m_date = next;
    ShowDate();
}

void CQDWeekCalendarWnd::OnPrevMonth()
{
    const COleDateTime previous = SubtractOneMonth(m_date);
    if (previous.GetStatus() != COleDateTime::valid || previous.GetYear() < kYearMin)
        return;
    m_date = previous;
    ShowDate();
}

LRESULT CQDWeekCalendarWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The calendar's date is adopted only when its day number differs from m_date, so a day inside
    // the shown month does not re-run ShowDate; the message then goes to the owner unchanged.
    if (msg == UM_SET_VIEW_DATE) {
        // A day of a neighbour month moves the calendar: the year field and
        // the month list follow it.
        if (m_calendar && DayNumber(m_calendar->GetDate()) != DayNumber(m_date)) {
            m_date = m_calendar->GetDate();
            ShowDate();
        }
        SendMessage(m_owner.data(), UM_SET_VIEW_DATE, wParam, lParam);
        return 0;
    }
    if (msg == WM_COMMAND) {
        // The arrow buttons report through WM_COMMAND with their id in the low word.
        if (LOWORD(wParam) == kNextId)
            OnNextMonth();
        else if (LOWORD(wParam) == kPrevId)
            OnPrevMonth();
    }
    return 0;
}

void CQDWeekCalendarWnd::OnTimer(UINT id)
{
    if (id != TIMER_WEEK_CALENDAR_POLL)
        return;
    // Killed first and re-armed only while the pop-up is in use, so no tick follows once it has
    // closed.
    KillTimer(TIMER_WEEK_CALENDAR_POLL);
    const CCursorProvider& cursor = CCursorProvider::Current();
    const QPoint pos = cursor.Pos();
    const bool overSelf = QRect(mapToGlobal(QPoint(0, 0)), size()).contains(pos);
    bool overOwner = false;
    if (m_owner)
        overOwner = QRect(m_owner->mapToGlobal(QPoint(0, 0)), m_owner->size()).contains(pos);
    QWidget* grabber = cursor.MouseGrabber();
    // A grab held by the pop-up or its calendar keeps it open even with the mouse outside both
    // windows.
    const bool grabbed = grabber && (grabber == this || grabber == m_calendar);
    if (overSelf || overOwner || grabbed) {
        SetTimer(TIMER_WEEK_CALENDAR_POLL, 10);
        return;
    }
    hide();
    // The window deletes itself, so the owner must not keep a plain pointer to it past this tick.
    deleteLater();
}

bool CQDWeekCalendarWnd::HandleEnter(QKeyEvent* event)
{
    // Only Return and Enter are taken, and only once the calendar exists; other keys reach their
    // control.
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || !m_calendar)
        return false;
    SendMessage(m_owner.data(), UM_SET_VIEW_DATE, WPARAM(DayNumber(m_calendar->GetDate())), 0);
    event->accept();
    return true;
}

bool CQDWeekCalendarWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleEnter(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void CQDWeekCalendarWnd::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEnter(event))
        QWidget::keyPressEvent(event);
}

void CQDWeekCalendarWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(165, 152, 137));
    // Shrunk by one pixel so the 1-pixel frame lands on the last row and column instead of outside
    // the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
