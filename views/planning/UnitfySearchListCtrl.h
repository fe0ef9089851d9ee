#pragma once
// The list of search results and, in address mode (5120), of address cards.
// Rows carry CItemData payloads that the list owns: ClearRows, DeleteRow and
// the list's end delete them. The list draws its rows itself (25-pixel rows,
// grid lines, full-row selection) under a CUnifySearchHeaderCtrl.
//
// To its owner (the parent widget):
//   UM_LIST_SORT(column)          sent when a header column is clicked;
//   UM_LIST_CLICK(row)            sent on a click, UM_LIST_DBLCLK(row) on a
//                                 double click;
//   UM_EDIT_KILLFOCUS             posted on every press;
//   WM_COMMAND(id)                the context menu's commands.
#include <QMenu>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <vector>

#include "platform/WinTypes.h"

class CItemData;
class CResultListModel;
class CUnifySearchHeaderCtrl;

class CUnitfySearchListCtrl : public QTableView
{
    Q_OBJECT
public:
    enum { kSearchMode = 0, kAddressMode = 5120 };
    // One direction flag per column in search mode, per card field index
    // (0-20) in address mode.
    static constexpr int kColumnFlags = 21;
    // A right click this near the left edge opens no menu.
    static constexpr int kMenuMargin = 16;
    // The clip of a row with attachments.
    static const QRect kClipCell;

    explicit CUnitfySearchListCtrl(QWidget* parent = nullptr);
    ~CUnitfySearchListCtrl() override;

    // Search mode (0) or address mode (5120); builds the columns.
    void SetMode(int dataType);
    int GetMode() const { return m_mode; }
    // The address mode's visible card fields, in column order (default: the
    // stored "AddressSelectFieldList", else "0;1;2;9;4;").
    void SetAddressFields(const QList<int>& fields);
    QList<int> GetAddressFields() const { return m_fields; }
    void SetRowHeight(int height);
    int GetRowHeight() const { return m_rowHeight; }
    void SetToolTips(BOOL on) { m_toolTips = on; }

    int GetSortColumn() const { return m_sortColumn; }
    void SetSortColumn(int column) { m_sortColumn = column; }
    // The direction flag of a column (address mode: of its field).
    int GetSortFlag(int column) const;
    int GetHitRow() const { return m_hitRow; }

    // Inserts the payload as row 0 (the list owns it) and returns 0; -1 for
    // no payload.
    int InsertResult(CItemData* item);
    // Sorts the pending results by the sort column and its flag and inserts
    // them, so that each kind shows in order.
    void InsertSortedResults(std::vector<std::unique_ptr<CItemData>> results);
    void ClearRows();
    void DeleteRow(int row);
    int GetRowCount() const;
    CItemData* GetItemData(int row) const;

    // Column widths (Algorithm of the address mode; width 0 = client width).
    void SizeColumns(int width = 0);
    // The width the columns share: the list's inside, less a shown scroll bar.
    int ClientWidth() const;
    // Stores the address columns' shares under name (nothing while the
    // client is 20 pixels wide or less).
    void SaveColumnWidths(const QString& name);

    CUnifySearchHeaderCtrl* Header() const { return m_header; }
    // The context menu shown last, while it is open.
    QMenu* GetContextMenu() const { return m_menu; }
    // The tip of a cell; "" for none.
    QString TipText(int row, int column) const;
    // The text a cell shows.
    QString CellText(int row, int column) const;
    // The kind name of a DataType; "" for an unknown kind.
    static QString KindName(int dataType);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CResultRowDelegate;
    QWidget* Owner() const;
    int FlagIndex(int column) const;
    void BuildColumns();
    void ShowContextMenu(const QPoint& pos);
    void OnHeaderClicked(int column);

    CResultListModel* m_model;
    CUnifySearchHeaderCtrl* m_header;
    BOOL m_toolTips = TRUE;
    int m_rowHeight = 25;
    int m_mode = kSearchMode;
    int m_sortColumn = 0;
    int m_sortFlags[kColumnFlags] = {};
    int m_hitRow = -1;
    QList<int> m_fields;
    QPointer<QMenu> m_menu;
};
