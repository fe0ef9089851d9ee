#include "shell/TrellaneFrame.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "common/LogWriter.h"
#include "common/OstrivaneConfig.h"
#include "common/SystemUtil.h"
#include "data/DataBackup.h"
#include "data/QDDatabase.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/ResponsiveWork.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/FrameUtil.h"
#include "platform/gui/ScreenList.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowActivation.h"
#include "platform/gui/WindowUtil.h"
#include "shell/AboutDlg.h"
#include "shell/ManualDlg.h"
#include "shell/MenuWnd.h"
#include "shell/OstrivaneConfigWnd.h"
#include "shell/PlannerView.h"
#include "shell/PrintInterface.h"
#include "shell/TabButtonWnd.h"
#include "shell/ToolBarWnd.h"
#include "shell/TrellaneApp.h"
#include "shell/TrayClickWhileModal.h"
#include "ui/MenuTable.h"
#include "ui/ShellHooks.h"

CTrellaneFrame* theFrame = nullptr;

namespace {
// Mouse messages of the tray notification (lParam of UM_TRAY_NOTIFY).
constexpr LPARAM kTrayDoubleClick = 0x0203; // WM_LBUTTONDBLCLK
constexpr LPARAM kTrayRightDown = 0x0204;   // WM_RBUTTONDOWN
// Show commands handed to the address view.
constexpr int kSwHide = 0;
constexpr int kSwShow = 5;
// How long the close's check and backup run before a wait is shown.
constexpr int kCloseWaitShownAfterMs = 500;
// Modifier keys of UM_STEP_DATE.
constexpr LPARAM kVkControl = 17;
constexpr LPARAM kVkMenu = 18;

QString ProgramDir()
{
    if (theApp && !theApp->m_strProgramDir.isEmpty())
        return theApp->m_strProgramDir;
    return QCoreApplication::applicationDirPath() + '/';
}

BOOL ReadReg(const QString& name, QString& value)
{
    if (theDoc)
        return theDoc->GetRegString(name, value);
    if (theApp)
        return theApp->GetRegString(name, value);
    return FALSE;
}

void WriteReg(const QString& name, const QString& value)
{
    if (theDoc)
        theDoc->SetRegString(name, value);
}

// Registry text as the C run-time's conversion reads it: leading digits,
// 0 for text that is no number.
int RegInt(const QString& name)
{
    QString text;
    if (!ReadReg(name, text))
        return 0;
    return std::atoi(text.trimmed().toLatin1().constData());
}

} // namespace

