/*
 * Runs one mobile synchronisation as a modal dialog. OnInitDialog loads the stored account and
 * this installation's id. OnStartSync stores or erases the account as the checkbox says, then
 * ConnectionServer binds the relay library, enciphers the credentials and logs in on one port,
 * then the other. Relay events and the workers' posted results then move the session from pairing
 * to receiving and sending, and to completion. Every ending goes through EndSession, which defers
 * FinishSession; FinishSession stops the workers, releases the library, removes the exchange files
 * and shows the messages the workers collected under m_workerMutex.
 */
#include "exchange/MobileSyncDlg.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include "common/LogWriter.h"
#include "common/QDCrypto.h"
#include "common/QDRegistry.h"
#include "common/SystemUtil.h"
#include "data/QDDatabase.h"
#include "data/TrellaneDoc.h"
#include "exchange/MergeDB.h"
#include "exchange/MobileSyncAccount.h"
#include "platform/ResponsiveWork.h"
#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowUtil.h"
#include "ui/CommonEditCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/MessageDlg.h"
#include "ui/PopupMsg.h"

namespace {

// The exchange files lie in the data folder: once the claim is lost they
// are the other planner's, and left alone.
void RemoveExchangeFile(const QString& path)
{
    // An empty path means ConnectionServer never set it, and nothing is touched; a path the write
    // gate refuses is left in place.
    if (!path.isEmpty() && CDataFolderWriteGate::MayWrite(path))
        QFile::remove(path);
}

// Worker kinds, carried in wParam of their results.
enum { WorkerSend = 1, WorkerReceive = 2 };

// Returns the named value trimmed, or an empty string when the key cannot be opened or the value
// is missing, so a value of only spaces counts as unset.
QString Setting(const char* name)
{
    CQDRegistry registry;
    QString value;
    if (registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")) == ERROR_SUCCESS)
        registry.GetString(QLatin1StringView(name), value);
    return value.trimmed();
}

// For example "8080" gives 8080, while "0", "70000", "abc" or an unset value give the fallback.
int PortSetting(const char* name, int fallback)
{
    bool ok = false;
    const int port = Setting(name).toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : fallback;
}

// A partner id as the relay delivers it becomes part of the UserInfo names:
// only 1-36 letters, digits and hyphens are taken.
bool IsPartnerId(const QByteArray& id)
{
    // The length must be 1 to 36 bytes; an empty id and a 37-byte id are both refused.
    if (id.isEmpty() || id.size() > 36)
        return false;
    // Plain ASCII ranges are tested, not the locale: "ab-12" passes, while "ab_12", "a b" and any
    // byte above 127 fail.
    for (char c : id) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-')
            return false;
    }
    return true;
}

} // namespace

// A function-local static, so every dialog and the exchange code share one flag, created on first
// use.
std::atomic<int>& CMobileSyncDlg::SendRunning()
{
    static std::atomic<int> running{0};
    return running;
}

std::atomic<int>& CMobileSyncDlg::ReceiveRunning()
{
    static std::atomic<int> running{0};
    return running;
}

