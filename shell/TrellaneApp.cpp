#include "shell/TrellaneApp.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "common/SecretStore.h"
#include "common/SystemUtil.h"
#include "data/DataBackup.h"
#include "data/DocPaths.h"
#include "data/TrellaneDoc.h"
#include "platform/ClaimRecord.h"
#include "platform/DataFolderLock.h"
#include "platform/FileReplace.h"
#include "platform/Ids.h"
#include "platform/Isolation.h"
#include "platform/Message.h"
#include "platform/Paths.h"
#include "platform/ResponsiveWork.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/WindowUtil.h"
#include "platform/InstanceChannel.h"
#include "platform/gui/WindowActivation.h"
#include "shell/PlannerView.h"
#include "ui/ShellHooks.h"
#include "ui/WaitDlg.h"
#include "shell/TrellaneFrame.h"

CTrellaneApp* theApp = nullptr;

namespace {
const char kSettingsKey[] = "SOFTWARE\\DUNMARROW\\KV";

QString TrellaneAppWithSlash(const QString& folder)
{
    return folder.endsWith('/') ? folder : folder + '/';
}

QString FolderOf(const QString& path)
{
    return TrellaneAppWithSlash(QFileInfo(path).absolutePath());
}

// The folder the program's log is written in (the data folder, also with
// "-I"): claimed with the data.
QString LogFolder()
{
    return FolderOf(theLog.GetPath());
}

// SIGTERM, SIGHUP, SIGINT: the handler writes a byte the event loop reads.
int g_termPipe[2] = {-1, -1};
const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Set at once by the signal, before the event loop reads the byte: the
// display may be found gone first.
volatile std::sig_atomic_t g_endSignalled = 0;

void OnTermSignal(int)
{
    g_endSignalled = 1;
    // A keyring call the start or the close waits on gives up at once: the
    // event loop that reads the byte may be waiting on it.
    CSecretStore::EndKeyringCalls();
    const char byte = 1;
    if (g_termPipe[1] >= 0)
        [[maybe_unused]] auto written = ::write(g_termPipe[1], &byte, 1);
}

// Back to each signal's default (ending the process at once), except one
// the process was started to ignore.
void DefaultEndSignals()
{
    for (int number : kEndSignals) {
        struct sigaction now = {};
        if (::sigaction(number, nullptr, &now) == 0 && now.sa_handler == OnTermSignal)
            ::signal(number, SIG_DFL);
    }
}

// Qt's X11 platform ends the process with exit(1) once the display's
// connection breaks (Wayland's alike), saying so first, on the thread that
// found it. exit would run the program's static destructors under a
// worker still running (the close's check and backup): the process is
// ended by OnDisplayLost instead, once that work is done.
bool g_qtMessagesHeard = false;
// How long a thread other than the UI thread that found the display gone
// leaves the UI thread to end the program (its session's end, a backup).
constexpr unsigned long kDisplayLostUiWaitMs = 30000;
QtMessageHandler g_qtMessages = nullptr;

bool SaysTheDisplayIsGone(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg
           && (text.startsWith(QLatin1String("The X11 connection broke"))
               || text.startsWith(QLatin1String("The Wayland connection broke")));
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_qtMessages)
        g_qtMessages(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
    if (theApp && SaysTheDisplayIsGone(type, text))
        theApp->OnDisplayLost();
}

} // namespace

// Hands the document's notices for the main window (UM_COPY_DATA_READY)
// to the frame, which exists only after the document.
class CFrameRelay : public QObject, public CMessageTarget
{
public:
    CFrameRelay()
        : CMessageTarget(this)
    {
    }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        return theFrame ? SendMessage(theFrame, msg, wParam, lParam) : 0;
    }
};

CTrellaneApp::CTrellaneApp(const QStringList& arguments, QObject* parent)
    : QObject(parent)
    , m_arguments(arguments)
{
    theApp = this;
}

CTrellaneApp::~CTrellaneApp()
{
    if (g_qtMessagesHeard) {
        qInstallMessageHandler(g_qtMessages);
        g_qtMessages = nullptr;
        g_qtMessagesHeard = false;
    }
    SetIsolationWaiter({});
    DefaultEndSignals();
    qApp->removeEventFilter(this);
    CDataFolderLock::Process().SetOnLost({});
    CDataFolderLock::Process().SetOnReach({});
    CDataFolderLock::Process().SetWaiter({});
    delete m_mainWindow.data();
    m_doc.reset();
    CDataFolderLock::Process().Release();
    if (theApp == this)
        theApp = nullptr;
}

QString CTrellaneApp::AppDataLocation()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && QDir::cleanPath(xdg) != "/")
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home) && QDir::cleanPath(home) != "/")
        return QDir::cleanPath(home) + "/.local/share";
    return QString();
}

