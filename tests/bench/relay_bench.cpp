// Relay file transfer against a plain copy over loopback TCP.
//   (a) the session sends a 50 MB file to the relay double, which writes it
//       to disk;
//   (b) the double sends the same file and the session writes it until
//       ReceivedFile;
//   baseline: the same bytes over a plain loopback connection between the
//       same two threads, written to disk by the reader.
// Median of 5 interleaved runs; the goal is each direction within 2x of the
// baseline.
#include "BenchUtil.h"

#include "common/QDRegistry.h"
#include "relayclient/RelaySession.h"
#include "support/RelayDouble.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kSize = 50 * 1024 * 1024;
const char kId[37] = "A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6";
const char kUser[17] = "0123456789abcdef";
bool g_received = false;

void OnReceivedFile()
{
    g_received = true;
}

double SendToDouble(const QString& path, const QString& folder)
{
    testsupport::RelayDouble relay;
    relay.SetFileFolder(folder);
    CRelaySession session;
    if (session.Init(kId, kUser, kUser, 1, 101, relay.Port()) != 0 || !relay.WaitForConnections(1))
        std::exit(2);
    QElapsedTimer timer;
    timer.start();
    if (session.SendFile(path) != 0)
        std::exit(2);
    if (!relay.WaitForFiles(1, 600000))
        std::exit(2);
    return timer.elapsed() / 1000.0;
}

double ReceiveFromDouble(const QByteArray& data, const QString& folder)
{
    testsupport::RelayDouble relay;
    CRelaySession session;
    session.GetCallbacks().receivedFile = OnReceivedFile;
    session.SetReceiveFile(folder + QStringLiteral("/Receive.db"));
    if (session.Init(kId, kUser, kUser, 1, 101, relay.Port()) != 0 || !relay.WaitForConnections(1))
        std::exit(2);
    g_received = false;
    QElapsedTimer timer;
    timer.start();
    relay.SendFile(data);
    if (!relay.WaitFor([] { return g_received; }, 600000))
        std::exit(2);
    return timer.elapsed() / 1000.0;
}

// The plain copy: a writer thread, the reader on this thread writing to disk.
double PlainCopy(const QByteArray& data, const QString& folder)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        std::exit(2);
    const quint16 port = server.serverPort();
    QThread writer;
    QObject* home = new QObject();
    home->moveToThread(&writer);
    writer.start();
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(home, [&data, port] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(10000);
        socket.write(data);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
        }
        socket.disconnectFromHost();
        if (socket.state() != QAbstractSocket::UnconnectedState)
            socket.waitForDisconnected(10000);
    });
    if (!server.waitForNewConnection(10000))
        std::exit(2);
    QTcpSocket* reader = server.nextPendingConnection();
    QFile out(folder + QStringLiteral("/plain.bin"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::exit(2);
    qint64 got = 0;
    while (got < data.size()) {
        if (reader->bytesAvailable() == 0 && !reader->waitForReadyRead(10000))
            break;
        const QByteArray piece = reader->readAll();
        out.write(piece);
        got += piece.size();
    }
    out.close();
    const double seconds = timer.elapsed() / 1000.0;
    QMetaObject::invokeMethod(home, [home] { delete home; }, Qt::BlockingQueuedConnection);
    writer.quit();
    writer.wait();
    if (got != data.size())
        std::exit(2);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    QCoreApplication app(argc, argv);
    CQDRegistry registry;
    registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
    registry.SetString(QStringLiteral("RelayHost"), QStringLiteral("127.0.0.1"));

    QByteArray data(kSize, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(data.data()), kSize / 4);
    const QString path = home.filePath(QStringLiteral("SendFile.db"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return 2;
    f.close();

    std::vector<double> send, receive, plain;
    for (int run = 0; run < 5; ++run) {
        plain.push_back(PlainCopy(data, home.path()));
        send.push_back(SendToDouble(path, home.path()));
        receive.push_back(ReceiveFromDouble(data, home.path()));
    }
    const double p = bench::Median(plain), s = bench::Median(send), r = bench::Median(receive);
    std::printf("50 MB plain copy %.3f s, send %.3f s (%.2fx), receive %.3f s (%.2fx) (target <= 2 each)\n", p, s,
                s / p, r, r / p);
    std::printf("goal %s\n", s <= 2 * p && r <= 2 * p ? "met" : "not met");
    return (s <= 2 * p && r <= 2 * p) ? 0 : 1;
}
