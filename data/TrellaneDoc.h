#pragma once
// The document: owner of the two data-file connections and the only way from
// views, dialogs, print callbacks and exchange code to stored records.
//
// A read is a two-step conversation: the caller sets query conditions (date
// range, search text and paging, task sort, group filter, the Google-sync
// flag), then calls GetData, which takes the conditions and forgets them,
// so each holds for exactly one read (the sort settings stay). Sync workers
// read through connections of their own and pass a CQueryCondition instead.
//
// Every key, text, date and number is bound, never formatted into SQL;
// texts are stored in the katakana token form (data/SpecialChars.h) and
// read back converted. Each top-level change runs in one savepoint, so
// inside a caller's transaction it nests, and a failure is reported once,
// by the operation the caller called: one "Fail" log line, then one message
// through the prompt, or, in deferred-change mode, one DeferredChange for
// the merge.
//
// The implementation is split by subject: TrellaneDoc.cpp (life,
// conditions, conversions, services), TrellaneDocOpen.cpp (opening,
// recovery, merge entry), TrellaneDocMigrate.cpp, TrellaneDocRead.cpp (row
// reader), TrellaneDocQuery.cpp (the SELECTs and counts),
// TrellaneDocWrite.cpp (insert, delete, update), TrellaneDocChange.cpp (soft
// deletes and the other changes), TrellaneDocFiles.cpp (attachments),
// TrellaneDocClipboard.cpp and TrellaneDocUserInfo.cpp.
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "data/AlarmMemory.h"
#include "data/BaseData.h"
#include "data/DeferredChange.h"
#include "data/DocContext.h"
#include "data/DocPaths.h"
#include "data/FileStore.h"
#include "data/HolidayTable.h"
#include "data/QDDatabase.h"
#include "data/QueryCondition.h"
#include "data/RecordPtrList.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CClock;
class CDataFileCheck;
class CDataList;
class CDocRegistry;
class CDocRowReader;
class CGoogleAlarm;
class CPlogFile;
class CQDRecordset;
class CSchedule;
class CUserPrompt;
class CWLLink;

class CTrellaneDoc
{
public:
    // The database password of both data files. SQLite files have none; the
    // value is passed through to OpenFile, and the files are protected by
    // their mode instead.
    static const char* const kDatabasePassword;

    // Number of sort key ids with a direction flag.
    static constexpr int kSortKeyCount = CQueryCondition::kSortKeyCount;

    // Largest attachment body stored as given (10 MiB).
    static constexpr qint64 kMaxAttachmentBytes = 10485760;

    // Key of the built-in contact group "기타", which is never removed.
    static const char* const kBuiltinAddressGroupKey;

    // Makes this the program's document (theDoc), opens both files
    // (recovering a damaged general-data file from its backup copy),
    // migrates an older general-data file and builds the holiday table.
    // Failures are logged and shown; the document exists either way.
    explicit CTrellaneDoc(const CDocPaths& paths, const CDocContext& context = CDocContext());
    // The same with both files named; their folder is the data folder.
    CTrellaneDoc(const QString& dataFilePath, const QString& fileDataFilePath);
    // Clears the clipboard and the deferred changes, closes both connections
    // and compacts the general-data file, then the file-data file.
    ~CTrellaneDoc();
    CTrellaneDoc(const CTrellaneDoc&) = delete;
    CTrellaneDoc& operator=(const CTrellaneDoc&) = delete;

    // The factory of the document: a new document, or null when it cannot
    // be made.
    static CTrellaneDoc* CreateObject(const CDocPaths& paths, const CDocContext& context = CDocContext());

    const CDocPaths& GetPaths() const { return m_paths; }
    // Points the document at other data files (the data folder stays), for
    // the page that moves or switches them: call it while both connections
    // are closed; the next InItDB opens the files named here.
    void SetFilePaths(const QString& dataFilePath, const QString& fileDataFilePath)
    {
        m_paths.dataFilePath = dataFilePath;
        m_paths.fileDataFilePath = fileDataFilePath;
    }

    // ---- opening, migration, merge (TrellaneDocOpen.cpp, ...Migrate.cpp) ---

    // Opens whichever of the two files is not open. Returns at once (1)
    // when both are open already. A general-data file that is missing,
    // empty or not a readable database is set aside under a time-stamped
    // name and replaced by a copy of the backup; a locked or inaccessible
    // one is left alone. With checkVersion the migration runs afterwards
    // (only when the general-data file is open) and its result is returned;
    // otherwise 1 when both files are open, 0 when not.
    int InItDB(BOOL checkVersion);
    // Brings the general-data file step by step to the current version.
    // 1 when it is current afterwards (or was); 0 when the file is not open,
    // its version cannot be read or a step failed (that step is rolled back
    // and runs again at the next start).
    int DataBaseVersionCheck();
    // mode 0: merges the other edition's "QDData.vdb" from the data folder
    // (the merge object's result); 1: removes duplicate records, answers 1;
    // any other mode: nothing, 1.
    int MergeOtherEditionDB(int mode);

