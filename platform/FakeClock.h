#pragma once
// A clock for tests: it stands still until the test moves it, and it drives
// the timers by id itself, so a test that advances it by a minute sees every
// tick of that minute at once, in order, without waiting.
//
//   CFakeClock clock(COleDateTime(2025, 3, 7, 14, 5, 9));
//   CClock::Install(&clock);          // before the code under test arms timers
//   widget.SetTimer(TIMER_ALARM_CHECK, 20000);
//   clock.Advance(60000);             // OnTimer at 20 s, 40 s and 60 s
//   CClock::Install(nullptr);
//
// Timers armed while a fake clock is installed stay with that clock and fire
// only from its Advance; timers armed under the system clock run on Qt's
// timers. A target in another thread gets its OnTimer in that thread while
// Advance waits.
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/WinTypes.h"

class CMessageTarget;

class CFakeClock : public CClock
{
public:
    // The wall clock starts at start, the monotonic clock at 0.
    explicit CFakeClock(const COleDateTime& start = COleDateTime(2025, 1, 1, 9, 0, 0));
    ~CFakeClock() override;

    COleDateTime Now() const override;
    qint64 MonotonicMs() const override;

    // Sets the wall clock (whole seconds; an invalid value is ignored). The
    // monotonic clock and the timers do not move.
    void Set(const COleDateTime& now);
    // Moves both clocks on by ms (a negative amount does nothing), firing every
    // timer that falls due on the way in due order; timers due at the same
    // moment fire in the order they were armed. During each OnTimer both
    // clocks read the tick's due time.
    void Advance(qint64 ms);

private:
    friend class CMessageTarget;

    struct Timer
    {
        CMessageTarget* target;
        UINT id;
        qint64 interval;
        qint64 due;
        quint64 order;
    };

    // Arms or re-arms (target, id) to fall due interval ms from now.
    void Arm(CMessageTarget* target, UINT id, qint64 interval);
    // Across every fake clock alive, so a target need not remember which
    // clock armed a timer. Disarm with id 0 and all set drops every timer of
    // the target.
    static bool DisarmEverywhere(const CMessageTarget* target, UINT id, bool all = false);
    static bool IsArmedAnywhere(const CMessageTarget* target, UINT id);

    bool IsArmed(const CMessageTarget* target, UINT id) const;

    mutable std::mutex m_mutex;
    COleDateTime m_wallBase;
    qint64 m_wallBaseMs = 0;
    qint64 m_nowMs = 0;
    quint64 m_nextOrder = 0;
    std::vector<Timer> m_timers;
};
