#pragma once
// The one-column list of record groups: each row a group name with its record
// count and a folder picture (empty group or not). The list keeps its own
// current row, edits a name in place, and reports clicks, double clicks, the
// end of an edit and drops to its parent.
#include <QListView>

#include <memory>
#include <vector>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"
#include "ui/EditListCtrl.h"

class CPlogGroup;
class QAbstractListModel;

class CPhoneHistoryListCtrl : public QListView, public CMessageTarget, public IEditListOwner
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 20;
    static constexpr int kTextLeft = 42;
    static constexpr int kPictureLeft = 20;
    // Presses left of this are not on a row.
    static constexpr int kDeadZone = 17;
    static constexpr int kNameLimit = 50;
    // Atlas cells of the two pictures (bitmaps 200 and 193).
    static const QRect kEmptyPictureCell;
    static const QRect kFilledPictureCell;

    struct Row {
        QString title;                     // group name, tabs as four blanks
        std::unique_ptr<CPlogGroup> group; // owned by the row
        int count = 0;
    };

    CPhoneHistoryListCtrl(QWidget* parent, UINT id);
    ~CPhoneHistoryListCtrl() override;

    // Appends a row for group (taken over); it becomes the current row. -1
    // for no group.
    int AddGroupRow(CPlogGroup* group);
    // The first row whose title is text, -1 when none (or text is empty).
    int FindRow(const QString& text) const;
    // Takes the row out (its group deleted when freeData, else handed to the
    // caller through the return value); the row above (row 0 for the first)
    // becomes current and is reported with UM_LIST_CLICK.
    std::unique_ptr<CPlogGroup> RemoveRow(int row, bool freeData = true);
    void DeleteAllRows();
    // In-place edit of the current row's name.
    void BeginEdit();
    // The counts of every group from the document, row 0 their sum.
    void Recount();

    int GetRowCount() const { return int(m_rows.size()); }
    const Row* GetRow(int row) const;
    Row* GetRow(int row);
    int GetCurrentRow() const { return m_currentRow; }
    // Makes row current and selected; reports it when it changed.
    void SetCurrentRow(int row);
    // The text the row shows: "name(count)".
    QString RowText(int row) const;
    CEditListCtrl* GetEditor() const { return m_editor; }
    int GetEditRow() const { return m_editRow; }
    UINT GetDlgCtrlID() const { return m_id; }

    // IEditListOwner
    void EndEdit(CEditListCtrl* editor) override;
    void TakeEditFocus() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class CModel;
    class CDelegate;
    void Refresh();

    UINT m_id;
    CModel* m_model;
    std::vector<Row> m_rows;
    int m_currentRow = -1;
    CEditListCtrl* m_editor = nullptr;
    int m_editRow = -1;
    bool m_settingCurrent = false;
};
