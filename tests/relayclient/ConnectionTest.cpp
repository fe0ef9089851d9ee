// The connection and the session driven byte by byte through a recording
// transport, with the clock standing still.
#include "RelayTestKit.h"

#include "relayclient/RelaySession.h"
#include "support/FakeClockScope.h"
#include "support/LogTail.h"
#include "support/RelayDouble.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace relaytest;
using testsupport::EncodeRelayFrame;

namespace {

// A 36-character id sent in the login answer and reported back in the partner events.
const char kId[] = "A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6";

// count consecutive byte values starting at from; Bytes(0x10, 3) gives 10 11 12.
QByteArray Bytes(int from, int count)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b.append(char(from + i));
    return b;
}

// A byte pattern that does not repeat from chunk to chunk, so a chunk written out of order or
// twice changes the file; i = 0 gives 00, i = 1 gives 83.
QByteArray Pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + i / 7) & 0xFF);
    return b;
}

// A file chunk frame (type 0xB2): a little-endian 16-bit sequence, then the data, so sequence 2
// starts 02 00; the tests end every file with sequence 0.
QByteArray Chunk(uint16_t sequence, const QByteArray& data)
{
    QByteArray p;
    p.append(char(sequence & 0xFF));
    p.append(char(sequence >> 8));
    return EncodeRelayFrame(0xB2, p + data);
}

// Each case gets a fresh transport, a private folder for Receive.db and a session with the largest
// file limits; looped tests call SetUp again to start each case clean.
class ConnectionTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        Reset();
        m_transport = RecordingTransport();
        ASSERT_TRUE(m_dir.isValid());
        MakeSession(relayframe::kMaxFileBytes, relayframe::kMaxFileBytes);
    }

    void MakeSession(qint64 receiveLimit, qint64 sendLimit)
    {
        // Replacing m_session destroys the earlier session, so a test can call MakeSession again
        // to change the limits.
        m_session = std::make_unique<CRelaySession>(receiveLimit, sendLimit);
        RegisterAll(*m_session);
        // The two 17-byte buffers go out as 16 bytes each in the login answer; 1 and 101 appear
        // there as 01 and 65 00.
        m_session->Socket().SetLogin(kId, Bytes(0x00, 17).constData(), Bytes(0x10, 17).constData(), 1, 101);
        // Once attached, every frame the session writes lands in m_transport.written.
        m_session->Socket().Attach(&m_transport);
        m_session->SetReceiveFile(ReceivePath());
    }

    QString ReceivePath() const { return m_dir.path() + QStringLiteral("/Receive.db"); }
    // Bytes fed here reach the socket as if the transport had received them.
    void Feed(const QByteArray& bytes) { m_session->Socket().OnReceive(bytes); }
    bool Connected() { return m_session->Socket().IsConnected(); }
    // Some notices are posted to the event loop rather than called at once, so they show in Log()
    // only after this runs.
    void RunPosted() { QCoreApplication::processEvents(); }

    QTemporaryDir m_dir;
    RecordingTransport m_transport;
    std::unique_ptr<CRelaySession> m_session;
};

