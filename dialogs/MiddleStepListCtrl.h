#pragma once
// The numbered list in which the user types the children of one owner
// directly into the rows: the middle steps of a goal (5050, with their
// dates), the goals of a role link (5033) or the roles (5034). One row per
// live child, then one free row that takes a new child. The list edits the
// owner's child list in memory; storing is the host's business.
//
// To the parent: UM_SUBITEM_CHANGED(CItemData*, row) after a child's text or
// date changed, and the context menu's commands (posted WM_COMMAND).
#include <QMenu>
#include <QPointer>
#include <QTableView>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "ui/EditListCtrl.h"
#include "ui/QDDateTimeCtrl.h"

class CBaseData;
class CDataList;
class CImageRgnButton;
class CItemData;
class CMiddleStepModel;

class CMiddleStepListCtrl : public QTableView, public CMessageTarget, public IEditListOwner
{
    Q_OBJECT
public:
    enum { IDC_EDITOR = 10010, IDC_DATE_PICKER = 10300 };
    static constexpr int kRowHeight = 26;
    static constexpr int kNumberWidth = 40;
    static constexpr int kDateWidth = 135;
    static constexpr int kTipChars = 512;

    explicit CMiddleStepListCtrl(QWidget* parent = nullptr);
    ~CMiddleStepListCtrl() override;

    // Places the list in parent at rect with the control id and shows it.
    BOOL Create(const QRect& rect, QWidget* parent, UINT id);

    void SetDataType(int dataType);
    int GetDataType() const { return m_dataType; }
    void SetLinkedButton(CImageRgnButton* button) { m_linkedButton = button; }
    void SetContextMenuFlag(BOOL on) { m_contextMenu = on; }

    // Shows the children of the item's record (5033, 5050). The list owns
    // the item until ResetList with the delete flag; without a child list the
    // item is deleted at once.
    void LoadFromRecord(CItemData* item, BOOL deleteFlag);
    // The same for a child list that is no record (the roles, 5034).
    void LoadFromRecord(CItemData* item, CDataList* children, BOOL deleteFlag);
    void ResetList(BOOL deleteFlag);
    // Marks the row's child deleted in the child list and removes the row.
    void DeleteRow(int row);

    int GetRowCount() const;
    CDataList* GetChildList() const { return m_children; }
    CItemData* GetSharedItem() const { return m_item; }
    void GetClickedCell(int* row, int* column) const;
    // The text a row shows ("" for the free row) and its tip.
    QString RowText(int row) const;
    QString TipText(int row, int column) const;
    // The number of live children.
    int LiveCount() const;

    // Runs what a click on the cell does (the editor or the date picker).
    void ClickItem(int row, int column, const QPoint& point);
    // Opens the editor over row's text column.
    void BeginEdit(int row, const QString& text);
    // Ends an open edit as Enter does (hosts call it before they save).
    void EndEditing();

    CEditListCtrl* GetEditor() const { return m_editor; }
    CQDDateTimeCtrl* GetDatePicker() const { return m_picker; }
    QMenu* GetContextMenu() const { return m_menu; }

    // IEditListOwner
    void EndEdit(CEditListCtrl* editor) override;
    void TakeEditFocus() override { setFocus(Qt::OtherFocusReason); }
    // Enter ends the step's edit and opens the next row, the free one after
    // the last step.
    void EditReturned() override;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Enter on the list opens its current row: the dialog's default button
    // answers Enter only outside the list.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class CMiddleStepDelegate;
    void AddTrailingRow(int n);
    CBaseData* ChildAt(int row) const;
    COleDateTime StepDate(int row) const;
    void SizeColumns();
    void ShowDatePicker(int row, const QRect& rect, const COleDateTime& date);
    void ShowContextMenu(const QPoint& pos);
    // Opens the editor on a row's text; the free row only while it is free.
    void EditRow(int row);

    CMiddleStepModel* m_model;
    CDataList* m_children = nullptr;
    int m_dataType = 5050;
    CImageRgnButton* m_linkedButton = nullptr;
    int m_clickedRow = -1;
    int m_clickedColumn = -1;
    CEditListCtrl* m_editor = nullptr;
    QPointer<CQDDateTimeCtrl> m_picker;
    BOOL m_contextMenu = TRUE;
    CItemData* m_item = nullptr;
    QPointer<QMenu> m_menu;
};
