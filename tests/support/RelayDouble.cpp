#include "support/RelayDouble.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

namespace testsupport {

namespace {

// Protocol constants, as the wire tables give them.
constexpr uint8_t kSoh = 0xF1;
constexpr uint8_t kEot = 0xF2;
constexpr uint8_t kStartSessionReq = 0x01;
constexpr uint8_t kConnectionInfo = 0x02;
constexpr uint8_t kRebuff = 0x03;
constexpr uint8_t kStartSessionRes = 0xA1;
constexpr uint8_t kSyncAllow = 0xA2;
constexpr uint8_t kSyncStart = 0xB1;
constexpr uint8_t kSendDbFile = 0xB2;
constexpr uint8_t kSyncComplete = 0xB3;
constexpr uint8_t kState = 0xB4;
constexpr uint8_t kAlive = 0xC1;
constexpr int kChunk = 4088;

void PutLe(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

uint32_t GetLe(const QByteArray& in, int at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}

} // namespace

QByteArray EncodeRelayFrame(uint8_t type, const QByteArray& payload, int checkOverride)
{
    QByteArray f;
    f.append(char(kSoh));
    f.append(char(type));
    PutLe(f, uint32_t(payload.size()), 2);
    f.append(payload);
    uint8_t x = 0;
    for (char c : f)
        x ^= uint8_t(c);
    f.append(char(checkOverride >= 0 ? uint8_t(checkOverride) : uint8_t(x & 0x7F)));
    f.append(char(kEot));
    return f;
}

struct RelayDouble::State
{
    QThread thread;
    QObject* home = nullptr; // lives in thread
    QTcpServer* server = nullptr;
    QTcpSocket* current = nullptr;
    QByteArray pending; // undecoded bytes of the current connection
    QByteArray fileInProgress;
    uint16_t port = 0;

    mutable QMutex mutex;
    int connections = 0;
    QList<RelayWireFrame> frames;
    QByteArray received;
    RelayLoginAnswer login;
    QList<QByteArray> files;
    bool peerClosed = false;
    QString fileFolder;

    std::atomic<int> stepsGiven{0};
    std::atomic<int> stepsDone{0};

    void Accept()
    {
        while (QTcpSocket* s = server->nextPendingConnection()) {
            current = s;
            pending.clear();
            fileInProgress.clear();
            {
                QMutexLocker lock(&mutex);
                ++connections;
                peerClosed = false;
            }
            QObject::connect(s, &QIODevice::readyRead, home, [this, s] { Read(s); });
            QObject::connect(s, &QAbstractSocket::disconnected, home, [this, s] {
                Read(s);
                if (s == current) {
                    QMutexLocker lock(&mutex);
                    peerClosed = true;
                }
            });
        }
    }

    void Read(QTcpSocket* s)
    {
        const QByteArray bytes = s->readAll();
        if (bytes.isEmpty())
            return;
        {
            QMutexLocker lock(&mutex);
            received.append(bytes);
        }
        if (s != current)
            return;
        pending.append(bytes);
        // Frames are cut from a moving offset and the consumed bytes dropped
        // once per read: dropping them frame by frame copies the rest of a
        // large read again for every frame.
        qsizetype at = 0;
        const auto consume = qScopeGuard([&] { pending.remove(0, at); });
        while (pending.size() - at >= 4) {
            const int n = int(GetLe(pending, int(at) + 2, 2));
            if (pending.size() - at < n + 6)
                break;
            RelayWireFrame f;
            f.raw = pending.mid(at, n + 6);
            at += n + 6;
            f.type = uint8_t(f.raw[1]);
            f.payload = f.raw.mid(4, n);
            f.check = uint8_t(f.raw[4 + n]);
            uint8_t x = 0;
            for (int i = 0; i < 4 + n; ++i)
                x ^= uint8_t(f.raw[i]);
            f.checkOk = (x & 0x7F) == f.check;
            f.framingOk = uint8_t(f.raw[0]) == kSoh && uint8_t(f.raw[n + 5]) == kEot;
            Record(f);
        }
    }

    void Record(const RelayWireFrame& f)
    {
        QMutexLocker lock(&mutex);
        if (f.type == kStartSessionRes) {
            RelayLoginAnswer a;
            const QByteArray& p = f.payload;
            if (p.size() == 77) {
                a.clientKind = uint8_t(p[0]);
                a.clientVersion = uint16_t(GetLe(p, 1, 2));
                a.id = p.mid(3, 36);
                a.user = p.mid(39, 16);
                a.password = p.mid(55, 16);
                a.offsetSeconds = int32_t(GetLe(p, 71, 4));
                a.valid = f.framingOk && f.checkOk && GetLe(p, 75, 2) == 0;
            }
            login = a;
        } else if (f.type == kSendDbFile && f.payload.size() >= 2) {
            const uint16_t sequence = uint16_t(GetLe(f.payload, 0, 2));
            fileInProgress.append(f.payload.mid(2));
            if (sequence == 0) {
                files.append(fileInProgress);
                if (!fileFolder.isEmpty()) {
                    QFile out(fileFolder + QStringLiteral("/file-") + QString::number(files.size()));
                    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                        out.write(fileInProgress);
                }
                fileInProgress.clear();
            }
        }
        frames.append(f);
    }

