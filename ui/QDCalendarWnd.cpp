/*
 * Implements the month calendar. The constructor makes the cell objects once, and BuildCells
 * recomputes every cell's date, rectangle and colours from the widget size and the selected date,
 * so it runs again before painting, hit-testing and handing out cells. A left press and release
 * inside the window picks a day, which becomes the selection and is sent to the parent; SelectDate
 * changes the selection without that message. Week mode and other-months mode change only how
 * cells are coloured, drawn and accepted.
 */
#include "ui/QDCalendarWnd.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "common/DateUtil.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/FontUtil.h"

namespace {
const QColor kLineText(165, 152, 137);
const QColor kHeaderBottom(225, 217, 209);
const QColor kDayOff(249, 168, 64);
const QColor kSaturday(150, 150, 255);
const QColor kHighlight(193, 193, 255);
const QColor kSelected(110, 100, 170);
const QColor kOtherMonth(200, 200, 200);
} // namespace

CQDCalendarWnd::CQDCalendarWnd(QWidget* parent)
    : QWidget(parent)
    , m_selected(CClock::Current().Now())
{
    m_font = CreateResourceFont(IDS_10005, m_fontHeight, 300);
    setFont(m_font);
    setCursor(Qt::ArrowCursor);
    GetWeekRange(m_selected, m_weekStart, m_weekEnd);
    for (int i = 0; i < m_rows * m_columns; ++i) {
        auto cell = std::make_unique<CQDCell>();
        cell->m_index = i;
        m_cells.push_back(std::move(cell));
    }
}

CQDCalendarWnd::~CQDCalendarWnd() = default;

BOOL CQDCalendarWnd::Create(DWORD style, int x, int y, int cx, int cy, QWidget* parent, UINT id)
{
    // The widget is reparented only to a different parent, and the cells are built after the
    // geometry because their rectangles come from the size.
    if (parent && parent != parentWidget())
        setParent(parent);
    m_id = id;
    setGeometry(x, y, cx, cy);
    BuildCells();
    if (style & WS_VISIBLE_STYLE)
        show();
    return TRUE;
}

void CQDCalendarWnd::SetWeekMode(int mode)
{
    m_weekMode = mode;
    update();
}

void CQDCalendarWnd::SetOtherMonthsMode(int mode)
{
    m_otherMonthsMode = mode;
    update();
}

const CQDCell* CQDCalendarWnd::GetCell(int index)
{
    if (index < 0 || index >= int(m_cells.size()))
        return nullptr;
    // Rebuilt first, so the cell matches the current size and selection.
    BuildCells();
    return m_cells[size_t(index)].get();
}

void CQDCalendarWnd::SelectDate(const COleDateTime& date)
{
    // A day of another month is selected the same way: the calendar then
    // shows that month.
    m_selected = date;
    GetWeekRange(m_selected, m_weekStart, m_weekEnd);
    BuildCells();
    update();
}

QRect CQDCalendarWnd::HeaderPart(int column) const
{
    // Integer division leaves any remainder of the width unpainted at the right, as with the
    // cells: 150 px gives seven 21 px parts and 3 px left over.
    const int part = width() / m_columns;
    return QRect(column * part, 0, part, m_headerHeight);
}

