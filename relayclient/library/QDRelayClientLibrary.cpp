// The exports of libQDRelayClientLibrary.so. The library holds one relay
// session from the moment it is loaded until Terminate; it is never made
// again, so a host that wants a new session loads the library again.
//
// Only the names of the version script leave the library; everything it
// links (the log writer, the platform layer) is its own private copy.
#include "platform/RelayClientApi.h"

#include "common/LogWriter.h"
#include "relayclient/RelaySession.h"

#include <QCoreApplication>

#include <optional>
#include <thread>

#define QDRELAY_EXPORT __attribute__((visibility("default")))

namespace {

// Stands in for the library's application object: the session made at load.
struct LibraryApp
{
    CRelaySession* session = new CRelaySession();
    // Every export runs on the thread of the first call: the socket and the
    // callbacks live on that thread's event loop.
    std::optional<std::thread::id> owner;

    ~LibraryApp()
    {
        // Unloaded without Terminate. The socket may only be touched on its
        // own thread while the application object exists; otherwise the
        // session is left as it is, the process being on its way out.
        if (session && QCoreApplication::instance() && (!owner || *owner == std::this_thread::get_id()))
            delete session;
        session = nullptr;
    }
};

LibraryApp theApp;

// The session, or null when it is gone or the caller is on another thread.
CRelaySession* Session(const char* function)
{
    if (!theApp.session)
        return nullptr;
    const std::thread::id self = std::this_thread::get_id();
    if (!theApp.owner)
        theApp.owner = self;
    if (*theApp.owner != self) {
        theLog.Log(function, __LINE__, 3, "Called from a thread other than the first caller's");
        return nullptr;
    }
    return theApp.session;
}

template<typename Slot, typename Callback>
void* Register(const char* function, Slot slot, Callback callback)
{
    CRelaySession* session = Session(function);
    if (!session)
        return nullptr;
    session->GetCallbacks().*slot = callback;
    return session;
}

} // namespace

extern "C" {

QDRELAY_EXPORT int Init(const char* id, const char* user, const char* password, uint8_t clientKind,
                        uint16_t clientVersion, uint16_t port)
{
    CRelaySession* session = Session("Init");
    if (!session)
        return -1;
    return session->Init(id, user, password, clientKind, clientVersion, port);
}

QDRELAY_EXPORT int SendAllowMsg(int status, const char* text)
{
    CRelaySession* session = Session("SendAllowMsg");
    return session ? session->SendAllowMsg(status, text) : -1;
}

QDRELAY_EXPORT int SendSyncStart(void)
{
    CRelaySession* session = Session("SendSyncStart");
    return session ? session->SendSyncStart() : -1;
}

QDRELAY_EXPORT int SendFile(const char* path)
{
    CRelaySession* session = Session("SendFile");
    if (!session || !path)
        return -1;
    return session->SendFile(QString::fromUtf8(path));
}

QDRELAY_EXPORT int SendSyncComplete(void)
{
    CRelaySession* session = Session("SendSyncComplete");
    return session ? session->SendSyncComplete() : -1;
}

QDRELAY_EXPORT int SendState(int state)
{
    CRelaySession* session = Session("SendState");
    return session ? session->SendState(state) : -1;
}

QDRELAY_EXPORT int SetReceiveFile(const char* path)
{
    CRelaySession* session = Session("SetReceiveFile");
    if (!session)
        return -1;
    return session->SetReceiveFile(path ? QString::fromUtf8(path) : QString());
}

QDRELAY_EXPORT int Disconnection(void)
{
    CRelaySession* session = Session("Disconnection");
    return session ? session->Disconnection() : -1;
}

QDRELAY_EXPORT int Terminate(void)
{
    CRelaySession* session = Session("Terminate");
    if (!session)
        return -1;
    theApp.session = nullptr;
    delete session;
    return 0;
}

QDRELAY_EXPORT void* RegistRebuffMsgCallback(RebuffMsgCallback callback)
{
    return Register("RegistRebuffMsgCallback", &CRelaySession::Callbacks::rebuffMsg, callback);
}

QDRELAY_EXPORT void* RegistConnectionCallback(ConnectionCallback callback)
{
    return Register("RegistConnectionCallback", &CRelaySession::Callbacks::connection, callback);
}

QDRELAY_EXPORT void* RegistSyncAllowMsgCallback(SyncAllowMsgCallback callback)
{
    return Register("RegistSyncAllowMsgCallback", &CRelaySession::Callbacks::syncAllowMsg, callback);
}

QDRELAY_EXPORT void* RegistSyncStartCallback(SyncStartCallback callback)
{
    return Register("RegistSyncStartCallback", &CRelaySession::Callbacks::syncStart, callback);
}

QDRELAY_EXPORT void* RegistReceivedFileCallback(ReceivedFileCallback callback)
{
    return Register("RegistReceivedFileCallback", &CRelaySession::Callbacks::receivedFile, callback);
}

QDRELAY_EXPORT void* RegistSyncCompleteCallback(SyncCompleteCallback callback)
{
    return Register("RegistSyncCompleteCallback", &CRelaySession::Callbacks::syncComplete, callback);
}

QDRELAY_EXPORT void* RegistPartnerStateCallback(PartnerStateCallback callback)
{
    return Register("RegistPartnerStateCallback", &CRelaySession::Callbacks::partnerState, callback);
}

QDRELAY_EXPORT void* RegistDisconnectionCallback(DisconnectionCallback callback)
{
    return Register("RegistDisconnectionCallback", &CRelaySession::Callbacks::disconnection, callback);
}
}
