#include "data/QDDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "common/LogWriter.h"
#include "data/JetSql.h"
#include "data/SqliteStatement.h"
#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"

namespace {

// Statements kept prepared per connection; texts are fixed, so this is only
// a guard against a caller that formats values into the text.
constexpr int kMaxCachedStatements = 256;
// How long a statement waits for another connection's lock.
constexpr int kBusyTimeoutMs = 5000;
// What SelectReused keeps: the last reads, up to this much of what they
// hold in memory (a read over that much alone is not kept).
constexpr size_t kMaxReusedReads = 16;
constexpr qint64 kMaxReusedWeight = qint64(32) << 20;
constexpr qint64 kMaxReusedReadWeight = qint64(8) << 20;

const QString kSource = QStringLiteral("SQLite");

bool IsValidTypeWord(const QString& type)
{
    // A word, optionally followed by a length in parentheses: "text(36)".
    int i = 0;
    const int n = int(type.size());
    while (i < n && type.at(i).isLetter() && type.at(i).unicode() < 128)
        ++i;
    if (i == 0)
        return false;
    if (i == n)
        return true;
    if (type.at(i) != u'(')
        return false;
    int digits = 0;
    for (++i; i < n && type.at(i).isDigit() && type.at(i).unicode() < 128; ++i)
        ++digits;
    return digits > 0 && i == n - 1 && type.at(i) == u')';
}

// The files each open connection of this process has open (its main file
// and those it attached), by device and inode as they were when opened: a
// folder renamed aside leaves the connections' paths naming nothing, or
// another file.
struct OpenFiles {
    sqlite3* db = nullptr;
    QList<QPair<quint64, quint64>> files;
};
std::mutex g_openFilesMutex;
QList<OpenFiles> g_openFiles;

QPair<quint64, quint64> FileKey(const struct stat& st)
{
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

void NoteOpenFile(sqlite3* db, const QString& place)
{
    struct stat st {};
    if (::stat(QFile::encodeName(place).constData(), &st) != 0)
        return;
    std::lock_guard<std::mutex> lock(g_openFilesMutex);
    for (OpenFiles& open : g_openFiles) {
        if (open.db == db) {
            open.files.append(FileKey(st));
            return;
        }
    }
    g_openFiles.append({db, {FileKey(st)}});
}

void ForgetOpenFiles(sqlite3* db)
{
    std::lock_guard<std::mutex> lock(g_openFilesMutex);
    g_openFiles.removeIf([db](const OpenFiles& open) { return open.db == db; });
}

// Whether a connection of this process other than self has a transaction
// open on the file: its journal is that transaction's, also where SQLite
// let the file's lock go after a failed rollback (the file moved away under
// it, say) and the transaction has not ended yet.
bool InTransactionElsewhere(sqlite3* self, const struct stat& file)
{
    const QPair<quint64, quint64> key = FileKey(file);
    std::lock_guard<std::mutex> lock(g_openFilesMutex);
    return std::any_of(g_openFiles.cbegin(), g_openFiles.cend(), [&](const OpenFiles& open) {
        return open.db != self && open.files.contains(key) && !sqlite3_get_autocommit(open.db);
    });
}

// The data files are written only while this process's claim on them is its
// own. A planner frozen, suspended or cut off past the claim's lapse time may
// have been taken over by another planner that writes the files now, and
// SQLite's own locks do not reach that one through every view of the folder
// (a FUSE or network mount, another computer): a write, truncation or
// removal of a database or journal after that would tear its work. So each
// goes through the claim first (a stat of each of its records, whatever the
// process's own clock says), and each write transaction's locks confirm it
// by reading its records back: a
// commit whose claim was lost fails, and the rollback that follows writes
// nothing either (the other planner's open rolls back a journal left so).
// A process that holds no claim writes as SQLite does.
namespace claimguard {

struct File {
    sqlite3_file base;
    bool guarded;
    bool mainDb;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
static_assert(sizeof(File) % 8 == 0, "the file layer below follows at an aligned place");

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;

} // namespace claimguard

// Whether the file at path lies in a folder with the sticky bit where this
// login may not remove it: another login of the group made it (a folder two
// logins share, 3770).
bool KeptByTheStickyBit(const char* path)
{
    struct stat file {};
    struct stat folder {};
    const QByteArray folderPath = QFile::encodeName(QFileInfo(QFile::decodeName(path)).absolutePath());
    return ::geteuid() != 0 && ::lstat(path, &file) == 0 && S_ISREG(file.st_mode)
           && ::stat(folderPath.constData(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0
           && file.st_uid != ::geteuid() && folder.st_uid != ::geteuid();
}

// A journal that may not be removed ends as SQLite's truncating journal
// mode ends one: emptied and synced (an empty journal is never rolled back),
// its name left for the next transaction, whoever's it is.
bool EmptyInPlace(const char* path)
{
    const int fd = ::open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool emptied = ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    return emptied;
}

namespace claimguard {

sqlite3_file* RealOf(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->Real();
}

bool Refused(sqlite3_file* file)
{
    return reinterpret_cast<File*>(file)->guarded && !CDataFolderWriteGate::MayWriteDataFiles();
}

int Close(sqlite3_file* file)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}

int Read(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    return RealOf(file)->pMethods->xRead(RealOf(file), buffer, amount, offset);
}

int Write(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    if (Refused(file))
        return SQLITE_IOERR_WRITE;
    return RealOf(file)->pMethods->xWrite(RealOf(file), buffer, amount, offset);
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
    if (Refused(file))
        return SQLITE_IOERR_TRUNCATE;
    return RealOf(file)->pMethods->xTruncate(RealOf(file), size);
}

int Sync(sqlite3_file* file, int flags)
{
    return RealOf(file)->pMethods->xSync(RealOf(file), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
    return RealOf(file)->pMethods->xFileSize(RealOf(file), size);
}

int Lock(sqlite3_file* file, int level)
{
    // The beginning of a write transaction, and the moment its pages go
    // into the database file: the records are read back.
    if (reinterpret_cast<File*>(file)->mainDb && level >= SQLITE_LOCK_RESERVED
        && !CDataFolderWriteGate::ConfirmDataFiles())
        return SQLITE_IOERR_LOCK;
    return RealOf(file)->pMethods->xLock(RealOf(file), level);
}

int Unlock(sqlite3_file* file, int level)
{
    return RealOf(file)->pMethods->xUnlock(RealOf(file), level);
}

int CheckReservedLock(sqlite3_file* file, int* out)
{
    return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), out);
}

int FileControl(sqlite3_file* file, int op, void* arg)
{
    return RealOf(file)->pMethods->xFileControl(RealOf(file), op, arg);
}

int SectorSize(sqlite3_file* file)
{
    return RealOf(file)->pMethods->xSectorSize(RealOf(file));
}

int DeviceCharacteristics(sqlite3_file* file)
{
    return RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file));
}

int ShmMap(sqlite3_file* file, int page, int size, int extend, void volatile** out)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->iVersion >= 2 ? real->pMethods->xShmMap(real, page, size, extend, out) : SQLITE_IOERR;
}

int ShmLock(sqlite3_file* file, int offset, int n, int flags)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->iVersion >= 2 ? real->pMethods->xShmLock(real, offset, n, flags) : SQLITE_IOERR;
}

