/*
 * Builds and paints a six-week month grid for printing. SetDate fixes the starting Sunday, dates
 * all 42 cells and clears every entry. AddEntry then puts items into cells by their day offset and
 * records them in m_entries, so the number it returns finds the item again. DrawCells and
 * DrawContents both run Layout first, so the cell rectangles always follow the area passed in.
 * DrawWeekdayBand paints the band above them.
 */
#include "print/PrintMonthGrid.h"

#include <QLinearGradient>
#include <QPainter>

#include "common/DateUtil.h"
#include "data/DataType.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "print/QDPrintData.h"

namespace qdprint {

const QColor CWMDateCtrl::kCellColor(255, 255, 255);
const QColor CWMDateCtrl::kGridColor(179, 179, 179);
const QColor CWMDateCtrl::kTodayColor(249, 204, 95);
const QColor CWMDateCtrl::kBandColor(236, 233, 216);
const QColor CWMDateCtrl::kTodayLineColor(187, 85, 3);
const QColor CWMDateCtrl::kAllDayColor(237, 217, 196);

namespace {

// Drops the time of day so that comparisons and day offsets work on midnights only.
COleDateTime DayOf(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

} // namespace

CWMDateCtrl::CWMDateCtrl()
{
    // Cells are numbered from 1, while the array index starts at 0.
    for (int i = 0; i < kCellCount; ++i)
        m_cells[size_t(i)] = std::make_unique<CWVCellData>(i + 1);
    SetDate(COleDateTime::GetCurrentTime());
}

CWMDateCtrl::~CWMDateCtrl() = default;

void CWMDateCtrl::SetDate(const COleDateTime& date)
{
    m_date = DayOf(date);
    const COleDateTime firstOfMonth(date.GetYear(), date.GetMonth(), 1, 0, 0, 0);
    // Weeks begin on Sunday (weekday 1).
    m_first = firstOfMonth - COleDateTimeSpan(firstOfMonth.GetDayOfWeek() - 1, 0, 0, 0);
    for (int i = 0; i < kCellCount; ++i) {
        CWVCellData& cell = *m_cells[size_t(i)];
        cell.SetDate(m_first + COleDateTimeSpan(i, 0, 0, 0));
        cell.SetBackColor(MakeColorRef(kCellColor.red(), kCellColor.green(), kCellColor.blue()));
    }
    // Entries belonged to the old dates, so a new month starts empty.
    RemoveAllEntries();
}

void CWMDateCtrl::GetRange(COleDateTime& first, COleDateTime& last) const
{
    first = m_first;
    const COleDateTime lastDay = m_first + COleDateTimeSpan(kCellCount - 1, 0, 0, 0);
    // The last cell is m_first plus 41 days, taken to the last second of that day.
    last = COleDateTime(lastDay.GetYear(), lastDay.GetMonth(), lastDay.GetDay(), 23, 59, 59);
}

bool CWMDateCtrl::IsInMonth(int index) const
{
    const COleDateTime& day = m_cells[size_t(index)]->GetDate();
    // Leading and trailing cells fall in the neighbouring months and fail this test.
    return day.GetMonth() == m_date.GetMonth() && day.GetYear() == m_date.GetYear();
}

CWVCellData* CWMDateCtrl::CellOfDay(const COleDateTime& day) const
{
    // The whole part of a COleDateTime's double counts days, and both sides are midnights, so the
    // difference is an exact day count. A day 5 days after m_first gives index 5, and anything
    // before m_first or 42 or more days after it gives null.
    const long index = long(double(DayOf(day))) - long(double(m_first));
    if (index < 0 || index >= kCellCount)
        return nullptr;
    return m_cells[size_t(index)].get();
}

void CWMDateCtrl::RemoveAllEntries()
{
    for (auto& cell : m_cells)
        cell->RemoveAllItems(MONTHVIEW_ALL);
    // m_entries holds raw pointers to items the cells own, so both are cleared together and no
    // stale pointer is left.
    m_entries.clear();
}

int CWMDateCtrl::AddEntry(const COleDateTime& day, const COleDateTime& start, const COleDateTime& end,
                          const QString& text)
{
    CWVCellData* cell = CellOfDay(day);
    if (!cell)
        return -1;
    // Entries carry no kind icon on paper.
    CWVCellDataItem* item = cell->AddItem(start, end, text, DT_SCHEDULE, -1);
    // Numbers are positions in m_entries: they count up from 0 and start again after
    // RemoveAllEntries.
    const int number = int(m_entries.size());
    item->SetId(number);
    m_entries.emplace_back(cell->GetIndex(), item);
    return number;
}

void CWMDateCtrl::SetAllDay(int number)
{
    if (CWVCellDataItem* item = Entry(number))
        item->SetColor(MakeColorRef(kAllDayColor.red(), kAllDayColor.green(), kAllDayColor.blue()));
}

CWVCellDataItem* CWMDateCtrl::Entry(int number) const
{
    if (number < 0 || number >= int(m_entries.size()))
        return nullptr;
    return m_entries[size_t(number)].second;
}

void CWMDateCtrl::DrawWeekdayBand(QPainter& painter, const QRect& area) const
{
    const QRect band(QPoint(area.left(), area.top()), QPoint(area.right(), area.top() + kBandHeight - 1));
    painter.save();
    painter.fillRect(band, kBandColor);
    // A raised edge: light on the top and left, shadow on the bottom and right.
    painter.setPen(Qt::white);
    painter.drawLine(band.topLeft(), band.topRight());
    painter.drawLine(band.topLeft(), band.bottomLeft());
    painter.setPen(QColor(172, 168, 153));
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    painter.drawLine(band.topRight(), band.bottomRight());
    painter.setFont(m_font);
    painter.setPen(Qt::black);
    // The width is divided by 7 and the remainder is lost at the right; a weekday name too long
    // for its column is elided.
    const int w = (area.right() + 1 - area.left()) / 7;
    for (int d = 0; d < 7; ++d) {
        const QRect column(area.left() + d * w, band.top(), w, band.height());
        const QString name = StringTableText(10389 + d);
        DrawTextLine(painter, column, Qt::AlignCenter,
                     painter.fontMetrics().elidedText(name, Qt::ElideRight, column.width()));
    }
    painter.restore();
}

void CWMDateCtrl::Layout(const QRect& area)
{
    const int left = area.left(), top = area.top(), right = area.right() + 1, bottom = area.bottom() + 1;
    const int w = (right - left) / 7;
    // Example: for an area 7000 wide and 6701 tall starting at 0, w is 1000 and h is (6701 - 101)
    // / 6 - 2 = 1098.
    const int h = (bottom - (top + 101)) / 6 - 2;
    for (int r = 0; r < 6; ++r) {
        const int y0 = top + kBandHeight + r * h;
        const int y1 = top + kBandHeight + (r + 1) * h;
        int x0 = left;
        // The first column is one pixel wider. Each later column starts two past the previous x1
        // and spans w, which leaves one free pixel between columns. With left 0 and w 1000, column
        // 0 covers 0..1000, the gap is 1001 and column 1 covers 1002..2001. DrawCells draws its
        // vertical lines at left + k * (w + 1), exactly on those gaps.
        int x1 = left + w + 1;
        for (int c = 0; c < 7; ++c) {
            if (c > 0) {
                x0 = x1 + 1;
                x1 = x0 + w;
            }
            // Rows follow one another without a gap: row r covers y0..y1-1, and DrawCells draws
            // its horizontal line at y1.
            const QRect rect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
            m_rects[size_t(r * 7 + c)] = rect;
            m_cells[size_t(r * 7 + c)]->SetCellRect(rect);
        }
    }
}

void CWMDateCtrl::DrawCells(QPainter& painter, const QRect& area)
{
    Layout(area);
    const int left = area.left(), top = area.top(), right = area.right() + 1, bottom = area.bottom() + 1;
    const int w = (right - left) / 7;
    const int h = (bottom - (top + 101)) / 6 - 2;
    painter.save();
    // Backgrounds are filled before the lines are drawn so the grid stays visible on top.
    for (int i = 0; i < kCellCount; ++i)
        painter.fillRect(m_rects[size_t(i)], ColorFromRef(m_cells[size_t(i)]->GetBackColor()));
    painter.setPen(QPen(Qt::black, 1));
    for (int r = 0; r < 6; ++r) {
        const int y = top + kBandHeight + (r + 1) * h;
        painter.drawLine(left, y, right + 10, y);
    }
    for (int k = 0; k < 8; ++k) {
        const int x = left + k * (w + 1);
        painter.drawLine(x, top + kBandHeight, x, bottom - 10);
    }
    painter.restore();
}

QRect OverflowMarkRect(const QRect& cell)
{
    // The mark is kMoreWidth by kMoreHeight, flush with the cell's right and bottom edges.
    return QRect(cell.right() + 1 - CWMDateCtrl::kMoreWidth, cell.bottom() + 1 - CWMDateCtrl::kMoreHeight,
                 CWMDateCtrl::kMoreWidth, CWMDateCtrl::kMoreHeight);
}

void DrawOverflowMark(QPainter& painter, const QRect& mark)
{
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(mark.adjusted(0, 0, -1, -1));
    // Each dot is a quarter of the mark's height, at least 1 pixel (2 for the 9-pixel mark). The
    // dots are centred at a quarter, a half and three quarters of the width.
    const int dot = std::max(1, mark.height() / 4);
    const int cy = mark.center().y();
    for (int i = 1; i <= 3; ++i) {
        const int cx = mark.left() + mark.width() * i / 4;
        painter.fillRect(QRect(cx - dot / 2, cy - dot / 2, dot, dot), Qt::black);
    }
    painter.restore();
}

void CWMDateCtrl::DrawContents(QPainter& painter, const QRect& area, const COleDateTime& today)
{
    Layout(area);
    painter.save();
    painter.setFont(m_font);
    painter.setBackgroundMode(Qt::TransparentMode);
    const COleDateTime todayDay = DayOf(today);
    for (int i = 0; i < kCellCount; ++i) {
        CWVCellData& cell = *m_cells[size_t(i)];
        const QRect rect = m_rects[size_t(i)];
        // The day label strip runs along the top of the cell, 2 pixels in from the left and 7 from
        // the right, up to 100 pixels below the top.
        const QRect band(QPoint(rect.left() + 2, rect.top() + 1), QPoint(rect.right() + 1 - 6 - 1, rect.top() + 101 - 1));
        // The gradient marks the grid's own date, and only when that date is today.
        if (DayOf(cell.GetDate()) == m_date && m_date == todayDay) {
            QLinearGradient gradient(band.topLeft(), band.bottomLeft());
            gradient.setColorAt(0, QColor(255, 255, 213));
            gradient.setColorAt(1, kTodayColor);
            painter.fillRect(band, gradient);
            painter.setPen(kTodayLineColor);
            painter.drawLine(band.bottomLeft(), band.bottomRight());
        }
        const COleDateTime& day = cell.GetDate();
        // The first cell and the 1st of each month get a month-and-day label; every other cell
        // shows only its day number.
        const QString label = (i == 0 || day.GetDay() == 1)
                                  ? QString::asprintf("%02d월 %02d일", day.GetMonth(), day.GetDay())
                                  : QString::number(day.GetDay());
        painter.setPen(Qt::black);
        DrawTextLine(painter, band, Qt::AlignRight | Qt::AlignBottom,
                     painter.fontMetrics().elidedText(label, Qt::ElideRight, band.width()));

        bool overflow = false;
        for (int k = 0; k < cell.GetItemCount(); ++k) {
            CWVCellDataItem* item = cell.GetItem(k);
            const int lineTop = rect.top() + kEntryTop + k * kEntryHeight;
            // A line that would not fit in the cell is left out.
            if (lineTop + kEntryHeight > rect.bottom() + 1) {
                // A left-out item gets an empty rectangle instead of keeping one from an earlier
                // layout.
                item->SetRect(QRect());
                overflow = true;
                continue;
            }
            item->SetRect(QRect(QPoint(rect.left() + kEntryInsetLeft, lineTop),
                                QPoint(rect.right() + 1 - kEntryInsetRight - 1, lineTop + kEntryHeight - 1)));
            item->Draw(painter);
        }
        if (overflow)
            DrawOverflowMark(painter, OverflowMarkRect(rect));
    }
    painter.restore();
}

} // namespace qdprint
