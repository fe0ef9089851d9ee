#pragma once
// A FIFO where the code under test expects a plain file. Opening a FIFO for
// reading blocks until a writer comes: when the code under test does that,
// the guard plays the writer after a while, so the test fails on
// HadToUnblock() instead of hanging.
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class CFifoGuard
{
public:
    explicit CFifoGuard(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_cv.wait_for(lock, std::chrono::seconds(3), [this] { return m_done; })) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_unblocked = true;
                    ::close(fd);
                }
            }
        });
    }
    ~CFifoGuard()
    {
        Stop();
        ::unlink(m_path.constData());
    }
    CFifoGuard(const CFifoGuard&) = delete;
    CFifoGuard& operator=(const CFifoGuard&) = delete;

    bool Made() const { return m_made; }
    // Stops the guard; true when some reader had been blocked on the FIFO.
    bool HadToUnblock()
    {
        Stop();
        return m_unblocked;
    }

private:
    void Stop()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    QByteArray m_path;
    bool m_made = false;
    bool m_done = false;
    bool m_unblocked = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
};
