#pragma once
// Another program holding an SQLite file in an exclusive transaction, from
// the object's making until Release or its end: every other connection's
// read or write of the file waits out its busy time and fails meanwhile.
#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "platform/ClaimRecord.h"
#include "platform/DataFolderLock.h"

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

// Another process holding a planner's claim (flocks and records) on the
// folders and files, as a running planner does, until Kill ends it as a
// crash would: its records stay. With a gate, the claim is taken once the
// gate's write end is closed, so that several start at the same moment.
class CClaimHold
{
public:
    CClaimHold(const QStringList& folders, const QStringList& files = {}, int gate = -1)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_holder = ::fork();
        if (m_holder == 0) {
            ::close(pipeFds[0]);
            char go = 0;
            if (gate >= 0 && ::read(gate, &go, 1) < 0)
                ::_exit(2);
            // Never let go: the process ends by SIGKILL.
            auto* claim = new CDataFolderLock;
            const char outcome = char('0' + claim->Hold(folders, files));
            // What kept it from the claim shows in the test's output.
            if (!claim->Problem().isEmpty())
                ::fprintf(stderr, "claim not taken: %s\n", claim->Problem().toLocal8Bit().constData());
            if (::write(pipeFds[1], &outcome, 1) != 1)
                ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        m_result = m_holder > 0 ? pipeFds[0] : -1;
        if (m_holder <= 0)
            ::close(pipeFds[0]);
    }
    ~CClaimHold() { Kill(); }
    CClaimHold(const CClaimHold&) = delete;
    CClaimHold& operator=(const CClaimHold&) = delete;

    pid_t Pid() const { return m_holder; }
    // What the claim's Hold gave (CDataFolderLock::Outcome), -1 for none.
    int Outcome()
    {
        if (m_result >= 0) {
            char outcome = 0;
            m_outcome = ::read(m_result, &outcome, 1) == 1 ? outcome - '0' : -1;
            ::close(m_result);
            m_result = -1;
        }
        return m_outcome;
    }
    void Kill()
    {
        Outcome();
        if (m_holder > 0) {
            ::kill(m_holder, SIGKILL);
            ::waitpid(m_holder, nullptr, 0);
        }
        m_holder = -1;
    }

private:
    pid_t m_holder = -1;
    int m_result = -1;
    int m_outcome = -1;
};

// The identity of a planner on another computer, named host.
inline claimrecord::Identity Elsewhere(const QByteArray& host = "far-desk")
{
    claimrecord::Identity who;
    who.token = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    who.host = host;
    who.machine = "6d616368696e652d656c73657768657265";
    who.boot = "b00710b0-0000-4000-8000-000000000001";
    who.pid = 4242;
    who.start = 31337;
    who.pidns = 4026531836;
    return who;
}

// Writes text as the claim record in folder, last written ageSeconds ago
// (ahead of now when negative).
inline bool PutClaimRecord(const QString& folder, const QByteArray& text, qint64 ageSeconds = 0)
{
    const QString path = folder + QStringLiteral("/") + QLatin1StringView(claimrecord::kName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    struct timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= ageSeconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace testsupport