BOOL CTrellaneApp::InitInstance()
{
    // The log lives in the data folder: without a data location there is
    // nowhere to write it, and nothing may be made under "/".
    if (AppDataLocation().isEmpty()) {
        std::fprintf(stderr, "Fatal : CTrellaneApp::InitInstance - no data folder: neither XDG_DATA_HOME "
                             "nor HOME is an absolute path\n");
        m_exitCode = 3;
        return FALSE;
    }

    theLog.Log("CTrellaneApp::InitInstance", __LINE__, 1, "ZKVE Program Start %s",
               StringTableText(IDS_10000).toUtf8().constData());
    // Lines logged before the data claim is held wait for it: whatever
    // ends this start, they go out once, to the log or to stderr.
    const auto settleLog = qScopeGuard([this] { SettleHeldLog(); });

    // Until it returns, the start's own dialogs run the only event loops.
    m_starting = true;
    const auto started = qScopeGuard([this] { m_starting = false; });

    if (!StartChannel())
        return FALSE;
    InstallTermHandler();
    if (!g_qtMessagesHeard) {
        g_qtMessages = qInstallMessageHandler(OnQtMessage);
        g_qtMessagesHeard = true;
    }
    // Windows editions' files are read by a child process (the conversion
    // at start, the older edition's file offered for merging), and the
    // claim may wait to judge a record of this computer from before its
    // start: the windows keep answering meanwhile, behind the wait notice.
    const auto behindTheWaitNotice = [](const std::function<void()>& wait, const std::function<void()>& cancel) {
        CWaitDlg::RunWhile(wait, cancel, GetMainWindow());
    };
    SetIsolationWaiter(behindTheWaitNotice);
    CDataFolderLock::Process().SetWaiter(behindTheWaitNotice);

    OpenSettingsKey();
    ParseSwitch();
    if (!InitDataFolders()) {
        if (m_dataInUse)
            return RefuseStart();
        SettleHeldLog();
        if (m_terminating)
            return EndTerminatedStart();
        m_exitCode = 1;
        return FALSE;
    }
    SetAppFont(CreateResourceFont(IDS_10005, 12, 400));

    CDocPaths paths;
    paths.dataFolder = m_strDataDir;
    paths.dataFilePath = m_strDatabasePath;
    paths.fileDataFilePath = m_strFileDatabasePath;
    CDocContext context;
    context.registry = this;
    m_frameRelay = std::make_unique<CFrameRelay>();
    context.mainWindow = m_frameRelay.get();
    context.checkBesideStart = true;
    m_doc.reset(CTrellaneDoc::CreateObject(paths, context));
    if (!m_doc) {
        theLog.Log("CTrellaneApp::InitInstance", __LINE__, 4, "Document creation failed");
        m_exitCode = 1;
        return FALSE;
    }
    // Opening may have put a new file in a data file's place (a converted
    // or recovered one): the claim follows it.
    if (HoldDataClaim() != CDataFolderLock::Held)
        return RefuseStart();
    if (m_terminating)
        return EndTerminatedStart();

    // The password is asked once the data file is open, since it lives there.
    if (!CheckProgramPassword(QString(), TRUE)) {
        if (m_terminating)
            return EndTerminatedStart();
        m_exitCode = 0;
        return FALSE;
    }

    // The program ends by the frame's own close path, not when its window hides.
    qApp->setQuitOnLastWindowClosed(false);
    QWidget* window = ShellHooks().createMainWindow ? ShellHooks().createMainWindow() : nullptr;
    CTrellaneFrame* frame = nullptr;
    if (!window) {
        frame = new CTrellaneFrame;
        // A start from now on waits for this planner to end.
        connect(frame, &CTrellaneFrame::closing, this, [this] {
            if (m_channel)
                m_channel->AnswerClosing();
        });
        connect(frame, &CTrellaneFrame::programClosed, this, [this] {
            // Closed under one of the start's dialogs (the session's end):
            // leaving that dialog's loop would let the start go on to a main
            // loop without a window. The start ends at its next step.
            if (m_starting) {
                m_quitRun = true;
                EndProgram(true);
                return;
            }
            QCoreApplication::exit(0);
        });
        frame->Create();
        window = frame;
    }
    m_mainWindow = window;
    SetMainWindow(window);
    window->show();
    // No framework runs the first view's initial update: do it once here.
    if (frame) {
        if (CPlannerView* day = frame->GetView(VIEW_DAY))
            day->OnInitialUpdate();
    }

    if (m_blankFileDataPlaced && !m_terminating)
        CUserPrompt::Current().ShowMessageDetail(IDS_19062, m_strFileDatabasePath, CUserPrompt::LayoutOk);
    if (!m_claimsTakenOver.isEmpty() && !m_terminating)
        CUserPrompt::Current().ShowMessageDetail(IDS_19041, m_claimsTakenOver.join(QStringLiteral(", ")),
                                                 CUserPrompt::LayoutOk);
    TellWhatCannotBeSaved();
    if (m_terminating)
        return EndTerminatedStart();
    if (m_doc->MergeOtherEditionDB(0) != 0 && !m_terminating)
        SendMessage(window, UM_REFRESH_VIEW);
    if (m_terminating)
        return EndTerminatedStart();
    return TRUE;
}

