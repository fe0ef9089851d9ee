#include "platform/Isolation.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <new>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
#define TRELLANE_ISOLATION_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRELLANE_ISOLATION_ASAN 1
#endif
#endif

namespace {

constexpr int kIsolationFailed = 3;
constexpr int kIsolationOutOfMemory = 4;

std::mutex g_waiterGuard;
IsolationWaiter g_waiter;

// Closes every descriptor from first to last (inclusive).
void IsolationCloseRange(unsigned first, unsigned last)
{
    if (first > last)
        return;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, last, 0) == 0)
        return;
#endif
    // A kernel without close_range: every descriptor the limit allows.
    rlimit open{};
    const unsigned top = ::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY
                             ? unsigned(std::min<rlim_t>(open.rlim_cur, 1u << 20))
                             : 65536u;
    for (unsigned fd = first; fd <= last && fd < top; ++fd)
        ::close(int(fd));
}

bool IsolationWriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, 1 << 20)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

#ifndef TRELLANE_ISOLATION_ASAN
// Address space the process holds now, from /proc (0 when unknown).
qint64 IsolationCurrentSpace()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long pages = 0;
    const int read = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    return read == 1 ? qint64(pages) * qint64(::sysconf(_SC_PAGESIZE)) : 0;
}
#endif

// How long a child waits before its work, from TRELLANE_ISOLATION_HOLD_MS:
// tests hold a child there to see what becomes of it when its parent dies.
// Read before the fork; the child only sleeps on it.
unsigned IsolationHoldMs()
{
    const char* text = ::getenv("TRELLANE_ISOLATION_HOLD_MS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 ? unsigned(std::min(value, 600000L)) : 0u;
}

[[noreturn]] void IsolationChild(int fd, pid_t parent, const std::function<QByteArray()>& work,
                                 const IsolationLimits& limits, unsigned holdMs)
{
    // Ends with the thread that started it; a parent already gone before
    // this was set is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
        ::_exit(kIsolationFailed);
    // Nothing of the parent's stays held here (locks, its listening socket,
    // markers), and what the library prints goes nowhere.
    // The answer pipe may have been given a standard descriptor's number
    // (a parent started with one closed): it moves above them first.
    if (fd <= STDERR_FILENO)
        fd = ::fcntl(fd, F_DUPFD, STDERR_FILENO + 1);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0 || null < 0)
        ::_exit(kIsolationFailed);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    const int keep = limits.keepDescriptor;
    if (keep >= 0 && (keep <= STDERR_FILENO || ::fcntl(keep, F_GETFD) < 0))
        ::_exit(kIsolationFailed);
    // Every descriptor above standard error but the two kept ones.
    unsigned next = STDERR_FILENO + 1;
    const int low = keep >= 0 ? std::min(fd, keep) : fd;
    const int high = keep >= 0 ? std::max(fd, keep) : fd;
    for (const int kept : {low, high}) {
        if (unsigned(kept) > next)
            IsolationCloseRange(next, unsigned(kept) - 1);
        next = std::max(next, unsigned(kept) + 1);
    }
    IsolationCloseRange(next, UINT_MAX);
    // CPU time as long as the wall time: a loop ends even when nobody waits.
    const rlim_t seconds = rlim_t(std::max(1, (limits.timeoutMs + 999) / 1000));
    const rlimit cpu{seconds, seconds + 1};
    ::setrlimit(RLIMIT_CPU, &cpu);
#ifndef TRELLANE_ISOLATION_ASAN
    // Under the address sanitizer the shadow memory is already most of the
    // address space; there the time limit alone bounds the child.
    const qint64 space = IsolationCurrentSpace();
    if (space > 0) {
        const rlimit limit{rlim_t(space + limits.extraMemory), rlim_t(space + limits.extraMemory)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
#endif
    if (holdMs > 0)
        ::usleep(useconds_t(holdMs) * 1000);
    // Nothing may leave the child but its exit: an exception would unwind
    // into the parent's code, copied into the child.
    QByteArray answer;
    try {
        answer = work();
    } catch (const std::bad_alloc&) {
        ::_exit(kIsolationOutOfMemory);
    } catch (...) {
        ::_exit(kIsolationFailed);
    }
    ::_exit(IsolationWriteAll(fd, answer.constData(), answer.size()) ? 0 : kIsolationFailed);
}

} // namespace

bool RunIsolated(const std::function<QByteArray()>& work, const IsolationLimits& limits, QByteArray& answer,
                 QString& error)
{
    answer.clear();
    const pid_t parent = ::getpid();
    const unsigned holdMs = IsolationHoldMs();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        error = QStringLiteral("no pipe for the reader");
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        error = QStringLiteral("the reader cannot be started");
        return false;
    }
    if (child == 0) {
        ::close(fds[0]);
        IsolationChild(fds[1], parent, work, limits, holdMs);
    }
    ::close(fds[1]);

    bool timedOut = false;
    bool tooLarge = false;
    bool cancelled = false;
    int status = 0;
    // The child's pid stays its own until it is reaped: cancel kills only
    // before that.
    std::mutex reapGuard;
    bool reaped = false;
    const auto wait = [&] {
        QElapsedTimer timer;
        timer.start();
        char buffer[65536];
        for (;;) {
            const qint64 left = limits.timeoutMs - timer.elapsed();
            if (left <= 0) {
                timedOut = true;
                break;
            }
            pollfd p{fds[0], POLLIN, 0};
            const int ready = ::poll(&p, 1, int(left));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                continue;
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            if (answer.size() + n > limits.maxAnswer) {
                tooLarge = true;
                break;
            }
            answer.append(buffer, n);
        }
        if (timedOut || tooLarge)
            ::kill(child, SIGKILL);
        siginfo_t info{};
        while (::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        {
            std::lock_guard<std::mutex> lock(reapGuard);
            reaped = true;
        }
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    };
    const auto cancel = [&] {
        std::lock_guard<std::mutex> lock(reapGuard);
        if (!reaped) {
            cancelled = true;
            ::kill(child, SIGKILL);
        }
    };
    IsolationWaiter waiter;
    {
        std::lock_guard<std::mutex> lock(g_waiterGuard);
        waiter = g_waiter;
    }
    if (waiter)
        waiter(wait, cancel);
    else
        wait();
    ::close(fds[0]);
    if (cancelled) {
        error = QStringLiteral("the reader was stopped");
    } else if (timedOut) {
        error = QStringLiteral("the reader took too long");
    } else if (tooLarge) {
        error = QStringLiteral("the reader's answer is too large");
    } else if (WIFSIGNALED(status)) {
        error = QStringLiteral("the reader stopped on signal ") + QString::number(WTERMSIG(status));
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFEXITED(status) && WEXITSTATUS(status) == kIsolationOutOfMemory
                    ? QStringLiteral("the reader ran out of memory")
                    : QStringLiteral("the reader failed");
    } else {
        return true;
    }
    answer.clear();
    return false;
}

void SetIsolationWaiter(IsolationWaiter waiter)
{
    std::lock_guard<std::mutex> lock(g_waiterGuard);
    g_waiter = std::move(waiter);
}
