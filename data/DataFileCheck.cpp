#include "data/DataFileCheck.h"

#include <QFile>

#include <sqlite3.h>

#include "data/DataBackup.h"

namespace {

// Long enough for a writer's transaction elsewhere to end; the planner's own
// writes wait for this check, so they hold no lock meanwhile.
constexpr int kBusyTimeoutMs = 5000;

int StopWhenAsked(void* stop)
{
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

} // namespace

CDataFileCheck::CDataFileCheck(const QString& path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    m_result = std::async(std::launch::async, [name, stop = &m_stop] {
                   sqlite3* db = nullptr;
                   int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
                   if (rc == SQLITE_OK) {
                       sqlite3_busy_timeout(db, kBusyTimeoutMs);
                       sqlite3_progress_handler(db, 1000, &StopWhenAsked, stop);
                       rc = QuickCheckDatabase(db, QuickCheckMapped);
                   }
                   sqlite3_close_v2(db);
                   return rc & 0xFF;
               }).share();
}

CDataFileCheck::~CDataFileCheck()
{
    m_stop = true;
    m_result.wait();
}

int CDataFileCheck::Result() const
{
    return m_result.get();
}