int CTrellaneApp::ExitInstance(int loopResult)
{
    // No loop reads the pipe any more: a signal ends the process again.
    DefaultEndSignals();
    SetMainWindow(nullptr);
    delete m_mainWindow.data();
    m_doc.reset();
    CDataFolderLock::Process().Release();
    return loopResult;
}

void CTrellaneApp::InstallTermHandler()
{
    if (g_termPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_termPipe) != 0) {
        g_termPipe[0] = g_termPipe[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(g_termPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        [[maybe_unused]] auto got = ::read(g_termPipe[0], &byte, 1);
        OnTerminate();
    });
    struct sigaction action = {};
    action.sa_handler = OnTermSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kEndSignals) {
        // A planner started to ignore hang-ups or interrupts (nohup, a
        // background job) keeps ignoring them.
        struct sigaction before = {};
        if (number != SIGTERM && ::sigaction(number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(number, &action, nullptr);
    }
}

void CTrellaneApp::OnTerminate()
{
    if (m_signalled)
        return;
    m_signalled = true;
    // A second signal ends the process at once.
    DefaultEndSignals();
    theLog.Log("CTrellaneApp::OnTerminate", __LINE__, 1, "Terminate requested");
    EndProgram(true);
}

void CTrellaneApp::EndProgram(bool sessionEnds)
{
    if (m_terminating) {
        m_closeEndsSession = m_closeEndsSession || sessionEnds;
        return;
    }
    m_terminating = true;
    m_closeEndsSession = sessionEnds;
    // A later start must not find this planner answering while it ends.
    if (m_channel)
        m_channel->AnswerClosing();
    // Every dialog, open now or shown while the program ends, answers as
    // cancelled, so the modal loops return to the close path.
    qApp->installEventFilter(this);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
    }
    QTimer::singleShot(0, this, &CTrellaneApp::QuitOnce);
}

