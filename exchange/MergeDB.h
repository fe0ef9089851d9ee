#pragma once
// The data-exchange engine: brings records of a second data store into the
// live one by one rule, writes backup archives and restores them.
//
// The rule: every record carries a GUIDKey and a ModifyTime. An incoming
// record whose key is unknown locally is inserted, one that is later than
// the local row replaces it under the same key, anything else (ties
// included) is left alone. IsDelete is an ordinary column and travels with
// the row, so a deletion wins or loses like any other change. Every record a
// merge writes gets the merge's start time as its ModifyTime, so that it
// travels with the next synchronisation with the phone.
//
// One object serves one operation and is made on the stack of its caller or
// worker. On a worker it writes through connections of its own (never the
// document's) and asks the user only through the prompt function it is given
// and CUserPrompt, both of which run on the UI thread.
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "data/BaseData.h"
#include "data/DocMerge.h"
#include "data/FileStore.h"
#include "data/ForeignDataFile.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;
class CRecordPtrList;
class CSqlValue;
class CKeyList;
class CQDDatabase;
class CQDRecordset;
class CTrellaneDoc;
class CUnzipper;
class CZipper;

// Category mask: bit n (value 1 << n, n = 1 to 8) selects primary tasks,
// schedules, daily records with groups and attachments, weekly plans, main
// tasks, goals, the mission and the address book.
constexpr int kAllCategories = 510;

// One record of the exchange file that the merge decided to write: kind 0
// insert, 1 replace. The record stays its caller's.
struct CSyncChange
{
    int kind = 0;
    CBaseData* record = nullptr;
};

// What one import of the phone's exchange file decided to write: the
// changes in file order, and the records they write (owned here, with the
// stand-ins for the sheets and links that weekly links and goals name).
struct CSyncChangeList
{
    std::vector<CSyncChange> changes;
    std::vector<std::unique_ptr<CBaseData>> records;
};

class CMergeDB : public CDocMerge
{
public:
    // Results of the exchange operations.
    enum { ResultFailed = 0, ResultDone = 1, ResultRefused = 2 };
    // Results of the rule.
    enum { RuleInsert = 0, RuleSkip = 1, RuleReplace = 2 };

    // The program-password prompt: (data-file path or "" for the live one)
    // -> TRUE when the user gave the password.
    using PasswordPrompt = std::function<BOOL(const QString& path)>;
    // Progress: (done, total).
    using Progress = std::function<void(qint64 done, qint64 total)>;

    // The engine of the program's document (theDoc must be set).
    CMergeDB();
    explicit CMergeDB(CTrellaneDoc& doc);
    ~CMergeDB() override;
    CMergeDB(const CMergeDB&) = delete;
    CMergeDB& operator=(const CMergeDB&) = delete;

    // ---- services the caller gives ------------------------------------------

