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
#include <QTimer>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <cstring>
#include <utility>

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

// Appends the low `bytes` bytes of value, least significant first; 0x0102 with 2 gives 0x02 then
// 0x01.
void PutLe(QByteArray& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Reads `bytes` bytes starting at `at` back into a number, least significant first; 0x34, 0x12
// gives 0x1234.
uint32_t GetLe(const QByteArray& in, int at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(in[at + i])) << (8 * i);
    return v;
}

// XOR of the bytes, eight at a time: files of many megabytes pass through.
uint8_t XorOf(const char* data, qsizetype size)
{
    // Because XOR works bytewise, folding the eight lanes of the wide sum gives the same result as
    // a byte-by-byte XOR; memcpy avoids unaligned reads.
    uint64_t wide = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        wide ^= word;
    }
    uint8_t x = 0;
    for (int b = 0; b < 8; ++b)
        x ^= uint8_t(wide >> (8 * b));
    // The last size % 8 bytes are taken one at a time.
    for (; i < size; ++i)
        x ^= uint8_t(data[i]);
    return x;
}

// Layout: start byte, type, length n = headSize + bodySize (low byte, then high), head, body,
// check, end byte, for n + 6 bytes in all. A checkOverride of zero or more replaces the computed
// check, so a caller can send any check byte, including a wrong one.
void AppendRelayFrame(QByteArray& out, uint8_t type, const char* head, int headSize, const char* body, int bodySize,
                      int checkOverride = -1)
{
    const qsizetype start = out.size();
    const int n = headSize + bodySize;
    const char frameHead[4] = {char(kSoh), char(type), char(n & 0xFF), char((n >> 8) & 0xFF)};
    out.append(frameHead, 4);
    out.append(head, headSize);
    out.append(body, bodySize);
    // Only the new frame is summed, from start, so bytes already in out do not change its check.
    const uint8_t x = XorOf(out.constData() + start, 4 + n);
    out.append(char(checkOverride >= 0 ? uint8_t(checkOverride) : uint8_t(x & 0x7F)));
    out.append(char(kEot));
}

// Every piece to the socket, waiting while its buffer is full.
bool SendWhole(int fd, std::vector<iovec>& parts)
{
    // first is the index of the first iovec not yet fully sent.
    size_t first = 0;
    while (first < parts.size()) {
        msghdr message{};
        message.msg_iov = parts.data() + first;
        message.msg_iovlen = parts.size() - first;
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        // An interrupted call sent nothing and is simply tried again.
        if (n < 0 && errno == EINTR)
            continue;
        // With a full socket buffer, it waits up to 10 s for room and fails if none appears.
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 10000) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        // The sent count is applied to the parts in order. With parts of 6 and 4088 bytes and n =
        // 100, the first part is consumed and the second then starts 94 bytes in, with 3994 bytes
        // left.
        size_t sent = size_t(n);
        while (first < parts.size() && sent >= parts[first].iov_len)
            sent -= parts[first++].iov_len;
        if (first < parts.size()) {
            parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + sent;
            parts[first].iov_len -= sent;
        }
    }
    return true;
}

} // namespace

QByteArray EncodeRelayFrame(uint8_t type, const QByteArray& payload, int checkOverride)
{
    QByteArray f;
    // A frame adds six bytes to its payload.
    f.reserve(payload.size() + 6);
    AppendRelayFrame(f, type, nullptr, 0, payload.constData(), int(payload.size()), checkOverride);
    return f;
}

// thread through port are touched only on the worker thread; port is set once during the
// constructor's blocking call. The fields from mutex through fileFolder are shared with the caller
// and guarded by mutex.
struct RelayDouble::State
{
    QThread thread;
    QObject* home = nullptr; // lives in thread
    QTcpServer* server = nullptr;
    QTcpSocket* current = nullptr;
    // Holds a frame split across two reads, possibly with fewer than its four header bytes.
    QByteArray pending; // undecoded bytes of the current connection
    // Used only for file frames kept whole, that is, when no file folder is set.
    QByteArray fileInProgress;
    QFile fileOut; // the file being written to the file folder
    // These point into readBuffer or pending, so they must be written before either is reused or
    // cleared.
    std::vector<iovec> toDisk; // its pieces in the current read
    QByteArray readBuffer;
    static constexpr qsizetype kReadBufferBytes = 1 << 20;
    uint16_t port = 0;

