#include "data/QDTransaction.h"

#include <QString>

#include <sqlite3.h>

#include "data/QDDatabase.h"

namespace {

QString SavepointName(int depth)
{
    return QStringLiteral("trellane_sp") + QString::number(depth);
}

} // namespace

CQDTransaction::CQDTransaction(CQDDatabase& db) : m_db(db)
{
    if (!m_db.Open())
        return;
    const int depth = m_db.m_savepointDepth + 1;
    if (!m_db.QueryExecute(QStringLiteral("SAVEPOINT ") + SavepointName(depth)))
        return;
    m_db.m_savepointDepth = depth;
    m_depth = depth;
    m_openSerial = m_db.GetOpenSerial();
    m_active = TRUE;
}

CQDTransaction::~CQDTransaction()
{
    if (m_active)
        Rollback();
}

bool CQDTransaction::SameConnection() const
{
    return m_db.IsOpen() && m_db.GetOpenSerial() == m_openSerial;
}

BOOL CQDTransaction::Commit()
{
    if (!m_active)
        return FALSE;
    // SQLite itself may have rolled the whole transaction back after an
    // error such as a full disk; then there is nothing left to keep.
    if (!SameConnection() || sqlite3_get_autocommit(m_db.GetConnection())) {
        m_active = FALSE;
        if (SameConnection()) {
            m_db.m_savepointDepth = m_depth - 1;
            m_db.SettleAfterCommit(m_depth, false);
        }
        return FALSE;
    }
    // Moved away under it, the transaction cannot commit: SQLite would make
    // the commit's files by the names of the folder the files left (where
    // another planner's copy may be) and take its journal by that name.
    if (m_depth == 1 && m_db.FileMovedAway()) {
        Rollback();
        return FALSE;
    }
    if (!m_db.QueryExecute(QStringLiteral("RELEASE ") + SavepointName(m_depth))) {
        Rollback();
        return FALSE;
    }
    m_db.m_savepointDepth = m_depth - 1;
    m_active = FALSE;
    m_db.SettleAfterCommit(m_depth, true);
    return TRUE;
}

void CQDTransaction::Rollback()
{
    if (!m_active)
        return;
    m_active = FALSE;
    if (!SameConnection())
        return;
    m_db.m_savepointDepth = m_depth - 1;
    if (!sqlite3_get_autocommit(m_db.GetConnection()) && m_depth == 1 && m_db.FileMovedAway()) {
        // Rolled back whole: releasing the savepoint after it would try a
        // commit by the names of the folder the files left.
        m_db.QueryExecute(QStringLiteral("ROLLBACK"));
    } else if (!sqlite3_get_autocommit(m_db.GetConnection())) {
        const QString name = SavepointName(m_depth);
        m_db.QueryExecute(QStringLiteral("ROLLBACK TO ") + name);
        m_db.QueryExecute(QStringLiteral("RELEASE ") + name);
    }
    m_db.SettleAfterCommit(m_depth, false);
}
