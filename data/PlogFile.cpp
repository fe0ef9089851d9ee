/*
 * Attachment record of a journal entry, holding its file either as bytes in FileStream or as a
 * path in FilePath, with State telling the store what to do. AttachFile chooses between the two
 * and marks the record new or replaced. SetRemoved marks a removal, and StorePlogFileSlot later
 * turns State into a SetFileData or UpdatePlogFile call on the document. Files on disk are read
 * through RegularTarget, so only regular files are read, and opening goes through one process-wide
 * opener set by InstallOpener.
 */
#include "data/PlogFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/LogWriter.h"
#include "common/SystemUtil.h"
#include "data/FileStore.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

// Process-wide and not deleted here; while it is null, pictures are not shown and OpenWithDesktop
// reports that nothing opened.
IPlogFileOpener* g_opener = nullptr;

COleDateTime Now()
{
    return CClock::Current().Now();
}

// The file a path names once links are resolved, or "" when that is not a
// regular file (a directory, device, FIFO, socket or nothing at all).
QString RegularTarget(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    // Links are resolved here; a path that does not exist gives an empty name.
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return QString();
    const QFileInfo resolved(target);
    if (!resolved.isFile())
        return QString();
    // QFileInfo::isFile is true for every non-directory on some systems:
    // make sure of it through the file type itself.
    QFile probe(target);
    if (!probe.open(QIODevice::ReadOnly) || probe.isSequential())
        return QString();
    return target;
}

// Opening a file that can run is not what a double click on an attachment
// should do: such files are shown in their folder instead.
bool IsLauncher(const QString& path)
{
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return true;
    // Any execute bit for owner, group or others counts.
    return (info.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)) != 0;
}

} // namespace

IPlogFileOpener::~IPlogFileOpener() = default;

bool IsRegularFile(const QString& path)
{
    return !RegularTarget(path).isEmpty();
}

