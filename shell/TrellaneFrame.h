#pragma once
// The one main window of the planner: a frameless window drawn from the skin
// that owns the menu bar, the tool bar, the tab strip, the views, the tray
// icon and the print binding. It routes the commands and keys of the whole
// program, drives the periodic work by timers (alarm checks, the hourly
// rescan, the daily carry-over, Google synchronisation), hides to the tray
// when closed, ends only on an explicit request, and backs the general data
// file up when it ends.
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"
#include "shell/ViewManager.h"

class COstrivaneConfig;
class CManualDlg;
class CMenuWnd;
class CPlannerView;
class CTabButtonWnd;
class CToolBarWnd;
class IPrintInterface;
class QMenu;
class QSystemTrayIcon;
class CTrayClickWhileModal;

class CTrellaneFrame : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    // The skinned border around the client area: left, caption, right, bottom.
    static constexpr QMargins kBorder{7, 27, 7, 22};
    // The registry value naming the backup a close could not make, told
    // at the next start.
    static constexpr const char* kBackupNotMadeValue = "BackupNotMade";
    static constexpr int kMinWidth = 850;
    static constexpr int kMinHeight = 480;
    static constexpr int kDefaultWidth = 900;
    static constexpr int kDefaultHeight = 712;
    // Client-area bands: tool bar, tab strip, view.
    static constexpr int kToolBarHeight = 39;
    static constexpr int kTabStripTop = 39;
    static constexpr int kViewTop = 87;
    // The caption band (window coordinates) that moves the window.
    static constexpr int kCaptionTop = 3;
    static constexpr int kCaptionHeight = 30;

    explicit CTrellaneFrame(QWidget* parent = nullptr);
    ~CTrellaneFrame() override;

    // Creation: settings, bars, placement, the first views, print binding,
    // title, transparency, tray icon and timers.
    void Create();

    // ---- views ---------------------------------------------------------
    // Shows the view of that id (1-9, 12); FALSE for other ids or when no
    // view could be shown.
    BOOL SwitchView(WORD viewId);
    CPlannerView* GetCurrentView() const { return m_views.GetCurrentView(); }
    CPlannerView* GetView(WORD viewId) const { return m_views.GetView(viewId); }
    WORD GetCurrentViewId() const { return m_views.GetCurrentViewId(); }
    // Ctrl+Tab: the next of views 1-8 (from any other view: the day view).
    void ShowNextView();
    // Switches to the day view through the tab strip and raises the window.
    void ShowDayView();

    CMenuWnd* GetMenuWnd() const;
    CToolBarWnd* GetToolBarWnd() const;
    CTabButtonWnd* GetTabButtonWnd() const;
    // The manual's own window while it is open (see OpenHelp).
    CManualDlg* GetManualWindow() const;

    // ---- commands --------------------------------------------------------
    void ExcuteUpdate();
    // 0 when the print library is bound and was asked; else message 10101,
    // an Error line naming the library, and 1.
    int PrintData();
    int PrintPreview();
    // Binds the print library once (folder: where it is looked for, the
    // program folder by default; a folder given binds again from there).
    void LoadPrint(const QString& folder = QString());
    IPrintInterface* GetPrintInterface() const { return m_print.get(); }
    void ShowIncompleteTaskImport(BOOL bAuto);
    void ShowMobileSync();
    // -1 when the choice dialog did not end with IDOK, else 0.
    int ImportFromOutlook();
    void OnConfigure();
    void ApplyDisplaySettings();

    // ---- window life -----------------------------------------------------
    void SavePlacement();
    void RestorePlacement();
    void HideToTray();
    // The close's check and backup. displayThere false: the display is gone
    // (nothing is shown, the work runs on this thread).
    void BackupInAppDataFolder(bool displayThere = true);
    // The one guarded way the hidden window comes back (tray double click,
    // tray "열기", a second start): with "TrayLock" "1" the program password
    // is asked first; requests while that prompt is open are ignored. The
    // window, or the modal dialog left open on it, is activated with the
    // activation token a second start handed on (see ActivateWindowWith).
    // Once the close has begun the window stays as it is.
    void ShowGuarded(const QString& activationToken = QString());
    // Ends the program: close requested, then close.
    void RequestClose();
    // The session ends (SIGTERM, log-out): stop the Google worker and close
    // the data files.
    void OnEndSession();
    // The session ends and the program with it.
    void EndSessionAndClose();
    // The display is gone and the program ends without its window: the
    // session's end, and with closeAsked (the session's end or a close was
    // asked for) the close's backup, unless the close has already run it.
    void EndWithoutDisplay(bool closeAsked);

    int GetColorIndex() const { return m_colorIndex; }
    BOOL IsCloseRequested() const { return m_closeRequested; }
    bool IsAltPending() const { return m_altPending; }
    QSystemTrayIcon* GetTrayIcon() const { return m_tray; }
    QMenu* GetTrayMenu() const { return m_trayMenu; }
    bool IsShutDown() const { return m_shutDown; }

    // The border pieces for a window of w x h at a colour index: where each
    // goes (window coordinates) and where it comes from in the skin.
    static std::vector<std::pair<QRect, QRect>> BorderPieces(int w, int h, int colorIndex);
    // A colour index the frame takes: 0-22 stay, others become GetBGColorIndex.
    static int CheckedColorIndex(int index);

