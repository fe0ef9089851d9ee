#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <vector>

#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/WindowUtil.h"

namespace {

struct Received
{
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    QThread* thread;
};

// A widget that answers UM_GET_VIEW_ID with wParam + lParam and WM_COMMAND
// with the command id times 10 plus the code; other ids fall to the base.
class CProbeWidget : public QWidget, public CMessageTarget
{
public:
    CProbeWidget()
        : CMessageTarget(this)
    {
    }

    std::vector<Received> received;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        received.push_back({msg, wParam, lParam, QThread::currentThread()});
        switch (msg) {
        case UM_GET_VIEW_ID: return LRESULT(wParam) + lParam;
        case WM_COMMAND: return LOWORD(wParam) * 10 + HIWORD(wParam);
        }
        return CMessageTarget::OnMessage(msg, wParam, lParam);
    }
};

// The same on a plain QObject (the document side sends and receives too).
class CProbeObject : public QObject, public CMessageTarget
{
public:
    CProbeObject()
        : CMessageTarget(this)
    {
    }
    std::vector<UINT> order;
    QThread* lastThread = nullptr;

protected:
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM) override
    {
        order.push_back(msg);
        lastThread = QThread::currentThread();
        return 7;
    }
};

// Runs fn on a worker thread while this thread keeps handling events, and
// returns what fn returned.
template <typename Fn>
LRESULT OnWorker(Fn fn)
{
    LRESULT result = -1;
    QThread* worker = QThread::create([&] { result = fn(); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    return result;
}

} // namespace

TEST(Message, SendAnswersAtOnce)
{
    CProbeWidget widget;
    EXPECT_EQ(SendMessage(&widget, UM_GET_VIEW_ID, 40, 2), 42);
    ASSERT_EQ(widget.received.size(), 1u);
    EXPECT_EQ(widget.received[0].thread, QThread::currentThread());
    // An id the handler does not know answers 0; so does an object that is
    // no message target at all.
    EXPECT_EQ(SendMessage(&widget, UM_REFRESH_VIEW, 1, 1), 0);
    EXPECT_EQ(widget.received.size(), 2u);
    QObject plain;
    EXPECT_EQ(SendMessage(&plain, UM_GET_VIEW_ID, 40, 2), 0);
    // Full-width parameters survive.
    EXPECT_EQ(SendMessage(&widget, UM_GET_VIEW_ID, WPARAM(1) << 40, -5), (LRESULT(1) << 40) - 5);
}

TEST(Message, CommandCarriesIdAndCode)
{
    CProbeWidget widget;
    EXPECT_EQ(SendCommand(&widget, 10101, 3), 101013);
    ASSERT_EQ(widget.received.size(), 1u);
    EXPECT_EQ(widget.received[0].msg, 0x0111u);
    EXPECT_EQ(widget.received[0].wParam, WPARAM(0x00032775u)); // 10101 = 0x2775
    EXPECT_EQ(widget.received[0].lParam, 0);
    EXPECT_EQ(SendCommand(nullptr, 10101, 0), 0);
}

TEST(Message, PostIsHandledLaterInPostOrder)
{
    CProbeObject target;
    EXPECT_EQ(PostMessage(&target, UM_RELOAD_TASK), TRUE);
    EXPECT_EQ(PostMessage(&target, UM_RELOAD_SCHEDULE), TRUE);
    EXPECT_EQ(PostMessage(&target, UM_RELOAD_TODAYPLOG), TRUE);
    EXPECT_TRUE(target.order.empty());
    // A send overtakes the queue.
    EXPECT_EQ(SendMessage(&target, UM_SHOW_DAY), 7);
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(target.order, (std::vector<UINT> {UM_SHOW_DAY, UM_RELOAD_TASK, UM_RELOAD_SCHEDULE,
                                                UM_RELOAD_TODAYPLOG}));
}

TEST(Message, SendFromAWorkerWaitsForTheUiThread)
{
    CProbeWidget widget;
    const LRESULT result = OnWorker([&] { return SendMessage(&widget, UM_GET_VIEW_ID, 5, 6); });
    EXPECT_EQ(result, 11);
    ASSERT_EQ(widget.received.size(), 1u);
    EXPECT_EQ(widget.received[0].thread, QThread::currentThread());
    // Posting from a worker is handled on the UI thread too.
    OnWorker([&] { return LRESULT(PostMessage(&widget, UM_SHOW_DAY, 9)); });
    QCoreApplication::sendPostedEvents(&widget);
    ASSERT_EQ(widget.received.size(), 2u);
    EXPECT_EQ(widget.received[1].msg, UINT(UM_SHOW_DAY));
    EXPECT_EQ(widget.received[1].thread, QThread::currentThread());
}

// Sending from the UI thread to an object that lives in a worker thread runs
// the handler there.
TEST(Message, SendToAnObjectOnAWorkerThread)
{
    QThread worker;
    worker.start();
    auto* target = new CProbeObject;
    target->moveToThread(&worker);
    EXPECT_EQ(SendMessage(target, UM_SHOW_DAY), 7);
    EXPECT_EQ(target->lastThread, &worker);
    worker.quit();
    worker.wait();
    // Its thread has ended: nothing would handle a send, which answers 0.
    EXPECT_EQ(SendMessage(target, UM_SHOW_DAY), 0);
    delete target;
}

TEST(Message, DeletedTargetAnswersZero)
{
    auto* widget = new CProbeWidget;
    QPointer<QWidget> kept(widget);
    EXPECT_EQ(PostMessage(widget, UM_GET_VIEW_ID, 1, 1), TRUE);
    delete widget; // the queued message goes with it
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(SendMessage(kept, UM_GET_VIEW_ID, 1, 1), 0);
    EXPECT_EQ(PostMessage(kept, UM_GET_VIEW_ID, 1, 1), FALSE);
    EXPECT_EQ(SendCommand(kept, 1, 0), 0);
    EXPECT_EQ(OnWorker([&] { return SendMessage(kept, UM_GET_VIEW_ID, 1, 1); }), 0);
}

// A message arriving while the object is being destroyed (here from a child
// that goes with it, after the handler's part is gone) answers 0 instead of
// calling into the destroyed part.
TEST(Message, NoHandlerCallDuringDestruction)
{
    auto* widget = new CProbeWidget;
    auto* child = new QObject(widget);
    LRESULT answer = -1;
    QObject::connect(child, &QObject::destroyed,
                     [&] { answer = SendMessage(widget, UM_GET_VIEW_ID, 1, 1); });
    delete widget;
    EXPECT_EQ(answer, 0);
}
