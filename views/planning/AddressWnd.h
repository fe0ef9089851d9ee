#pragma once
// The address-book pane: the cards a page at a time, filtered by the text
// of the view's search box, in the columns the user chose, ordered by the
// clicked column. Storing, deleting and the dialogs are the view's; the pane
// asks for them with UM_ADDRESS_ADD, UM_ADDRESS_EDIT(row, card),
// UM_ADDRESS_DELETE(0, card) and UM_ADDRESS_GROUP_EDIT, sent to its parent.
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <vector>

#include "data/QueryCondition.h"
#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CImageRgnButton;
class CPageButton;
class CUnitfySearchListCtrl;

// The mail link to a set of addresses: each trimmed, empty ones skipped,
// every byte outside the unreserved characters, "+" and "@" percent-encoded
// (so no address can add headers, a body or recipients), joined with ",".
QString BuildMailLink(const QStringList& emails);

class CAddressWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    static constexpr int kPageButtons = 14;
    static constexpr int kPollMs = 100;

    explicit CAddressWnd(QWidget* parent);
    ~CAddressWnd() override;

    // Where the filter text comes from (the view's search box).
    void SetSearchTextSource(std::function<QString()> source) { m_searchText = std::move(source); }

    // Columns, the first page, the buttons, the pager and the poll timer.
    void Initialise();
    // Re-reads the page; without force only when the search text or the
    // number of rows that fit changed.
    void Refresh(BOOL force);
    void GoToPage(int page);
    void Edit();
    void DeleteSelected();
    void DeleteShown();
    void SendMail();
    void Export();
    // Rebuilds the columns from the stored field list.
    void RebuildColumns();

    CUnitfySearchListCtrl* List() const { return m_list; }
    CImageRgnButton* Button(UINT id) const;
    const std::vector<CPageButton*>& PageButtons() const { return m_pageButtons; }
    int GetCurrentPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    int GetRowsPerPage() const { return m_rows; }
    // The cards the last refresh counted.
    int GetCardCount() const { return m_count; }
    int GetSortFlag(int field) const { return field >= 0 && field < kFields ? m_flags[field] : 0; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kFields = CQueryCondition::kAddressFieldCount;
    LRESULT OnCommand(UINT id);
    int RowsThatFit() const;
    QList<int> SelectedRows() const;
    void SelectRow(int row);
    void LayoutPager();
    void Layout();
    void SaveWidths();
    int SortField() const;

    CImageRgnButton* m_buttons[5] = {};
    CUnitfySearchListCtrl* m_list = nullptr;
    std::vector<CPageButton*> m_pageButtons;
    std::function<QString()> m_searchText;
    int m_clickedRow = -1;
    QString m_lastText;
    int m_rows = 20;
    int m_page = 1;
    int m_pageCount = 1;
    int m_count = 0;
    int m_first = 1;
    int m_flags[kFields] = {};
    int m_sortColumn = 0;
    bool m_columnsDirty = true;
    // The list has been placed by the layout: only then are its widths
    // worth keeping.
    bool m_placed = false;
};
