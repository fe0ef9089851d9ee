// Work run in a child process: its answer comes back whole; a crash, a
// loop, runaway memory or an answer past the limit end only the child and
// come back as a failure with a reason.
#include "platform/Isolation.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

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
        EXPECT_LT(timer.elapsed(), 15000);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(error.contains(QLatin1StringView(c.reason))) << error.toStdString();
    }
}

} // namespace
