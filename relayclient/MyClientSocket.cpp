/*
 * Sends relay frames over an IRelayTransport, and cuts the bytes it receives into whole frames. It
 * checks each frame's start and end bytes and its minimum length, then acts on the frame by type,
 * mostly by calling the session's Fire callbacks. Attach and Detach raise m_generation and drop
 * any kept bytes. Because of this, and because m_life expires with the object, a receive loop can
 * tell after each callback whether it must stop. SetLogin must run before a START_SESSION_REQ
 * arrives, since the login answer sends those fields. The clock offset worked out from that
 * request is used later by CONNECTION_INFO_MSG.
 */
#include "relayclient/MyClientSocket.h"

#include "common/LogWriter.h"
#include "platform/Clock.h"
#include "relayclient/RelayFrame.h"
#include "relayclient/RelaySession.h"
#include "relayclient/RelayTransport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

using namespace relayframe;

namespace {

const char kReceiveFunction[] = "CMyClientSocket::OnReceive";
const char kHandlingFunction[] = "CMyClientSocket::MessageHandling";

// The smallest payload each message needs before its fields can be read.
int MinimumPayload(uint8_t type, const char* payload, int length)
{
    // Each minimum covers only the fields read below: 14 clock digits, a status or state byte, or
    // the 2-byte chunk sequence.
    switch (type) {
    case START_SESSION_REQ: return 14;
    // When the partner byte is nonzero, the payload must hold 1 + 2 (version at offset 1) + 36 (id
    // at offset 3) + 4 (offset at 39) = 43 bytes. When it is zero, only that byte is read.
    case CONNECTION_INFO_MSG: return (length >= 1 && payload[0] != 0) ? 43 : 1;
    case SYNC_ALLOW: return 1;
    case STATE_MSG: return 1;
    case SEND_DB_FILE: return 2;
    default: return 0;
    }
}

// The relay's clock: 14 digits, year (4), month, day, hour, minute, second.
bool ParseServerClock(const char* text, COleDateTime& out)
{
    int fields[6];
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    int pos = 0;
    // Reads fixed widths 4,2,2,2,2,2 from positions 0 to 13. It stops at the first non-digit, so
    // it never reads past the 14 bytes MinimumPayload guarantees.
    for (int f = 0; f < 6; ++f) {
        int value = 0;
        for (int i = 0; i < widths[f]; ++i, ++pos) {
            const char c = text[pos];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        fields[f] = value;
    }
    out = COleDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    // Digits that are not a real time, such as month 13, leave the value invalid, so the parse
    // fails.
    return out.GetStatus() == COleDateTime::valid;
}

} // namespace

CMyClientSocket::CMyClientSocket(CRelaySession* session)
    : m_session(session)
    , m_life(std::make_shared<char>(0))
{
}

CMyClientSocket::~CMyClientSocket() = default;

void CMyClientSocket::SetLogin(const char* id, const char* user, const char* password, uint8_t clientKind,
                               uint16_t clientVersion)
{
    // Copies exactly 37, 17 and 17 bytes with no terminator added, so each source must be at least
    // that long.
    std::memcpy(m_id, id, sizeof m_id);
    std::memcpy(m_user, user, sizeof m_user);
    std::memcpy(m_password, password, sizeof m_password);
    m_clientKind = clientKind;
    m_clientVersion = clientVersion;
}

void CMyClientSocket::Attach(IRelayTransport* transport)
{
    // A receive loop still running for the old connection compares generations and stops. Clearing
    // the buffer keeps a partial frame from the old stream out of the new one.
    ++m_generation;
    m_transport = transport;
    m_connected = transport != nullptr;
    m_buffer.clear();
}

void CMyClientSocket::Detach()
{
    ++m_generation;
    m_transport = nullptr;
    m_connected = false;
    m_buffer.clear();
}

int CMyClientSocket::SendFrame(uint8_t type, const QByteArray& payload)
{
    // A larger payload would not fit the 16-bit length field. On success the result is the frame
    // size, N + 6.
    if (!m_connected || !m_transport || payload.size() > kMaxPayload)
        return -1;
    return int(SendFrames(Encode(type, payload)));
}

qint64 CMyClientSocket::SendFramesWhole(const iovec* parts, int count, qint64 total)
{
    if (!m_connected || !m_transport)
        return -1;
    // A short write counts as failure, just as a refused one does.
    return m_transport->WriteWhole(parts, count) == total ? total : -1;
}

qint64 CMyClientSocket::SendFrames(const QByteArray& frames)
{
    if (!m_connected || !m_transport)
        return -1;
    if (m_transport->Write(frames) != frames.size())
        return -1;
    return frames.size();
}

void CMyClientSocket::OnError(int code)
{
    theLog.Log(kReceiveFunction, __LINE__, 3, "ErrorCode: [%d]", code);
}

void CMyClientSocket::OnClose()
{
    // Fires at most once per connection. CloseConnection clears m_connected first, so a close this
    // side started fires nothing here.
    if (!m_connected)
        return;
    m_connected = false;
    m_session->FireDisconnection();
}

void CMyClientSocket::CloseConnection()
{
    if (!m_connected || !m_transport)
        return;
    // Cleared before Close, so if the transport reports the close back through OnClose, the guard
    // there fires no disconnection.
    m_connected = false;
    m_buffer.clear();
    m_transport->Close();
}

bool CMyClientSocket::OnReceive(const QByteArray& bytes)
{
    if (!m_connected)
        return false;
    // Only a frame cut by the previous read is put together in a buffer of
    // its own; every whole frame is handled where it lies in the bytes read,
    // so a large transfer is not copied again. The kept bytes are taken out
    // first: a callback may close or replace this connection, or end the
    // session, and must not find them still there.
    QByteArray kept;
    kept.swap(m_buffer);
    // Taken before any callback runs, so Handle can tell afterwards whether the object or this
    // connection ended.
    const std::weak_ptr<char> life = m_life;
    const quint64 generation = m_generation;

    qsizetype pos = 0;
    if (!kept.isEmpty()) {
        // Appends only as many bytes as bring kept up to wanted. For example, with 3 bytes kept
        // and a 4-byte header wanted, it takes 1. Then, for a length field of 10, it takes 12 more
        // to reach 16.
        const auto take = [&](qsizetype wanted) {
            const qsizetype n = std::min(wanted - kept.size(), bytes.size() - pos);
            if (n > 0) {
                kept.append(bytes.constData() + pos, n);
                pos += n;
            }
            return kept.size() >= wanted;
        };
        // A take falls short only when the bytes ran out, so everything read is now in kept and
        // goes back to wait for the next read.
        if (!take(kHeaderBytes) || !take(qsizetype(ReadU16(kept.constData() + 2)) + kFrameOverhead)) {
            m_buffer.swap(kept);
            return true;
        }
        if (!Handle(kept.constData(), int(kept.size()), life, generation))
            return false;
    }
    // The header is needed to learn the frame length. A frame not yet whole ends the loop and is
    // kept below.
    while (bytes.size() - pos >= kHeaderBytes) {
        const char* frame = bytes.constData() + pos;
        const qsizetype length = qsizetype(ReadU16(frame + 2)) + kFrameOverhead;
        if (bytes.size() - pos < length)
            break;
        // Nothing is kept on this path: the object or connection may be gone.
        if (!Handle(frame, int(length), life, generation))
            return false;
        pos += length;
    }
    // A copy of its own: the bytes may lie in the reader's buffer.
    if (pos < bytes.size())
        m_buffer = QByteArray(bytes.constData() + pos, bytes.size() - pos);
    return true;
}

bool CMyClientSocket::Handle(const char* frame, int length, const std::weak_ptr<char>& life, quint64 generation)
{
    const Outcome outcome = MessageHandling(frame, length);
    // The short-circuit order matters: m_generation is read only after life shows the object still
    // exists.
    if (outcome == Outcome::Gone || life.expired() || generation != m_generation)
        return false;
    if (outcome == Outcome::Failed) {
        // The callback may delete the object or attach a new connection, so both are checked again
        // before the transport is closed.
        if (m_connected) {
            m_session->FireDisconnection();
            if (life.expired() || generation != m_generation)
                return false;
            CloseConnection();
        }
        return false;
    }
    // A message that closed the connection, such as REBUFF_MSG or SYNC_ALLOW with status 0, stops
    // the loop here.
    return m_connected;
}

CMyClientSocket::Outcome CMyClientSocket::MessageHandling(const char* frame, int length)
{
    // length came from the length field plus 6, so n is the payload length.
    const int n = length - kFrameOverhead;
    if (uint8_t(frame[0]) != kStart) {
        theLog.Log(kHandlingFunction, __LINE__, 3, "미정의 해더 [%02X][%02X]", uint8_t(frame[0]), uint8_t(frame[1]));
        return Outcome::Failed;
    }
    if (uint8_t(frame[length - 1]) != kEnd) {
        theLog.Log(kHandlingFunction, __LINE__, 3, "미정의 테일 [%02X][%02X]", uint8_t(frame[length - 2]),
                   uint8_t(frame[length - 1]));
        return Outcome::Failed;
    }
    const uint8_t type = uint8_t(frame[1]);
    const char* payload = frame + kHeaderBytes;
    // Lengths come from the network: a frame too short for its own fields
    // would make the fields below read past it.
    if (n < MinimumPayload(type, payload, n)) {
        theLog.Log(kHandlingFunction, __LINE__, 3, "Malformed frame [%02X] Length [%d]", type, n);
        return Outcome::Failed;
    }

    switch (type) {
    case START_SESSION_REQ:
        return HandleStartSession(payload, n);
    case CONNECTION_INFO_MSG:
        return HandleConnectionInfo(payload);
    // The copy gives the callback NUL-terminated text, or null when the payload is empty. After
    // the callback, the connection is closed only if it is still the same one.
    case REBUFF_MSG: {
        const QByteArray text(payload, n);
        const std::weak_ptr<char> life = m_life;
        const quint64 generation = m_generation;
        m_session->FireRebuffMsg(n > 0 ? text.constData() : nullptr);
        if (life.expired())
            return Outcome::Gone;
        if (generation == m_generation)
            CloseConnection();
        return Outcome::Done;
    }
    case SYNC_ALLOW: {
        const uint8_t status = uint8_t(payload[0]);
        // A nonzero status leaves the connection open. Status 0 closes it before the callback, and
        // the text is copied from after the status byte.
        if (status != 0) {
            m_session->FireSyncAllowMsg(status, nullptr);
            return Outcome::Done;
        }
        const QByteArray text(payload + 1, n - 1);
        CloseConnection();
        m_session->FireSyncAllowMsg(status, n - 1 > 0 ? text.constData() : nullptr);
        return Outcome::Done;
    }
    case SYNC_START:
        m_session->FireSyncStart();
        return Outcome::Done;
    case SEND_DB_FILE:
        // A refused chunk is treated as a failed frame, so Handle fires a disconnection and
        // closes.
        return m_session->WriteReceivedChunk(ReadU16(payload), payload + 2, n - 2) ? Outcome::Done
                                                                                   : Outcome::Failed;
    case SYNC_COMPLETE:
        m_session->FireSyncComplete();
        return Outcome::Done;
    case STATE_MSG:
        m_session->FirePartnerState(uint8_t(payload[0]));
        return Outcome::Done;
    case ALIVE_MSG:
        // A failed echo is reported with partner 0 and version 0xFFFF, and reading still goes on.
        if (SendFrame(ALIVE_MSG, QByteArray()) < 0)
            m_session->FireConnection(0, 0xFFFF, nullptr, nullptr);
        return Outcome::Done;
    // Unknown types are ignored and reading continues.
    default:
        return Outcome::Done;
    }
}

CMyClientSocket::Outcome CMyClientSocket::HandleStartSession(const char* payload, int length)
{
    Q_UNUSED(length);
    COleDateTime server;
    if (!ParseServerClock(payload, server)) {
        theLog.Log(kHandlingFunction, __LINE__, 3, "Malformed frame [%02X] Length [%d]", START_SESSION_REQ, length);
        return Outcome::Failed;
    }
    // COleDateTimeSpan counts days. If the server is 90 s ahead, the span is 90/86400 and this
    // rounds back to 90.
    const COleDateTimeSpan offset = server - CClock::Current().Now();
    m_clockOffsetSeconds = std::llround(offset.m_span * 86400.0);
    // Only the wire field is clamped to 32 bits; m_clockOffsetSeconds keeps the full value.
    const qint64 wire = std::clamp<qint64>(m_clockOffsetSeconds, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max());

    // The layout is kind 1 + version 2 + id 36 + user 16 + password 16 + offset 4 + zero 2 = 77
    // bytes. The stored buffers' last byte is not sent.
    QByteArray answer;
    answer.reserve(kLoginPayload);
    answer.append(char(m_clientKind));
    AppendU16(answer, m_clientVersion);
    answer.append(m_id, 36);
    answer.append(m_user, 16);
    answer.append(m_password, 16);
    AppendI32(answer, int32_t(wire));
    AppendU16(answer, 0);
    if (SendFrame(START_SESSION_RES, answer) < 0) {
        theLog.Log(kHandlingFunction, __LINE__, 3, "START_SESSION_REQ ErrorCode [%d]",
                   m_transport ? m_transport->ErrorCode() : -1);
        // Without a login answer the relay never goes on; the host would wait
        // for ever on an open connection.
        return Outcome::Failed;
    }
    return Outcome::Done;
}

CMyClientSocket::Outcome CMyClientSocket::HandleConnectionInfo(const char* payload)
{
    // When the partner byte is 0, the version and id keep the values of an earlier message, and
    // the span is 0.
    m_partner = uint8_t(payload[0]);
    qint64 spanSeconds = 0;
    if (m_partner != 0) {
        m_partnerVersion = ReadU16(payload + 1);
        std::memcpy(m_partnerId, payload + 3, 36);
        m_partnerId[36] = 0;
        // Own offset less the partner's. For example, 90 and 30 give a 60 s span.
        spanSeconds = m_clockOffsetSeconds - ReadI32(payload + 39);
    }
    const COleDateTimeSpan span(double(spanSeconds) / 86400.0);
    // A local copy: the callback may destroy the object that owns m_partnerId.
    char id[sizeof m_partnerId];
    std::memcpy(id, m_partnerId, sizeof id);
    m_session->FireConnection(m_partner, m_partnerVersion, id, &span);
    return Outcome::Done;
}
