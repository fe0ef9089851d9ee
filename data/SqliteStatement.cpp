/*
 * Owns one prepared SQLite statement and the text of its last error. A caller prepares a single
 * statement, binds values one by one or all at once with BindAll, steps until SQLITE_DONE while
 * reading the current row through the Column functions, and can then Reset to run it again with
 * new values. Finalize releases the statement and is also run by the destructor and by
 * move-assignment. The connection pointer is only borrowed and nothing here closes it. Every
 * failing path goes through Fail, which fills m_errorText and returns the code it was given.
 */
#include "data/SqliteStatement.h"

#include <sqlite3.h>

#include <cstring>
#include <utility>

#include <QStringDecoder>

#include "common/TextUtil.h"

namespace {

// A stored text as it was stored: one that begins with U+FEFF keeps it
// (every one of them), where QString::fromUtf8 takes the first for a
// byte-order mark and drops it.
QString SqliteStoredText(const char* text, int bytes)
{
    // A null pointer becomes a null QString. With leading bytes EF BB BF the decoder keeps U+FEFF
    // as a character, so EF BB BF 41 gives two characters rather than just "A".
    if (!text)
        return QString();
    if (bytes >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder asStored(QStringConverter::Utf8,
                                QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return asStored.decode(QByteArrayView(text, bytes));
    }
    return QString::fromUtf8(text, bytes);
}

} // namespace

CSqliteStatement::~CSqliteStatement()
{
    Finalize();
}

// The moved-from object is left with null pointers, so its destructor finalizes nothing.
CSqliteStatement::CSqliteStatement(CSqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)),
      m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_sql(std::move(other.m_sql)),
      m_errorText(std::move(other.m_errorText))
{
}

CSqliteStatement& CSqliteStatement::operator=(CSqliteStatement&& other) noexcept
{
    if (this != &other) {
        Finalize();
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_sql = std::move(other.m_sql);
        m_errorText = std::move(other.m_errorText);
    }
    return *this;
}

int CSqliteStatement::Fail(int rc)
{
    // The connection's message is used when there is a connection; otherwise only the code's
    // generic text is available.
    m_errorText = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : SqliteCodeText(rc);
    return rc;
}

int CSqliteStatement::Fail(int rc, const QString& text)
{
    m_errorText = text;
    return rc;
}

int CSqliteStatement::Prepare(sqlite3* db, const QString& sql, bool persistent)
{
    // A second Prepare on the same object first releases the earlier statement.
    Finalize();
    m_db = db;
    m_sql = sql;
    m_errorText.clear();
    if (!db)
        return Fail(SQLITE_MISUSE, QStringLiteral("no database connection"));

    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()),
                                      persistent ? SQLITE_PREPARE_PERSISTENT : 0, &m_stmt, &tail);
    if (rc != SQLITE_OK) {
        Fail(rc);
        Finalize();
        return rc;
    }
    // Text that is empty or holds only a comment prepares with SQLITE_OK but yields no statement.
    if (!m_stmt)
        return Fail(SQLITE_MISUSE, QStringLiteral("the text holds no statement"));
    // Anything after the first statement other than blanks and semicolons is refused, a trailing
    // comment included. "Select 1;" passes and "Select 1; Select 2" fails, so a second statement
    // is never silently ignored.
    for (const char* p = tail; p && p < utf8.constData() + utf8.size() && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            Finalize();
            return Fail(SQLITE_MISUSE, QStringLiteral("more than one statement in one call"));
        }
    }
    return SQLITE_OK;
}

void CSqliteStatement::Finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

int CSqliteStatement::ParameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

int CSqliteStatement::Bind(int index, const CSqlValue& value)
{
    if (!m_stmt)
        return Fail(SQLITE_MISUSE, QStringLiteral("statement not prepared"));
    int rc = SQLITE_OK;
    switch (value.GetType()) {
    case CSqlValue::Null:
        rc = sqlite3_bind_null(m_stmt, index);
        break;
    case CSqlValue::Integer:
        rc = sqlite3_bind_int64(m_stmt, index, value.IntegerValue());
        break;
    case CSqlValue::Real:
        rc = sqlite3_bind_double(m_stmt, index, value.RealValue());
        break;
    case CSqlValue::Text: {
        // toUtf8() writes half a surrogate pair as "?", a character the
        // text never held; U+FFFD says a character was lost.
        QString text = value.TextValue();
        ReplaceBrokenSurrogates(text);
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is destroyed
        // when this case ends.
        rc = sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                 SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    }
    case CSqlValue::Blob: {
        const QByteArray& bytes = value.BlobValue();
        // A null array binds NULL and an empty one binds a zero-length blob; ColumnBlob and
        // ColumnValue return the same distinction on reading.
        if (bytes.isNull())
            rc = sqlite3_bind_null(m_stmt, index);
        else if (bytes.isEmpty())
            rc = sqlite3_bind_zeroblob(m_stmt, index, 0);
        else
            rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
        break;
    }
    }
    return rc == SQLITE_OK ? rc : Fail(rc);
}

