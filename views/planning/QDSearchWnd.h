#pragma once
// The search pane of view 12: a keyword, the record kinds to search and one
// combined result list over eight kinds, a page at a time. All matches of
// the first ticked kind come first, then the next kind, and so on; the pane
// counts every kind and fetches only the kinds whose matches reach into the
// shown page.
//
// To its parent: WM_COMMAND ID_SEARCH_EDIT (posted) to open the selected
// result. To the main window when it goes: UM_DIALOG_CLOSED (130).
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class QCheckBox;
class QLabel;
class CCommonEditCtrl;
class CItemData;
class CImageRgnButton;
class CPageButton;
class CTodayDateWnd;
class CUnitfySearchListCtrl;
class CWebBrowserDlg;

class CQDSearchWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    // Bit n (1-8) of the kind mask searches kind n; 510 searches all.
    static constexpr short kAllKinds = 510;
    static constexpr int kKindCount = 8;
    static constexpr int kPageButtons = 14;
    // The DataType of kind bit n (1-8).
    static int KindDataType(int bit);

    explicit CQDSearchWnd(QWidget* parent);
    ~CQDSearchWnd() override;

    // Runs the search command: a changed keyword (compared untrimmed)
    // returns to page 1.
    void Search();
    // Deletes the selected results after asking.
    void DeleteSelected();
    // Repaints the list header and drops the web strip (laid out anew).
    void Refresh();
    // Clamps page to 1..page count, shows it.
    void GoToPage(int page);

    CUnitfySearchListCtrl* List() const { return m_list; }
    CCommonEditCtrl* KeywordEdit() const { return m_edit; }
    QCheckBox* KindBox(int index) const { return m_boxes[index]; } // 0 = all
    const std::vector<CPageButton*>& PageButtons() const { return m_pageButtons; }
    short GetSearchTypeMask() const { return m_mask; }
    QString GetKeyword() const { return m_keyword; }
    int GetCurrentPage() const { return m_page; }
    int GetPageCount() const { return m_pageCount; }
    int GetRowsPerPage() const { return m_rows; }
    int GetResultCount() const { return m_count; }
    // The kinds the last fill fetched rows of, in order.
    const QList<int>& FetchedKinds() const { return m_fetched; }
    // Whether the pager strip shows anything.
    bool IsPagerShown() const;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    LRESULT OnCommand(UINT id);
    void OnKindBox(UINT id);
    void Fill();
    void FetchKind(int dataType, int shownBefore, std::vector<std::unique_ptr<CItemData>>& pending);
    void SetConditions(int shownBefore);
    int RowsPerPage() const;
    void LayoutPager();
    void Layout();
    bool ListKey(QKeyEvent* key, bool release);
    void SelectRow(int row);
    void Close();

    CUnitfySearchListCtrl* m_list = nullptr;
    CCommonEditCtrl* m_edit = nullptr;
    CImageRgnButton* m_button = nullptr;
    QLabel* m_kindLabel = nullptr;
    QLabel* m_wordLabel = nullptr;
    QCheckBox* m_boxes[kKindCount + 1] = {};
    std::vector<CPageButton*> m_pageButtons;
    CTodayDateWnd* m_date = nullptr;
    QPointer<CWebBrowserDlg> m_web;

    QString m_keyword;
    short m_mask = kAllKinds;
    int m_rows = 20;
    int m_page = 1;
    int m_pageCount = 1;
    int m_first = 1;
    int m_count = 0;
    // The list's last sort column other than the type column.
    int m_sortColumn = 2;
    QList<int> m_fetched;
    bool m_closed = false;
};
