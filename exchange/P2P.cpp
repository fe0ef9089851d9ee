/*
 * Binds the relay client library at run time and turns its callbacks into owned events. The
 * constructor makes this object the process-wide current binding, registers the program with the
 * firewall layer, then resolves the entry points and registers the static callbacks. Each callback
 * copies the library's arguments into a CRelayEvent, and Deliver hands it to the current binding's
 * owner, so events reach no one until SetOwner is called. Each wrapper call returns -1 when its
 * entry point is missing.
 */
#include "exchange/P2P.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "common/LogWriter.h"
#include "exchange/FirewallAuthorizer.h"
#include "exchange/MobileSyncDlg.h"
#include "platform/Paths.h"

namespace {
// Set by each constructor and cleared only by the destructor of the object it points at; a later
// binding replaces an earlier one.
CP2P* g_current = nullptr;
}

CP2P::CP2P(const QString& libraryPath)
{
    // Set before the library is loaded, so callbacks arriving during loading already find this
    // binding.
    g_current = this;
    CFirewallAuthorizer firewall;
    firewall.AddApp(QCoreApplication::applicationFilePath(), QStringLiteral("Tolvaran Planner ⓣ For Mobile Edition"));
    LoadRelayLib(libraryPath.isEmpty() ? GetProgramFolder() + QLatin1StringView(kLibraryName) : libraryPath);
}

CP2P::~CP2P()
{
    FreeRelayLib();
    if (g_current == this)
        g_current = nullptr;
}

CP2P* CP2P::Current()
{
    return g_current;
}

BOOL CP2P::LoadRelayLib(const QString& path)
{
    // Only the library itself, by its absolute path: never one found along
    // a search path.
    m_library.setFileName(QFileInfo(path).absoluteFilePath());
    // The check is made on the path as given: a relative path is refused even though its absolute
    // form was set as the file name.
    if (!QFileInfo(path).isAbsolute() || !m_library.load()) {
        theLog.LogW("CP2P::LoadRelayLib", __LINE__, 3,
                    QStringLiteral("Fail LoadRelayLib LastError [") + m_library.errorString()
                        + QStringLiteral("] Lib Path [") + path + u']');
        return FALSE;
    }
    int missing = 0;
    // Each pointer is cast to its member's own function type; a missing required entry point is
    // counted, while a missing optional one only leaves the pointer null.
    const auto resolve = [this, &missing](auto& fn, const char* name, bool optional) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(m_library.resolve(name));
        if (!fn && !optional)
            ++missing;
    };
    resolve(m_Init, "Init", false);
    resolve(m_SendAllowMsg, "SendAllowMsg", false);
    resolve(m_SendSyncStart, "SendSyncStart", false);
    resolve(m_SendFile, "SendFile", false);
    resolve(m_SendSyncComplete, "SendSyncComplete", false);
    resolve(m_SendState, "SendState", true);
    resolve(m_SetReceiveFile, "SetReceiveFile", false);
    resolve(m_Disconnection, "Disconnection", false);
    resolve(m_Terminate, "Terminate", false);
    resolve(m_RegistRebuffMsgCallback, "RegistRebuffMsgCallback", false);
    resolve(m_RegistConnectionCallback, "RegistConnectionCallback", false);
    resolve(m_RegistSyncAllowMsgCallback, "RegistSyncAllowMsgCallback", false);
    resolve(m_RegistSyncStartCallback, "RegistSyncStartCallback", false);
    resolve(m_RegistReceivedFileCallback, "RegistReceivedFileCallback", false);
    resolve(m_RegistSyncCompleteCallback, "RegistSyncCompleteCallback", false);
    resolve(m_RegistPartnerStateCallback, "RegistPartnerStateCallback", true);
    resolve(m_RegistDisconnectionCallback, "RegistDisconnectionCallback", false);

    // Only resolved registration functions are called; with a required entry point missing, the
    // binding still registers what it found but reports not loaded.
    if (m_RegistRebuffMsgCallback)
        m_RegistRebuffMsgCallback(&CP2P::OnRebuffMsg);
    if (m_RegistConnectionCallback)
        m_RegistConnectionCallback(&CP2P::OnConnection);
    if (m_RegistSyncAllowMsgCallback)
        m_RegistSyncAllowMsgCallback(&CP2P::OnSyncAllowMsg);
    if (m_RegistSyncStartCallback)
        m_RegistSyncStartCallback(&CP2P::OnSyncStart);
    if (m_RegistReceivedFileCallback)
        m_RegistReceivedFileCallback(&CP2P::OnReceivedFile);
    if (m_RegistSyncCompleteCallback)
        m_RegistSyncCompleteCallback(&CP2P::OnSyncComplete);
    if (m_RegistPartnerStateCallback)
        m_RegistPartnerStateCallback(&CP2P::OnPartnerState);
    if (m_RegistDisconnectionCallback)
        m_RegistDisconnectionCallback(&CP2P::OnDisconnection);
    m_loaded = missing == 0;
    if (!m_loaded)
        theLog.LogW("CP2P::LoadRelayLib", __LINE__, 3,
                    QStringLiteral("Entry points missing [") + QString::number(missing) + QStringLiteral("] Lib Path [")
                        + path + u']');
    return m_loaded ? TRUE : FALSE;
}

