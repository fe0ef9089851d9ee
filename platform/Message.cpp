#include "platform/Message.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace {

LRESULT Deliver(QObject* target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CMessageEvent event(msg, wParam, lParam);
    QCoreApplication::sendEvent(target, &event);
    return event.Result();
}

} // namespace

LRESULT SendMessage(QObject* target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return 0;
    QThread* thread = target->thread();
    if (thread == QThread::currentThread())
        return Deliver(target, msg, wParam, lParam);
    // A thread that has not started or has ended would never handle it.
    if (!thread || !thread->isRunning())
        return 0;
    LRESULT result = 0;
    // The call is queued with the target as its context: when the target is
    // deleted first, the queued call is dropped and the wait ends with 0.
    QMetaObject::invokeMethod(
        target, [&result, target, msg, wParam, lParam] { result = Deliver(target, msg, wParam, lParam); },
        Qt::BlockingQueuedConnection);
    return result;
}

BOOL PostMessage(QObject* target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!target)
        return FALSE;
    QCoreApplication::postEvent(target, new CMessageEvent(msg, wParam, lParam));
    return TRUE;
}
