#pragma once
// The all-day strip above one day column of the grid. It stacks its items,
// grows over the body while the pointer rests on its expand mark, has its own
// in-place edit, and shares the grid's selection, menu, index counter and
// messages to the control.
#include <QWidget>

#include <map>
#include <memory>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"
#include "schedulegrid/SubCell.h"

class CQDScheduleWnd;
class CScheduleEdit;

class CAlldaySchedule : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    CAlldaySchedule(CQDScheduleWnd* grid, QWidget* control, int column, double date);

    int Column() const { return m_column; }
    // -10 - column: the strip's slot code.
    int ColumnCode() const { return -10 - m_column; }
    double Date() const { return m_date; }
    void SetDate(double date) { m_date = date; }

    // index -1 takes the grid's next index. Returns the index.
    int Insert(int index, const QString& subject, const QString& content, qint16 alarm, qint32 data, bool notify);
    // mode 1 tells the host (Event_Modify); -1 for an unknown index.
    int Modify(int index, const QString& subject, const QString& content, qint16 alarm, qint32 data, int mode);
    // mode 1 only asks the host; -1 for an unknown index.
    int Remove(int index, int mode, int flag);
    void Clear();
    void ClearSelection();
    // Item index at a client point, -4 for none.
    int HitTest(int x, int y) const;
    CSubCell* Item(int index) const;
    const std::map<int, std::unique_ptr<CSubCell>>& Items() const { return m_items; }
    void SetBackColor(COLORREF colour);
    void MoveHome();
    void Collapse();
    bool Expanded() const { return m_expanded; }
    void Select(int index);
    int SelectedItem() const { return m_selected; }

    CScheduleEdit* Edit() const { return m_edit; }
    void EndEdit(int a);
    bool EditDirty() const { return m_dirty; }
    void OnCommand(UINT id);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QRect HomeRect() const;
    QRect MarkRect() const;
    void Restack();
    void Expand();
    void SetHeight(int height);
    void PlaceEdit();

    CQDScheduleWnd* m_grid;
    QWidget* m_control;
    int m_column;
    double m_date;
    std::map<int, std::unique_ptr<CSubCell>> m_items;
    COLORREF m_back = 0xBEC8CD;
    qint64 m_clickTime = -1000000;
    bool m_expanded = false;
    CScheduleEdit* m_edit = nullptr;
    int m_selected = -5;
    int m_editMode = 0;
    int m_editIndex = -1;
    bool m_dirty = false;
    QRect m_editRect;
    // Press on an item: dragged out beyond the drag distance, selected on
    // release before that.
    int m_pressItem = -4;
    QPoint m_pressPos;
    bool m_dragged = false;
};