bool CTrellaneApp::eventFilter(QObject* watched, QEvent* event)
{
    if (m_terminating && event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void CTrellaneApp::QuitOnce()
{
    if (m_quitRun)
        return;
    // During the start the close waits for the start's next step
    // (EndTerminatedStart): the frame may not be complete yet.
    if (m_starting) {
        EndProgram(m_closeEndsSession);
        return;
    }
    m_quitRun = true;
    CloseMainWindow(m_closeEndsSession);
}

void CTrellaneApp::CloseMainWindow(bool sessionEnds)
{
    if (auto* frame = qobject_cast<CTrellaneFrame*>(m_mainWindow.data())) {
        if (sessionEnds)
            frame->EndSessionAndClose();
        else
            frame->RequestClose();
        return;
    }
    if (QWidget* window = m_mainWindow.data())
        window->hide();
    QCoreApplication::exit(0);
}

BOOL CTrellaneApp::EndTerminatedStart()
{
    m_starting = false;
    QuitOnce();
    m_exitCode = 0;
    return FALSE;
}

bool CTrellaneApp::StartChannel()
{
    m_channel = std::make_unique<CInstanceChannel>();
    const QString folder = CInstanceChannel::DefaultFolder();
    bool locked = m_channel->TryLock(folder);
    // Nobody to hand over to (one that ended in between gave the lock up):
    // a lock that still cannot be taken ends this start.
    if (!locked && !CInstanceChannel::IsLockHeld(folder))
        locked = m_channel->TryLock(folder);
    if (!locked && !CInstanceChannel::IsLockHeld(folder)) {
        theLog.Log("CTrellaneApp::InitInstance", __LINE__, 3, "Planner lock cannot be taken, and no planner holds it [%s]",
                   folder.toUtf8().constData());
        m_exitCode = 1;
        m_channel.reset();
        return false;
    }
    if (!locked && !HandOverToRunningPlanner(folder)) {
        m_channel.reset();
        return false;
    }
    if (!m_channel->Listen())
        theLog.Log("CTrellaneApp::InitInstance", __LINE__, 3, "Command channel not available [%s]",
                   m_channel->SocketPath().toUtf8().constData());
    connect(m_channel.get(), &CInstanceChannel::showRequested, this, &CTrellaneApp::ShowMainWindowGuarded);
    connect(m_channel.get(), &CInstanceChannel::closeRequested, this, &CTrellaneApp::OnCloseRequest);
    connect(m_channel.get(), &CInstanceChannel::peerRefused, this, [](uint uid, qint64 pid) {
        theLog.Log("CTrellaneApp::OnChannelRequest", __LINE__, 2, "Refused request from uid [%u] pid [%lld]", uid,
                   static_cast<long long>(pid));
    });
    return true;
}

bool CTrellaneApp::HandOverToRunningPlanner(const QString& folder)
{
    // Another planner of this user holds the lock: it is asked to come to
    // the front (with the token the launcher gave this start, so the
    // desktop lets it take the focus), and this start ends. Where it cannot
    // take the request, the user is told what this start waits for:
    //   it is closing (it answered so,
    //   or marked so before it stopped) -> 19057, this start goes on once it has ended
    //   it does not answer (a hang)      -> 19058, the same; should it answer,
    //                                      it comes to the front instead
    //   its channel cannot be reached    -> 19097, the same
    //   the user cancels                 -> this start ends
    // The notice stays above the other planner's windows: a click there
    // must not hide what this start waits for. Nothing of this start is
    // open yet; a signal ends it as it ends any process.
    std::atomic<bool> stop{false};
    std::atomic<int> says{0};
    CInstanceChannel::Peer outcome = CInstanceChannel::Peer::Unknown;
    const QByteArray request = CInstanceChannel::ShowPayload(LaunchActivationToken());
    const auto told = [&says](CInstanceChannel::Peer peer) {
        using Peer = CInstanceChannel::Peer;
        if (peer == Peer::Closing) {
            theLog.Log("CTrellaneApp::InitInstance", __LINE__, 1, "Planner closing; this start waits for it to end");
            says = IDS_19057;
            return;
        }
        theLog.Log("CTrellaneApp::InitInstance", __LINE__, 2, "%s; this start waits for it to answer or end",
                   peer == Peer::Silent ? "Planner already running but does not answer"
                                        : "Planner already running but its channel cannot be reached");
        says = peer == Peer::Silent ? IDS_19058 : IDS_19097;
    };
    CWaitDlg::RunWhile([&] { outcome = m_channel->HandOver(request, stop, told, folder); }, [&stop] { stop = true; },
                       [&says] { return says.load(); }, nullptr, CUserPrompt::LayoutAboveOtherWindows);
    switch (outcome) {
    case CInstanceChannel::Peer::Taken:
        theLog.Log("CTrellaneApp::InitInstance", __LINE__, 1, "Planner already running; asked it to show");
        m_exitCode = 0;
        return false;
    case CInstanceChannel::Peer::Ended:
        if (says.load() != 0)
            theLog.Log("CTrellaneApp::InitInstance", __LINE__, 1, "The running planner has ended; this start goes on");
        return true;
    default:
        theLog.Log("CTrellaneApp::InitInstance", __LINE__, 1, "Start cancelled while waiting for the running planner");
        m_exitCode = 0;
        return false;
    }
}

void CTrellaneApp::StopWorkersThatWaitForNobody()
{
    // A worker waiting for an answer of the UI thread, which will not turn
    // again, gets the unasked one; a dialog's run is told to stop.
    CUserPrompt::EndAsking();
    StopWorkOnWorkers();
}

void CTrellaneApp::OnDisplayLost()
{
    // Who ends the program: the UI thread (1), or, where it does not come,
    // the thread that found the display gone (2). Every other caller waits
    // for it to end the process.
    static std::atomic<int> ending{0};
    const auto waitForGood = [] {
        for (;;)
            ::pause();
    };
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        theLog.Log("CTrellaneApp::OnDisplayLost", __LINE__, 2, "Display connection lost");
    if (QThread::currentThread() != thread()) {
        // Wayland's event reader finds it on a thread of its own: the UI
        // thread ends the program at its next turn of the loop, or where it
        // meets the broken connection itself. Where it is held for good,
        // this thread ends the process, once the work on workers is done.
        static std::atomic<bool> posted{false};
        if (posted.exchange(true))
            waitForGood();
        QMetaObject::invokeMethod(this, [this] { OnDisplayLost(); }, Qt::QueuedConnection);
        QThread::msleep(kDisplayLostUiWaitMs);
        int none = 0;
        if (!ending.compare_exchange_strong(none, 2))
            waitForGood();
        StopWorkersThatWaitForNobody();
        WaitForWorkOnWorkers();
        CDataFolderLock::Process().Release();
        std::fflush(nullptr);
        ::_exit(0);
    }
    int none = 0;
    if (!ending.compare_exchange_strong(none, 1))
        waitForGood();
    // The close's check and backup end first: the backup is whole and new,
    // as at any close. A backup or restore run from its dialog stops at its
    // next safe point (the archive's part file removed, the restore rolled
    // back): nobody is there to see it end.
    StopWorkersThatWaitForNobody();
    if (WaitForWorkOnWorkers())
        theLog.Log("CTrellaneApp::OnDisplayLost", __LINE__, 1, "Work on a worker ended");
    // The loop of this thread cannot turn again (it would meet the broken
    // connection): the session's end runs here, as the frame runs it, and
    // where the session's end (a signal) or a close was asked for, the
    // close's backup too.
    auto* frame = qobject_cast<CTrellaneFrame*>(m_mainWindow.data());
    if (frame && !m_starting)
        frame->EndWithoutDisplay(g_endSignalled != 0 || m_terminating);
    else if (frame)
        frame->OnEndSession();
    else if (m_doc)
        m_doc->CloseDatabase();
    SettleHeldLog();
    theLog.Log("CTrellaneApp::OnDisplayLost", __LINE__, 1, "Program ends without its display");
    CDataFolderLock::Process().Release();
    std::fflush(nullptr);
    // Not exit: the static destructors would run with the program's
    // objects still in use.
    ::_exit(0);
}

void CTrellaneApp::OpenSettingsKey()
{
    const LONG result = m_registry.Open(QString::fromLatin1(kSettingsKey));
    if (result == ERROR_SUCCESS)
        return;
    theLog.Log("CTrellaneApp::InitInstance", __LINE__, 3, "RegUtil Open Fail");
    QString text = GetLastErrorText();
    text.remove('\r');
    text.remove('\n');
    theLog.Log("CTrellaneApp::InitInstance", __LINE__, 3, "Error Code No. [%d] Msg [%s] ", static_cast<int>(result),
               text.toUtf8().constData());
}

BOOL CTrellaneApp::ParseSwitch(const QString& switchText)
{
    for (const QString& argument : m_arguments) {
        const QStringList tokens = argument.split(' ', Qt::SkipEmptyParts);
        for (const QString& token : tokens) {
            if (token.compare(QLatin1String("-D"), Qt::CaseInsensitive) == 0)
                m_skinFromFile = true;
            else if (!switchText.isEmpty() && token.compare(switchText, Qt::CaseInsensitive) == 0)
                return TRUE;
        }
    }
    m_pSkinBitmap = &GetImageBitmap(m_skinFromFile ? TRUE : FALSE);
    return FALSE;
}

bool CTrellaneApp::InitDataFolders()
{
    m_strProgramDir = TrellaneAppWithSlash(QCoreApplication::applicationDirPath());
    m_strExeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QString location = AppDataLocation();
    if (location.isEmpty())
        return false;
    m_strAppDataDir = TrellaneAppWithSlash(location);
    QDir().mkpath(m_strAppDataDir);
    m_strDataDir = ParseSwitch(QStringLiteral("-I")) ? m_strProgramDir : m_strAppDataDir + "TolvaranPlanner/";

    QString stored;
    m_strDatabasePath = GetRegString(QStringLiteral("DatabaseLocation"), stored) ? stored : QString();
    m_strFileDatabasePath = GetRegString(QStringLiteral("FileDatabaseLocation"), stored) ? stored : QString();
    if ((m_strDatabasePath.isEmpty() || m_strFileDatabasePath.isEmpty()) && !QFileInfo::exists(m_strDataDir))
        MakePrivateFolder(m_strDataDir);

    ChooseDataFile(QStringLiteral("DatabaseLocation"), QStringLiteral("KVEData.vdb"), IDS_10585, m_strDatabasePath);
    if (m_terminating)
        return false;
    ChooseDataFile(QStringLiteral("FileDatabaseLocation"), QStringLiteral("KVEFile.vdb"), IDS_10586,
                   m_strFileDatabasePath);
    if (m_terminating)
        return false;
    m_strDatabaseDir = FolderOf(m_strDatabasePath);
    m_strFileDatabaseDir = FolderOf(m_strFileDatabasePath);

    // The folders and files are claimed before anything is written into
    // them, the log included.
    if (HoldDataClaim() != CDataFolderLock::Held)
        return false;
    m_claimHeld = true;
    // Told on the claim's renewing thread, or on whichever writes: the user
    // is told on this one.
    CDataFolderLock::Process().SetOnLost([app = QPointer<CTrellaneApp>(this)] {
        if (QCoreApplication* core = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                core, [app] { if (app) app->OnDataClaimLost(); }, Qt::QueuedConnection);
    });
    CDataFolderLock::Process().SetOnReach([app = QPointer<CTrellaneApp>(this)](const QString& unreached) {
        if (QCoreApplication* core = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                core, [app, unreached] { if (app) app->OnDataFolderReach(unreached); }, Qt::QueuedConnection);
    });
    theLog.ReleaseLines(true);
    for (const QString& unchecked : CDataFolderLock::Process().Unchecked())
        theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 2, QStringLiteral("Data not claimed, not writable [") + unchecked + u']');
    const QFileInfo generalFile(m_strDatabasePath);
    const bool generalFileThere = m_strDatabasePath == m_strDataDir + QStringLiteral("KVEData.vdb")
                                  && (generalFile.exists() || generalFile.isSymLink());
    PlaceTemplate(QStringLiteral("KVEData.vdb"), m_strDatabasePath);
    m_blankFileDataPlaced = PlaceTemplate(QStringLiteral("KVEFile.vdb"), m_strFileDatabasePath) && generalFileThere;
    if (m_blankFileDataPlaced) {
        // Not a first start: the attachments the general-data file names
        // were in the file that is gone. The user is told once the window
        // is there.
        theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 2,
                    QStringLiteral("File data file missing, a blank one placed [") + m_strFileDatabasePath + u']');
    }
    // The placed files are claimed as well.
    return HoldDataClaim() == CDataFolderLock::Held;
}

