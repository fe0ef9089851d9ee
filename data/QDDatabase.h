#pragma once
// The planner's only door to a data file: one SQLite connection, the
// prepared statements run on it and the record set of the last statement.
// No SQLite error leaves this class: every failure is logged and turned into
// a 0 result (or a null record set).
//
// Values are always bound: every statement entry point has a variant that
// takes the values for its "?" placeholders. The variants without values are
// for fixed text only. A few Jet forms that the callers still write are
// translated first (TranslateJetSql).
//
// A failed statement logs, under "CQDDatabase::QueryExecute":
//   SQL MSG [statement text]    (placeholders only, never values)
//   Msg [sqlite3_errmsg]
//   Description [sqlite3_errstr of the extended code]
//   Source [SQLite]
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/QDRecordset.h"
#include "data/SqlValue.h"
#include "platform/WinTypes.h"

struct sqlite3;
class CSqliteStatement;

class CQDDatabase
{
public:
    enum OpenMode {
        // The program's own files: read-write, never created by opening.
        ReadWrite = 0,
        // Files that come from outside (picked by the user or received):
        // read-only, defensive, schema code not trusted.
        ReadOnlyUntrusted = 1,
        // Read-write, and the file is created (0600) when missing: only for
        // making new files (the blank templates, tests).
        CreateNew = 2,
    };

    CQDDatabase();
    ~CQDDatabase();
    CQDDatabase(const CQDDatabase&) = delete;
    CQDDatabase& operator=(const CQDDatabase&) = delete;

    // Remembers the file and opens it. SQLite files have no password: it is
    // accepted so callers keep one signature, and the files are protected by
    // their mode (0600 in a 0700 folder) instead. Returns IsOpen().
    int OpenFile(const QString& path, const QString& password, OpenMode mode = ReadWrite);
    // Opens the remembered file when closed. A file that is missing or not a
    // database fails here (the schema is read once), and the SQLite code is
    // kept for GetLastErrorCode(). Returns IsOpen().
    int Open();
    // Where a closed connection opens again (Open, or a statement on it; not
    // OpenFile): place answers, for the remembered path, the path to open
    // now, or empty to refuse the open. It is asked again once the file is
    // open, and an answer changed meanwhile closes it again. A file opened
    // elsewhere keeps its remembered path (GetPath); GetOpenPath says
    // where it is open.
    //
    // A connection left open while its file was moved (SQLite refuses every
    // write on it then) is placed again by the same answer before a
    // statement that begins a transaction: closed, and opened where the
    // answer says, or refused.
    using ReopenPlace = std::function<QString(const QString& path)>;
    void SetReopenPlace(ReopenPlace place) { m_reopenPlace = std::move(place); }
    // OpenFile read-write, but through the reopen place (Open): for a
    // connection of its own to a file whose place the caller knows better
    // than its path.
    int OpenPlaced(const QString& path);
    // "ATTACH DATABASE ? AS schema" of the file at path, placed by the same
    // answer (and attached again whenever the connection is placed again).
    int AttachPlaced(const QString& path, const QString& schema);
    QString GetOpenPath() const { return m_isOpen ? m_openPath : QString(); }
    // Finalises every statement and closes; 0 when it was not open.
    int Close();
    int IsOpen() const { return m_isOpen; }

    // Runs one statement. A statement on a closed object opens it first.
    // The flag is accepted and does not change the call. 1 success, 0 failure.
    int QueryExecute(const QString& sql);
    int QueryExecute(const QString& sql, const CSqlParams& params, BOOL flag = TRUE);
    // The flag form is a template so that a braced list of one number,
    // QueryExecute(sql, {1}), binds that value instead of passing a flag.
    template <typename Flag>
        requires std::is_integral_v<Flag>
    int QueryExecute(const QString& sql, Flag flag)
    {
        Q_UNUSED(flag);
        return QueryExecute(sql);
    }

    // Runs a query and returns all its rows, positioned on the first one;
    // null on failure. GetRecordCount() gives the number of rows.
    CQDRecordsetPtr Select(const QString& sql);
    CQDRecordsetPtr Select(const QString& sql, const CSqlParams& params);
    // Select for a read asked again and again with the same statement and
    // values (a view's records, each time it is shown): the rows it gave
    // last time are given again, without reading and decoding their texts
    // anew, while the file cannot have changed since. That holds while the
    // connection is the same open one, outside a transaction, with nothing
    // attached, and neither a statement on it (a row, the schema, a blob,
    // its temporary tables) nor another connection has changed anything.
    // Only a query whose rows follow from the file alone belongs here.
    CQDRecordsetPtr SelectReused(const QString& sql, const CSqlParams& params);
    // Runs a query and hands its rows to visit in batches of at most
    // batchRows, each a record set of its own positioned on its first row,
    // so that no more than one batch is held. The statement stays open
    // (and the file read-locked) until the last batch; visit may run other
    // statements meanwhile, and returns false to stop early. 1 when every
    // batch was read or visit stopped, 0 on failure (logged as Select's).
    int SelectInBatches(const QString& sql, const CSqlParams& params, int batchRows,
                        const std::function<bool(CQDRecordset&)>& visit);

