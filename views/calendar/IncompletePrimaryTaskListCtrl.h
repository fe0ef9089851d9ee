#pragma once
// The list of the carry-over dialog: one row per candidate record (tasks in
// modes 1 and 2, appointments in mode 3) with a check box, drawn by a
// delegate on the result lists' colours under the search header. The check
// state and, in mode 1, the status each ticked task will take live in the
// list's rows, so nothing moves when the list scrolls.
//
// Columns: mode 1: check box, date, status, priority, content, status to
// set; mode 2: the first five; mode 3: check box, start, content.
//
// A click in column 0 of the header ticks every row (or clears them all when
// all are ticked); columns 1-4 sort. A click on a row inverts its check box,
// in mode 1's last column it opens the status pop-up instead and ticks the
// row. In mode 1 a right click offers popup 16 of menu 156; its commands go
// to the list's parent.
#include <QTableView>

#include <memory>
#include <vector>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CBaseData;
class CTaskStatusWnd;
class CUnifySearchHeaderCtrl;
class QMenu;

class CIncompletePrimaryTaskListCtrl : public QTableView, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 22;
    static constexpr int kHeaderHeight = 22;
    static constexpr int kSortFlags = 5;

    explicit CIncompletePrimaryTaskListCtrl(QWidget* parent = nullptr);
    ~CIncompletePrimaryTaskListCtrl() override;

    // Places the list in parent with the columns of the mode (1-3).
    BOOL Create(const QRect& rect, QWidget* parent, UINT id, int mode);
    int GetMode() const { return m_mode; }
    int GetColumnCount() const;

    // --- rows ---------------------------------------------------------------
    // Appends a row that takes the record over; its status to set starts at
    // a task's own Status.
    void AddRecord(CBaseData* record);
    int GetRowCount() const { return int(m_rows.size()); }
    CBaseData* GetRecord(int row) const;
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);
    int GetStatusToSet(int row) const;
    void SetStatusToSet(int row, int status);
    // Takes a row out of the list; its record goes to the caller.
    std::unique_ptr<CBaseData> TakeRow(int row);
    // The selected rows, ascending.
    std::vector<int> SelectedRowList() const;
    // A cell's text (what sorting and the delegate read).
    QString CellText(int row, int column) const;

    // --- header actions -------------------------------------------------------
    // Sort by a column 1-4: its flag inverted, then the exchange order on
    // the column's text key (flag 0 ascending). Other columns: nothing.
    void SortByColumn(int column);
    int GetSortColumn() const { return m_sortColumn; }
    int GetSortFlag(int column) const { return column >= 0 && column < kSortFlags ? m_sortFlags[column] : 1; }
    // Ticks every row, or clears them all when every row is ticked.
    void ToggleAll();
    CUnifySearchHeaderCtrl* GetHeader() const { return m_header; }

    // --- status pop-up -----------------------------------------------------------
    void OpenStatusPopup(int row);
    CTaskStatusWnd* GetStatusPopup() const { return m_statusPopup.get(); }
    QMenu* GetContextMenu() const { return m_menu; }
    // A cell in viewport coordinates.
    QRect CellRect(int row, int column) const;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        std::unique_ptr<CBaseData> record;
        bool checked = false;
        int statusToSet = 6;
    };
    class Model;
    class Delegate;

    void SizeColumns();
    void OnHeaderClicked(int column);
    void ShowContextMenu(const QPoint& globalPos);
    void Refresh();
    QString SortKey(int row, int column) const;

    int m_mode = 1;
    std::vector<Row> m_rows;
    Model* m_model = nullptr;
    CUnifySearchHeaderCtrl* m_header = nullptr;
    int m_sortColumn = 1;
    int m_sortFlags[kSortFlags] = {1, 1, 1, 1, 1};
    std::unique_ptr<CTaskStatusWnd> m_statusPopup;
    QMenu* m_menu = nullptr;
};
