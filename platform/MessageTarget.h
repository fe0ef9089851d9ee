#pragma once
// A QObject or QWidget that receives window messages and runs timers by id.
// Derive from the Qt class first, then from this mixin, and hand it the object
// itself:
//
//   class CDayPane : public QWidget, public CMessageTarget
//   {
//   public:
//       explicit CDayPane(QWidget* parent) : QWidget(parent), CMessageTarget(this) {}
//   protected:
//       LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
//       {
//           switch (msg) {
//           case UM_REFRESH_VIEW: Refresh(); return 1;
//           case WM_COMMAND: return OnCommand(LOWORD(wParam), HIWORD(wParam));
//           }
//           return CMessageTarget::OnMessage(msg, wParam, lParam); // 0
//       }
//       void OnTimer(UINT id) override { ... }
//   };
//
// Messages sent or posted to the object (SendMessage, PostMessage in
// platform/Message.h) arrive in OnMessage on the object's thread; ids the
// handler does not know answer 0, which is what the base OnMessage returns.
// The mixin watches the object through a small child object (an event filter
// and the owner of the Qt timers), so the class needs no event() override;
// the object's other events and its own QObject timers are left alone.
//
// Timers by id behave as on Windows: a timer repeats every ms until it is
// killed, setting an id that is already running re-arms it with the new
// interval counted from now, and a handler may kill or re-arm its own timer.
// They are set and killed on the object's thread. Whether a timer runs on Qt's
// timers or on a fake clock is decided by the clock installed when it is set
// (platform/Clock.h, platform/FakeClock.h). Destroying the object stops its
// timers and drops messages still queued for it.
#include <QPointer>

#include "platform/WinTypes.h"

class QObject;

class CMessageTarget
{
public:
    explicit CMessageTarget(QObject* host);
    virtual ~CMessageTarget();
    CMessageTarget(const CMessageTarget&) = delete;
    CMessageTarget& operator=(const CMessageTarget&) = delete;

    // The QObject that messages are sent to.
    QObject* MessageHost() const;

    // Starts (or re-arms) timer id to tick every ms milliseconds; as on
    // Windows, an interval below 10 ms counts as 10 ms. Returns the id (1 for
    // id 0), or 0 when called from a thread other than the object's.
    UINT SetTimer(UINT id, UINT ms);
    // TRUE when a timer with that id was running.
    BOOL KillTimer(UINT id);
    // Whether timer id is running.
    bool HasTimer(UINT id) const;

protected:
    // One dispatch for every message; unhandled ids answer 0.
    virtual LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // One call per tick of a timer set with SetTimer.
    virtual void OnTimer(UINT id);

private:
    class CDispatcher;
    friend class CDispatcher;
    friend class CFakeClock;

    QPointer<QObject> m_host;
    QPointer<QObject> m_dispatcher; // a CDispatcher, a child of the host
};
