#include "data/CompackDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "common/LogWriter.h"
#include "data/DataBackup.h"
#include "data/FileStore.h"
#include "data/QDDatabase.h"

namespace {

const char* const kFunction = "CCompackDatabase::CompackDatabase";

void LogSystemError(int line, const char* what, int error)
{
    theLog.Log(kFunction, line, 3, "%s Error Code No. [%d] Msg [%s] ", what, error, std::strerror(error));
}

// Why the file may not be compacted now; empty when it may. The file is
// rewritten, so another connection must neither be writing it nor have
// left a journal that belongs to the file as it is. When the answer is
// empty, source holds the file's exclusive lock until it closes: nobody
// reads or writes while the pages are rewritten.
QString ReasonNotToCompact(const QString& path, CQDDatabase& source)
{
    QString trace = CQDDatabase::FindWriterTrace(path);
    if (!trace.isEmpty())
        return QStringLiteral("another writer's file beside it [") + trace + u']';
    if (!source.OpenFile(path, QString()))
        return QStringLiteral("it does not open");
    if (!source.HoldExclusiveLock())
        return QStringLiteral("in use by another connection");
    trace = CQDDatabase::FindWriterTrace(path);
    if (!trace.isEmpty())
        return QStringLiteral("another writer's file beside it [") + trace + u']';
    return QString();
}

} // namespace

BOOL CCompackDatabase::CompackDatabase(const QString& path, const QString& password)
{
    Q_UNUSED(password);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return FALSE;

    // A stale copy of the older fixed name from an interrupted run goes
    // first. Anything there that is not a plain file (or link) is not ours
    // to remove.
    const QByteArray staleTemp = QFile::encodeName(path.left(slash) + QStringLiteral("/QDdata.tmp"));
    struct stat st {};
    if (::lstat(staleTemp.constData(), &st) == 0 && !S_ISDIR(st.st_mode)
        && !LastStepRefused(QFile::decodeName(staleTemp), kFunction, QStringLiteral("Removal of a stale copy"))
        && ::unlink(staleTemp.constData()) != 0)
        LogSystemError(__LINE__, "remove stale QDdata.tmp", errno);

    // The file itself where path is a link: its journal lies beside it.
    const QString file = ResolvedFilePath(path);
    CQDDatabase source;
    const QString reason = ReasonNotToCompact(file, source);
    if (!reason.isEmpty()) {
        theLog.LogW(kFunction, __LINE__, 1, QStringLiteral("Compaction skipped, ") + reason + QStringLiteral(" [") + path + u']');
        return FALSE;
    }

    const int check = QuickCheckDatabase(source.GetConnection());
    if (check != SQLITE_OK) {
        if (IsDamageCode(check))
            theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("damaged data file not compacted [") + path + u']');
        else
            theLog.Log(kFunction, __LINE__, 3, "quick_check failed [%s]", sqlite3_errstr(check));
        return FALSE;
    }
    if (!source.QueryExecute(QStringLiteral("VACUUM"))) {
        theLog.Log(kFunction, __LINE__, 3, "Fail [vacuum] [%s] [%s]", QFile::encodeName(path).constData(),
                   sqlite3_errstr(source.GetLastErrorCode()));
        return FALSE;
    }
    return TRUE;
}

BOOL CCompackDatabase::IsWorthCompacting(const QString& path, double minShare)
{
    CQDDatabase db;
    qint64 pages = -1;
    qint64 freePages = -1;
    if (db.OpenFile(path, QString(), CQDDatabase::ReadOnlyUntrusted)) {
        CQDRecordsetPtr rs = db.Select(QStringLiteral("Select * From pragma_page_count, pragma_freelist_count"));
        if (rs && !rs->IsEOF()) {
            pages = rs->GetValueAt(0).ToInt64();
            freePages = rs->GetValueAt(1).ToInt64();
        }
    }
    if (pages <= 0 || freePages < 0) {
        theLog.LogW("CCompackDatabase::IsWorthCompacting", __LINE__, 1,
                    QStringLiteral("Not compacted, the page counts cannot be read [") + path + u']');
        return FALSE;
    }
    if (freePages > 0 && double(freePages) >= minShare * double(pages))
        return TRUE;
    theLog.LogW("CCompackDatabase::IsWorthCompacting", __LINE__, 1,
                QStringLiteral("Not compacted, %1 of %2 pages free [%3]")
                    .arg(QString::number(freePages), QString::number(pages), path));
    return FALSE;
}
