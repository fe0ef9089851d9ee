#include "data/DataBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <cerrno>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "data/DataType.h"
#include "data/FileStore.h"
#include "data/QDDatabase.h"
#include "data/Schema.h"
#include "platform/OleDateTime.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Paths.h"

namespace {

bool SyncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool EntryExists(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

void SyncFolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    SyncPath(QFile::encodeName(slash > 0 ? path.left(slash) : QStringLiteral("/")), O_RDONLY | O_DIRECTORY);
}

void RemoveTemp(const QByteArray& temp)
{
    ::unlink(temp.constData());
    ::unlink((temp + "-journal").constData());
}

// The copy, checked on its own connection.
int CheckCopy(const QByteArray& path)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = QuickCheckDatabase(db);
    sqlite3_close_v2(db);
    return rc;
}

// Every page of the source's main database into the empty file at path,
// under one read transaction of the source: a consistent copy whatever
// other connections do meanwhile.
int CopyPages(sqlite3* source, const QByteArray& path)
{
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(path.constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
        if (!backup) {
            rc = sqlite3_errcode(target);
        } else {
            rc = sqlite3_backup_step(backup, -1);
            const int finished = sqlite3_backup_finish(backup);
            rc = rc == SQLITE_DONE ? finished : rc;
        }
    }
    sqlite3_close_v2(target);
    return rc & 0xFF;
}

// A check reads every page once: mapped, the pages are read where the
// system's cache holds them instead of being copied into SQLite's cache one
// by one. As far as the library maps (2 GB less 64 KB, its largest unless
// built otherwise; it maps less where it was). The mapping lasts as long as
// this object (nothing for a null db).
class MappedReads
{
public:
    explicit MappedReads(sqlite3* db)
        : m_db(db)
    {
        if (m_db)
            sqlite3_exec(m_db, "PRAGMA mmap_size=2147418112", nullptr, nullptr, nullptr);
    }
    ~MappedReads()
    {
        if (m_db)
            sqlite3_exec(m_db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
    }
    MappedReads(const MappedReads&) = delete;
    MappedReads& operator=(const MappedReads&) = delete;

private:
    sqlite3* m_db;
};

} // namespace

int QuickCheckDatabase(sqlite3* db, QuickCheckMode mode)
{
    if (!db)
        return SQLITE_MISUSE;
    const MappedReads mapped(mode == QuickCheckMapped ? db : nullptr);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            rc = text && std::strcmp(text, "ok") == 0 ? SQLITE_OK : SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(statement);
    return rc & 0xFF;
}

