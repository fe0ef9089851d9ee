#pragma once
// The one place that talks to SQLite statements: prepare, bind, step and
// read columns. The data-file wrapper and the mobile exchange files both go
// through it, so binding, text conversion and error capture behave the same
// everywhere.
//
// Every call returns the SQLite result code; on a failure LastErrorText()
// holds the message captured at that moment (sqlite3_errmsg or our own
// words for a misuse caught here).
#include <QString>

#include "data/SqlValue.h"

struct sqlite3;
struct sqlite3_stmt;

class CSqliteStatement
{
public:
    CSqliteStatement() = default;
    ~CSqliteStatement();
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;
    CSqliteStatement(CSqliteStatement&& other) noexcept;
    CSqliteStatement& operator=(CSqliteStatement&& other) noexcept;

    // Compiles one statement. Text after the first statement (other than
    // blanks and ";") is refused, so one call can never run two statements.
    // persistent: the statement will be kept and reused (a cache hint).
    int Prepare(sqlite3* db, const QString& sql, bool persistent = false);
    bool IsPrepared() const { return m_stmt != nullptr; }
    void Finalize();

    int ParameterCount() const;
    // index counts from 1, as in SQLite.
    int Bind(int index, const CSqlValue& value);
    // Binds every value in order; the number of values must equal the number
    // of parameters (a placeholder left unbound would silently read NULL).
    int BindAll(const CSqlParams& params);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step();
    // Ready for the next run: reset and bindings cleared. Returns the code of
    // the last step as sqlite3_reset does.
    int Reset();

    int ColumnCount() const;
    QString ColumnName(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int ColumnType(int column) const;
    qint64 ColumnInt64(int column) const;
    int ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    QString ColumnText(int column) const;
    QByteArray ColumnBlob(int column) const;
    // The column with its own storage class.
    CSqlValue ColumnValue(int column) const;

    // True when the statement does not write to the database.
    bool IsReadOnly() const;
    QString Sql() const { return m_sql; }
    QString LastErrorText() const { return m_errorText; }
    sqlite3_stmt* Handle() const { return m_stmt; }
    sqlite3* Database() const { return m_db; }

private:
    int Fail(int rc);
    int Fail(int rc, const QString& text);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
    QString m_errorText;
};

// sqlite3_errstr of a result code, as text.
QString SqliteCodeText(int code);

// For a connection to a file that came from outside (picked by the user or
// received): defensive mode on and the schema's own code (triggers, views,
// functions it names) not trusted, so opening and reading such a file can
// never run anything it brings along.
void ApplyUntrustedOptions(sqlite3* db);
