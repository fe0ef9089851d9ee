#pragma once
// A loopback stand-in for the relay server, for tests that drive the relay
// client library. It listens on 127.0.0.1 (a free port) on a thread of its
// own, so the code under test keeps the test's thread and event loop.
//
//   testsupport::RelayDouble relay;                 // listening
//   ... the client connects to relay.Port() ...
//   ASSERT_TRUE(relay.WaitForConnections(1));
//   relay.SendStartSession(COleDateTime(2024, 1, 2, 3, 4, 5));
//   ASSERT_TRUE(relay.WaitForFrames(1));             // the login answer
//   EXPECT_TRUE(relay.Login().valid);
//   relay.SendConnectionInfo(1, 101, id, -30);
//   relay.SendFile(bytes);                           // chunks 1, 2, ..., 0
//   relay.Close();
//
// Script steps run in the order they are given, on the newest connection.
// The Wait functions spin the caller's event loop until the condition holds
// or the time runs out (false); their time-outs are generous, since they are
// only reached when a test fails.
//
// The frame code here is written from the protocol tables on its own, so
// that one mistake cannot hide in both ends.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/OleDateTime.h"

namespace testsupport {

struct RelayWireFrame
{
    uint8_t type = 0;
    QByteArray payload;
    uint8_t check = 0;
    bool checkOk = false;  // the check byte matches the bytes before it
    bool framingOk = false; // 0xF1 first, 0xF2 last
    QByteArray raw;        // the whole frame as received
};

// The START_SESSION_RES the double received last.
struct RelayLoginAnswer
{
    bool valid = false; // 77 bytes, trailing zero field
    uint8_t clientKind = 0;
    uint16_t clientVersion = 0;
    QByteArray id;       // 36 bytes
    QByteArray user;     // 16 bytes
    QByteArray password; // 16 bytes
    int32_t offsetSeconds = 0;
};

// The double's own encoder: 0xF1, type, N (LE), payload, check, 0xF2.
// checkOverride >= 0 writes that check byte instead of the right one.
QByteArray EncodeRelayFrame(uint8_t type, const QByteArray& payload, int checkOverride = -1);

class RelayDouble
{
public:
    RelayDouble();
    ~RelayDouble();
    RelayDouble(const RelayDouble&) = delete;
    RelayDouble& operator=(const RelayDouble&) = delete;

    uint16_t Port() const;

    // When set, the chunks of every file go straight to "file-<n>" there
    // (n from 1) as they arrive, and neither Files() nor Frames() keep their
    // bytes: for transfers of many megabytes.
    void SetFileFolder(const QString& folder);

    // ---- script steps (queued to the double's thread, in order)
    // START_SESSION_REQ with the 14 digits of clock.
    void SendStartSession(const COleDateTime& clock);
    // CONNECTION_INFO_MSG with a partner.
    void SendConnectionInfo(uint8_t partner, uint16_t version, const QByteArray& id36, int32_t seconds);
    // CONNECTION_INFO_MSG: no partner.
    void SendNoPartner();
    void SendAlive();
    void SendRebuff(const QByteArray& payload);
    void SendSyncAllow(uint8_t status, const QByteArray& text = QByteArray());
    void SendSyncStart();
    void SendSyncComplete();
    void SendState(uint8_t state);
    // SEND_DB_FILE chunks of at most 4088 bytes numbered 1, 2, ... and 0
    // last; a file of at most 4088 bytes is one chunk 0; an empty one sends
    // nothing.
    void SendFile(const QByteArray& data);
    // Any frame (checkOverride as in EncodeRelayFrame).
    void SendFrame(uint8_t type, const QByteArray& payload, int checkOverride = -1);
    // Raw bytes cut before each of the offsets in splits, with a pause of
    // pauseMs after each piece but the last.
    void SendRaw(const QByteArray& bytes, const QList<int>& splits = {}, int pauseMs = 0);
    // Closes the newest connection.
    void Close();

    // ---- what the double saw
    int ConnectionCount() const;
    QList<RelayWireFrame> Frames() const;
    int FrameCount() const;
    RelayLoginAnswer Login() const;
    QList<QByteArray> Files() const;
    // The newest connection saw the client close it.
    bool PeerClosed() const;

    // ---- waiting on the caller's thread
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000) const;
    bool WaitForConnections(int count, int timeoutMs = 60000) const;
    bool WaitForFrames(int count, int timeoutMs = 60000) const;
    bool WaitForFiles(int count, int timeoutMs = 60000) const;
    bool WaitForPeerClosed(int timeoutMs = 60000) const;
    // Every step given so far has run.
    bool WaitForSteps(int timeoutMs = 60000) const;

private:
    struct State;
    void Step(std::function<void(State&)> step);

    std::unique_ptr<State> m_state;
};

} // namespace testsupport