    int GetRecordCount() const { return m_recordCount; }
    // sqlite3_changes() of the last statement (0 after one that changes no
    // rows, such as a query or a table definition).
    int GetRecordsAffected() const { return m_recordsAffected; }

    // "delete from <table>"
    int DeleteAll(const QString& table);
    // "delete from <table> where <condition>"; the condition is fixed text
    // and its values are bound.
    int DeleteWhere(const QString& table, const QString& condition);
    int DeleteWhere(const QString& table, const QString& condition, const CSqlParams& params);
    // Finalises the prepared statements, then "Drop Table <table>".
    int DropTable(const QString& table);
    // "Create Table <table> (<name> <type>,...)" from the first `count` pairs,
    // in Jet type words ("text(36)", "memo", "datetime", "int", "byte",
    // "longbinary").
    int CreateTable(const QString& table, const QStringList& columns, const QStringList& types, int count);

    // The connection (for the blob and merge code) and the last record set.
    sqlite3* GetConnection() const { return m_db; }
    // Whether a file of the connection (its own or one attached) is no
    // longer at the path it was opened by (its folder renamed aside, say),
    // or is reached by that path through another folder than the one this
    // process holds: a transaction over it can no longer end as SQLite ends
    // one there.
    bool FileMovedAway() const;
    CQDRecordsetPtr GetRecordset() const { return m_recordset; }
    // Lets go of the last record set (whoever took it keeps it): its rows,
    // long texts included, are held until the next statement otherwise.
    void ReleaseRecordset() { m_recordset.reset(); }
    QString GetPath() const { return m_path; }
    OpenMode GetOpenMode() const { return m_mode; }

    // SQLite result code of the last failure (primary and extended), 0 when
    // the last open or statement succeeded. Lets the opener tell a damaged
    // file (SQLITE_NOTADB, SQLITE_CORRUPT) from a locked or missing one.
    int GetLastErrorCode() const { return m_lastErrorCode & 0xFF; }
    int GetLastExtendedErrorCode() const { return m_lastErrorCode; }
    // True once an open or a statement on this object reported a damaged
    // file (SQLITE_CORRUPT, SQLITE_NOTADB); it stays set across reopening
    // until cleared, so a damaged file is never taken for a good one.
    bool HasSeenDamage() const { return m_damageSeen; }
    void ClearDamageSeen() { m_damageSeen = false; }

    // A name that can stand as a table or column name in statement text.
    static bool IsValidName(const QString& name);
    // Removes the super-journals of the file at path (of a transaction over
    // it and attached files) that name no journal still there: a process
    // killed as it began such a commit leaves one, which SQLite never
    // removes. Run once every file it may name has been opened.
    static void RemoveOrphanSuperJournals(const QString& path);
    // Settles the journal beside the file at path once a transaction over
    // it could not end where it began (its folder renamed aside while it
    // ran: SQLite removes a journal by the name it was made under): a live
    // one is rolled back, a dead one removed, each only while no connection
    // holds the file.
    static void RemoveDeadJournalOf(const QString& path);
    // The first file found beside the file at path that shows another
    // connection is (or was, when killed) writing it: its rollback journal,
    // a write-ahead log or a super-journal. Empty when there is none.
    static QString FindWriterTrace(const QString& path);

    // Takes the file's exclusive lock without waiting and keeps it until the
    // connection closes: no other connection can read or write the file
    // meanwhile. False, and the connection closed, when another connection
    // holds any lock on it (or the file cannot be opened).
    bool HoldExclusiveLock();
    // Whether statements wait out another connection's lock (the default)
    // or fail at once with SQLITE_BUSY: for a read that is to be answered
    // now or not at all.
    void WaitForLocks(bool wait);
    // Every statement of this connection ends at once (SQLITE_INTERRUPT)
    // once *stop is set: long work (a whole-file copy) stops at its next
    // step when its run is called off. Null: never.
    void SetStopFlag(const std::atomic<bool>* stop);

