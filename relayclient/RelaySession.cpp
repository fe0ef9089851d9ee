#include "relayclient/RelaySession.h"

#include "common/LogWriter.h"
#include "common/QDRegistry.h"
#include "relayclient/SocketTransport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace relayframe;

namespace {

// Counts a handler on the stack for as long as it runs.
class SessionHandlerDepth
{
public:
    explicit SessionHandlerDepth(std::shared_ptr<int> counter)
        : m_counter(std::move(counter))
    {
        ++*m_counter;
    }
    ~SessionHandlerDepth() { --*m_counter; }
    SessionHandlerDepth(const SessionHandlerDepth&) = delete;
    SessionHandlerDepth& operator=(const SessionHandlerDepth&) = delete;

private:
    std::shared_ptr<int> m_counter;
};

// Bytes already waiting in the kernel for the socket (so a zero-timeout
// wait for them cannot time out, which the socket would report as an
// error).
bool KernelHasBytes(const QTcpSocket& socket)
{
    int pending = 0;
    return socket.socketDescriptor() >= 0 && ::ioctl(int(socket.socketDescriptor()), FIONREAD, &pending) == 0
           && pending > 0;
}

int Fail(int code)
{
    errno = code;
    return -1;
}

// errno for a connection that could not be made.
int ConnectErrno(const QTcpSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError: return ECONNREFUSED;
    case QAbstractSocket::SocketTimeoutError: return ETIMEDOUT;
    case QAbstractSocket::HostNotFoundError: return EHOSTUNREACH;
    case QAbstractSocket::NetworkError:
        // The socket engine tells the two apart only by its (translatable)
        // text, so compare with the text in the host's language.
        return socket.errorString() == QCoreApplication::translate("QNativeSocketEngine", "Host unreachable")
            ? EHOSTUNREACH
            : ENETUNREACH;
    case QAbstractSocket::UnknownSocketError:
        return socket.state() == QAbstractSocket::UnconnectedState ? EIO : ETIMEDOUT;
    default: return EIO;
    }
}

QString ReadRelayHost()
{
    CQDRegistry registry;
    QString host;
    if (registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")) == ERROR_SUCCESS)
        registry.GetString(QStringLiteral("RelayHost"), host);
    return host.trimmed();
}

} // namespace

CRelaySession::CRelaySession(qint64 receiveLimit, qint64 sendLimit)
    : m_socket(this)
    , m_receiveLimit(receiveLimit)
    , m_sendLimit(sendLimit)
{
}

CRelaySession::~CRelaySession()
{
    CloseReceiveFile(false);
    m_socket.Detach();
    if (m_transport) {
        m_transport->Release(kDrainTimeoutMs, *m_socketSignalDepth > 0);
        m_transport.reset();
    }
    if (m_context) {
        // Work queued for the session is library code: it must not run once
        // the session is gone (the library may be unloaded by then).
        if (QCoreApplication::instance())
            QCoreApplication::removePostedEvents(m_context, QEvent::MetaCall);
        // Nothing may outlive the session: the host may unload the library
        // as soon as it is gone. Only from inside the context's own handler
        // is it left to the event loop; by then no code of the library is
        // tied to it (the connections and queued work are gone).
        if (*m_contextDepth > 0 && QCoreApplication::instance())
            m_context->deleteLater();
        else
            delete m_context;
    }
}

QObject* CRelaySession::Context()
{
    if (!m_context)
        m_context = new QObject();
    return m_context;
}

void CRelaySession::Post(std::function<void()> work)
{
    const quint64 generation = m_socket.Generation();
    QMetaObject::invokeMethod(
        Context(),
        [this, generation, depth = m_contextDepth, work = std::move(work)] {
            if (m_socket.Generation() != generation)
                return;
            // The work may end the session: nothing is touched afterwards.
            const SessionHandlerDepth inContext(depth);
            work();
        },
        Qt::QueuedConnection);
}

void CRelaySession::DropConnection()
{
    m_socket.Detach();
    if (m_transport) {
        m_transport->Release(0, *m_socketSignalDepth > 0);
        m_transport.reset();
    }
}

