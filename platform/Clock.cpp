#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

// Local time from the C library, which follows the system's time zone
// setting (TZ or /etc/localtime).
class CSystemClock final : public CClock
{
public:
    COleDateTime Now() const override
    {
        const std::time_t t = std::time(nullptr);
        struct tm local {};
        tzset();
        if (!localtime_r(&t, &local)) {
            COleDateTime failed;
            failed.SetStatus(COleDateTime::invalid);
            return failed;
        }
        // A leap second reads as the last second of its minute.
        return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, qMin(local.tm_sec, 59));
    }

    qint64 MonotonicMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

std::atomic<CClock*> g_installed {nullptr};

CClock& SystemClock()
{
    static CSystemClock clock;
    return clock;
}

} // namespace

CClock::~CClock()
{
    CClock* self = this;
    g_installed.compare_exchange_strong(self, nullptr);
}

CClock& CClock::Current()
{
    CClock* clock = g_installed.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock();
}

void CClock::Install(CClock* clock)
{
    g_installed.store(clock, std::memory_order_release);
}
