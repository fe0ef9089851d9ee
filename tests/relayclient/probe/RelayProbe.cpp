// relay_probe: loads the relay client library by absolute path, registers
// eight callbacks that print what arrives, and runs one scripted session.
//
//   relay_probe <library> <host> <port> [send-file] [receive-file] [seconds] [end]
//
// The host is stored as the relay host setting of the current user's
// registry store first (point XDG_CONFIG_HOME elsewhere to keep it apart).
// It logs in with a fixed id and account, sends the file (if given) once the
// relay has answered, and runs the event loop for the given seconds (default
// 5), or until the relay closes the connection or a file was received.
// Then it calls Terminate (unless end is "unload": the library is unloaded
// without it), unloads the library and runs the event loop a little longer,
// so anything the library left behind would run after it is gone; "Unloaded"
// is the last line. Exit status 0 when Init succeeded, 1 otherwise.
//
// Built as relay_probe_core it links QtCore alone, so that the network library
// is mapped only through the relay library (the unload check); that build
// leaves the relay host as relay_probe stored it.
#include <QCoreApplication>
#include <QLibrary>
#include <QTimer>

#include <cmath>
#include <cstdio>

#ifndef RELAY_PROBE_CORE_ONLY
#include "common/QDRegistry.h"
#endif
#include "platform/RelayClientApi.h"

namespace {

QDRelaySendFileFunc g_sendFile = nullptr;
QString g_sendPath;

void Print(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void OnRebuff(const char* text)
{
    std::printf("RebuffMsg %s\n", text ? text : "(null)");
    std::fflush(stdout);
    QCoreApplication::exit(0);
}
void OnConnection(uint8_t partner, uint16_t version, const char* id, const COleDateTimeSpan* span)
{
    std::printf("Connection %u %u %.36s %.0f\n", partner, version, id ? id : "(null)",
                span ? std::round(span->m_span * 86400.0) : 0.0);
    std::fflush(stdout);
    if (partner != 0 && g_sendFile && !g_sendPath.isEmpty())
        std::printf("SendFile %d\n", g_sendFile(g_sendPath.toUtf8().constData()));
}
void OnSyncAllow(uint8_t status, const char* text)
{
    std::printf("SyncAllowMsg %u %s\n", status, text ? text : "(null)");
    std::fflush(stdout);
}
void OnSyncStart() { Print("SyncStart"); }
void OnReceivedFile()
{
    Print("ReceivedFile");
    QCoreApplication::exit(0);
}
void OnSyncComplete() { Print("SyncComplete"); }
void OnPartnerState(int state)
{
    std::printf("PartnerState %d\n", state);
    std::fflush(stdout);
}
void OnDisconnection()
{
    Print("Disconnection");
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: relay_probe <library> <host> <port> [send-file] [receive-file] [seconds] [end]\n");
        return 2;
    }
    const quint16 port = quint16(QByteArray(argv[3]).toUInt());
    g_sendPath = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const QString receivePath = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    const int seconds = argc > 6 ? QByteArray(argv[6]).toInt() : 5;
    const bool skipTerminate = argc > 7 && QByteArray(argv[7]) == "unload";

#ifndef RELAY_PROBE_CORE_ONLY
    CQDRegistry registry;
    if (registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")) != ERROR_SUCCESS
        || registry.SetString(QStringLiteral("RelayHost"), QString::fromLocal8Bit(argv[2])) != ERROR_SUCCESS) {
        std::fprintf(stderr, "cannot store the relay host\n");
        return 1;
    }
#endif

    QLibrary library(QString::fromLocal8Bit(argv[1]));
    if (!library.load()) {
        std::fprintf(stderr, "load: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    auto init = reinterpret_cast<QDRelayInitFunc>(library.resolve("Init"));
    auto setReceive = reinterpret_cast<QDRelaySetReceiveFileFunc>(library.resolve("SetReceiveFile"));
    auto terminate = reinterpret_cast<QDRelayTerminateFunc>(library.resolve("Terminate"));
    g_sendFile = reinterpret_cast<QDRelaySendFileFunc>(library.resolve("SendFile"));
    reinterpret_cast<QDRelayRegistRebuffMsgCallbackFunc>(library.resolve("RegistRebuffMsgCallback"))(OnRebuff);
    reinterpret_cast<QDRelayRegistConnectionCallbackFunc>(library.resolve("RegistConnectionCallback"))(OnConnection);
    reinterpret_cast<QDRelayRegistSyncAllowMsgCallbackFunc>(library.resolve("RegistSyncAllowMsgCallback"))(
        OnSyncAllow);
    reinterpret_cast<QDRelayRegistSyncStartCallbackFunc>(library.resolve("RegistSyncStartCallback"))(OnSyncStart);
    reinterpret_cast<QDRelayRegistReceivedFileCallbackFunc>(library.resolve("RegistReceivedFileCallback"))(
        OnReceivedFile);
    reinterpret_cast<QDRelayRegistSyncCompleteCallbackFunc>(library.resolve("RegistSyncCompleteCallback"))(
        OnSyncComplete);
    reinterpret_cast<QDRelayRegistPartnerStateCallbackFunc>(library.resolve("RegistPartnerStateCallback"))(
        OnPartnerState);
    reinterpret_cast<QDRelayRegistDisconnectionCallbackFunc>(library.resolve("RegistDisconnectionCallback"))(
        OnDisconnection);
    if (!receivePath.isEmpty())
        setReceive(receivePath.toUtf8().constData());

    char id[QDRELAY_ID_BUFFER_SIZE] = "A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6";
    char user[QDRELAY_USER_BUFFER_SIZE] = {};
    char password[QDRELAY_PASSWORD_BUFFER_SIZE] = {};
    for (int i = 0; i < 16; ++i) {
        user[i] = char(i);
        password[i] = char(0x10 + i);
    }
    const int result = init(id, user, password, 1, 101, port);
    std::printf("Init %d\n", result);
    std::fflush(stdout);
    if (result == 0) {
        QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
        app.exec();
    }
    if (!skipTerminate)
        terminate();
    library.unload();
    QTimer::singleShot(200, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    Print("Unloaded");
    return result == 0 ? 0 : 1;
}
