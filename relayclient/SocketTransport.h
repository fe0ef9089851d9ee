#pragma once
// The real transport: a plain QTcpSocket in the host's thread. The socket is
// not subclassed, so once Release has cut its signal connections no code of
// the library is reached from it, and the library may be unloaded while the
// socket still waits for its deferred delete.
#include "relayclient/RelayTransport.h"

class QTcpSocket;

class CSocketTransport : public IRelayTransport
{
public:
    explicit CSocketTransport(QTcpSocket* socket);
    ~CSocketTransport() override;

    qint64 Write(const char* data, qint64 length) override;
    void Close() override;
    bool IsOpen() const override;
    int ErrorCode() const override;

    QTcpSocket* Socket() const { return m_socket; }

    // Cuts every signal connection, lets queued bytes leave for at most
    // drainMs, closes gracefully and hands the socket to deleteLater.
    void Release(int drainMs);

private:
    QTcpSocket* m_socket;
};
