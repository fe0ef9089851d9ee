#include "relayclient/SocketTransport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

#include <dlfcn.h>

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