    // ---- keys, copies, stored text form -----------------------------------

    // A fresh key: the 36-character upper-case form, or with hyphenated
    // FALSE the 32 lower-case digits that Google appointments use.
    static void CreateGUIDKey(QString& key, BOOL hyphenated = TRUE);
    // A new record of dataType, assigned from source when given (see
    // data/RecordFactory.h). The caller owns it.
    static CBaseData* CreateDataCopy(int dataType, const CBaseData* source = nullptr);
    // Direction 1 turns tokens into katakana, any other value katakana into
    // tokens. Returns the number of replacements.
    static int ConvertSpecialChars(QString& text, int direction);
    // The same on every text field of the record (null fields skipped).
    static void ConvertRecordText(CBaseData* record, int direction);
    // Stores the record again (in the token form) when one of its texts
    // holds one of the 26 katakana: an attachment through UpdatePlogFile
    // with operation 13, any other record through UpdateData. Otherwise
    // nothing. 0 when nothing failed.
    int ResaveIfSpecialChars(CBaseData* record);

    // ---- connections -------------------------------------------------------

    // which 0: the general connection; any other value: the file connection.
    int IsDatabaseOpen(int which) const;
    // True when this document replaced a damaged general-data file by its
    // backup copy: the backup is then the last known good copy and is
    // kept as it is until a later session ends normally.
    bool IsRestoredFromBackup() const { return m_restoredFromBackup; }
    // The whole-file check of the general-data file that the start's open
    // left running beside it (CDocContext::checkBesideStart): waited for
    // here, and what the open does with a damaged file done now. FileSound
    // also when there was none, or it could not run (logged: a write meets
    // what kept it from running itself). FileRecovered: the file was damaged
    // and the backup is in its place and open. FileNotRecovered: damaged,
    // and no backup could take its place; the user was told as at the open,
    // nothing more is written to it, and the start would have ended there.
    enum DataFileCheckOutcome { FileSound, FileRecovered, FileNotRecovered };
    int SettleDataFileCheck();
    // For another connection to the general-data file (a worker's, the
    // password check's): what it asks before its first write while that
    // check runs; null when none runs.
    CQDDatabase::WriteCheck PendingWriteCheck() const;
    // True when the general-data file held no record of the user's when
    // this document first opened it (a blank file placed at the start,
    // say): the backup of such a run must not take the place of one that
    // holds records.
    bool BeganWithoutRecords() const { return m_beganWithoutRecords; }
    // Closes the general connection, then the file connection. The next
    // statement opens them again.
    void CloseDatabase();
    CQDDatabase& GetGeneralDatabase() { return m_db; }
    CQDDatabase& GetFileDatabase() { return m_fileDb; }
    // Opens db, a connection of the caller's own (a worker's, an export's),
    // on one of this document's data files (path as in GetPaths), by the
    // rule of the document's own: where this planner holds the file now,
    // or not at all. Files attached to it (AttachPlaced) follow the same
    // rule. Returns db.IsOpen().
    int OpenHeldConnection(CQDDatabase& db, const QString& path);

    // ---- query conditions (each holds for the next read only) --------------

    void SetQueryStartDate(const COleDateTime& date) { m_cond.rangeStart = date; }
    void SetQueryEndDate(const COleDateTime& date) { m_cond.rangeEnd = date; }
    // The next read is a text search (the range is ignored).
    void SetSearchMode() { m_cond.searchMode = 1; }
    // The search text of the next read; it matches literally, "%", "_" and
    // "[" included, and katakana match their stored form.
    void SetSearchText(const QString& text);
    // Sort key ids of task and search reads: 0 Status, 1 Priority, 2 Content
    // (search reads: 2 puts the date first).
    void SetTaskSort(int firstKey, int secondKey);
    // Per sort key id, copies five values: for task reads non-zero
    // ascending; for search reads 1 ascending; for the address book 1
    // descending.
    void SetTaskSortOrder(const int order[kSortKeyCount]);
    // The address read's direction flags, one per card field index (its
    // first sort key is the field index given to SetTaskSort).
    void SetAddressSortOrder(const int order[CQueryCondition::kAddressFieldCount]);
    // Paging of the next search read: page from 1, rows per page, and rows
    // taken off the page's window (rows already shown by earlier kinds).
    void SetQueryPage(int page) { m_cond.page = page; }
    void SetQueryPageSize(int size) { m_cond.pageSize = size; }
    void SetQueryPageOffset(int offset) { m_cond.pageOffset = offset; }
    // The next Google-appointment read returns only rows waiting to be sent
    // (sync = 1), deleted ones included. That read clears the flag. Safe to
    // call from a sync worker.
    void SetGoogleSyncFlag() { m_googleSyncFlag.store(1); }
    int GetGoogleSyncFlag() const { return m_googleSyncFlag.load(); }
    // The text search and print views highlight (kept until set again), in
    // the token form; the next journal or address read also keeps to the
    // group of that name unless it is "전체".
    void SetFindText(const QString& text);
    QString GetFindText() const { return m_findText; }
    // Search mode, search text and paging back to none. The range and the
    // sort settings are left alone (a read clears the range itself).
    void ResetQueryCondition();
    // The page window of the current conditions: rows to skip and rows to
    // take; returns first + rows (no limit when it is not positive).
    int GetPageRange(int& first, int& rows) const { return m_cond.GetPageRange(first, rows); }
    // The conditions the next read would use.
    const CQueryCondition& GetQueryCondition() const { return m_cond; }

