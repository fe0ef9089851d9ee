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