void ShmBarrier(sqlite3_file* file)
{
    sqlite3_file* real = RealOf(file);
    if (real->pMethods->iVersion >= 2)
        real->pMethods->xShmBarrier(real);
}

int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->iVersion >= 2 ? real->pMethods->xShmUnmap(real, deleteFlag) : SQLITE_OK;
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
{
    sqlite3_file* real = RealOf(file);
    if (real->pMethods->iVersion >= 3)
        return real->pMethods->xFetch(real, offset, amount, out);
    *out = nullptr;
    return SQLITE_OK;
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page)
{
    sqlite3_file* real = RealOf(file);
    return real->pMethods->iVersion >= 3 ? real->pMethods->xUnfetch(real, offset, page) : SQLITE_OK;
}

const sqlite3_io_methods kMethods = {
    3,     Close,         Read,        Write,       Truncate,   Sync,     FileSize,   Lock,    Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch,
};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* own = reinterpret_cast<File*>(file);
    own->base.pMethods = nullptr;
    // The files another planner may have: a database, its journals. A
    // temporary file (no name) is this process's own.
    own->guarded = name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL
                                     | SQLITE_OPEN_WAL)) != 0;
    own->mainDb = name && (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if (own->guarded && !own->mainDb && (flags & SQLITE_OPEN_CREATE) && !CDataFolderWriteGate::MayWriteDataFiles())
        return SQLITE_CANTOPEN;
    const int rc = g_real->xOpen(g_real, name, own->Real(), flags, outFlags);
    if (own->Real()->pMethods)
        own->base.pMethods = &kMethods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir)
{
    if (!CDataFolderWriteGate::MayWriteDataFiles())
        return SQLITE_IOERR_DELETE;
    // Another login's journal, rolled back or committed by this one in a
    // folder with the sticky bit: its removal would fail, and with it the
    // open of every later connection.
    if (KeptByTheStickyBit(name))
        return EmptyInPlace(name) ? SQLITE_OK : SQLITE_IOERR_DELETE;
    return g_real->xDelete(g_real, name, syncDir);
}

int Access(sqlite3_vfs*, const char* name, int flags, int* out)
{
    return g_real->xAccess(g_real, name, flags, out);
}

int FullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

void* DlOpen(sqlite3_vfs*, const char* name)
{
    return g_real->xDlOpen(g_real, name);
}

void DlError(sqlite3_vfs*, int size, char* out)
{
    g_real->xDlError(g_real, size, out);
}

void (*DlSym(sqlite3_vfs*, void* handle, const char* symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}

void DlClose(sqlite3_vfs*, void* handle)
{
    g_real->xDlClose(g_real, handle);
}

int Randomness(sqlite3_vfs*, int size, char* out)
{
    return g_real->xRandomness(g_real, size, out);
}

int Sleep(sqlite3_vfs*, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}

int CurrentTime(sqlite3_vfs*, double* now)
{
    return g_real->xCurrentTime(g_real, now);
}

int GetLastError(sqlite3_vfs*, int size, char* out)
{
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, size, out) : 0;
}