// The constructor clears both process-wide flags, so the first StartSending or StartReceiving
// after it finds no worker marked as running.
CMobileSyncDlg::CMobileSyncDlg(QWidget* parent, const QString& libraryPath)
    : CQDDialog(parent), m_libraryPath(libraryPath)
{
    SetTitleId(10033);
    setObjectName(QStringLiteral("CMobileSyncDlg"));
    SendRunning() = 0;
    ReceiveRunning() = 0;
    resize(330, 215);

    // The controls sit at fixed pixel positions in the 330 by 215 window set above.
    auto* idLabel = new QLabel(QStringLiteral("아이디"), this);
    idLabel->setGeometry(20, 45, 70, 22);
    m_idEdit = new CCommonEditCtrl(this);
    m_idEdit->setObjectName(QString::number(IDC_ID));
    m_idEdit->setGeometry(95, 45, 210, 22);
    auto* passwordLabel = new QLabel(QStringLiteral("비밀번호"), this);
    passwordLabel->setGeometry(20, 75, 70, 22);
    m_passwordEdit = new CCommonEditCtrl(this);
    m_passwordEdit->setObjectName(QString::number(IDC_PASSWORD));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setGeometry(95, 75, 210, 22);
    m_saveAccount = new QCheckBox(QStringLiteral("설정 정보 저장"), this);
    m_saveAccount->setObjectName(QString::number(IDC_SAVE_ACCOUNT));
    m_saveAccount->setGeometry(95, 105, 210, 22);

    // Each button keeps its skin kind in the "skinKind" property, and OnInitDialog reads it back
    // to set the button's image with the colour index.
    const struct {
        int id;
        int kind;
        QRect rect;
    } buttons[] = {
        {IDC_CONNECT, 5, QRect(95, 140, 100, 24)},
        {IDC_CLOSE, 6, QRect(205, 140, 100, 24)},
        {IDC_SIGNUP, 12, QRect(20, 180, 120, 24)},
        {IDC_FIND_ACCOUNT, 13, QRect(150, 180, 155, 24)},
    };
    for (const auto& b : buttons) {
        auto* button = new CImageRgnButton(this, b.id);
        button->setObjectName(QString::number(b.id));
        button->SetNotifyParent(TRUE);
        button->move(b.rect.topLeft());
        button->setProperty("skinKind", b.kind);
    }

    // The notice, until the user asks not to see it again.
    if (theDoc && theDoc->GetUserInfo(QStringLiteral("SyncNoticeNotAgainMsg")).toInt() == 0) {
        // The notice is modal and runs inside the constructor, before the dialog is shown; ticking
        // "don't show again" stores "1", and any non-zero value skips it next time.
        CPopupMsg notice(parent);
        notice.SetNoticeKind(1);
        notice.exec();
        if (notice.GetDontShowAgain())
            theDoc->SetUserInfo(QStringLiteral("SyncNoticeNotAgainMsg"), QStringLiteral("1"));
    }
}

// Repeats FinishSession's cleanup, so a dialog destroyed in mid-session still waits for its worker
// threads, releases the library and removes the exchange files.
CMobileSyncDlg::~CMobileSyncDlg()
{
    CloseStatus();
    StopWorkers();
    ReleaseP2P();
    RemoveExchangeFiles();
}

// The local loop quits only on finished(), so the hide() in ConnectionServer does not end the run;
// the result is the code that finished() carried.
int CMobileSyncDlg::DoModal()
{
    setWindowModality(Qt::ApplicationModal);
    int result = IDCANCEL;
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, [&](int code) {
        result = code;
        loop.quit();
    });
    show();
    loop.exec(QEventLoop::DialogExec);
    return result;
}

BOOL CMobileSyncDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    // The ID is read first because the password is looked up under that ID.
    m_id = MobileSyncAccount::LoadId();
    // Behind the wait notice over the planner's window, which keeps
    // painting however long the keyring takes.
    const MobileSyncAccount::Password password =
        MobileSyncAccount::LoadPassword(m_id, MobileSyncAccount::NoticeWaiter(parentWidget()));
    m_password = password.value;
    // OnStartSync compares this snapshot with the typed texts to decide between storing, moving
    // the data file's row, or erasing.
    m_loadedId = m_id;
    m_loadedPassword = password.value;
    m_loadedFrom = password.from;
    if (theDoc) {
        m_installId = theDoc->GetUserInfo(QStringLiteral("MobileSyncProgramGUID"));
        // The installation id is created once and kept in the data file's UserInfo, so every later
        // session logs in with the same id.
        if (m_installId.isEmpty()) {
            CTrellaneDoc::CreateGUIDKey(m_installId);
            theDoc->SetUserInfo(QStringLiteral("MobileSyncProgramGUID"), m_installId);
        }
    }
    // The box starts ticked exactly when an ID was stored; with none, unticking it later erases no
    // password.
    m_loadedWithId = !m_id.isEmpty();
    m_saveAccount->setChecked(m_loadedWithId);
    // Typing stops at 12 characters; a longer stored value is shown whole
    // (and refused at the start), never cut.
    m_idEdit->setMaxLength(qMax(12, int(m_id.size())));
    m_passwordEdit->setMaxLength(qMax(12, int(m_password.size())));
    m_idEdit->setText(m_id);
    m_passwordEdit->setText(m_password);
    for (CImageRgnButton* button : findChildren<CImageRgnButton*>()) {
        const QVariant kind = button->property("skinKind");
        if (kind.isValid())
            button->SetImage(kind.toInt(), GetColorIndex());
    }
    return TRUE;
}

// Enter does not close the dialog; it starts a session, as the connect button does.
void CMobileSyncDlg::OnOK()
{
    // Enter is the connect button.
    OnStartSync();
}