    // ---- reading -----------------------------------------------------------

    // Appends one new record per row of dataType matching the conditions to
    // out (which is not emptied first; the caller owns the records), then
    // clears the conditions. A null connection means the general one (the
    // file one for attachments, 5070). 0 on success; -1 when the read could
    // not run, after the log line "Type [%d] Where [%s]" and message 10244.
    int GetData(int dataType, CRecordPtrList& out, CQDDatabase* db = nullptr);
    // The same under the given conditions, leaving the document's alone:
    // for sync workers on connections of their own (a message raised on a
    // worker is posted to the UI thread).
    int GetData(int dataType, CRecordPtrList& out, CQDDatabase* db, const CQueryCondition& condition);
    // The records GetData(dataType, out, nullptr, condition) reads, in the
    // same order, handed to visit one at a time and deleted after it, read
    // in batches so that only a batch is held at once (a kind whose record
    // spans several rows, the weekly sheets and a paged read are read whole
    // first). visit returns false to stop. 0, or -1 after GetData's log line
    // and message 10244.
    int ForEachData(int dataType, const CQueryCondition& condition, const std::function<bool(CBaseData*)>& visit);
    // GetData into the document's shared result list, which out is set to;
    // the caller empties it when done.
    int GetDataList(int dataType, CRecordPtrList*& out, CQDDatabase* db = nullptr);
    // Empties the shared result list, deleting its records.
    void ClearResultList() { m_resultList.RemoveAll(TRUE); }
    // Number of rows. With a record, of that record's children by its key:
    // 5055 middle steps (deleted ones too), 5070 live attachments of a daily
    // record, 5110 live daily records of a group, 5150 live exception rows
    // whose ChildFK is the key, 5140 live exception rows whose RepeatFK is
    // the key from startDay on. Without one, the live rows of the kind, or
    // in search mode the rows the search read would find (paging aside).
    // The conditions are left for the read. 0 when the count cannot run.
    int GetDataCount(int dataType, const CBaseData* record = nullptr, CQDDatabase* db = nullptr,
                     const COleDateTime& startDay = COleDateTime(0.0));
    // The live attachments of a daily record, in FileOrder, without their
    // bodies (file connection). 0, or -1 when the read failed.
    int GetFileDataInfo(const CBaseData* plog, CRecordPtrList& out);
    // Unfinished (Status 1, 3, 6 or 7), non-repeating, not carried-over
    // primary tasks of the seven days before today. 0, or -1.
    int GetOverdueTasks(CRecordPtrList& out);
    // The live records that replace occurrences of the repeating record
    // after date. 0, or -1.
    int GetMaskChildren(const CBaseData* record, const COleDateTime& date, CRecordPtrList& out);
    // Carries each listed primary task over to now: the stored task is
    // marked carried (Delayed 1, DelayTime now) and a copy is added for
    // today (Status 6, new key), both in one transaction per task. 1; 0 for
    // a null list.
    int CarryOverTasks(CRecordPtrList* tasks);
    // Replaces the link's children with its stored live goals, oldest first:
    // at database versions 1 to 103 by the role's key, otherwise (0 = the
    // current schema) by the link's key. A null connection means the general
    // one. Nothing happens for a null link or when the read fails.
    void LoadLinkGoals(CWLLink* link, CQDDatabase* db, int version);
    // Fills the record (its DataType already set) from the current row.
    //  joined:   the row comes from a read with joins and carries aliased
    //            columns ("p.Content", "g.Content", a Google row's alarms);
    //  partial:  the row carries only part of the columns; GUIDKey and
    //            IsDelete are not read and the set is not advanced;
    //  moveNext: afterwards the set moves to the next row (not with partial);
    //  legacyMode 100: a weekly sheet or a goal in an older file's layout.
    // db is the connection the rows came from, for the middle-step count of
    // a goal (null: the general one). A column the row lacks is logged
    // ("Msg [...]", "DataType [%d]"); the other fields are still read, and
    // the result is false (true when every column was there).
    bool SetRSToBaseData(CQDRecordset* rs, CBaseData* record, BOOL joined, BOOL partial, BOOL moveNext,
                         int legacyMode = 0, CQDDatabase* db = nullptr);
    // Runs a SELECT of fixed text with bound values on the general
    // connection; null when it fails.
    CQDRecordsetPtr QuerySelect(const QString& sql, const CSqlParams& params = {});