int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* now)
{
    return g_real->xCurrentTimeInt64(g_real, now);
}

int SetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr call)
{
    return g_real->xSetSystemCall(g_real, name, call);
}

sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs*, const char* name)
{
    return g_real->xGetSystemCall(g_real, name);
}

const char* NextSystemCall(sqlite3_vfs*, const char* name)
{
    return g_real->xNextSystemCall(g_real, name);
}

// Made the default file layer for every connection of the process, once.
void Install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (sqlite3_initialize() != SQLITE_OK || !(g_real = sqlite3_vfs_find(nullptr)) || g_real->iVersion < 3)
            return;
        g_vfs = sqlite3_vfs{};
        g_vfs.iVersion = 3;
        g_vfs.szOsFile = int(sizeof(File)) + g_real->szOsFile;
        g_vfs.mxPathname = g_real->mxPathname;
        g_vfs.zName = "trellane-claim";
        g_vfs.xOpen = Open;
        g_vfs.xDelete = Delete;
        g_vfs.xAccess = Access;
        g_vfs.xFullPathname = FullPathname;
        g_vfs.xDlOpen = DlOpen;
        g_vfs.xDlError = DlError;
        g_vfs.xDlSym = DlSym;
        g_vfs.xDlClose = DlClose;
        g_vfs.xRandomness = Randomness;
        g_vfs.xSleep = Sleep;
        g_vfs.xCurrentTime = CurrentTime;
        g_vfs.xGetLastError = GetLastError;
        g_vfs.xCurrentTimeInt64 = CurrentTimeInt64;
        g_vfs.xSetSystemCall = SetSystemCall;
        g_vfs.xGetSystemCall = GetSystemCall;
        g_vfs.xNextSystemCall = NextSystemCall;
        sqlite3_vfs_register(&g_vfs, 1);
    });
}

// Installed as the library loads, before any connection is opened.
const bool g_installed = (Install(), true);

} // namespace claimguard

// A process killed as it began or ended a transaction can leave a journal
// with nothing to roll back (empty, or its header zeroed). SQLite rolls back
// a live ("hot") journal at the first read, but keeps a dead one until the
// next write. It goes only when no connection holds its data file: the
// exclusive lock keeps out every connection that still has a lock on it, a
// transaction of this process that is still open keeps it however its lock
// fares, and another process's claim on the data file keeps it too.
void RemoveDeadJournal(sqlite3* db, const char* reason = "Left by a killed process")
{
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return;
    const QByteArray journal = QByteArray(file) + "-journal";
    struct stat st {};
    if (::lstat(journal.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return;
    // Emptied where it may not be removed: nothing is left to end.
    const bool kept = KeptByTheStickyBit(journal.constData());
    if (kept && st.st_size == 0)
        return;
    struct stat data {};
    if (::stat(file, &data) != 0 || InTransactionElsewhere(db, data))
        return;
    // A planner whose claim was taken over removes nothing: the journal may
    // be the other planner's, live.
    if (!CDataFolderWriteGate::ConfirmDataFiles())
        return;
    QString unanswered;
    if (CDataFolderLock::Process().HeldByAnotherProcess(QFile::decodeName(file), &unanswered)) {
        if (!unanswered.isEmpty())
            theLog.LogW("CQDDatabase::Open", __LINE__, 2,
                        QStringLiteral("Journal kept: whether another process holds its data file cannot be told [")
                            + QFile::decodeName(journal) + QStringLiteral("] ErrorMsg [") + unanswered + u']');
        return;
    }
    sqlite3_busy_timeout(db, 0);
    if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
        if (!InTransactionElsewhere(db, data) && ::lstat(journal.constData(), &st) == 0 && S_ISREG(st.st_mode)
            && (kept ? EmptyInPlace(journal.constData()) : ::unlink(journal.constData()) == 0))
            theLog.LogW("CQDDatabase::Open", __LINE__, 2,
                        QLatin1StringView(reason) + (kept ? QStringLiteral(", emptied [") : QStringLiteral(", removed ["))
                            + QFile::decodeName(journal) + u']');
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}

} // namespace

CQDDatabase::CQDDatabase() = default;

CQDDatabase::~CQDDatabase()
{
    Close();
}

namespace {

// A super-journal's name: the file's name, "-mj" and SQLite's random part.
QStringList SuperJournalsOf(const QFileInfo& file)
{
    const QRegularExpression name(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(file.fileName()) + QStringLiteral("-mj[0-9A-F]{8,9}")));
    QStringList found;
    for (const QString& entry : file.dir().entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.match(entry).hasMatch())
            found << file.dir().filePath(entry);
    }
    return found;
}

} // namespace

void CQDDatabase::RemoveOrphanSuperJournals(const QString& path)
{
    if (!CDataFolderWriteGate::ConfirmDataFiles())
        return;
    for (const QString& superPath : SuperJournalsOf(QFileInfo(path))) {
        QFile super(superPath);
        // A super-journal lists its journals' paths, each ended by a NUL.
        if (super.size() > (1 << 20) || !super.open(QIODevice::ReadOnly))
            continue;
        bool named = false;
        for (const QByteArray& journal : super.readAll().split('\0'))
            named = named || (!journal.isEmpty() && ::access(journal.constData(), F_OK) == 0);
        super.close();
        if (!named && super.remove())
            theLog.LogW("CQDDatabase::RemoveOrphanSuperJournals", __LINE__, 2,
                        QStringLiteral("Left by a killed process, removed [") + super.fileName() + u']');
    }
}