// Escape and closing the window take the same path as the close button: EndSession(0) closes the
// dialog 100 ms later through FinishSession.
void CMobileSyncDlg::OnCancel()
{
    EndSession(0);
}

// Button clicks arrive here by control id; 1 means handled, and any other id goes to the base
// dialog.
LRESULT CMobileSyncDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_CONNECT:
        OnStartSync();
        return 1;
    case IDC_CLOSE:
        EndSession(0);
        return 1;
    case IDC_SIGNUP:
        OpenAccountPage("/member/member.asp");
        return 1;
    case IDC_FIND_ACCOUNT:
        OpenAccountPage("/member/mem_search_idpass.asp");
        return 1;
    default:
        return CQDDialog::OnCommand(id, code);
    }
}

LRESULT CMobileSyncDlg::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // Tears the session down without showing the collected messages and shows the dialog again, so
    // the user can try again.
    case UM_MESSAGEDLG_RESULT:
        TearDown();
        return 1;
    case UM_SYNC_RECEIVE_DONE:
        OnReceiveDone();
        return 1;
    case UM_SYNC_SENDFILE_READY:
        OnSendFileReady();
        return 1;
    case UM_SYNC_SENDFILE_FAILED:
    case UM_SYNC_ABORT:
        // The receive worker posts its result just before returning, so this wait is short and its
        // thread has ended before the session is wound up.
        if (wParam == WorkerReceive && m_receiveThread)
            m_receiveThread->wait();
        OnWorkerFailed();
        return 1;
    default:
        return CQDDialog::OnMessage(msg, wParam, lParam);
    }
}

// The window set by SetMainWindow wins, then the program's main window, then the parent.
QWidget* CMobileSyncDlg::MainWindow() const
{
    if (m_mainWindow)
        return m_mainWindow;
    if (QWidget* main = GetMainWindow())
        return main;
    return parentWidget();
}

void CMobileSyncDlg::ShowMessage(int id)
{
    CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOk, MainWindow());
}

// Trailing slashes are removed from the host, so a host ending in "//" keeps none and the path
// supplies the only slash between them.
void CMobileSyncDlg::OpenAccountPage(const char* path)
{
    const QString host = Setting("MobileAccountHost").trimmed();
    if (host.isEmpty()) {
        theLog.Log("CMobileSyncDlg::OpenAccountPage", __LINE__, 2, "MobileAccountHost is not set");
        CUserPrompt::Current().ShowMessage(IDS_NO_ACCOUNT_HOST, CUserPrompt::LayoutOk, this);
        return;
    }
    QString url = host;
    while (url.endsWith(u'/'))
        url.chop(1);
    OpenUrlOrShowAddress(url + QLatin1StringView(path), this);
}

// ---- logging in -------------------------------------------------------------------

