#pragma once
// The working area of the daily-record view: the record groups on the left;
// on the right the selected record's date, text and attachment thumbnails
// above a paged grid of the records of the chosen group. Records are added,
// edited, deleted, copied, cut, pasted, moved between groups and shown in
// the day view from here; every change goes through the document.
#include <QPointer>
#include <QWidget>

#include <vector>

#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "views/planning/AttachmentSlots.h"

class CBaseData;
class CGXSmartListCtrl;
class CImageRgnButton;
class CImageViewer;
class CPageButton;
class CPlog;
class CPlogGroup;
class CPlogGroupListWnd;
class CTrellaneDoc;
class GXCell;
class QLineEdit;
class QPlainTextEdit;

class CPlogWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kPageButtons = 14;
    static constexpr int kGroupWidth = 267;

    explicit CPlogWnd(QWidget* parent);
    ~CPlogWnd() override;

    // The view's reload: the pager and the group list again, which selects
    // "전체" and so reloads the records.
    void Refresh();

    // Record commands.
    void AddRecord();
    // Stores a new record (filed under "기타" without a group); with a dialog
    // its attachments follow. True when stored.
    bool StoreNewRecord(CPlog* plog, class IPlogEntryDlg* dialog);
    void EditRecord();
    void DeleteSelected();
    void DeleteAll();
    void CopyToClipboard(bool cut);
    void Paste();
    void MoveSelectedToGroup(const CPlogGroup* target);
    void GoToDay();
    void ShowMenu(const QPoint& globalPoint);

    // Paging.
    void StepPage(bool forward, bool selectLast);
    void GoToPage(int page);
    void Sort(int column);
    int GetCurrentPage() const { return m_currentPage; }
    int GetPageCount() const { return m_pageCount; }
    int GetBlockStart() const { return m_blockStart; }
    int GetSortKey() const { return m_sortKey; }
    int GetSortDirection(int key) const { return m_sortOrder[key]; }
    int GetGroupCount() const { return m_groupCount; }
    // Rows per page (the grid's visible rows; 10 when none fit).
    int RowsPerPage() const;

    CGXSmartListCtrl* Grid() const { return m_grid; }
    CPlogGroupListWnd* Groups() const { return m_groups; }
    QLineEdit* DateBox() const { return m_dateBox; }
    QPlainTextEdit* TextBox() const { return m_textBox; }
    CAttachmentSlots& Slots() { return m_slots; }
    const std::vector<CPageButton*>& PageButtons() const { return m_pageButtons; }
    QString ShownKey() const { return m_shownKey; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The main window's keys (Alt combinations, Ctrl with anything but C)
    // handed to it, and Escape and Enter kept in the pane; true when the
    // pane's child must not act on the key.
    bool RouteKey(QObject* watched, QKeyEvent* key);
    LRESULT OnCommand(UINT id, UINT code);
    void Reload();
    void ShowRecord(CBaseData* record);
    void ClearDisplay();
    void SelectRecord(const CBaseData* record);
    void Layout();
    void LayoutPager();
    void ShowAttachments(CBaseData* record);
    void HideAttachments();
    bool IsAllGroup() const;
    QString AllLabel() const;
    QList<GXCell*> SelectedCells() const;
    void CopyRowsAsText();
    void StartDrag();
    void OnGroupNew(CPlogGroup* group);
    void OnGroupChanged(CPlogGroup* group);
    void OnGroupDelete(CPlogGroup* group);
    void OpenFolder();
    void ExportFocused();
    CImageViewer* FocusedThumb() const;
    void ReloadGroupCount();

    CPlogGroupListWnd* m_groups;
    CGXSmartListCtrl* m_grid;
    QLineEdit* m_dateBox;
    QPlainTextEdit* m_textBox;
    CImageRgnButton* m_buttons[4];
    std::vector<CPageButton*> m_pageButtons;
    CAttachmentSlots m_slots;

    int m_currentPage = 1;
    int m_pageCount = 1;
    int m_blockStart = 1;
    int m_sortKey = 2;
    int m_sortOrder[3] = {1, 1, 0};
    QString m_groupName;
    QString m_groupKey;
    int m_groupCount = 0;
    QString m_shownKey;
    UINT m_focusedThumbId = 0;
};
