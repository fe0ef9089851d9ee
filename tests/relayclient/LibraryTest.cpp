// The real libQDRelayClientLibrary.so, loaded by absolute path the way the
// planner loads it, against the relay double.
#include "RelayTestKit.h"

#include "common/QDRegistry.h"
#include "support/RelayDouble.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace relaytest;
using testsupport::EncodeRelayFrame;
using testsupport::RelayDouble;

namespace {

// The same id, user and password go to every Init in this file; the Connection callback line is
// expected to begin with this id.
const char kLibraryId[QDRELAY_ID_BUFFER_SIZE] = "A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6";
const char kUser[QDRELAY_USER_BUFFER_SIZE] = "0123456789abcdef";
const char kPassword[QDRELAY_PASSWORD_BUFFER_SIZE] = "fedcba9876543210";

// The library's exports, resolved by name.
struct Relay
{
    // Loaded from the absolute build path. The export pointers stay null until Load resolves them,
    // so every test asserts Load before calling any of them.
    QLibrary library{QStringLiteral(QDRELAY_LIBRARY_PATH)};
    QDRelayInitFunc Init = nullptr;
    QDRelaySendAllowMsgFunc SendAllowMsg = nullptr;
    QDRelaySendSyncStartFunc SendSyncStart = nullptr;
    QDRelaySendFileFunc SendFile = nullptr;
    QDRelaySendSyncCompleteFunc SendSyncComplete = nullptr;
    QDRelaySendStateFunc SendState = nullptr;
    QDRelaySetReceiveFileFunc SetReceiveFile = nullptr;
    QDRelayDisconnectionFunc Disconnection = nullptr;
    QDRelayTerminateFunc Terminate = nullptr;
    QDRelayRegistRebuffMsgCallbackFunc RegistRebuffMsgCallback = nullptr;
    QDRelayRegistConnectionCallbackFunc RegistConnectionCallback = nullptr;
    QDRelayRegistSyncAllowMsgCallbackFunc RegistSyncAllowMsgCallback = nullptr;
    QDRelayRegistSyncStartCallbackFunc RegistSyncStartCallback = nullptr;
    QDRelayRegistReceivedFileCallbackFunc RegistReceivedFileCallback = nullptr;
    QDRelayRegistSyncCompleteCallbackFunc RegistSyncCompleteCallback = nullptr;
    QDRelayRegistPartnerStateCallbackFunc RegistPartnerStateCallback = nullptr;
    QDRelayRegistDisconnectionCallbackFunc RegistDisconnectionCallback = nullptr;

    // Returns false if the library does not load or if any of the seventeen exports fails to
    // resolve. The lambda still tries every remaining name after a miss, so missing counts all
    // absent exports.
    bool Load()
    {
        if (!library.load())
            return false;
        int missing = 0;
        auto get = [&](auto& fn, const char* name) {
            // The cast type is taken from the member itself, so each pointer gets its own typedef
            // from the header without naming it again.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library.resolve(name));
            missing += fn ? 0 : 1;
        };
        get(Init, "Init");
        get(SendAllowMsg, "SendAllowMsg");
        get(SendSyncStart, "SendSyncStart");
        get(SendFile, "SendFile");
        get(SendSyncComplete, "SendSyncComplete");
        get(SendState, "SendState");
        get(SetReceiveFile, "SetReceiveFile");
        get(Disconnection, "Disconnection");
        get(Terminate, "Terminate");
        get(RegistRebuffMsgCallback, "RegistRebuffMsgCallback");
        get(RegistConnectionCallback, "RegistConnectionCallback");
        get(RegistSyncAllowMsgCallback, "RegistSyncAllowMsgCallback");
        get(RegistSyncStartCallback, "RegistSyncStartCallback");
        get(RegistReceivedFileCallback, "RegistReceivedFileCallback");
        get(RegistSyncCompleteCallback, "RegistSyncCompleteCallback");
        get(RegistPartnerStateCallback, "RegistPartnerStateCallback");
        get(RegistDisconnectionCallback, "RegistDisconnectionCallback");
        return missing == 0;
    }

