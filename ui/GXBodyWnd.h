#pragma once
// The body of the grid (its scroll area's viewport): the cells, the rows
// they make, painting, selection by mouse and keyboard, the rubber band,
// cell tips and drops.
//
// Rows are plain records: the cells of each row index and the row's height
// (its tallest cell). Their tops are kept as a prefix sum, so the row at a
// point is a binary search and a paint touches only the visible rows. In
// content coordinates row i covers [top(i), top(i) + height(i)); its first
// pixel is the grid line above it and the cells paint below that line.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class CBaseData;
class CGXSmartListCtrl;
class CQDToolTipCtrl;
class GXCell;

class CGXBodyWnd : public QWidget
{
public:
    explicit CGXBodyWnd(CGXSmartListCtrl* grid);
    ~CGXBodyWnd() override;

    // --- cells
    GXCell* AddCell(CBaseData* item, int row, int column);
    void UpdateCell(GXCell* cell, CBaseData* item);
    void RemoveCell(GXCell* cell);
    bool RemoveCellAt(int row, int column);
    void DeleteAllCells();
    GXCell* FindCell(int row, int column) const;
    // The cell under a point of the body.
    GXCell* GetCellAt(const QPoint& point) const;
    // Wraps the cell's text to its column (less the attachment icon where the
    // cell has one); nothing when neither the text nor that width changed
    // since the last time.
    void MeasureCell(GXCell* cell);
    // The width a cell's text is wrapped to and drawn in.
    int TextWidth(const GXCell* cell) const;
    // Measures every cell again (after the column widths changed).
    void MeasureAll();
    const std::vector<std::unique_ptr<GXCell>>& Cells() const { return m_cells; }
    bool Contains(const GXCell* cell) const;

    // --- selection
    void ClickSelect(GXCell* cell, bool toggle, Qt::KeyboardModifiers modifiers);
    void MoveByKey(int key);
    // Every cell to the state, each change reported; clearing then also
    // sends UM_GX_SELECTCLEARED(0, 0).
    void SelectAll(bool selected);
    // Rubber band (body coordinates): cells it touches selected, the others
    // not, without telling the owner.
    void SelectRect(const QRect& rect);
    void ScrollCellIntoView(GXCell* cell);

    // --- rows
    int RowCount() const { return int(m_rows.size()); }
    int RowTop(int row) const { return m_tops[size_t(row)]; }
    int RowHeight(int row) const { return m_rows[size_t(row)].height; }
    int TotalHeight() const { return m_tops.back(); }
    // The row whose band holds content y (binary search); -1 outside.
    int RowAtContentY(int y) const;
    // The row's painted band in body coordinates (below its grid line).
    QRect RowRect(int row) const;
    QRect CellRect(const GXCell* cell) const;
    void RepaintRow(int row);
    // The row tip (CellTips).
    CQDToolTipCtrl* Tip() const { return m_tip.get(); }
    void HideTip(const GXCell* cell = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct GXRow
    {
        int height = 0;
        std::vector<GXCell*> cells;
    };

    int ScrollPos() const;
    // Cells of rows from..end are collected again and the tops recomputed.
    void RecollectFrom(int from);
    void RecomputeTopsFrom(int from);
    void RowHeightChanged(int row);
    void PaintRow(QPainter& painter, int row);
    void PaintCell(QPainter& painter, const GXCell* cell, const QRect& rowRect);
    // Asks the document which cells of the rows have attachments; true when
    // a row's height changed because its text wrapped again beside the icon.
    bool FetchAttachments(int firstRow, int lastRow);
    void UpdateTip(GXCell* cell, int row);
    void ReleaseAfterBand(QMouseEvent* event);

    CGXSmartListCtrl* m_grid;
    std::vector<std::unique_ptr<GXCell>> m_cells; // in the order added
    std::vector<GXRow> m_rows;
    std::vector<int> m_tops{0};                    // size rows + 1
    GXCell* m_anchor = nullptr;

    // Mouse: 0 idle, 1 pressed off the cells, 3 drawing the band.
    int m_dragState = 0;
    QPoint m_start;
    QRect m_band;
    GXCell* m_hover = nullptr;
    std::unique_ptr<CQDToolTipCtrl> m_tip;
    const GXCell* m_tipCell = nullptr;
    int m_tipRow = -1;
};