CTrellaneFrame::CTrellaneFrame(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , CMessageTarget(this)
{
    theFrame = this;
    m_views.SetFrame(this);
    setObjectName(QStringLiteral("TrellaneFrame"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setContentsMargins(kBorder);
    setMinimumSize(kMinWidth, kMinHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

CTrellaneFrame::~CTrellaneFrame()
{
    qApp->removeEventFilter(this);
    if (!m_shutDown && m_created) {
        // Destroyed without the close path (tests, a failed start): leave
        // no tray icon or bars behind.
        delete m_tray;
        m_tray = nullptr;
    }
    m_views.RemoveAll();
    if (CSkinContext::Current().HasFrameColorIndex())
        CSkinContext::Current().ClearFrameColorIndex();
    if (GetMainWindow() == this)
        SetMainWindow(nullptr);
    if (theFrame == this)
        theFrame = nullptr;
}

int CTrellaneFrame::CheckedColorIndex(int index)
{
    if (index >= 0 && index < kColorRowCount)
        return index;
    return GetBGColorIndex(FALSE);
}

void CTrellaneFrame::SetColorIndex(int index)
{
    m_colorIndex = CheckedColorIndex(index);
    CSkinContext::Current().SetFrameColorIndex(m_colorIndex);
    if (m_menu)
        m_menu->SetColorIndex(m_colorIndex);
    if (m_toolBar)
        m_toolBar->SetColorIndex(m_colorIndex);
    if (m_tabs)
        m_tabs->SetColorIndex(m_colorIndex);
    update();
}

void CTrellaneFrame::Create()
{
    m_created = true;
    m_config = std::make_unique<COstrivaneConfig>();
    if (!GetMainWindow())
        SetMainWindow(this);
    SetColorIndex(GetBGColorIndex(FALSE));

    // The bars; when one cannot be made the rest of their set-up is skipped.
    const int startWindow = m_config->GetStartWindow();
    m_menu = new CMenuWnd(this, 10100);
    m_menu->SetActiveViewSource([this]() -> QObject* { return GetCurrentView(); });
    m_toolBar = new CToolBarWnd(this, 10040);
    m_toolBar->SetOutlookImport([this] { return ImportFromOutlook(); });
    m_tabs = new CTabButtonWnd(this, static_cast<UINT>(startWindow), 10200);
    m_tabs->SetViewSwitcher([this](WORD viewId) { return SwitchView(viewId); });
    m_tabs->raise();
    SetColorIndex(m_colorIndex);
    RestorePlacement();
    RecalcBars();

    // The day view is always made first; the start view becomes current.
    SwitchView(VIEW_DAY);
    if (startWindow != VIEW_DAY)
        SwitchView(static_cast<WORD>(startWindow));

    LoadPrint();
    setWindowTitle(StringTableText(IDS_10002));
    if (m_config->GetEnableTransparentLevel() != 0)
        ApplyWindowTransparency(m_config->GetTransparentLevel(), this, SkipTransparency());
    ApplyDisplaySettings();
    CreateTrayIcon();

    SetTimer(TIMER_ALARM_CHECK, 1000);
    SetTimer(TIMER_ALARM_SCAN, 1000);
    if (theDoc && theDoc->GetUserInfo(QStringLiteral("IncompletePrimaryTaskImport")).toInt() != 0)
        SetTimer(TIMER_INCOMPLETE_TASK_IMPORT, 10);
    qApp->installEventFilter(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { EndSessionAndClose(); });
    // The rest comes after the window's first paint, so that it does not
    // hold the window back; a window that is not painted soon (started
    // minimised, or hidden in the tray) gets it all the same.
    m_createPending = true;
    QTimer::singleShot(kFinishCreateFallbackMs, this, &CTrellaneFrame::FinishCreate);
}

void CTrellaneFrame::FinishCreate()
{
    if (!m_createPending)
        return;
    m_createPending = false;
    // What the data file's check found, before anything of this window
    // writes (the Google synchronisation among it).
    if (!m_shutDown && theApp)
        theApp->SettleDataFileCheck();
    if (!m_shutDown && ShellHooks().googleSyncStart)
        ShellHooks().googleSyncStart(this);
    theLog.Log("CTrellaneFrame::OnCreate", __LINE__, 1, "Main window created");
}

// ---- views -----------------------------------------------------------------

BOOL CTrellaneFrame::SwitchView(WORD viewId)
{
    if (!((viewId >= 1 && viewId <= 9) || viewId == 12))
        return FALSE;
    CPlannerView* view = m_views.ActivateView(viewId, theDoc);
    if (!view)
        return FALSE;
    if (viewId == VIEW_MONTH && m_config)
        PostMessage(view, UM_SET_MONTHVIEW_TYPE, static_cast<WPARAM>(m_config->GetDayOfTheWeek()));
    if ((viewId == VIEW_ADDRESS || viewId == VIEW_SEARCH) && m_tabs)
        PostMessage(m_tabs, UM_SELECT_TAB, viewId);
    LayoutView();
    view->raise();
    if (m_tabs)
        m_tabs->raise();
    return TRUE;
}

void CTrellaneFrame::ShowNextView()
{
    const WORD current = GetCurrentViewId();
    const WORD next = (current >= 1 && current <= 7) ? static_cast<WORD>(current + 1) : WORD(VIEW_DAY);
    if (m_tabs)
        PostMessage(m_tabs, UM_SELECT_TAB, next);
    SwitchView(next);
}

void CTrellaneFrame::ShowDayView()
{
    if (m_tabs)
        SendMessage(m_tabs, WM_COMMAND, ID_VIEW_TAB_1);
    raise();
    activateWindow();
}

CMenuWnd* CTrellaneFrame::GetMenuWnd() const
{
    return m_menu.data();
}

CToolBarWnd* CTrellaneFrame::GetToolBarWnd() const
{
    return m_toolBar.data();
}

CTabButtonWnd* CTrellaneFrame::GetTabButtonWnd() const
{
    return m_tabs.data();
}

void CTrellaneFrame::PostToCurrentView(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (CPlannerView* view = GetCurrentView())
        PostMessage(view, msg, wParam, lParam);
}

// ---- layout and painting -----------------------------------------------------

void CTrellaneFrame::RecalcBars()
{
    const QRect c = contentsRect();
    if (m_menu)
        m_menu->RecalcLayout();
    if (m_toolBar)
        m_toolBar->setGeometry(c.left(), c.top(), c.width(), kToolBarHeight);
    if (m_tabs)
        m_tabs->setGeometry(c.left(), c.top() + kTabStripTop, c.width(), kViewTop - kTabStripTop);
    LayoutView();
    update();
}

void CTrellaneFrame::LayoutView()
{
    const QRect c = contentsRect();
    if (CPlannerView* view = GetCurrentView())
        view->setGeometry(c.left(), c.top() + kViewTop, c.width(), std::max(0, c.height() - kViewTop));
}

std::vector<std::pair<QRect, QRect>> CTrellaneFrame::BorderPieces(int w, int h, int colorIndex)
{
    const int x0 = CSkinContext::FrameBlockX(CheckedColorIndex(colorIndex));
    return {
        {QRect(0, 0, 10, 117), QRect(x0, 488, 10, 117)},
        {QRect(10, 0, w - 20, 30), QRect(x0 + 12, 488, 10, 30)},
        {QRect(w - 10, 0, 10, 117), QRect(x0 + 24, 488, 10, 117)},
        {QRect(0, 117, 10, h - 147), QRect(x0, 607, 10, 10)},
        {QRect(w - 10, 117, 10, h - 147), QRect(x0 + 24, 607, 10, 10)},
        {QRect(0, h - 30, 10, 30), QRect(x0, 619, 10, 30)},
        {QRect(10, h - 30, w - 20, 30), QRect(x0 + 12, 619, 10, 30)},
        {QRect(w - 10, h - 30, 10, 30), QRect(x0 + 24, 619, 10, 30)},
    };
}

void CTrellaneFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    for (const auto& [dest, source] : BorderPieces(width(), height(), m_colorIndex)) {
        if (dest.width() > 0 && dest.height() > 0)
            atlas.DrawStretched(painter, dest, source);
    }
    // For the start-up benchmark only: with TRELLANE_BENCH_FIRST_PAINT set,
    // one line on standard output at the window's first paint, so that the
    // time from process start to a drawn window can be taken from outside.
    static bool reportFirstPaint = qEnvironmentVariableIsSet("TRELLANE_BENCH_FIRST_PAINT");
    if (reportFirstPaint) {
        reportFirstPaint = false;
        std::fputs("TRELLANE_FIRST_PAINT\n", stdout);
        std::fflush(stdout);
    }
    if (m_createPending)
        QTimer::singleShot(0, this, &CTrellaneFrame::FinishCreate);
}

void CTrellaneFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcBars();
    ReleaseDatabasesIfIconic();
}

void CTrellaneFrame::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    ReleaseDatabasesIfIconic();
}

void CTrellaneFrame::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        ReleaseDatabasesIfIconic();
    if (event->type() == QEvent::ActivationChange)
        update();
}

void CTrellaneFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (CPlannerView* address = GetView(VIEW_ADDRESS))
        address->ShowAddressWnd(kSwShow);
}

void CTrellaneFrame::ReleaseDatabasesIfIconic()
{
    if (theDoc && m_created && isMinimized())
        theDoc->CloseDatabase();
}

Qt::Edges CTrellaneFrame::EdgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    if (pos.x() < kBorder.left())
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - kBorder.right())
        edges |= Qt::RightEdge;
    if (pos.y() < kCaptionTop)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - kBorder.bottom())
        edges |= Qt::BottomEdge;
    return edges;
}

void CTrellaneFrame::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || isMaximized()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const Qt::Edges edges = EdgesAt(pos);
    const bool inCaption = pos.y() >= kCaptionTop && pos.y() < kCaptionTop + kCaptionHeight;
    if (inCaption && !(edges & (Qt::LeftEdge | Qt::RightEdge))) {
        BeginFramelessDrag(this, FramelessDrag::Move, event->globalPosition().toPoint());
    } else if (edges) {
        QWindow* handle = windowHandle();
        const bool started = handle && handle->startSystemResize(edges);
        if (!started && edges == (Qt::BottomEdge | Qt::RightEdge))
            BeginFramelessDrag(this, FramelessDrag::ResizeBottomRight, event->globalPosition().toPoint());
    }
    event->accept();
}

