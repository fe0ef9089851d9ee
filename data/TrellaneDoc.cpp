#include "data/TrellaneDoc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <new>

#include "common/LogWriter.h"
#include "data/CompackDatabase.h"
#include "data/KeyRegistry.h"
#include "data/PlogFile.h"
#include "data/RecordFactory.h"
#include "data/SpecialChars.h"
#include "platform/Clock.h"
#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Guid.h"
#include "platform/Paths.h"
#include "platform/ResponsiveWork.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

const char* const CTrellaneDoc::kDatabasePassword = "qvz";
const char* const CTrellaneDoc::kBuiltinAddressGroupKey = "EECBA2FB-2DAE-4ADD-A170-3C7DA967702A";

CTrellaneDoc* theDoc = nullptr;

namespace {

// A record can carry a text of megabytes (a memo), and every read of it
// passes through several blocks that size (SQLite's copy of the value, the
// row it sorts, the converted text). The C library hands such blocks out as
// fresh mappings, or trims them off the heap as soon as a few are freed, so
// each read would fault every page of them in again: reads of a long text
// would cost many times its length. Blocks up to 64 MB stay in the heap and
// the heap keeps up to 256 MB free for the next read. The searches, the
// reads that meet long texts most, hand the free pages back to the system
// once they pause (CQDPagesHeld). Once per process.
void KeepLargeBlocksForReuse()
{
#ifdef __GLIBC__
    static const bool once = [] {
        mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        return true;
    }();
    (void)once;
#endif
}

} // namespace

namespace {

CDocPaths PathsOfFiles(const QString& dataFilePath, const QString& fileDataFilePath)
{
    CDocPaths paths;
    paths.dataFolder = QFileInfo(dataFilePath).absolutePath() + u'/';
    paths.dataFilePath = dataFilePath;
    paths.fileDataFilePath = fileDataFilePath;
    return paths;
}

} // namespace

CTrellaneDoc::CTrellaneDoc(const CDocPaths& paths, const CDocContext& context)
    : m_paths(paths),
      m_registry(context.registry),
      m_prompt(context.prompt),
      m_mainWindow(context.mainWindow),
      m_clock(context.clock),
      m_mergeFactory(context.mergeFactory),
      m_checkBesideStart(context.checkBesideStart)
{
    if (!m_registry) {
        m_ownRegistry = std::make_unique<CKeyRegistry>();
        m_registry = m_ownRegistry.get();
    }
    if (!m_mergeFactory)
        m_mergeFactory = GetDocMergeFactory();

    theLog.Log("CTrellaneDoc::CTrellaneDoc", __LINE__, 1, "CTrellaneDoc::CTrellaneDoc");
    // Hiding or minimising the window closes the files; a later read or
    // write opens them again, by then perhaps moved away (and another
    // planner's file at their path).
    for (CQDDatabase* db : {&m_db, &m_fileDb})
        db->SetReopenPlace([this](const QString& path) { return PlaceToReopen(path); });
    theDoc = this;
    KeepLargeBlocksForReuse();
    ResetQueryCondition();
    InItDB(TRUE);
    m_cond.rangeStart = COleDateTime(0.0);
    m_cond.rangeEnd = COleDateTime(0.0);
    for (int& order : m_cond.sortOrder)
        order = 0;
    InitHolidays(1);
    // What an export, restore or merge killed before its end left: the work
    // folders of dead processes, and attachment files no row names.
    RemoveStalePrivateTempFolders();
    CQDDatabase::RemoveOrphanSuperJournals(m_paths.dataFilePath);
    if (std::unique_ptr<CDocMerge> merge = MakeMerge())
        merge->ClearLeftByKilledRestore();
}

CTrellaneDoc::CTrellaneDoc(const QString& dataFilePath, const QString& fileDataFilePath)
    : CTrellaneDoc(PathsOfFiles(dataFilePath, fileDataFilePath))
{
}

