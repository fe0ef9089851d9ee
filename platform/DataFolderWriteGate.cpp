#include "platform/DataFolderWriteGate.h"

#include "platform/ClaimRecord.h"
#include "platform/DataFolderLock.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>

namespace {

// The folders from path up to the root, path first ("/a/b/c" gives
// "/a/b/c", "/a/b", "/a", "/").
QStringList FromPathUp(const QString& path)
{
    QStringList folders;
    QString folder = QDir::cleanPath(QDir(path).absolutePath());
    while (!folder.isEmpty()) {
        folders << folder;
        if (folder == QStringLiteral("/"))
            break;
        const qsizetype slash = folder.lastIndexOf(u'/');
        folder = slash <= 0 ? QStringLiteral("/") : folder.left(slash);
    }
    return folders;
}

// Whether path lies in a planner's data folder: the folder itself, a file
// in it or anything below it (the attachment folder). A record that cannot
// be looked at may be one.
bool InAPlannersFolder(const QString& path)
{
    for (const QString& folder : FromPathUp(path)) {
        struct stat st {};
        const QByteArray record = QFile::encodeName(folder + u'/' + QLatin1StringView(claimrecord::kName));
        if (::lstat(record.constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
            return true;
    }
    return false;
}

} // namespace

bool CDataFolderWriteGate::MayWrite(const QString& path)
{
    CDataFolderLock& claim = CDataFolderLock::Process();
    if (!claim.Lost()) {
        const QStringList up = FromPathUp(path);
        if (std::none_of(up.cbegin(), up.cend(), [&claim](const QString& folder) { return claim.IsHeld(folder); }))
            return true;
        // Into what the claim holds (or below it): only while the claim is
        // confirmed, as a data file's write. A loss found now shuts the
        // gate; a claim that cannot be confirmed now lets nothing of its
        // data be written either.
        if (claim.LookHeld())
            return true;
        if (!claim.Lost())
            return false;
    }
    return !InAPlannersFolder(path);
}

bool CDataFolderWriteGate::MayWriteDataFiles()
{
    return CDataFolderLock::Process().LookHeld();
}

bool CDataFolderWriteGate::ConfirmDataFiles()
{
    return CDataFolderLock::Process().ConfirmHeld();
}

bool CDataFolderWriteGate::MayLogInto(const QString& folder)
{
    return !CDataFolderLock::Process().Lost() || !InAPlannersFolder(folder);
}

QString CDataFolderWriteGate::PlaceOf(const QString& folder)
{
    const CDataFolderLock& claim = CDataFolderLock::Process();
    if (!claim.StillNames(folder))
        return claim.WhereNow(folder);
    return claim.LeftByTheClaim(folder) ? QString() : folder;
}

bool CDataFolderWriteGate::Lost()
{
    return CDataFolderLock::Process().Lost();
}