void CTrellaneFrame::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && pos.y() >= kCaptionTop && pos.y() < kCaptionTop + kCaptionHeight) {
        SavePlacement();
        if (m_menu)
            m_menu->OnMaxRestore();
        else if (isMaximized())
            showNormal();
        else
            showMaximized();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CTrellaneFrame::mouseMoveEvent(QMouseEvent* event)
{
    const Qt::Edges edges = isMaximized() ? Qt::Edges() : EdgesAt(event->position().toPoint());
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

// ---- placement ---------------------------------------------------------------

void CTrellaneFrame::SavePlacement()
{
    if (!theDoc)
        return;
    if (isMaximized()) {
        WriteReg(QStringLiteral("MainFrmIsZoomed"), QStringLiteral("1"));
        return;
    }
    WriteReg(QStringLiteral("MainFrmIsZoomed"), QStringLiteral("0"));
    const QRect g = geometry();
    // The client area in screen coordinates, right and bottom exclusive.
    const int left = g.x() + kBorder.left();
    const int top = g.y() + kBorder.top();
    const int right = g.x() + g.width() - kBorder.right();
    const int bottom = g.y() + g.height() - kBorder.bottom();
    WriteReg(QStringLiteral("MainFrmTop"), QString::number(top));
    WriteReg(QStringLiteral("MainFrmBottom"), QString::number(bottom));
    WriteReg(QStringLiteral("MainFrmLeft"), QString::number(left));
    WriteReg(QStringLiteral("MainFrmRight"), QString::number(right));
}

void CTrellaneFrame::RestorePlacement()
{
    const int top = RegInt(QStringLiteral("MainFrmTop"));
    const int bottom = RegInt(QStringLiteral("MainFrmBottom"));
    const int left = RegInt(QStringLiteral("MainFrmLeft"));
    const int right = RegInt(QStringLiteral("MainFrmRight"));
    // The stored client area grown by the border gives the window.
    QRect window(QPoint(left - kBorder.left(), top - kBorder.top()),
                 QPoint(right + kBorder.right() - 1, bottom + kBorder.bottom() - 1));
    if (window.width() > kMinWidth && window.height() > kMinHeight && FitRectToMonitors(window)) {
        setGeometry(window);
    } else {
        QRect area = PrimaryMonitor().workArea;
        if (area.isEmpty() && QGuiApplication::primaryScreen())
            area = QGuiApplication::primaryScreen()->availableGeometry();
        QRect centred(0, 0, kDefaultWidth, kDefaultHeight);
        centred.moveCenter(area.center());
        setGeometry(centred);
    }
    if (RegInt(QStringLiteral("MainFrmIsZoomed")) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

// ---- closing -------------------------------------------------------------------

void CTrellaneFrame::closeEvent(QCloseEvent* event)
{
    SavePlacement();
    if (theDoc)
        theDoc->CloseDatabase();
    if (m_closeRequested) {
        theLog.Log("CTrellaneFrame::OnClose", __LINE__, 1, "Program Close");
        event->accept();
        emit closing();
        ShutDown();
        emit programClosed();
        return;
    }
    event->ignore();
    HideToTray();
}

void CTrellaneFrame::HideToTray()
{
    if (CPlannerView* address = GetView(VIEW_ADDRESS))
        address->ShowAddressWnd(kSwHide);
    // Without a tray there is no way back from a hidden window (a panel
    // that quit takes its tray with it): the window is minimised, and the
    // taskbar brings it back. A Wayland compositor may ignore the request
    // (sway does, and has no taskbar of its own) and nothing would happen:
    // there the close button quits as the menu's 종료 does.
    if (m_tray && IsTrayAvailable())
        hide();
    else if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        PostMessage(this, WM_COMMAND, ID_APP_EXIT);
    else
        showMinimized();
}

void CTrellaneFrame::RequestClose()
{
    m_closeRequested = TRUE;
    close();
}

void CTrellaneFrame::OnEndSession()
{
    theLog.Log("CTrellaneFrame::OnEndSession", __LINE__, 1, "Session ends");
    if (ShellHooks().googleSyncRequestStop) {
        ShellHooks().googleSyncRequestStop();
        QThread::msleep(100);
        theLog.Log("CTrellaneFrame::OnEndSession", __LINE__, 1, "Google sync stopped");
    }
    if (theDoc) {
        theDoc->CloseDatabase();
        theLog.Log("CTrellaneFrame::OnEndSession", __LINE__, 1, "Databases closed");
    }
}

void CTrellaneFrame::EndSessionAndClose()
{
    if (m_shutDown)
        return;
    OnEndSession();
    RequestClose();
}

void CTrellaneFrame::EndWithoutDisplay(bool closeAsked)
{
    OnEndSession();
    if (closeAsked && !m_shutDown) {
        m_shutDown = true;
        BackupInAppDataFolder(false);
    }
}

void CTrellaneFrame::ShutDown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The backup lets the window paint while it runs: no timer of the
    // frame's may open the data again meanwhile.
    for (UINT id : {TIMER_ALARM_CHECK, TIMER_ALARM_SCAN, TIMER_INCOMPLETE_TASK_IMPORT, TIMER_GOOGLE_SYNC})
        KillTimer(id);
    BackupInAppDataFolder();
    qApp->removeEventFilter(this);
    m_config.reset();
    delete m_menu.data();
    delete m_tabs.data();
    delete m_toolBar.data();
    if (m_print)
        m_print->Release();
    m_print.reset();
    if (m_tray) {
        m_tray->hide();
        delete m_tray;
        m_tray = nullptr;
    }
}

namespace {

// Whether the data folder or a data file was taken away while the planner
// ran (renamed aside, say, and a copy made at its path, which another
// planner may have open since): what the path names now is not this
// planner's to copy or compact. The document skips its compaction by the
// same rule. Said in an Error line and, once, to the user, with the place
// this run's data went to.
bool DataTakenAway(const CDocPaths& paths, QWidget* parent, bool displayThere)
{
    const CDataFolderLock& claim = CDataFolderLock::Process();
    for (const QString& path : {paths.dataFilePath, paths.fileDataFilePath, paths.dataFolder}) {
        if (path.isEmpty() || claim.StillNames(path))
            continue;
        const QString now = claim.WhereNow(path);
        // Out of reach (a pulled drive) or gone with its folder, rather than
        // another file in its place: said as that, the gone one by the
        // claim's own message.
        const QString away = now.isEmpty() && !CDataFolderWriteGate::ConfirmDataFiles()
                                 ? (CDataFolderWriteGate::Lost() ? claim.GoneFolder() : CDataFolderWriteGate::OutOfReach())
                                 : QString();
        if (!away.isEmpty()) {
            theLog.LogW("CTrellaneFrame::BackupInAppDataFolder", __LINE__, 3,
                        QStringLiteral("Backup skipped, the data folder is gone or out of reach [") + away + u']');
            if (displayThere && !CDataFolderWriteGate::Lost())
                CUserPrompt::Current().ShowMessageDetail(IDS_19050, away + u'\n' + StringTableText(IDS_19093),
                                                         CUserPrompt::LayoutOk, parent);
            return true;
        }
        theLog.LogW("CTrellaneFrame::BackupInAppDataFolder", __LINE__, 3,
                    QStringLiteral("Backup skipped, not the data this planner holds [") + path
                        + QStringLiteral("] Held now at [") + now + u']');
        if (displayThere)
            CUserPrompt::Current().ShowMessageDetail(now.isEmpty() ? IDS_19071 : IDS_19070,
                                                     now.isEmpty() ? path : now, CUserPrompt::LayoutOk, parent);
        return true;
    }
    return false;
}

// A close whose backup could not be made and that nobody was told of (the
// session ended, the display was gone) is told at the next start: the
// backup's name is kept until a later close makes one or tells it. A user
// told at the close is not told again.
void NoteBackupNotMade(const DataFileBackup& done, const QString& target, bool toldNow)
{
    const QString name = QLatin1String(CTrellaneFrame::kBackupNotMadeValue);
    QString noted;
    if (done.failed && !toldNow)
        WriteReg(name, target);
    else if ((done.written || toldNow) && ReadReg(name, noted) && !noted.isEmpty())
        WriteReg(name, QString());
}

// What the close's backup found that the user must know. True where the
// user was told that no backup was made.
bool TellOfTheBackup(const DataFileBackup& done, const QString& source, QWidget* parent)
{
    // Damage the planner cannot mend keeps every later close from replacing
    // the last good backup: the user is told once, not at every close, until
    // the file is sound again or its damage changes. A message the end of
    // the session took away is no telling.
    const QString toldName = QStringLiteral("DamagedDataFileTold");
    if (done.check == IndexCheck::Damaged) {
        const QString note = source + u'\n' + done.damage;
        QString told;
        ReadReg(toldName, told);
        if (told != note && !(theApp && theApp->IsTerminating())) {
            CUserPrompt::Current().ShowMessageDetail(IDS_19048, source, CUserPrompt::LayoutOk, parent);
            if (!(theApp && theApp->IsTerminating()))
                WriteReg(toldName, note);
        }
        return false;
    }
    if (done.check == IndexCheck::Sound || done.check == IndexCheck::Mended) {
        QString told;
        if (ReadReg(toldName, told) && !told.isEmpty())
            WriteReg(toldName, QString());
    }
    // A backup kept because the mended file may have lost rows it holds:
    // the user is told where, to look for what is missing.
    if (done.check == IndexCheck::Mended && !done.keptAs.isEmpty())
        CUserPrompt::Current().ShowMessageDetail(IDS_19049, done.keptAs, CUserPrompt::LayoutOk, parent);
    // The close's wait said a backup was being made: one that could not be
    // made (the folder or the file out of reach, the copy not written) is
    // not left for the user to assume.
    if (!done.written && !CDataFolderWriteGate::Lost() && !(theApp && theApp->IsTerminating())) {
        theLog.LogW("CTrellaneFrame::BackupInAppDataFolder", __LINE__, 3,
                    QStringLiteral("Backup not made, the user told [") + source + u']');
        CUserPrompt::Current().ShowMessageDetail(IDS_19098, source, CUserPrompt::LayoutOk, parent);
        return true;
    }
    return false;
}

} // namespace

void CTrellaneFrame::BackupInAppDataFolder(bool displayThere)
{
    theLog.Log("CTrellaneFrame::BackupInAppDataFolder", __LINE__, 1, "Backup");
    if (!theDoc || theDoc->IsDatabaseOpen(0))
        return;
    QString dataDir = theDoc->GetPaths().dataFolder;
    if (dataDir.isEmpty())
        return;
    if (!dataDir.endsWith('/'))
        dataDir += '/';
    if (DataTakenAway(theDoc->GetPaths(), this, displayThere))
        return;
    // Another planner took the data over while this one was away: the last
    // backup stays as it is, whatever is in the file now is that planner's.
    if (!CDataFolderWriteGate::ConfirmDataFiles()) {
        theLog.LogW("CTrellaneFrame::BackupInAppDataFolder", __LINE__, 3,
                    QStringLiteral("Backup skipped, the data is another planner's now [") + dataDir + u']');
        return;
    }
    if (!QFileInfo::exists(dataDir))
        MakePrivateFolder(dataDir);
    const QString source = theDoc->GetPaths().dataFilePath;
    const QString target = dataDir + QStringLiteral("KVEBack.bvdb");
    if (theDoc->IsRestoredFromBackup()) {
        // This session began from the backup: it stays the last good copy.
        theLog.Log("CTrellaneFrame::BackupInAppDataFolder", __LINE__, 1, "backup kept: restored from it this session");
        return;
    }
    if (theDoc->GetGeneralDatabase().HasSeenDamage()) {
        // A statement of this session met damage: the next start recovers.
        theLog.LogW("CTrellaneFrame::BackupInAppDataFolder", __LINE__, 3,
                    QStringLiteral("damaged data file not copied [") + source + u']');
        return;
    }
    // The full check, indexes against their tables, before the copy: a page
    // copy would carry an index that disagrees with its table into the
    // backup, and the quick check at the open cannot see one. It reads the
    // whole file: on a worker, the window painting, and a wait shown when it
    // takes long, saying what it waits for. Its OK lets the user go (the
    // window hides) while the check and the copy end.
    DataFileBackup done;
    const bool beganBlank = theDoc->BeganWithoutRecords();
    const COleDateTime now = theDoc->Now();
    const auto backUp = [&] {
        done = BackUpDataFile(source, target, beganBlank, now, "CTrellaneFrame::BackupInAppDataFolder");
    };
    // Without a display no loop may turn (it would meet the broken
    // connection) and nobody is there to be told.
    if (!displayThere) {
        backUp();
        NoteBackupNotMade(done, target, false);
        return;
    }
    RunShowingWait(backUp, IDS_19054, kCloseWaitShownAfterMs, [this] { hide(); }, CUserPrompt::LayoutOk);
    NoteBackupNotMade(done, target, TellOfTheBackup(done, source, this));
}

// ---- tray ------------------------------------------------------------------------

bool CTrellaneFrame::IsTrayAvailable()
{
    return ShellHooks().trayAvailable ? ShellHooks().trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

void CTrellaneFrame::CreateTrayIcon()
{
    if (m_tray)
        return;
    if (!m_trayMenu) {
        // Popup 11 of menu 156: open, update, quit.
        m_trayMenu = CreateTableMenu(156, 11, this);
        m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
        connect(m_trayMenu, &QMenu::triggered, this, [this](QAction* action) {
            if (const UINT id = MenuActionCommand(action))
                PostMessage(this, WM_COMMAND, id);
        });
    }
    // A session may start its panel after the planner: the alarm check asks
    // again until a tray is there.
    if (!IsTrayAvailable())
        return;
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(64, 120, 170));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(20);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("T"));
        painter.end();
        icon = QIcon(pixmap);
    }
    m_tray = new QSystemTrayIcon(icon, this);
    m_tray->setToolTip(QStringLiteral("TolvaranPlanner"));
    // A StatusNotifierItem panel (KDE, Xfce, LXQt, waybar) opens the menu
    // the item exports and never asks the program: the tray menu is
    // exported as the icon's menu. On an XEMBED tray Qt pops that menu up
    // itself on a right click, and the planner does while a modal dialog
    // blocks the icon (OnTrayNotify).
    m_tray->setContextMenu(m_trayMenu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Linux trays report the primary click as the activation (Trigger),
        // and some never report a double click: both take the guarded way
        // back that the double click takes.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            SendMessage(this, UM_TRAY_NOTIFY, 0, kTrayDoubleClick);
        else if (reason == QSystemTrayIcon::Context)
            SendMessage(this, UM_TRAY_NOTIFY, 0, kTrayRightDown);
    });
    // A modal dialog blocks the icon's own clicks: they come this way then.
    m_trayClicks = std::make_unique<CTrayClickWhileModal>(m_tray, [this](Qt::MouseButton button) {
        PostMessage(this, UM_TRAY_NOTIFY, 0, button == Qt::LeftButton ? kTrayDoubleClick : kTrayRightDown);
    });
    m_tray->show();
}