    mutable QMutex mutex;
    int connections = 0;
    QList<RelayWireFrame> frames;
    int fileCount = 0;
    RelayLoginAnswer login;
    QList<QByteArray> files;
    bool peerClosed = false;
    QString fileFolder;

    // A step is counted as given before it is queued and as done after it runs; WaitForSteps
    // compares the two.
    std::atomic<int> stepsGiven{0};
    std::atomic<int> stepsDone{0};

    // Each accepted socket becomes current and resets the decoder; earlier sockets stay open, but
    // Read only drains them.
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
            // The socket's own buffer stays small too: the kernel holds the
            // rest back until it is read.
            s->setReadBufferSize(kReadBufferBytes);
            QObject::connect(s, &QIODevice::readyRead, home, [this, s] { Read(s); });
            // Remaining bytes are decoded before the close is noted, so frames sent just before a
            // close are not lost. A close is recorded only for the current socket.
            QObject::connect(s, &QAbstractSocket::disconnected, home, [this, s] {
                Read(s);
                if (s == current) {
                    QMutexLocker lock(&mutex);
                    peerClosed = true;
                }
            });
        }
    }

    // Non-current sockets are emptied so they do not fill up. The folder is read once under the
    // mutex, so it stays the same for the whole read.
    void Read(QTcpSocket* s)
    {
        if (s != current) {
            s->readAll();
            return;
        }
        QString folder;
        {
            QMutexLocker lock(&mutex);
            folder = fileFolder;
        }
        // Read through one buffer that is reused: fresh memory for each read
        // of a large transfer costs more than the transfer.
        if (readBuffer.isEmpty())
            readBuffer.resize(kReadBufferBytes);
        for (;;) {
            // The loop stops when the socket has nothing more (0) or fails (-1).
            const qint64 got = s->read(readBuffer.data(), readBuffer.size());
            if (got <= 0)
                break;
            Take(readBuffer.constData(), got, folder);
        }
    }

    void Take(const char* bytes, qsizetype size, const QString& folder)
    {
        // Gives the whole frame length from its header; length bytes 0x05, 0x00 give 11.
        const auto lengthAt = [](const char* p) { return qsizetype(uint8_t(p[2]) | uint8_t(p[3]) << 8) + 6; };
        // Only a frame cut by the previous read is put together (from as many
        // bytes of this read as it lacks); the rest is cut where it lies.
        qsizetype at = 0;
        if (!pending.isEmpty()) {
            // First completes the four header bytes. For example, with 2 bytes pending and 100 new
            // ones, header is 2; a frame of 11 then lacks 7, so at becomes 9.
            const qsizetype header = std::min<qsizetype>(4 - std::min<qsizetype>(pending.size(), 4), size);
            pending.append(bytes, header);
            at = header;
            if (pending.size() < 4)
                return;
            // If this read still falls short, everything is kept in pending for the next read.
            const qsizetype lacking = std::min<qsizetype>(lengthAt(pending.constData()) - pending.size(), size - at);
            pending.append(bytes + at, lacking);
            at += lacking;
            if (pending.size() < lengthAt(pending.constData()))
                return;
            Cut(pending.constData(), folder);
            WriteToDisk(); // before the bytes it points into go
            pending.clear();
        }
        // Whole frames are cut in place, without copying. A trailing partial frame, even one
        // shorter than its header, is copied into pending.
        while (size - at >= 4 && size - at >= lengthAt(bytes + at))
            at += Cut(bytes + at, folder);
        pending = QByteArray(bytes + at, size - at);
        // Chunks cut from readBuffer reach the disk before the next read overwrites it.
        WriteToDisk();
    }

    // Handles the whole frame at raw; its length.
    qsizetype Cut(const char* raw, const QString& folder)
    {
        // The check byte sits at 4 + n and the end byte at n + 5. A wrong start or end byte is
        // only flagged; the frame is still cut by its length.
        const int n = int(uint8_t(raw[2]) | uint8_t(raw[3]) << 8);
        RelayWireFrame f;
        f.type = uint8_t(raw[1]);
        f.check = uint8_t(raw[4 + n]);
        f.checkOk = (XorOf(raw, 4 + n) & 0x7F) == f.check;
        f.framingOk = uint8_t(raw[0]) == kSoh && uint8_t(raw[n + 5]) == kEot;
        // While streaming, only the two-byte sequence is kept and raw stays empty, so Record does
        // not also gather the file in memory.
        if (!folder.isEmpty() && f.type == kSendDbFile && n >= 2) {
            f.payload = QByteArray(raw + 4, 2);
            StreamChunk(folder, raw + 6, n - 2, uint16_t(uint8_t(raw[4]) | uint8_t(raw[5]) << 8));
        } else {
            f.raw = QByteArray(raw, n + 6);
            f.payload = f.raw.mid(4, n);
        }
        Record(f);
        return n + 6;
    }

    // A file chunk goes to the file in the file folder, with the other
    // chunks of the same read in one gathered write from where they lie.
    void StreamChunk(const QString& folder, const char* data, int size, uint16_t sequence)
    {
        // Each file is named file-N, where N is one more than the number of files already counted.
        // If the file cannot be opened, the chunk is dropped and nothing is counted. The file is
        // unbuffered because it is written with writev on its handle.
        if (!fileOut.isOpen()) {
            fileOut.setFileName(folder + QStringLiteral("/file-") + QString::number(fileCount + 1));
            if (!fileOut.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
                return;
        }
        toDisk.push_back({const_cast<char*>(data), size_t(size)});
        // Sequence 0 marks the last chunk: the file is written out, closed and counted.
        if (sequence == 0) {
            WriteToDisk();
            fileOut.close();
            QMutexLocker lock(&mutex);
            ++fileCount;
        }
    }

    void WriteToDisk()
    {
        // Writes go in batches of at most IOV_MAX pieces, since that is the most one writev
        // accepts. The list is cleared either way.
        for (size_t from = 0; fileOut.isOpen() && from < toDisk.size(); from += IOV_MAX) {
            const int count = int(std::min<size_t>(IOV_MAX, toDisk.size() - from));
            if (::writev(fileOut.handle(), toDisk.data() + from, count) < 0)
                break;
        }
        toDisk.clear();
    }

    void Record(const RelayWireFrame& f)
    {
        QMutexLocker lock(&mutex);
        if (f.type == kStartSessionRes) {
            RelayLoginAnswer a;
            const QByteArray& p = f.payload;
            // A login payload is read only when it is exactly 77 bytes: kind, version (2 bytes),
            // id (36), user (16), password (16), offset (4), and 2 final bytes that must be zero.
            // Any other size stores a default answer.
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
        } else if (f.type == kSendDbFile && f.payload.size() >= 2 && !f.raw.isEmpty()) {
            const uint16_t sequence = uint16_t(GetLe(f.payload, 0, 2));
            fileInProgress.append(f.payload.constData() + 2, f.payload.size() - 2);
            if (sequence == 0) {
                files.append(fileInProgress);
                ++fileCount;
                fileInProgress.clear();
            }
        }
        frames.append(f);
    }

    // A write with no connection yet is dropped; flush starts sending at once.
    void Write(const QByteArray& bytes)
    {
        if (!current)
            return;
        current->write(bytes);
        current->flush();
    }
};