TEST_F(ConnectionTest, LoginAnswerCarriesTheFieldsAndTheClockOffset)
{
    testsupport::CFakeClockScope clock(COleDateTime(2024, 1, 2, 3, 4, 5));
    // The clock frame carries YYYYMMDDhhmmss; 03:05:35 against the fake 03:04:05 is 90 seconds
    // ahead.
    Feed(EncodeRelayFrame(0x01, "20240102030535")); // local + 90 s
    const QByteArray& out = m_transport.written;
    // 83 bytes: start, type and 16-bit length (4D 00 = 77), 77 payload bytes, a check byte and F2.
    ASSERT_EQ(out.size(), 83);
    EXPECT_EQ(out.left(8), Hex("F1 A1 4D 00 01 65 00 41"));
    EXPECT_EQ(out.right(8), Hex("5A 00 00 00 00 00 23 F2"));
    // The payload holds 01, 65 00, the id at payload offset 3, the two 16-byte keys at 39 and 55,
    // and the offset at 71, so 90 s reads 5A 00 00 00, followed by two zero bytes.
    EXPECT_EQ(out.mid(4 + 3, 36), QByteArray(kId));
    EXPECT_EQ(out.mid(4 + 39, 16), Bytes(0x00, 16));
    EXPECT_EQ(out.mid(4 + 55, 16), Bytes(0x10, 16));

    // A clock behind the local one gives a negative offset.
    m_transport.written.clear();
    Feed(EncodeRelayFrame(0x01, "20240102030305"));
    // 03:03:05 is 60 seconds behind: -60 as little-endian 32 bits is C4 FF FF FF.
    EXPECT_EQ(m_transport.written.mid(4 + 71, 4), Hex("C4 FF FF FF"));
    // Answering the login raises no callback.
    EXPECT_TRUE(Log().events.isEmpty());
}