void CTrellaneFrame::OnTrayNotify(LPARAM mouseMessage)
{
    if (mouseMessage == kTrayDoubleClick) {
        ShowGuarded();
    } else if (mouseMessage == kTrayRightDown && m_trayMenu && !m_trayMenu->isVisible()) {
        // (Already open where Qt opened it as the icon's menu.)
        QRect menu(QCursor::pos(), m_trayMenu->sizeHint());
        menu.moveBottom(QCursor::pos().y());
        m_trayMenu->popup(menu.topLeft());
    }
}

void CTrellaneFrame::ShowGuarded(const QString& activationToken)
{
    // A window shown again in the middle of the close would vanish with it.
    if (m_showPromptOpen || m_closeRequested || m_shutDown)
        return;
    // The dialog left open stays on top of the window it belongs to, and
    // the focus goes to it.
    const auto workDialog = [this] {
        QWidget* modal = QApplication::activeModalWidget();
        return modal == this ? nullptr : modal;
    };
    // Whether the lock asks first is read from the store. While work holds
    // it (a restore, a merge), that read is answered at once or not at all,
    // and the window comes at once with the work's progress dialog on top;
    // where the store cannot say now, or the password guards the way back
    // (its prompt reads the store), the work's dialog alone comes forward
    // (it shows no records), and the window follows once the work has ended.
    QString trayLock;
    if (theDoc && theDoc->IsHeldByWork()
        && (!theDoc->ReadUserInfoNow(QStringLiteral("TrayLock"), trayLock) || trayLock == QLatin1String("1"))
        && theDoc->DeferWhileHeld("show the window", [frame = QPointer(this), activationToken] {
               if (frame)
                   frame->ShowGuarded(activationToken);
           })) {
        if (QWidget* modal = workDialog()) {
            theLog.Log("CTrellaneFrame::ShowGuarded", __LINE__, 1, "Show the dialog of the work that holds the data");
            if (modal->isMinimized())
                modal->showNormal();
            modal->show();
            modal->raise();
            ActivateWindowWith(modal, activationToken);
        }
        return;
    }
    if (theDoc && !theDoc->IsHeldByWork())
        trayLock = theDoc->GetUserInfo(QStringLiteral("TrayLock"));
    if (trayLock == QLatin1String("1")) {
        m_showPromptOpen = true;
        const BOOL accepted = CallCheckProgramPassword(QString(), FALSE);
        m_showPromptOpen = false;
        if (!accepted)
            return;
    }
    theLog.Log("CTrellaneFrame::ShowGuarded", __LINE__, 1, "Show main window");
    ClearStartIconicHint(this);
    if (isMaximized())
        showMaximized();
    else
        showNormal();
    QWidget* modal = workDialog();
    if (modal && modal->isMinimized())
        modal->showNormal();
    raise();
    ActivateWindowWith(modal ? modal : this, activationToken);
}