    // ---- writing -----------------------------------------------------------

    // Writes the record's row, with the rows of the records it owns, in one
    // savepoint on db (null: the general connection). A non-empty key becomes
    // the record's GUIDKey; otherwise it gets a new one (32 lower-case digits
    // for a Google appointment). Groups already stored are reused, and a link
    // whose sheet and role are stored only has its row touched. 0 when
    // written (or when nothing had to be); -1 on failure, with nothing
    // written, after message 10187 or, in deferred mode, a kind-0 entry. A
    // null record gives -1 and touches nothing. A schedule with an alarm is
    // offered to the alarm list once written.
    int NewData(CBaseData* record, const QString& key = QString(), CQDDatabase* db = nullptr,
                BOOL flag = TRUE);
    // Physically deletes the record's row and, for a weekly sheet, link or
    // goal, its children's rows first; a failed child does not stop the
    // parent. 0 when every statement ran; -1 otherwise, after message 10188
    // or a kind-1 entry. A null record gives -1.
    int DeleteData(CBaseData* record, CQDDatabase* db = nullptr, BOOL flag = TRUE);
    // Replaces the stored rows of the record with it (delete, then insert
    // under the same key) in one savepoint: on any failure the stored rows
    // stay as they were and -1 is returned after the failing step's message
    // (10188 delete, 10187 insert) or one kind-1 entry. Once written, a
    // schedule's old alarm entry is replaced by the offer of the new one.
    int UpdateData(CBaseData* record, CQDDatabase* db = nullptr, BOOL flag = TRUE);

    // ---- soft deletes and other changes (TrellaneDocChange.cpp) -------------

    // Marks the record deleted (IsDelete 1, ModifyTime now) with its
    // dependants, all in one transaction: the exception rows of a repeating
    // task or appointment, the links' goals, the daily records of a journal
    // group (and afterwards their attachments), the attachments of a daily
    // record; a contact group's members move to the built-in group "기타",
    // which itself is never removed. A mask marks every exception of its
    // RepeatFK (or ChildFK) from its StartDay on. 0 on success; on failure
    // nothing changes and -1 follows "Fail" and message 10189, or in deferred
    // mode a kind-2 entry is queued and 0 returned without a message. db:
    // the connection of the general-data file to write (null: the
    // document's own).
    int RemoveData(CBaseData* record, BOOL sync = TRUE, CQDDatabase* db = nullptr);
    // Marks every live or deleted row of a kind that matches condition,
    // fixed text that is empty or begins with " Where ", with its "?" values
    // in params. Google kinds are left alone. 0, or -1 after 10189.
    int RemoveAllData(int dataType, const QString& condition = QString(), const CSqlParams& params = {});
    // Marks every task of that progress state. 0, or -1 after 10189.
    int RemoveCompleteTask(int status);
    // Marks the appointments that ended before date: single ones, and
    // series with an end date before it. 0, or -1 after 10189.
    int RemoveOldSchedule(const COleDateTime& date);
    // Points every weekly link of role at target instead; only for a role.
    // 0, or -1 when the statement failed.
    int MoveRoleLinks(const CBaseData* role, const CBaseData* target);
    // Non-zero when the occurrence of a repeating task (by its day) or
    // appointment (by its start or end) has a live exception row; 0 for
    // other kinds and when there is none.
    int IsRepeatMasked(const CBaseData* record, const COleDateTime& start, const COleDateTime& end);

    // ---- attachments (TrellaneDocFiles.cpp) --------------------------------

