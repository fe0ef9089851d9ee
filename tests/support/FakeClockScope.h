#pragma once
// A fake clock installed for the life of the object: tests move time with
// Advance instead of waiting. Make it before the objects under test arm
// their timers.
//
//   testsupport::CFakeClockScope clock(COleDateTime(2025, 3, 7, 14, 5, 9));
//   ...
//   clock->Advance(60000);
#include "platform/FakeClock.h"

namespace testsupport {

class CFakeClockScope
{
public:
    explicit CFakeClockScope(const COleDateTime& start = COleDateTime(2025, 1, 1, 9, 0, 0))
        : m_clock(start)
    {
        CClock::Install(&m_clock);
    }
    ~CFakeClockScope() { CClock::Install(nullptr); }
    CFakeClockScope(const CFakeClockScope&) = delete;
    CFakeClockScope& operator=(const CFakeClockScope&) = delete;

    CFakeClock& operator*() { return m_clock; }
    CFakeClock* operator->() { return &m_clock; }

private:
    CFakeClock m_clock;
};

} // namespace testsupport
