// Painting where the user can make few threads or none more.
//
// Qt's raster engine, and its image scaling and conversion, split a large
// job into parts for Qt's global thread pool and wait for every part. Qt
// 6.4's pool counts a thread it could not make (the user at the process
// limit) as busy for good: the part handed to that thread never runs, the
// painter waits for ever, and the window never answers SIGTERM again. The
// pool's start is therefore defined here, in the program itself, where the
// dynamic linker binds Qt's calls first, around Qt's own: a part whose
// thread could not be made runs at once on the caller's thread, and every
// later part of that pool runs there too (the pool would count the lost
// thread busy and queue them behind it).
#include "app/ThreadPoolFallback.h"

#include <QMutex>
#include <QSet>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

#include <dlfcn.h>
#include <pthread.h>

namespace {

// Set on a thread whose attempt to make a thread failed.
thread_local bool t_threadRefused = false;

QMutex g_poolsLock;
// Pools that lost a thread: they live as long as the program.
QSet<const QThreadPool*> g_poolsWithoutThreads;

bool RunsOnCaller(const QThreadPool* pool)
{
    const QMutexLocker locker(&g_poolsLock);
    return g_poolsWithoutThreads.contains(pool);
}

} // namespace

bool ThreadPoolLostAThread()
{
    const QMutexLocker locker(&g_poolsLock);
    return !g_poolsWithoutThreads.isEmpty();
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument) noexcept
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    if (!create)
        return EAGAIN;
    const int result = create(thread, attributes, routine, argument);
    if (result != 0)
        t_threadRefused = true;
    return result;
}

void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    // Qt's own definition: the non-static member called with the pool first.
    using Start = void (*)(QThreadPool*, std::function<void()>, int);
    static const auto start = reinterpret_cast<Start>(::dlsym(RTLD_NEXT, "_ZN11QThreadPool5startESt8functionIFvvEEi"));
    if (!start || RunsOnCaller(this)) {
        functionToRun();
        return;
    }
    // The part runs once: in the pool, or here where its thread could not
    // be made (Qt keeps it with the thread that never ran).
    struct SPart
    {
        std::atomic<bool> taken{false};
        std::function<void()> run;
    };
    auto part = std::make_shared<SPart>();
    part->run = std::move(functionToRun);
    const auto once = [part] {
        if (!part->taken.exchange(true))
            part->run();
    };
    t_threadRefused = false;
    start(this, once, priority);
    if (!std::exchange(t_threadRefused, false))
        return;
    {
        const QMutexLocker locker(&g_poolsLock);
        g_poolsWithoutThreads.insert(this);
    }
    once();
}