void CMobileSyncDlg::OnStartSync()
{
    // While a binding exists, a second Enter or click starts nothing.
    if (m_p2p)
        return; // a session is under way
    // The session needs the relay server and nothing else; without its
    // address nothing is contacted.
    if (Setting("RelayHost").trimmed().isEmpty()) {
        theLog.Log("CMobileSyncDlg::OnStartSync", __LINE__, 3, "RelayHost is not set");
        CUserPrompt::Current().ShowMessage(IDS_NO_RELAY_HOST, CUserPrompt::LayoutOk, this);
        return;
    }
    // The texts are taken at the moment of the click; these two members are the ones
    // ConnectionServer sends.
    m_id = m_idEdit->text();
    m_password = m_passwordEdit->text();
    if (m_id.isEmpty()) {
        CUserPrompt::Current().ShowMessage(10252, CUserPrompt::LayoutOk, this);
        return;
    }
    if (m_password.isEmpty()) {
        CUserPrompt::Current().ShowMessage(10253, CUserPrompt::LayoutOk, this);
        return;
    }
    // Each goes out as one cipher block: only texts that fit are sent, and
    // never a shortened one.
    if (!MobileSyncAccount::IsSendable(m_id)) {
        CUserPrompt::Current().ShowMessage(10278, CUserPrompt::LayoutOk, this);
        return;
    }
    if (!MobileSyncAccount::IsSendable(m_password)) {
        CUserPrompt::Current().ShowMessage(10279, CUserPrompt::LayoutOk, this);
        return;
    }
    // Unticked by the user where this data file's account was shown, the
    // account is erased; a box that was never ticked (a data file without
    // an ID) erases nothing of the stored password, which may be another
    // data file's.
    // The password is the account's own: stored for the ID sent, where it
    // is new or another account's; the data file's older row, used as it
    // was, moves in. A wait cancelled gives up the store alone: this
    // session still uses what was typed.
    const MobileSyncAccount::StoreWaiter waiter = MobileSyncAccount::NoticeWaiter(this);
    bool givenUp = false;
    bool held = false;
    bool saved = true;
    // For example, if the page opened with account A and the user now sends account B, only B's
    // password is stored and A's is left alone. An unchanged password that came from the data
    // file's row is moved into the account's item instead.
    if (m_saveAccount->isChecked()) {
        saved = MobileSyncAccount::SaveId(m_id);
        if (m_id != m_loadedId || m_password != m_loadedPassword)
            saved = (MobileSyncAccount::SavePassword(m_id, m_password, waiter, &givenUp, &held) || held) && saved;
        else if (m_loadedFrom == MobileSyncAccount::Password::Row)
            saved = MobileSyncAccount::MoveRow(m_id, waiter, &givenUp) && saved;
    } else if (m_loadedWithId) {
        saved = MobileSyncAccount::SavePassword(m_loadedId, QString(), waiter, &givenUp);
        saved = MobileSyncAccount::SaveId(QString()) && saved;
    } else {
        saved = MobileSyncAccount::SaveId(QString());
    }
    // A cancelled wait is logged in place of a failed store; neither one stops the login below.
    if (givenUp)
        theLog.Log("CMobileSyncDlg::OnStartSync", __LINE__, 1,
                   "The wait for the keyring was cancelled: the mobile sync account was not stored");
    else if (!saved)
        theLog.Log("CMobileSyncDlg::OnStartSync", __LINE__, 2, "Mobile sync account not stored");

    // Cleared so that relay events and EndSession act again for this new session.
    m_ended = 0;
    // 0 means a plain failure, so the second port is tried; -1 means a message has already been
    // shown, and the second port is skipped.
    int result = ConnectionServer(0, PortSetting("MobileSyncPort1", kDefaultPort1));
    if (result == 0)
        result = ConnectionServer(0, PortSetting("MobileSyncPort2", kDefaultPort2));
    if (result == 0)
        CUserPrompt::Current().ShowMessage(10271, CUserPrompt::LayoutOk, this);
}

// Any earlier binding is released first; when the library cannot be loaded, -1 stops OnStartSync
// from trying the other port.
int CMobileSyncDlg::CreateP2P()
{
    ReleaseP2P();
    m_p2p = std::make_unique<CP2P>(m_libraryPath);
    if (!m_p2p->IsLoaded()) {
        ReleaseP2P();
        CUserPrompt::Current().ShowMessage(10101, CUserPrompt::LayoutOk, this);
        return -1;
    }
    return 1;
}