// ---- timers -----------------------------------------------------------------------

void CTrellaneFrame::OnTimer(UINT id)
{
    if (!theDoc)
        return;
    KillTimer(id);
    switch (id) {
    case TIMER_ALARM_CHECK:
        theDoc->CheckAlarmTime();
        ReleaseDatabasesIfIconic();
        if (!m_tray)
            CreateTrayIcon();
        SetTimer(TIMER_ALARM_CHECK, 20000);
        break;
    case TIMER_ALARM_SCAN:
        theDoc->GetAlarmData(nullptr);
        SetTimer(TIMER_ALARM_SCAN, 3600000);
        break;
    case TIMER_INCOMPLETE_TASK_IMPORT: {
        // The last day it ran is a stored setting: while work holds the
        // store, the check comes again once that work has ended.
        if (theDoc->DeferWhileHeld("carry-over check", [frame = QPointer(this)] {
                if (frame)
                    frame->SetTimer(TIMER_INCOMPLETE_TASK_IMPORT, 10);
            }))
            break;
        const int today = static_cast<int>(std::floor(CClock::Current().Now().m_dt));
        const int last = theDoc->GetUserInfo(QStringLiteral("IncompletePrimaryTaskImportLastDate")).toInt();
        if (last < today) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", today);
            theDoc->SetUserInfo(QStringLiteral("IncompletePrimaryTaskImportLastDate"), QString::fromLatin1(text));
            ShowIncompleteTaskImport(TRUE);
        }
        break;
    }
    case TIMER_GOOGLE_SYNC:
        if (ShellHooks().googleSyncOnTimer)
            ShellHooks().googleSyncOnTimer();
        break;
    default:
        break;
    }
}

// ---- messages -----------------------------------------------------------------------

LRESULT CTrellaneFrame::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
    case UM_REFRESH_VIEW:
        if (CPlannerView* view = GetCurrentView()) {
            view->OnInitialUpdate();
            PostMessage(view, UM_REFRESH_VIEW);
        }
        return 1;
    case UM_BGCOLOR_CHANGED: {
        SetColorIndex(static_cast<int>(wParam));
        if (m_tabs)
            PostMessage(m_tabs, UM_SELECT_TAB, GetCurrentViewId(), 1);
        if (m_menu)
            PostMessage(m_menu, UM_BGCOLOR_CHANGED);
        if (m_toolBar)
            PostMessage(m_toolBar, UM_BGCOLOR_CHANGED);
        SwitchView(GetCurrentViewId());
        return 1;
    }
    case UM_SEARCHWND_DESTROYED:
        return 0;
    case UM_LOCK_PANE_BUTTONS: {
        const BOOL enable = wParam == 1 ? FALSE : TRUE;
        CPlannerView* view = GetCurrentView();
        if (!view)
            return 0;
        switch (GetCurrentViewId()) {
        case VIEW_DAY:
            for (CPlannerPane* pane : {view->GetSchedulePane(), view->GetTaskPane(), view->GetTodayPlogPane()}) {
                if (pane)
                    pane->EnableButtons(enable);
            }
            break;
        case VIEW_WEEKLY_VELLICOR:
        case VIEW_MAIN_TASK:
            view->EnableCommandButtons(enable);
            break;
        default:
            break;
        }
        return 0;
    }
    case UM_TRAY_NOTIFY:
        OnTrayNotify(lParam);
        return 0;
    case UM_COPY_DATA_READY:
        for (WORD id : {VIEW_DAY, VIEW_WEEK, VIEW_WEEKLY_VELLICOR, VIEW_MAIN_TASK}) {
            if (CPlannerView* view = GetView(id)) {
                if (CPlannerPane* pane = view->GetSchedulePane())
                    pane->SetCopyDataReady();
            }
        }
        return 1;
    default:
        return CMessageTarget::OnMessage(msg, wParam, lParam);
    }
}