    // Stores an attachment by its operation code (CPlogFile::State): codes
    // 1, 4, 7, 8, 9, 10 store it, any other code stores nothing (1). Where
    // it goes follows the UserInfo value "FileSaveLocationType": 0 the body
    // as a blob in the file-data file (read from FilePath when the record
    // holds none); otherwise a new file in the attachment folder, under the
    // base name of FileName made unique, copied (moved only under bit 4,
    // once the row is stored). Code 7 above 10 MiB asks 10245: Cancel stores
    // nothing (0), OK stores the body as a file in the folder (1). The row
    // replaces any row of the same key, in one transaction. 1 when stored;
    // 0 when nothing was stored.
    // Reads the attachment settings through db, a connection to the general-data file (null:
    // the document's own). A missing value is its default; a read that
    // fails (a locked file) is false, never a default. A worker that holds
    // a write transaction on its own connection passes that connection, or
    // reads them before it begins: the document's connection would wait
    // for the worker's lock.
    bool ReadAttachmentSettings(AttachmentSettings& out, CQDDatabase* db = nullptr);
    // The folder attachment files are kept in (the chosen one when it
    // exists, else the data folder's "KVEData/").
    QString AttachmentFolder();
    QString AttachmentFolder(const AttachmentSettings& settings) const;
    // The message that names why a folder cannot take attachments.
    static int AttachmentFolderMessage(FolderRefusal refusal);
    // Whether the attachment folder takes new files of bytes in all, where
    // the settings copy or move attachments into it (a folder not made yet
    // is made when the first file goes there). If not, an Error line and
    // the message naming the folder and the cause.
    bool AttachmentFolderTakes(qint64 bytes);
    // settings: as read before (null: read now through the document's
    // connection; a failed read stores nothing and gives 0). body: when
    // given, writes the body in place of FileStream and FilePath, straight
    // into the file it is kept in.
    int SetFileData(CPlogFile* file, CQDDatabase* db = nullptr,
                    const FileCreated& fileCreated = {}, const AttachmentSettings* settings = nullptr,
                    const BodyWriter& body = {});
    // What code 3 of UpdatePlogFile does with the attachment's file.
    enum LocalFileAction : int {
        LocalFileBySetting = -1, // deleted when attachments go to a folder
        LocalFileKeep = 0,
        LocalFileDelete = 1,
    };
    // By the attachment's operation code: 11 or 12 stores FileOrder; 3 marks
    // it deleted (FileStream null) and, as localFile says, deletes its file
    // (only a regular file inside the attachment folder; any other path is
    // logged and kept); 13 stores FileName and FilePath. Other codes:
    // nothing. 0, or -1 after message 10057 (3, 13) or 10058 (11, 12).
    int UpdatePlogFile(CPlogFile* file, int localFile = LocalFileBySetting);
    // Marks every attachment of the daily record deleted. 0, or -1 after
    // 10058.
    int RemovePlogFiles(const CBaseData* plog);
    // Marks the attachments of the daily records keys through
    // RemovePlogFiles once db has committed what it holds (at once
    // outside a transaction; never when that transaction rolls back).
    void RemovePlogFilesAfterCommit(CQDDatabase& db, const QStringList& plogKeys);
    // Reads the stored bodies: for a daily record those of its live
    // attachments, for an attachment its own; each body goes into the
    // attachment of the same key in out (and into record itself when it is
    // an attachment). A null connection means the file connection. 0, or -1
    // when the read failed.
    int GetPlogFiles(CBaseData* record, CRecordPtrList& out, CQDDatabase* db = nullptr);

    // ---- record clipboard (TrellaneDocClipboard.cpp) -----------------------

    // Deletes every copy and empties the clipboard.
    void ClearClipboardData();
    // Appends a copy of the record. keepKey non-zero keeps every field, but a
    // repeating task's or appointment's copy takes occurrence as CreateTime;
    // keepKey 0 empties the copy's key. The move from empty to filled sends
    // UM_COPY_DATA_READY to the main window first.
    void AddClipboardData(const CBaseData* record, int keepKey, const COleDateTime& occurrence);
    const CRecordPtrList& GetClipboardList() const { return m_clipboard; }

    // ---- alarms ------------------------------------------------------------

    // With a schedule that was just written: a copy joins the alarm list when
    // it can come due within the coming week. Without one: the hourly rescan
    // that rebuilds the list (data/AlarmScanner.h has the rules).
    void GetAlarmData(CSchedule* added = nullptr);
    // Shows the alarms due in the current minute; run every 20 seconds.
    void CheckAlarmTime();
    // The repeating appointments' alarms of the minute of minute: the part
    // of a check that work holding the data files put off.
    void CheckAlarmTime(const COleDateTime& minute);
    // The record's summary for tool tips.
    void GetDataTooltipText(CBaseData* record, QString& text);
    // Candidates of the alarm check, and the alarms shown since the last rescan.
    CRecordPtrList& GetAlarmList() { return m_alarmList; }
    CRecordPtrList& GetFiredList() { return m_firedList; }
    // The alarms shown and the last minute checked, kept across rescans.
    AlarmMemory& GetAlarmMemory() { return m_alarmMemory; }
    // The calendars of the linked Google account (filled by the sync).
    CRecordPtrList& GetCalendarList() { return m_calendarList; }
    // The alarm notice: the text shown non-modally on top of every window
    // with the show command given.
    void ShowAlarmMessage(const QString& text, int showCommand);

