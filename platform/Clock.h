#pragma once
// Where "now" comes from. Everything that reads the time of day or runs timers
// by id (platform/MessageTarget.h) asks the installed clock, so tests can put
// in a CFakeClock (platform/FakeClock.h) and move time themselves.
#include <QtGlobal>

#include "platform/OleDateTime.h"

class CClock
{
public:
    CClock() = default;
    CClock(const CClock&) = delete;
    CClock& operator=(const CClock&) = delete;
    // A clock that is destroyed while installed uninstalls itself.
    virtual ~CClock();

    // Local wall-clock time to the whole second.
    virtual COleDateTime Now() const = 0;
    // Milliseconds on a clock that never goes back; only differences count.
    virtual qint64 MonotonicMs() const = 0;

    // The installed clock; the system clock unless another was installed.
    // Safe to call from any thread.
    static CClock& Current();
    // Installs a clock the caller keeps alive; nullptr restores the system
    // clock.
    static void Install(CClock* clock);

    // Whether the wall clock of the system's time zone ever shows t (to the
    // second): false for the minutes that a change to daylight saving time
    // skips.
    static bool IsLocalTime(const COleDateTime& t);
};
