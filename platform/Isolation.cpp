#include "platform/Isolation.h"

#include <QElapsedTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

[[noreturn]] void IsolationChild(int fd, const std::function<QByteArray()>& work, const IsolationLimits& limits)
{
    (void)limits;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0)
        ::dup2(null, STDERR_FILENO);
#ifndef TRELLANE_ISOLATION_ASAN
    // Under the address sanitizer the shadow memory is already most of the
    // address space; there the time limit alone bounds the child.
    const qint64 space = IsolationCurrentSpace();
    if (space > 0) {
        const rlimit limit{rlim_t(space + limits.extraMemory), rlim_t(space + limits.extraMemory)};
        ::setrlimit(RLIMIT_AS, &limit);
    }
#endif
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
        IsolationChild(fds[1], work, limits);
    }
    ::close(fds[1]);

    QElapsedTimer timer;
    timer.start();
    bool timedOut = false;
    bool tooLarge = false;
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
    ::close(fds[0]);
    if (timedOut || tooLarge)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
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
