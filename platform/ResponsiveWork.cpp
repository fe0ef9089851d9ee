#include "platform/ResponsiveWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include <memory>

void RunKeepingUiResponsive(const std::function<void()>& work)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create(work));
    // Queued to this thread: the quit arrives once the loop runs, however
    // soon the work ends.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}
