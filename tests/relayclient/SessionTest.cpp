// The session over real loopback sockets, against the relay double.
#include "RelayTestKit.h"

#include "common/QDRegistry.h"
#include "common/SystemUtil.h"
#include "relayclient/RelaySession.h"
#include "support/LogTail.h"
#include "support/RelayDouble.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

using namespace relaytest;
using testsupport::EncodeRelayFrame;
using testsupport::RelayDouble;

namespace {

// The same login values as the library test; the user and password fill 16 characters of their
// 17-byte arrays.
const char kSessionId[] = "A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6";
const char kSessionUser[17] = "0123456789abcdef";
const char kSessionPassword[17] = "fedcba9876543210";

// Writes the relay host setting that Init reads. An empty string turns the feature off, as the
// first test shows.
void SetRelayHost(const QString& host)
{
    CQDRegistry registry;
    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    ASSERT_EQ(registry.SetString(QStringLiteral("RelayHost"), host), ERROR_SUCCESS);
}

class SessionTest : public ::testing::Test
{
protected:
    // Each test gets a new session, with the recorder's callbacks set directly instead of through
    // the exports. Members are destroyed in reverse order, so the session goes before the relay
    // double.
    void SetUp() override
    {
        Reset();
        SetRelayHost(QStringLiteral("127.0.0.1"));
        ASSERT_TRUE(m_dir.isValid());
        m_session = std::make_unique<CRelaySession>();
        RegisterAll(*m_session);
    }

    // Kind 1, version 101 and the double's port, matching what the login assertions below expect.
    int Init() { return m_session->Init(kSessionId, kSessionUser, kSessionPassword, 1, 101, m_relay.Port()); }
    bool WaitForEvents(int count) const
    {
        return m_relay.WaitFor([count] { return Log().events.size() >= count; });
    }

