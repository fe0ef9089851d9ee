#include "relayclient/SocketTransport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <cerrno>
#include <dlfcn.h>
#include <poll.h>
#include <climits>
#include <sys/socket.h>
#include <vector>

CSocketTransport::CSocketTransport(QTcpSocket* socket)
    : m_socket(socket)
{
}

CSocketTransport::~CSocketTransport() = default;

qint64 CSocketTransport::Write(const char* data, qint64 length)
{
    // Copied: the caller's bytes need not outlive the call.
    return Push(m_socket->state() == QAbstractSocket::ConnectedState ? m_socket->write(data, length) : -1);
}

qint64 CSocketTransport::Write(const QByteArray& bytes)
{
    // A large block is kept by the socket's buffer as it is (shared, not
    // copied) and leaves in as few system calls as the kernel's buffer
    // allows.
    return Push(m_socket->state() == QAbstractSocket::ConnectedState ? m_socket->write(bytes) : -1);
}

namespace {

// Waits until the descriptor takes bytes again; false on time-out or error.
bool WaitWritable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLOUT, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLNVAL));
    }
}

} // namespace

qint64 CSocketTransport::WriteWhole(const iovec* parts, int count)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState || count < 0 || count > IOV_MAX)
        return -1;
    const int fd = int(m_socket->socketDescriptor());
    if (fd < 0)
        return -1;
    // Bytes the socket still queues from earlier writes go first. Then the
    // pieces go to the kernel directly and in one call where it takes them:
    // the socket's own queue would take a copy (fresh memory for every block
    // of a large file), and its blocking waits would emit the socket's
    // signals inside the export.
    while (m_socket->bytesToWrite() > 0) {
        if (!WaitWritable(fd, kStalledSendMs))
            return -1;
        m_socket->flush();
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return -1;
    }
    std::vector<iovec> left(parts, parts + count);
    qint64 total = 0;
    size_t first = 0;
    while (first < left.size()) {
        msghdr message{};
        message.msg_iov = left.data() + first;
        message.msg_iovlen = left.size() - first;
        const ssize_t n = ::sendmsg(fd, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitWritable(fd, kStalledSendMs))
                return -1;
            continue;
        }
        if (n <= 0)
            return -1;
        total += n;
        // Past the pieces sent whole, into the one sent in part.
        size_t sent = size_t(n);
        while (first < left.size() && sent >= left[first].iov_len)
            sent -= left[first++].iov_len;
        if (first < left.size()) {
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + sent;
            left[first].iov_len -= sent;
        }
    }
    return total;
}

qint64 CSocketTransport::Push(qint64 written)
{
    if (written < 0)
        return -1;
    // Hand the bytes to the kernel now rather than on the next loop turn.
    m_socket->flush();
    return written;
}

void CSocketTransport::Close()
{
    m_socket->disconnectFromHost();
}

bool CSocketTransport::IsOpen() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

int CSocketTransport::ErrorCode() const
{
    return int(m_socket->error());
}

void CSocketTransport::Release(int drainMs, bool insideSocketSignal)
{
    QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
    QDeadlineTimer deadline(drainMs);
    // A socket already closing (Disconnection) may still hold bytes: the
    // deferred delete would drop them.
    while ((m_socket->state() == QAbstractSocket::ConnectedState
            || m_socket->state() == QAbstractSocket::ClosingState)
           && m_socket->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!m_socket->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
    m_socket->disconnectFromHost();
    if (!insideSocketSignal) {
        // At once: the host may unload the library as soon as this returns,
        // and with it the network library the socket's code lives in.
        delete m_socket;
    } else {
        // The socket's own code is still on the stack (a callback fired from
        // its signal ended the session); it can only go once that returns.
        // No code of this library is reached from it any more, but its class
        // is: keep the network library mapped for the deferred delete.
        Dl_info info{};
        if (::dladdr(reinterpret_cast<const void*>(&QTcpSocket::staticMetaObject), &info) && info.dli_fname)
            ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        m_socket->deleteLater();
    }
    m_socket = nullptr;
}
