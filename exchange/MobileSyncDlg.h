#pragma once
// "모바일 동기화": one synchronisation with the phone app through the relay
// server. The dialog binds the relay client library (CP2P), logs in with
// the user's account and this installation's id, then waits hidden behind
// a status box until the phone of the same account is paired. A send worker
// builds the desktop's exchange file and a receive worker merges the
// phone's; when both sides are done the time and the phone's version are
// recorded for that phone and the views reload.
//
// Relay callbacks and the workers' results arrive on the UI thread. The
// workers never open or wait for a message box: each posts its result, and
// the messages its work met are shown before the session ends.
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "exchange/KeyList.h"
#include "exchange/P2P.h"
#include "platform/OleDateTime.h"
#include "ui/CommonEditCtrl.h"
#include "ui/MessageDlg.h"
#include "ui/QDDialog.h"

#include <QCheckBox>

class QThread;

class CMobileSyncDlg : public CQDDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 207,
        IDC_CONNECT = 1,
        IDC_CLOSE = 2,
        IDC_SIGNUP = 1397,
        IDC_FIND_ACCOUNT = 1398,
        IDC_SAVE_ACCOUNT = 1405,
        IDC_PASSWORD = 1407,
        IDC_ID = 1408,
    };
    // A server address that is not set, named by its setting: the relay
    // host (the session cannot start) and the account pages' host (only the
    // sign-up and forgotten-ID buttons need it).
    static constexpr int IDS_NO_RELAY_HOST = 10643;
    static constexpr int IDS_NO_ACCOUNT_HOST = 10644;
    static constexpr int kDefaultPort1 = 8989;
    static constexpr int kDefaultPort2 = 8585;
    // What the desktop tells the relay about itself.
    static constexpr uint8_t kClientKind = 1;
    static constexpr uint16_t kClientVersion = 101;

    // Shows the notice first unless "SyncNoticeNotAgainMsg" is set.
    // libraryPath: the relay library (default: beside the program).
    explicit CMobileSyncDlg(QWidget* parent = nullptr, const QString& libraryPath = QString());
    ~CMobileSyncDlg() override;

    // Runs the dialog modally. Hiding it while the session waits does not
    // end the run; the status box is modal meanwhile.
    int DoModal();

    // A library callback, copied (code: RelayEventCode).
    void OnRelayEvent(const CRelayEvent& event);

    // The window that gets UM_REFRESH_VIEW and owns the final message
    // (default: the main window, else the parent).
    void SetMainWindow(QWidget* window) { m_mainWindow = window; }

    CCommonEditCtrl* GetIdEdit() const { return m_idEdit; }
    CCommonEditCtrl* GetPasswordEdit() const { return m_passwordEdit; }
    QCheckBox* GetSaveAccountBox() const { return m_saveAccount; }
    CMessageDlg* GetStatusBox() const { return m_status; }
    QString GetInstallationId() const { return m_installId; }
    QString GetPartnerId() const { return m_partnerId; }
    bool IsSessionEnded() const { return m_ended != 0; }

    // The workers' running flags, process-wide (the exchange code tests
    // them before each record).
    static std::atomic<int>& SendRunning();
    static std::atomic<int>& ReceiveRunning();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnStartSync();
    int ConnectionServer(int retry, int port);
    int CreateP2P();
    void ReleaseP2P();
    void OnPartner(const CRelayEvent& event);
    void StartSending();
    void StartReceiving();
    // Runs work on a thread of its own with running set until it ends.
    static void StartWorker(std::unique_ptr<QThread>& thread, std::atomic<int>& running, std::function<void()> work);
    void OnSendFileReady();
    void OnWorkerFailed();
    void OnReceiveDone();
    void CheckSyncComplete();
    void EndSession(int messageId);
    void FinishSession(int messageId);
    void ShowStatus(int textId, bool busy);
    void CloseStatus();
    void StopWorkers();
    void TearDown();
    void OpenAccountPage(const char* path);
    void RemoveExchangeFiles();
    void NoteWorkerMessages(const QList<int>& messages);
    QWidget* MainWindow() const;
    void ShowMessage(int id);

    QString m_libraryPath;
    QPointer<CCommonEditCtrl> m_idEdit;
    QPointer<CCommonEditCtrl> m_passwordEdit;
    QPointer<QCheckBox> m_saveAccount;
    QPointer<QWidget> m_mainWindow;

    QString m_id;
    QString m_password;
    // The data file held an ID when the dialog opened (its account shown).
    bool m_loadedWithId = false;
    // The account and password the dialog opened with (the password's
    // origin a MobileSyncAccount::Password::From).
    QString m_loadedId;
    QString m_loadedPassword;
    int m_loadedFrom = 0;
    QString m_installId;
    QString m_partnerId;
    uint16_t m_partnerVersion = 0;
    COleDateTimeSpan m_span;

    // Per session (cleared when the binding is released), and the end.
    int m_partnerConnected = 0;
    int m_finished = 0;
    int m_sendStarted = 0;
    int m_halfComplete = 0;
    int m_ended = 0;

    QString m_receivePath;
    QString m_sendPath;
    CKeyList m_keys;
    QRect m_savedRect;
    std::unique_ptr<CP2P> m_p2p;
    QPointer<CMessageDlg> m_status;

    std::unique_ptr<QThread> m_sendThread;
    std::unique_ptr<QThread> m_receiveThread;
    bool m_deferredRaised = false;

    // Written by the workers.
    QMutex m_workerMutex;
    QList<int> m_workerMessages;
    COleDateTime m_exportStart;
};
