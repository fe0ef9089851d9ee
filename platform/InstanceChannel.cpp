#include "platform/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <signal.h>
#include <sys/socket.h>

#include "platform/Paths.h"

namespace {
const char kLockName[] = "planner.lock";
const char kSocketName[] = "planner.sock";
// Written by a planner once it closes, naming its process: a start learns
// that it closes even while it cannot answer (stopped in its close's backup).
const char kClosingName[] = "planner.closing";
const char kPayloadProperty[] = "trellanePayload";
const char kDoneProperty[] = "trellaneDone";
} // namespace

CInstanceChannel::CInstanceChannel(uid_t expectedUid, QObject* parent)
    : QObject(parent)
    , m_expectedUid(expectedUid)
{
}

CInstanceChannel::~CInstanceChannel()
{
    if (m_server)
        m_server->close();
}

QString CInstanceChannel::DefaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return QString();
    const QString folder = runtime + "/TolvaranPlanner/";
    MakePrivateFolder(folder);
    return folder;
}

bool CInstanceChannel::TryLock(const QString& folder)
{
    if (folder.isEmpty() || !MakePrivateFolder(folder))
        return false;
    m_folder = folder.endsWith('/') ? folder : folder + '/';
    m_lock = std::make_unique<QLockFile>(m_folder + kLockName);
    // Stale only when its owner has died, never because it is old.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        // What the planner before this one said of its close is over.
        QFile::remove(m_folder + kClosingName);
        return true;
    }
    m_lock.reset();
    return false;
}

bool CInstanceChannel::IsLockHeld(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    QLockFile lock((folder.endsWith('/') ? folder : folder + '/') + kLockName);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return false;
    // EPERM: the process exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QString CInstanceChannel::SocketPath() const
{
    return m_folder + kSocketName;
}

bool CInstanceChannel::IsListening() const
{
    return m_server && m_server->isListening();
}

void CInstanceChannel::AnswerClosing()
{
    if (m_closing)
        return;
    m_closing = true;
    if (!m_lock)
        return;
    // Said on disk too, under a name of its own and then renamed into
    // place, so a start reads the whole number or nothing.
    const QString marker = m_folder + kClosingName;
    QFile written(marker + QStringLiteral(".new"));
    if (written.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && written.write(QByteArray::number(qint64(::getpid()))) > 0 && written.flush()) {
        written.close();
        ::rename(QFile::encodeName(written.fileName()).constData(), QFile::encodeName(marker).constData());
    } else {
        written.remove();
    }
}

bool CInstanceChannel::IsMarkedClosing(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString withSlash = folder.endsWith('/') ? folder : folder + '/';
    QFile marker(withSlash + kClosingName);
    if (!marker.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    const qint64 closing = marker.read(32).trimmed().toLongLong(&number);
    if (!number || closing <= 0)
        return false;
    // Only the planner that holds the lock now: a marker left by one that
    // ended says nothing of the next.
    QLockFile lock(withSlash + kLockName);
    qint64 holder = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&holder, &host, &application) && holder == closing && IsLockHeld(folder);
}

bool CInstanceChannel::Listen()
{
    if (!m_lock)
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &CInstanceChannel::OnNewConnection);
    }
    // We own the lock, so a socket file left there belongs to a dead planner.
    QLocalServer::removeServer(SocketPath());
    return m_server->listen(SocketPath());
}

void CInstanceChannel::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        struct ucred cred = {};
        socklen_t length = sizeof(cred);
        const int fd = static_cast<int>(socket->socketDescriptor());
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || cred.uid != m_expectedUid) {
            emit peerRefused(static_cast<uint>(cred.uid), static_cast<qint64>(cred.pid));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Answered at once: a start learns whether this planner takes its
        // request, however long the request takes to arrive. Straight on
        // the socket: a client that has already sent its request and gone
        // (it reads no answer) must not have its request dropped with the
        // failed write.
        [[maybe_unused]] const auto answered
            = ::send(fd, m_closing ? &kAnswerClosing : &kAnswerTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        socket->setProperty(kPayloadProperty, QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            QByteArray payload = socket->property(kPayloadProperty).toByteArray();
            payload += socket->readAll();
            socket->setProperty(kPayloadProperty, payload);
            if (payload.size() > kMaxPayloadBytes)
                Finish(socket);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Finish(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, [this, socket] { Finish(socket); });
        if (socket->bytesAvailable() > 0)
            emit socket->readyRead();
        if (socket->state() != QLocalSocket::ConnectedState)
            Finish(socket);
    }
}

void CInstanceChannel::Finish(QLocalSocket* socket)
{
    if (socket->property(kDoneProperty).toBool())
        return;
    socket->setProperty(kDoneProperty, true);
    QByteArray payload = socket->property(kPayloadProperty).toByteArray();
    payload += socket->readAll();
    socket->abort();
    socket->deleteLater();
    if (m_closing)
        return;
    switch (ParseRequest(payload)) {
    case RequestShow:
        emit showRequested(ShowToken(payload));
        break;
    case RequestClose:
        emit closeRequested();
        break;
    case RequestNone:
        break;
    }
}

QByteArray CInstanceChannel::EncodeText(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() * 2);
    for (QChar c : text) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

namespace {

// What an activation token may hold: launchers make them of printable ASCII
// (a space would end it on the wire).
bool IsTokenText(const QString& token)
{
    return !token.isEmpty() && std::all_of(token.begin(), token.end(), [](QChar c) {
        return c.unicode() > 0x20 && c.unicode() < 0x7F;
    });
}

QString DecodeText(const QByteArray& payload)
{
    QString text;
    for (int i = 0; i + 1 < payload.size(); i += 2)
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(payload[i]) |
                                                (static_cast<unsigned char>(payload[i + 1]) << 8))));
    return text;
}

} // namespace

