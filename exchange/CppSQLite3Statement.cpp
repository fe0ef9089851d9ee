/*
 * Keeps one prepared statement with its connection for repeated runs. Values are bound, execDML
 * steps the statement once and resets it, and the next run reuses the bindings unless they are
 * replaced. Every call checks both the connection and the statement and throws CppSQLite3Exception
 * when either is missing, as in a default-constructed object.
 */
#include "exchange/CppSQLite3Statement.h"

#include <sqlite3.h>

#include "exchange/CppSQLite3Exception.h"

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, CSqliteStatement&& statement)
    : m_db(db), m_statement(std::move(statement))
{
}

CppSQLite3Statement::~CppSQLite3Statement()
{
    try {
        finalize();
    } catch (...) {
    }
}

void CppSQLite3Statement::checkVM() const
{
    if (!m_db)
        throw CppSQLite3Exception(CppSQLite3Exception::CPPSQLITE_ERROR, QStringLiteral("Database not open"));
    if (!m_statement.IsPrepared())
        throw CppSQLite3Exception(CppSQLite3Exception::CPPSQLITE_ERROR, QStringLiteral("Null Virtual Machine pointer"));
}

void CppSQLite3Statement::bindValue(int param, const CSqlValue& value, const char* what)
{
    checkVM();
    const int rc = m_statement.Bind(param, value);
    // The bind result code is passed on as it is, with the fixed text naming which kind of bind
    // failed.
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc, QLatin1StringView(what));
}

void CppSQLite3Statement::bind(int param, int value)
{
    bindValue(param, CSqlValue(value), "Error binding int param");
}

void CppSQLite3Statement::bind(int param, const QString& value)
{
    // A null QString would bind NULL; a text column gets "" instead.
    bindValue(param, CSqlValue(value.isNull() ? QStringLiteral("") : value), "Error binding string param");
}

void CppSQLite3Statement::bindNull(int param)
{
    bindValue(param, CSqlValue(), "Error binding null param");
}

int CppSQLite3Statement::execDML()
{
    checkVM();
    const int rc = m_statement.Step();
    // Any result other than DONE is an error, including a returned row.
    if (rc != SQLITE_DONE) {
        const QString message = m_statement.LastErrorText();
        // The reset after the error text is read leaves the statement runnable for the next
        // values.
        sqlite3_reset(m_statement.Handle());
        throw CppSQLite3Exception(rc & 0xFF, message);
    }
    // The change count is read before reset, straight after the step that made the changes.
    const int changes = sqlite3_changes(m_db);
    // A plain reset keeps the bindings.
    const int reset = sqlite3_reset(m_statement.Handle());
    if (reset != SQLITE_OK)
        throw CppSQLite3Exception(reset & 0xFF, QString::fromUtf8(sqlite3_errmsg(m_db)));
    return changes;
}

void CppSQLite3Statement::finalize()
{
    m_statement.Finalize();
}
