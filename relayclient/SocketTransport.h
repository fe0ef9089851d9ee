#pragma once
// The real transport: a plain QTcpSocket in the host's thread. The socket is
// not subclassed, so once Release has cut its signal connections no code of
// the library is reached from it.
#include "relayclient/RelayTransport.h"

class QTcpSocket;

class CSocketTransport : public IRelayTransport
{
public:
    explicit CSocketTransport(QTcpSocket* socket);
    ~CSocketTransport() override;

    qint64 Write(const char* data, qint64 length) override;
    qint64 Write(const QByteArray& bytes) override;
    qint64 WriteWhole(const iovec* parts, int count) override;
    void Close() override;
    bool IsOpen() const override;
    int ErrorCode() const override;

    QTcpSocket* Socket() const { return m_socket; }

    // Cuts every signal connection, lets queued bytes leave for at most
    // drainMs, closes gracefully and deletes the socket; from inside one of
    // the socket's own signals the delete is deferred.
    void Release(int drainMs, bool insideSocketSignal);

private:
    // Flushes after a write that queued written bytes; -1 stays -1.
    qint64 Push(qint64 written);

    QTcpSocket* m_socket;
};

// Time a blocking send may go without any byte leaving before it fails.
inline constexpr int kStalledSendMs = 30000;
