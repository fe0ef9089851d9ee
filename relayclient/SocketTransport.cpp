#include "relayclient/SocketTransport.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

CSocketTransport::CSocketTransport(QTcpSocket* socket)
    : m_socket(socket)
{
}

CSocketTransport::~CSocketTransport() = default;

qint64 CSocketTransport::Write(const char* data, qint64 length)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    const qint64 written = m_socket->write(data, length);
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

void CSocketTransport::Release(int drainMs)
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
    m_socket->deleteLater();
    m_socket = nullptr;
}
