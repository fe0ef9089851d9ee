#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>

namespace {

// How often the time-zone setting is looked at again. tzset() stats
// /etc/localtime each time when TZ is unset, which would cost more than the
// rest of a bulk insert; a zone change shows within a minute instead.
constexpr qint64 kZoneRecheckMs = 60 * 1000;

qint64 SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Local time from the C library, which follows the system's time zone
// setting (TZ or /etc/localtime).
class CSystemClock final : public CClock
{
public:
    COleDateTime Now() const override
    {
        const std::time_t t = std::time(nullptr);
        struct tm local {};
        RefreshZone();
        if (!localtime_r(&t, &local)) {
            COleDateTime failed;
            failed.SetStatus(COleDateTime::invalid);
            return failed;
        }
        // A leap second reads as the last second of its minute.
        return COleDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, qMin(local.tm_sec, 59));
    }

    qint64 MonotonicMs() const override { return SteadyMs(); }

private:
    // localtime_r() itself never re-reads the zone: tzset() does, at most
    // once per interval (the first call always).
    static void RefreshZone()
    {
        const qint64 now = SteadyMs();
        qint64 last = m_lastZoneCheck.load(std::memory_order_relaxed);
        if (last != kNever && now - last < kZoneRecheckMs)
            return;
        if (m_lastZoneCheck.compare_exchange_strong(last, now, std::memory_order_relaxed))
            tzset();
    }

    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();
    static inline std::atomic<qint64> m_lastZoneCheck {kNever};
};

std::atomic<CClock*> g_installedClock {nullptr};

CClock& SystemClock()
{
    static CSystemClock clock;
    return clock;
}

} // namespace

CClock::~CClock()
{
    CClock* self = this;
    g_installedClock.compare_exchange_strong(self, nullptr);
}

CClock& CClock::Current()
{
    CClock* clock = g_installedClock.load(std::memory_order_acquire);
    return clock ? *clock : SystemClock();
}

void CClock::Install(CClock* clock)
{
    g_installedClock.store(clock, std::memory_order_release);
}

bool CClock::IsLocalTime(const COleDateTime& t)
{
    if (t.GetStatus() != COleDateTime::valid)
        return false;
    struct tm wanted {};
    wanted.tm_year = t.GetYear() - 1900;
    wanted.tm_mon = t.GetMonth() - 1;
    wanted.tm_mday = t.GetDay();
    wanted.tm_hour = t.GetHour();
    wanted.tm_min = t.GetMinute();
    wanted.tm_sec = t.GetSecond();
    wanted.tm_isdst = -1;
    struct tm probe = wanted;
    tzset();
    const std::time_t when = std::mktime(&probe);
    struct tm shown {};
    // A time the C library cannot place is taken as shown.
    if (when == std::time_t(-1) || !localtime_r(&when, &shown))
        return true;
    // mktime() moves a skipped time past the change: it reads back otherwise.
    return shown.tm_mday == wanted.tm_mday && shown.tm_hour == wanted.tm_hour && shown.tm_min == wanted.tm_min;
}
