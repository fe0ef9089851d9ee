#pragma once
// The weekly planning sheet: one plan as a fixed one-column sheet of 25-pixel
// rows (the four renewal areas, then a block per role with its goals, padded
// to the same shape every week). The sheet never changes the plan; it shows
// a plan the view owns and reports to its parent:
//   UM_SHEET_DBLCLK(row, 0)       sent on a double click
//   UM_DRAG_START(row, 0)         posted when a role band, role or goal band
//                                 row is dragged
//   UM_DROP_ITEM(&payload, row)   sent on a drop of the program's payload
//   WM_COMMAND                    the context menu's commands
#include <QAbstractScrollArea>
#include <QPointer>
#include <QVector>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"
#include "views/planning/WeeklyPlanUtil.h"

class CQDToolTipCtrl;
class CWeeklyVellicor;
class QMenu;

class CWeeklyVellicorListCtrl : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 25;
    static constexpr int kHeaderHeight = 25;
    static constexpr int kTipChars = 512;

    explicit CWeeklyVellicorListCtrl(QWidget* parent = nullptr);
    ~CWeeklyVellicorListCtrl() override;

    // Places the sheet in parent with the control id, fills the empty sheet
    // and shows it.
    BOOL Create(const QRect& rect, QWidget* parent, UINT id);

    // Shows plan (not owned); null is ignored.
    void SetWeeklyVellicor(CWeeklyVellicor* plan);
    // Deletes the rows; with forget, the plan is dropped too.
    void Empty(BOOL forget);
    // Empty, then the rows of the kept plan (or of none).
    void Rebuild(BOOL forget);
    CWeeklyVellicor* GetCurrentRecord() const { return m_plan; }

    int GetRowCount() const { return m_rows.size(); }
    int RowKind(int row) const;
    QString RowText(int row) const;
    // The row of the last click, double click or right click (-1 before).
    void GetClickedCell(int* row, int* column) const;
    // The row under a point of the viewport, or -1.
    int RowAt(const QPoint& point) const;
    QRect RowRect(int row) const;
    QString HeaderText() const;
    QMenu* ContextMenu() const { return m_menu; }
    // The text of the tip: the plan's summary, wrapped and cut; empty
    // without a plan.
    QString TipText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBar();
    void DrawRow(QPainter& painter, int row, const QRect& rect);
    void ShowMenu(const QPoint& viewportPos);

    CWeeklyVellicor* m_plan = nullptr;
    QWidget* m_header = nullptr;
    QVector<weeklyplan::SheetRow> m_rows;
    int m_clickedRow = -1;
    int m_selectedRow = -1;
    int m_pressRow = -1;
    QPoint m_pressPoint;
    bool m_dragReported = false;
    QPointer<QMenu> m_menu;
    CQDToolTipCtrl* m_tip = nullptr;
};