bool IsDamageCode(int code)
{
    code &= 0xFF;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

namespace {

// The answers of "PRAGMA integrity_check" (its first 100), or the code of
// the failed statement.
int IntegrityAnswers(sqlite3* db, QStringList& answers)
{
    answers.clear();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            answers << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc & 0xFF;
}

bool AnswersSound(const QStringList& answers)
{
    return answers == QStringList{QStringLiteral("ok")};
}

// The index an answer says disagrees with its table; empty for an answer
// of any other damage.
QString IndexOfAnswer(const QString& answer)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^(?:row [0-9]+ missing from index|wrong # of entries in index|non-unique entry in UNIQUE index) (.+)$"));
    const QRegularExpressionMatch match = pattern.match(answer);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

namespace {

// The same damage in the same words from close to close: the numbers of
// rows and pages, which move as records are added, left out.
QString DamageWords(const QString& text)
{
    static const QRegularExpression numbers(QStringLiteral("[0-9]+"));
    return QString(text).replace(numbers, QStringLiteral("#"));
}

// Each index the answers name rebuilt from its table, then the check made
// again: Mended, or Damaged with what failed in result.damage.
IndexCheck MendIndexes(CQDDatabase& db, QStringList answers, const char* logFunction, DataFileBackup& result)
{
    const QString path = db.GetPath();
    QStringList indexes;
    for (const QString& answer : std::as_const(answers)) {
        const QString index = IndexOfAnswer(answer);
        if (index.isEmpty()) {
            theLog.LogW(logFunction, __LINE__, 3,
                        QStringLiteral("Integrity check: ") + answer + QStringLiteral(" [") + path + u']');
            result.damage = DamageWords(answer);
            return IndexCheck::Damaged;
        }
        if (!indexes.contains(index))
            indexes << index;
    }
    // Every answer names an index: the tables read whole, and each index is
    // made again from its table's rows. The name is SQLite's own, quoted.
    for (const QString& index : std::as_const(indexes)) {
        QString quoted = index;
        quoted.replace(u'"', QStringLiteral("\"\""));
        if (!db.QueryExecute(QStringLiteral("REINDEX \"") + quoted + u'"')) {
            theLog.LogW(logFunction, __LINE__, 3,
                        QStringLiteral("Index not rebuilt [") + index + QStringLiteral("] [") + path + u']');
            result.damage = QStringLiteral("index not rebuilt [") + index + u']';
            return IndexCheck::Damaged;
        }
        theLog.LogW(logFunction, __LINE__, 2,
                    QStringLiteral("Index rebuilt, it disagreed with its table [") + index + QStringLiteral("] [")
                        + path + u']');
    }
    if (IntegrityAnswers(db.GetConnection(), answers) != SQLITE_OK || !AnswersSound(answers)) {
        theLog.LogW(logFunction, __LINE__, 3,
                    QStringLiteral("Integrity check fails after the indexes were rebuilt [") + path + u']');
        result.damage = QStringLiteral("integrity check fails after the indexes were rebuilt");
        return IndexCheck::Damaged;
    }
    return IndexCheck::Mended;
}

CopyResult WriteCopy(CQDDatabase& source, const QString& tempPath, const QString& targetPath, bool replace,
                     const char* logFunction, CopyKind kind, bool checkedInThisRead);

} // namespace

DataFileBackup BackUpDataFile(const QString& sourcePath, const QString& targetPath, bool keepRecords,
                              const COleDateTime& now, const char* logFunction)
{
    DataFileBackup result;
    CQDDatabase source;
    source.OpenFile(sourcePath, QString());
    const auto copyFailed = [&] {
        result.failed = true;
        theLog.Log(logFunction, __LINE__, 4, "backup db [%s] [%s]",
                   QFileInfo(sourcePath).absolutePath().toUtf8().constData(), targetPath.toUtf8().constData());
    };
    if (!source.Open()) {
        if (!IsDamageCode(source.GetLastErrorCode())) {
            copyFailed();
            return result;
        }
        result.check = IndexCheck::Damaged;
        result.damage = DamageWords(QString::fromUtf8(sqlite3_errstr(source.GetLastErrorCode())));
        theLog.LogW(logFunction, __LINE__, 3, QStringLiteral("damaged data file not copied [") + sourcePath + u']');
        return result;
    }
    sqlite3* db = source.GetConnection();
    QElapsedTimer timer;
    timer.start();
    // One read of the file for the check and the copy: the pages copied are
    // the pages checked, whatever another connection does in between.
    // Mapped, the check reads the pages where the system's cache holds them.
    std::optional<MappedReads> mapped(db);
    int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) & 0xFF;
    bool inRead = rc == SQLITE_OK;
    const auto endRead = [&] {
        if (inRead)
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        inRead = false;
        mapped.reset();
    };
    const auto endReadAtReturn = qScopeGuard(endRead);
    QStringList answers;
    if (rc == SQLITE_OK)
        rc = IntegrityAnswers(db, answers);
    result.checkMs = double(timer.nsecsElapsed()) / 1e6;
    theLog.Log(logFunction, __LINE__, 1, "Full check of the data file [%.0f ms]", result.checkMs);
    if (rc != SQLITE_OK) {
        theLog.Log(logFunction, __LINE__, 3, "integrity_check failed [%s]", sqlite3_errstr(rc));
        if (IsDamageCode(rc)) {
            result.check = IndexCheck::Damaged;
            result.damage = DamageWords(QString::fromUtf8(sqlite3_errstr(rc)));
        }
    } else if (AnswersSound(answers)) {
        result.check = IndexCheck::Sound;
    } else {
        // Rebuilding writes: the read ends first.
        endRead();
        result.check = MendIndexes(source, answers, logFunction, result);
    }
    if (result.check == IndexCheck::Damaged) {
        theLog.LogW(logFunction, __LINE__, 3, QStringLiteral("damaged data file not copied [") + sourcePath + u']');
        return result;
    }
    // A run that began without records never takes the place of a backup
    // that holds records; nor does a file whose indexes had to be rebuilt,
    // since its tables may have lost rows that the backup still holds. That
    // backup is kept under a dated name first.
    if ((keepRecords || result.check == IndexCheck::Mended) && HoldsRecords(targetPath)) {
        result.keptAs = LinkAsideDated(targetPath, now);
        if (result.keptAs.isEmpty()) {
            theLog.LogW(logFunction, __LINE__, 3,
                        QStringLiteral("backup holding records kept in place, not replaced [") + targetPath + u']');
            return result;
        }
        theLog.LogW(logFunction, __LINE__, 2,
                    QStringLiteral("backup holding records kept as [") + result.keptAs + u']');
    }
    // A checked copy beside the backup, renamed over it: the previous backup
    // stays whole unless a complete, sound copy replaces it. Page for page:
    // this runs at every quit, and the backup needs no compacting. Where the
    // check did not pass in this read (it could not be made, or the file was
    // mended since), the copy is checked on its own.
    const CopyResult copy = WriteCopy(source, CopyTempPath(targetPath), targetPath, true, logFunction,
                                      CopyKind::Pages, inRead && result.check == IndexCheck::Sound);
    result.written = copy == CopyResult::Written;
    if (copy == CopyResult::Failed)
        copyFailed();
    return result;
}

CopyResult WriteCheckedCopy(CQDDatabase& source, const QString& tempPath, const QString& targetPath, bool replace,
                            const char* logFunction, CopyKind kind)
{
    return WriteCopy(source, tempPath, targetPath, replace, logFunction, kind, false);
}

namespace {

// The copy's pages against the source's in this read: as many, and the
// copy opens as a database. Its pages are the checked ones, copied by
// SQLite, which reports a failed write.
int CompareCopy(sqlite3* source, const QByteArray& path)
{
    const auto pageCount = [](sqlite3* db, qint64& pages) {
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &statement, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
            pages = sqlite3_column_int64(statement, 0);
            rc = SQLITE_OK;
        }
        sqlite3_finalize(statement);
        return rc & 0xFF;
    };
    qint64 sourcePages = -1;
    qint64 copyPages = -2;
    int rc = pageCount(source, sourcePages);
    sqlite3* copy = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(path.constData(), &copy, SQLITE_OPEN_READONLY, nullptr) & 0xFF;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(copy, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) & 0xFF;
    if (rc == SQLITE_OK)
        rc = pageCount(copy, copyPages);
    sqlite3_close_v2(copy);
    return rc == SQLITE_OK && sourcePages != copyPages ? SQLITE_CORRUPT : rc;
}

CopyResult WriteCopy(CQDDatabase& source, const QString& tempPath, const QString& targetPath, bool replace,
                     const char* logFunction, CopyKind kind, bool checkedInThisRead)
{
    const QString sourcePath = source.GetPath();
    auto damaged = [&](int line) {
        theLog.LogW(logFunction, line, 3, QStringLiteral("damaged data file not copied [") + sourcePath + u']');
        return CopyResult::SourceDamaged;
    };
    if (!source.Open())
        return IsDamageCode(source.GetLastErrorCode()) ? damaged(__LINE__) : CopyResult::Failed;
    if (source.HasSeenDamage())
        return damaged(__LINE__);
    // A page copy holds the source's pages as they are, so the check of the
    // copy is the check of the source; a compacted copy is rebuilt from the
    // rows and could leave damage behind unseen, so the source is checked
    // first.
    const int check = kind == CopyKind::Pages ? SQLITE_OK : QuickCheckDatabase(source.GetConnection());
    if (check != SQLITE_OK) {
        if (IsDamageCode(check))
            return damaged(__LINE__);
        theLog.Log(logFunction, __LINE__, 3, "quick_check failed [%s]", sqlite3_errstr(check));
        return CopyResult::Failed;
    }

    // Where the target is a link, the file it leads to is replaced, by a
    // copy written beside that file.
    const QString file = ResolvedFilePath(targetPath);
    const QString tempFile = file == targetPath ? tempPath : CopyTempPath(file);
    const QByteArray temp = QFile::encodeName(tempFile);
    const QByteArray target = QFile::encodeName(file);
    // Created empty, exclusively and private before SQLite writes into it
    // (VACUUM INTO accepts an empty file); a name that is taken is nobody's
    // to overwrite.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        theLog.Log(logFunction, __LINE__, 3, "create [%s] [%s]", temp.constData(), std::strerror(errno));
        return CopyResult::Failed;
    }
    ::close(fd);

    auto fail = [&](int line, const char* what) {
        RemoveTemp(temp);
        theLog.Log(logFunction, line, 3, "Fail [%s] [%s]", what, target.constData());
        return CopyResult::Failed;
    };
    if (kind == CopyKind::Pages) {
        const int copied = CopyPages(source.GetConnection(), temp);
        if (copied != SQLITE_OK) {
            if (IsDamageCode(copied)) {
                RemoveTemp(temp);
                return damaged(__LINE__);
            }
            return fail(__LINE__, "copy");
        }
    } else if (!source.QueryExecute(QStringLiteral("VACUUM INTO ?"), {tempFile})) {
        if (IsDamageCode(source.GetLastErrorCode())) {
            RemoveTemp(temp);
            return damaged(__LINE__);
        }
        return fail(__LINE__, "vacuum");
    }
    const int copyCheck = checkedInThisRead ? CompareCopy(source.GetConnection(), temp) : CheckCopy(temp);
    if (copyCheck != SQLITE_OK) {
        if (IsDamageCode(copyCheck)) {
            RemoveTemp(temp);
            return damaged(__LINE__);
        }
        return fail(__LINE__, "check");
    }
    // Whoever may open the data file may open its copy, and nobody else: on
    // a folder that two logins of one group share, both read the backup.
    if (!TakeOwnerAndMode(sourcePath, tempFile))
        return fail(__LINE__, "mode");
    if (!SyncPath(temp, O_RDONLY))
        return fail(__LINE__, "sync");
    // The copy takes its place only while the data is this planner's, as
    // the claim says at this step: the copy's pages, its check and its sync
    // (minutes on a network folder) may have outlasted the claim. The copy,
    // this process's own file, goes; whatever is at the target stays.
    if (!CDataFolderWriteGate::MayWrite(file)) {
        RemoveTemp(temp);
        theLog.LogW(logFunction, __LINE__, 3,
                    QStringLiteral("Copy not put in place, the data is another planner's now, the copy removed [") + file
                        + u']');
        return CopyResult::Failed;
    }
    if (replace) {
        if (::rename(temp.constData(), target.constData()) != 0)
            return fail(__LINE__, "rename");
    } else if (!RenameNoReplace(tempFile, file)) {
        return fail(__LINE__, "rename");
    }
    ::unlink((temp + "-journal").constData());
    // The new name must survive a crash too.
    SyncFolderOf(file);
    return CopyResult::Written;
}

} // namespace

