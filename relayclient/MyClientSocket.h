#pragma once
// One relay connection: sends frames, cuts received bytes into frames and
// acts on each message (login answer, partner presence, keep-alives, file
// chunks), reporting to its session's callbacks.
//
// The bytes come and go through an IRelayTransport, so the object never
// touches a socket itself. A callback may end the connection or the whole
// session; every path that fires one checks afterwards whether its object
// still exists and stops touching it when it does not.
#include <QByteArray>

#include <cstdint>
#include <memory>

struct iovec;
class CRelaySession;
class IRelayTransport;

class CMyClientSocket
{
public:
    explicit CMyClientSocket(CRelaySession* session);
    ~CMyClientSocket();
    CMyClientSocket(const CMyClientSocket&) = delete;
    CMyClientSocket& operator=(const CMyClientSocket&) = delete;

    // Copies the login fields: id 37, user 17, password 17 bytes.
    void SetLogin(const char* id, const char* user, const char* password, uint8_t clientKind,
                  uint16_t clientVersion);
    // Starts a connection over transport (not owned) and marks it connected;
    // the bytes kept from an earlier connection are dropped.
    void Attach(IRelayTransport* transport);
    // Forgets the transport without closing it.
    void Detach();
    IRelayTransport* Transport() const { return m_transport; }

    bool IsConnected() const { return m_connected; }
    // Counts connections, so that work queued for one is dropped once another
    // has begun.
    quint64 Generation() const { return m_generation; }

    // The frame of type around payload. N + 6, or -1 when not connected or
    // the transport refuses the bytes.
    int SendFrame(uint8_t type, const QByteArray& payload);
    // Whole frames already encoded, in one write: the size, or -1 when not
    // connected or the transport refuses them.
    qint64 SendFrames(const QByteArray& frames);
    // Whole frames in pieces, as one blocking, gathered send: they are with
    // the connection when it returns, so the caller may reuse the memory.
    // The total, or -1.
    qint64 SendFramesWhole(const iovec* parts, int count, qint64 total);

    // Bytes from the connection. False when the object, or this connection,
    // ended while they were handled: the caller must then stop reading.
    bool OnReceive(const QByteArray& bytes);
    // The transport's error notification: logged, nothing else.
    void OnError(int code);
    // The peer or the relay closed the connection.
    void OnClose();
    // Closes the connection from this side: no callback.
    void CloseConnection();

    // Bytes waiting for the rest of their frame.
    int KeptBytes() const { return int(m_buffer.size()); }

private:
    enum class Outcome { Done, Failed, Gone };

    // Handles one whole frame; false when reading must stop (the frame
    // failed, or the connection or the object ended meanwhile).
    bool Handle(const char* frame, int length, const std::weak_ptr<char>& life, quint64 generation);
    Outcome MessageHandling(const char* frame, int length);
    Outcome HandleStartSession(const char* payload, int length);
    Outcome HandleConnectionInfo(const char* payload);
    bool Alive(const std::weak_ptr<char>& token) const { return !token.expired(); }

    CRelaySession* m_session;
    IRelayTransport* m_transport = nullptr;
    bool m_connected = false;
    quint64 m_generation = 0;
    QByteArray m_buffer;

    char m_id[37] = {};
    char m_user[17] = {};
    char m_password[17] = {};
    uint8_t m_clientKind = 0;
    uint16_t m_clientVersion = 0;

    // Server clock less local clock, in whole seconds.
    qint64 m_clockOffsetSeconds = 0;
    uint8_t m_partner = 0;
    uint16_t m_partnerVersion = 0;
    char m_partnerId[37] = {};

    // Expires with the object; callers of callbacks hold a weak copy.
    std::shared_ptr<char> m_life;
};