bool ReadRegularFile(const QString& path, QByteArray& out, qint64 maxBytes)
{
    const QString target = RegularTarget(path);
    if (target.isEmpty())
        return false;
    QFile file(target);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return false;
    const qint64 size = file.size();
    // A size above maxBytes is refused before the buffer is allocated.
    if (size < 0 || size > maxBytes)
        return false;
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 done = 0;
    // read may return fewer bytes than asked, so it is repeated until the whole size is in or it
    // returns nothing.
    while (done < size) {
        const qint64 n = file.read(bytes.data() + done, size - done);
        if (n <= 0)
            break;
        done += n;
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    // If the file shrank while it was being read, the unread tail is dropped; out changes only on
    // success.
    bytes.truncate(done);
    out = bytes;
    return true;
}

CPlogFile::CPlogFile() : CBaseData(DT_PLOGFILE)
{
}

QString* CPlogFile::GetString(int index)
{
    switch (index) {
    // Index 0 prefers the path and falls back to the name for a record held as bytes.
    case 0: return FilePath.isEmpty() ? &FileName : &FilePath;
    case 1: return &FileName;
    default: return &OldFilePath;
    }
}

void CPlogFile::Reset()
{
    State = StateNone;
    FileLength = 0;
    FileOrder = -1;
    FileStream = QByteArray();
}

void CPlogFile::InstallOpener(IPlogFileOpener* opener)
{
    g_opener = opener;
}

IPlogFileOpener* CPlogFile::Opener()
{
    return g_opener;
}

int CPlogFile::ResolveShortcut(const QString& shortcutPath, QString& targetPath)
{
    // Returns -1 when the link's target does not exist; otherwise 0 with the target's canonical
    // path.
    const QString target = QFileInfo(shortcutPath).canonicalFilePath();
    if (target.isEmpty())
        return -1;
    targetPath = target;
    return 0;
}

int CPlogFile::AttachFile(const QString& givenPath, int mode)
{
    QString path = givenPath;
    if (QFileInfo(path).isSymLink()) {
        // A yes attaches the link's target under the target's own name; otherwise the link's path
        // and name are kept, while the bytes still come from its target.
        if (CUserPrompt::Current().ShowMessage(IDS_10295, CUserPrompt::LayoutYesNo) == IDOK) {
            QString target;
            if (ResolveShortcut(path, target) != 0)
                return 0;
            path = target;
        }
    }

    // Except in ModeAlwaysContent, the record is marked changed: a record never stored stays
    // StateNew and a stored one becomes StateReplaced. With ModeDeleteLocalFile, a stored path is
    // kept in OldFilePath.
    if (mode != ModeAlwaysContent) {
        if ((State == StateStored || State == StateStoredAlike) && !FilePath.isEmpty() && (mode & ModeDeleteLocalFile))
            OldFilePath = FilePath;
        SetModifyTime(Now());
        State = (State == StateNone || State == StateNew) ? StateNew : StateReplaced;
    }

    const QString target = RegularTarget(path);
    QFile file(target);
    // An unreadable or non-regular file sets State to StateNone and returns 0.
    if (target.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        State = StateNone;
        return 0;
    }
    FileStream = QByteArray();
    FileLength = file.size();
    file.close();
    FileName = QFileInfo(path).fileName();

    // Small means ModeSmallInDatabase and a non-empty file under kSmallFileBytes. Small files and
    // ModeAlwaysContent copy the bytes when within kMaxContentBytes; all others keep only the
    // path.
    const bool small = (mode & ModeSmallInDatabase) && FileLength > 0 && FileLength < kSmallFileBytes;
    if ((small || mode == ModeAlwaysContent) && FileLength <= kMaxContentBytes) {
        QByteArray bytes;
        if (!ReadRegularFile(target, bytes)) {
            State = StateNone;
            return 0;
        }
        FileStream = bytes;
        // The length becomes the number of bytes actually read, which may differ from the size
        // seen when the file was opened.
        FileLength = bytes.size();
        // With the path cleared, GetStorageState reports the record as held bytes only.
        FilePath.clear();
    } else {
        FilePath = path;
    }
    return 1;
}

int CPlogFile::GetStorageState() const
{
    // Bit 1 means FilePath names a regular file and bit 2 means a body is held; 3 means both, 0
    // neither.
    return (IsRegularFile(FilePath) ? 1 : 0) + (HasContent() ? 2 : 0);
}

int CPlogFile::GetImageType() const
{
    // The last three letters decide: photo.JPG gives 0, picture.jpeg gives -1.
    const QString ext = FileName.right(3).toLower();
    if (ext == QLatin1String("jpg"))
        return 0;
    if (ext == QLatin1String("bmp"))
        return 1;
    return -1;
}

COleDateTime CPlogFile::GetFileTime() const
{
    const QFileInfo info(FilePath);
    // No path or a missing file gives an invalid date.
    if (FilePath.isEmpty() || !info.exists()) {
        COleDateTime none;
        none.SetStatus(COleDateTime::invalid);
        return none;
    }
    const QDateTime t = info.lastModified();
    return COleDateTime(t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(),
                        t.time().second());
}

bool CPlogFile::ReadBytes(QByteArray& out) const
{
    if (HasContent()) {
        out = FileStream;
        return true;
    }
    return ReadRegularFile(FilePath, out);
}

int CPlogFile::OutputFile(QString& target, BOOL overwrite)
{
    if (FileLength < 1)
        return 0;
    // A target ending in '/' is a folder, and the safe base name of FileName is appended to it.
    // Since target is a reference, the caller sees the path written.
    if (target.endsWith(u'/')) {
        const QString name = SafeBaseName(FileName);
        if (name.isEmpty()) {
            theLog.LogW("CPlogFile::OutputFile", __LINE__, 3, QStringLiteral("No usable file name [") + FileName + u']');
            return 0;
        }
        target += name;
    }
    const QString folder = QFileInfo(target).absolutePath();
    // Into a data folder this planner no longer holds, nothing is saved
    // (the claim's message has told the user).
    if (!CDataFolderWriteGate::MayWrite(target))
        return 0;
    if (!QDir().mkpath(folder)) {
        CUserPrompt::Current().ShowMessage(IDS_10299, CUserPrompt::LayoutOk);
        return 0;
    }
    if (!overwrite)
        MakeUniqueFilePath(target);

    QByteArray bytes;
    const int storage = GetStorageState();
    // When both exist, the file on disk is copied rather than the held body.
    if (storage & 1) {
        if (!ReadRegularFile(FilePath, bytes)) {
            theLog.LogW("CPlogFile::OutputFile", __LINE__, 3, QStringLiteral("Msg [cannot read ") + FilePath + u']');
            CUserPrompt::Current().ShowMessage(IDS_10071, CUserPrompt::LayoutOk);
            return 0;
        }
    } else if (storage & 2) {
        bytes = FileStream;
    } else {
        return 0;
    }
    // Replaced whole or not at all: a failed write never leaves a partial
    // or empty file in place of the user's.
    CWriteFault fault;
    if (!ReplaceFileWhole(target, bytes, std::nullopt, &fault)) {
        theLog.LogW("CPlogFile::OutputFile", __LINE__, 3, QStringLiteral("Msg [") + fault.LogText() + u']');
        CUserPrompt::Current().ShowMessage(IDS_10071, CUserPrompt::LayoutOk);
        return 0;
    }
    return 1;
}

void CPlogFile::SetRemoved(int newState)
{
    const int old = State;
    // A record never stored keeps the StateNone that Reset gives, so StorePlogFileSlot has nothing
    // to do. Any other record takes newState and a new modify time.
    Reset();
    if (old != StateNew) {
        State = newState;
        SetModifyTime(Now());
    }
}

int CPlogFile::Open(QPointer<QWidget>* imageWindow, QWidget* parent, BOOL forceShell, BOOL fallback)
{
    // forceShell treats every file as a non-picture; the fallback retry passes FALSE, so it
    // recurses at most once.
    const int kind = forceShell ? -1 : GetImageType();
    if (kind == 0 || kind == 1) {
        // A picture whose file is gone is reported as not shown.
        int shown = 0;
        // Showing needs the body or the file, an installed opener and a window pointer.
        if ((HasContent() || IsRegularFile(FilePath)) && g_opener && imageWindow)
            shown = g_opener->ShowImage(*this, *imageWindow, parent);
        if (shown)
            return 1;
        return fallback ? Open(imageWindow, parent, TRUE, FALSE) : 0;
    }
    return OpenWithDesktop();
}

int CPlogFile::OpenWithDesktop()
{
    if (GetStorageState() == 0) {
        // Gone from disk and not held: maybe the store has the body.
        bool read = false;
        if (theDoc) {
            CRecordPtrList unused;
            // Even when the body is loaded here, 0 is returned, so the user must open again.
            read = theDoc->GetPlogFiles(this, unused) == 0;
        }
        if (!read || GetStorageState() == 0)
            CUserPrompt::Current().ShowMessage(IDS_10296, CUserPrompt::LayoutOk);
        return 0;
    }

    bool temporary = false;
    // With no file on disk, the held body is written to a unique file in the private temp folder,
    // and FilePath points to that copy for the rest of the call.
    if (!(GetStorageState() & 1)) {
        const QString name = SafeBaseName(FileName);
        if (name.isEmpty()) {
            theLog.LogW("CPlogFile::Open", __LINE__, 3, QStringLiteral("No usable file name [") + FileName + u']');
            return 0;
        }
        const QString copy = WriteUniqueFile(GetPrivateTempFolder(), name, FileStream);
        if (copy.isEmpty()) {
            theLog.LogW("CPlogFile::Open", __LINE__, 3, QStringLiteral("Temporary copy failed [") + name + u']');
            return 0;
        }
        FilePath = copy;
        temporary = true;
    }

    const QString path = QFileInfo(FilePath).canonicalFilePath();
    const QString handed = IsLauncher(path) ? QFileInfo(path).absolutePath() : path;
    if (!g_opener || !g_opener->OpenLocalPath(handed)) {
        theLog.LogW("CPlogFile::Open", __LINE__, 3, QStringLiteral("No program opened [") + handed + u']');
        // The user learns why nothing opened.
        CUserPrompt::Current().ShowMessage(IDS_19027, CUserPrompt::LayoutOk);
        // A temporary copy that nothing opened is deleted at once.
        if (temporary) {
            QFile::remove(FilePath);
            FilePath.clear();
        }
        return 0;
    }
    if (!temporary)
        return 1;

    // For any but .exe names, a yes reads the copy back and takes its bytes if they changed; an
    // unreadable or unchanged copy shows a message instead.
    bool keep = false;
    if (!FileName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
        && CUserPrompt::Current().ShowMessage(IDS_10297, CUserPrompt::LayoutYesNo) == IDOK) {
        keep = true;
        SetModifyTime(Now());
        QByteArray edited;
        if (!ReadRegularFile(FilePath, edited) || edited == FileStream) {
            CUserPrompt::Current().ShowMessage(IDS_10298, CUserPrompt::LayoutOk);
        } else {
            FileStream = edited;
            FileLength = edited.size();
            // A pending new or replaced record is left for StorePlogFileSlot; a stored one becomes
            // StateEdited and is written now.
            if (State != StateNew && State != StateReplaced) {
                State = StateEdited;
                if (!theDoc) {
                    FilePath.clear();
                    return 0;
                }
                const QString tempPath = FilePath;
                FilePath.clear();
                // FilePath is empty during SetFileData and restored after it, so the temporary
                // copy can still be handled below.
                theDoc->SetFileData(this);
                FilePath = tempPath;
            }
        }
    }
    // After a yes the temporary file stays on disk; otherwise it is deleted. Either way, the
    // record forgets the path.
    if (!keep)
        QFile::remove(FilePath);
    FilePath.clear();
    return 1;
}

int StorePlogFileSlot(CTrellaneDoc& doc, CPlogFile& file, int storageMode)
{
    switch (file.State) {
    case CPlogFile::StateNew:
    case CPlogFile::StateReplaced:
    case CPlogFile::StateEdited:
        // New, replaced and edited bodies go through SetFileData, whose result becomes 1 or 0.
        return doc.SetFileData(&file) ? 1 : 0;
    case CPlogFile::StateRemoved:
    case CPlogFile::StateRemovedWithFile:
    case CPlogFile::StateRemovedOnly: {
        if (file.GetGUIDKey().isEmpty())
            return 1; // never stored
        // The local file is deleted for StateRemovedWithFile, or for StateRemoved when storageMode
        // has ModeDeleteLocalFile; otherwise it is kept.
        int action = CTrellaneDoc::LocalFileKeep;
        if (file.State == CPlogFile::StateRemovedWithFile
            || (file.State == CPlogFile::StateRemoved && (storageMode & CPlogFile::ModeDeleteLocalFile)))
            action = CTrellaneDoc::LocalFileDelete;
        // The document reads 11 and 12 as other operations: a removal is
        // its code 3 with the file's fate passed on.
        const int removedState = file.State;
        file.State = CPlogFile::StateStoredAlike;
        if (doc.UpdatePlogFile(&file, action) != 0) {
            // On failure the removal state returns, so the next store tries again; on success the
            // record is left at StateNone.
            file.State = removedState;
            return 0;
        }
        file.State = CPlogFile::StateNone;
        return 1;
    }
    default:
        return 1;
    }
}
