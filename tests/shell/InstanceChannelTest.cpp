#include <QLocalSocket>
#include <QTest>
#include <QLockFile>
#include <QSignalSpy>
#include <QSysInfo>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/InstanceChannel.h"
#include "shell/ShellTestSupport.h"

using shelltest::CUserFolders;
using shelltest::WaitFor;

TEST(InstanceChannel, ParsesRequests)
{
    const auto enc = [](const char* text) { return CInstanceChannel::EncodeText(QString::fromLatin1(text)); };
    const struct {
        QByteArray payload;
        CInstanceChannel::Request expected;
    } cases[] = {
        {enc("SHOW"), CInstanceChannel::RequestShow},
        {enc("SHOWS"), CInstanceChannel::RequestNone},
        {enc("show"), CInstanceChannel::RequestNone},
        {enc("SHOW").left(7), CInstanceChannel::RequestNone},
        {enc("MAINAPP_CLOSE"), CInstanceChannel::RequestClose},
        {enc("MAINAPP_CLOSExyz"), CInstanceChannel::RequestClose},
        {enc("mainapp_close"), CInstanceChannel::RequestNone},
        {enc("MAINAPP_CLOS"), CInstanceChannel::RequestNone},
        {enc("MAINAPP_CLOSE") + QByteArray(1, 'x'), CInstanceChannel::RequestClose},
        {QByteArray("MAINAPP_CLOSE"), CInstanceChannel::RequestNone},
        {enc("MAINAPP_CLOSE") + QByteArray(244, 'x'), CInstanceChannel::RequestNone}, // 270 bytes
        {QByteArray(), CInstanceChannel::RequestNone},
        // A second start's show request with its launcher's activation token.
        {enc("SHOW 0763b554084fb1b1e0a301d1cf815d30"), CInstanceChannel::RequestShow},
        {enc("SHOW "), CInstanceChannel::RequestNone},
        {enc("SHOW a b"), CInstanceChannel::RequestNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CInstanceChannel::ParseRequest(c.payload), c.expected) << c.payload.toHex().toStdString();

    // The token goes on the wire where it fits and is a token's text; else
    // the plain request does.
    const struct {
        QString token, sent;
    } tokens[] = {
        {QStringLiteral("gnome-shell/Trellane/2148-5-host_TIME12345"), QStringLiteral("gnome-shell/Trellane/2148-5-host_TIME12345")},
        {QString(), QString()},
        {QStringLiteral("two words"), QString()},
        {QStringLiteral("토큰"), QString()},
        {QString(123, QLatin1Char('t')), QString(123, QLatin1Char('t'))},
        {QString(124, QLatin1Char('t')), QString()},
    };
    for (const auto& t : tokens) {
        const QByteArray payload = CInstanceChannel::ShowPayload(t.token);
        EXPECT_EQ(CInstanceChannel::ParseRequest(payload), CInstanceChannel::RequestShow) << t.token.toStdString();
        EXPECT_EQ(CInstanceChannel::ShowToken(payload), t.sent) << t.token.toStdString();
    }
}

TEST(InstanceChannel, OneLockHolderAndRequestsReachIt)
{
    CUserFolders folders;
    const QString folder = folders.ChannelFolder();
    CInstanceChannel first;
    ASSERT_TRUE(first.TryLock(folder));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    CInstanceChannel second;
    EXPECT_FALSE(second.TryLock(folder));
    EXPECT_FALSE(second.Listen());
    ASSERT_TRUE(first.Listen());

    QSignalSpy shows(&first, &CInstanceChannel::showRequested);
    QSignalSpy closes(&first, &CInstanceChannel::closeRequested);
    EXPECT_TRUE(CInstanceChannel::SendRequest(CInstanceChannel::ShowPayload("abc_TIME42"), folder, 30000));
    EXPECT_TRUE(CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("mainapp_close"), folder, 30000));
    EXPECT_TRUE(CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("MAINAPP_CLOSExyz"), folder, 30000));
    EXPECT_TRUE(WaitFor([&] { return shows.count() == 1 && closes.count() == 1; }, 30000));
    QTest::qWait(100);
    EXPECT_EQ(shows.count(), 1);
    EXPECT_EQ(closes.count(), 1);
    EXPECT_EQ(shows.value(0).value(0).toString(), QStringLiteral("abc_TIME42"));
}

TEST(InstanceChannel, NobodyListeningFailsAfterRetrying)
{
    CUserFolders folders;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("SHOW"), folders.ChannelFolder(), 400));
    EXPECT_GE(timer.elapsed(), 350);
    // It gives up: only a hang takes this long.
    EXPECT_LT(timer.elapsed(), 30000);
}