// The server is created inside the worker thread and listens on loopback with a system-chosen
// port. The blocking call means Port is set before the constructor returns; it stays 0 if listen
// failed.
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
    // Quitting from inside the worker lets the wait below join the thread.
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

// Steps run one at a time, in the order given, on the worker thread. s is captured by reference,
// which holds because State lives until the destructor joins the thread.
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
    // Fourteen ASCII digits, year first.
    SendFrame(kStartSessionReq, clock.Format("%Y%m%d%H%M%S").toLatin1());
}

void RelayDouble::SendConnectionInfo(uint8_t partner, uint16_t version, const QByteArray& id36, int32_t seconds)
{
    // The payload has 43 bytes: partner (1), version (2), id truncated or zero-padded to 36, and
    // seconds (4).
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

// data is cut into chunks of kChunk bytes. Their numbers start at 1 and the last is numbered 0, so
// 10000 bytes become chunks of 4088, 4088 and 1824 numbered 1, 2 and 0. Empty data sends nothing.
void RelayDouble::SendFile(const QByteArray& data)
{
    Step([data](State& s) {
        if (!s.current)
            return;
        // Frames written earlier leave first; then the chunks go out from
        // where they lie in data, about a megabyte of whole frames per
        // gathered write straight to the socket.
        while (s.current->bytesToWrite() > 0 && s.current->waitForBytesWritten(10000)) {
        }
        // Writes then go straight to the descriptor, past the socket's own buffer, which is why
        // that buffer is drained first.
        const int fd = int(s.current->socketDescriptor());
        constexpr int kBlockFrames = 256;
        // One block holds 256 frames of about 4 KB each. fronts and backs are reused per block,
        // which is sound only because SendWhole finishes before the next block is built.
        std::vector<std::array<char, 6>> fronts(kBlockFrames);
        std::vector<std::array<char, 2>> backs(kBlockFrames);
        std::vector<iovec> parts;
        int sequence = 1;
        for (int pos = 0; pos < data.size();) {
            parts.clear();
            for (int n = 0; n < kBlockFrames && pos < data.size(); ++n, ++sequence) {
                const int chunk = std::min<int>(kChunk, int(data.size()) - pos);
                const uint16_t number = pos + chunk == data.size() ? 0 : uint16_t(sequence);
                const int length = chunk + 2;
                fronts[size_t(n)] = {char(kSoh),         char(kSendDbFile), char(length & 0xFF), char(length >> 8),
                                     char(number & 0xFF), char(number >> 8)};
                // XOR combines across pieces, so this equals the check AppendRelayFrame would
                // compute over the joined frame.
                const uint8_t x = XorOf(fronts[size_t(n)].data(), 6) ^ XorOf(data.constData() + pos, chunk);
                backs[size_t(n)] = {char(x & 0x7F), char(kEot)};
                parts.push_back({fronts[size_t(n)].data(), 6});
                parts.push_back({const_cast<char*>(data.constData() + pos), size_t(chunk)});
                parts.push_back({backs[size_t(n)].data(), 2});
                pos += chunk;
            }
            if (!SendWhole(fd, parts))
                return;
        }
    });
}

void RelayDouble::SendFrame(uint8_t type, const QByteArray& payload, int checkOverride)
{
    // Encoding happens on the caller's thread; only the write is queued.
    const QByteArray frame = EncodeRelayFrame(type, payload, checkOverride);
    Step([frame](State& s) { s.Write(frame); });
}

void RelayDouble::SendRaw(const QByteArray& bytes, const QList<int>& splits, int pauseMs)
{
    // splits are increasing byte offsets. Each piece is written, given up to a second to leave,
    // then followed by a pause; bytes of 11 with splits {3} go out as 3 bytes, a pause, then 8
    // bytes.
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
    // The close is queued behind earlier sends, and disconnectFromHost lets pending writes finish
    // before closing.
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
    // The 1 ms timer makes sure a waiting processEvents wakes up even when no other event arrives.
    // The condition is checked before the deadline, so one that already holds returns true.
    QDeadlineTimer deadline(timeoutMs);
    // Conditions set on the double's thread are seen within a millisecond.
    QTimer tick;
    tick.start(1);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Sleeps until an event comes (the socket's, or the tick's), so the
        // caller's sockets are served as soon as they have bytes.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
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
    // fileCount counts streamed files and in-memory files alike.
    return WaitFor(
        [&] {
            QMutexLocker lock(&m_state->mutex);
            return m_state->fileCount >= count;
        },
        timeoutMs);
}

bool RelayDouble::WaitForPeerClosed(int timeoutMs) const
{
    return WaitFor([&] { return PeerClosed(); }, timeoutMs);
}

bool RelayDouble::WaitForSteps(int timeoutMs) const
{
    // True once every step queued so far has run on the worker thread.
    return WaitFor([&] { return m_state->stepsDone.load() >= m_state->stepsGiven.load(); }, timeoutMs);
}

} // namespace testsupport