void CQDDatabase::RemoveDeadJournalOf(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 0);
        // The first read rolls back a live journal; a dead one is left.
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
            RemoveDeadJournal(db, "Left by a transaction that could not end");
    }
    sqlite3_close_v2(db);
}

QString CQDDatabase::FindWriterTrace(const QString& path)
{
    // Another login's journal or super-journal emptied in a folder with the
    // sticky bit, where it may not be removed, holds nothing of anyone's
    // and stays: no writer's trace. A write-ahead log is one however long.
    const auto trace = [](const QString& name, bool emptiedIsNone) {
        struct stat st {};
        const QByteArray native = QFile::encodeName(name);
        return ::lstat(native.constData(), &st) == 0
               && !(emptiedIsNone && st.st_size == 0 && KeptByTheStickyBit(native.constData()));
    };
    for (const auto& [suffix, emptiedIsNone] : {std::pair{"-journal", true}, std::pair{"-wal", false}}) {
        if (const QString name = path + QLatin1StringView(suffix); trace(name, emptiedIsNone))
            return name;
    }
    for (const QString& super : SuperJournalsOf(QFileInfo(path))) {
        if (trace(super, true))
            return super;
    }
    return QString();
}

bool CQDDatabase::HoldExclusiveLock()
{
    if (!Open())
        return false;
    // Exclusive locking mode keeps the lock the empty transaction takes
    // after its commit, until the connection closes.
    sqlite3_busy_timeout(m_db, 0);
    const bool held = sqlite3_exec(m_db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
                      && sqlite3_exec(m_db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK
                      && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!held) {
        m_lastErrorCode = sqlite3_extended_errcode(m_db);
        Close();
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    return true;
}

void CQDDatabase::WaitForLocks(bool wait)
{
    m_waitForLocks = wait;
    if (m_db)
        sqlite3_busy_timeout(m_db, wait ? kBusyTimeoutMs : 0);
}

void CQDDatabase::SetStopFlag(const std::atomic<bool>* stop)
{
    m_stopFlag = stop;
    if (!m_db)
        return;
    // Asked every thousand virtual machine steps: a page copy of a large
    // file ends within moments.
    constexpr int kStepsBetweenAsks = 1000;
    sqlite3_progress_handler(
        m_db, stop ? kStepsBetweenAsks : 0,
        [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
        const_cast<std::atomic<bool>*>(stop));
}

void CQDDatabase::SetWriteCheck(WriteCheck check)
{
    m_writeCheck = std::move(check);
    InstallWriteCheck();
}

void CQDDatabase::InstallWriteCheck()
{
    if (m_db)
        sqlite3_set_authorizer(m_db, m_writeCheck ? &CQDDatabase::AuthorizeWrite : nullptr, this);
}

int CQDDatabase::AuthorizeWrite(void* self, int action, const char* first, const char* second, const char* schema,
                                const char* trigger)
{
    Q_UNUSED(trigger);
    auto* db = static_cast<CQDDatabase*>(self);
    switch (action) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
    // Tables and views of the connection's own, never in the file.
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
        return SQLITE_OK;
    case SQLITE_PRAGMA:
        // A pragma that is read, or one of the connection's own settings.
        if (!second || !first || std::strcmp(first, "mmap_size") == 0 || std::strcmp(first, "cache_size") == 0
            || std::strcmp(first, "busy_timeout") == 0)
            return SQLITE_OK;
        break;
    default:
        break;
    }
    if (schema && std::strcmp(schema, "temp") == 0)
        return SQLITE_OK;
    if (!db->m_writeCheck)
        return SQLITE_OK;
    // A copy: the answer may end the check it comes from.
    const WriteCheck check = db->m_writeCheck;
    if (check()) {
        db->m_writeCheck = nullptr;
        return SQLITE_OK;
    }
    db->m_damageSeen = true;
    return SQLITE_DENY;
}

bool CQDDatabase::IsValidName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (i > 0 && digit)))
            return false;
    }
    return true;
}

int CQDDatabase::OpenFile(const QString& path, const QString& password, OpenMode mode)
{
    // SQLite has no database password; the value is part of the callers'
    // signature only. Protection of the files is their mode.
    Q_UNUSED(password);
    if (m_isOpen && (path != m_path || mode != m_mode))
        Close();
    if (path != m_path)
        m_attached.clear();
    m_path = path;
    m_mode = mode;
    return m_isOpen ? m_isOpen : OpenAt(m_path);
}

int CQDDatabase::OpenPlaced(const QString& path)
{
    if (m_isOpen && (path != m_path || m_mode != ReadWrite))
        Close();
    m_path = path;
    m_mode = ReadWrite;
    m_attached.clear();
    return Open();
}