    // Without one the password is taken as given.
    void SetPasswordPrompt(PasswordPrompt prompt) { m_passwordPrompt = std::move(prompt); }
    void SetProgress(Progress progress) { m_progress = std::move(progress); }
    // Tested before each record and each archive piece; a cancelled run
    // changes nothing and returns ResultRefused.
    void SetCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }
    // The list that receives the key of every record MergeSyncRecord takes
    // in; not owned.
    void SetKeyList(CKeyList* keys) { m_keyList = keys; }
    // The connections records are written to (general data, attachments);
    // not owned. Without them the document's own are used.
    void SetConnections(CQDDatabase* mainDb, CQDDatabase* fileDb);
    CQDDatabase* GetMainDatabase() const { return m_mainDb; }

    // ---- the rule -------------------------------------------------------------

    // 0 insert, 1 skip, 2 replace. wholeSeconds 1 compares both times to the
    // second (the exchange file's road).
    int CompareWithLocal(CBaseData* record, int wholeSeconds);
    // Fills the key map of one kind from the live store (the attachment file
    // for 5070); each stored ModifyTime is reduced by span when given. -1
    // only frees the map. False when the read failed.
    bool LoadLocalKeys(int dataType, const COleDateTimeSpan* span = nullptr);
    static bool IsMaskBit(int mask, int n) { return ((mask >> n) & 1) != 0; }

    // ---- merging ----------------------------------------------------------------

    // The merge time stamped on every record written (set by a restore, or
    // by the caller of ImportData and MergeSyncRecord).
    void SetMergeTime(const COleDateTime& time) { m_mergeTime = time; }
    COleDateTime GetMergeTime() const { return m_mergeTime; }
    // DatabaseVersion of the incoming file (100: the layout with table Role).
    void SetIncomingVersion(int version) { m_incomingVersion = version; }
    // What this engine brought in from Windows (Jet) files as read although
    // a damaged file shows the same (each named in a Warning line).
    ForeignNotes GetNotes() const { return m_notes; }
    // Merges every row of one kind of an incoming file of the current layout
    // (or of version 100) into the live store. ResultDone; ResultFailed when
    // a read or write failed (nothing is rolled back here: the caller's
    // transaction does that); ResultRefused when cancelled. A table the
    // incoming file lacks is skipped with a log line.
    int ImportData(CQDDatabase* incoming, int dataType);
    // Merges one record of the exchange file: decides by the rule (to the
    // second), remembers incoming groups that match a local one by name and
    // points records of such a group at the local one, and appends what is
    // to be written to changes (which the caller applies). Nothing when
    // source is null or there is no main connection.
    void MergeSyncRecord(CBaseData* record, const void* source, std::vector<CSyncChange>& changes);
    // Forgets the remembered (incoming, local) group keys.
    void ClearGroupKeyPairs() { m_groupKeyPairs.clear(); }
    QList<QPair<QString, QString>> GetGroupKeyPairs() const { return m_groupKeyPairs; }

    // ---- date texts of the exchange file ------------------------------------

    // "0" for the zero date, "YYYYMMDDhhmmss" with time, "YYYYMMDD" without,
    // "" for an invalid date.
    static QString FormatDateText(const COleDateTime& date, int withTime);
    // 14 characters YYYYMMDDhhmmss, 8 characters YYYYMMDD (00:00:00); any
    // other length gives the zero date. Kept as the parsed date too.
    COleDateTime ParseDateText(const QString& text);
    COleDateTime GetParsedDate() const { return m_parsedDate; }
    COleDateTime m_syncDate;

    // ---- the mobile exchange files (MergeDBSync.cpp) --------------------------

    // Builds the exchange file for the phone partnerId at path from the
    // records changed since the last synchronisation with it, then
    // enciphers it in place. Runs on a worker with connections of its own;
    // *running is tested before each record, and a cleared flag stops the
    // build at once (the partial file stays for the caller to remove). The
    // key list's keys are held back once. Progress counts the rows written.
    // 1 built, 0 failed.
    int SyncDBExport(const QString& partnerId, const QString& path, const std::atomic<int>* running,
                     int partnerVersion);
    // Reads the phone's enciphered exchange file: deciphered into the
    // private temporary folder (the copy is removed on every path), opened
    // read-only and checked, then merged row by row by key and time (local
    // times reduced by span) into the change list. Nothing is written to
    // the store here: ApplySyncChanges does that. 1 read, 0 failed.
    int SyncDBImport(const QString& path, const COleDateTimeSpan& span, const std::atomic<int>* running,
                     int partnerVersion);
    // The changes the last SyncDBImport collected.
    CSyncChangeList& GetSyncChanges() { return m_syncChanges; }
    // Writes the collected changes through the document on db in one
    // transaction. The caller raises the document's deferred mode first, so
    // that no message appears per record. The first failed change rolls
    // everything back (and drops what it queued): 1 applied, 0 failed. The
    // list is emptied either way.
    int ApplySyncChanges(CQDDatabase& db);
    // The messages the exchange-file work met, in order, for the UI thread
    // to show (a worker never opens a message box).
    QList<int> TakeSyncMessages();
    // The time the last export began reading the store: what the next
    // export's threshold must be, so no row written meanwhile is missed.
    COleDateTime GetExportStartTime() const { return m_exportStart; }

    // ---- backup archives ----------------------------------------------------------

    // Writes a backup archive of the categories of mask to path. firstDay and
    // lastDay are whole day numbers; firstDay 0 means no range. The archive is
    // written beside path under a temporary name and renamed over it only
    // once complete, so an older archive survives any failure. 1 written, 0
    // failed, 2 refused at the password prompt or cancelled.
    int Export(int mask, const QString& path, int firstDay, int lastDay);
    // Merges a backup ("mbk" archive) into the live files, or hands an other
    // edition's file ("wbk") to MergeDatabase. 1 restored, 0 failed (the live
    // files as they were), 2 refused, cancelled or handed on.
    int ImportBackup(int mask, const QString& path);
    // The attachment files a killed restore placed and no row names go, with
    // its list of them, on a thread beside the caller (WaitForWorkBeside
    // waits for them); a restore that still runs keeps its list.
    void ClearLeftByKilledRestore() override;

    // ---- the other edition's data file (MergeDBOldEdition.cpp) ------------------

    // Merges a data file of the other edition (rows keyed by a number UID)
    // into target (the live general data). Not silent (the start-up offer):
    // nothing when "KSEDBMergeNotAgainMsg" is set, else asked first
    // (AskMergeOtherEdition), and "MergeTime" is recorded. Silent (a file the
    // user chose): merged without the question. Then the program password of
    // that file. The whole merge runs in one transaction: a failed statement
    // leaves the live file as it was and shows 10070. 1 merged (after 10072),
    // 0 not merged.
    int MergeDatabase(const QString& path, CQDDatabase* target, int silent, int mask) override;
    // True when the user wants the file merged: only asked when the file is
    // readable and its last-write time ("%lf" of the OLE date) is greater, as
    // text, than the stored "MergeTime". A ticked "다시 보지 않음" sets
    // "KSEDBMergeNotAgainMsg" whatever the answer.
    bool AskMergeOtherEdition(const QString& path);
    // Merges one table (or joined pair) of the open old file; false when a
    // statement failed. A table the file lacks is skipped with a log line.
    bool ImportOldTable(int dataType);
    // Reads the row at rs's position into a record of dataType (leaving rs
    // on the next record's row) and writes it: isNew inserts it under the
    // key built from the row (a new key for groups), otherwise it replaces
    // the local record of the matched key. 0 written, -1 failed.
    int InsertOldRecord(CQDRecordset* rs, int dataType, int isNew);
    // Builds a key in the shape of a GUIDKey from the row's numbers, each
    // right-aligned with leading zeros in its width: mode 1 UID (15 digits,
    // 17 characters), mode 2 the 12 characters of WebDataKey (10 digits),
    // mode 3 both and 7 hex digits of a fresh key (36 characters). 1 made,
    // 0 no key (WebDataKey 0 in mode 2), -1 a value that is no whole number
    // in its range.
    int ConverterGUID(CQDRecordset* rs, QString& key, int mode);
    // Looks the key up in the live table by position (mode 1 the first 17
    // characters, mode 2 the 12 from the 18th): 0 none, 1 skip (the local
    // row is as late or later, to the second), 2 replace the local row,
    // whose key is kept as the matched key.
    int CheckKSEDuplicated(const QString& key, const COleDateTime& rowTime, int dataType, int mode);
    // The non-empty middle steps of an old goal; -1 when the count failed.
    int CountOldMiddleSteps(const CSqlValue& goalUid);
    QString GetMatchedKey() const { return m_matchedKey; }
    // A data file of the Windows program ("Standard Jet DB" or "Standard
    // ACE DB" at byte 4): read through a private SQLite copy of its rows.
    static bool IsJetFile(const QString& path);
    // The program-password prompt for another data file, run on the UI
    // thread whatever thread asks. TRUE when the user may go on.
    static BOOL AskFilePassword(const QString& path, BOOL showFindButton);

    // ---- duplicates (MergeDBDuplicates.cpp) ---------------------------------------

    // RemoveDuplicateData for every kind with a rule, all in one transaction.
    void RemoveAllDuplicateData() override;
    // Soft-deletes every live record of the kind that is equal (IsDuplicated)
    // to an earlier one in query order, in one transaction, so of each group
    // of equals the first survives. Equal roles hand their weekly links to
    // the kept one first. Kinds 5000, 5010, 5020, 5030, 5034, 5035, 5040,
    // 5050, 5060 and 5120; a failure is logged and changes nothing.
    void RemoveDuplicateData(int dataType) override;
    // Whether b repeats a in every compared member of its kind (false for
    // the same object or different kinds).
    bool IsDuplicated(CBaseData* a, CBaseData* b);

