#include "data/DataFileCheck.h"

#include <QFile>

#include <chrono>
#include <system_error>

#include <sqlite3.h>

#include "common/SystemUtil.h"
#include "data/DataBackup.h"

namespace {

// Long enough for a writer's transaction elsewhere to end; the planner's own
// writes wait for this check, so they hold no lock meanwhile.
constexpr int kBusyTimeoutMs = 5000;
// The threads Qt's platform may still have to make (the display's event
// reader, the session bus connection's).
constexpr int kThreadsLeftForQt = 3;

int StopWhenAsked(void* stop)
{
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

} // namespace

CDataFileCheck::CDataFileCheck(const QString& path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    const auto check = [name, stop = &m_stop] {
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyTimeoutMs);
            sqlite3_progress_handler(db, 1000, &StopWhenAsked, stop);
            rc = QuickCheckDatabase(db, QuickCheckMapped);
        }
        sqlite3_close_v2(db);
        return rc & 0xFF;
    };
    // Qt's platform still makes threads of its own as the start goes on
    // (the session bus connection's among them) and waits for good on one
    // it cannot make: near the user's process limit the check takes no
    // thread, and runs where it is first waited for.
    if (SpareThreads(kThreadsLeftForQt + 1) == kThreadsLeftForQt + 1) {
        try {
            m_result = std::async(std::launch::async, check).share();
            return;
        } catch (const std::system_error&) {
            // The limit reached meanwhile.
        }
    }
    m_result = std::async(std::launch::deferred, check).share();
}

CDataFileCheck::~CDataFileCheck()
{
    m_stop = true;
    // One that never began is not begun now.
    if (m_result.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
        m_result.wait();
}

int CDataFileCheck::Result() const
{
    return m_result.get();
}
