/*
 * Reads a statement's rows into one flat row-major store, or takes rows read elsewhere, and
 * answers reads of the current row by column name or index. Fill and Assign both rebuild the name
 * and hash tables that FindColumn scans. Resolve turns an unknown name into a column error, and
 * ValueAt turns a position off the rows into one; both then give a shared null value instead of
 * failing.
 */
#include "data/QDRecordset.h"

#include <QByteArray>

#include <sqlite3.h>

#include "data/SqliteStatement.h"

namespace {

// FNV-1a over the ASCII-lower-cased bytes of a name.
quint32 FoldedHash(const char* name)
{
    quint32 h = 2166136261u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        unsigned char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        h = (h ^ c) * 16777619u;
    }
    return h;
}

const CSqlValue& NullValue()
{
    static const CSqlValue null;
    return null;
}

} // namespace

int CQDRecordset::Fill(CSqliteStatement& statement, int maxRows)
{
    m_names.clear();
    m_hashes.clear();
    m_values.clear();
    m_rowCount = 0;
    m_pos = 0;
    m_columnError.clear();

    // The columns are taken once the statement has stepped: a statement
    // prepared before the schema changed (a column added) is prepared again
    // by its first step, and "*" then names the columns there are now.
    int rc = statement.Step();
    const int columns = statement.ColumnCount();
    m_names.reserve(columns);
    m_hashes.reserve(columns);
    for (int c = 0; c < columns; ++c) {
        const QString name = statement.ColumnName(c);
        m_names << name;
        m_hashes.push_back(FoldedHash(name.toUtf8().constData()));
    }

    // The first pass uses the Step already taken for the columns, so an empty result or a failing
    // first step returns with the names set and no rows.
    for (;; rc = statement.Step()) {
        if (rc == SQLITE_DONE)
            return rc;
        if (rc != SQLITE_ROW)
            return rc;
        for (int c = 0; c < columns; ++c)
            m_values.push_back(statement.ColumnValue(c));
        // Counting starts at 1, so maxRows 0 never matches and every row is read; with maxRows 2
        // it returns after the second row, and the next Fill's first Step gives the third.
        if (++m_rowCount == maxRows)
            return SQLITE_ROW;
    }
}

void CQDRecordset::Assign(const QStringList& names, std::deque<CSqlValue>&& values)
{
    m_names = names;
    m_hashes.clear();
    m_hashes.reserve(size_t(names.size()));
    for (const QString& name : names)
        m_hashes.push_back(FoldedHash(name.toUtf8().constData()));
    m_values = std::move(values);
    // Values short of a full row are not counted: 7 values over 3 names give 2 rows.
    m_rowCount = names.isEmpty() ? 0 : int(m_values.size() / size_t(names.size()));
    m_pos = 0;
    m_columnError.clear();
}

qint64 CQDRecordset::HeldBytes() const
{
    qint64 bytes = 0;
    for (const CSqlValue& value : m_values) {
        bytes += qint64(sizeof(CSqlValue));
        if (value.GetType() == CSqlValue::Text)
            bytes += value.TextValue().size() * qint64(sizeof(QChar));
        else if (value.GetType() == CSqlValue::Blob)
            bytes += value.BlobValue().size();
    }
    return bytes;
}

void CQDRecordset::Move(int n)
{
    // Widened first so a large n cannot overflow before clamping; the position stays within -1
    // (before the first row) and m_rowCount (past the last).
    qint64 p = qint64(m_pos) + n;
    if (p < -1)
        p = -1;
    if (p > m_rowCount)
        p = m_rowCount;
    m_pos = int(p);
}

int CQDRecordset::FindColumn(const char* name) const
{
    if (!name)
        return -1;
    const quint32 h = FoldedHash(name);
    for (int c = 0; c < int(m_hashes.size()); ++c) {
        // The hash skips the text compare for most columns, but the compare still decides, since
        // two names can share a hash.
        if (m_hashes[size_t(c)] == h
            && m_names.at(c).compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

int CQDRecordset::FindColumn(const QString& name) const
{
    return FindColumn(name.toUtf8().constData());
}

int CQDRecordset::Resolve(const char* name) const
{
    const int c = FindColumn(name);
    // Only the error is recorded here; ValueAt given -1 then quietly returns the null value.
    if (c < 0)
        m_columnError = QStringLiteral("Item cannot be found in the collection: ") + QString::fromUtf8(name);
    return c;
}

int CQDRecordset::Resolve(const QString& name) const
{
    const int c = FindColumn(name);
    if (c < 0)
        m_columnError = QStringLiteral("Item cannot be found in the collection: ") + name;
    return c;
}

const CSqlValue& CQDRecordset::ValueAt(int column) const
{
    if (column < 0 || column >= int(m_names.size()))
        return NullValue();
    // The column is checked first, so a missing column read at EOF keeps the missing-column
    // message.
    if (m_pos < 0 || m_pos >= m_rowCount) {
        m_columnError = QStringLiteral("Either BOF or EOF is True, or the current record has been deleted.");
        return NullValue();
    }
    // Row 2 of a 3-column set, column 1, is value 2*3+1 = 7.
    return m_values[size_t(m_pos) * m_names.size() + size_t(column)];
}