CDataFolderLock::Outcome CTrellaneApp::HoldDataClaim()
{
    CDataFolderLock& claim = CDataFolderLock::Process();
    m_claimOutcome = claim.Hold({m_strDataDir, LogFolder()}, {m_strDatabasePath, m_strFileDatabasePath});
    m_dataInUse = m_claimOutcome != CDataFolderLock::Held;
    for (const CDataFolderLock::TakeOver& taken : claim.TakenOver()) {
        if (!taken.lapsed) {
            theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 2,
                        QStringLiteral("Data claim of a planner that is gone taken over [") + taken.record + u']');
            continue;
        }
        theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 2,
                    QStringLiteral("Data claim not renewed for %1 seconds taken over [%2] Computer [%3]")
                        .arg(QString::number(claimrecord::kLapseSeconds), taken.record, taken.computer));
        const QString who = taken.computer.isEmpty() ? taken.record : taken.computer;
        if (!m_claimsTakenOver.contains(who))
            m_claimsTakenOver << who;
    }
    return m_claimOutcome;
}

void CTrellaneApp::SettleHeldLog()
{
    if (m_claimHeld) {
        theLog.ReleaseLines(true);
        return;
    }
    // Only the log's own folder: another planner may hold the data's.
    CDataFolderLock& lock = CDataFolderLock::Process();
    m_claimHeld = lock.Hold({LogFolder()}) == CDataFolderLock::Held;
    theLog.ReleaseLines(m_claimHeld);
}

