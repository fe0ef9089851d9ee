#pragma once
// Another program holding an SQLite file in an exclusive transaction, from
// the object's making until Release or its end: every other connection's
// read or write of the file waits out its busy time and fails meanwhile.
#include <QFile>
#include <QString>

#include <sqlite3.h>

namespace testsupport {

class CExclusiveHold
{
public:
    explicit CExclusiveHold(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
            m_held = sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~CExclusiveHold() { Release(); }
    CExclusiveHold(const CExclusiveHold&) = delete;
    CExclusiveHold& operator=(const CExclusiveHold&) = delete;

    bool IsHeld() const { return m_held; }
    // Ends the transaction, writing nothing, and closes the connection.
    void Release()
    {
        if (m_held)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_held = false;
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_held = false;
};

} // namespace testsupport
