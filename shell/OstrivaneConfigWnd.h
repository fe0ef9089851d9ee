#pragma once
// The settings window ("환경 설정"): a list of seven pages beside the shown
// page, with OK, Apply and Cancel. The window only creates, switches,
// applies and destroys its pages; each page loads its own values and stores
// them when it is sent UM_CONFIG_APPLY (non-zero answer = stored).
//
// Opening: construct with the owner, optionally SetStartPage and
// SetDisplaySettingsApplier, then exec(): IDOK after OK stored every page,
// IDCANCEL after Cancel, Escape or the close button. A page that fails to
// store keeps the window open on that page (pages before it stay stored).
#include <QPointer>

#include <functional>

#include "platform/WinTypes.h"
#include "ui/QDDialog.h"

class QLabel;
class QListWidget;
class COstrivaneConfigGeneralWnd;

class COstrivaneConfigWnd : public CQDDialog
{
    Q_OBJECT
public:
    // Page indexes.
    enum Page {
        PageGeneral = 0,
        PageMobileSync = 1,
        PagePassword = 2,
        PagePrimaryTaskImport = 3,
        PageFileSaveLocation = 4,
        PageDBLocation = 5,
        PageCalender = 6,
        kPageCount = 7,
    };
    // Control ids.
    enum {
        IDC_APPLY = 1296,
        IDC_PAGE_LIST = 1297,
        IDC_PAGE_CAPTION = 1324,
    };
    static constexpr int kWidth = 560;
    static constexpr int kHeight = 420;

    explicit COstrivaneConfigWnd(QWidget* parent = nullptr);
    ~COstrivaneConfigWnd() override;

    // The page shown first; only before the window runs.
    void SetStartPage(int page);
    int GetCurrentPage() const { return m_currentPage; }
    // What asks the main frame to take over changed settings after every
    // apply (its ApplyDisplaySettings).
    void SetDisplaySettingsApplier(std::function<void()> applier) { m_applyDisplaySettings = std::move(applier); }

    // The page window of an index (null before set-up or when missing).
    QWidget* GetPage(int page) const;
    QListWidget* GetPageList() const { return m_list; }
    QLabel* GetPageCaption() const { return m_caption; }
    CImageRgnButton* GetOkButton() const { return m_ok; }
    CImageRgnButton* GetApplyButton() const { return m_apply; }
    CImageRgnButton* GetCancelButton() const { return m_cancel; }

    // Sends UM_CONFIG_APPLY to one page, or to all in index order (-1)
    // until one fails; then 10312 (19081 with the cause where a file could
    // not be written), and in every case the frame is asked to
    // take over the settings. The index of the page that failed, or -1.
    int ApplyPages(int page);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab past a page's last control, or Shift+Tab before its first, is the
    // page handing the focus back: UM_PANE_TAB_NAV (0 to OK, 1 to the list).
    bool focusNextPrevChild(bool next) override;

private:
    void InitButtons();
    void CreatePages();
    QWidget* CreatePage(int index);
    void ShowPage();
    void LoadPages();
    void OnSelchangePageList();
    void OnTabNav(WPARAM toList);
    void DestroyPages();

    QPointer<QWidget> m_pages[kPageCount];
    QPointer<COstrivaneConfigGeneralWnd> m_general;
    QPointer<CImageRgnButton> m_ok;
    QPointer<CImageRgnButton> m_apply;
    QPointer<CImageRgnButton> m_cancel;
    QPointer<QListWidget> m_list;
    QPointer<QLabel> m_caption;
    int m_currentPage = 0;
    bool m_pagesDestroyed = false;
    std::function<void()> m_applyDisplaySettings;
};
