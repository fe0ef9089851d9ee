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

    const QString folder = path.left(slash);
    const QString tempPath = folder + QStringLiteral("/QDdata.tmp");
    const QByteArray nativeTemp = QFile::encodeName(tempPath);

    // A stale copy from an interrupted run goes first. Anything there that
    // is not a plain file (or link) is not ours to remove.
    struct stat st {};
    if (::lstat(nativeTemp.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || ::unlink(nativeTemp.constData()) != 0) {
            LogSystemError(__LINE__, "remove stale QDdata.tmp", S_ISDIR(st.st_mode) ? EISDIR : errno);
            return FALSE;
        }
    }

    // A damaged file is not compacted: the copy would hide the damage
    // from the next start's check, which recovers it from the backup.
    return WriteCheckedCopy(path, tempPath, path, true, kFunction) == CopyResult::Written ? TRUE : FALSE;
}