signals:
    // The close has begun: its check and backup come next. A later start
    // waits for the program to end rather than ask this one to show.
    void closing();
    // The program ends: the window has been shut down.
    void programClosed();

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT id) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // After the first paint, or kFinishCreateFallbackMs after Create for a
    // window not painted by then, once: the data file's check is settled,
    // the Google synchronisation starts, and the window counts as created.
    void FinishCreate();
    LRESULT OnCommand(UINT id);
    // The keyboard and mouse routing; true when the event is consumed.
    bool RouteKey(QKeyEvent* event);
    bool RouteMouse(QObject* watched, QEvent* event);
    void OpenMenuPopup(UINT buttonId);
    bool FocusIsTextEditor() const;
    void RecalcBars();
    void LayoutView();
    void ReleaseDatabasesIfIconic();
    void ShutDown();
    // Adds the tray icon once a tray is there (the tray menu is made at the
    // first call).
    void CreateTrayIcon();
    static bool IsTrayAvailable();
    void OnTrayNotify(LPARAM mouseMessage);
    // The print or preview export is there; else logged under function and
    // told with 10101.
    bool PrintLibraryReady(const char* function, bool preview);
    void OpenHelp();
    void OpenWebSite();
    void ShowAbout();
    void SetColorIndex(int index);
    // Asks (OK/Cancel layout) or tells (OK layout) a string-table message.
    int Ask(UINT stringId);
    void Tell(UINT stringId);
    void PostToCurrentView(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL SkipTransparency() const;
    Qt::Edges EdgesAt(const QPoint& pos) const;

    QPointer<CMenuWnd> m_menu;
    QPointer<CToolBarWnd> m_toolBar;
    QPointer<CTabButtonWnd> m_tabs;
    QPointer<CManualDlg> m_manual;
    CViewManager m_views;
    std::unique_ptr<IPrintInterface> m_print;
    std::unique_ptr<COstrivaneConfig> m_config;
    int m_colorIndex = 11;
    QMenu* m_trayMenu = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    std::unique_ptr<CTrayClickWhileModal> m_trayClicks;
    BOOL m_closeRequested = FALSE;
    bool m_altPending = false;
    bool m_showPromptOpen = false;
    bool m_shutDown = false;
    bool m_created = false;
    // The end of the creation waits for the window's first paint, at most
    // this long.
    static constexpr int kFinishCreateFallbackMs = 1000;
    bool m_createPending = false;
    // "DayOfTheWeek" as the configuration command found it (-1: not yet).
    int m_dayOfTheWeek = -1;
    // The input event last routed (events travel up to the parents; each
    // is routed once).
    const QEvent* m_lastRouted = nullptr;
    int m_lastKey = 0;
    Qt::KeyboardModifiers m_lastModifiers;
    struct PointerIdentity {
        int type = 0;
        quint64 timestamp = 0;
        QPoint globalPos;
        int detail = 0;
        bool operator==(const PointerIdentity&) const = default;
    };
    PointerIdentity m_lastPointer;
};

// The one main frame, set by its constructor.
extern CTrellaneFrame* theFrame;