TEST_F(ConnectionTest, FramesSentByTheExports)
{
    struct Case
    {
        const char* name;
        std::function<int(CRelaySession&)> send;
        const char* frame;
    };
    // Each frame is F1, the type, a little-endian length, the payload, a check byte and F2; every
    // send returns the byte count written.
    const Case cases[] = {
        {"SyncStart", [](CRelaySession& s) { return s.SendSyncStart(); }, "F1 B1 00 00 40 F2"},
        {"SyncComplete", [](CRelaySession& s) { return s.SendSyncComplete(); }, "F1 B3 00 00 42 F2"},
        {"State 1", [](CRelaySession& s) { return s.SendState(1); }, "F1 B4 01 00 01 45 F2"},
        {"State keeps the low byte", [](CRelaySession& s) { return s.SendState(0x101); }, "F1 B4 01 00 01 45 F2"},
        {"Allow 1, no text", [](CRelaySession& s) { return s.SendAllowMsg(1, nullptr); }, "F1 A2 01 00 01 53 F2"},
        {"Allow 0 with text", [](CRelaySession& s) { return s.SendAllowMsg(0, "ab"); }, "F1 A2 03 00 00 61 62 53 F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_transport.written.clear();
        const QByteArray expected = Hex(c.frame);
        EXPECT_EQ(c.send(*m_session), expected.size());
        EXPECT_EQ(m_transport.written, expected);
    }
    // A text that does not fit the 16-bit length is refused, not wrapped.
    m_transport.written.clear();
    // 70000 payload bytes do not fit the 16-bit length.
    EXPECT_EQ(m_session->SendAllowMsg(0, QByteArray(70000, 'x').constData()), -1);
    EXPECT_TRUE(m_transport.written.isEmpty());
}

TEST_F(ConnectionTest, DisconnectionSendsStateThreeAndClosesQuietly)
{
    // State 3 is sent before the close; afterwards sends fail with -1, and nothing is posted to
    // the event loop.
    EXPECT_EQ(m_session->Disconnection(), 0);
    EXPECT_EQ(m_transport.written, Hex("F1 B4 01 00 03 47 F2"));
    EXPECT_EQ(m_transport.closes, 1);
    EXPECT_FALSE(Connected());
    EXPECT_EQ(m_session->SendState(1), -1);
    RunPosted();
    EXPECT_TRUE(Log().events.isEmpty());
}

TEST_F(ConnectionTest, KeepAliveIsAnsweredAndAFailedAnswerIsReported)
{
    // A keep-alive frame is echoed back unchanged.
    Feed(Hex("F1 C1 00 00 30 F2"));
    EXPECT_EQ(m_transport.written, Hex("F1 C1 00 00 30 F2"));
    EXPECT_TRUE(Log().events.isEmpty());

    m_transport.failWrites = true;
    Feed(Hex("F1 C1 00 00 30 F2"));
    // A failed echo is reported as the Connection(0,65535,null,null) notice, but the socket stays
    // connected.
    EXPECT_EQ(Log().events, QStringList{QStringLiteral("Connection(0,65535,null,null)")});
    EXPECT_TRUE(Connected());
}

TEST_F(ConnectionTest, FramesAreCutWhereverTheBytesBreak)
{
    testsupport::CFakeClockScope clock(COleDateTime(2024, 1, 2, 3, 4, 5));
    // Length 0E is the 14 digits of the clock text; the hand-built frame must match the encoder.
    const QByteArray login = Hex("F1 01 0E 00") + "20240102030405" + Hex("7B F2");
    ASSERT_EQ(login, EncodeRelayFrame(0x01, "20240102030405"));
    // Byte by byte: one answer once the last byte is in.
    for (char c : login)
        Feed(QByteArray(1, c));
    EXPECT_EQ(m_transport.written.size(), 83);
    // A complete frame leaves no bytes kept.
    EXPECT_EQ(m_session->Socket().KeptBytes(), 0);

    // Three frames in one piece, handled in order; a wrong check byte is
    // accepted.
    Feed(EncodeRelayFrame(0xB4, QByteArray(1, 1)) + EncodeRelayFrame(0xB1, {}) + EncodeRelayFrame(0xB3, {})
         + EncodeRelayFrame(0xB4, QByteArray(1, 2), 0x00));
    EXPECT_EQ(Log().events, (QStringList{"PartnerState(1)", "SyncStart", "SyncComplete", "PartnerState(2)"}));
    EXPECT_TRUE(Connected());

    // An unknown type, and a login answer coming back, are consumed and
    // ignored.
    Log().events.clear();
    m_transport.written.clear();
    // 0x77 is not a known type and 0xA1 is the login answer's own type; both are skipped whole and
    // the SyncStart after them is handled.
    Feed(EncodeRelayFrame(0x77, "zz") + EncodeRelayFrame(0xA1, QByteArray(77, 0)) + EncodeRelayFrame(0xB1, {}));
    EXPECT_EQ(Log().events, QStringList{"SyncStart"});
    EXPECT_TRUE(m_transport.written.isEmpty());

    // The largest frame waits whole in the buffer, and no more than it.
    const QByteArray big = EncodeRelayFrame(0x77, QByteArray(0xFFFF, 'q'));
    // A 0xFFFF payload makes a 65541-byte frame; all but its last byte, 65540, wait in the buffer.
    Feed(big.left(big.size() - 1));
    EXPECT_EQ(m_session->Socket().KeptBytes(), 65540);
    // The last byte completes the big frame, and only the three bytes of the next frame stay kept.
    Feed(big.right(1) + EncodeRelayFrame(0xB1, {}).left(3));
    EXPECT_EQ(m_session->Socket().KeptBytes(), 3);
}

TEST_F(ConnectionTest, MalformedFramesEndTheConnection)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* logged;
    };
    // A wrong start or end byte, a payload too short for its type (a chunk needs its 2-byte
    // sequence), or a clock text that is not 14 digits of a real date ends the connection.
    const Case cases[] = {
        {"first byte", Hex("00 B4 01 00 01 45 F2"), "미정의 해더 [00][B4]"},
        {"last byte", Hex("F1 B4 01 00 01 45 00"), "미정의 테일 [45][00]"},
        {"file chunk, N 0", Hex("F1 B2 00 00 43 F2"), "Malformed frame [B2] Length [0]"},
        {"file chunk, N 1", EncodeRelayFrame(0xB2, QByteArray(1, 1)), "Malformed frame [B2] Length [1]"},
        {"partner without fields", EncodeRelayFrame(0x02, Hex("01 65 00 41 42")), "Malformed frame [02] Length [5]"},
        {"connection info, N 0", EncodeRelayFrame(0x02, {}), "Malformed frame [02] Length [0]"},
        {"allow, N 0", EncodeRelayFrame(0xA2, {}), "Malformed frame [A2] Length [0]"},
        {"state, N 0", EncodeRelayFrame(0xB4, {}), "Malformed frame [B4] Length [0]"},
        {"clock, N 3", EncodeRelayFrame(0x01, "202"), "Malformed frame [01] Length [3]"},
        {"clock not digits", EncodeRelayFrame(0x01, "2024AB02030405"), "Malformed frame [01] Length [14]"},
        {"month 13", EncodeRelayFrame(0x01, "20241302030405"), "Malformed frame [01] Length [14]"},
        {"30 February", EncodeRelayFrame(0x01, "20240230030405"), "Malformed frame [01] Length [14]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        testsupport::LogTail tail;
        // A good frame behind the bad one is dropped with the rest.
        Feed(c.bytes + EncodeRelayFrame(0xB1, {}));
        EXPECT_EQ(Log().events, QStringList{"Disconnection"});
        EXPECT_FALSE(Connected());
        EXPECT_EQ(m_transport.closes, 1);
        EXPECT_TRUE(m_transport.written.isEmpty());
        EXPECT_TRUE(tail.Text().contains(QString::fromUtf8(c.logged))) << tail.Text().toStdString();
        // The buffer is emptied along with the connection.
        EXPECT_EQ(m_session->Socket().KeptBytes(), 0);
    }
}