bool CQDDatabase::SchemaMovedAway(const char* schema) const
{
    int moved = 0;
    if (sqlite3_file_control(m_db, schema, SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return true;
    // The same file at its path may be reached through another folder than
    // the one this process holds (a copy of the folder made of hard links
    // put where it was): its journal would be made, and taken, there. (The
    // file itself is the connection's own, whatever the claim holds: a
    // backup put in place of a damaged file is opened before the claim
    // follows it.)
    const char* file = sqlite3_db_filename(m_db, schema);
    return file && *file && !CDataFolderLock::Process().StillNames(QFileInfo(QFile::decodeName(file)).path());
}

bool CQDDatabase::FileMovedAway() const
{
    if (!m_db)
        return false;
    for (int i = 0; const char* schema = sqlite3_db_name(m_db, i); ++i) {
        if (SchemaMovedAway(schema))
            return true;
    }
    return false;
}

bool CQDDatabase::MovedWhileOpen() const
{
    if (!m_db || !SchemaMovedAway("main"))
        return false;
    for (sqlite3_stmt* statement = sqlite3_next_stmt(m_db, nullptr); statement;
         statement = sqlite3_next_stmt(m_db, statement)) {
        if (sqlite3_stmt_busy(statement))
            return false;
    }
    return true;
}

int CQDDatabase::Open()
{
    // A file moved away under an open connection (the window stayed shown
    // while its data folder was renamed aside): outside a transaction, the
    // connection goes where the answer says now, when that changed.
    if (m_isOpen && m_reopenPlace && sqlite3_get_autocommit(m_db) && MovedWhileOpen()
        && m_reopenPlace(m_path) != m_openPath)
        Close();
    if (m_isOpen || !m_reopenPlace)
        return m_isOpen ? m_isOpen : OpenAt(m_path);
    // A file whose place may have changed since it was last open: the
    // file is opened where the caller says, and only if the answer still
    // holds once it is open.
    const QString place = m_reopenPlace(m_path);
    if (place.isEmpty()) {
        m_lastErrorCode = SQLITE_CANTOPEN;
        theLog.LogComError("CQDDatabase::Open", __LINE__, QStringLiteral("not opened again [") + m_path + u']',
                           SqliteCodeText(SQLITE_CANTOPEN), kSource);
        return 0;
    }
    if (!OpenAt(place))
        return 0;
    if (m_reopenPlace(m_path) != place) {
        Close();
        m_lastErrorCode = SQLITE_CANTOPEN;
        theLog.LogComError("CQDDatabase::Open", __LINE__, QStringLiteral("moved while opened [") + place + u']',
                           SqliteCodeText(SQLITE_CANTOPEN), kSource);
        return 0;
    }
    for (const auto& [schema, path] : std::as_const(m_attached)) {
        if (!AttachAt(path, schema)) {
            Close();
            return 0;
        }
    }
    return m_isOpen;
}

int CQDDatabase::AttachPlaced(const QString& path, const QString& schema)
{
    if (!IsValidName(schema))
        return Refuse(QStringLiteral("ATTACH DATABASE ? AS %s"), QStringLiteral("invalid schema name"));
    if (!Open() || !AttachAt(path, schema))
        return 0;
    m_attached.append({schema, path});
    return 1;
}

int CQDDatabase::AttachAt(const QString& path, const QString& schema)
{
    const QString place = m_reopenPlace ? m_reopenPlace(path) : path;
    // Attaching makes a file that is not there: only a file that is.
    if (place.isEmpty() || !QFileInfo(place).isFile()) {
        m_lastErrorCode = SQLITE_CANTOPEN;
        theLog.LogComError("CQDDatabase::Open", __LINE__, QStringLiteral("not attached [") + path + u']',
                           SqliteCodeText(SQLITE_CANTOPEN), kSource);
        return 0;
    }
    // A plain path is never taken for a URI (see OpenAt).
    const QString named = place.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) ? QStringLiteral("./") + place
                                                                                         : place;
    if (!QueryExecute(QStringLiteral("ATTACH DATABASE ? AS ") + schema, {named}))
        return 0;
    NoteOpenFile(m_db, place);
    if (m_reopenPlace && m_reopenPlace(path) != place) {
        QueryExecute(QStringLiteral("DETACH DATABASE ") + schema);
        m_lastErrorCode = SQLITE_CANTOPEN;
        theLog.LogComError("CQDDatabase::Open", __LINE__, QStringLiteral("moved while attached [") + place + u']',
                           SqliteCodeText(SQLITE_CANTOPEN), kSource);
        return 0;
    }
    return 1;
}

int CQDDatabase::OpenAt(const QString& place)
{
    QString path = place;
    // The library is built to read "file:" names as URIs; a plain path must
    // never be taken for one.
    if (path.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive))
        path.prepend(QStringLiteral("./"));

    int flags = 0;
    switch (m_mode) {
    case ReadWrite:
        flags = SQLITE_OPEN_READWRITE;
        break;
    case ReadOnlyUntrusted:
        flags = SQLITE_OPEN_READONLY;
        break;
    case CreateNew:
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const bool existed = QFileInfo::exists(place);

    claimguard::Install();
    sqlite3* db = nullptr;
    int rc = place.isEmpty() ? SQLITE_CANTOPEN
                              : sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    QString message;
    const int busyTimeoutMs = m_waitForLocks ? kBusyTimeoutMs : 0;
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        if (m_mode == ReadOnlyUntrusted)
            ApplyUntrustedOptions(db);
        // Reading the schema once makes a file that is not a database fail
        // here rather than at its first statement.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && m_mode != ReadOnlyUntrusted)
            rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && m_mode != ReadOnlyUntrusted) {
            RemoveDeadJournal(db);
            sqlite3_busy_timeout(db, busyTimeoutMs);
        }
    }
    if (rc != SQLITE_OK) {
        if (db) {
            rc = sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : rc;
            message = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close_v2(db);
        } else {
            message = SqliteCodeText(rc);
        }
        m_lastErrorCode = rc;
        NoteDamage(rc);
        theLog.LogComError("CQDDatabase::Open", __LINE__, message, SqliteCodeText(rc), kSource);
        return 0;
    }

    if (m_mode == CreateNew && !existed)
        ::chmod(QFile::encodeName(place).constData(), 0600);

    NoteOpenFile(db, place);
    m_db = db;
    if (m_stopFlag)
        SetStopFlag(m_stopFlag);
    InstallWriteCheck();
    m_openPath = place;
    m_isOpen = 1;
    m_savepointDepth = 0;
    ++m_openSerial;
    m_lastErrorCode = 0;
    return m_isOpen;
}

