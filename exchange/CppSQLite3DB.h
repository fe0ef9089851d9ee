#pragma once
// A connection to one exchange file of the mobile synchronisation, through
// which the file is created, filled and read. Every failure throws
// CppSQLite3Exception; nothing returns an error code. Each object belongs
// to the thread that made it.
#include <QString>

#include "exchange/CppSQLite3Query.h"
#include "exchange/CppSQLite3Statement.h"

struct sqlite3;

class CppSQLite3DB
{
public:
    static constexpr int kDefaultBusyTimeoutMs = 60000;

    CppSQLite3DB() = default;
    virtual ~CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;

    // Opens the file, creating it when missing.
    void open(const QString& path);
    // Opens a file received from outside: read-only, defensive, its schema
    // code untrusted, and only when "PRAGMA quick_check" answers "ok" (else
    // SQLITE_CORRUPT is thrown and the file is closed again).
    void openReadOnlyUntrusted(const QString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }

    void setBusyTimeout(int milliseconds);
    // Runs one statement to its end; the rows it changed.
    int execDML(const QString& sql);
    // Runs one query: on its first row, or at its end when there is none.
    CppSQLite3Query execQuery(const QString& sql);
    CppSQLite3Statement compileStatement(const QString& sql);

private:
    void checkDB() const;
    void openWith(const QString& path, int flags);
    CSqliteStatement prepare(const QString& sql);

    sqlite3* m_db = nullptr;
    int m_busyTimeoutMs = kDefaultBusyTimeoutMs;
};
