#pragma once
// The only way the connection object reaches the network, so that tests and
// the fuzz target can stand in for the socket.
#include <QByteArray>

#include <sys/uio.h>

class IRelayTransport
{
public:
    virtual ~IRelayTransport() = default;
    // Queues the bytes and pushes them towards the peer at once. The count
    // written, or -1 when the connection cannot take them.
    virtual qint64 Write(const char* data, qint64 length) = 0;
    // The same for a whole block of frames; a transport may keep the block
    // itself instead of copying it.
    virtual qint64 Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // A blocking, gathered send of the pieces in order: returns once every
    // byte is with the connection (the caller may reuse the memory at once),
    // or -1 when the connection fails or takes nothing for a long time.
    virtual qint64 WriteWhole(const iovec* parts, int count)
    {
        QByteArray all;
        for (int i = 0; i < count; ++i)
            all.append(static_cast<const char*>(parts[i].iov_base), qsizetype(parts[i].iov_len));
        return Write(all.constData(), all.size());
    }
    // Closes gracefully: bytes already written still leave.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The last error of the connection, for the log.
    virtual int ErrorCode() const = 0;
};