    // ---- holidays ----------------------------------------------------------

    void InitHolidays(int flags) { m_holidays.InitHolidays(flags); }
    void ClearHolidays() { m_holidays.InitHolidays(0); }
    void GetLunarDateText(const COleDateTime& day, int& dayKind, QString* text) const
    {
        m_holidays.GetLunarDateText(day, dayKind, text);
    }
    const CHolidayTable& GetHolidayTable() const { return m_holidays; }

    // ---- the settings key (pass-throughs) ----------------------------------

    LONG SetRegInt(const QString& name, int value);
    BOOL GetRegInt(const QString& name, int* value);
    LONG SetRegString(const QString& name, const QString& value);
    BOOL GetRegString(const QString& name, QString& value);

    // ---- UserInfo settings -------------------------------------------------

    // Writes one setting (update, else insert), stored exactly as given.
    // TRUE when the row was written.
    BOOL SetUserInfo(const QString& name, const QString& content);
    // The setting's text; "" when there is none or the read fails.
    QString GetUserInfo(const QString& name);
    // The same read answered now or not at all: false, content empty, where
    // another connection's lock (work that holds the files) or a failure
    // keeps it from being read at once.
    bool ReadUserInfoNow(const QString& name, QString& content);
    // The setting's text through db ("" when there is none); false when
    // the read failed.
    static bool ReadUserInfo(CQDDatabase& db, const QString& name, QString& content);
    // TRUE when new appointments of the default kind go to the planner's own
    // calendar: "DefaultCalender" names it ("TolvaranPlanner", any case) or
    // is missing or empty, so a file without the row never sends new
    // appointments to an unlinked account. Read on every call.
    BOOL IsDefaultCalendarLocal();
    // 1 while no setting whose name contains "LastSyncTime" exists, else 0
    // (also when the count cannot run).
    int IsFirstSync();

    // ---- deferred-change mode ----------------------------------------------

    // While on, a failed write queues a DeferredChange instead of a message.
    void SetDeferredMode(int on) { m_deferredMode = on; }
    int GetDeferredMode() const { return m_deferredMode; }
    // Hands over every queued change at once and leaves the list empty, so
    // applying them can never feed the list being applied.
    std::vector<std::unique_ptr<DeferredChange>> TakeDeferredChanges();
    qsizetype GetDeferredCount() const { return qsizetype(m_deferredList.size()); }

    // ---- time --------------------------------------------------------------

    // The current time of the document's clock, to the second.
    COleDateTime Now() const;
    // The document time stamp: set to now by the overdue read, the
    // carry-over, the soft deletes and where a write stamps an embedded
    // group; the creation time of records an older file's layout yields.
    COleDateTime GetLastCheckTime() const
    {
        std::lock_guard lock(m_sharedMutex);
        return m_lastCheckTime;
    }
    void SetLastCheckTime(const COleDateTime& time)
    {
        std::lock_guard lock(m_sharedMutex);
        m_lastCheckTime = time;
    }

    // Guards what record operations share between the UI thread and the
    // workers that write through connections of their own (backup restore,
    // synchronisation): the alarm and fired lists, the time stamp and the
    // deferred list. Recursive, so a locked operation may call another.
    std::recursive_mutex& SharedMutex() const { return m_sharedMutex; }

    // ---- work that holds the data files ------------------------------------

    // A worker's long write through a connection of its own (a restore, a
    // merge of another data file) holds the files until it ends: a read
    // through the document's connection would wait out its busy time behind
    // it, and the window with it. Such work is marked by one of these for
    // as long as it holds the files; meanwhile the UI thread's reads that
    // can wait (the alarm rescan, the frame's settings reads) are put off.
    class CHoldingWork
    {
    public:
        explicit CHoldingWork(CTrellaneDoc& doc);
        ~CHoldingWork();
        CHoldingWork(const CHoldingWork&) = delete;
        CHoldingWork& operator=(const CHoldingWork&) = delete;

