/*
 * Draws a date header in mode 0 (day digits with weekday and year-month), mode 2 (a year-month) or
 * modes 1 and 4 (a start ~ end range), and paints nothing in any other mode. A previous arrow and
 * a next arrow are placed beside the text on every paint. A press on an arrow clicks that item,
 * and a press elsewhere opens the week calendar pop-up. OnMessage posts arrow commands to the
 * parent, as range commands in mode 4, and passes a date chosen in the pop-up on to the parent.
 * m_popup holds at most one pop-up, which CloseCalendar removes on each press, hide and
 * destruction.
 */
#include "ui/OVDateTimeWnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "common/DateUtil.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/DocServices.h"
#include "ui/QDWeekCalendarWnd.h"

namespace {
constexpr int kArrow = 14;
const QColor kTextColor(125, 107, 85);
const QColor kWeekColor(130, 150, 250);
// The size of one digit cell in the skin atlas. Digit d sits at x = 201 + 37 d, so day 27 draws
// the cells at x 275 and 460.
constexpr int kDigitWidth = 37;
constexpr int kDigitHeight = 50;
} // namespace

COVDateTimeWnd::COVDateTimeWnd(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_start(CClock::Current().Now())
    , m_end(m_start)
    , m_current(m_start)
    , m_prev(this)
    , m_next(this)
    , m_smallFont(CreateResourceFont(IDS_10005, 12, 900))
    , m_largeFont(CreateResourceFont(IDS_10005, 14, 900))
{
    m_prev.SetID(ID_DATEHEADER_PREV);
    m_next.SetID(ID_DATEHEADER_NEXT);
    SetArrowImages(258);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    // The pop-up goes when the focus moves from this window to any window
    // but the pop-up itself (a window losing activation moves it nowhere).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (old == this && now && m_popup && now != m_popup && !m_popup->isAncestorOf(now))
            CloseCalendar();
    });
}

COVDateTimeWnd::~COVDateTimeWnd()
{
    CloseCalendar();
}

// Reparents only to a different parent. m_centre is stored as 0 or 1 and is read by the range
// layout in paintEvent.
BOOL COVDateTimeWnd::Create(QWidget* parent, UINT id, BOOL centre)
{
    if (parent && parent != parentWidget())
        setParent(parent);
    m_id = id;
    m_centre = centre ? 1 : 0;
    PlaceButtons();
    show();
    return TRUE;
}

void COVDateTimeWnd::SetBkColor(COLORREF colour)
{
    m_bkColor = ColorFromRef(colour);
}

// Both arrows come from one atlas row y: prev at x 0, next at x 58. paintEvent picks y from the
// mode before each draw.
void COVDateTimeWnd::SetArrowImages(int y)
{
    m_prev.SetSourceRects(QRect(0, y, kArrow, kArrow));
    m_next.SetSourceRects(QRect(58, y, kArrow, kArrow));
}

// Starting positions, centred vertically at the two edges. paintEvent moves both arrows next to
// the text whenever it draws.
void COVDateTimeWnd::PlaceButtons()
{
    const int top = (height() - kArrow) / 2;
    m_prev.SetRect(QRect(0, top, kArrow, kArrow));
    m_next.SetRect(QRect(width() - kArrow, top, kArrow, kArrow));
}

void COVDateTimeWnd::resizeEvent(QResizeEvent*)
{
    PlaceButtons();
}