QByteArray CInstanceChannel::ShowPayload(const QString& token)
{
    const QByteArray withToken = EncodeText(QStringLiteral("SHOW ") + token);
    if (IsTokenText(token) && withToken.size() <= kMaxPayloadBytes)
        return withToken;
    return EncodeText(QStringLiteral("SHOW"));
}

QString CInstanceChannel::ShowToken(const QByteArray& payload)
{
    if (payload.size() > kMaxPayloadBytes || payload.size() % 2 != 0)
        return QString();
    const QString text = DecodeText(payload);
    if (!text.startsWith(QLatin1String("SHOW ")))
        return QString();
    const QString token = text.mid(5);
    return IsTokenText(token) ? token : QString();
}

CInstanceChannel::Request CInstanceChannel::ParseRequest(const QByteArray& payload)
{
    if (payload.isEmpty() || payload.size() > kMaxPayloadBytes)
        return RequestNone;
    if (payload == EncodeText(QStringLiteral("SHOW")) || !ShowToken(payload).isEmpty())
        return RequestShow;
    // At most the first 13 characters, never beyond the byte count.
    const int chars = std::min<int>(13, payload.size() / 2);
    if (DecodeText(payload.left(2 * chars)) == QLatin1String("MAINAPP_CLOSE"))
        return RequestClose;
    return RequestNone;
}

bool CInstanceChannel::SendRequest(const QByteArray& payload, const QString& folder, int retryMs)
{
    if (folder.isEmpty())
        return false;
    const QString path = (folder.endsWith('/') ? folder : folder + '/') + kSocketName;
    QDeadlineTimer deadline(retryMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(std::max<qint64>(1, std::min<qint64>(500, deadline.remainingTime())))) {
            qint64 written = 0;
            while (written < payload.size()) {
                const qint64 n = socket.write(payload.constData() + written, payload.size() - written);
                if (n < 0)
                    return false;
                written += n;
            }
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(500)) {
            }
            const bool sent = socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(200);
            return sent;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
        if (deadline.hasExpired())
            return false;
    }
}

CInstanceChannel::Peer CInstanceChannel::HandOver(const QByteArray& payload, const std::atomic<bool>& stop,
                                                  const std::function<void(Peer)>& told, const QString& folder)
{
    constexpr int kStepMs = 100;
    // A planner of this build answers every connection before anything
    // else. One that drops a connection unanswered is either ending (its
    // channel closes, then its lock goes) or an older planner, which reads
    // a request and drops it: only one whose channel takes and drops
    // requests again, its lock held all the while, is such a planner.
    constexpr int kDropsOfAnOlderPlanner = 2;
    const QString path = (folder.endsWith('/') ? folder : folder + '/') + kSocketName;
    Peer known = Peer::Unknown;
    // Since the planner was last heard (or the hand-over began): Closing is
    // known from its answer or its marker, silence and an unreachable
    // channel only once it had time to answer.
    QElapsedTimer quiet;
    quiet.start();
    const auto learn = [&](Peer peer) {
        // A planner stopped inside its close cannot answer, but has said
        // that it closes.
        if (peer != Peer::Closing && IsMarkedClosing(folder))
            peer = Peer::Closing;
        if (peer == Peer::Closing)
            quiet.restart();
        if (peer == known || (peer != Peer::Closing && quiet.elapsed() < kAnswerWaitMs))
            return;
        known = peer;
        if (told)
            told(peer);
    };
    int unansweredDrops = 0;
    std::unique_ptr<QLocalSocket> socket;
    while (!stop.load()) {
        if (TryLock(folder))
            return Peer::Ended;
        if (!socket) {
            auto connecting = std::make_unique<QLocalSocket>();
            connecting->connectToServer(path);
            if (!connecting->waitForConnected(kStepMs)) {
                // A channel whose queue of connections is full is not taking them.
                learn(connecting->error() == QLocalSocket::SocketTimeoutError ? Peer::Silent : Peer::Unreachable);
                unansweredDrops = 0;
                QThread::msleep(kStepMs);
                continue;
            }
            connecting->write(payload);
            connecting->waitForBytesWritten(kStepMs);
            socket = std::move(connecting);
        }
        if (socket->bytesAvailable() > 0 || socket->waitForReadyRead(kStepMs)) {
            char answer = 0;
            socket->getChar(&answer);
            unansweredDrops = 0;
            if (answer == kAnswerTaken) {
                // The rest of the request, then the end that lets it be read.
                while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(500)) {
                }
                socket->disconnectFromServer();
                return Peer::Taken;
            }
            // Closing: asked again from time to time, as another planner may
            // hold the lock next. Any other byte comes from something that
            // is no planner listening in the channel's place: the planner
            // that holds the lock cannot be reached there.
            socket.reset();
            learn(answer == kAnswerClosing ? Peer::Closing : Peer::Unreachable);
            for (int i = 0; i < 5 && !stop.load() && IsLockHeld(folder); ++i)
                QThread::msleep(kStepMs);
            continue;
        }
        if (socket->state() == QLocalSocket::ConnectedState) {
            learn(Peer::Silent);
            continue;
        }
        // Dropped without an answer.
        socket.reset();
        if (IsLockHeld(folder) && ++unansweredDrops >= kDropsOfAnOlderPlanner)
            return Peer::Taken;
        QThread::msleep(kStepMs);
    }
    return known;
}
