/*
 * A forward cursor over an already-stepped CSqliteStatement. The constructor receives the
 * statement on its first row (or at its end), caches the column names, and nextRow steps on until
 * SQLITE_DONE sets eof. Every accessor first checks that the statement is still prepared. After
 * finalize, or after a failed step, they therefore throw instead of reading.
 */
#include "exchange/CppSQLite3Query.h"

#include <sqlite3.h>

#include "exchange/CppSQLite3Exception.h"

CppSQLite3Query::CppSQLite3Query(sqlite3* db, CSqliteStatement&& statement, bool eof)
    : m_db(db), m_statement(std::move(statement)), m_eof(eof)
{
    // Names are read once, in column order. With two columns of the same name, fieldIndex finds
    // the first.
    m_columns = m_statement.ColumnCount();
    m_names.reserve(m_columns);
    for (int field = 0; field < m_columns; ++field)
        m_names.append(m_statement.ColumnName(field));
}

CppSQLite3Query::~CppSQLite3Query()
{
    // Finalize errors are swallowed so that destruction never throws.
    try {
        finalize();
    } catch (...) {
    }
}

void CppSQLite3Query::checkVM() const
{
    if (!m_statement.IsPrepared())
        throw CppSQLite3Exception(CppSQLite3Exception::CPPSQLITE_ERROR, QStringLiteral("Null Virtual Machine pointer"));
}

void CppSQLite3Query::checkField(int field) const
{
    checkVM();
    if (field < 0 || field >= m_columns)
        throw CppSQLite3Exception(CppSQLite3Exception::CPPSQLITE_ERROR, QStringLiteral("Invalid field index requested"));
}

int CppSQLite3Query::numFields() const
{
    checkVM();
    return m_columns;
}

bool CppSQLite3Query::eof() const
{
    checkVM();
    return m_eof;
}

void CppSQLite3Query::nextRow()
{
    checkVM();
    const int rc = m_statement.Step();
    if (rc == SQLITE_DONE) {
        m_eof = true;
        return;
    }
    if (rc == SQLITE_ROW)
        return;
    // The error text is taken before Finalize. After this the query is dead, and each accessor
    // throws "Null Virtual Machine pointer".
    const QString message = m_statement.LastErrorText();
    m_statement.Finalize();
    throw CppSQLite3Exception(rc & 0xFF, message);
}

int CppSQLite3Query::fieldType(int field) const
{
    checkField(field);
    return m_statement.ColumnType(field);
}

int CppSQLite3Query::fieldIndex(const QString& name) const
{
    checkVM();
    if (!name.isEmpty()) {
        const int field = int(m_names.indexOf(name));
        if (field >= 0)
            return field;
    }
    throw CppSQLite3Exception(CppSQLite3Exception::CPPSQLITE_ERROR, QStringLiteral("Invalid field name requested"));
}

QString CppSQLite3Query::getStringField(const QString& name) const
{
    const int field = fieldIndex(name);
    // NULL gives a null QString, while an empty text gives "" (never null), so callers can tell
    // the two apart.
    if (m_statement.ColumnType(field) == SQLITE_NULL)
        return QString();
    QString text = m_statement.ColumnText(field);
    if (text.isNull())
        text = QStringLiteral("");
    return text;
}

int CppSQLite3Query::getIntField(int field, int nullValue) const
{
    // fieldType also range-checks the index, so a bad index throws instead of reading.
    if (fieldType(field) == SQLITE_NULL)
        return nullValue;
    return m_statement.ColumnInt(field);
}

int CppSQLite3Query::getIntField(const QString& name, int nullValue) const
{
    return getIntField(fieldIndex(name), nullValue);
}

void CppSQLite3Query::finalize()
{
    m_statement.Finalize();
}