    private:
        CTrellaneDoc& m_doc;
    };
    bool IsHeldByWork() const;
    // While work holds the files: keeps retry (one per name) to be run on
    // the UI thread once the last such work has ended, and answers true;
    // the caller then reads nothing now. Otherwise false.
    bool DeferWhileHeld(const char* name, std::function<void()> retry);

private:
    // The connection for a kind when the caller gives none.
    CQDDatabase& Connection(int dataType, CQDDatabase* db);
    // Shows a string-table message through the document's prompt. On a
    // worker thread an OK-only message is posted to the UI thread and IDOK
    // returned; a question waits for the UI thread's answer.
    int Message(int stringId, int layout = 0);
    // The same with detail in the entry's "%1".
    int MessageDetail(int stringId, const QString& detail, int layout = 0);
    // Says why a file could not be made in the attachment folder: the
    // folder's cause when it has one, else the system's word (error; 0:
    // nothing is said then).
    void TellAttachmentNotPlaced(const QString& folder, qint64 bytes, int error);

    // Reading (TrellaneDocRead.cpp, TrellaneDocQuery.cpp).
    int ReadRecords(int dataType, const QString& sql, const CSqlParams& params, CQDDatabase& db, BOOL joined,
                    CRecordPtrList& out, int skip = 0, int cap = -1);
    // The same, one record at a time to visit (deleted after it), a batch
    // of rows read at once: records of one row each only.
    int ReadRecordsInBatches(int dataType, const QString& sql, const CSqlParams& params, CQDDatabase& db, BOOL joined,
                             int batchRows, const std::function<bool(CBaseData*)>& visit);
    int ReadWeekly(CRecordPtrList& out, CQDDatabase& db, const CQueryCondition& cond, QString& condition);
    int ReadLinks(CBaseData* sheet, CQDDatabase& db);
    bool ReadRow(CDocRowReader& reader, CBaseData* record, BOOL joined, BOOL partial, BOOL moveNext,
                 int legacyMode, CQDDatabase& db);
    void ReadFields(CDocRowReader& rs, CBaseData* record, BOOL joined, BOOL partial, int legacyMode,
                    CQDDatabase& db, bool& moved);
    void ReadGoalSteps(CDocRowReader& rs, CBaseData* goal, int legacyMode, CQDDatabase& db);
    void ReadLegacyWeekly(CDocRowReader& rs, CBaseData* sheet);
    int CountRows(int dataType, const CQueryCondition& cond, CQDDatabase& db);
    // A page of rows rows from row first of the read sql, counted with
    // countSql; a page nearer the end is read with reversedSql (the read in
    // the reverse order, its LIMIT and OFFSET left as %1 and %2).
    int ReadPage(int dataType, const QString& sql, const QString& countSql, const QString& reversedSql,
                 const CSqlParams& params, CQDDatabase& db, int first, int rows, CRecordPtrList& out);
    bool CollectWeeklyKeys(CQDDatabase& db, const QString& pattern, QStringList& keys);

    // Writing (TrellaneDocWrite.cpp). These report nothing; the public
    // operations report once.
    int InsertRecord(CBaseData* record, const QString& key, CQDDatabase& db, BOOL flag);
    int DeleteRecord(CBaseData* record, CQDDatabase& db, BOOL flag);
    int ReplaceRecord(CBaseData* record, CQDDatabase& db, BOOL flag, int* failedMessage);
    int ApplyGroupRule(CBaseData* group, QString& name, CQDDatabase& db, BOOL flag);
    int ApplyDuplicateRule(CBaseData* group, CQDDatabase& db, bool& found);
    int ApplyLinkRule(CWLLink* link, CQDDatabase& db, bool& found);
    int StoreAlarmSet(CGoogleAlarm& alarm, CQDDatabase& db, BOOL flag);
    void ReportFailure(const char* function, int kind, const CBaseData* record, int messageId);
    // Tells the user that a write failed, unless the claim on the data was
    // lost: that refused it, and the claim's own message tells the user.
    void TellWriteFailed(int messageId);

    // Soft deletes (TrellaneDocChange.cpp), without reports. Keys of the
    // daily records whose attachments are to be marked once the rows are.
    int RemoveRecord(CBaseData* record, BOOL sync, const COleDateTime& now, QStringList& plogKeys, CQDDatabase& db);
    int MarkRemoved(CBaseData* record, BOOL sync, const COleDateTime& now, CQDDatabase& db);
    void ForgetAlarm(const QString& key);

    // Attachments (TrellaneDocFiles.cpp).
    int StoreAttachment(CPlogFile* file, CQDDatabase& db, const QString& folder, bool toFolder, bool moveSource,
                        bool pathOnly = false, const FileCreated& fileCreated = {}, const BodyWriter& bodyWriter = {});
    bool IsInsideAttachmentFolders(const QString& path);