int CMobileSyncDlg::ConnectionServer(int retry, int port)
{
    if (CreateP2P() != 1)
        return -1;
    m_p2p->SetOwner(this);
    // The exchange files go beside the data this planner holds, wherever
    // that is now, never into another planner's folder at its path.
    QString dataFolder = theDoc ? CDataFolderLock::Process().PlaceOf(theDoc->GetPaths().dataFolder) : QString();
    if (!dataFolder.isEmpty() && !dataFolder.endsWith(u'/'))
        dataFolder += u'/';
    m_receivePath = dataFolder + QStringLiteral("Receive.db");
    m_sendPath = dataFolder + QStringLiteral("SendFile.db");
    // An empty folder or a receive file the library refuses ends the attempt before anything is
    // sent.
    if (dataFolder.isEmpty() || m_p2p->SetReceiveFile(m_receivePath) == -1) {
        CUserPrompt::Current().ShowMessage(10250, CUserPrompt::LayoutOk, this);
        ReleaseP2P();
        return -1;
    }

    char id[QDRELAY_ID_BUFFER_SIZE] = {};
    char user[QDRELAY_USER_BUFFER_SIZE] = {};
    char password[QDRELAY_PASSWORD_BUFFER_SIZE] = {};
    // At most size minus 1 bytes are copied into the zeroed buffer, so the id always keeps a
    // terminating zero.
    const QByteArray idText = m_installId.toLatin1().left(QDRELAY_ID_BUFFER_SIZE - 1);
    std::memcpy(id, idText.constData(), size_t(idText.size()));
    // Both texts are checked to be 1-12 ASCII characters.
    const QByteArray userText = m_id.toLatin1();
    const QByteArray passwordText = m_password.toLatin1();
    std::memcpy(user, userText.constData(), size_t(userText.size()));
    std::memcpy(password, passwordText.constData(), size_t(passwordText.size()));
    // Encrypt updates these lengths; a text counts as enciphered only when it comes out exactly
    // one cipher block long.
    DWORD userLength = DWORD(userText.size());
    DWORD passwordLength = DWORD(passwordText.size());
    bool enciphered = false;
    {
        CQDCrypto crypto;
        enciphered = crypto.Encrypt(reinterpret_cast<BYTE*>(user), userLength, sizeof user, TRUE)
            && userLength == CQDCrypto::kBlockSize;
    }
    if (enciphered) {
        CQDCrypto crypto;
        enciphered = crypto.Encrypt(reinterpret_cast<BYTE*>(password), passwordLength, sizeof password, TRUE)
            && passwordLength == CQDCrypto::kBlockSize;
    }
    if (!enciphered) {
        // Never in the clear.
        std::memset(user, 0, sizeof user);
        std::memset(password, 0, sizeof password);
        CUserPrompt::Current().ShowMessage(10282, CUserPrompt::LayoutOk, this);
        ReleaseP2P();
        return -1;
    }

    // errno is cleared first, so a failure that sets nothing reads as 0 and earns the single retry
    // below.
    errno = 0;
    const int result = m_p2p->Init(id, user, password, kClientKind, kClientVersion, uint16_t(port));
    const int lastError = errno;
    std::memset(password, 0, sizeof password);
    // On success the dialog hides and the status box takes its place; FinishSession or TearDown
    // puts the saved geometry back.
    if (result == 0) {
        m_savedRect = geometry();
        hide();
        ShowStatus(10272, true);
        return 1;
    }

    // errno is put back so GetLastErrorText describes the Init failure.
    errno = lastError;
    const QString errorText = GetLastErrorText();
    theLog.LogW("CMobileSyncDlg::ConnectionServer", __LINE__, 1,
                QStringLiteral("Server Connect Fail RepeatConnect [") + QString::number(retry) + QStringLiteral("] ")
                    + errorText);
    ReleaseP2P();
    if (lastError == EDESTADDRREQ) {
        // No relay host is set: nothing was contacted, and no other port
        // will do better.
        CUserPrompt::Current().ShowMessage(IDS_NO_RELAY_HOST, CUserPrompt::LayoutOk, this);
        return -1;
    }
    // Only a first attempt that failed with errno 0 is repeated, and only once on the same port;
    // any other failure returns 0, and OnStartSync moves on to the next port.
    if (retry == 0 && lastError == 0)
        return ConnectionServer(1, port);
    return 0;
}

// The per-session flags are reset even when nothing is bound; a loaded library is sent state 3,
// then detached from the dialog, before it is destroyed.
void CMobileSyncDlg::ReleaseP2P()
{
    m_partnerConnected = 0;
    m_finished = 0;
    m_sendStarted = 0;
    m_halfComplete = 0;
    if (!m_p2p)
        return;
    if (m_p2p->IsLoaded())
        m_p2p->SendState(3);
    m_p2p->SetOwner(nullptr);
    m_p2p.reset();
}

// ---- relay events ---------------------------------------------------------------------

void CMobileSyncDlg::OnRelayEvent(const CRelayEvent& event)
{
    // After EndSession every event is dropped until OnStartSync clears m_ended.
    if (m_ended)
        return;
    switch (event.code) {
    case RelayRebuff: {
        if (!event.hasText) {
            EndSession(10283);
            return;
        }
        // The reason is the text's first byte; empty text reads as 0, and reasons not listed still
        // end the session.
        const int reason = event.text.isEmpty() ? 0 : uchar(event.text.at(0));
        switch (reason) {
        case 0:
        case 2: EndSession(10278); break;
        case 3: EndSession(10279); break;
        case 5: EndSession(10281); break;
        case 6: EndSession(10282); break;
        case 7: EndSession(10283); break;
        case 8: EndSession(10284); break;
        // The relay has closed the connection already: waiting on would
        // leave the user behind an endless status box.
        default: EndSession(10282); break;
        }
        return;
    }
    // The span is kept here and copied by StartReceiving when the receive worker starts.
    case RelayClockSpan:
        if (event.hasSpan)
            m_span = event.span;
        return;
    case RelayPartner:
        OnPartner(event);
        return;
    case RelaySyncAllow:
        // A refusal by the phone; the connection is closed after it.
        if (event.status == 0)
            EndSession(10276);
        return;
    case RelaySyncStart:
        StartSending();
        return;
    case RelayReceivedFile:
        StartReceiving();
        return;
    case RelaySyncComplete:
        CheckSyncComplete();
        return;
    // For state 3 the workers are stopped before the session is ended; the other listed states
    // only change the status text.
    case RelayPartnerState:
        switch (event.state) {
        case 1: ShowStatus(10288, false); break;
        case 2: ShowStatus(10289, false); break;
        case 3:
            StopWorkers();
            EndSession(10275);
            break;
        case 10: ShowStatus(10290, false); break;
        default: break;
        }
        return;
    case RelayDisconnection:
        EndSession(10277);
        return;
    default:
        return;
    }
}

