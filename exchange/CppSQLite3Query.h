#pragma once
// The rows of a query on an exchange file, read forward one at a time.
// Columns are found by their exact (case-sensitive) name. Failures throw
// CppSQLite3Exception.
#include <QString>
#include <QStringList>

#include "data/SqliteStatement.h"

class CppSQLite3Query
{
public:
    CppSQLite3Query() = default;
    // The query is on its first row, or at its end when eof.
    CppSQLite3Query(sqlite3* db, CSqliteStatement&& statement, bool eof);
    virtual ~CppSQLite3Query();
    CppSQLite3Query(CppSQLite3Query&& other) noexcept = default;
    CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept = default;

    int numFields() const;
    bool eof() const;
    void nextRow();
    // SQLITE_INTEGER ... SQLITE_NULL of the current row.
    int fieldType(int field) const;
    int fieldIndex(const QString& name) const;
    // The column's text; a null QString for NULL.
    QString getStringField(const QString& name) const;
    int getIntField(int field, int nullValue = 0) const;
    int getIntField(const QString& name, int nullValue = 0) const;
    void finalize();

private:
    void checkVM() const;
    void checkField(int field) const;

    sqlite3* m_db = nullptr;
    CSqliteStatement m_statement;
    bool m_eof = true;
    int m_columns = 0;
    // The column names, read once: rows are read by name.
    QStringList m_names;
};