    // Registers the recorder's eight callbacks through the exports. The && chain stops at the
    // first registration that returns null, and the callbacks after it are left unregistered.
    bool RegisterAll()
    {
        return RegistRebuffMsgCallback(OnRebuff) && RegistConnectionCallback(OnConnection)
            && RegistSyncAllowMsgCallback(OnSyncAllow) && RegistSyncStartCallback(OnSyncStart)
            && RegistReceivedFileCallback(OnReceivedFile) && RegistSyncCompleteCallback(OnSyncComplete)
            && RegistPartnerStateCallback(OnPartnerState) && RegistDisconnectionCallback(OnDisconnection);
    }
};

class LibraryTest : public ::testing::Test
{
protected:
    // The recorder is shared by the whole process, so it is cleared first. The relay host setting
    // points Init at loopback, where the double listens.
    void SetUp() override
    {
        Reset();
        CQDRegistry registry;
        ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
        ASSERT_EQ(registry.SetString(QStringLiteral("RelayHost"), QStringLiteral("127.0.0.1")), ERROR_SUCCESS);
        ASSERT_TRUE(m_dir.isValid());
    }

    // Polls through the double's wait until the recorder holds at least count lines, and returns
    // false if the wait gives up first.
    bool WaitForEvents(const RelayDouble& relay, int count) const
    {
        return relay.WaitFor([count] { return Log().events.size() >= count; });
    }