// Pairing is accepted only for partner kinds 1 and 2 with a version from 100 to 199: 101 is
// accepted, while 205 and 99 are refused with an allow message of 0.
void CMobileSyncDlg::OnPartner(const CRelayEvent& event)
{
    if (m_finished)
        return;
    if (event.partner == 0) {
        // The library's failure call (no id) keeps what is known of the
        // partner; either way a connected partner is gone.
        if (m_partnerConnected) {
            m_partnerConnected = 0;
            CloseStatus();
            StopWorkers();
            EndSession(10275);
        }
        return;
    }
    // The id is checked before it is kept, because CheckSyncComplete builds UserInfo names from
    // it.
    if (!event.hasId || !IsPartnerId(event.id)) {
        theLog.Log("CMobileSyncDlg::OnPartner", __LINE__, 2, "Partner refused: malformed id");
        if (m_p2p)
            m_p2p->SendAllowMsg(0, nullptr);
        EndSession(10276);
        return;
    }
    m_partnerVersion = event.version;
    m_partnerId = QString::fromLatin1(event.id);
    m_partnerConnected = 1;
    const bool compatible = (event.partner == 1 || event.partner == 2) && event.version / 100 == 1;
    if (compatible) {
        ShowStatus(10274, true);
        if (m_p2p)
            m_p2p->SendAllowMsg(1, nullptr);
    } else {
        if (m_p2p)
            m_p2p->SendAllowMsg(0, nullptr);
        EndSession(10276);
    }
}

// ---- the workers ---------------------------------------------------------------------

void CMobileSyncDlg::StartSending()
{
    // Sending starts once per session; both RelaySyncStart and OnReceiveDone call this method, and
    // whichever comes second does nothing.
    if (m_sendStarted)
        return;
    m_sendStarted = 1;
    ShowStatus(10285, true);
    if (m_p2p)
        m_p2p->SendState(1);
    // The flag is process-wide: while any send worker runs, no second one starts, though the
    // status and state are still sent.
    if (SendRunning() != 0)
        return;
    if (!theDoc)
        return;
    // The worker gets its own copies of these values, taken on the UI thread.
    const QString partnerId = m_partnerId;
    const QString sendPath = m_sendPath;
    const int version = m_partnerVersion;
    StartWorker(m_sendThread, SendRunning(), [this, partnerId, sendPath, version] {
        CMergeDB merge(*theDoc);
        merge.SetKeyList(&m_keys);
        const int result = merge.SyncDBExport(partnerId, sendPath, &SendRunning(), version);
        {
            QMutexLocker lock(&m_workerMutex);
            m_workerMessages += merge.TakeSyncMessages();
            m_exportStart = merge.GetExportStartTime();
        }
        // The result reaches the UI thread as a posted message; its wParam says which kind of
        // worker sent it.
        PostMessage(this, result == CMergeDB::ResultDone ? UM_SYNC_SENDFILE_READY : UM_SYNC_SENDFILE_FAILED,
                    WorkerSend);
    });
}

// A previous thread in the same slot is waited for before it is replaced, since destroying a
// running QThread aborts the program.
void CMobileSyncDlg::StartWorker(std::unique_ptr<QThread>& thread, std::atomic<int>& running,
                                 std::function<void()> work)
{
    if (thread)
        thread->wait();
    running = 1;
    // Counted among the work on workers: at the end of the session (the
    // display gone) it is told to stop at its next safe point (its running
    // flag) and waited for before the process lets its claim go.
    const int counted = WorkOnWorkerBegins([&running] { running = 0; });
    // running refers to the static flag, so the reference outlives both this call and the thread.
    thread.reset(QThread::create([work = std::move(work), &running, counted] {
        work();
        running = 0;
        WorkOnWorkerEnded(counted);
    }));
    thread->start(QThread::NormalPriority);
    // A process at its limit of threads gets none: nothing runs.
    if (!thread->isRunning() && !thread->isFinished()) {
        running = 0;
        WorkOnWorkerEnded(counted);
    }
}