void CQDCalendarWnd::BuildCells()
{
    const int top = 1 + m_headerHeight;
    const int cellWidth = width() / m_columns;
    const int cellHeight = (height() - m_headerHeight - 1) / m_rows;
    COleDateTime date(m_selected.GetYear(), m_selected.GetMonth(), 1, 0, 0, 0);
    // The grid starts on the first weekday on or before the 1st of the selected month, so all the
    // month's days fall within the 42 cells; a month whose 1st is that weekday starts the grid on
    // its 1st.
    while (date.GetDayOfWeek() != m_firstWeekday)
        date = AddDays(date, -1);

    const int month = m_selected.GetMonth();
    m_selectedIndex = -1;
    for (int i = 0; i < int(m_cells.size()); ++i) {
        CQDCell& cell = *m_cells[size_t(i)];
        const int row = i / m_columns;
        const int column = i % m_columns;
        cell.m_date = date;
        cell.m_rect = QRect(column * cellWidth, top + row * cellHeight, cellWidth, cellHeight);
        cell.m_textColor = kLineText;
        cell.m_bkColor = Qt::white;
        // Colours are applied in rising priority: day-kind text colour, then the week or today
        // highlight, then the selected day, then the other-month override.
        const int kind = cell.GetDayKind();
        if (kind == 2)
            cell.m_textColor = kDayOff;
        else if (kind == 1)
            cell.m_textColor = kSaturday;
        const bool inWeek = IsDayInRange(m_weekStart, m_weekEnd, date);
        if (m_weekMode ? inWeek : bool(cell.IsToday())) {
            cell.m_textColor = Qt::white;
            cell.m_bkColor = kHighlight;
        }
        if (cell.IsSameDay(m_selected)) {
            m_selectedIndex = i;
            cell.m_textColor = Qt::white;
            cell.m_bkColor = kSelected;
        }
        // Outside week mode an other-month day loses any highlight; in week mode it keeps the
        // highlight only inside the selected week. The selected day is always in the shown month,
        // so it is never greyed.
        if (date.GetMonth() != month) {
            if (!m_weekMode) {
                cell.m_textColor = kOtherMonth;
                cell.m_bkColor = Qt::white;
            } else if (!inWeek) {
                cell.m_textColor = kOtherMonth;
            }
        }
        date = AddDays(date, 1);
    }
}

void CQDCalendarWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(m_font);
    for (int column = 0; column < m_columns; ++column) {
        const QRect part = HeaderPart(column);
        QLinearGradient gradient(part.topLeft(), part.bottomLeft());
        gradient.setColorAt(0, Qt::white);
        gradient.setColorAt(1, kHeaderBottom);
        painter.fillRect(part, gradient);
        painter.setPen(kLineText);
        painter.drawLine(part.left(), part.bottom(), part.right(), part.bottom());
        // The font is about as tall as the band: centre the label's ink, not
        // its line box, so that no part of a glyph falls under the cells.
        const QString label = StringTableText(IDS_10164 + column);
        const QFontMetrics metrics(m_font);
        const QRect ink = metrics.tightBoundingRect(label);
        const int x = part.left() + (part.width() - metrics.horizontalAdvance(label)) / 2;
        // ink.top() is negative above the baseline: an 11 px band with ink 9 px high from -9 gives
        // (11 - 1 - 9) / 2 = 0, minus -9, so the baseline is 9 and the ink spans rows 0 to 8,
        // above the line at row 10.
        const int baseline = part.top() + (part.height() - 1 - ink.height()) / 2 - ink.top();
        painter.drawText(QPoint(x, baseline), label);
    }
    BuildCells();
    const int month = m_selected.GetMonth();
    for (const auto& cell : m_cells) {
        painter.fillRect(cell->m_rect, cell->m_bkColor);
        // Every cell's background is filled, but with other-months mode off the neighbour months'
        // numbers are not drawn.
        if (!m_otherMonthsMode && cell->m_date.GetMonth() != month)
            continue;
        painter.setPen(cell->m_textColor);
        painter.drawText(cell->m_rect.adjusted(0, 2, 0, 0),
                         int(Qt::AlignHCenter) | int(Qt::AlignTop) | int(Qt::TextSingleLine),
                         QString::number(cell->m_date.GetDay()));
    }
}

void CQDCalendarWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressed = 1;
}

void CQDCalendarWnd::mouseMoveEvent(QMouseEvent* event)
{
    // Leaving the window forgets the press.
    if (!rect().adjusted(-1, -1, 1, 1).contains(event->position().toPoint()))
        m_pressed = 0;
}

void CQDCalendarWnd::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a release after a left press that stayed within 1 px of the window picks a day.
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = 0;
    BuildCells();
    const QPoint point = event->position().toPoint();
    CQDCell* hit = nullptr;
    for (const auto& cell : m_cells)
        if (cell->PtInRect(point)) {
            hit = cell.get();
            break;
        }
    if (!hit)
        return;
    // Neighbour-month days can be picked only in other-months mode; picking one switches the grid
    // to that month on the rebuild below.
    if (hit->m_date.GetMonth() != m_selected.GetMonth() && !m_otherMonthsMode)
        return;
    m_selected = hit->m_date;
    GetWeekRange(m_selected, m_weekStart, m_weekEnd);
    BuildCells();
    update();
    SendMessage(parentWidget(), UM_SET_VIEW_DATE, WPARAM(DayNumber(m_selected)), 0);
}
