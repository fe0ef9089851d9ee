#pragma once
// The one relay session of a loaded library: the host's eight callbacks, the
// connection and the file being received. Every method runs on the host's
// thread; callbacks are fired from its event loop only.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "platform/RelayClientApi.h"
#include "relayclient/MyClientSocket.h"
#include "relayclient/RelayFrame.h"

class CSocketTransport;
class QObject;

class CRelaySession
{
public:
    struct Callbacks
    {
        RebuffMsgCallback rebuffMsg = nullptr;
        ConnectionCallback connection = nullptr;
        SyncAllowMsgCallback syncAllowMsg = nullptr;
        SyncStartCallback syncStart = nullptr;
        ReceivedFileCallback receivedFile = nullptr;
        SyncCompleteCallback syncComplete = nullptr;
        PartnerStateCallback partnerState = nullptr;
        DisconnectionCallback disconnection = nullptr;
    };

    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kDrainTimeoutMs = 2000;
    // Bytes read in one turn of the host's event loop at most (roughly).
    static constexpr qint64 kReceiveTurnBytes = 8 << 20;
    // Bytes taken from the socket at a time.
    static constexpr qsizetype kReadBufferBytes = 1 << 20;
    // Buffer of the file being received.
    static constexpr size_t kReceiveBufferBytes = 1 << 20;

    // The limits bound the size of a received and of a sent file; tests make
    // them small.
    explicit CRelaySession(qint64 receiveLimit = relayframe::kMaxFileBytes,
                           qint64 sendLimit = relayframe::kMaxFileBytes);
    // Closes the receive file and the connection; lets bytes still queued
    // leave for at most kDrainTimeoutMs.
    ~CRelaySession();
    CRelaySession(const CRelaySession&) = delete;
    CRelaySession& operator=(const CRelaySession&) = delete;

    Callbacks& GetCallbacks() { return m_callbacks; }
    CMyClientSocket& Socket() { return m_socket; }

    // 0 when connected or already connected; -1 with errno set on failure
    // (see the Init export).
    int Init(const char* id, const char* user, const char* password, uint8_t clientKind, uint16_t clientVersion,
             uint16_t port);
    int SendAllowMsg(int status, const char* text);
    int SendSyncStart();
    int SendFile(const QString& path);
    int SendSyncComplete();
    int SendState(int state);
    int SetReceiveFile(const QString& path);
    int Disconnection();

    // Appends one received chunk; false when the file cannot be created or
    // written or would pass the receive limit (the partial file is then
    // removed). May fire PartnerState and ReceivedFile as its last act.
    bool WriteReceivedChunk(uint16_t sequence, const char* data, int length);

    void FireRebuffMsg(const char* text);
    void FireConnection(uint8_t partner, uint16_t version, const char* partnerId, const COleDateTimeSpan* span);
    void FireSyncAllowMsg(uint8_t status, const char* text);
    void FireSyncStart();
    void FireReceivedFile();
    void FireSyncComplete();
    void FirePartnerState(int state);
    void FireDisconnection();

    // Runs work from the event loop, unless the connection it belongs to has
    // ended by then or the session is gone.
    void Post(std::function<void()> work);

private:
    void DropConnection();
    void CloseReceiveFile(bool remove);
    QObject* Context();

    Callbacks m_callbacks;
    CMyClientSocket m_socket;
    std::unique_ptr<CSocketTransport> m_transport;
    QObject* m_context = nullptr;
    // Handlers now running inside the socket's signals, and inside the
    // context's handlers (shared with them: they may outlive the session).
    std::shared_ptr<int> m_socketSignalDepth = std::make_shared<int>(0);
    std::shared_ptr<int> m_contextDepth = std::make_shared<int>(0);

    QString m_receivePath;
    // Declared before the file it buffers, so the file is closed first.
    std::unique_ptr<char[]> m_receiveBuffer;
    FILE* m_receiveFile = nullptr;
    qint64 m_received = 0;
    qint64 m_receiveLimit;
    qint64 m_sendLimit;
};
