#pragma once
// The planner's binding to the relay client library
// (libQDRelayClientLibrary.so beside the program), loaded at run time by
// absolute path. One binding exists at a time: the library's callbacks are
// plain C functions, which find it through a process-wide pointer and hand
// each event, copied at once, to the owner.
#include <QByteArray>
#include <QLibrary>
#include <QString>

#include <cstdint>

#include "platform/OleDateTime.h"
#include "platform/RelayClientApi.h"
#include "platform/WinTypes.h"

class CMobileSyncDlg;

// The codes by which library callbacks reach the owner.
enum RelayEventCode {
    RelayRebuff = 0,        // refusal: text (none when the payload was empty)
    RelayPartner = 1,       // the partner: byte, version, id
    RelayClockSpan = 2,     // the clock span of the partner connection
    RelaySyncAllow = 3,     // the partner's answer: status, text
    RelaySyncStart = 4,     // the partner asks for the desktop's file
    RelayReceivedFile = 5,  // the partner's file has arrived
    RelaySyncComplete = 6,  // the partner is done
    RelayPartnerState = 7,  // the partner's state
    RelayDisconnection = 8, // the connection ended
};

// One callback's values, owned by the event (the library's own live only
// during the call).
struct CRelayEvent
{
    int code = 0;
    bool hasText = false;
    QByteArray text; // up to its NUL
    bool hasSpan = false;
    COleDateTimeSpan span;
    uint8_t partner = 0;
    uint16_t version = 0;
    bool hasId = false;
    QByteArray id; // the 36-byte field as sent
    uint8_t status = 0;
    int state = 0;
};

class CP2P
{
public:
    static constexpr const char* kLibraryName = "libQDRelayClientLibrary.so";

    // Registers the program with the firewall layer, then loads the library
    // from libraryPath (default: the program folder).
    explicit CP2P(const QString& libraryPath = QString());
    // Terminate, then the library is unloaded.
    ~CP2P();
    CP2P(const CP2P&) = delete;
    CP2P& operator=(const CP2P&) = delete;

    // TRUE when every entry point but the two optional ones
    // (SendState, RegistPartnerStateCallback) resolved.
    BOOL IsLoaded() const { return m_loaded ? TRUE : FALSE; }
    void SetOwner(CMobileSyncDlg* owner) { m_owner = owner; }
    // The binding the callbacks reach, or null.
    static CP2P* Current();

    // The library's calls; -1 when the entry point is missing.
    int Init(const char* id, const char* user, const char* password, uint8_t clientKind, uint16_t clientVersion,
             uint16_t port);
    int SendAllowMsg(int status, const char* text);
    int SendSyncStart();
    int SendFile(const QString& path);
    int SendSyncComplete();
    int SendState(int state);
    int SetReceiveFile(const QString& path);
    int Disconnection();
    int Terminate();

private:
    BOOL LoadRelayLib(const QString& path);
    void FreeRelayLib();
    static void Deliver(const CRelayEvent& event);

    static void OnRebuffMsg(const char* text);
    static void OnConnection(uint8_t partner, uint16_t version, const char* partnerId, const COleDateTimeSpan* span);
    static void OnSyncAllowMsg(uint8_t status, const char* text);
    static void OnSyncStart();
    static void OnReceivedFile();
    static void OnSyncComplete();
    static void OnPartnerState(int state);
    static void OnDisconnection();

    QLibrary m_library;
    bool m_loaded = false;
    CMobileSyncDlg* m_owner = nullptr;

    QDRelayInitFunc m_Init = nullptr;
    QDRelaySendAllowMsgFunc m_SendAllowMsg = nullptr;
    QDRelaySendSyncStartFunc m_SendSyncStart = nullptr;
    QDRelaySendFileFunc m_SendFile = nullptr;
    QDRelaySendSyncCompleteFunc m_SendSyncComplete = nullptr;
    QDRelaySendStateFunc m_SendState = nullptr;
    QDRelaySetReceiveFileFunc m_SetReceiveFile = nullptr;
    QDRelayDisconnectionFunc m_Disconnection = nullptr;
    QDRelayTerminateFunc m_Terminate = nullptr;
    QDRelayRegistRebuffMsgCallbackFunc m_RegistRebuffMsgCallback = nullptr;
    QDRelayRegistConnectionCallbackFunc m_RegistConnectionCallback = nullptr;
    QDRelayRegistSyncAllowMsgCallbackFunc m_RegistSyncAllowMsgCallback = nullptr;
    QDRelayRegistSyncStartCallbackFunc m_RegistSyncStartCallback = nullptr;
    QDRelayRegistReceivedFileCallbackFunc m_RegistReceivedFileCallback = nullptr;
    QDRelayRegistSyncCompleteCallbackFunc m_RegistSyncCompleteCallback = nullptr;
    QDRelayRegistPartnerStateCallbackFunc m_RegistPartnerStateCallback = nullptr;
    QDRelayRegistDisconnectionCallbackFunc m_RegistDisconnectionCallback = nullptr;
};
