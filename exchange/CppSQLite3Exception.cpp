/*
 * Builds the exception's text from a SQLite result code and a detail message, and gives each code
 * its name.
 */
#include "exchange/CppSQLite3Exception.h"

#include <sqlite3.h>

#include <iterator>

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const QString& errorMessage) : m_errorCode(errorCode)
{
    // For example, code 11 with "quick_check failed" becomes "SQLITE_CORRUPT[11]: quick_check
    // failed".
    m_errorMessage = errorCodeAsString(errorCode) + u'[' + QString::number(errorCode) + QStringLiteral("]: ")
        + errorMessage;
}

// The SQLite-allocated message is copied into the QString before it is freed. A null message gives
// an empty detail.
CppSQLite3Exception::CppSQLite3Exception(int errorCode, char* errorMessage, bool freeMessage)
    : CppSQLite3Exception(errorCode, errorMessage ? QString::fromUtf8(errorMessage) : QString())
{
    if (freeMessage && errorMessage)
        sqlite3_free(errorMessage);
}

QString CppSQLite3Exception::errorCodeAsString(int errorCode)
{
    static const char* const kNames[] = {
        "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",      "SQLITE_ABORT",
        "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY",  "SQLITE_INTERRUPT",
        "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",      "SQLITE_CANTOPEN",
        "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",    "SQLITE_CONSTRAINT",
        "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",      "SQLITE_FORMAT",
        "SQLITE_RANGE",
    };
    // The table is indexed by primary codes 0 to 25 in SQLite's order. ROW (100), DONE (101) and
    // the layer's 1000 fall to the switch, and extended codes above 255 come out as UNKNOWN_ERROR.
    if (errorCode >= 0 && errorCode < int(std::size(kNames)))
        return QLatin1StringView(kNames[errorCode]);
    switch (errorCode) {
    case SQLITE_ROW: return QStringLiteral("SQLITE_ROW");
    case SQLITE_DONE: return QStringLiteral("SQLITE_DONE");
    case CPPSQLITE_ERROR: return QStringLiteral("CPPSQLITE_ERROR");
    default: return QStringLiteral("UNKNOWN_ERROR");
    }
}