CTrellaneDoc::~CTrellaneDoc()
{
    // The files a killed restore left, removed beside the start, are gone
    // before the document is: the end of the process would cut that thread
    // off (and the next start only do it again).
    WaitForWorkBeside();
    DropDataFileCheck();
    ClearClipboardData();
    m_deferredList.clear();
    CloseDatabase();
    ClearHolidays();

    // Compaction needs the files closed, which they now are. A file is
    // rewritten only when enough of it is free pages, and only when its path
    // still names the file this planner holds: a data folder renamed aside
    // while it ran leaves another file (perhaps another planner's) there.
    // Nor when another planner has taken the data over (this one was away
    // past the claim's lapse time): the files are its now.
    const QString password = QString::fromLatin1(kDatabasePassword);
    const bool claimHeld = CDataFolderWriteGate::ConfirmDataFiles();
    for (const QString& path : {m_db.GetPath(), m_fileDb.GetPath()}) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        if (!claimHeld) {
            theLog.LogW("CTrellaneDoc::~CTrellaneDoc", __LINE__, 3,
                        QStringLiteral("Compaction skipped, the data is another planner's now [") + path + u']');
            continue;
        }
        if (!CDataFolderLock::Process().StillNames(path)) {
            theLog.LogW("CTrellaneDoc::~CTrellaneDoc", __LINE__, 3,
                        QStringLiteral("Compaction skipped, not the file this planner holds [") + path + u']');
            continue;
        }
        if (CCompackDatabase::IsWorthCompacting(path, CCompackDatabase::kCloseFreeShare))
            CCompackDatabase::CompackDatabase(path, password);
    }

    if (theDoc == this)
        theDoc = nullptr;
}

int CTrellaneDoc::OpenHeldConnection(CQDDatabase& db, const QString& path)
{
    db.SetReopenPlace([this](const QString& place) { return PlaceToReopen(place); });
    // A write waits for the start's check of the general-data file.
    if (path == m_paths.dataFilePath)
        db.SetWriteCheck(PendingWriteCheck());
    return db.OpenPlaced(path);
}

QString CTrellaneDoc::PlaceToReopen(const QString& path)
{
    // The folder was renamed aside, say, and a copy made where it was: the
    // data this run has read and written is the held file, wherever it is
    // now. The quit tells the user where that is.
    const QString now = CDataFolderLock::Process().PlaceOf(path);
    if (now == path)
        return path;
    {
        // Said once for each place: the reads of a minimised window reopen
        // the files every 20 seconds.
        std::lock_guard<std::mutex> lock(m_movedSaidMutex);
        if (m_movedSaid.contains(path + u'>' + now))
            return now;
        m_movedSaid << path + u'>' + now;
    }
    if (!now.isEmpty()) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 2,
                    QStringLiteral("Data file moved while the planner ran, opened where it is now [") + path
                        + QStringLiteral("] Held now at [") + now + u']');
        return now;
    }
    // Its folder out of reach for now (a pulled drive, a share that does
    // not answer) or gone with it: nothing is opened by its path, and the
    // planner's notice of the folder (or the claim's own message) tells.
    if (!CDataFolderWriteGate::ConfirmDataFiles()
        && (CDataFolderWriteGate::Lost() || !CDataFolderWriteGate::OutOfReach().isEmpty())) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 2,
                    QStringLiteral("Data file not opened, its folder is out of reach or gone [") + path + u']');
        return QString();
    }
    // Deleted, or replaced with nothing left of it to open: nothing is
    // opened by its path, which is not this planner's data any more.
    theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                QStringLiteral("Data file not opened, not the file this planner holds [") + path + u']');
    if (!m_heldFileGoneSaid.exchange(true))
        MessageDetail(IDS_19071, path, CUserPrompt::LayoutOk);
    return QString();
}

CTrellaneDoc* CTrellaneDoc::CreateObject(const CDocPaths& paths, const CDocContext& context)
{
    return new (std::nothrow) CTrellaneDoc(paths, context);
}

// ---- services ----------------------------------------------------------------

COleDateTime CTrellaneDoc::Now() const
{
    return m_clock ? m_clock->Now() : CClock::Current().Now();
}

int CTrellaneDoc::Message(int stringId, int layout)
{
    return MessageDetail(stringId, QString(), layout);
}

