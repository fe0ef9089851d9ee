/*
 * Implements the message and timer mixin through a hidden child object of the host. That child
 * filters the host's message events into OnMessage, and it keeps two hash maps between the
 * caller's timer ids and Qt timer ids so that ticks reach OnTimer. On each call, SetTimer picks Qt
 * timers or the installed fake clock, and clears the id from the other one, so a given id runs on
 * only one of them.
 */
#include "platform/MessageTarget.h"

#include <QHash>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include "platform/FakeClock.h"
#include "platform/MessageEvent.h"

namespace {

// Windows' USER_TIMER_MINIMUM and USER_TIMER_MAXIMUM.
constexpr UINT kMinInterval = 10;
constexpr UINT kMaxInterval = 0x7FFFFFFF;

// Raises any interval below 10 ms to 10 ms. The upper bound fits in an int, so the later int(ms)
// for startTimer cannot turn negative.
UINT ClampInterval(UINT ms)
{
    return qBound(kMinInterval, ms, kMaxInterval);
}

// A null host counts as another thread, so timer calls on a target without a host fail.
bool OnOwnThread(const QObject* host)
{
    return host && host->thread() == QThread::currentThread();
}

} // namespace

// Lives as a child of the host: filters the host's message events into
// OnMessage and owns the Qt timers of the timers by id, so the host's own
// timers and timer ids are never touched.
class CMessageTarget::CDispatcher : public QObject
{
public:
    // Parented to the host, so it is deleted with the host along with its timers and filter.
    CDispatcher(CMessageTarget* owner, QObject* host)
        : QObject(host)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("trellane_message_dispatcher"));
        host->installEventFilter(this);
    }

    // Only message events aimed at the host are taken. Returning true keeps them from the host's
    // own event(), and every other event passes through untouched.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != CMessageEvent::EventType() || watched != parent())
            return false;
        auto* message = static_cast<CMessageEvent*>(event);
        message->SetResult(m_owner->OnMessage(message->Message(), message->WParam(), message->LParam()));
        return true;
    }

    // Stopping first replaces any Qt timer already mapped to this id, so a re-arm counts the new
    // interval from now. A startTimer result of 0 means Qt refused, and then nothing is recorded.
    bool Start(UINT id, UINT ms)
    {
        Stop(id);
        const int qtId = startTimer(int(ms), Qt::PreciseTimer);
        if (qtId == 0)
            return false;
        m_byId.insert(id, qtId);
        m_byQtId.insert(qtId, id);
        return true;
    }

    // Removes the id from both maps together so they stay exact inverses. It returns false for an
    // id that was never started or was already stopped.
    bool Stop(UINT id)
    {
        const auto it = m_byId.constFind(id);
        if (it == m_byId.cend())
            return false;
        killTimer(it.value());
        m_byQtId.remove(it.value());
        m_byId.erase(it);
        return true;
    }

    bool IsRunning(UINT id) const { return m_byId.contains(id); }

protected:
    // Ticks of Qt timers not in the map are ignored. OnTimer gets the id by value, so it may stop
    // or re-arm that same id, which rewrites both maps.
    void timerEvent(QTimerEvent* event) override
    {
        const auto it = m_byQtId.constFind(event->timerId());
        if (it != m_byQtId.cend())
            m_owner->OnTimer(it.value());
    }

private:
    CMessageTarget* m_owner;
    // Caller's timer id to Qt timer id.
    QHash<UINT, int> m_byId;
    // Qt timer id back to the caller's id, used on each tick.
    QHash<int, UINT> m_byQtId;
};

// With a null host no dispatcher exists: messages are not filtered, and SetTimer always returns 0.
CMessageTarget::CMessageTarget(QObject* host)
    : m_host(host)
{
    if (host)
        m_dispatcher = new CDispatcher(this, host);
}

// If the host was already destroyed, its child dispatcher went with it; the QPointer then reads
// null, and the delete does nothing.
CMessageTarget::~CMessageTarget()
{
    CFakeClock::DisarmEverywhere(this, 0, true);
    // The host outlives this part of the object while its own destructor
    // runs; from here on it answers messages with 0.
    delete m_dispatcher.data();
}

QObject* CMessageTarget::MessageHost() const
{
    return m_host.data();
}

UINT CMessageTarget::SetTimer(UINT id, UINT ms)
{
    auto* dispatcher = static_cast<CDispatcher*>(m_dispatcher.data());
    // Timers are refused off the host's thread, because Qt timers can only be started from the
    // owning thread.
    if (!dispatcher || !OnOwnThread(m_host.data()))
        return 0;
    ms = ClampInterval(ms);
    // On the fake-clock path, any real timer and any fake entry for this id are removed before it
    // is armed on the current clock. On the real path, fake entries are cleared before the Qt
    // timer starts.
    if (auto* fake = dynamic_cast<CFakeClock*>(&CClock::Current())) {
        dispatcher->Stop(id);
        CFakeClock::DisarmEverywhere(this, id);
        fake->Arm(this, id, ms);
    } else {
        CFakeClock::DisarmEverywhere(this, id);
        if (!dispatcher->Start(id, ms))
            return 0;
    }
    // A successful call never returns 0, because 0 means failure; id 0 reports as 1.
    return id != 0 ? id : 1;
}

BOOL CMessageTarget::KillTimer(UINT id)
{
    auto* dispatcher = static_cast<CDispatcher*>(m_dispatcher.data());
    if (!OnOwnThread(m_host.data()))
        return FALSE;
    // Both kinds are cleared even when the dispatcher is gone, and the result is TRUE if either
    // one held the id.
    const bool real = dispatcher && dispatcher->Stop(id);
    const bool fake = CFakeClock::DisarmEverywhere(this, id);
    return (real || fake) ? TRUE : FALSE;
}

// Reads both sources without a thread check, because it changes nothing.
bool CMessageTarget::HasTimer(UINT id) const
{
    const auto* dispatcher = static_cast<const CDispatcher*>(m_dispatcher.data());
    return (dispatcher && dispatcher->IsRunning(id)) || CFakeClock::IsArmedAnywhere(this, id);
}

// The default answer for every id the subclass does not handle.
LRESULT CMessageTarget::OnMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

void CMessageTarget::OnTimer(UINT)
{
}