void COVDateTimeWnd::paintEvent(QPaintEvent*)
{
    if (m_mode != 0 && m_mode != 1 && m_mode != 2 && m_mode != 4)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_bkColor);
    painter.setPen(m_mode == 4 ? kWeekColor : kTextColor);
    const int flags = int(Qt::AlignLeft) | int(Qt::AlignVCenter) | int(Qt::TextSingleLine);
    const int h = height();
    const int arrowTop = (h - kArrow) / 2;
    SetArrowImages(m_mode == 4 ? 290 : (m_mode == 1 && m_option ? 274 : 258));

    if (m_mode == 0) {
        const int day = m_start.GetDay();
        int kind = 0;
        const int weekday = m_start.GetDayOfWeek();
        IDocServices* services = IDocServices::Current();
        // kind picks the digit row, 51 pixels apart in the atlas. It is 1 for weekday 1 or a day
        // the document services report off (that check is skipped when there are no services), 2
        // for weekday 7, and 0 otherwise.
        if (weekday == 1 || (services && services->IsDayOff(m_start)))
            kind = 1;
        else if (weekday == 7)
            kind = 2;
        const int digitTop = (h - kDigitHeight) / 2;
        CSkinAtlas& atlas = CSkinContext::Current().Atlas();
        // Draws tens then units at x 19 and 56, so day 5 shows as 05.
        const int digits[2] = {day / 10, day % 10};
        const int xs[2] = {19, 56};
        for (int i = 0; i < 2; ++i)
            atlas.DrawCell(painter, QPoint(xs[i], digitTop),
                           QRect(digits[i] * kDigitWidth + 201, 335 + 51 * kind, kDigitWidth,
                                 kDigitHeight));
        const int textLeft = 56 + kDigitWidth + 5;
        const QFontMetrics metrics(m_smallFont);
        const QString weekdayName = GetWeekdayName(weekday, FALSE);
        const QString yearMonth = FormatYearMonth(m_start);
        // The weekday line is centred on the digits' middle, and the year-month line falls one
        // line height plus 5 pixels below it.
        const int centre = digitTop + kDigitHeight / 2;
        const int top = centre - metrics.height() / 2;
        painter.setFont(m_smallFont);
        painter.drawText(QRect(textLeft, top, 1000, metrics.height()), flags, weekdayName);
        painter.drawText(QRect(textLeft, top + metrics.height() + 5, 1000, metrics.height()),
                         flags, yearMonth);
        // The text starts at 56 + 37 + 5 = 98. The next arrow goes 5 pixels past the year-month
        // text: with a 60-pixel text, x = 98 - 5 + 60 + 10 = 163.
        m_next.SetRect(QRect(textLeft - 5 + metrics.horizontalAdvance(yearMonth) + 10, arrowTop,
                             kArrow, kArrow));
        m_prev.SetRect(QRect(0, arrowTop, kArrow, kArrow));
    } else {
        painter.setFont(m_largeFont);
        const QFontMetrics metrics(m_largeFont);
        if (m_mode == 2) {
            const QString text = FormatYearMonth(AddDays(m_start, 8));
            painter.drawText(QRect(19, 0, metrics.horizontalAdvance(text) + 1, h), flags, text);
            m_next.SetRect(QRect(19 + metrics.horizontalAdvance(text) + 5, arrowTop, kArrow, kArrow));
            m_prev.SetRect(QRect(0, arrowTop, kArrow, kArrow));
        } else {
            const QString start = m_mode == 4 ? FormatMonthDay(m_start) : FormatDate(m_start);
            const QString end = m_mode == 4 ? FormatMonthDay(m_end) : FormatDate(m_end);
            const QString tilde = QStringLiteral("~");
            const int startWidth = metrics.horizontalAdvance(start);
            const int tildeWidth = metrics.horizontalAdvance(tilde);
            const int endWidth = metrics.horizontalAdvance(end);
            // The range is laid out as start, 5 pixels, tilde, 5 pixels, end, from x 19 by
            // default. In a 300-pixel widget with an 80-pixel start, mode 4 gives x 60, and
            // centring gives x 65 with the tilde at 150.
            int x = 19;
            if (m_mode == 4)
                x = width() / 2 - 10 - startWidth;
            else if (m_centre)
                x = width() / 2 - (startWidth + 5);
            painter.drawText(QRect(x, 0, startWidth + 1, h), flags, start);
            painter.drawText(QRect(x + startWidth + 5, 0, tildeWidth + 1, h), flags, tilde);
            const int endX = x + startWidth + 5 + tildeWidth + 5;
            painter.drawText(QRect(endX, 0, endWidth + 1, h), flags, end);
            // The arrows sit 5 pixels out from the range. At the default x of 19 the previous
            // arrow lands at 0.
            m_prev.SetRect(QRect(x - 5 - kArrow, arrowTop, kArrow, kArrow));
            m_next.SetRect(QRect(endX + endWidth + 5, arrowTop, kArrow, kArrow));
        }
    }
    m_prev.Draw(&painter);
    m_next.Draw(&painter);
}

void COVDateTimeWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    for (CSkinButtonItem* button : {&m_prev, &m_next}) {
        if (button->HitTest(point.x(), point.y())) {
            // The other arrow is reset, so only one looks pressed. The pop-up closes and a repaint
            // is queued before Click runs.
            CSkinButtonItem* other = button == &m_prev ? &m_next : &m_prev;
            other->SetState(CSkinButtonItem::StateNormal);
            button->SetState(CSkinButtonItem::StatePressed);
            CloseCalendar();
            update();
            button->Click(0);
            return;
        }
    }
    CloseCalendar();
    // Mode 0 anchors the pop-up 10 pixels in from the left and 5 up from the bottom. Other modes
    // open it at the press point.
    OpenCalendar(m_mode == 0 ? QPoint(10, height() - 5) : point);
}

void COVDateTimeWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    for (CSkinButtonItem* button : {&m_prev, &m_next}) {
        const bool over = button->HitTest(point.x(), point.y());
        // Any state ordered at or above StatePressed counts as pressed, so hover and press combine
        // into four states. Only a button whose state changes is repainted.
        const bool pressed = button->GetState() >= CSkinButtonItem::StatePressed;
        const int state = over ? (pressed ? CSkinButtonItem::StatePressedHover
                                          : CSkinButtonItem::StateHover)
                               : (pressed ? CSkinButtonItem::StatePressed
                                          : CSkinButtonItem::StateNormal);
        if (state != button->GetState()) {
            button->SetState(state);
            update(button->GetRect());
        }
    }
}

void COVDateTimeWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The command went out on the press; the button looks raised again.
    const QPoint point = event->position().toPoint();
    // Only arrows left pressed change. Each returns to hover if the pointer is over it, else to
    // normal.
    for (CSkinButtonItem* button : {&m_prev, &m_next})
        if (button->GetState() >= CSkinButtonItem::StatePressed) {
            button->SetState(button->HitTest(point.x(), point.y()) ? CSkinButtonItem::StateHover
                                                                   : CSkinButtonItem::StateNormal);
            update(button->GetRect());
        }
}

void COVDateTimeWnd::leaveEvent(QEvent*)
{
    for (CSkinButtonItem* button : {&m_prev, &m_next}) {
        const int state = button->GetState();
        if (state == CSkinButtonItem::StateHover || state == CSkinButtonItem::StatePressedHover) {
            button->SetState(state == CSkinButtonItem::StateHover ? CSkinButtonItem::StateNormal
                                                                  : CSkinButtonItem::StatePressed);
            update(button->GetRect());
        }
    }
}

void COVDateTimeWnd::hideEvent(QHideEvent*)
{
    CloseCalendar();
}

void COVDateTimeWnd::OpenCalendar(const QPoint& point)
{
    CloseCalendar();
    // When IsDayInRange rejects m_current for the start and end dates, the pop-up opens on
    // m_start.
    if (!IsDayInRange(m_start, m_end, m_current))
        m_current = m_start;
    auto* popup = new CQDWeekCalendarWnd(this);
    popup->SetDate(m_current);
    popup->Create();
    popup->move(mapToGlobal(point));
    popup->show();
    popup->StartPollTimer(10);
    m_popup = popup;
}

void COVDateTimeWnd::CloseCalendar()
{
    if (m_popup) {
        // The pop-up may be the sender of the message being handled.
        m_popup->hide();
        m_popup->deleteLater();
        // Clearing the pointer makes later calls do nothing, so closing again from hideEvent and
        // the destructor has no effect.
        m_popup = nullptr;
    }
}

LRESULT COVDateTimeWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == UM_SET_VIEW_DATE) {
        // In mode 4 the current date is kept. In other modes it becomes the date carried in
        // wParam, read as a whole number.
        if (m_mode != 4)
            m_current = COleDateTime(double(qint64(wParam)));
        // The parent is sent the same wParam, with lParam 1 in mode 4 and 0 otherwise. The pop-up
        // closes only after that call returns.
        SendMessage(parentWidget(), UM_SET_VIEW_DATE, wParam, m_mode == 4 ? 1 : 0);
        CloseCalendar();
        return 0;
    }
    if (msg == WM_COMMAND && parentWidget()) {
        UINT id = LOWORD(wParam);
        // Commands other than the two arrow ids are dropped. An arrow id is posted to the parent
        // with notification code 0, and in mode 4 it becomes the matching range command.
        if (id != ID_DATEHEADER_PREV && id != ID_DATEHEADER_NEXT)
            return 0;
        if (m_mode == 4)
            id = id == ID_DATEHEADER_PREV ? ID_DATEHEADER_RANGE_PREV : ID_DATEHEADER_RANGE_NEXT;
        PostMessage(parentWidget(), WM_COMMAND, WPARAM(id), 0);
    }
    return 0;
}