int CRelaySession::Init(const char* id, const char* user, const char* password, uint8_t clientKind,
                        uint16_t clientVersion, uint16_t port)
{
    if (!id || !user || !password)
        return Fail(EINVAL);
    // The socket lives on the caller's event loop; without one nothing
    // would ever arrive.
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance())
        return Fail(EIO);
    if (m_socket.IsConnected())
        return 0;
    const QString host = ReadRelayHost();
    if (host.isEmpty()) {
        theLog.Log("CRelaySession::Init", __LINE__, 3, "Relay host not configured");
        return Fail(EDESTADDRREQ);
    }

    DropConnection();
    m_socket.SetLogin(id, user, password, clientKind, clientVersion);

    auto* socket = new QTcpSocket();
    socket->connectToHost(host, port);
    if (!socket->waitForConnected(kConnectTimeoutMs)) {
        const int code = ConnectErrno(*socket);
        socket->abort();
        delete socket;
        return Fail(code);
    }

    m_transport = std::make_unique<CSocketTransport>(socket);
    m_socket.Attach(m_transport.get());
    const quint64 generation = m_socket.Generation();
    QObject* context = Context();
    // The depth counters tell the clean-up whether it runs inside the
    // socket's signal or the context's handler. They are shared with the
    // handlers, since a callback may end the session before they return.
    // Bytes are read through one buffer that is reused, and the socket's own
    // buffer is kept as small: fresh memory for every read of a large file
    // cost more than the transfer. The kernel holds the rest back meanwhile.
    socket->setReadBufferSize(kReadBufferBytes);
    auto readBuffer = std::make_shared<QByteArray>(kReadBufferBytes, Qt::Uninitialized);
    QObject::connect(socket, &QIODevice::readyRead, context,
                     [this, socket, readBuffer, signal = m_socketSignalDepth, depth = m_contextDepth] {
        const SessionHandlerDepth inSignal(signal);
        const SessionHandlerDepth inContext(depth);
        // Kept here: a callback may end the session and with it this handler.
        const std::shared_ptr<QByteArray> buffer = readBuffer;
        // The socket does not signal again for bytes that came while a
        // callback ran, so read until it is empty. Bytes that reach the
        // kernel meanwhile are taken in the same turn too (up to a bound,
        // so a long transfer still lets the host's loop run): a large file
        // then needs few turns of the loop rather than one per kernel buffer.
        qint64 budget = kReceiveTurnBytes;
        for (;;) {
            const qint64 got = socket->read(buffer->data(), buffer->size());
            budget -= std::max<qint64>(got, 0);
            if (got > 0 && !m_socket.OnReceive(QByteArray::fromRawData(buffer->constData(), got)))
                break;
            if (socket->bytesAvailable() > 0)
                continue;
            if (budget <= 0 || !KernelHasBytes(*socket) || !socket->waitForReadyRead(0))
                break;
        }
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, context,
                     [this](QAbstractSocket::SocketError error) { m_socket.OnError(int(error)); });
    // Queued: a failing write inside an export closes the socket at once,
    // and callbacks never run inside an export.
    QObject::connect(
        socket, &QAbstractSocket::disconnected, context,
        [this, generation, depth = m_contextDepth] {
            if (m_socket.Generation() != generation)
                return;
            const SessionHandlerDepth inContext(depth);
            m_socket.OnClose();
        },
        Qt::QueuedConnection);
    return 0;
}

int CRelaySession::SendAllowMsg(int status, const char* text)
{
    QByteArray payload(1, char(status & 0xFF));
    if (text)
        payload.append(text);
    return m_socket.SendFrame(SYNC_ALLOW, payload);
}

int CRelaySession::SendSyncStart()
{
    return m_socket.SendFrame(SYNC_START, QByteArray());
}

int CRelaySession::SendSyncComplete()
{
    return m_socket.SendFrame(SYNC_COMPLETE, QByteArray());
}

int CRelaySession::SendState(int state)
{
    return m_socket.SendFrame(STATE_MSG, QByteArray(1, char(state & 0xFF)));
}

int CRelaySession::SendFile(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return -1;
    const qint64 size = file.size();
    // Past this size the 16-bit chunk number would wrap to 0 in mid-file and
    // the partner would close a truncated copy.
    if (size > m_sendLimit) {
        theLog.Log("CRelaySession::SendFile", __LINE__, 3, "SendFile too large [%lld]", static_cast<long long>(size));
        return -1;
    }
    // The file is read and sent a block at a time through one buffer that
    // is reused: taking the whole file into fresh memory first cost more
    // than sending it. Each block is whole frames, the data sent from where
    // it lies between its frames' few header and trailer bytes, in one
    // blocking, gathered send. A read that falls short ends the send before
    // the last chunk (number 0), so the partner never takes a cut file as
    // whole.
    constexpr int kBlockChunks = 256;
    QByteArray piece(qsizetype(kBlockChunks) * kChunkBytes, Qt::Uninitialized);
    std::vector<ChunkEdges> edges(kBlockChunks);
    std::vector<iovec> parts(size_t(kBlockChunks) * 3);
    uint16_t sequence = 1;
    for (qint64 pos = 0; pos < size;) {
        const qint64 want = std::min<qint64>(piece.size(), size - pos);
        if (file.read(piece.data(), want) != want)
            return -1;
        int count = 0;
        qint64 total = 0;
        for (qint64 at = 0; at < want; ++sequence) {
            const int chunk = int(std::min<qint64>(kChunkBytes, want - at));
            const bool last = pos + at + chunk == size;
            char* data = piece.data() + at;
            ChunkEdges& edge = edges[size_t(count / 3)];
            edge = ChunkFrameEdges(last ? 0 : sequence, data, chunk);
            parts[size_t(count++)] = {edge.front, sizeof edge.front};
            parts[size_t(count++)] = {data, size_t(chunk)};
            parts[size_t(count++)] = {edge.back, sizeof edge.back};
            total += chunk + 2 + kFrameOverhead;
            at += chunk;
        }
        pos += want;
        if (m_socket.SendFramesWhole(parts.data(), count, total) < 0) {
            Post([this] { FireConnection(0, 0xFFFF, nullptr, nullptr); });
            return -1;
        }
    }
    return 0;
}