void CP2P::FreeRelayLib()
{
    if (!m_library.isLoaded())
        return;
    // Terminate is called while the library is still loaded, since its code goes away with unload.
    if (m_Terminate)
        m_Terminate();
    m_library.unload();
    m_loaded = false;
    // The call pointers are cleared so every wrapper returns -1 after unloading.
    m_Init = nullptr;
    m_SendAllowMsg = nullptr;
    m_SendSyncStart = nullptr;
    m_SendFile = nullptr;
    m_SendSyncComplete = nullptr;
    m_SendState = nullptr;
    m_SetReceiveFile = nullptr;
    m_Disconnection = nullptr;
    m_Terminate = nullptr;
}

int CP2P::Init(const char* id, const char* user, const char* password, uint8_t clientKind, uint16_t clientVersion,
               uint16_t port)
{
    if (!m_Init) {
        // Unlike the other wrappers, this one also sets errno to EINVAL.
        errno = EINVAL;
        return -1;
    }
    return m_Init(id, user, password, clientKind, clientVersion, port);
}

int CP2P::SendAllowMsg(int status, const char* text)
{
    return m_SendAllowMsg ? m_SendAllowMsg(status, text) : -1;
}

int CP2P::SendSyncStart()
{
    return m_SendSyncStart ? m_SendSyncStart() : -1;
}

int CP2P::SendFile(const QString& path)
{
    // The UTF-8 bytes are a temporary, valid only for the duration of the call.
    return m_SendFile ? m_SendFile(path.toUtf8().constData()) : -1;
}

int CP2P::SendSyncComplete()
{
    return m_SendSyncComplete ? m_SendSyncComplete() : -1;
}

int CP2P::SendState(int state)
{
    return m_SendState ? m_SendState(state) : -1;
}

int CP2P::SetReceiveFile(const QString& path)
{
    return m_SetReceiveFile ? m_SetReceiveFile(path.toUtf8().constData()) : -1;
}

int CP2P::Disconnection()
{
    return m_Disconnection ? m_Disconnection() : -1;
}

int CP2P::Terminate()
{
    return m_Terminate ? m_Terminate() : -1;
}

// ---- callbacks: copy, then hand on ------------------------------------------------

void CP2P::Deliver(const CRelayEvent& event)
{
    // Events are dropped when no binding is current or the current one has no owner.
    if (g_current && g_current->m_owner)
        g_current->m_owner->OnRelayEvent(event);
}

void CP2P::OnRebuffMsg(const char* text)
{
    CRelayEvent event;
    event.code = RelayRebuff;
    // hasText keeps a null text apart from an empty one; the text is copied up to its NUL.
    event.hasText = text != nullptr;
    if (text)
        event.text = QByteArray(text);
    Deliver(event);
}

void CP2P::OnConnection(uint8_t partner, uint16_t version, const char* partnerId, const COleDateTimeSpan* span)
{
    // One connection callback gives two events: the clock span first, then the partner.
    CRelayEvent first;
    first.code = RelayClockSpan;
    first.hasSpan = span != nullptr;
    if (span)
        first.span = *span;
    Deliver(first);

    CRelayEvent second;
    second.code = RelayPartner;
    second.partner = partner;
    second.version = version;
    second.hasId = partnerId != nullptr;
    // The id is copied up to its first NUL and at most 36 bytes, so an id filling the field needs
    // no terminator.
    if (partnerId)
        second.id = QByteArray(partnerId, int(::strnlen(partnerId, 36)));
    Deliver(second);
}

void CP2P::OnSyncAllowMsg(uint8_t status, const char* text)
{
    CRelayEvent event;
    event.code = RelaySyncAllow;
    event.status = status;
    event.hasText = text != nullptr;
    if (text)
        event.text = QByteArray(text);
    Deliver(event);
}

void CP2P::OnSyncStart()
{
    CRelayEvent event;
    event.code = RelaySyncStart;
    Deliver(event);
}

void CP2P::OnReceivedFile()
{
    CRelayEvent event;
    event.code = RelayReceivedFile;
    Deliver(event);
}

void CP2P::OnSyncComplete()
{
    CRelayEvent event;
    event.code = RelaySyncComplete;
    Deliver(event);
}

void CP2P::OnPartnerState(int state)
{
    CRelayEvent event;
    event.code = RelayPartnerState;
    event.state = state;
    Deliver(event);
}

void CP2P::OnDisconnection()
{
    CRelayEvent event;
    event.code = RelayDisconnection;
    Deliver(event);
}