    QTemporaryDir m_dir;
    RelayDouble m_relay;
    std::unique_ptr<CRelaySession> m_session;
};

// A second Init on a connected session returns 0 without reconnecting, and each kind of failed
// Init returns -1 with its own errno.
TEST_F(SessionTest, InitConnectsOnceAndReportsWhyItFailed)
{
    ASSERT_EQ(Init(), 0);
    EXPECT_EQ(Init(), 0);
    ASSERT_TRUE(m_relay.WaitForConnections(1));
    // A round trip after the second Init shows it made no new connection.
    m_relay.SendAlive();
    ASSERT_TRUE(m_relay.WaitForFrames(1));
    EXPECT_EQ(m_relay.ConnectionCount(), 1);

    // Nothing listening on the port.
    quint16 freePort = 0;
    {
        // Listening on port 0 gets a free port from the system. The server closes at the end of
        // the block, so a connect to that port is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        freePort = probe.serverPort();
    }
    // A separate session, so the failures leave the connected one alone.
    CRelaySession other;
    errno = 0;
    EXPECT_EQ(other.Init(kSessionId, kSessionUser, kSessionPassword, 1, 101, freePort), -1);
    EXPECT_EQ(errno, ECONNREFUSED);
    EXPECT_TRUE(GetLastErrorText().contains(QStringLiteral("Connection refused"))) << GetLastErrorText().toStdString();
    // A refused Init leaves no socket connected, and later sends fail with -1.
    EXPECT_FALSE(other.Socket().IsConnected());
    EXPECT_EQ(other.SendState(1), -1);

    // No relay host set: the feature is off.
    SetRelayHost(QString());
    // Captures log output from here on, so the message produced by the empty host can be checked.
    testsupport::LogTail tail;
    errno = 0;
    EXPECT_EQ(other.Init(kSessionId, kSessionUser, kSessionPassword, 1, 101, m_relay.Port()), -1);
    EXPECT_EQ(errno, EDESTADDRREQ);
    // In the Class::Function form of every other line.
    EXPECT_TRUE(tail.Text().contains(QRegularExpression(QStringLiteral("CRelaySession::Init\\(\\d+\\) - .*Relay host not configured"))))
        << tail.Text().toStdString();

    // Null login buffers are refused before anything is done.
    SetRelayHost(QStringLiteral("127.0.0.1"));
    // which picks the one null argument: 0 for the id, 1 for the user, 2 for the password.
    for (int which = 0; which < 3; ++which) {
        errno = 0;
        EXPECT_EQ(other.Init(which == 0 ? nullptr : kSessionId, which == 1 ? nullptr : kSessionUser,
                             which == 2 ? nullptr : kSessionPassword, 1, 101, m_relay.Port()),
                  -1);
        EXPECT_EQ(errno, EINVAL);
    }
    // None of the failed Inits reached the double, so the count stays at the first connection.
    EXPECT_EQ(m_relay.ConnectionCount(), 1);
}

TEST_F(SessionTest, LoginAndMessagesOverTheWire)
{
    ASSERT_EQ(Init(), 0);
    ASSERT_TRUE(m_relay.WaitForConnections(1));
    // The clock frame split after its fourth byte, with a pause; then three
    // frames in one write.
    const COleDateTime server = COleDateTime::GetCurrentTime() + COleDateTimeSpan(0, 0, 0, 90);
    const QByteArray clockFrame = EncodeRelayFrame(0x01, server.Format("%Y%m%d%H%M%S").toLatin1());
    m_relay.SendRaw(clockFrame, {4}, 50);
    ASSERT_TRUE(m_relay.WaitForFrames(1));
    // The login answer echoes the Init arguments and the clock offset; a margin of two seconds
    // around 90 allows for elapsed time.
    const testsupport::RelayLoginAnswer login = m_relay.Login();
    EXPECT_TRUE(login.valid);
    EXPECT_EQ(login.clientKind, 1);
    EXPECT_EQ(login.clientVersion, 101);
    EXPECT_EQ(login.id, QByteArray(kSessionId));
    EXPECT_EQ(login.user, QByteArray(kSessionUser));
    EXPECT_EQ(login.password, QByteArray(kSessionPassword));
    EXPECT_NEAR(login.offsetSeconds, 90, 2);

    // Three frames in one write must give three callbacks in wire order.
    m_relay.SendRaw(EncodeRelayFrame(0xB4, QByteArray(1, 1)) + EncodeRelayFrame(0xB1, {})
                    + EncodeRelayFrame(0xB3, {}));
    ASSERT_TRUE(WaitForEvents(3));
    EXPECT_EQ(Log().events, (QStringList{"PartnerState(1)", "SyncStart", "SyncComplete"}));

    // Each send returns the number of bytes written, 6 and 7 here, which match the two frames
    // checked below.
    EXPECT_EQ(m_session->SendSyncStart(), 6);
    EXPECT_EQ(m_session->SendState(1), 7);
    ASSERT_TRUE(m_relay.WaitForFrames(3));
    // Frame 0 is the login answer, so the two sends are frames 1 and 2.
    const auto frames = m_relay.Frames();
    EXPECT_EQ(frames[1].raw, Hex("F1 B1 00 00 40 F2"));
    EXPECT_EQ(frames[2].raw, Hex("F1 B4 01 00 01 45 F2"));
    EXPECT_EQ(m_relay.ConnectionCount(), 1);
}

TEST_F(SessionTest, FilesBothWays)
{
    // Set before Init so that incoming files land in the temporary directory.
    m_session->SetReceiveFile(m_dir.path() + QStringLiteral("/Receive.db"));
    ASSERT_EQ(Init(), 0);
    ASSERT_TRUE(m_relay.WaitForConnections(1));

    QList<QByteArray> sent;
    // The empty file still returns 0 but adds nothing to what the double collects, so it is left
    // out of sent.
    for (int size : {0, 4088, 4089, 10000}) {
        QByteArray data(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            data[i] = char(i * 7 + size);
        const QString path = m_dir.path() + QStringLiteral("/send-") + QString::number(size);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        f.close();
        EXPECT_EQ(m_session->SendFile(path), 0);
        if (size > 0)
            sent << data;
    }
    ASSERT_TRUE(m_relay.WaitForFiles(3));
    EXPECT_EQ(m_relay.Files(), sent);
    EXPECT_EQ(m_relay.FrameCount(), 1 + 2 + 3);

    // The larger file spans several of the reader's buffers, with frames cut
    // between them.
    for (int size : {10000, 3 << 20}) {
        SCOPED_TRACE(size);
        // 3 << 20 is 3 MiB, far larger than the 10000-byte round.
        QByteArray incoming(size, Qt::Uninitialized);
        for (int i = 0; i < incoming.size(); ++i)
            incoming[i] = char(i * 13 + (i >> 12));
        // Cleared for each round so that each file's two lines are compared on their own.
        Log().events.clear();
        m_relay.SendFile(incoming);
        ASSERT_TRUE(WaitForEvents(2));
        // Each incoming file logs PartnerState(10) before ReceivedFile.
        EXPECT_EQ(Log().events, (QStringList{"PartnerState(10)", "ReceivedFile"}));
        QFile received(m_dir.path() + QStringLiteral("/Receive.db"));
        ASSERT_TRUE(received.open(QIODevice::ReadOnly));
        // Compared with == inside EXPECT_TRUE so that a failure does not print megabytes of data.
        EXPECT_TRUE(received.readAll() == incoming);
    }
}

TEST_F(SessionTest, QueuedBytesLeaveBeforeTheSessionEnds)
{
    // More than the kernel takes at once: most of the file is still queued in
    // the socket when the host says goodbye.
    QByteArray data(8 * 1024 * 1024, Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i ^ (i >> 9));
    const QString path = m_dir.path() + QStringLiteral("/big");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    f.close();
    ASSERT_EQ(Init(), 0);
    ASSERT_TRUE(m_relay.WaitForConnections(1));
    // SendFile returns before the data is on the wire. Disconnection and destroying the session
    // must still let the queued bytes out ahead of the closing frame.
    EXPECT_EQ(m_session->SendFile(path), 0);
    EXPECT_EQ(m_session->Disconnection(), 0);
    m_session.reset();
    ASSERT_TRUE(m_relay.WaitForFiles(1));
    EXPECT_TRUE(m_relay.Files().first() == data);
    EXPECT_TRUE(m_relay.WaitForPeerClosed());
    // The last frame is the state frame Disconnection sends, and it arrives after all the file
    // data.
    EXPECT_EQ(m_relay.Frames().last().raw, Hex("F1 B4 01 00 03 47 F2"));
}

TEST_F(SessionTest, EndsOfTheConnection)
{
    // A bad frame: Disconnection, and the double sees the close.
    ASSERT_EQ(Init(), 0);
    ASSERT_TRUE(m_relay.WaitForConnections(1));
    // The partner-state bytes from the earlier test with only the first byte changed, which the
    // session treats as a bad frame.
    m_relay.SendRaw(Hex("00 B4 01 00 01 45 F2"));
    ASSERT_TRUE(WaitForEvents(1));
    EXPECT_EQ(Log().events, QStringList{"Disconnection"});
    EXPECT_TRUE(m_relay.WaitForPeerClosed());

    // The Disconnection export: state 3 leaves, then the close; no callback.
    Reset();
    ASSERT_EQ(Init(), 0);
    ASSERT_TRUE(m_relay.WaitForConnections(2));
    // No line is logged here. The check after the relay closes confirms this, since it expects
    // exactly one line.
    EXPECT_EQ(m_session->Disconnection(), 0);
    ASSERT_TRUE(m_relay.WaitForPeerClosed());
    ASSERT_TRUE(m_relay.WaitForFrames(1));
    EXPECT_EQ(m_relay.Frames().last().raw, Hex("F1 B4 01 00 03 47 F2"));

    // The relay closes: Disconnection once, later sends fail.
    ASSERT_EQ(Init(), 0);
    ASSERT_TRUE(m_relay.WaitForConnections(3));
    // Closing from the relay side must fire Disconnection exactly once.
    m_relay.Close();
    ASSERT_TRUE(WaitForEvents(1));
    // Give a second notice every chance to arrive.
    m_relay.SendAlive();
    // A predicate that is never true turns this into a pause before the lines are counted.
    m_relay.WaitFor([] { return false; }, 200);
    EXPECT_EQ(Log().events, QStringList{"Disconnection"});
    // Sends after the drop fail with -1.
    EXPECT_EQ(m_session->SendState(1), -1);
}

} // namespace