int CTrellaneDoc::MessageDetail(int stringId, const QString& detail, int layout)
{
    CUserPrompt* prompt = m_prompt ? m_prompt : &CUserPrompt::Current();
    const auto show = [prompt, stringId, detail, layout] {
        return detail.isEmpty() ? prompt->ShowMessage(stringId, layout)
                                : prompt->ShowMessageDetail(stringId, detail, layout);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return show();
    if (layout == CUserPrompt::LayoutOk) {
        // A worker does not wait for the user to read a notice.
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
        return IDOK;
    }
    int answer = IDCANCEL;
    QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection, &answer);
    return answer;
}

void CTrellaneDoc::ShowAlarmMessage(const QString& text, int showCommand)
{
    CUserPrompt* prompt = m_prompt ? m_prompt : &CUserPrompt::Current();
    prompt->ShowAlarmNotice(text, showCommand);
}

LONG CTrellaneDoc::SetRegInt(const QString& name, int value)
{
    return m_registry->SetRegInt(name, value);
}

BOOL CTrellaneDoc::GetRegInt(const QString& name, int* value)
{
    int read = 0;
    const BOOL found = m_registry->GetRegInt(name, read);
    if (found && value)
        *value = read;
    return found;
}

LONG CTrellaneDoc::SetRegString(const QString& name, const QString& value)
{
    return m_registry->SetRegString(name, value);
}

BOOL CTrellaneDoc::GetRegString(const QString& name, QString& value)
{
    return m_registry->GetRegString(name, value);
}

std::unique_ptr<CDocMerge> CTrellaneDoc::MakeMerge()
{
    return m_mergeFactory(*this);
}

// ---- keys, copies, stored text form ------------------------------------------

void CTrellaneDoc::CreateGUIDKey(QString& key, BOOL hyphenated)
{
    key = CreateGuidText(hyphenated != FALSE);
}

CBaseData* CTrellaneDoc::CreateDataCopy(int dataType, const CBaseData* source)
{
    return ::CreateDataCopy(dataType, source);
}

int CTrellaneDoc::ConvertSpecialChars(QString& text, int direction)
{
    return ConvertSpecialCharsInPlace(text, direction);
}

void CTrellaneDoc::ConvertRecordText(CBaseData* record, int direction)
{
    if (!record)
        return;
    const int count = record->GetStringCount();
    for (int i = 0; i < count; ++i) {
        if (QString* text = record->GetString(i))
            ConvertSpecialCharsInPlace(*text, direction);
    }
}

int CTrellaneDoc::ResaveIfSpecialChars(CBaseData* record)
{
    if (!record)
        return 0;
    bool special = false;
    const int count = record->GetStringCount();
    for (int i = 0; i < count && !special; ++i) {
        const QString* text = record->GetString(i);
        special = text && HasSpecialChars(*text);
    }
    if (!special)
        return 0;
    if (record->GetDataType() == DT_PLOGFILE) {
        auto* file = static_cast<CPlogFile*>(record);
        const int state = file->State;
        file->State = 13;
        const int result = UpdatePlogFile(file);
        file->State = state;
        return result;
    }
    return UpdateData(record, &m_db, TRUE);
}

// ---- connections -------------------------------------------------------------

int CTrellaneDoc::IsDatabaseOpen(int which) const
{
    return which == 0 ? m_db.IsOpen() : m_fileDb.IsOpen();
}

void CTrellaneDoc::CloseDatabase()
{
    m_db.Close();
    m_fileDb.Close();
}

CQDDatabase& CTrellaneDoc::Connection(int dataType, CQDDatabase* db)
{
    if (db)
        return *db;
    // Attachments live in the file-data file.
    return dataType == DT_PLOGFILE ? m_fileDb : m_db;
}

// ---- query conditions ----------------------------------------------------------

void CTrellaneDoc::SetSearchText(const QString& text)
{
    m_cond.searchText = CQueryCondition::EscapeSearchText(text);
}

void CTrellaneDoc::SetFindText(const QString& text)
{
    m_findText = ::ConvertSpecialChars(text, 0);
    m_cond.groupFilter = m_findText;
}