void CMobileSyncDlg::StartReceiving()
{
    ShowStatus(10286, true);
    if (m_p2p)
        m_p2p->SendState(2);
    if (ReceiveRunning() != 0 || !theDoc)
        return;
    // Changes that fail while the phone's records are written are
    // collected, not shown one box per record.
    if (!m_deferredRaised) {
        theDoc->SetDeferredMode(1);
        m_deferredRaised = true;
    }
    const QString receivePath = m_receivePath;
    const COleDateTimeSpan span = m_span;
    const int version = m_partnerVersion;
    StartWorker(m_receiveThread, ReceiveRunning(), [this, receivePath, span, version] {
        CMergeDB merge(*theDoc);
        merge.SetKeyList(&m_keys);
        // The changes are applied only after a complete import; any other result skips them.
        int result = merge.SyncDBImport(receivePath, span, &ReceiveRunning(), version);
        if (result == CMergeDB::ResultDone) {
            // The changes go in on a connection of this thread's own.
            CQDDatabase db;
            if (theDoc->OpenHeldConnection(db, theDoc->GetPaths().dataFilePath))
                result = merge.ApplySyncChanges(db);
            else
                result = CMergeDB::ResultFailed;
        }
        // The worker removes the received file whatever the result.
        RemoveExchangeFile(receivePath);
        {
            QMutexLocker lock(&m_workerMutex);
            m_workerMessages += merge.TakeSyncMessages();
            // When the work failed, collected no messages of its own and the data folder's claim
            // still holds, one general message is added so the failure is shown.
            if (result != CMergeDB::ResultDone && m_workerMessages.isEmpty() && !CDataFolderWriteGate::Lost())
                m_workerMessages.append(10249);
        }
        // A failed receive is reported with the send-failure message but with WorkerReceive, so
        // OnMessage waits for this thread.
        PostMessage(this, result == CMergeDB::ResultDone ? UM_SYNC_RECEIVE_DONE : UM_SYNC_SENDFILE_FAILED,
                    WorkerReceive);
    });
}

// The flags are cleared first so both workers stop at their next check; deferred mode is lowered
// only after they have ended.
void CMobileSyncDlg::StopWorkers()
{
    SendRunning() = 0;
    ReceiveRunning() = 0;
    if (m_sendThread)
        m_sendThread->wait();
    if (m_receiveThread)
        m_receiveThread->wait();
    if (m_deferredRaised && theDoc) {
        theDoc->SetDeferredMode(0);
        m_deferredRaised = false;
    }
}

// The send thread has ended before the file is used; a session that ended in the meantime sends
// nothing.
void CMobileSyncDlg::OnSendFileReady()
{
    if (m_sendThread)
        m_sendThread->wait();
    if (m_ended)
        return;
    ShowStatus(10273, true);
    const int sent = m_p2p ? m_p2p->SendFile(m_sendPath) : -1;
    // The file is removed once SendFile returns, whatever its result.
    RemoveExchangeFile(m_sendPath);
    if (sent == -1) {
        theLog.Log("CMobileSyncDlg::OnSendFileReady", __LINE__, 3, "SendFile failed");
        EndSession(10282);
    }
}

// Any failure closes the status box, and the session ends with no message of its own.
void CMobileSyncDlg::OnWorkerFailed()
{
    CloseStatus();
    // The work's own messages are shown as the session ends.
    EndSession(0);
}

// Deferred mode is lowered only after the receive thread has ended, and it is lowered even when
// the session is over.
void CMobileSyncDlg::OnReceiveDone()
{
    if (m_receiveThread)
        m_receiveThread->wait();
    if (m_deferredRaised && theDoc) {
        theDoc->SetDeferredMode(0);
        m_deferredRaised = false;
    }
    if (m_ended)
        return;
    if (m_p2p)
        m_p2p->SendSyncComplete();
    // Counts the desktop's half; StartSending then begins the send, unless it has already started.
    CheckSyncComplete();
    StartSending();
}

