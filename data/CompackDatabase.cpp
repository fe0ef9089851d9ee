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

// Why the file may not be compacted now; empty when it may. The copy
// replaces the file, so another connection must neither be writing it (its
// commit would go into the replaced file) nor have left a journal that
// belongs to the file as it is. When the answer is empty, source holds the
// file's exclusive lock until it closes: nobody can write between the copy
// and the rename.
QString ReasonNotToCompact(const QString& path, CQDDatabase& source)
{
    QString trace = CQDDatabase::FindWriterTrace(path);
    if (!trace.isEmpty())
        return QStringLiteral("another writer's file beside it [") + trace + u']';
    // A file that does not open is left to the copy, which reports why.
    if (!source.OpenFile(path, QString()))
        return QString();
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
    if (::lstat(staleTemp.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(staleTemp.constData()) != 0)
        LogSystemError(__LINE__, "remove stale QDdata.tmp", errno);

    CQDDatabase source;
    const QString reason = ReasonNotToCompact(path, source);
    if (!reason.isEmpty()) {
        theLog.LogW(kFunction, __LINE__, 1, QStringLiteral("Compaction skipped, ") + reason + QStringLiteral(" [") + path + u']');
        return FALSE;
    }

    // Each compaction writes a copy of its own name beside its target, so
    // two at once (two files, or two instances) never share one.
    const QString tempPath = CopyTempPath(path);

    // A damaged file is not compacted: the copy would hide the damage
    // from the next start's check, which recovers it from the backup.
    return WriteCheckedCopy(source, tempPath, path, true, kFunction) == CopyResult::Written ? TRUE : FALSE;
}