int CQDDatabase::Close()
{
    if (!m_isOpen)
        return 0;
    FinalizeStatements();
    ForgetOpenFiles(m_db);
    m_reused.clear();
    m_reusedWeight = 0;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_isOpen = 0;
    m_savepointDepth = 0;
    // Closing rolled back whatever was not committed.
    m_afterCommit.clear();
    return 1;
}

void CQDDatabase::AfterCommit(std::function<void()> work)
{
    if (!work)
        return;
    if (!m_db || sqlite3_get_autocommit(m_db)) {
        work();
        return;
    }
    m_afterCommit.emplace_back(m_savepointDepth, std::move(work));
}

void CQDDatabase::SettleAfterCommit(int depth, bool kept)
{
    const bool committed = !m_db || sqlite3_get_autocommit(m_db);
    if (!kept) {
        if (committed) // SQLite rolled the whole transaction back
            m_afterCommit.clear();
        else
            std::erase_if(m_afterCommit, [depth](const auto& entry) { return entry.first >= depth; });
        return;
    }
    for (auto& entry : m_afterCommit)
        entry.first = std::min(entry.first, depth - 1);
    if (!committed)
        return;
    // The work may write on this connection again: take it out first.
    const auto work = std::exchange(m_afterCommit, {});
    for (const auto& entry : work)
        entry.second();
}

void CQDDatabase::FinalizeStatements()
{
    qDeleteAll(m_statements);
    m_statements.clear();
}

CSqliteStatement* CQDDatabase::CachedStatement(const QString& text, int* rc, QString* error)
{
    if (CSqliteStatement* cached = m_statements.value(text))
        return cached;
    if (m_statements.size() >= kMaxCachedStatements)
        FinalizeStatements();
    auto* statement = new CSqliteStatement;
    *rc = statement->Prepare(m_db, text, true);
    if (*rc != SQLITE_OK) {
        *error = statement->LastErrorText();
        delete statement;
        return nullptr;
    }
    m_statements.insert(text, statement);
    return statement;
}

void CQDDatabase::NoteDamage(int code)
{
    const int primary = code & 0xFF;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        m_damageSeen = true;
}

void CQDDatabase::LogFailure(const QString& sql, const QString& message, int code)
{
    m_lastErrorCode = code;
    NoteDamage(code);
    theLog.LogW("CQDDatabase::QueryExecute", __LINE__, 3, QStringLiteral("SQL MSG [") + sql + u']');
    theLog.LogComError("CQDDatabase::QueryExecute", __LINE__, message, SqliteCodeText(code), kSource);
}

int CQDDatabase::Refuse(const QString& sql, const QString& message)
{
    LogFailure(sql, message, SQLITE_MISUSE);
    return 0;
}

int CQDDatabase::Execute(const QString& sql, const CSqlParams* params, CQDRecordsetPtr* rows)
{
    if (!Open())
        return 0;

    int rc = SQLITE_OK;
    QString error;
    CSqliteStatement* statement = CachedStatement(TranslateJetSql(sql), &rc, &error);
    if (!statement) {
        LogFailure(sql, error, rc);
        return 0;
    }
    // A statement with placeholders always gets its values; one run without
    // them would read NULL in silence.
    rc = statement->BindAll(params ? *params : CSqlParams());
    if (rc != SQLITE_OK) {
        error = statement->LastErrorText();
        statement->Reset();
        LogFailure(sql, error, rc);
        return 0;
    }

    const sqlite3_int64 changesBefore = sqlite3_total_changes64(m_db);
    CQDRecordsetPtr result;
    if (rows) {
        result = std::make_shared<CQDRecordset>();
        rc = result->Fill(*statement);
    } else {
        do
            rc = statement->Step();
        while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_DONE) {
        error = statement->LastErrorText();
        statement->Reset();
        LogFailure(sql, error, rc);
        return 0;
    }
    m_recordsAffected = sqlite3_total_changes64(m_db) != changesBefore ? sqlite3_changes(m_db) : 0;
    statement->Reset();

    m_recordset = result;
    if (rows)
        *rows = result;
    m_lastErrorCode = 0;
    return 1;
}

