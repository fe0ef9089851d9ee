#pragma once
// A prepared statement of an exchange file, executed again and again with
// new values bound (the inserts of one table). Failures throw
// CppSQLite3Exception.
#include <QString>

#include "data/SqliteStatement.h"

class CppSQLite3Statement
{
public:
    CppSQLite3Statement() = default;
    CppSQLite3Statement(sqlite3* db, CSqliteStatement&& statement);
    virtual ~CppSQLite3Statement();
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept = default;
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept = default;

    // 1-based placeholders. The text is copied by SQLite.
    void bind(int param, int value);
    void bind(int param, const QString& value);
    void bindNull(int param);
    // Runs the statement, which must finish (SQLITE_DONE); returns the rows
    // changed. Bindings stay for the next run.
    int execDML();
    void finalize();
    QString sql() const { return m_statement.Sql(); }

private:
    void checkVM() const;
    void bindValue(int param, const CSqlValue& value, const char* what);

    sqlite3* m_db = nullptr;
    CSqliteStatement m_statement;
};
