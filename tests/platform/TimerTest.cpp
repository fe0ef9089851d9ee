/*
 * These tests check timers on CMessageTarget objects, which run on whatever clock is installed.
 * Under a fake clock from CFakeClockScope, ticks come only during Advance, at exact due times and
 * in due order. The tests cover re-arming, the minimum interval, killing or re-arming from a
 * handler, destroyed targets and targets on worker threads. Real timers under the system clock and
 * the behaviour of CFakeClock are tested last. CTicker appends every tick to a log shared between
 * tickers, and each test reads its results from that log.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QTest>
#include <QThread>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FakeClock.h"
#include "platform/Ids.h"
#include "platform/MessageTarget.h"
#include "support/FakeClockScope.h"

namespace {

// The monotonic ms, wall time and thread are captured at the moment of the tick.
struct Tick
{
    std::string who;
    UINT id;
    qint64 ms;
    COleDateTime now;
    QThread* thread;
};

// Records every tick into a shared log, then runs the test's reaction.
class CTicker : public QObject, public CMessageTarget
{
public:
    // The log is held by reference, so it must outlive the ticker.
    CTicker(std::string name, std::vector<Tick>& log)
        : CMessageTarget(this)
        , m_name(std::move(name))
        , m_log(log)
    {
    }

    // This runs after the tick is logged, so a handler counting log entries includes its own tick.
    std::function<void(UINT)> onTick;

protected:
    void OnTimer(UINT id) override
    {
        m_log.push_back({m_name, id, CClock::Current().MonotonicMs(), CClock::Current().Now(),
                         QThread::currentThread()});
        if (onTick)
            onTick(id);
    }

private:
    std::string m_name;
    std::vector<Tick>& m_log;
};

std::vector<qint64> TimesOf(const std::vector<Tick>& log)
{
    std::vector<qint64> times;
    for (const Tick& tick : log)
        times.push_back(tick.ms);
    return times;
}

} // namespace

// With a 20 s interval and 60 s of Advance, ticks come at 20000 and 40000. The second tick's
// handler kills the timer, so there is none at 60000. Wall time moves with the monotonic clock:
// 14:05:09 + 20 s is 14:05:29.
TEST(Timer, RepeatsUntilKilled)
{
    testsupport::CFakeClockScope clock(COleDateTime(2025, 3, 7, 14, 5, 9));
    std::vector<Tick> log;
    CTicker alarm("frame", log);
    alarm.onTick = [&](UINT id) {
        if (log.size() == 2)
            alarm.KillTimer(id);
    };
    EXPECT_EQ(alarm.SetTimer(TIMER_ALARM_CHECK, 20000), UINT(TIMER_ALARM_CHECK));
    clock->Advance(60000);
    EXPECT_EQ(TimesOf(log), (std::vector<qint64> {20000, 40000}));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].id, UINT(TIMER_ALARM_CHECK));
    EXPECT_EQ(log[0].now, COleDateTime(2025, 3, 7, 14, 5, 29));
    EXPECT_EQ(log[1].now, COleDateTime(2025, 3, 7, 14, 5, 49));
    EXPECT_FALSE(alarm.HasTimer(TIMER_ALARM_CHECK));
    EXPECT_EQ(clock->Now(), COleDateTime(2025, 3, 7, 14, 6, 9));
    // Killing a timer that no longer runs returns FALSE.
    EXPECT_EQ(alarm.KillTimer(TIMER_ALARM_CHECK), FALSE);
}

// Several timers on several objects: ticks in due order, ties in the order
// the timers were (re-)armed.
TEST(Timer, DueOrderAcrossObjects)
{
    testsupport::CFakeClockScope clock;
    std::vector<Tick> log;
    CTicker a("a", log), b("b", log);
    // Due times: a1 at 300, 600 and 900. b2 and a3 both at 500 and 1000. At each tie, b2 comes
    // first because it was armed before a3.
    a.SetTimer(1, 300);
    b.SetTimer(2, 500);
    a.SetTimer(3, 500);
    clock->Advance(1000);
    std::vector<std::string> seen;
    for (const Tick& t : log)
        seen.push_back(t.who + std::to_string(t.id) + "@" + std::to_string(t.ms));
    EXPECT_EQ(seen, (std::vector<std::string> {"a1@300", "b2@500", "a3@500", "a1@600", "a1@900",
                                               "b2@1000", "a3@1000"}));
    // Advancing in small steps gives the same ticks.
    log.clear();
    // From 1000 to 2000, a1 ticks at 1200, 1500 and 1800, and b2 and a3 each at 1500 and 2000.
    // That is 7 ticks again.
    for (int i = 0; i < 10; ++i)
        clock->Advance(100);
    EXPECT_EQ(log.size(), 7u);
    EXPECT_EQ(clock->MonotonicMs(), 2000);
}

TEST(Timer, SettingARunningIdReArmsIt)
{
    testsupport::CFakeClockScope clock;
    std::vector<Tick> log;
    CTicker pane("pane", log);
    pane.SetTimer(7, 1000);
    clock->Advance(600);
    // Re-arming at 600 moves the due time from 1000 to 1600. Advancing to 2100 gives only that
    // tick, since the next is due at 2600.
    pane.SetTimer(7, 1000);
    clock->Advance(1500);
    EXPECT_EQ(TimesOf(log), (std::vector<qint64> {1600}));
    // A new interval counts from now.
    pane.SetTimer(7, 100);
    clock->Advance(250);
    EXPECT_EQ(TimesOf(log), (std::vector<qint64> {1600, 2200, 2300}));
    // Below 10 ms counts as 10 ms (and cannot spin Advance forever).
    log.clear();
    // An interval of 0 is raised to 10 ms, so 100 ms gives 10 ticks.
    pane.SetTimer(7, 0);
    clock->Advance(100);
    EXPECT_EQ(log.size(), 10u);
}

// A handler that kills its timer and arms it again with another interval, as
// the minute clock of the date strip does: first to the next minute, then
// every 60 s.
TEST(Timer, HandlerReArmsItself)
{
    testsupport::CFakeClockScope clock(COleDateTime(2025, 3, 7, 14, 5, 9));
    std::vector<Tick> log;
    CTicker strip("strip", log);
    strip.onTick = [&](UINT id) {
        strip.KillTimer(id);
        strip.SetTimer(id, 60000);
    };
    // 14:05:09 plus 51 s lands on 14:06:00. Each later tick then comes 60 s after the last, and
    // Advance stops at 14:08:09, after three ticks.
    strip.SetTimer(TIMER_TODAY_DATE_MINUTE, (60 - 9) * 1000);
    clock->Advance(3 * 60000);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].now, COleDateTime(2025, 3, 7, 14, 6, 0));
    EXPECT_EQ(log[1].now, COleDateTime(2025, 3, 7, 14, 7, 0));
    EXPECT_EQ(log[2].now, COleDateTime(2025, 3, 7, 14, 8, 0));
}

TEST(Timer, DestroyedObjectsStopTicking)
{
    testsupport::CFakeClockScope clock;
    std::vector<Tick> log;
    auto* first = new CTicker("first", log);
    auto* second = new CTicker("second", log);
    auto* gone = new CTicker("gone", log);
    first->SetTimer(1, 100);
    second->SetTimer(1, 100); // due at the same moment, after first
    // Deleted before it is due at 50, this timer never ticks.
    gone->SetTimer(1, 50);
    delete gone;
    // first's tick at 100 deletes second, whose tick at the same moment must then be skipped.
    first->onTick = [&](UINT) {
        delete second;
        second = nullptr;
    };
    clock->Advance(250);
    // first ticks at 100 and 200, and second never ticks.
    EXPECT_EQ(TimesOf(log), (std::vector<qint64> {100, 200}));
    for (const Tick& t : log)
        EXPECT_EQ(t.who, "first");
    first->onTick = nullptr;
    delete first;
    clock->Advance(1000);
    EXPECT_EQ(log.size(), 2u);
}

// A target living in a worker thread gets its ticks on that thread while
// Advance waits for each.
TEST(Timer, FakeTicksReachAWorkerThreadObject)
{
    testsupport::CFakeClockScope clock;
    std::vector<Tick> log;
    QThread worker;
    worker.start();
    auto* target = new CTicker("worker", log);
    target->moveToThread(&worker);
    // Timers are set on the object's own thread only.
    EXPECT_EQ(target->SetTimer(1, 100), 0u);
    UINT armed = 0;
    // Runs SetTimer on the worker thread and waits for it, so armed is set before the check.
    QMetaObject::invokeMethod(target, [&] { armed = target->SetTimer(1, 100); },
                              Qt::BlockingQueuedConnection);
    EXPECT_EQ(armed, 1u);
    // Advance delivers the ticks at 100, 200 and 300 on the worker thread.
    clock->Advance(300);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].ms, 300);
    EXPECT_EQ(log[0].thread, &worker);
    // The target is deleted on its own thread before that thread stops.
    QMetaObject::invokeMethod(target, [&] { delete target; }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
}

TEST(Timer, RealTimersUnderTheSystemClock)
{
    // The fake clock from the earlier tests must be gone, so these timers run in real time.
    ASSERT_EQ(dynamic_cast<CFakeClock*>(&CClock::Current()), nullptr);
    std::vector<Tick> log;
    CTicker ticker("real", log);
    ticker.SetTimer(TIMER_BUSY_ANIMATION, 10);
    EXPECT_TRUE(ticker.HasTimer(TIMER_BUSY_ANIMATION));
    // Waits up to 30 s for three real 10 ms ticks.
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.size() >= 3; }, 30000));
    EXPECT_EQ(ticker.KillTimer(TIMER_BUSY_ANIMATION), TRUE);
    const size_t ticks = log.size();
    // After KillTimer, pending events produce no further tick.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.size(), ticks);
    EXPECT_FALSE(ticker.HasTimer(TIMER_BUSY_ANIMATION));
    for (const Tick& t : log)
        EXPECT_EQ(t.id, UINT(TIMER_BUSY_ANIMATION));
}

TEST(Clock, FakeClockMovesOnlyWhenTold)
{
    CFakeClock clock(COleDateTime(2025, 3, 7, 14, 5, 9));
    EXPECT_EQ(clock.MonotonicMs(), 0);
    // 999 ms leave Now() at 14:05:09, and the next 1 ms reaches 14:05:10.
    clock.Advance(999);
    EXPECT_EQ(clock.Now(), COleDateTime(2025, 3, 7, 14, 5, 9));
    clock.Advance(1);
    EXPECT_EQ(clock.Now(), COleDateTime(2025, 3, 7, 14, 5, 10));
    // A negative step is ignored, so the monotonic clock stays at 1000.
    clock.Advance(-5000);
    EXPECT_EQ(clock.MonotonicMs(), 1000);
    // Setting the wall clock leaves the monotonic clock alone, and back again.
    clock.Set(COleDateTime(2025, 12, 31, 23, 59, 59));
    // 23:59:59 plus 1.5 s reads as 2026-01-01 00:00:00, while the monotonic clock moves from 1000
    // to 2500.
    clock.Advance(1500);
    EXPECT_EQ(clock.Now(), COleDateTime(2026, 1, 1, 0, 0, 0));
    EXPECT_EQ(clock.MonotonicMs(), 2500);
    clock.Set(COleDateTime(2025, 13, 1, 0, 0, 0)); // invalid: ignored
    EXPECT_EQ(clock.Now(), COleDateTime(2026, 1, 1, 0, 0, 0));

    CClock::Install(&clock);
    EXPECT_EQ(&CClock::Current(), &clock);
    {
        // When destroyed, the installed fake clock takes itself out. The current clock is then no
        // fake clock, not the one installed before it.
        CFakeClock shortLived;
        CClock::Install(&shortLived);
    } // uninstalls itself
    EXPECT_EQ(dynamic_cast<CFakeClock*>(&CClock::Current()), nullptr);
}

TEST(Clock, SystemClockIsLocalTimeToTheSecond)
{
    CClock::Install(nullptr);
    const COleDateTime now = CClock::Current().Now();
    ASSERT_EQ(now.GetStatus(), COleDateTime::valid);
    // System time comes in whole seconds, so normalizing it changes nothing.
    EXPECT_EQ(NormalizeToSeconds(now).m_dt, now.m_dt);
    const QDateTime local = QDateTime::currentDateTime();
    const COleDateTime expected(local.date().year(), local.date().month(), local.date().day(),
                                local.time().hour(), local.time().minute(), local.time().second());
    // Allows 2 s between Qt's local time and the clock's, since each is read at a slightly
    // different moment.
    EXPECT_LE(std::fabs((expected - now).GetTotalSeconds()), 2.0);
    const qint64 before = CClock::Current().MonotonicMs();
    EXPECT_GE(CClock::Current().MonotonicMs(), before);
}