void CTrellaneApp::TellWhatCannotBeSaved()
{
    if (m_terminating)
        return;
    // The last close's backup could not be made: the previous one is still
    // the newest. Told once; the next backup made clears it anyway.
    const QString name = QLatin1String(CTrellaneFrame::kBackupNotMadeValue);
    QString notMade;
    if (GetRegString(name, notMade) && !notMade.isEmpty()) {
        CUserPrompt::Current().ShowMessageDetail(IDS_19086, notMade, CUserPrompt::LayoutOk);
        SetRegString(name, QString());
    }
    // A data folder this user cannot write (a read-only mount, a folder
    // given to another user): said once here, not at every save.
    const QByteArray folder = QFile::encodeName(m_strDataDir);
    if (!m_strDataDir.isEmpty() && ::access(folder.constData(), W_OK) != 0 && (errno == EROFS || errno == EACCES)) {
        theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 3,
                    QStringLiteral("Data folder cannot be written [") + m_strDataDir + u']');
        if (!m_terminating)
            CUserPrompt::Current().ShowMessageDetail(IDS_19085, QDir::cleanPath(m_strDataDir), CUserPrompt::LayoutOk);
    }
}

BOOL CTrellaneApp::RefuseStart()
{
    const CDataFolderLock::Outcome outcome = m_claimOutcome;
    const QString problem = CDataFolderLock::Process().Problem();
    const QString computer = CDataFolderLock::Process().HolderComputer();
    m_doc.reset();
    CDataFolderLock::Process().Release();
    m_claimHeld = false;
    SettleHeldLog();
    // Another planner (another login or session) has these files open, or
    // the claim cannot be taken: nothing is opened, swept or written.
    // The user is told where the planner holding the data runs, or why the
    // claim could not be taken.
    if (outcome == CDataFolderLock::InUse)
        theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 2,
                    QStringLiteral("Data in use by another planner [") + m_strDatabasePath + u']'
                        + (computer.isEmpty() ? QString() : QStringLiteral(" Computer [") + computer + u']'));
    else
        theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 3, QStringLiteral("Data claim not taken ") + problem);
    // A claim that could not be written on a full disk is no sign of
    // another planner: the user is told which folder's disk is full.
    QString fullFolder;
    if (outcome != CDataFolderLock::InUse) {
        for (const QString& folder : {m_strDataDir, QFileInfo(m_strDatabasePath).absolutePath(),
                                      QFileInfo(m_strFileDatabasePath).absolutePath(), LogFolder()}) {
            if (!folder.isEmpty() && FolderDiskIsFull(folder)) {
                fullFolder = QDir::cleanPath(folder);
                break;
            }
        }
    }
    if (!fullFolder.isEmpty())
        theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 3, QStringLiteral("Disk full [") + fullFolder + u']');
    if (!m_terminating) {
        if (!fullFolder.isEmpty())
            CUserPrompt::Current().ShowMessageDetail(IDS_19084, fullFolder, CUserPrompt::LayoutOk);
        else if (outcome != CDataFolderLock::InUse)
            CUserPrompt::Current().ShowMessageDetail(IDS_19042, problem, CUserPrompt::LayoutOk);
        else if (!computer.isEmpty())
            CUserPrompt::Current().ShowMessageDetail(IDS_19040, computer, CUserPrompt::LayoutOk);
        else
            ShowMessage(IDS_19030, CUserPrompt::LayoutOk);
    }
    m_exitCode = 1;
    return FALSE;
}

