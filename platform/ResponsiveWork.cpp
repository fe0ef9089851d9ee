#include "platform/ResponsiveWork.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

namespace {
std::mutex g_workersLock;
std::condition_variable g_workerEnded;
int g_workersRunning = 0;
int g_besideRunning = 0; // of those, started by RunBeside
// Of those, the ones counted by WorkOnWorkerBegins, by their number.
std::map<int, std::function<void()>> g_counted;
int g_lastCounted = 0;

void WorkerEnded(bool beside = false)
{
    // Told under the lock: a thread nobody joins touches nothing once a
    // waiter (the end of the process) can go on.
    const std::lock_guard lock(g_workersLock);
    --g_workersRunning;
    if (beside)
        --g_besideRunning;
    g_workerEnded.notify_all();
}
} // namespace

void RunBeside(std::function<void()> work)
{
    {
        const std::lock_guard lock(g_workersLock);
        ++g_workersRunning;
        ++g_besideRunning;
    }
    try {
        std::thread([work]() mutable {
            work();
            work = nullptr; // what it holds goes before the wait ends
            WorkerEnded(true);
        }).detach();
    } catch (const std::system_error&) {
        // A process at its limit of threads: the caller waits for it.
        WorkerEnded(true);
        work();
    }
}

int WorkOnWorkerBegins(std::function<void()> stop)
{
    const std::lock_guard lock(g_workersLock);
    ++g_workersRunning;
    g_counted.emplace(++g_lastCounted, std::move(stop));
    return g_lastCounted;
}

void WorkOnWorkerEnded(int work)
{
    {
        // Its stop goes first: it may name what ends with the work.
        const std::lock_guard lock(g_workersLock);
        g_counted.erase(work);
    }
    WorkerEnded();
}

void StopWorkOnWorkers()
{
    const std::lock_guard lock(g_workersLock);
    for (const auto& [work, stop] : g_counted) {
        if (stop)
            stop();
    }
}

void WaitForWorkBeside()
{
    std::unique_lock lock(g_workersLock);
    g_workerEnded.wait(lock, [] { return g_besideRunning == 0; });
}

bool WaitForWorkOnWorkers()
{
    std::unique_lock lock(g_workersLock);
    const bool any = g_workersRunning > 0;
    g_workerEnded.wait(lock, [] { return g_workersRunning == 0; });
    return any;
}

void RunKeepingUiResponsive(const std::function<void()>& work)
{
    RunShowingWait(work, 0, -1, {});
}

void RunShowingWait(const std::function<void()>& work, int stringId, int delayMs,
                    const std::function<void()>& onCancel, int layout)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    std::atomic<bool> ended{false};
    QEventLoop loop;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        work();
        ended.store(true);
        WorkerEnded();
    }));
    // Queued to this thread: the quit arrives once the loop runs, however
    // soon the work ends. The wait runs its own loop inside this one, which
    // ends once the wait has returned.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (delayMs >= 0)
        QTimer::singleShot(delayMs, &loop, [&] {
            if (!ended.load()
                && CUserPrompt::Current().ShowWait(stringId, [&ended] { return ended.load(); }, nullptr, layout)
                       == IDCANCEL
                && !ended.load() && onCancel)
                onCancel();
        });
    {
        const std::lock_guard lock(g_workersLock);
        ++g_workersRunning;
    }
    worker->start();
    // A process at its limit of threads gets none: the work runs here.
    if (!worker->isRunning() && !worker->isFinished()) {
        WorkerEnded();
        work();
        return;
    }
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
}