int CQDDatabase::QueryExecute(const QString& sql)
{
    return Execute(sql, nullptr, nullptr);
}

int CQDDatabase::QueryExecute(const QString& sql, const CSqlParams& params, BOOL flag)
{
    Q_UNUSED(flag);
    return Execute(sql, &params, nullptr);
}

CQDRecordsetPtr CQDDatabase::Select(const QString& sql)
{
    m_recordCount = 0;
    CQDRecordsetPtr rows;
    if (!Execute(sql, nullptr, &rows))
        return nullptr;
    m_recordCount = rows->GetRecordCount();
    return rows;
}

CQDRecordsetPtr CQDDatabase::Select(const QString& sql, const CSqlParams& params)
{
    m_recordCount = 0;
    CQDRecordsetPtr rows;
    if (!Execute(sql, &params, &rows))
        return nullptr;
    m_recordCount = rows->GetRecordCount();
    return rows;
}

bool CQDDatabase::CurrentStamp(FileStamp* stamp)
{
    // Nothing read inside a transaction is kept (it may be rolled back), and
    // another file attached would have changes of its own.
    if (!sqlite3_get_autocommit(m_db) || sqlite3_db_name(m_db, 2))
        return false;
    // The pager learns of another connection's commit when it next takes
    // its read lock: this statement takes it. Its data version then counts
    // every change to the file, this connection's own included (blobs and
    // the schema too); the temporary tables have a version of their own.
    int rc = SQLITE_OK;
    QString error;
    CSqliteStatement* refresh = CachedStatement(QStringLiteral("PRAGMA data_version"), &rc, &error);
    if (!refresh)
        return false;
    // It does not wait for another connection's lock: the read itself
    // waits for that, as any read does.
    sqlite3_busy_timeout(m_db, 0);
    rc = refresh->Step();
    refresh->Reset();
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    if (rc != SQLITE_ROW)
        return false;
    stamp->openSerial = m_openSerial;
    stamp->totalChanges = sqlite3_total_changes64(m_db);
    // The temporary file is made with the first temporary table; until
    // then there is none to ask, and nothing in it to read.
    if (sqlite3_file_control(m_db, "temp", SQLITE_FCNTL_DATA_VERSION, &stamp->tempVersion) != SQLITE_OK)
        stamp->tempVersion = 0;
    return sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &stamp->mainVersion) == SQLITE_OK;
}

CQDRecordsetPtr CQDDatabase::SelectReused(const QString& sql, const CSqlParams& params)
{
    if (!Open())
        return Select(sql, params);
    // Taken before the read: a change committed while it runs leaves the
    // rows kept under a stamp that no longer holds.
    FileStamp stamp;
    if (!CurrentStamp(&stamp)) {
        m_reused.clear();
        m_reusedWeight = 0;
        return Select(sql, params);
    }
    if (!(stamp == m_reusedStamp)) {
        m_reused.clear();
        m_reusedWeight = 0;
        m_reusedStamp = stamp;
    }
    const auto found = std::find_if(m_reused.begin(), m_reused.end(), [&](const ReusedRead& read) {
        return read.sql == sql && read.params == params;
    });
    if (found != m_reused.end()) {
        std::rotate(found, found + 1, m_reused.end());
        auto rows = std::make_shared<CQDRecordset>(*m_reused.back().rows);
        rows->MoveFirst();
        rows->ClearColumnError();
        m_recordset = rows;
        m_recordCount = rows->GetRecordCount();
        m_recordsAffected = 0;
        m_lastErrorCode = 0;
        return rows;
    }
    CQDRecordsetPtr rows = Select(sql, params);
    if (!rows)
        return rows;
    const qint64 weight = rows->HeldBytes();
    if (weight > kMaxReusedReadWeight)
        return rows;
    while (!m_reused.empty() && (m_reused.size() >= kMaxReusedReads || m_reusedWeight + weight > kMaxReusedWeight)) {
        m_reusedWeight -= m_reused.front().weight;
        m_reused.erase(m_reused.begin());
    }
    m_reused.push_back({sql, params, std::make_shared<CQDRecordset>(*rows), weight});
    m_reusedWeight += weight;
    return rows;
}

int CQDDatabase::SelectInBatches(const QString& sql, const CSqlParams& params, int batchRows,
                                 const std::function<bool(CQDRecordset&)>& visit)
{
    if (!Open())
        return 0;
    // A statement of its own, not the cache's: the statements visit runs
    // may finalise the cache.
    CSqliteStatement statement;
    int rc = statement.Prepare(m_db, TranslateJetSql(sql));
    if (rc == SQLITE_OK)
        rc = statement.BindAll(params);
    if (rc != SQLITE_OK) {
        LogFailure(sql, statement.LastErrorText(), rc);
        return 0;
    }
    CQDRecordset batch;
    do {
        rc = batch.Fill(statement, batchRows);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            LogFailure(sql, statement.LastErrorText(), rc);
            return 0;
        }
        if (batch.GetRecordCount() > 0 && !visit(batch))
            break;
    } while (rc == SQLITE_ROW);
    m_lastErrorCode = 0;
    return 1;
}