TEST_F(ConnectionTest, AFailedLoginAnswerEndsTheConnection)
{
    testsupport::LogTail tail;
    m_transport.failWrites = true;
    // When the login answer cannot be written, the connection ends and the SyncStart frame behind
    // it is dropped.
    Feed(EncodeRelayFrame(0x01, "20240102030405") + EncodeRelayFrame(0xB1, {}));
    EXPECT_EQ(Log().events, QStringList{"Disconnection"});
    EXPECT_FALSE(Connected());
    EXPECT_EQ(m_transport.closes, 1);
    EXPECT_TRUE(tail.Text().contains(QStringLiteral("START_SESSION_REQ ErrorCode [7]")));
}

TEST_F(ConnectionTest, PartnerPresenceAndTheClockSpan)
{
    testsupport::CFakeClockScope clock(COleDateTime(2024, 1, 2, 3, 4, 5));
    // No partner before any partner was seen: version 0, an empty id.
    Feed(Hex("F1 02 01 00 00 72 F2"));
    Feed(EncodeRelayFrame(0x01, "20240102030535"));
    QByteArray info = Hex("01 65 00") + QByteArray(kId);
    info += Hex("E2 FF FF FF"); // -30 s
    // The partner's offset is -30 s, while the local one is +90 s after the clock frame; the span
    // reported is 90 - (-30) = 120.
    Feed(EncodeRelayFrame(0x02, info));
    // When the partner leaves, its 101 and id are kept and the span becomes 0.
    Feed(Hex("F1 02 01 00 00 72 F2"));
    const QString id = QString::fromLatin1(kId);
    EXPECT_EQ(Log().events, (QStringList{QStringLiteral("Connection(0,0,") + QString(36, QChar(0)) + ",0)",
                                         "Connection(1,101," + id + ",120)", "Connection(0,101," + id + ",0)"}));
    EXPECT_TRUE(Connected());
}