void CTrellaneDoc::SetTaskSort(int firstKey, int secondKey)
{
    m_cond.taskSort1 = firstKey;
    m_cond.taskSort2 = secondKey;
}

void CTrellaneDoc::SetTaskSortOrder(const int order[kSortKeyCount])
{
    if (!order)
        return;
    for (int i = 0; i < kSortKeyCount; ++i)
        m_cond.sortOrder[i] = order[i];
}

void CTrellaneDoc::SetAddressSortOrder(const int order[CQueryCondition::kAddressFieldCount])
{
    if (!order)
        return;
    for (int i = 0; i < CQueryCondition::kAddressFieldCount; ++i)
        m_cond.addressOrder[i] = order[i];
}

void CTrellaneDoc::ResetQueryCondition()
{
    m_cond.searchMode = 0;
    m_cond.searchText.clear();
    m_cond.page = 0;
    m_cond.pageSize = 0;
    m_cond.pageOffset = 0;
}

// ---- work that holds the data files ------------------------------------------------

CTrellaneDoc::CHoldingWork::CHoldingWork(CTrellaneDoc& doc) : m_doc(doc)
{
    std::lock_guard lock(m_doc.m_sharedMutex);
    ++m_doc.m_holdingWork;
}

CTrellaneDoc::CHoldingWork::~CHoldingWork()
{
    std::vector<std::pair<QByteArray, std::function<void()>>> retries;
    {
        std::lock_guard lock(m_doc.m_sharedMutex);
        if (--m_doc.m_holdingWork > 0)
            return;
        retries.swap(m_doc.m_whenFree);
    }
    if (retries.empty())
        return;
    const auto run = [retries = std::move(retries)] {
        for (const auto& retry : retries)
            retry.second();
    };
    // The reads put off belong to the UI thread, whichever thread ends the
    // work; a retry that meets new work is put off again.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        run();
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [alive = std::weak_ptr<const char>(m_doc.m_alive), run] {
            if (alive.lock())
                run();
        },
        Qt::QueuedConnection);
}

bool CTrellaneDoc::IsHeldByWork() const
{
    std::lock_guard lock(m_sharedMutex);
    return m_holdingWork > 0;
}

bool CTrellaneDoc::DeferWhileHeld(const char* name, std::function<void()> retry)
{
    std::lock_guard lock(m_sharedMutex);
    if (m_holdingWork == 0)
        return false;
    const QByteArray key(name);
    for (const auto& waiting : m_whenFree) {
        if (waiting.first == key)
            return true;
    }
    theLog.Log("CTrellaneDoc::DeferWhileHeld", __LINE__, 1, "Put off while the data files are held [%s]", name);
    m_whenFree.emplace_back(key, std::move(retry));
    return true;
}

// ---- deferred changes ------------------------------------------------------------

std::vector<std::unique_ptr<DeferredChange>> CTrellaneDoc::TakeDeferredChanges()
{
    std::vector<std::unique_ptr<DeferredChange>> taken;
    std::lock_guard lock(m_sharedMutex);
    taken.swap(m_deferredList);
    return taken;
}

void CTrellaneDoc::ReportFailure(const char* function, int kind, const CBaseData* record, int messageId)
{
    theLog.Log(function, __LINE__, 3, "Fail");
    // A claim another planner took over refuses every write from then on:
    // the user is told that once, by the claim's own message; a data folder
    // out of reach by the planner's notice of it.
    if (CDataFolderWriteGate::Lost())
        return;
    if (m_deferredMode) {
        std::lock_guard lock(m_sharedMutex);
        m_deferredList.push_back(
            std::make_unique<DeferredChange>(kind, record ? ::CreateDataCopy(record->GetDataType(), record) : nullptr));
        return;
    }
    TellWriteFailed(messageId);
}

void CTrellaneDoc::TellWriteFailed(int messageId)
{
    if (!CDataFolderWriteGate::Lost() && CDataFolderWriteGate::OutOfReach().isEmpty())
        Message(messageId, CUserPrompt::LayoutOk);
}