    // Asked before the first statement that would write the file is
    // prepared on this connection (from now on, and after every reopen):
    // true lets that statement and every later one go on; false refuses the
    // statement (SQLITE_AUTH) and counts as damage seen, and the next write
    // asks again. For a check of the whole file that runs beside the start
    // (CDataFileCheck): reads go on meanwhile, a write waits for its answer.
    // Null: nothing is asked.
    using WriteCheck = std::function<bool()>;
    void SetWriteCheck(WriteCheck check);

    // Counts opens, so a savepoint begun on an earlier connection is never
    // released on a later one.
    quint64 GetOpenSerial() const { return m_openSerial; }
    int GetSavepointDepth() const { return m_savepointDepth; }

    // Runs work once what this connection has written so far is committed:
    // at once outside a transaction, else when the outermost transaction
    // commits. Work queued inside a savepoint that is rolled back (or on a
    // connection closed before its commit) is dropped, so a change kept in
    // another file never outlives the rows it belongs to.
    void AfterCommit(std::function<void()> work);

private:
    friend class CQDTransaction;

    int OpenAt(const QString& place);
    int AttachAt(const QString& path, const QString& schema);
    // The open file is no longer at the path it was opened at, and no
    // statement is under way on the connection.
    bool MovedWhileOpen() const;
    // FileMovedAway for one schema of the connection.
    bool SchemaMovedAway(const char* schema) const;
    int Execute(const QString& sql, const CSqlParams* params, CQDRecordsetPtr* rows);
    CSqliteStatement* CachedStatement(const QString& text, int* rc, QString* error);
    void FinalizeStatements();
    void LogFailure(const QString& sql, const QString& message, int code);
    // Savepoint depth ended: kept hands its queued work to the enclosing
    // level (and runs it all once the outermost has committed), else the
    // work queued at that depth and deeper is dropped.
    void SettleAfterCommit(int depth, bool kept);
    void NoteDamage(int code);
    int Refuse(const QString& sql, const QString& message);
    void InstallWriteCheck();
    static int AuthorizeWrite(void* self, int action, const char* first, const char* second, const char* schema,
                              const char* trigger);

    QString m_path;
    QString m_openPath;
    ReopenPlace m_reopenPlace;
    QList<QPair<QString, QString>> m_attached; // (schema, path) of AttachPlaced
    OpenMode m_mode = ReadWrite;
    sqlite3* m_db = nullptr;
    const std::atomic<bool>* m_stopFlag = nullptr;
    WriteCheck m_writeCheck;
    bool m_waitForLocks = true;
    CQDRecordsetPtr m_recordset;
    int m_isOpen = 0;
    int m_recordCount = 0;
    int m_recordsAffected = 0;
    int m_lastErrorCode = 0;
    bool m_damageSeen = false;
    quint64 m_openSerial = 0;
    int m_savepointDepth = 0;
    QHash<QString, CSqliteStatement*> m_statements;
    // The reads SelectReused keeps, most recent last, and what the file was
    // when they were read.
    struct ReusedRead
    {
        QString sql;
        CSqlParams params;
        CQDRecordsetPtr rows;
        qint64 weight = 0;
    };
    struct FileStamp
    {
        quint64 openSerial = 0;
        unsigned mainVersion = 0;
        unsigned tempVersion = 0;
        qint64 totalChanges = 0;
        bool operator==(const FileStamp&) const = default;
    };
    // What the file and the connection are now; false when a read here
    // cannot be kept (a transaction open, a file attached).
    bool CurrentStamp(FileStamp* stamp);
    std::vector<ReusedRead> m_reused;
    FileStamp m_reusedStamp;
    qint64 m_reusedWeight = 0;
    std::vector<std::pair<int, std::function<void()>>> m_afterCommit; // (savepoint depth, work)
};

// While it lives, the connection's page cache may grow to hold every page of
// its file (up to kMaxPages): for statements that run one after another over
// the same long texts, such as a search's count and then its page of rows.
// With SQLite's default cache (about 2 MB) each of them would read a longer
// text from the file again. At its end the connection's earlier cache size
// returns, the pages over it and the last record set are let go, and once
// no such guard has ended for kGiveBackAfterMs the heap's free pages are
// handed back to the system. A connection closed or opened again meanwhile
// is left as it is.
class CQDPagesHeld
{
public:
    static constexpr int kMaxPages = 65536;
    static constexpr int kGiveBackAfterMs = 10000;

    explicit CQDPagesHeld(CQDDatabase& db);
    ~CQDPagesHeld();
    CQDPagesHeld(const CQDPagesHeld&) = delete;
    CQDPagesHeld& operator=(const CQDPagesHeld&) = delete;

private:
    CQDDatabase& m_db;
    quint64 m_serial = 0;
    int m_before = 0;
    bool m_raised = false;
};