void CTrellaneApp::OnDataFolderReach(const QString& unreached)
{
    // Said on standard error too: the log's own folder may be the one.
    const auto say = [](const QString& line) {
        theLog.LogW("CTrellaneApp::OnDataFolderReach", __LINE__, 2, line);
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    };
    if (unreached.isEmpty()) {
        // Writing goes on by itself: each write looks at the claim first.
        if (!m_unreachedSaid.isEmpty())
            say(QStringLiteral("Data folder answers again, writing goes on [") + m_unreachedSaid + u']');
        m_unreachedSaid.clear();
        return;
    }
    if (m_unreachedSaid != unreached)
        say(QStringLiteral("Data folder out of reach, nothing written until it answers [") + unreached + u']');
    m_unreachedSaid = unreached;
    // One notice at a time; a save refused meanwhile is told by it.
    if (m_unreachedNoticeOpen || m_claimLostTold || m_terminating)
        return;
    m_unreachedNoticeOpen = true;
    const int answer = CUserPrompt::Current().ShowMessageDetail(
        IDS_19050, unreached + u'\n' + StringTableText(IDS_19091), CUserPrompt::LayoutOkCancel);
    m_unreachedNoticeOpen = false;
    if (answer != IDCANCEL || m_claimLostTold || m_terminating)
        return;
    say(QStringLiteral("Planner ended by the user while its data folder was out of reach [") + unreached + u']');
    TellUnsavedRecords();
    QuitOnce();
}

void CTrellaneApp::TellUnsavedRecords()
{
    // Every record dialog still open holds what was typed and not saved.
    QStringList unsaved;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QString typed;
        if (window->isVisible()
            && QMetaObject::invokeMethod(window, "TypedRecordSummary", Qt::DirectConnection, Q_RETURN_ARG(QString, typed)))
            unsaved << typed;
    }
    if (unsaved.isEmpty() || m_terminating)
        return;
    theLog.LogW("CTrellaneApp::TellUnsavedRecords", __LINE__, 2,
                QStringLiteral("Typed record not saved [") + unsaved.join(QStringLiteral("] [")) + u']');
    CUserPrompt::Current().ShowMessageDetail(IDS_19092, unsaved.join(u'\n'), CUserPrompt::LayoutOk);
}

void CTrellaneApp::OnDataClaimLost()
{
    if (m_claimLostTold)
        return;
    m_claimLostTold = true;
    // Its folder removed: nothing more can be written there, and no other
    // planner is to blame.
    if (const QString gone = CDataFolderLock::Process().GoneFolder(); !gone.isEmpty()) {
        const QString line = QStringLiteral("Data folder removed while in use, nothing more written [") + gone + u']';
        theLog.LogW("CTrellaneApp::OnDataClaimLost", __LINE__, 3, line);
        // The log's own folder may have gone with it.
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        if (!m_terminating)
            CUserPrompt::Current().ShowMessageDetail(IDS_19050, gone + u'\n' + StringTableText(IDS_19090),
                                                     CUserPrompt::LayoutOk);
        TellUnsavedRecords();
        QuitOnce();
        return;
    }
    const QString computer = CDataFolderLock::Process().LostTo();
    theLog.LogW("CTrellaneApp::OnDataClaimLost", __LINE__, 3,
                QStringLiteral("Data claim taken over by another planner, nothing more written [") + m_strDataDir + u']'
                    + (computer.isEmpty() ? QString() : QStringLiteral(" Computer [") + computer + u']'));
    // The user is told that this planner ends having written nothing more,
    // and where the planner that took the data over runs when its record
    // says.
    if (!m_terminating) {
        if (computer.isEmpty())
            ShowMessage(IDS_19043, CUserPrompt::LayoutOk);
        else
            CUserPrompt::Current().ShowMessageDetail(IDS_19052, computer, CUserPrompt::LayoutOk);
    }
    TellUnsavedRecords();
    QuitOnce();
}