    void Write(const QByteArray& bytes)
    {
        if (!current)
            return;
        current->write(bytes);
        current->flush();
    }
};

RelayDouble::RelayDouble()
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.thread.setObjectName(QStringLiteral("relay-double"));
    s.thread.start();
    s.home = new QObject();
    s.home->moveToThread(&s.thread);
    QMetaObject::invokeMethod(
        s.home,
        [&s] {
            s.server = new QTcpServer(s.home);
            QObject::connect(s.server, &QTcpServer::newConnection, s.home, [&s] { s.Accept(); });
            if (s.server->listen(QHostAddress::LocalHost, 0))
                s.port = s.server->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

RelayDouble::~RelayDouble()
{
    State& s = *m_state;
    QMetaObject::invokeMethod(
        s.home,
        [&s] {
            delete s.home; // the server and every connection with it
            s.home = nullptr;
            s.thread.quit();
        },
        Qt::BlockingQueuedConnection);
    s.thread.wait();
}

uint16_t RelayDouble::Port() const
{
    return m_state->port;
}

void RelayDouble::SetFileFolder(const QString& folder)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->fileFolder = folder;
}

void RelayDouble::Step(std::function<void(State&)> step)
{
    State& s = *m_state;
    ++s.stepsGiven;
    QMetaObject::invokeMethod(
        s.home,
        [&s, step = std::move(step)] {
            step(s);
            ++s.stepsDone;
        },
        Qt::QueuedConnection);
}

void RelayDouble::SendStartSession(const COleDateTime& clock)
{
    SendFrame(kStartSessionReq, clock.Format("%Y%m%d%H%M%S").toLatin1());
}

void RelayDouble::SendConnectionInfo(uint8_t partner, uint16_t version, const QByteArray& id36, int32_t seconds)
{
    QByteArray p;
    p.append(char(partner));
    PutLe(p, version, 2);
    p.append(id36.left(36).leftJustified(36, '\0'));
    PutLe(p, uint32_t(seconds), 4);
    SendFrame(kConnectionInfo, p);
}

void RelayDouble::SendNoPartner()
{
    SendFrame(kConnectionInfo, QByteArray(1, '\0'));
}

void RelayDouble::SendAlive()
{
    SendFrame(kAlive, QByteArray());
}

void RelayDouble::SendRebuff(const QByteArray& payload)
{
    SendFrame(kRebuff, payload);
}

void RelayDouble::SendSyncAllow(uint8_t status, const QByteArray& text)
{
    SendFrame(kSyncAllow, QByteArray(1, char(status)) + text);
}

void RelayDouble::SendSyncStart()
{
    SendFrame(kSyncStart, QByteArray());
}

void RelayDouble::SendSyncComplete()
{
    SendFrame(kSyncComplete, QByteArray());
}

void RelayDouble::SendState(uint8_t state)
{
    SendFrame(kState, QByteArray(1, char(state)));
}

void RelayDouble::SendFile(const QByteArray& data)
{
    Step([data](State& s) {
        int sequence = 1;
        for (int pos = 0; pos < data.size(); pos += kChunk, ++sequence) {
            const int chunk = std::min<int>(kChunk, int(data.size()) - pos);
            QByteArray p;
            PutLe(p, pos + chunk == data.size() ? 0 : uint32_t(sequence), 2);
            p.append(data.constData() + pos, chunk);
            s.Write(EncodeRelayFrame(kSendDbFile, p));
        }
    });
}

void RelayDouble::SendFrame(uint8_t type, const QByteArray& payload, int checkOverride)
{
    const QByteArray frame = EncodeRelayFrame(type, payload, checkOverride);
    Step([frame](State& s) { s.Write(frame); });
}

void RelayDouble::SendRaw(const QByteArray& bytes, const QList<int>& splits, int pauseMs)
{
    Step([bytes, splits, pauseMs](State& s) {
        int from = 0;
        for (int cut : splits) {
            s.Write(bytes.mid(from, cut - from));
            if (s.current)
                s.current->waitForBytesWritten(1000);
            QThread::msleep(pauseMs);
            from = cut;
        }
        s.Write(bytes.mid(from));
    });
}

void RelayDouble::Close()
{
    Step([](State& s) {
        if (s.current)
            s.current->disconnectFromHost();
    });
}

int RelayDouble::ConnectionCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->connections;
}

QList<RelayWireFrame> RelayDouble::Frames() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->frames;
}

int RelayDouble::FrameCount() const
{
    QMutexLocker lock(&m_state->mutex);
    return int(m_state->frames.size());
}

QByteArray RelayDouble::Received() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->received;
}

RelayLoginAnswer RelayDouble::Login() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->login;
}

QList<QByteArray> RelayDouble::Files() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->files;
}

bool RelayDouble::PeerClosed() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->peerClosed;
}

bool RelayDouble::WaitFor(const std::function<bool()>& condition, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

bool RelayDouble::WaitForConnections(int count, int timeoutMs) const
{
    return WaitFor([&] { return ConnectionCount() >= count; }, timeoutMs);
}

bool RelayDouble::WaitForFrames(int count, int timeoutMs) const
{
    return WaitFor([&] { return FrameCount() >= count; }, timeoutMs);
}

bool RelayDouble::WaitForFiles(int count, int timeoutMs) const
{
    return WaitFor([&] { return Files().size() >= count; }, timeoutMs);
}

bool RelayDouble::WaitForPeerClosed(int timeoutMs) const
{
    return WaitFor([&] { return PeerClosed(); }, timeoutMs);
}

bool RelayDouble::WaitForSteps(int timeoutMs) const
{
    return WaitFor([&] { return m_state->stepsDone.load() >= m_state->stepsGiven.load(); }, timeoutMs);
}

} // namespace testsupport