private:
    // A record's children of a data list (deleted ones included).
    template <typename List, typename F>
    static void ForEachChild(List* list, F&& f)
    {
        for (auto pos = list->GetHeadPosition(); pos;) {
            if (auto* child = list->GetNextData(pos))
                f(child);
        }
    }

    CQDDatabase& MainDb();
    CQDDatabase& FileDb();
    bool Cancelled() const { return m_cancel && m_cancel->load(); }
    void Step(qint64 count = 1);
    int StoreRecord(CBaseData* record, int rule);
    int ImportWeekly(CQDDatabase* incoming);
    int ImportRows(CQDDatabase* incoming, int dataType, const std::shared_ptr<CQDRecordset>& rs);
    // Groups met by name: an incoming group new by key but named like a
    // local one is remembered as that one and not written (false); a daily
    // record's or contact's group key is pointed at the local group.
    bool MapGroupKeys(CBaseData* record, int rule);
    // RemoveDuplicateData with its outcome: false when a statement failed.
    bool RemoveDuplicates(int dataType);
    // The compared members of a record as one text: equal texts, equal
    // records.
    static QString DuplicateKey(CBaseData* record);
    // Marks a duplicate deleted with its dependants: through the document on
    // its own connection, else on the connection the merge writes to
    // (roles and weekly goals, which have none).
    bool SoftDelete(CBaseData* record);
    bool MoveLinks(CBaseData* role, CBaseData* target);
    bool ReadLiveRecords(int dataType, CRecordPtrList& out);

    // Old-file steps (MergeDBOldEdition.cpp).
    QString OldSelect(int dataType, const QString& table);
    void NoteOldKey(const QString& storedKey, const COleDateTime& time, bool replace);
    void SkipOldRecord(CQDRecordset* rs, int dataType);
    QString ReadInfo(const QString& name);
    bool WriteInfo(const QString& name, const QString& value);

    // Export steps (MergeDBExport.cpp).
    bool PruneCopy(CQDDatabase& copy, int mask, int firstDay, int lastDay);
    // The attachment copy B and the members of the files on disk; ranged:
    // B takes the rows of the daily records left in copy.
    bool PrepareAttachments(CQDDatabase& liveFiles, CQDDatabase& copy, const QString& pathB, bool ranged,
                            QList<QPair<QString, QString>>& members);
    QString AddEntryName(const QString& filePath);

    // True when the file has the table.
    static bool HasTable(CQDDatabase& db, const QString& table);

    // Exchange-file steps (MergeDBSync.cpp).
    struct ConnectionScope;
    bool OpenOwnConnections(CQDDatabase& mainDb, CQDDatabase& fileDb);
    QString ReadUserInfo(CQDDatabase& db, const QString& name);
    bool HoldBack(const QString& key);
    void SyncMessage(int id);
    int ImportSyncTables(const QString& clearPath, const QString& path, const COleDateTimeSpan& span,
                         const std::atomic<int>* running, int partnerVersion);

    // Restore steps (MergeDBRestore.cpp).
    int RestoreArchive(int mask, const QString& path);
    // placed is told of every attachment file put into the folder; storage
    // is where they go, read before the merge began.
    int RestorePlogFiles(CUnzipper& unzipper, const QString& tempFolder,
                         const AttachmentSettings& storage, const FileCreated& placed);
    // True when the live store holds the attachment of that key, not
    // deleted (a failed read answers true: the body is then compared).
    bool HasLiveAttachment(const QString& key);
    // True when it does, with the very bytes of the file at bodyPath.
    bool IsLiveAttachment(const QString& key, const QString& bodyPath);
    bool ValidateBackup(CQDDatabase& backup, int mask);
    qint64 CountIncoming(CQDDatabase& backup, int mask);

    CTrellaneDoc& m_doc;
    CQDDatabase* m_mainDb = nullptr;
    CQDDatabase* m_fileDb = nullptr;
    QList<QPair<QString, QString>> m_groupKeyPairs;
    QString m_mergeTimeText;
    QString m_matchedKey;
    CQDDatabase* m_otherDb = nullptr; // the old file while it is merged
    // The live keys of the kind the old-file merge checks (m_oldKeysType),
    // by their UID part and their WebDataKey part: (stored key, ModifyTime)
    // of the first row of each; and the key the last old row was written under.
    int m_oldKeysType = 0;
    QHash<QString, QPair<QString, COleDateTime>> m_oldUidKeys;
    QHash<QString, QPair<QString, COleDateTime>> m_oldWebKeys;
    QString m_writtenOldKey;
    COleDateTime m_mergeTime;
    std::unique_ptr<CZipper> m_zipper;
    QStringList m_entryNames;
    int m_incomingVersion = 0;
    ForeignNotes m_notes;
    COleDateTime m_parsedDate;
    std::unique_ptr<QHash<QString, COleDateTime>> m_localKeys;
    CKeyList* m_keyList = nullptr;
    CSyncChangeList m_syncChanges;
    QList<int> m_syncMessages;
    COleDateTime m_exportStart;

    PasswordPrompt m_passwordPrompt;
    Progress m_progress;
    const std::atomic<bool>* m_cancel = nullptr;
    qint64 m_done = 0;
    qint64 m_total = 0;
};
