#pragma once
// The month grid of the month report, drawn without a window: 42 day cells
// from the Sunday on or before the first of the month, each holding the
// month view's cell and entry classes (views/calendar), laid out and drawn
// at printer scale. It lives in this namespace so that it never meets the
// month view's widget of the same name.
#include <QColor>
#include <QFont>
#include <QRect>

#include <array>
#include <memory>

#include "platform/OleDateTime.h"
#include "ui/WVCellData.h"

class QPainter;

namespace qdprint {

class CWMDateCtrl
{
public:
    static constexpr int kCellCount = 42;
    // Geometry at the reference 600 dots per inch.
    static constexpr int kBandHeight = 100;     // the weekday band
    static constexpr int kEntryTop = 103;       // first entry line below the cell top
    static constexpr int kEntryHeight = 100;    // one entry line
    static constexpr int kEntryInsetLeft = 7;
    static constexpr int kEntryInsetRight = 1;
    static constexpr int kMoreWidth = 20;       // the overflow mark
    static constexpr int kMoreHeight = 9;

    CWMDateCtrl();
    ~CWMDateCtrl();

    // Month mode: the first cell is the Sunday on or before the 1st of
    // date's month; the days of that month are marked as in-month.
    void SetDate(const COleDateTime& date);
    const COleDateTime& GetDate() const { return m_date; }
    // The first cell's day at 00:00:00 and the last cell's day at 23:59:59.
    void GetRange(COleDateTime& first, COleDateTime& last) const;
    // The cell of a day, or null outside the grid.
    CWVCellData* CellOfDay(const COleDateTime& day) const;
    CWVCellData* Cell(int index) const { return m_cells[size_t(index)].get(); }
    bool IsInMonth(int index) const;

    void RemoveAllEntries();
    // Adds an entry to day's cell; returns its number (-1 outside the grid).
    int AddEntry(const COleDateTime& day, const COleDateTime& start, const COleDateTime& end, const QString& text);
    // Gives the entry the all-day colour.
    void SetAllDay(int number);
    CWVCellDataItem* Entry(int number) const;

    void SetFont(const QFont& font) { m_font = font; }

    // The weekday band (strings 10389-10395, from Sunday).
    void DrawWeekdayBand(QPainter& painter, const QRect& area) const;
    // Cell backgrounds and the black grid lines; lays the cells out.
    void DrawCells(QPainter& painter, const QRect& area);
    // Day labels and entries; a cell with more entries than lines gets the
    // overflow mark.
    void DrawContents(QPainter& painter, const QRect& area, const COleDateTime& today);
    // The cell rectangles of the last layout.
    QRect CellRect(int index) const { return m_rects[size_t(index)]; }
    void Layout(const QRect& area);

    static const QColor kCellColor;      // 255, 255, 255
    static const QColor kGridColor;      // 179, 179, 179
    static const QColor kTodayColor;     // 249, 204, 95
    static const QColor kBandColor;      // 236, 233, 216
    static const QColor kTodayLineColor; // 187, 85, 3
    static const QColor kAllDayColor;    // 237, 217, 196

private:
    std::array<std::unique_ptr<CWVCellData>, kCellCount> m_cells;
    std::array<QRect, kCellCount> m_rects;
    std::vector<std::pair<int, CWVCellDataItem*>> m_entries;
    COleDateTime m_date;
    COleDateTime m_first;
    QFont m_font;
};

// Where the overflow mark of a cell goes: its bottom-right corner.
QRect OverflowMarkRect(const QRect& cell);
// Draws the mark: a box with three dots.
void DrawOverflowMark(QPainter& painter, const QRect& mark);

} // namespace qdprint