void CTrellaneApp::ChooseDataFile(const QString& valueName, const QString& fileName, UINT missingMessage,
                                  QString& path)
{
    if (!path.isEmpty() && !QFileInfo(path).isFile()) {
        ShowMessage(missingMessage, CUserPrompt::LayoutOk);
        // A log-out while the message is open is no answer: the setting
        // stays for the next start (the drive may be mounted by then).
        if (m_terminating)
            return;
        path.clear();
        SetRegString(valueName, QString());
    }
    if (path.isEmpty())
        path = m_strDataDir + fileName;
}

bool CTrellaneApp::PlaceTemplate(const QString& fileName, const QString& path)
{
    if (path != m_strDataDir + fileName)
        return false;
    // A general-data file gone missing beside its backup is recovered from
    // the backup when the document opens, never replaced by a blank one.
    const QString backup = fileName == QLatin1String("KVEData.vdb") ? m_strDataDir + "KVEBack.bvdb" : QString();
    return PlaceBlankDataFile(m_strProgramDir + fileName, path, backup, "CTrellaneApp::PlaceDataFile");
}

UINT CTrellaneApp::ShowMessage(UINT stringId, UINT layout)
{
    return static_cast<UINT>(CUserPrompt::Current().ShowMessage(static_cast<int>(stringId), static_cast<int>(layout)));
}

UINT CTrellaneApp::ShowMessageEx(UINT stringId, UINT layout, QWidget* parent)
{
    return static_cast<UINT>(
        CUserPrompt::Current().ShowMessage(static_cast<int>(stringId), static_cast<int>(layout), parent));
}

LONG CTrellaneApp::SetRegString(const QString& name, const QString& value)
{
    return m_registry.SetString(name, value);
}

BOOL CTrellaneApp::GetRegString(const QString& name, QString& value)
{
    return m_registry.GetString(name, value);
}

BOOL CTrellaneApp::CheckProgramPassword(const QString& databasePath, BOOL showFindButton)
{
    return CallCheckProgramPassword(databasePath, showFindButton);
}

QWidget* CTrellaneApp::MainWindow() const
{
    return m_mainWindow.data();
}

void CTrellaneApp::ShowMainWindowGuarded(const QString& activationToken)
{
    if (auto* frame = qobject_cast<CTrellaneFrame*>(m_mainWindow.data())) {
        frame->ShowGuarded(activationToken);
        return;
    }
    QWidget* window = m_mainWindow.data();
    if (!window || m_showPromptOpen)
        return;
    if (theDoc && theDoc->GetUserInfo(QStringLiteral("TrayLock")) == QLatin1String("1")) {
        m_showPromptOpen = true;
        const BOOL accepted = CheckProgramPassword(QString(), FALSE);
        m_showPromptOpen = false;
        if (!accepted)
            return;
    }
    theLog.Log("CTrellaneApp::ShowMainWindowGuarded", __LINE__, 1, "Show main window");
    if (window->isMaximized())
        window->showMaximized();
    else
        window->showNormal();
    ActivateWindowWith(window, activationToken);
}

void CTrellaneApp::SettleDataFileCheck()
{
    if (!m_doc)
        return;
    switch (m_doc->SettleDataFileCheck()) {
    case CTrellaneDoc::FileRecovered:
        // A new file in the data file's place: the claim follows it, as it
        // does at the start.
        if (HoldDataClaim() != CDataFolderLock::Held) {
            const QString problem = CDataFolderLock::Process().Problem();
            theLog.LogW("CTrellaneApp::InitInstance", __LINE__, 3, QStringLiteral("Data claim not taken ") + problem);
            CUserPrompt::Current().ShowMessageDetail(IDS_19042, problem, CUserPrompt::LayoutOk);
            EndProgram(true);
            return;
        }
        if (QWidget* window = m_mainWindow.data())
            SendMessage(window, UM_REFRESH_VIEW);
        return;
    case CTrellaneDoc::FileNotRecovered:
        EndProgram(true);
        return;
    default:
        return;
    }
}

void CTrellaneApp::OnCloseRequest()
{
    theLog.Log("CTrellaneApp::OnCloseRequest", __LINE__, 1, "Close requested");
    // During the start a close only ends the dialog open now, and the start
    // would go on: it ends at its next step instead, as at a SIGTERM.
    if (m_starting) {
        EndProgram(false);
        return;
    }
    CloseMainWindow(false);
}
