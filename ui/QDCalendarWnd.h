#pragma once
// A self-painted month calendar of 6 x 7 day cells under a weekday header.
// A picked day is reported to the parent as UM_SET_VIEW_DATE(day number, 0).
#include <QFont>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "ui/QDCell.h"

class CQDCalendarWnd : public QWidget
{
public:
    explicit CQDCalendarWnd(QWidget* parent = nullptr);
    ~CQDCalendarWnd() override;

    // Places the calendar in parent (visible when style has WS_VISIBLE) and
    // builds the cells. Always succeeds.
    BOOL Create(DWORD style, int x, int y, int cx, int cy, QWidget* parent, UINT id);
    UINT GetDlgCtrlID() const { return m_id; }

    // Week mode highlights the selected date's whole week instead of today.
    void SetWeekMode(int mode);
    // Other-months mode shows and lets the user pick the neighbour months'
    // days.
    void SetOtherMonthsMode(int mode);
    // Selects a date without telling the parent; shows its month.
    void SelectDate(const COleDateTime& date);
    COleDateTime GetDate() const { return m_selected; }

    // The cells as they are painted now (dates, rectangles, colours).
    int GetCellCount() const { return int(m_cells.size()); }
    const CQDCell* GetCell(int index);
    int GetSelectedIndex() const { return m_selectedIndex; }

    static constexpr DWORD WS_VISIBLE_STYLE = 0x10000000;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Sets every cell's date, rectangle and colours for the current state.
    void BuildCells();
    QRect HeaderPart(int column) const;

    int m_rows = 6;
    int m_columns = 7;
    int m_fontHeight = 12;
    int m_headerHeight = 11;
    int m_firstWeekday = 1; // Sunday
    int m_selectedIndex = -1;
    int m_weekMode = 0;
    int m_otherMonthsMode = 1;
    int m_pressed = 0;
    COleDateTime m_selected;
    COleDateTime m_weekStart;
    COleDateTime m_weekEnd;
    std::vector<std::unique_ptr<CQDCell>> m_cells;
    QFont m_font;
    UINT m_id = 0;
};