CopyResult WriteCheckedCopy(const QString& sourcePath, const QString& tempPath, const QString& targetPath,
                            bool replace, const char* logFunction, CopyKind kind)
{
    CQDDatabase source;
    source.OpenFile(sourcePath, QString());
    return WriteCheckedCopy(source, tempPath, targetPath, replace, logFunction, kind);
}

QString CopyTempPath(const QString& targetPath)
{
    return targetPath + u'.' + QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0')
           + QStringLiteral(".tmp");
}

void RemoveStaleCopies(const QString& folder, const QStringList& targetNames, const QString& dataPath)
{
    const QDir dir(folder);
    if (!EntryExists(QFile::encodeName(dataPath))) {
        theLog.LogW("RemoveStaleCopies", __LINE__, 2,
                    QStringLiteral("Copies kept: the data file is missing [") + dataPath + u']');
        return;
    }
    QStringList patterns = {QRegularExpression::escape(QStringLiteral("QDdata.tmp")),
                            QRegularExpression::escape(QStringLiteral("QDdata.tmp-journal"))};
    for (const QString& name : targetNames) {
        patterns << QRegularExpression::escape(name) + QStringLiteral("\\.[0-9a-f]{8}\\.tmp")
                 << QRegularExpression::escape(name) + QStringLiteral("\\.[0-9a-f]{8}\\.tmp-journal");
    }
    const QRegularExpression stale(QRegularExpression::anchoredPattern(patterns.join(u'|')));
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries) {
        if (!stale.match(entry).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.constData()) != 0)
            theLog.Log("RemoveStaleCopies", __LINE__, 2, "not removed [%s] [%s]", path.constData(),
                       std::strerror(errno));
    }
}

