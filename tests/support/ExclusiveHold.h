#pragma once
// Another program holding an SQLite file in an exclusive transaction, from
// the object's making until Release or its end: every other connection's
// read or write of the file waits out its busy time and fails meanwhile.
#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <initializer_list>
#include <vector>

namespace testsupport {

class CExclusiveHold
{
public:
    explicit CExclusiveHold(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CExclusiveHold() { Release(); }
    CExclusiveHold(const CExclusiveHold&) = delete;
    CExclusiveHold& operator=(const CExclusiveHold&) = delete;

    bool IsHeld() const { return m_held; }
    // Ends the transaction, writing nothing, and closes the connection.
    void Release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

// While it lives, counts each time a statement on the connections given
// found its file held by another and would have waited for it. It does not
// wait: the statement fails at once, so work that should have been put off
// shows as a count, whatever the machine's speed. At its end each connection
// waits again for busyTimeoutMs (the document's busy time). The connections
// must outlive it; a null one (closed) is left out.
class CBusyWaits
{
public:
    explicit CBusyWaits(std::initializer_list<sqlite3*> connections, int busyTimeoutMs = 5000)
        : m_busyTimeoutMs(busyTimeoutMs)
    {
        for (sqlite3* db : connections) {
            if (db) {
                m_connections.push_back(db);
                sqlite3_busy_handler(db, &CBusyWaits::OnBusy, this);
            }
        }
    }
    ~CBusyWaits()
    {
        for (sqlite3* db : m_connections)
            sqlite3_busy_timeout(db, m_busyTimeoutMs);
    }
    CBusyWaits(const CBusyWaits&) = delete;
    CBusyWaits& operator=(const CBusyWaits&) = delete;

    int Count() const { return m_count; }

private:
    static int OnBusy(void* self, int)
    {
        ++static_cast<CBusyWaits*>(self)->m_count;
        return 0;
    }

    std::vector<sqlite3*> m_connections;
    int m_busyTimeoutMs;
    std::atomic<int> m_count{0};
};

// Another process holding an exclusive flock on each path (a file or a
// folder), as a running planner holds its claim, from the object's making
// until its end. IsHeld is false where a lock could not be taken.
class CFlockHold
{
public:
    explicit CFlockHold(std::initializer_list<QString> paths)
    {
        std::vector<QByteArray> names;
        for (const QString& path : paths)
            names.push_back(QFile::encodeName(path));
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_holder = ::fork();
        if (m_holder == 0) {
            for (const QByteArray& name : names) {
                const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    ::_exit(2);
            }
            if (::write(pipeFds[1], "h", 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        char held = 0;
        m_held = m_holder > 0 && ::read(pipeFds[0], &held, 1) == 1;
        ::close(pipeFds[0]);
    }
    ~CFlockHold() { Release(); }
    CFlockHold(const CFlockHold&) = delete;
    CFlockHold& operator=(const CFlockHold&) = delete;

    bool IsHeld() const { return m_held; }
    // Ends the holding process; its locks go with it.
    void Release()
    {
        if (m_holder > 0) {
            ::kill(m_holder, SIGKILL);
            ::waitpid(m_holder, nullptr, 0);
        }
        m_holder = -1;
        m_held = false;
    }

private:
    pid_t m_holder = -1;
    bool m_held = false;
};

} // namespace testsupport