    // Opening and migration (TrellaneDocOpen.cpp, TrellaneDocMigrate.cpp).
    // Tells the user that a Windows edition's data file cannot be read.
    // Adds the general file's indexes an older file lacks (data/Schema.h).
    void EnsureGeneralIndexes();
    void WindowsFileMessage(const QString& reason);
    // 10244 for a read that failed, unless it failed on a general-data file
    // that the start already told the user could not be opened.
    void ReadFailureMessage(const CQDDatabase& source);
    enum OpenOutcome { OpenedFile = 0, DamagedFile = 1, UnavailableFile = 2 };
    // CheckAtOpen: the whole file is checked before the open counts as done.
    // CheckBesideStart: only what the start reads first; the rest of the
    // check runs on beside it (SettleDataFileCheck).
    enum OpenCheck { CheckAtOpen, CheckBesideStart };
    int OpenGeneralFile(OpenCheck check = CheckAtOpen);
    // The check an earlier open left running, dropped with its write check.
    void DropDataFileCheck();
    // Recovered: the backup is in the data file's place and open. Otherwise
    // fault names the file that stood in the way and why (for the user), or
    // is empty. UnusableBackup: a sound database without the planner's
    // settings table (an empty file, say), which no start can open.
    enum RecoveryOutcome { Recovered, NoBackup, UnusableBackup, NotRecovered };
    int RecoverGeneralFile(QString& fault);
    // Recovery with its log line. When it fails: 10242, or, where the data
    // file was missing, one message naming it and what is wrong with the
    // backup; an unusable backup is set aside then and a blank file opened.
    bool RecoverAfterDamage(bool missing);
    // keptAs: the dated name the unusable backup was set aside under, or
    // empty when it stays where it was.
    bool StartWithBlankFile(QString& keptAs);
    int ReadDatabaseVersion(bool& ok);
    bool RunStep(int version, bool (CTrellaneDoc::*step)());
    bool TableExists(const QString& table);
    bool CreateTableOnce(const QString& table, const QStringList& columns, const QStringList& types);
    bool Step101();
    bool Step103();
    bool Step104();
    bool Step105();
    bool Step106();
    bool Step107();
    std::unique_ptr<CDocMerge> MakeMerge();
    // Where a closed data file opens again: at its path while that still
    // names the file this planner's claim holds, else where the held file
    // is now; empty (and the user told once) when it is gone.
    QString PlaceToReopen(const QString& path);

    CDocPaths m_paths;
    // Services (see CDocContext).
    std::unique_ptr<CDocRegistry> m_ownRegistry;
    CDocRegistry* m_registry = nullptr;
    CUserPrompt* m_prompt = nullptr;
    QPointer<QObject> m_mainWindow;
    CClock* m_clock = nullptr;
    DocMergeFactory m_mergeFactory;

    // Members, in the order they are made.
    CQDDatabase m_db;            // general-data file "KVEData.vdb"
    CQDDatabase m_fileDb;        // file-data file "KVEFile.vdb"
    CRecordPtrList m_resultList; // shared result list of GetDataList
    CRecordPtrList m_alarmList;  // schedules whose alarm may come due soon
    CRecordPtrList m_firedList;  // alarms shown since the last rescan
    AlarmMemory m_alarmMemory;   // alarms shown, whatever the rescans
    CRecordPtrList m_calendarList;
    COleDateTime m_lastCheckTime;
    int m_deferredMode = 0;
    std::vector<std::unique_ptr<DeferredChange>> m_deferredList;
    QString m_findText;          // highlight text, token form
    CQueryCondition m_cond;      // conditions of the next read
    std::atomic<int> m_googleSyncFlag{0};
    CRecordPtrList m_clipboard;  // record clipboard (copies)
    CHolidayTable m_holidays;
    bool m_restoredFromBackup = false;
    bool m_checkBesideStart = false; // for the first open only
    std::shared_ptr<CDataFileCheck> m_dataFileCheck; // under m_dataFileCheckMutex
    mutable std::mutex m_dataFileCheckMutex;
    bool m_startRecordsKnown = false;
    bool m_beganWithoutRecords = false;
    bool m_generalFileReported = false;
    std::atomic<bool> m_heldFileGoneSaid{false};
    std::mutex m_movedSaidMutex;
    QStringList m_movedSaid; // the paths whose move was logged
    mutable std::recursive_mutex m_sharedMutex;
    // Work holding the files, and what waits for its end (both under
    // m_sharedMutex); m_alive lets a posted retry see the document is gone.
    int m_holdingWork = 0;
    std::vector<std::pair<QByteArray, std::function<void()>>> m_whenFree;
    std::shared_ptr<const char> m_alive = std::make_shared<const char>('\0');
};

// The program's one document, set by its constructor (null before and after).
extern CTrellaneDoc* theDoc;