TEST_F(ConnectionTest, RefusalAndAllowMessages)
{
    struct Case
    {
        const char* name;
        QByteArray frame;
        const char* event;
        bool staysConnected;
    };
    // A refusal or an allow of 0 closes without a Disconnection event; allow 1 keeps the
    // connection and ignores its text.
    const Case cases[] = {
        {"refusal 03", EncodeRelayFrame(0x03, Hex("03")), "Rebuff(03)", false},
        {"refusal, empty", EncodeRelayFrame(0x03, {}), "Rebuff(null)", false},
        {"allow 1 with text", EncodeRelayFrame(0xA2, "\x01xy"), "SyncAllow(1,null)", true},
        {"allow 0 with text", EncodeRelayFrame(0xA2, QByteArray("\0xy", 3)), "SyncAllow(0,xy)", false},
        {"allow 0 alone", EncodeRelayFrame(0xA2, QByteArray(1, 0)), "SyncAllow(0,null)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The trailing SyncStart is reported only when the connection survived the first frame.
        Feed(c.frame + EncodeRelayFrame(0xB1, {}));
        QStringList expected{QString::fromLatin1(c.event)};
        if (c.staysConnected)
            expected << "SyncStart";
        RunPosted();
        EXPECT_EQ(Log().events, expected); // never a Disconnection
        EXPECT_EQ(Connected(), c.staysConnected);
        EXPECT_EQ(m_transport.closes, c.staysConnected ? 0 : 1);
    }
}

TEST_F(ConnectionTest, ReceivedFilesAreWrittenPrivatelyAndReplaceTheOldOne)
{
    const QByteArray data = Pattern(10000);
    // The earlier copy is given mode 0644, so the 0600 check below shows the session sets the mode
    // itself.
    ASSERT_TRUE(QFile(ReceivePath()).open(QIODevice::WriteOnly));
    {
        QFile old(ReceivePath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    chmod(QFile::encodeName(ReceivePath()).constData(), 0644);

    // Chunks carry 4088 data bytes (N 4090); 10000 bytes make two full chunks and a final sequence
    // 0 with 1824.
    Feed(Chunk(1, data.left(4088)));
    // The first chunk of a multi-chunk file reports partner state 10; a one-chunk file below does
    // not.
    EXPECT_EQ(Log().events, QStringList{"PartnerState(10)"});
    Feed(Chunk(2, data.mid(4088, 4088)));
    Feed(Chunk(0, data.mid(8176)));
    EXPECT_EQ(Log().events, (QStringList{"PartnerState(10)", "ReceivedFile"}));
    QFile received(ReceivePath());
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), data);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(ReceivePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A one-chunk file: ReceivedFile only, the earlier copy replaced.
    Log().events.clear();
    Feed(Chunk(0, "hundred"));
    EXPECT_EQ(Log().events, QStringList{"ReceivedFile"});
    received.close();
    ASSERT_TRUE(received.open(QIODevice::ReadOnly));
    EXPECT_EQ(received.readAll(), QByteArray("hundred"));
}

TEST_F(ConnectionTest, AReceivedFileThatCannotBeWrittenEndsTheConnection)
{
    struct Case
    {
        const char* name;
        std::function<void(ConnectionTest&)> arrange;
        QList<QByteArray> chunks;
    };
    const QByteArray data = Pattern(12000);
    const Case cases[] = {
        {"past the limit",
         [](ConnectionTest& t) { t.MakeSession(10000, relayframe::kMaxFileBytes); },
         {Chunk(1, data.left(4088)), Chunk(2, data.mid(4088, 4088)), Chunk(0, data.mid(8176))}},
        {"a folder in the way", [](ConnectionTest& t) { QDir().mkpath(t.ReceivePath()); }, {Chunk(0, "x")}},
        {"no receive path", [](ConnectionTest& t) { t.m_session->SetReceiveFile(QString()); }, {Chunk(0, "x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The same folder serves every case, so leftovers of the previous case (the folder made in
        // the second) are removed first.
        QDir(ReceivePath()).removeRecursively();
        QFile::remove(ReceivePath());
        c.arrange(*this);
        for (const QByteArray& chunk : c.chunks)
            Feed(chunk);
        // Every case ends with Disconnection, no ReceivedFile, and no file at the receive path.
        EXPECT_EQ(Log().events.last(), QStringLiteral("Disconnection"));
        EXPECT_FALSE(Log().events.contains("ReceivedFile"));
        EXPECT_FALSE(Connected());
        EXPECT_FALSE(QFileInfo(ReceivePath()).isFile());
        QDir(ReceivePath()).removeRecursively();
    }
}

TEST_F(ConnectionTest, SentFilesAreCutIntoNumberedChunks)
{
    struct Case
    {
        int size;
        QList<int> sequences;
        QList<int> lengths; // N of each frame
    };
    // 4088 bytes fit one final chunk; one byte more needs a full chunk 1 and a final chunk of 1
    // byte (N 3); an empty file sends nothing.
    const Case cases[] = {
        {0, {}, {}},
        {4088, {0}, {4090}},
        {4089, {1, 0}, {4090, 3}},
        {10000, {1, 2, 0}, {4090, 4090, 1826}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        m_transport.written.clear();
        const QString path = m_dir.path() + QStringLiteral("/SendFile.db");
        const QByteArray data = Pattern(c.size);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
        f.close();
        EXPECT_EQ(m_session->SendFile(path), 0);

        QList<int> sequences, lengths;
        QByteArray copy;
        QByteArray out = m_transport.written;
        while (!out.isEmpty()) {
            // Each frame is read back: N from bytes 2 and 3, the sequence from bytes 4 and 5, N -
            // 2 data bytes from byte 6, and N + 6 bytes in all.
            const int n = uint8_t(out[2]) | (uint8_t(out[3]) << 8);
            ASSERT_EQ(uint8_t(out[1]), 0xB2);
            lengths << n;
            sequences << (uint8_t(out[4]) | (uint8_t(out[5]) << 8));
            copy += out.mid(6, n - 2);
            out.remove(0, n + 6);
        }
        EXPECT_EQ(sequences, c.sequences);
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(copy, data);
    }
}

TEST_F(ConnectionTest, SendFileFailures)
{
    const QString path = m_dir.path() + QStringLiteral("/SendFile.db");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Pattern(10001));
    f.close();

    // Over the size limit: refused before any frame leaves.
    MakeSession(relayframe::kMaxFileBytes, 10000);
    testsupport::LogTail tail;
    EXPECT_EQ(m_session->SendFile(path), -1);
    EXPECT_TRUE(m_transport.written.isEmpty());
    EXPECT_TRUE(tail.Text().contains(QStringLiteral("SendFile too large [10001]")));

    // Missing file: nothing sent, no callback.
    EXPECT_EQ(m_session->SendFile(m_dir.path() + QStringLiteral("/missing")), -1);
    // An empty path fails like a missing file.
    EXPECT_EQ(m_session->SendFile(QString()), -1);

    // A chunk that cannot be sent: -1 and, from the event loop, the
    // connection notice.
    MakeSession(relayframe::kMaxFileBytes, relayframe::kMaxFileBytes);
    m_transport.failWrites = true;
    // The failed write returns -1 at once, while its Connection notice only arrives through the
    // event loop.
    EXPECT_EQ(m_session->SendFile(path), -1);
    EXPECT_TRUE(Log().events.isEmpty());
    RunPosted();
    EXPECT_EQ(Log().events, QStringList{"Connection(0,65535,null,null)"});
}

TEST_F(ConnectionTest, ACallbackMayEndTheSessionMidStream)
{
    // Terminate inside a callback: the rest of the bytes are dropped, nothing
    // of the session is touched again.
    Log().hookName = QStringLiteral("PartnerState");
    // The hook destroys the session from inside the PartnerState callback.
    Log().hook = [this] { m_session.reset(); };
    Feed(EncodeRelayFrame(0xB4, QByteArray(1, 1)) + EncodeRelayFrame(0xB1, {}));
    // The SyncStart frame fed in the same piece is never handled.
    EXPECT_EQ(Log().events, QStringList{"PartnerState(1)"});
    EXPECT_EQ(m_session, nullptr);
}

} // namespace
