#pragma once
// The one error of the exchange files' SQLite layer. Every failure of the
// layer is thrown as one of these, by value, so that the exchange code can
// wrap a whole table in one handler.
#include <QString>

class CppSQLite3Exception
{
public:
    // The layer's own errors (a closed connection, a bad column request).
    static constexpr int CPPSQLITE_ERROR = 1000;

    // The message becomes "<code name>[<code>]: <message>".
    CppSQLite3Exception(int errorCode, const QString& errorMessage);
    // The same with a message SQLite allocated; when freeMessage is set it
    // is released with SQLite's allocator once copied.
    CppSQLite3Exception(int errorCode, char* errorMessage, bool freeMessage);
    virtual ~CppSQLite3Exception() = default;
    CppSQLite3Exception(const CppSQLite3Exception&) = default;
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;

    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

    // "SQLITE_OK" ... "SQLITE_DONE", "CPPSQLITE_ERROR", else "UNKNOWN_ERROR".
    static QString errorCodeAsString(int errorCode);

private:
    int m_errorCode = 0;
    QString m_errorMessage;
};