QString ResolvedFilePath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString resolved = info.canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

namespace {

// The copy the planner made at copyPath, opened for its owner and mode to
// be set on the descriptor: a link or anything but the one plain file put
// there (another login may list the folder and plant a name) is refused.
int OpenOwnCopy(const QString& copyPath)
{
    const int fd = OpenPlainFile(QFile::encodeName(copyPath), O_RDONLY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool TakeOwnerAndMode(const QString& originalPath, const QString& copyPath)
{
    const int fd = OpenOwnCopy(copyPath);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a privileged user may give a file away.
    if (::stat(QFile::encodeName(originalPath).constData(), &st) == 0 && st.st_uid != ::geteuid()
        && ::fchown(fd, st.st_uid, static_cast<gid_t>(-1)) != 0) {
        // The copy stays this user's.
    }
    GiveCopyFileMode(fd, QFileInfo(copyPath).absolutePath(), originalPath);
    ::close(fd);
    return true;
}

bool KeepOwnerAndMode(const QString& originalPath, const QString& copyPath)
{
    const int fd = OpenOwnCopy(copyPath);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(originalPath).constData(), &st) == 0) {
        // Only a privileged user may give a file away; anyone may pass it to
        // a group of their own.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
            // The copy stays this user's, in the folder's group.
        }
        ::fchmod(fd, st.st_mode & 0777);
    }
    ::close(fd);
    return true;
}

