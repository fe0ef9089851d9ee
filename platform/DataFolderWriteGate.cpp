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

// Whether path lies at or below a name the claim took a folder under:
// where the claim's data is, or was before its folder went out of reach.
bool UnderAHeldName(const CDataFolderLock& claim, const QStringList& up)
{
    const QStringList names = claim.HeldNames();
    return std::any_of(up.cbegin(), up.cend(), [&names](const QString& folder) { return names.contains(folder); });
}

} // namespace

bool CDataFolderWriteGate::MayWrite(const QString& path)
{
    CDataFolderLock& claim = CDataFolderLock::Process();
    if (!claim.Lost()) {
        const QStringList up = FromPathUp(path);
        if (std::none_of(up.cbegin(), up.cend(), [&claim](const QString& folder) { return claim.IsHeld(folder); })) {
            // A held name that no longer reaches what the claim holds: a
            // folder renamed aside, or one out of reach for now (a pulled
            // drive, a share that does not answer), where whatever is at
            // the path now is not this planner's. The claim looks; out of
            // reach, nothing is written there until it answers again.
            if (!UnderAHeldName(claim, up))
                return true;
            if (claim.ConfirmHeld() || !claim.Lost())
                return claim.Unreached().isEmpty();
            return !InAPlannersFolder(path);
        }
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
    const CDataFolderLock& claim = CDataFolderLock::Process();
    if (claim.Lost())
        return !InAPlannersFolder(folder);
    // Out of reach, a line would go to whatever is at the path for now.
    return claim.Unreached().isEmpty() || !UnderAHeldName(claim, FromPathUp(folder));
}

QString CDataFolderWriteGate::OutOfReach()
{
    return CDataFolderLock::Process().Unreached();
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

bool CDataFolderWriteGate::MaySave()
{
    CDataFolderLock& claim = CDataFolderLock::Process();
    if (claim.ConfirmHeld())
        return true;
    if (claim.Lost())
        return false;
    if (claim.Unreached().isEmpty())
        return true;
    claim.TellUnreached();
    return false;
}
