#include "data/CompackDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "data/DataBackup.h"
#include "data/QDDatabase.h"

namespace {

const char* const kFunction = "CCompackDatabase::CompackDatabase";

void LogSystemError(int line, const char* what, int error)
{
    theLog.Log(kFunction, line, 3, "%s Error Code No. [%d] Msg [%s] ", what, error, std::strerror(error));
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
    if (::lstat(staleTemp.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(staleTemp.constData()) != 0)
        LogSystemError(__LINE__, "remove stale QDdata.tmp", errno);

    // Each compaction writes a copy of its own name beside its target, so
    // two at once (two files, or two instances) never share one.
    const QString tempPath = CopyTempPath(path);

    // A damaged file is not compacted: the copy would hide the damage
    // from the next start's check, which recovers it from the backup.
    return WriteCheckedCopy(path, tempPath, path, true, kFunction) == CopyResult::Written ? TRUE : FALSE;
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
