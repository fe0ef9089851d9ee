/*
 * A test clock whose time moves only through Set and Advance, and which keeps its own list of
 * timers instead of using Qt timers. CMessageTarget arms and checks timers through Arm and
 * IsArmed, and drops them through the static methods that search every live clock. Advance walks
 * the list and calls each target's OnTimer.
 */
#include "platform/FakeClock.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>

#include "platform/FloorDiv.h"
#include "platform/MessageTarget.h"

namespace {

// Every fake clock alive, so that a target's timers can be dropped without
// knowing which clock armed them. Lock order: this list, then a clock.
std::mutex g_clocksMutex;
// Each clock adds itself here in its constructor and removes itself in its destructor, both under
// g_clocksMutex.
std::vector<CFakeClock*> g_clocks;

} // namespace

CFakeClock::CFakeClock(const COleDateTime& start)
    : m_wallBase(NormalizeToSeconds(start))
{
    std::lock_guard lock(g_clocksMutex);
    g_clocks.push_back(this);
}

CFakeClock::~CFakeClock()
{
    // The clock uninstalls itself first, so CClock::Current never points at a destroyed clock.
    if (&CClock::Current() == this)
        CClock::Install(nullptr);
    std::lock_guard lock(g_clocksMutex);
    g_clocks.erase(std::remove(g_clocks.begin(), g_clocks.end(), this), g_clocks.end());
}

COleDateTime CFakeClock::Now() const
{
    std::lock_guard lock(m_mutex);
    // Counts whole seconds of monotonic time since the last Set. For example, a Set at 1500 ms
    // followed by an Advance to 4200 ms gives floor(2700 / 1000) = 2 seconds added to the base.
    const qint64 seconds = FloorDiv(m_nowMs - m_wallBaseMs, 1000);
    return NormalizeToSeconds(m_wallBase + COleDateTimeSpan(double(seconds) / 86400.0));
}

qint64 CFakeClock::MonotonicMs() const
{
    std::lock_guard lock(m_mutex);
    return m_nowMs;
}

void CFakeClock::Set(const COleDateTime& now)
{
    if (now.GetStatus() != COleDateTime::valid)
        return;
    std::lock_guard lock(m_mutex);
    m_wallBase = NormalizeToSeconds(now);
    // Ties the new wall time to this monotonic moment.
    m_wallBaseMs = m_nowMs;
}

void CFakeClock::Advance(qint64 ms)
{
    if (ms <= 0)
        return;
    qint64 end = 0;
    {
        std::lock_guard lock(m_mutex);
        end = m_nowMs + ms;
    }
    // The lock is released before each OnTimer, so a callback may arm or disarm timers. A timer
    // armed there that falls due before end still fires within this same Advance.
    for (;;) {
        CMessageTarget* target = nullptr;
        UINT id = 0;
        QPointer<QObject> host;
        {
            std::lock_guard lock(m_mutex);
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->due <= end
                    && (next == m_timers.end() || it->due < next->due
                        || (it->due == next->due && it->order < next->order)))
                    next = it;
            }
            if (next == m_timers.end())
                break;
            m_nowMs = next->due;
            // The timer is rescheduled before it fires. For example, a timer with interval 20000
            // armed at 0 and then Advance(60000) fires at 20000, 40000 and 60000, and is left due
            // at 80000.
            next->due += next->interval;
            next->order = m_nextOrder++;
            target = next->target;
            id = next->id;
            // The target cannot finish its destructor while this lock is
            // held (it drops its timers under it), so its host is safe to
            // take here.
            host = target->m_host;
        }
        if (!host)
            continue;
        if (host->thread() == QThread::currentThread()) {
            target->OnTimer(id);
        } else if (host->thread()->isRunning()) {
            // Advance blocks until the host thread has run the tick. The lambda checks again
            // because the timer may have been disarmed while the call waited in the queue.
            QMetaObject::invokeMethod(
                host.data(),
                [this, target, id] {
                    if (IsArmed(target, id))
                        target->OnTimer(id);
                },
                Qt::BlockingQueuedConnection);
        }
    }
    std::lock_guard lock(m_mutex);
    // Both clocks finish at end, even when the last tick came earlier.
    m_nowMs = end;
}

void CFakeClock::Arm(CMessageTarget* target, UINT id, qint64 interval)
{
    std::lock_guard lock(m_mutex);
    const qint64 due = m_nowMs + interval;
    for (Timer& timer : m_timers) {
        if (timer.target == target && timer.id == id) {
            timer.interval = interval;
            timer.due = due;
            // Re-arming takes a fresh order, so the timer ranks after others already armed for the
            // same due time.
            timer.order = m_nextOrder++;
            return;
        }
    }
    m_timers.push_back(Timer {target, id, interval, due, m_nextOrder++});
}

bool CFakeClock::IsArmed(const CMessageTarget* target, UINT id) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const Timer& timer) {
        return timer.target == target && timer.id == id;
    });
}

bool CFakeClock::DisarmEverywhere(const CMessageTarget* target, UINT id, bool all)
{
    bool removed = false;
    std::lock_guard clocksLock(g_clocksMutex);
    for (CFakeClock* clock : g_clocks) {
        std::lock_guard lock(clock->m_mutex);
        const auto gone = std::remove_if(clock->m_timers.begin(), clock->m_timers.end(),
                                         [&](const Timer& timer) {
                                             return timer.target == target && (all || timer.id == id);
                                         });
        removed = removed || gone != clock->m_timers.end();
        clock->m_timers.erase(gone, clock->m_timers.end());
    }
    return removed;
}

bool CFakeClock::IsArmedAnywhere(const CMessageTarget* target, UINT id)
{
    std::lock_guard clocksLock(g_clocksMutex);
    return std::any_of(g_clocks.begin(), g_clocks.end(),
                       [&](const CFakeClock* clock) { return clock->IsArmed(target, id); });
}
