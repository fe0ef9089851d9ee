#pragma once
// The event that carries a window message to a QObject: the message id,
// wParam and lParam in, the handler's LRESULT out. SendMessage and
// PostMessage (platform/Message.h) deliver it; CMessageTarget turns it into an
// OnMessage call, and any other QObject may handle it in event().
#include <QEvent>

#include "platform/WinTypes.h"

class CMessageEvent : public QEvent
{
public:
    CMessageEvent(UINT message, WPARAM wParam, LPARAM lParam);

    // The event type, registered with Qt once per process.
    static QEvent::Type EventType();

    UINT Message() const { return m_message; }
    WPARAM WParam() const { return m_wParam; }
    LPARAM LParam() const { return m_lParam; }
    LRESULT Result() const { return m_result; }
    void SetResult(LRESULT result) { m_result = result; }

    CMessageEvent* clone() const override { return new CMessageEvent(*this); }

protected:
    CMessageEvent(const CMessageEvent&) = default;

private:
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
    LRESULT m_result = 0;
};