int CTrellaneFrame::Ask(UINT stringId)
{
    return CUserPrompt::Current().ShowMessage(static_cast<int>(stringId), CUserPrompt::LayoutOkCancel, this);
}

void CTrellaneFrame::Tell(UINT stringId)
{
    CUserPrompt::Current().ShowMessage(static_cast<int>(stringId), CUserPrompt::LayoutOk, this);
}

LRESULT CTrellaneFrame::OnCommand(UINT id)
{
    CShellHooks& hooks = ShellHooks();
    switch (id) {
    case ID_EXPORT_DATA:
        if (hooks.runExportData)
            hooks.runExportData(this);
        return 1;
    case ID_IMPORT_DATA:
        if (hooks.runImportData)
            hooks.runImportData(this);
        SendMessage(this, UM_REFRESH_VIEW);
        return 1;
    case ID_XLS_EXPORT:
        if (hooks.xlsExport)
            hooks.xlsExport(this);
        return 1;
    case ID_XLS_IMPORT_ADDRESS:
        if (hooks.xlsImportAddress)
            hooks.xlsImportAddress(this);
        PostToCurrentView(UM_RELOAD_ADDRESS);
        return 1;
    case ID_CONFIGURE:
        OnConfigure();
        return 1;
    case ID_PRINT_DATA:
    case ID_PRINT_DATA_KEY:
        PrintData();
        return 1;
    case ID_PRINT_PREVIEW:
    case ID_PRINT_PREVIEW_KEY:
        PrintPreview();
        return 1;
    case ID_APP_EXIT:
    case ID_TRAY_EXIT:
        // The tray menu opens past a modal dialog: quitting then would close
        // the data and the bars under the dialog's own loop and drop what the
        // user has in it. The window and its dialog come forward instead.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
            theLog.Log("CTrellaneFrame::OnCommand", __LINE__, 1, "Quit put off: a dialog is open");
            ShowGuarded();
            return 1;
        }
        RequestClose();
        return 1;
    case ID_VIEW_SEARCH:
    case ID_VIEW_SEARCH_KEY:
        SwitchView(VIEW_SEARCH);
        raise();
        activateWindow();
        return 1;
    case ID_VIEW_ADDRESS:
    case ID_VIEW_ADDRESS_KEY:
        SwitchView(VIEW_ADDRESS);
        raise();
        activateWindow();
        return 1;
    case ID_REMOVE_OLD_SCHEDULE: {
        COleDateTime date;
        const int result = hooks.runSelectScheduleDeleteTerm ? hooks.runSelectScheduleDeleteTerm(this, date) : IDCANCEL;
        if (result != IDOK || Ask(IDS_10065) != IDOK || !theDoc)
            return 1;
        if (theDoc->RemoveOldSchedule(date) != -1)
            PostToCurrentView(UM_RELOAD_SCHEDULE);
        return 1;
    }
    case ID_REMOVE_COMPLETE_TASK:
        if (Ask(IDS_10064) != IDOK || !theDoc)
            return 1;
        // Status 0 is the finished state.
        theDoc->RemoveCompleteTask(0);
        PostToCurrentView(UM_RELOAD_TASK);
        Tell(IDS_10063);
        return 1;
    case ID_REMOVE_ALL_SCHEDULE:
        if (Ask(IDS_10066) != IDOK || !theDoc)
            return 1;
        theDoc->RemoveAllData(5010);
        PostToCurrentView(UM_RELOAD_SCHEDULE);
        return 1;
    case ID_REMOVE_ALL_TASK:
        if (Ask(IDS_10122) != IDOK || !theDoc)
            return 1;
        theDoc->RemoveAllData(5000);
        PostToCurrentView(UM_RELOAD_TASK);
        return 1;
    case ID_REMOVE_ALL_ADDRESS:
        if (!theDoc || Ask(IDS_10126) != IDOK)
            return 1;
        theDoc->RemoveAllData(5120);
        PostToCurrentView(UM_RELOAD_ADDRESS);
        return 1;
    case ID_REMOVE_DUPLICATE:
        if (Ask(IDS_10247) != IDOK || !theDoc)
            return 1;
        theDoc->MergeOtherEditionDB(1);
        Tell(IDS_10248);
        SendMessage(this, UM_REFRESH_VIEW);
        return 1;
    case ID_INCOMPLETE_TASK_IMPORT:
        ShowIncompleteTaskImport(FALSE);
        return 1;
    case ID_OUTLOOK_IMPORT:
    case ID_OUTLOOK_IMPORT_KEY:
        ImportFromOutlook();
        return 1;
    case ID_MOBILE_SYNC:
        ShowMobileSync();
        return 1;
    case ID_HELP_MANUAL:
        OpenHelp();
        return 1;
    case ID_APP_ABOUT:
        ShowAbout();
        return 1;
    case ID_WEB_SITE:
        OpenWebSite();
        return 1;
    case ID_TRAY_OPEN:
        ShowGuarded();
        return 1;
    case ID_TRAY_UPDATE:
        ExcuteUpdate();
        return 1;
    case ID_HIDE_TO_TRAY:
        close();
        return 1;
    default:
        return 0;
    }
}

// ---- command handlers -------------------------------------------------------------

void CTrellaneFrame::ExcuteUpdate()
{
    theLog.Log("CTrellaneFrame::ExcuteUpdate", __LINE__, 1, "Start updater");
    const QString program = ProgramDir() + QStringLiteral("Uplevant");
    const QStringList arguments{QStringLiteral("MANUAL")};
    const bool started = ShellHooks().startDetached
                             ? ShellHooks().startDetached(program, arguments)
                             : QFileInfo(program).isExecutable() && QProcess::startDetached(program, arguments);
    if (started)
        return;
    // The tray command never goes unanswered: the updater is part of the
    // installation, so its absence is a damaged one.
    theLog.Log("CTrellaneFrame::ExcuteUpdate", __LINE__, 3, "Cannot start the updater [%s]",
               program.toUtf8().constData());
    Tell(IDS_10101);
}

