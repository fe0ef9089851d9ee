#include "data/CompackDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/LogWriter.h"
#include "data/QDDatabase.h"

namespace {

const char* const kFunction = "CCompackDatabase::CompackDatabase";

bool SyncPath(const QByteArray& path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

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
    const QByteArray nativePath = QFile::encodeName(path);
    const QByteArray nativeFolder = QFile::encodeName(folder.isEmpty() ? QStringLiteral("/") : folder);

    // A stale copy from an interrupted run goes first. Anything there that
    // is not a plain file (or link) is not ours to remove.
    struct stat st {};
    if (::lstat(nativeTemp.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || ::unlink(nativeTemp.constData()) != 0) {
            LogSystemError(__LINE__, "remove stale QDdata.tmp", S_ISDIR(st.st_mode) ? EISDIR : errno);
            return FALSE;
        }
    }

    // The copy is created empty, exclusively and private before SQLite
    // writes into it (VACUUM INTO accepts an empty file).
    const int fd = ::open(nativeTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        LogSystemError(__LINE__, "create QDdata.tmp", errno);
        return FALSE;
    }
    ::close(fd);

    auto fail = [&](int line, const char* what) {
        ::unlink(nativeTemp.constData());
        theLog.Log(kFunction, line, 3, "Fail [%s]", what);
        return FALSE;
    };

    {
        CQDDatabase source;
        if (!source.OpenFile(path, password))
            return fail(__LINE__, "open");
        if (!source.QueryExecute(QStringLiteral("VACUUM INTO ?"), {tempPath}))
            return fail(__LINE__, "vacuum");
        source.Close();
    }

    if (::chmod(nativeTemp.constData(), 0600) != 0) {
        LogSystemError(__LINE__, "chmod", errno);
        return fail(__LINE__, "chmod");
    }
    if (!SyncPath(nativeTemp, O_RDONLY)) {
        LogSystemError(__LINE__, "fsync", errno);
        return fail(__LINE__, "fsync");
    }
    if (::rename(nativeTemp.constData(), nativePath.constData()) != 0) {
        LogSystemError(__LINE__, "rename", errno);
        return fail(__LINE__, "rename");
    }
    // The new name must survive a crash too.
    SyncPath(nativeFolder, O_RDONLY | O_DIRECTORY);
    return TRUE;
}