QString LinkAsideDated(const QString& linkOrFile, const COleDateTime& now)
{
    // A link to a link would follow the file's next replacement.
    const QString path = ResolvedFilePath(linkOrFile);
    const QString stamp = QString::number(now.GetMonth()) + QString::number(now.GetDay())
                          + QString::number(now.GetHour()) + QString::number(now.GetMinute());
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    const QByteArray source = QFile::encodeName(path);
    for (int counter = 1; counter < 1000; ++counter) {
        const QString name = counter == 1 ? stamp + QStringLiteral("KVEBack.bvdb")
                                          : stamp + QStringLiteral("KVEBack(") + QString::number(counter)
                                                + QStringLiteral(").bvdb");
        // A link fails on a name that is taken: nothing is replaced.
        if (::link(source.constData(), QFile::encodeName(folder + name).constData()) == 0) {
            SyncFolderOf(path);
            return folder + name;
        }
        if (errno != EEXIST)
            break;
    }
    return QString();
}

namespace {

enum class Records { None, Some, Unknown };

// Whether the general-data file open on db holds a record of the user's.
// Unknown where a table could not be read: another program's lock, damage,
// or a file this user may not read.
Records RecordsIn(sqlite3* db)
{
    if (!db)
        return Records::Unknown;
    for (const SchemaTable& table : GetSchemaTables()) {
        if (table.file != SchemaGeneralFile || table.dataType == 0 || table.dataType == DT_ADDRESSGROUP
            || table.dataType == DT_PLOGGROUP)
            continue;
        // The settings and the built-in groups are in every blank file. The
        // name is the schema's own; a table an older file lacks holds nothing.
        const QByteArray query = QByteArray("Select 1 From \"") + table.name + "\" Limit 1";
        sqlite3_stmt* statement = nullptr;
        int rc = sqlite3_prepare_v2(db, query.constData(), -1, &statement, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        else if ((rc & 0xFF) == SQLITE_ERROR && sqlite3_errmsg(db)
                 && std::strncmp(sqlite3_errmsg(db), "no such table", 13) == 0)
            rc = SQLITE_DONE;
        sqlite3_finalize(statement);
        if (rc == SQLITE_ROW)
            return Records::Some;
        if (rc != SQLITE_DONE)
            return Records::Unknown;
    }
    return Records::None;
}

} // namespace

bool HoldsRecords(sqlite3* db)
{
    return RecordsIn(db) == Records::Some;
}

bool HoldsRecords(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    // Only a file can be replaced by a copy; an empty one holds nothing.
    if (!S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    sqlite3* db = nullptr;
    Records records = Records::Unknown;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // A database with tables of its own but none of the planner's is
        // someone else's data: kept as if it held records.
        sqlite3_stmt* statement = nullptr;
        int tables = -1;
        bool settings = false;
        if (sqlite3_prepare_v2(db,
                               "Select count(*), sum(name = 'UserInfo' COLLATE NOCASE) From sqlite_schema "
                               "Where type = 'table'",
                               -1, &statement, nullptr)
                == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            tables = sqlite3_column_int(statement, 0);
            settings = sqlite3_column_int(statement, 1) > 0;
        }
        sqlite3_finalize(statement);
        if (tables == 0)
            records = Records::None;
        else if (tables > 0 && settings)
            records = RecordsIn(db);
    }
    sqlite3_close_v2(db);
    // A backup this user cannot read, or cannot tell about, may hold every
    // record there is: it counts as holding them.
    return records != Records::None;
}

bool PlaceBlankDataFile(const QString& blankPath, const QString& path, const QString& backupPath,
                        const char* logFunction)
{
    if (EntryExists(QFile::encodeName(path)))
        return false;
    if (!backupPath.isEmpty() && EntryExists(QFile::encodeName(backupPath))) {
        theLog.LogW(logFunction, __LINE__, 2,
                    QStringLiteral("No data file, its backup is there: no blank file placed [") + path + u']');
        return false;
    }
    // The log names the blank file the program folder lacks, so an
    // installation missing one is found; opening the document tells the user.
    const QString temp = path + QStringLiteral(".part");
    QFile::remove(temp);
    QFile blank(blankPath);
    if (!blank.copy(temp)) {
        theLog.LogW(logFunction, __LINE__, 3,
                    QStringLiteral("Blank data file not copied [%1] ErrorMsg [%2]").arg(blank.fileName(), blank.errorString()));
        return false;
    }
    GiveFolderFileMode(temp);
    if (!RenameNoReplace(temp, path)) {
        QFile::remove(temp);
        return false;
    }
    return true;
}