TEST(InstanceChannel, ForeignUidIsRefusedAndReported)
{
    CUserFolders folders;
    folders.Apply();
    CInstanceChannel server(getuid() + 1);
    ASSERT_TRUE(server.TryLock(folders.ChannelFolder()));
    ASSERT_TRUE(server.Listen());
    QSignalSpy closes(&server, &CInstanceChannel::closeRequested);
    QSignalSpy refused(&server, &CInstanceChannel::peerRefused);
    CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("MAINAPP_CLOSE"), folders.ChannelFolder(), 30000);
    EXPECT_TRUE(WaitFor([&] { return refused.count() == 1; }, 30000));
    EXPECT_EQ(refused.value(0).value(0).toUInt(), static_cast<uint>(getuid()));
    QTest::qWait(100);
    EXPECT_EQ(closes.count(), 0);
}

TEST(InstanceChannel, SilentClientIsDroppedAndItsBytesCount)
{
    CUserFolders folders;
    CInstanceChannel server;
    ASSERT_TRUE(server.TryLock(folders.ChannelFolder()));
    ASSERT_TRUE(server.Listen());
    QSignalSpy shows(&server, &CInstanceChannel::showRequested);

    // Writes "SHOW" and stays connected: the request ends after 500 ms.
    QLocalSocket client;
    client.connectToServer(server.SocketPath());
    ASSERT_TRUE(client.waitForConnected(30000));
    client.write(CInstanceChannel::EncodeText("SHOW"));
    client.flush();
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(WaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 30000));
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_EQ(shows.count(), 1);

    // An oversized payload is dropped at once and asks nothing.
    QLocalSocket big;
    big.connectToServer(server.SocketPath());
    ASSERT_TRUE(big.waitForConnected(30000));
    big.write(CInstanceChannel::EncodeText("SHOW") + QByteArray(300, 'x'));
    big.flush();
    EXPECT_TRUE(WaitFor([&] { return big.state() == QLocalSocket::UnconnectedState; }, 30000));
    EXPECT_EQ(shows.count(), 1);
}