    QTemporaryDir m_dir;
};

// Drives one session through the exports: receive file, login, connection info, an incoming file,
// two sends, calls refused from another thread, and Terminate followed by unload.
TEST_F(LibraryTest, ASessionThroughTheExports)
{
    RelayDouble relay;
    Relay r;
    ASSERT_TRUE(r.Load()) << r.library.errorString().toStdString();
    ASSERT_TRUE(r.RegisterAll());
    // A stale file at the receive path shows when the library replaces it.
    const QString receivePath = m_dir.path() + QStringLiteral("/Receive.db");
    {
        QFile old(receivePath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_EQ(r.SetReceiveFile(receivePath.toUtf8().constData()), 0);
    // Kind 1 and version 101 are the values SessionTest reads back from the login answer.
    ASSERT_EQ(r.Init(kLibraryId, kUser, kPassword, 1, 101, relay.Port()), 0);
    ASSERT_TRUE(relay.WaitForConnections(1));

    // The double's clock runs 90 seconds ahead. The login answer must report an offset of 90
    // within two seconds, which leaves room for the time spent between calls.
    const COleDateTime server = COleDateTime::GetCurrentTime() + COleDateTimeSpan(0, 0, 0, 90);
    relay.SendStartSession(server);
    ASSERT_TRUE(relay.WaitForFrames(1));
    EXPECT_TRUE(relay.Login().valid);
    EXPECT_NEAR(relay.Login().offsetSeconds, 90, 2);

    // The old receive file stays until the first chunk arrives.
    relay.SendConnectionInfo(1, 101, kLibraryId, -30);
    ASSERT_TRUE(WaitForEvents(relay, 1));
    EXPECT_TRUE(Log().events[0].startsWith(QStringLiteral("Connection(1,101,") + QLatin1String(kLibraryId)));
    QFile check(receivePath);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
    check.close();

    // A 100-byte incoming file replaces the old content entirely and logs ReceivedFile as the
    // second line.
    relay.SendFile(QByteArray(100, 'r'));
    ASSERT_TRUE(WaitForEvents(relay, 2));
    EXPECT_EQ(Log().events[1], QStringLiteral("ReceivedFile"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray(100, 'r'));

    // Each send returns the length of the frame it wrote. Three frames are then expected at the
    // double, with the login answer first.
    EXPECT_EQ(r.SendAllowMsg(1, nullptr), 7);
    EXPECT_EQ(r.SendSyncComplete(), 6);
    ASSERT_TRUE(relay.WaitForFrames(3));

    // Another thread is refused and changes nothing.
    int fromThread = 0;
    // Starts at a non-null value, so the check below proves the call returned null rather than
    // never ran.
    void* registered = reinterpret_cast<void*>(1);
    std::thread([&] {
        fromThread = r.SendState(1);
        registered = r.RegistSyncStartCallback(OnSyncStart);
    }).join();
    EXPECT_EQ(fromThread, -1);
    EXPECT_EQ(registered, nullptr);

    // After Terminate every export refuses: sends and a second Terminate return -1, registration
    // returns null, and Init cannot start a new session. The socket is closed and the library can
    // be unloaded.
    EXPECT_EQ(r.Terminate(), 0);
    EXPECT_EQ(r.SendState(1), -1);
    EXPECT_EQ(r.RegistSyncStartCallback(OnSyncStart), nullptr);
    EXPECT_EQ(r.Init(kLibraryId, kUser, kPassword, 1, 101, relay.Port()), -1);
    EXPECT_EQ(r.Terminate(), -1);
    EXPECT_TRUE(relay.WaitForPeerClosed());
    EXPECT_TRUE(r.library.unload());
}

// Every callback may end the session, after which the host unloads the
// library at once; nothing of it may run afterwards.
TEST_F(LibraryTest, TerminateFromInsideEachCallbackThenUnload)
{
    // Each case names the callback whose hook calls Terminate, together with what makes the double
    // fire that callback.
    struct Case
    {
        const char* callback;
        std::function<void(RelayDouble&)> trigger;
    };
    // Two more frames follow each trigger, of the kinds used in the SyncStart and PartnerState
    // cases. They would add log lines if the library kept reading after Terminate.
    const QByteArray tail = EncodeRelayFrame(0xB1, {}) + EncodeRelayFrame(0xB4, QByteArray(1, 2));
    const Case cases[] = {
        {"Rebuff", [&](RelayDouble& d) { d.SendRaw(EncodeRelayFrame(0x03, "\x03") + tail); }},
        {"Connection",
         [&](RelayDouble& d) {
             // A few bytes before the 36-character id and four zero bytes after it, sent raw
             // instead of through SendConnectionInfo.
             QByteArray info = QByteArray::fromHex("016500") + QByteArray(kLibraryId, 36) + QByteArray(4, 0);
             d.SendRaw(EncodeRelayFrame(0x02, info) + tail);
         }},
        {"SyncAllow", [&](RelayDouble& d) { d.SendRaw(EncodeRelayFrame(0xA2, "\x01") + tail); }},
        {"SyncStart", [&](RelayDouble& d) { d.SendRaw(EncodeRelayFrame(0xB1, {}) + tail); }},
        {"ReceivedFile",
         [&](RelayDouble& d) { d.SendRaw(EncodeRelayFrame(0xB2, QByteArray(2, 0) + "data") + tail); }},
        {"SyncComplete", [&](RelayDouble& d) { d.SendRaw(EncodeRelayFrame(0xB3, {}) + tail); }},
        {"PartnerState", [&](RelayDouble& d) { d.SendRaw(EncodeRelayFrame(0xB4, "\x01") + tail); }},
        {"Disconnection", [&](RelayDouble& d) { d.Close(); }},
    };
    // Every case gets a fresh recorder, double and library instance, so nothing carries over from
    // the previous Terminate.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callback);
        Reset();
        RelayDouble relay;
        // Held by pointer so it can be destroyed right after the unload, as the host would do.
        auto r = std::make_unique<Relay>();
        ASSERT_TRUE(r->Load());
        ASSERT_TRUE(r->RegisterAll());
        r->SetReceiveFile((m_dir.path() + QStringLiteral("/Receive.db")).toUtf8().constData());
        ASSERT_EQ(r->Init(kLibraryId, kUser, kPassword, 1, 101, relay.Port()), 0);
        ASSERT_TRUE(relay.WaitForConnections(1));

        // 1 is neither of Terminate's results, 0 or -1, so the wait below ends once the hook has
        // run.
        int terminated = 1;
        Log().hookName = QString::fromLatin1(c.callback);
        // The hook runs once, from inside the callback named by hookName.
        Log().hook = [&] { terminated = r->Terminate(); };
        c.trigger(relay);
        ASSERT_TRUE(relay.WaitFor([&] { return terminated != 1; }));
        EXPECT_EQ(terminated, 0);
        EXPECT_TRUE(r->library.unload());
        r.reset();
        // A predicate that is never true turns this into a short pause, giving stray callbacks
        // time to arrive.
        relay.WaitFor([] { return false; }, 200);
        // Only the line of the triggering callback may be logged; on failure the message shows
        // every line.
        EXPECT_EQ(Log().events.size(), 1) << Log().events.join(u' ').toStdString();
    }
}

} // namespace