// It takes two calls, the phone's RelaySyncComplete and OnReceiveDone, in either order: the first
// only sets m_halfComplete, and the second records the sync and ends the session.
void CMobileSyncDlg::CheckSyncComplete()
{
    if (!m_halfComplete) {
        m_halfComplete = 1;
        return;
    }
    if (m_finished || m_ended)
        return;
    m_finished = 1;
    COleDateTime exportStart;
    {
        QMutexLocker lock(&m_workerMutex);
        exportStart = m_exportStart;
    }
    // An export start that is invalid or zero is replaced by the current time.
    if (exportStart.GetStatus() != COleDateTime::valid || exportStart.m_dt == 0.0)
        exportStart = theDoc ? theDoc->Now() : COleDateTime();
    if (theDoc) {
        // The names carry the partner id: partner "ab-1" gets "LastSyncTime[ab-1]", holding the
        // export start's day number written with %lf.
        theDoc->SetUserInfo(QStringLiteral("LastSyncTime[") + m_partnerId + u']',
                            QString::asprintf("%lf", exportStart.m_dt));
        theDoc->SetUserInfo(QStringLiteral("LastSyncVer[") + m_partnerId + u']',
                            QString::asprintf("%d", int(m_partnerVersion)));
    }
    // Sent, not posted, so the views reload before the final message appears.
    SendMessage(MainWindow(), UM_REFRESH_VIEW);
    EndSession(10287);
}

// ---- status and end -------------------------------------------------------------------

void CMobileSyncDlg::ShowStatus(int textId, bool busy)
{
    // At most one status box exists at a time, and none is opened once the session has ended.
    CloseStatus();
    if (m_ended)
        return;
    auto* box = new CMessageDlg(this);
    box->SetMessage(UINT(textId), CMessageDlg::LayoutCancel);
    if (busy)
        box->SetBusyAnimation();
    box->SetOwner(this);
    // While the dialog waits hidden, the status box keeps the program's
    // other windows out of reach, as the dialog did.
    box->setWindowModality(Qt::ApplicationModal);
    m_status = box;
    box->show();
}

// m_status is cleared before the box is detached and hidden, and the box is deleted later from the
// event loop.
void CMobileSyncDlg::CloseStatus()
{
    if (!m_status)
        return;
    CMessageDlg* box = m_status;
    m_status = nullptr;
    box->SetOwner(nullptr);
    box->hide();
    box->deleteLater();
}

// Only the first call counts; for example, a refusal followed by a disconnection shows only the
// refusal's message.
void CMobileSyncDlg::EndSession(int messageId)
{
    if (m_ended)
        return;
    m_ended = 1;
    // Not at once: this may run inside a library callback, and the binding
    // goes with the session.
    QTimer::singleShot(100, this, [this, messageId] { FinishSession(messageId); });
}

// Cleans up in a fixed order: the status box, the workers, the library, then the files. After that
// each collected message is shown once, in first-seen order, so A, B, A shows A then B. The final
// message comes last, then the dialog closes as accepted.
void CMobileSyncDlg::FinishSession(int messageId)
{
    CloseStatus();
    StopWorkers();
    ReleaseP2P();
    RemoveExchangeFiles();
    QList<int> messages;
    {
        QMutexLocker lock(&m_workerMutex);
        messages.swap(m_workerMessages);
    }
    QList<int> shown;
    for (int id : messages) {
        if (!shown.contains(id)) {
            shown.append(id);
            ShowMessage(id);
        }
    }
    if (messageId != 0)
        ShowMessage(messageId);
    if (!m_savedRect.isEmpty())
        setGeometry(m_savedRect);
    CQDDialog::OnOK();
}

// Unlike FinishSession, it disconnects explicitly, throws away the collected messages and shows
// the dialog again instead of closing it.
void CMobileSyncDlg::TearDown()
{
    CloseStatus();
    StopWorkers();
    if (m_p2p)
        m_p2p->Disconnection();
    ReleaseP2P();
    RemoveExchangeFiles();
    {
        QMutexLocker lock(&m_workerMutex);
        m_workerMessages.clear();
    }
    if (!m_savedRect.isEmpty())
        setGeometry(m_savedRect);
    show();
    activateWindow();
    setFocus();
}

// Both exchange files go through the write gate; a path never set is skipped.
void CMobileSyncDlg::RemoveExchangeFiles()
{
    RemoveExchangeFile(m_sendPath);
    RemoveExchangeFile(m_receivePath);
}
