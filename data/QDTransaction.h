#pragma once
// A scoped, nestable transaction on one connection. The outermost one begins
// a transaction; one begun inside another becomes a savepoint of it, so an
// operation that protects itself also works inside a caller's transaction.
//
//   CQDTransaction tx(db);
//   if (!tx.IsActive()) return -1;
//   ... statements ...
//   if (!ok) return -1;        // leaving the scope rolls back
//   return tx.Commit() ? 0 : -1;
//
// Savepoints must end in the reverse order of their start (scopes do that).
// A connection closed meanwhile (the frame closes them while minimised, and
// closing rolls back) is never touched again.
#include "platform/WinTypes.h"

class CQDDatabase;

class CQDTransaction
{
public:
    explicit CQDTransaction(CQDDatabase& db);
    ~CQDTransaction();
    CQDTransaction(const CQDTransaction&) = delete;
    CQDTransaction& operator=(const CQDTransaction&) = delete;

    // True when the savepoint was begun and is not yet ended.
    BOOL IsActive() const { return m_active; }
    // Keeps the work (RELEASE). On failure the work is rolled back and
    // FALSE is returned.
    BOOL Commit();
    // Undoes the work since the start (ROLLBACK TO, then RELEASE).
    void Rollback();

private:
    bool SameConnection() const;

    CQDDatabase& m_db;
    quint64 m_openSerial = 0;
    int m_depth = 0;
    BOOL m_active = FALSE;
};