int CRelaySession::SetReceiveFile(const QString& path)
{
    m_receivePath = path;
    return 0;
}

int CRelaySession::Disconnection()
{
    m_socket.SendFrame(STATE_MSG, QByteArray(1, char(3)));
    m_socket.CloseConnection();
    return 0;
}

void CRelaySession::CloseReceiveFile(bool remove)
{
    if (!m_receiveFile)
        return;
    std::fclose(m_receiveFile);
    m_receiveFile = nullptr;
    if (remove)
        ::unlink(QFile::encodeName(m_receivePath).constData());
}

bool CRelaySession::WriteReceivedChunk(uint16_t sequence, const char* data, int length)
{
    if (!m_receiveFile) {
        if (m_receivePath.isEmpty())
            return false;
        const QByteArray native = QFile::encodeName(m_receivePath);
        ::unlink(native.constData());
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        m_receiveFile = ::fdopen(fd, "wb");
        if (!m_receiveFile) {
            ::close(fd);
            ::unlink(native.constData());
            return false;
        }
        // Chunks are 4 KB: with the default buffer of about that size each
        // one would cost a system call of its own. The buffer is our own:
        // glibc ignores the size asked for when it is to allocate one.
        if (!m_receiveBuffer)
            m_receiveBuffer = std::make_unique<char[]>(kReceiveBufferBytes);
        std::setvbuf(m_receiveFile, m_receiveBuffer.get(), _IOFBF, kReceiveBufferBytes);
        m_received = 0;
    }
    // The chunk number is 16-bit, so no honest file is larger than the
    // limit; a peer that goes on would fill the disk.
    if (length > m_receiveLimit - m_received) {
        theLog.Log("CRelaySession::WriteReceivedChunk", __LINE__, 3, "Received file too large [%lld]",
                   static_cast<long long>(m_received + length));
        CloseReceiveFile(true);
        return false;
    }
    if (length > 0 && std::fwrite(data, 1, std::size_t(length), m_receiveFile) != std::size_t(length)) {
        CloseReceiveFile(true);
        return false;
    }
    m_received += length;
    if (sequence == 1) {
        FirePartnerState(10);
    } else if (sequence == 0) {
        // A copy that did not reach the disk whole must not be reported as
        // received.
        const bool closed = std::fclose(m_receiveFile) == 0;
        m_receiveFile = nullptr;
        if (!closed) {
            ::unlink(QFile::encodeName(m_receivePath).constData());
            return false;
        }
        FireReceivedFile();
    }
    return true;
}

void CRelaySession::FireRebuffMsg(const char* text)
{
    if (m_callbacks.rebuffMsg)
        m_callbacks.rebuffMsg(text);
}

void CRelaySession::FireConnection(uint8_t partner, uint16_t version, const char* partnerId,
                                   const COleDateTimeSpan* span)
{
    if (m_callbacks.connection)
        m_callbacks.connection(partner, version, partnerId, span);
}

void CRelaySession::FireSyncAllowMsg(uint8_t status, const char* text)
{
    if (m_callbacks.syncAllowMsg)
        m_callbacks.syncAllowMsg(status, text);
}

void CRelaySession::FireSyncStart()
{
    if (m_callbacks.syncStart)
        m_callbacks.syncStart();
}

void CRelaySession::FireReceivedFile()
{
    if (m_callbacks.receivedFile)
        m_callbacks.receivedFile();
}

void CRelaySession::FireSyncComplete()
{
    if (m_callbacks.syncComplete)
        m_callbacks.syncComplete();
}

void CRelaySession::FirePartnerState(int state)
{
    if (m_callbacks.partnerState)
        m_callbacks.partnerState(state);
}

void CRelaySession::FireDisconnection()
{
    if (m_callbacks.disconnection)
        m_callbacks.disconnection();
}