TEST(InstanceChannel, StaleLockOfADeadProcessIsTakenOver)
{
    CUserFolders folders;
    const QString folder = folders.ChannelFolder();
    QDir().mkpath(folder);
    // The lock of a planner that crashed: its pid no longer runs.
    QProcess child;
    child.start("/bin/true");
    ASSERT_TRUE(child.waitForFinished(30000));
    const qint64 deadPid = child.processId() ? child.processId() : 4194000;
    QFile lock(folder + "planner.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n');
    lock.close();

    CInstanceChannel channel;
    EXPECT_TRUE(channel.TryLock(folder));
    EXPECT_TRUE(channel.Listen());
}

// A start hands its request over to the planner that holds the lock, or
// learns why it cannot and waits: the planner takes it (also once it answers
// again after a stop, and an older planner that reads requests without
// answering), it is closing (the start goes on once it has ended), or its
// channel is gone (the same). Nothing is learnt as silence before the
// planner had a second to answer.
TEST(InstanceChannel, AStartLearnsWhetherTheRunningPlannerTakesItsRequest)
{
    using Peer = CInstanceChannel::Peer;
    enum Holder {
        Answering,
        Closing,
        StoppedThenAnswering,
        SocketRemoved,
        OlderPlanner,
        StoppedInItsClose,
        ForeignListener,
        DropsAsItEnds,
    };
    const struct {
        const char* name;
        Holder holder;
        Peer learnt; // told before the outcome (Unknown: nothing)
        Peer outcome;
    } rows[] = {
        {"a planner that answers", Answering, Peer::Unknown, Peer::Taken},
        {"a closing planner, which then ends", Closing, Peer::Closing, Peer::Ended},
        {"a planner whose loop is stopped, then runs again", StoppedThenAnswering, Peer::Silent, Peer::Taken},
        {"a planner whose channel's socket is gone, which then ends", SocketRemoved, Peer::Unreachable, Peer::Ended},
        {"an older planner, which reads without answering", OlderPlanner, Peer::Unknown, Peer::Taken},
        // Stopped once its close began: it cannot answer, its marker says.
        {"a planner stopped inside its close, which then ends", StoppedInItsClose, Peer::Closing, Peer::Ended},
        {"something else answering another byte in the channel's place", ForeignListener, Peer::Unreachable,
         Peer::Ended},
        // Its channel closes as it ends, dropping the waiting request
        // unanswered; its lock goes only a while later (a slow end under
        // load): no planner took the request.
        {"a planner that drops the request as it ends", DropsAsItEnds, Peer::Unreachable, Peer::Ended},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CUserFolders folders;
        const QString folder = folders.ChannelFolder();
        auto holder = std::make_unique<CInstanceChannel>();
        ASSERT_TRUE(holder->TryLock(folder));
        QSignalSpy shows(holder.get(), &CInstanceChannel::showRequested);
        std::thread older;
        std::atomic<bool> olderEnds{false};
        if (row.holder == OlderPlanner || row.holder == ForeignListener || row.holder == DropsAsItEnds) {
            // A listener of its own in the channel's place. An older planner
            // reads each request and drops the connection, as planners did
            // before they answered; a foreign one answers a byte of its
            // own; one that ends drops the first and closes its channel.
            const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(folder + "planner.sock");
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(::listen(server, 5), 0);
            const Holder kind = row.holder;
            older = std::thread([server, kind, &olderEnds, path] {
                while (!olderEnds.load()) {
                    const int client = ::accept(server, nullptr, nullptr);
                    if (client < 0) {
                        QThread::msleep(10);
                        continue;
                    }
                    if (kind == ForeignListener)
                        [[maybe_unused]] const auto sent = ::send(client, "X", 1, MSG_NOSIGNAL);
                    char bytes[64];
                    if (kind == OlderPlanner) {
                        QThread::msleep(50);
                        [[maybe_unused]] const auto got = ::recv(client, bytes, sizeof bytes, MSG_DONTWAIT);
                    }
                    ::close(client);
                    if (kind == DropsAsItEnds)
                        break;
                }
                ::close(server);
                ::unlink(path.constData());
            });
        } else {
            ASSERT_TRUE(holder->Listen());
        }
        if (row.holder == Closing || row.holder == StoppedInItsClose)
            holder->AnswerClosing();
        if (row.holder == SocketRemoved) {
            ASSERT_TRUE(QFile::remove(holder->SocketPath()));
        }

        CInstanceChannel start;
        std::atomic<bool> stop{false};
        std::mutex toldLock;
        QList<Peer> told;
        std::atomic<bool> handedOver{false};
        Peer outcome = Peer::Unknown;
        QElapsedTimer sinceStart;
        sinceStart.start();
        qint64 firstToldAfterMs = -1;
        std::thread starting([&] {
            outcome = start.HandOver(CInstanceChannel::ShowPayload("tok42"), stop,
                                     [&](Peer peer) {
                                         const std::lock_guard lock(toldLock);
                                         if (told.isEmpty())
                                             firstToldAfterMs = sinceStart.elapsed();
                                         told << peer;
                                     },
                                     folder);
            handedOver = true;
        });
        const auto toldNow = [&] {
            const std::lock_guard lock(toldLock);
            return told;
        };
        if (row.learnt != Peer::Unknown) {
            // A stopped holder's loop does not turn until that was learnt.
            const QDeadlineTimer deadline(30000);
            while (!toldNow().contains(row.learnt) && !deadline.hasExpired() && !handedOver) {
                if (row.holder != StoppedThenAnswering && row.holder != StoppedInItsClose)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(10);
            }
            EXPECT_EQ(toldNow(), QList<Peer>{row.learnt});
            if (row.learnt != Peer::Closing) {
                EXPECT_GE(firstToldAfterMs, CInstanceChannel::kAnswerWaitMs - 50);
            }
            // Then it answers again, or ends.
            if (row.outcome == Peer::Ended)
                holder.reset();
        }
        EXPECT_TRUE(WaitFor([&] { return handedOver.load(); }, 30000));
        if (!handedOver) {
            stop = true;
            holder.reset();
        }
        starting.join();
        olderEnds = true;
        if (older.joinable())
            older.join();
        EXPECT_EQ(outcome, row.outcome);
        if (row.learnt == Peer::Unknown) {
            EXPECT_TRUE(toldNow().isEmpty());
        }
        if (row.outcome == Peer::Taken && row.holder != OlderPlanner) {
            EXPECT_TRUE(WaitFor([&] { return shows.count() == 1; }, 30000));
            EXPECT_EQ(shows.value(0).value(0).toString(), QStringLiteral("tok42"));
        }
        // The start that took over holds the lock.
        EXPECT_EQ(start.Listen(), row.outcome == Peer::Ended);
    }
}
