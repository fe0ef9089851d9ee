#pragma once
// A general-data file made large the way years of use make it: daily
// records (500 random bytes each) added until it has grown by about the
// given number of megabytes.
#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace testsupport {

// The SQLite code of the open or the insert; error (when given) says why.
inline int AddDailyRecordMegabytes(const QString& path, int megabytes, QString* error = nullptr)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        char* sql = sqlite3_mprintf("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%d) "
                                    "Insert Into Plog (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) "
                                    "SELECT 'P'||i, 45000.0 + i / 300.0, 45000.0 + i / 300.0, "
                                    "hex(randomblob(500)), 0 FROM n",
                                    megabytes * 1000);
        rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_free(sql);
    }
    if (error)
        *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    sqlite3_close(db);
    return rc;
}

} // namespace testsupport