int CSqliteStatement::BindAll(const CSqlParams& params)
{
    if (!m_stmt)
        return Fail(SQLITE_MISUSE, QStringLiteral("statement not prepared"));
    const int expected = sqlite3_bind_parameter_count(m_stmt);
    // The counts must match exactly. Three parameters with two values fail with SQLITE_RANGE and
    // "2 values given for 3 parameters" before anything is bound.
    if (expected != params.size()) {
        return Fail(SQLITE_RANGE, QStringLiteral("%1 values given for %2 parameters")
                                      .arg(params.size())
                                      .arg(expected));
    }
    // Parameters are numbered from 1, values from 0.
    for (int i = 0; i < expected; ++i) {
        const int rc = Bind(i + 1, params.at(i));
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

int CSqliteStatement::Step()
{
    if (!m_stmt)
        return Fail(SQLITE_MISUSE, QStringLiteral("statement not prepared"));
    const int rc = sqlite3_step(m_stmt);
    // Both a row and the end of the rows count as success; any other code is recorded as the
    // error.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        return rc;
    return Fail(rc);
}

int CSqliteStatement::Reset()
{
    if (!m_stmt)
        return SQLITE_OK;
    // The reset's code repeats the last step's error, if there was one. Clearing the bindings
    // makes any parameter that is not bound again NULL on the next run.
    const int rc = sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    return rc;
}

int CSqliteStatement::ColumnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString CSqliteStatement::ColumnName(int column) const
{
    const char* name = m_stmt ? sqlite3_column_name(m_stmt, column) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

int CSqliteStatement::ColumnType(int column) const
{
    return m_stmt ? sqlite3_column_type(m_stmt, column) : SQLITE_NULL;
}

qint64 CSqliteStatement::ColumnInt64(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

int CSqliteStatement::ColumnInt(int column) const
{
    return m_stmt ? sqlite3_column_int(m_stmt, column) : 0;
}

double CSqliteStatement::ColumnDouble(int column) const
{
    return m_stmt ? sqlite3_column_double(m_stmt, column) : 0.0;
}

QString CSqliteStatement::ColumnText(int column) const
{
    if (!m_stmt)
        return QString();
    // The text is fetched before its length, the order SQLite asks for so that the byte count is
    // that of the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    return SqliteStoredText(text, bytes);
}

QByteArray CSqliteStatement::ColumnBlob(int column) const
{
    if (!m_stmt)
        return QByteArray();
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    // A zero-length blob comes back as a null pointer; the column type tells it apart from NULL.
    if (!data)
        return sqlite3_column_type(m_stmt, column) == SQLITE_NULL ? QByteArray() : QByteArray("");
    return QByteArray(static_cast<const char*>(data), bytes);
}

CSqlValue CSqliteStatement::ColumnValue(int column) const
{
    if (!m_stmt)
        return CSqlValue();
    // Every value of every row read passes here. The column is fetched under
    // the connection's lock once and read from the row itself, rather than
    // taking the lock again for its type, its bytes and its length; a
    // connection and its statements serve one thread at a time.
    sqlite3_value* value = sqlite3_column_value(m_stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return CSqlValue(qint64(sqlite3_value_int64(value)));
    case SQLITE_FLOAT:
        return CSqlValue(sqlite3_value_double(value));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const int bytes = sqlite3_value_bytes(value);
        return CSqlValue(SqliteStoredText(text, bytes));
    }
    case SQLITE_BLOB: {
        const void* data = sqlite3_value_blob(value);
        const int bytes = sqlite3_value_bytes(value);
        // As in ColumnBlob, a zero-length blob gives an empty but non-null array.
        return CSqlValue(data ? QByteArray(static_cast<const char*>(data), bytes) : QByteArray(""));
    }
    default:
        return CSqlValue();
    }
}

bool CSqliteStatement::IsReadOnly() const
{
    // True only for a prepared statement that does not itself write to the database.
    return m_stmt && sqlite3_stmt_readonly(m_stmt) != 0;
}

QString SqliteCodeText(int code)
{
    return QString::fromUtf8(sqlite3_errstr(code));
}

void ApplyUntrustedOptions(sqlite3* db)
{
    // Sets SQLite's defensive flag and clears SQLITE_DBCONFIG_TRUSTED_SCHEMA. Both are settings of
    // this one connection, so each connection needs its own call; the return codes are not
    // checked.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
}
