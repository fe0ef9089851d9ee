#pragma once
// The rows of one SELECT, read completely when the statement ran, so a
// record set never holds the database (a later statement, a DROP or a close
// cannot conflict with it).
//
// Columns are found by name without regard to case ("location" finds
// "Location"); the name table is built once per statement. Typed reads of
// NULL give "", 0 or an invalid date. Reading a column the row does not
// have gives the same neutral value and records a column error, which the
// caller can log and clear (a foreign or older file may lack a column).
#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

#include "data/SqlValue.h"

class CSqliteStatement;

class CQDRecordset
{
public:
    CQDRecordset() = default;

    // Steps the prepared, bound statement to its end, keeping every row.
    // Returns SQLITE_DONE or the error code of the failing step. With
    // maxRows > 0 it stops after that many rows and returns SQLITE_ROW when
    // it did: the next Fill goes on with the next row.
    int Fill(CSqliteStatement& statement, int maxRows = 0);
    // Takes rows read elsewhere (a foreign file's reader): the column names,
    // then names.size() values per row, row after row.
    void Assign(const QStringList& names, std::deque<CSqlValue>&& values);

    // Navigation: the set starts on its first row.
    void MoveFirst() { m_pos = 0; }
    void MoveNext() { if (m_pos < m_rowCount) ++m_pos; }
    void MovePrevious() { if (m_pos >= 0) --m_pos; }
    void MoveLast() { m_pos = m_rowCount > 0 ? m_rowCount - 1 : 0; }
    // Moves n rows from the current one (negative moves back); stops at the
    // ends.
    void Move(int n);
    bool IsEOF() const { return m_pos >= m_rowCount; }
    bool IsBOF() const { return m_pos < 0 || m_rowCount == 0; }
    int GetRecordCount() const { return m_rowCount; }
    int GetPosition() const { return m_pos; }

    // Columns.
    int GetColumnCount() const { return int(m_names.size()); }
    QString GetColumnName(int column) const { return m_names.value(column); }
    // -1 when the statement has no column of that name.
    int FindColumn(const char* name) const;
    int FindColumn(const QString& name) const;
    bool HasColumn(const char* name) const { return FindColumn(name) >= 0; }

    // Reads of the current row by column name or index.
    CSqlValue GetValue(const char* name) const { return ValueAt(Resolve(name)); }
    QString GetString(const char* name) const { return ValueAt(Resolve(name)).ToString(); }
    int GetInt(const char* name) const { return int(ValueAt(Resolve(name)).ToInt64()); }
    qint64 GetInt64(const char* name) const { return ValueAt(Resolve(name)).ToInt64(); }
    double GetDouble(const char* name) const { return ValueAt(Resolve(name)).ToDouble(); }
    COleDateTime GetDate(const char* name) const { return ValueAt(Resolve(name)).ToDate(); }
    QByteArray GetBlob(const char* name) const { return ValueAt(Resolve(name)).ToBlob(); }
    bool IsNull(const char* name) const { return ValueAt(Resolve(name)).IsNull(); }

    CSqlValue GetValue(const QString& name) const { return ValueAt(Resolve(name)); }
    QString GetString(const QString& name) const { return ValueAt(Resolve(name)).ToString(); }
    int GetInt(const QString& name) const { return int(ValueAt(Resolve(name)).ToInt64()); }
    qint64 GetInt64(const QString& name) const { return ValueAt(Resolve(name)).ToInt64(); }
    double GetDouble(const QString& name) const { return ValueAt(Resolve(name)).ToDouble(); }
    COleDateTime GetDate(const QString& name) const { return ValueAt(Resolve(name)).ToDate(); }
    QByteArray GetBlob(const QString& name) const { return ValueAt(Resolve(name)).ToBlob(); }
    bool IsNull(const QString& name) const { return ValueAt(Resolve(name)).IsNull(); }

    const CSqlValue& GetValueAt(int column) const { return ValueAt(column); }

    // Roughly the memory the rows hold: their texts and blobs, and a little
    // for each value.
    qint64 HeldBytes() const;

    // Set by a read of a missing column (or a read past the last row); the
    // text names what was asked for.
    bool HasColumnError() const { return !m_columnError.isEmpty(); }
    QString GetColumnError() const { return m_columnError; }
    void ClearColumnError() { m_columnError.clear(); }

private:
    int Resolve(const char* name) const;
    int Resolve(const QString& name) const;
    const CSqlValue& ValueAt(int column) const;

    QStringList m_names;
    // Case-folded (ASCII) hash of each column name, for lookups that do not
    // allocate.
    std::vector<quint32> m_hashes;
    // Row-major, m_names.size() per row. Chunked, so a large result grows
    // without moving what it holds or touching fresh pages again and again.
    std::deque<CSqlValue> m_values;
    int m_rowCount = 0;
    int m_pos = 0;
    mutable QString m_columnError;
};

using CQDRecordsetPtr = std::shared_ptr<CQDRecordset>;