bool CTrellaneFrame::PrintLibraryReady(const char* function, bool preview)
{
    if (m_print && (preview ? m_print->CanPreview() : m_print->CanPrint()))
        return true;
    // An unbound library would do nothing at all: say so instead.
    const QString path = m_print ? m_print->LibraryPath() : QString();
    theLog.Log(function, __LINE__, 3, "Print library not bound [%s]", path.toUtf8().constData());
    Tell(IDS_10101);
    return false;
}

int CTrellaneFrame::PrintData()
{
    theLog.Log("CTrellaneFrame::PrintData", __LINE__, 1, "Print");
    if (!PrintLibraryReady("CTrellaneFrame::PrintData", false))
        return 1;
    m_print->Print(this);
    return 0;
}

int CTrellaneFrame::PrintPreview()
{
    theLog.Log("CTrellaneFrame::PrintPreview", __LINE__, 1, "Preview");
    if (!PrintLibraryReady("CTrellaneFrame::PrintPreview", true))
        return 1;
    m_print->Preview(this);
    return 0;
}

void CTrellaneFrame::LoadPrint(const QString& folder)
{
    if (m_print && folder.isEmpty())
        return;
    m_print = std::make_unique<IPrintInterface>(folder);
    // A missing library has been reported once already, as a warning; only
    // a library that is there and does not bind is an error.
    if (!m_print->Bind() && !m_print->IsMissing())
        theLog.Log("CTrellaneFrame::LoadPrint", __LINE__, 3, "Failed LoadLib");
}

void CTrellaneFrame::ShowIncompleteTaskImport(BOOL bAuto)
{
    const int result = ShellHooks().runIncompleteTaskImport ? ShellHooks().runIncompleteTaskImport(this, 1, bAuto)
                                                            : IDCANCEL;
    if (result == IDOK)
        SendMessage(this, UM_REFRESH_VIEW);
}

void CTrellaneFrame::ShowMobileSync()
{
    if (ShellHooks().runMobileSync)
        ShellHooks().runMobileSync(this);
}

int CTrellaneFrame::ImportFromOutlook()
{
    std::unique_ptr<IOutlookSyncDlg> dialog =
        ShellHooks().createOutlookSyncDlg ? ShellHooks().createOutlookSyncDlg(this) : nullptr;
    if (!dialog || dialog->DoModal() != IDOK)
        return -1;
    const QList<CBaseData*> lists[] = {dialog->GetScheduleList(), dialog->GetTaskList(), dialog->GetMemoList(),
                                       dialog->GetAddressList()};
    const UINT reloads[] = {UM_RELOAD_SCHEDULE, UM_RELOAD_MAINTASK, UM_RELOAD_TODAYPLOG, UM_RELOAD_ADDRESS};
    int counts[4] = {0, 0, 0, 0};
    if (theDoc) {
        // One bulk operation: every record keeps its own savepoint inside it,
        // so one that fails is left out and the others are stored; a failed
        // commit stores nothing.
        CQDTransaction transaction(theDoc->GetGeneralDatabase());
        bool stored = transaction.IsActive();
        for (int i = 0; stored && i < 4; ++i) {
            for (CBaseData* record : lists[i]) {
                if (theDoc->NewData(record) == 0)
                    ++counts[i];
            }
        }
        if (!stored || !transaction.Commit()) {
            std::fill(std::begin(counts), std::end(counts), 0);
            CUserPrompt::Current().ShowMessage(10070, CUserPrompt::LayoutOk, this);
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (!lists[i].isEmpty())
            PostToCurrentView(reloads[i]);
    }
    if (ShellHooks().showOutlookSyncResult)
        ShellHooks().showOutlookSyncResult(this, counts[0], counts[1], counts[2], counts[3]);
    return 0;
}

BOOL CTrellaneFrame::SkipTransparency() const
{
    return theApp ? theApp->ParseSwitch(QStringLiteral("-T")) : FALSE;
}

void CTrellaneFrame::OnConfigure()
{
    if (!m_config)
        return;
    m_dayOfTheWeek = m_config->GetDayOfTheWeek();
    auto apply = [this] { ApplyDisplaySettings(); };
    int result = IDCANCEL;
    if (ShellHooks().runConfigureWnd) {
        result = ShellHooks().runConfigureWnd(this, apply, 0);
    } else {
        COstrivaneConfigWnd dialog(this);
        dialog.SetDisplaySettingsApplier(apply);
        result = dialog.exec();
    }
    // Cancel undoes the live preview of the transparency.
    if (result == IDCANCEL)
        ApplyWindowTransparency(m_config->GetTransparentLevel(), this, SkipTransparency());
}

void CTrellaneFrame::ApplyDisplaySettings()
{
    if (!m_config)
        return;
    ApplyWindowTransparency(m_config->GetTransparentLevel(), this, SkipTransparency());
    const int dayOfTheWeek = m_config->GetDayOfTheWeek();
    if (m_dayOfTheWeek >= 0 && dayOfTheWeek != m_dayOfTheWeek) {
        if (CPlannerView* month = GetView(VIEW_MONTH))
            SendMessage(month, UM_SET_MONTHVIEW_TYPE, static_cast<WPARAM>(dayOfTheWeek));
        m_dayOfTheWeek = dayOfTheWeek;
    }
}

void CTrellaneFrame::OpenHelp()
{
    const QString path = ProgramDir() + StringTableText(IDS_10004);
    if (!QFileInfo(path).isFile()) {
        theLog.Log("CTrellaneFrame::OpenHelp", __LINE__, 3, "Help file missing [%s]", path.toUtf8().constData());
        // F1 never goes unanswered.
        CUserPrompt::Current().ShowMessage(IDS_10623, CUserPrompt::LayoutOk, this);
        return;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = ShellHooks().openUrl ? ShellHooks().openUrl(url) : QDesktopServices::openUrl(url);
    if (opened)
        return;
    // A desktop without a browser or xdg-open: the manual in a window of
    // our own, one at a time.
    theLog.Log("CTrellaneFrame::OpenHelp", __LINE__, 3, "No program opens the manual [%s]",
               path.toUtf8().constData());
    if (m_manual) {
        m_manual->raise();
        m_manual->activateWindow();
        return;
    }
    auto* manual = new CManualDlg(this);
    if (!manual->Load(path)) {
        delete manual;
        CUserPrompt::Current().ShowMessageDetail(IDS_10641, QDir::toNativeSeparators(path), CUserPrompt::LayoutOk,
                                                 this);
        return;
    }
    m_manual = manual;
    manual->show();
}

CManualDlg* CTrellaneFrame::GetManualWindow() const
{
    return m_manual;
}

void CTrellaneFrame::OpenWebSite()
{
    const QUrl url(CAboutDlg::MemberSiteAddress());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    if (ShellHooks().openUrl)
        ShellHooks().openUrl(url);
    else
        OpenUrlOrShowAddress(url.toString(), this);
}

void CTrellaneFrame::ShowAbout()
{
    CAboutDlg dialog(this);
    dialog.exec();
}

// ---- keyboard and mouse routing ----------------------------------------------------

bool CTrellaneFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
        m_lastRouted = nullptr;
        m_lastPointer = {};
        return false;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this || m_shutDown)
        return false;
    // A press travels up to the parents when a child ignores it (a key as the
    // same event, a mouse press as a copy); route it once, on the first
    // receiver.
    if (event->type() == QEvent::KeyPress) {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        if (event == m_lastRouted && keyEvent->key() == m_lastKey && keyEvent->modifiers() == m_lastModifiers)
            return false;
        m_lastRouted = event;
        m_lastKey = keyEvent->key();
        m_lastModifiers = keyEvent->modifiers();
        return RouteKey(keyEvent);
    }
    auto* input = static_cast<QSinglePointEvent*>(event);
    PointerIdentity identity;
    identity.type = event->type();
    identity.timestamp = input->timestamp();
    identity.globalPos = input->globalPosition().toPoint();
    identity.detail = event->type() == QEvent::Wheel ? static_cast<QWheelEvent*>(event)->angleDelta().y()
                                                     : static_cast<int>(input->button());
    if (identity == m_lastPointer)
        return false;
    m_lastPointer = identity;
    return RouteMouse(watched, event);
}

