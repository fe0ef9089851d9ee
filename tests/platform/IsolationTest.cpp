// Work run in a child process: its answer comes back whole; a crash, a
// loop, runaway memory or an answer past the limit end only the child and
// come back as a failure with a reason.
#include "platform/Isolation.h"
#include "support/ProcessState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

TEST(IsolationTest, TheAnswerComesBackWholeOrTheFailureSaysHowItEnded)
{
    const QByteArray big(3 << 20, 'x');
    struct Case
    {
        const char* name;
        std::function<QByteArray()> work;
        IsolationLimits limits;
        bool ok;
        QByteArray answer;
        const char* reason;
    } cases[] = {
        {"an answer larger than the pipe", [&] { return big; }, {}, true, big, ""},
        {"an empty answer", [] { return QByteArray(); }, {}, true, QByteArray(), ""},
        {"a crash", [] { std::raise(SIGSEGV); return QByteArray("never"); }, {}, false, QByteArray(), "signal"},
        {"a loop", [] { for (;;) { } return QByteArray(); }, {500, qint64(1) << 30, qint64(1) << 30}, false,
         QByteArray(), "too long"},
        {"runaway memory",
         [] {
             std::vector<QByteArray> held;
             for (;;)
                 held.emplace_back(16 << 20, 'm');
             return QByteArray();
         },
         {20000, qint64(256) << 20, qint64(1) << 30}, false, QByteArray(), "memory"},
        {"an answer past the limit", [&] { return big; }, {20000, qint64(1) << 30, 1 << 20}, false, QByteArray(),
         "too large"},
        {"a failed exit", [] { std::_Exit(5); return QByteArray(); }, {}, false, QByteArray(), "failed"},
        {"an exception", []() -> QByteArray { throw 1; }, {}, false, QByteArray(), "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray answer("stale");
        QString error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(RunIsolated(c.work, c.limits, answer, error), c.ok) << error.toStdString();
        // Each ends by its limit or its end: only a hang takes this long.
        EXPECT_LT(timer.elapsed(), 120000);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(error.contains(QLatin1StringView(c.reason))) << error.toStdString();
    }
}

TEST(IsolationTest, TheChildHoldsNothingOfTheParents)
{
    // A lock the parent holds (as the instance and data-folder locks are),
    // opened without close-on-exec: the child must not keep it, and what a
    // library prints in the child goes nowhere.
    QTemporaryDir dir;
    const QByteArray lockPath = QFile::encodeName(dir.path() + QStringLiteral("/held.lock"));
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const auto work = [held] {
        rlimit cpu{};
        ::getrlimit(RLIMIT_CPU, &cpu);
        return QByteArray::number(::fcntl(held, F_GETFD) != -1) + ' '
               + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/1")).toUtf8() + ' '
               + QFile::symLinkTarget(QStringLiteral("/proc/self/fd/2")).toUtf8() + ' '
               + QByteArray::number(qint64(cpu.rlim_cur));
    };
    QByteArray answer;
    QString error;
    ASSERT_TRUE(RunIsolated(work, {60000, qint64(1) << 30, qint64(1) << 30}, answer, error)) << error.toStdString();
    EXPECT_EQ(answer, QByteArray("0 /dev/null /dev/null 60"));
    ::close(held);
}

TEST(IsolationTest, AWaiterKeepsItsThreadAndCanStopTheChild)
{
    struct Case {
        const char* name;
        bool cancelAfterAWhile;
        bool ok;
        const char* reason;
    } cases[] = {
        {"waited for on another thread", false, true, ""},
        {"stopped while it runs", true, false, "stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> ticks{0};
        SetIsolationWaiter([&](const std::function<void()>& wait, const std::function<void()>& cancel) {
            std::atomic<bool> done{false};
            std::thread worker([&] {
                wait();
                done = true;
            });
            // This thread stays free while the child runs.
            while (!done) {
                ++ticks;
                if (c.cancelAfterAWhile && ticks == 20)
                    cancel();
                QThread::msleep(10);
            }
            worker.join();
        });
        const auto work = [&c] {
            if (c.cancelAfterAWhile)
                for (;;) {
                }
            QThread::msleep(400);
            return QByteArray("read");
        };
        QByteArray answer;
        QString error;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(RunIsolated(work, {20000, qint64(1) << 30, qint64(1) << 30}, answer, error), c.ok);
        // The reason tells a stop from the time limit; only a hang takes this long.
        EXPECT_LT(timer.elapsed(), 120000);
        EXPECT_TRUE(error.contains(QLatin1StringView(c.reason))) << error.toStdString();
        EXPECT_GE(ticks, 20);
        SetIsolationWaiter({});
    }
}

bool ProcessGone(pid_t pid)
{
    return !testsupport::ProcessRunning(pid);
}

TEST(IsolationTest, TheChildEndsWithThePlanner)
{
    // The planner (this program again, on its disabled case) reads through
    // a child that never ends; the planner is killed with SIGKILL.
    QTemporaryDir dir;
    const QString pidFile = dir.path() + QStringLiteral("/child.pid");
    QProcess planner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TRELLANE_ISOLATED_PID_FILE"), pidFile);
    planner.setProcessEnvironment(env);
    planner.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=IsolationTest.DISABLED_Planner"),
                   QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(planner.waitForStarted(60000));
    QElapsedTimer timer;
    timer.start();
    while (QFileInfo(pidFile).size() == 0 && timer.elapsed() < 60000)
        QThread::msleep(20);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(file.readAll().trimmed().toLongLong());
    ASSERT_GT(child, 0);
    ASSERT_FALSE(ProcessGone(child));

    ::kill(pid_t(planner.processId()), SIGKILL);
    ASSERT_TRUE(planner.waitForFinished(60000));
    // Nothing else ends the child: its own limit has no parent left to
    // enforce it, and a paused process spends no processor time.
    timer.restart();
    while (!ProcessGone(child) && timer.elapsed() < 60000)
        QThread::msleep(10);
    EXPECT_TRUE(ProcessGone(child));
    if (!ProcessGone(child))
        ::kill(child, SIGKILL);
}

// The planner of the case above.
TEST(IsolationTest, DISABLED_Planner)
{
    const QByteArray pidFile = qgetenv("TRELLANE_ISOLATED_PID_FILE");
    ASSERT_FALSE(pidFile.isEmpty());
    const auto work = [pidFile] {
        QFile out(QString::fromLocal8Bit(pidFile));
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray::number(qint64(::getpid())));
        out.close();
        for (;;)
            ::pause();
        return QByteArray();
    };
    QByteArray answer;
    QString error;
    RunIsolated(work, {60000, qint64(1) << 30, qint64(1) << 30}, answer, error);
}

} // namespace