int CQDDatabase::DeleteAll(const QString& table)
{
    if (!IsValidName(table))
        return Refuse(QStringLiteral("delete from %s"), QStringLiteral("invalid table name"));
    return QueryExecute(QStringLiteral("delete from ") + table);
}

int CQDDatabase::DeleteWhere(const QString& table, const QString& condition)
{
    if (!IsValidName(table))
        return Refuse(QStringLiteral("delete from %s where %s"), QStringLiteral("invalid table name"));
    return QueryExecute(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + condition);
}

int CQDDatabase::DeleteWhere(const QString& table, const QString& condition, const CSqlParams& params)
{
    if (!IsValidName(table))
        return Refuse(QStringLiteral("delete from %s where %s"), QStringLiteral("invalid table name"));
    return QueryExecute(QStringLiteral("delete from ") + table + QStringLiteral(" where ") + condition, params);
}

int CQDDatabase::DropTable(const QString& table)
{
    if (!IsValidName(table))
        return Refuse(QStringLiteral("Drop Table %s"), QStringLiteral("invalid table name"));
    // No prepared statement may still refer to the table.
    FinalizeStatements();
    return QueryExecute(QStringLiteral("Drop Table ") + table);
}

int CQDDatabase::CreateTable(const QString& table, const QStringList& columns, const QStringList& types, int count)
{
    const QString form = QStringLiteral("Create Table %s (%s %s,...)");
    if (!IsValidName(table))
        return Refuse(form, QStringLiteral("invalid table name"));
    if (count <= 0 || count > columns.size() || count > types.size())
        return Refuse(form, QStringLiteral("column count out of range"));
    QString sql = QStringLiteral("Create Table ") + table + QStringLiteral(" (");
    for (int i = 0; i < count; ++i) {
        if (!IsValidName(columns.at(i)) || !IsValidTypeWord(types.at(i)))
            return Refuse(form, QStringLiteral("invalid column name or type"));
        sql += columns.at(i) + u' ' + types.at(i) + u',';
    }
    sql[sql.size() - 1] = u')';
    return QueryExecute(sql);
}

namespace {

// The one number a pragma answers, or nothing.
std::optional<int> PragmaNumber(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    std::optional<int> value;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

void SetCacheSize(sqlite3* db, int size)
{
    const QByteArray sql = "PRAGMA cache_size=" + QByteArray::number(size);
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// Hands the heap's free pages back to the system once no held read has
// ended for a while. The heap keeps large free blocks for the next read of
// a long text, and the freed cache pages stay in it too: searches that
// follow one another (a search typed letter by letter, its pages turned,
// the next keyword) reuse them instead of faulting them in again, which
// costs a search several times over. Once the searching pauses, a planner
// that lives for weeks would otherwise hold them for good. Away from the
// application's thread, or without an application, at once.
void GiveHeapBackWhenReadsPause()
{
#ifdef __GLIBC__
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        malloc_trim(0);
        return;
    }
    static QPointer<QTimer> pause;
    if (!pause) {
        pause = new QTimer(app);
        pause->setSingleShot(true);
        pause->setInterval(CQDPagesHeld::kGiveBackAfterMs);
        QObject::connect(pause, &QTimer::timeout, [] { malloc_trim(0); });
    }
    pause->start();
#endif
}

} // namespace

CQDPagesHeld::CQDPagesHeld(CQDDatabase& db)
    : m_db(db)
{
    sqlite3* connection = db.IsOpen() ? db.GetConnection() : nullptr;
    if (!connection)
        return;
    const std::optional<int> before = PragmaNumber(connection, "PRAGMA cache_size");
    const std::optional<int> pages = PragmaNumber(connection, "PRAGMA page_count");
    const std::optional<int> pageSize = PragmaNumber(connection, "PRAGMA page_size");
    if (!before || !pages || !pageSize || *pageSize <= 0)
        return;
    // A negative size is in KiB, a positive one in pages.
    const qint64 beforePages = *before >= 0 ? *before : -qint64(*before) * 1024 / *pageSize;
    // With room over the file's own pages: the cache starts reusing its
    // oldest page just before it is full, and a scan longer than the cache
    // then finds none of its pages in it.
    const int wanted = int(std::min<qint64>(qint64(*pages) + *pages / 8 + 64, kMaxPages));
    if (wanted <= beforePages)
        return;
    m_before = *before;
    m_serial = db.GetOpenSerial();
    SetCacheSize(connection, wanted);
    m_raised = true;
}

CQDPagesHeld::~CQDPagesHeld()
{
    if (!m_raised)
        return;
    if (m_db.IsOpen() && m_db.GetOpenSerial() == m_serial && m_db.GetConnection()) {
        SetCacheSize(m_db.GetConnection(), m_before);
        // The rows have been taken over by now; the set would hold them,
        // a long memo among them, until the connection's next statement.
        m_db.ReleaseRecordset();
    }
    GiveHeapBackWhenReadsPause();
}