void CTrellaneFrame::OpenMenuPopup(UINT buttonId)
{
    if (m_menu)
        m_menu->OpenPopup(buttonId, static_cast<int>(buttonId) - CMenuWnd::kFirstPopupId);
}

bool CTrellaneFrame::FocusIsTextEditor() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)
        || qobject_cast<QAbstractSpinBox*>(focus))
        return true;
    auto* combo = qobject_cast<QComboBox*>(focus);
    return combo && combo->isEditable();
}

bool CTrellaneFrame::RouteKey(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool alt = (mods & Qt::AltModifier) || key == Qt::Key_Alt;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;

    // 1. Alt held or pending: the menu bar's popups.
    if (alt || m_altPending) {
        static const struct {
            int key;
            UINT id;
        } popups[] = {{Qt::Key_F, 10101}, {Qt::Key_T, 10102}, {Qt::Key_E, 10103}, {Qt::Key_V, 10104}, {Qt::Key_H, 10105}};
        for (const auto& popup : popups) {
            if (key == popup.key && !ctrl) {
                m_altPending = false;
                OpenMenuPopup(popup.id);
                return true;
            }
        }
        if (alt && key == Qt::Key_F4) {
            m_altPending = false;
            close();
            return true;
        }
    }
    m_altPending = alt;

    // 3. Help and the Ctrl shortcuts.
    if (key == Qt::Key_F1 && !ctrl) {
        OpenHelp();
        return true;
    }
    if (ctrl) {
        switch (key) {
        case Qt::Key_P:
            if (shift)
                PrintPreview();
            else
                PrintData();
            return true;
        case Qt::Key_Tab:
            ShowNextView();
            return true;
        case Qt::Key_D:
            SwitchView(VIEW_ADDRESS);
            return true;
        case Qt::Key_F:
            SwitchView(VIEW_SEARCH);
            return true;
        case Qt::Key_K:
            ImportFromOutlook();
            return true;
        case Qt::Key_M:
            ShowMobileSync();
            return true;
        case Qt::Key_S:
            // The save key of an in-place editor (the grid's subject edit)
            // reaches it; elsewhere the key does nothing.
            return !FocusIsTextEditor();
        default:
            break;
        }
    }

    // 5. Date navigation in the dated views, never inside a text editor.
    const WORD viewId = GetCurrentViewId();
    if (GetCurrentView() && viewId != VIEW_ADDRESS && viewId != VIEW_SEARCH && !FocusIsTextEditor()
        && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home)) {
        const LPARAM modifier = ctrl ? kVkControl : (alt ? kVkMenu : 0);
        if (key == Qt::Key_PageUp)
            PostToCurrentView(UM_STEP_DATE, 0, modifier);
        else if (key == Qt::Key_PageDown)
            PostToCurrentView(UM_STEP_DATE, 1, modifier);
        else
            PostToCurrentView(UM_GO_TODAY);
        return true;
    }

    // 7. Alt shortcuts.
    if (mods & Qt::AltModifier) {
        if (key == Qt::Key_Insert || key == Qt::Key_W) {
            PostToCurrentView(UM_FORWARD_FOCUSED);
            return true;
        }
        if (key >= Qt::Key_1 && key <= Qt::Key_8) {
            const WORD view = static_cast<WORD>(key - Qt::Key_0);
            if (m_tabs)
                PostMessage(m_tabs, UM_SELECT_TAB, view);
            SwitchView(view);
            return true;
        }
        if (key == Qt::Key_A || key == Qt::Key_S || key == Qt::Key_D) {
            PostToCurrentView(key == Qt::Key_A ? UM_FORWARD_TASK
                                               : (key == Qt::Key_S ? UM_FORWARD_SCHEDULE : UM_FORWARD_TODAYPLOG));
            return true;
        }
    }
    return false;
}

bool CTrellaneFrame::RouteMouse(QObject* watched, QEvent* event)
{
    // 2. Any press or wheel turn clears the pending Alt; Alt+wheel steps the date.
    m_altPending = false;
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::AltModifier))
            return false;
        // Some platforms turn an Alt+wheel into a horizontal turn.
        const QPoint delta = wheel->angleDelta();
        const int turn = delta.y() != 0 ? delta.y() : delta.x();
        if (turn == 0)
            return false;
        PostToCurrentView(UM_STEP_DATE, turn > 0 ? 0 : 1);
        return true;
    }
    auto* press = static_cast<QMouseEvent*>(event);
    // 4. A press ends the menu bar's popup tracking.
    if ((press->button() == Qt::LeftButton || press->button() == Qt::RightButton) && m_menu)
        m_menu->ClearMenuMode();
    // 6. A left press in a view with a schedule pane ends the pane's editing.
    if (press->button() != Qt::LeftButton)
        return false;
    const WORD viewId = GetCurrentViewId();
    if (viewId != VIEW_DAY && viewId != VIEW_WEEK && viewId != VIEW_WEEKLY_VELLICOR && viewId != VIEW_MAIN_TASK)
        return false;
    CPlannerView* view = GetCurrentView();
    CPlannerPane* pane = view ? view->GetSchedulePane() : nullptr;
    if (!pane)
        return true;
    ClickOutsideInfo info;
    info.target = watched;
    info.globalPos = press->globalPosition().toPoint();
    SendMessage(pane->PaneObject(), UM_SCHEDULE_CLICK_OUTSIDE, reinterpret_cast<WPARAM>(&info));
    return false;
}
