#include "data/DataBackup.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "data/FileStore.h"
#include "data/QDDatabase.h"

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

} // namespace

int QuickCheckDatabase(sqlite3* db, QuickCheckMode mode)
{
    if (!db)
        return SQLITE_MISUSE;
    // The check reads every page once: mapped, the pages are read where the
    // system's cache holds them instead of being copied into SQLite's cache
    // one by one. The mapping ends with the check.
    if (mode == QuickCheckMapped)
        sqlite3_exec(db, "PRAGMA mmap_size=1073741824", nullptr, nullptr, nullptr);
    const auto unmap = qScopeGuard([db, mode] {
        if (mode == QuickCheckMapped)
            sqlite3_exec(db, "PRAGMA mmap_size=0", nullptr, nullptr, nullptr);
    });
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

CopyResult WriteCheckedCopy(CQDDatabase& source, const QString& tempPath, const QString& targetPath, bool replace,
                            const char* logFunction, CopyKind kind)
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

    const QByteArray temp = QFile::encodeName(tempPath);
    const QByteArray target = QFile::encodeName(targetPath);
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
    } else if (!source.QueryExecute(QStringLiteral("VACUUM INTO ?"), {tempPath})) {
        if (IsDamageCode(source.GetLastErrorCode())) {
            RemoveTemp(temp);
            return damaged(__LINE__);
        }
        return fail(__LINE__, "vacuum");
    }
    const int copyCheck = CheckCopy(temp);
    if (copyCheck != SQLITE_OK) {
        if (IsDamageCode(copyCheck)) {
            RemoveTemp(temp);
            return damaged(__LINE__);
        }
        return fail(__LINE__, "check");
    }
    if (::chmod(temp.constData(), 0600) != 0 || !SyncPath(temp, O_RDONLY))
        return fail(__LINE__, "sync");
    if (replace) {
        if (::rename(temp.constData(), target.constData()) != 0)
            return fail(__LINE__, "rename");
    } else if (!RenameNoReplace(tempPath, targetPath)) {
        return fail(__LINE__, "rename");
    }
    ::unlink((temp + "-journal").constData());
    // The new name must survive a crash too.
    const qsizetype slash = targetPath.lastIndexOf(u'/');
    SyncPath(QFile::encodeName(slash > 0 ? targetPath.left(slash) : QStringLiteral("/")), O_RDONLY | O_DIRECTORY);
    return CopyResult::Written;
}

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

void RemoveStaleCopies(const QString& folder, const QStringList& targetNames)
{
    const QDir dir(folder);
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
