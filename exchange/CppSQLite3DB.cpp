/*
 * Opens, checks and closes one SQLite connection and prepares statements on it, throwing
 * CppSQLite3Exception for every failure. openWith is the only place that makes the handle: it
 * closes any earlier one first, then applies the stored busy timeout, so a timeout set while
 * closed still takes effect. execQuery and compileStatement move the prepared statement into a
 * CppSQLite3Query or CppSQLite3Statement along with the raw handle. Those must be finalized before
 * close, because sqlite3_close refuses a connection with open statements.
 */
#include "exchange/CppSQLite3DB.h"

#include <QFile>

#include <sqlite3.h>

#include "exchange/CppSQLite3Exception.h"

// close can throw, for example when a statement is still open. A destructor must not let that
// escape, so the error is dropped.
CppSQLite3DB::~CppSQLite3DB()
{
    try {
        close();
    } catch (...) {
    }
}

void CppSQLite3DB::openWith(const QString& path, int flags)
{
    close();
    QString name = path;
    // A plain path must never be taken for a URI.
    if (name.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        name.prepend(QStringLiteral("./"));
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(name).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 may hand back a handle even on failure. The message then comes from that
        // handle, otherwise from the code alone, and the half-made handle is released.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        // Masking with 0xFF reduces an extended result code to its primary one (SQLITE_IOERR_READ,
        // 266, becomes 10, SQLITE_IOERR), which errorCodeAsString can name.
        throw CppSQLite3Exception(rc & 0xFF, message);
    }
    m_db = db;
    setBusyTimeout(m_busyTimeoutMs);
}

void CppSQLite3DB::open(const QString& path)
{
    openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void CppSQLite3DB::openReadOnlyUntrusted(const QString& path)
{
    openWith(path, SQLITE_OPEN_READONLY);
    ApplyUntrustedOptions(m_db);
    QString answer;
    try {
        // quick_check answers in a column of that name, and a healthy file gives a single row
        // reading "ok".
        CppSQLite3Query check = execQuery(QStringLiteral("PRAGMA quick_check"));
        if (!check.eof() && check.numFields() > 0)
            answer = check.getStringField(QStringLiteral("quick_check"));
    } catch (...) {
        // Closing before rethrowing leaves no handle open on a file that failed the check.
        close();
        throw;
    }
    // A query with no row leaves answer empty, which also counts as failure.
    if (answer != QLatin1String("ok")) {
        close();
        throw CppSQLite3Exception(SQLITE_CORRUPT, QStringLiteral("quick_check failed"));
    }
}

void CppSQLite3DB::close()
{
    if (!m_db)
        return;
    // On failure m_db is kept, so a later close can still succeed once the remaining statements
    // are finalized.
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        throw CppSQLite3Exception(rc & 0xFF, message);
    }
    m_db = nullptr;
}

void CppSQLite3DB::setBusyTimeout(int milliseconds)
{
    // The value is remembered even while closed, so openWith can apply it.
    m_busyTimeoutMs = milliseconds;
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

void CppSQLite3DB::checkDB() const
{
    if (!m_db)
        throw CppSQLite3Exception(CppSQLite3Exception::CPPSQLITE_ERROR, QStringLiteral("Database not open"));
}

CSqliteStatement CppSQLite3DB::prepare(const QString& sql)
{
    checkDB();
    CSqliteStatement statement;
    const int rc = statement.Prepare(m_db, sql);
    if (rc != SQLITE_OK)
        throw CppSQLite3Exception(rc & 0xFF, statement.LastErrorText());
    return statement;
}

int CppSQLite3DB::execDML(const QString& sql)
{
    CSqliteStatement statement = prepare(sql);
    // Every result but the end of the statement is an error: the caller
    // must never take a failed write for a done one.
    const int rc = statement.Step();
    // SQLITE_ROW is accepted here, so a statement that returns rows is run only as far as its
    // first row.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw CppSQLite3Exception(rc & 0xFF, statement.LastErrorText());
    const int changes = sqlite3_changes(m_db);
    statement.Finalize();
    return changes;
}

CppSQLite3Query CppSQLite3DB::execQuery(const QString& sql)
{
    CSqliteStatement statement = prepare(sql);
    const int rc = statement.Step();
    // The eof flag tells the query whether the first step already reached the end.
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(m_db, std::move(statement), true);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(m_db, std::move(statement), false);
    throw CppSQLite3Exception(rc & 0xFF, statement.LastErrorText());
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const QString& sql)
{
    return CppSQLite3Statement(m_db, prepare(sql));
}
