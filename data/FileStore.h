#pragma once
// File operations of the data store that must never replace or follow
// anything they did not make: renames that refuse an existing target, and
// new files created exclusively (mode 0600) under a name not yet taken.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

// Renames from to to; false when to exists (nothing is replaced) or the
// rename fails.
bool RenameNoReplace(const QString& from, const QString& to);

// The name as a file name of its own: the text after the last "/" or "\".
// Empty for a name that cannot stand as one ("", "." or "..").
QString SafeBaseName(const QString& name);

// The names taken in one folder, read from it once. A new file's name is
// the first of "name.ext", "name(2).ext", "name(3).ext" ... not taken: a run
// that puts many files of one name into a folder already holding thousands
// finds each name here, not by trying every taken one on disk. What it
// finds is still confirmed by creating the file exclusively (or linking it
// without replacing); a name found taken then is noted and the next tried.
class CFolderNames
{
public:
    explicit CFolderNames(const QString& folder);
    // Whether this holds the names of folder.
    bool Serves(const QString& folder) const;
    // The path of the first name for fileName (a bare file name) not known
    // to be taken; "" when none is left.
    QString FirstFree(const QString& fileName);
    // The file at path (in this folder) is there now: found taken, or made.
    void Take(const QString& path);

private:
    void Read();

    QString m_dir; // ends with "/"
    bool m_read = false;
    QSet<QByteArray> m_taken;
    // Per name asked for: the counter below which every candidate is taken.
    QHash<QString, int> m_from;
};

// Told each name a new file is about to take, with the file's inode, before
// the file appears under that name (announce). A caller that lists them
// leaves nothing unlisted when killed at any point: the file is written
// first under a hidden name of its own (kPlacingTemplate), then linked to
// its name. Such a file is handed to the disk but not waited for: the
// caller flushes the files it was told of (FlushPlacedFile, then
// FlushFolder) before anything it stores relies on them, so that a run of
// many files waits once at its end rather than once per file. A run placing
// many files into one folder gives the names of that folder (names), read
// once for all of them; without it, each file reads the folder anew.
// A caller whose list can name a hidden name of its own without a line
// (bodyName, one per run, from the list itself: PlacingNameOf) has each
// body written there in turn. Any other hidden name is told (writing, with
// inode 0) before the file is made under it. Either way a clean-up that
// removes only the bodies its own list names never takes another process's
// body still being written into a folder they share, and a run killed at
// any moment leaves none unnamed.
struct FileCreated {
    std::function<void(const QString& path, quint64 inode)> announce;
    std::function<void(const QString& path, quint64 inode)> writing;
    CFolderNames* names = nullptr;
    QString bodyName;
};
// The UserInfo values that say where attachments go, read together
// (CTrellaneDoc::ReadAttachmentSettings).
struct AttachmentSettings {
    // "FileSaveLocationType" bits: copy or move the source file into the folder.
    static constexpr int kCopyIntoFolder = 2;
    static constexpr int kMoveIntoFolder = 4;

    int locationType = 0; // "FileSaveLocationType"
    QString chosenFolder; // "FileSaveLocationUserPath", as stored

    // Whether bodies are placed as files in the attachment folder.
    bool PlacesFiles() const { return (locationType & (kCopyIntoFolder | kMoveIntoFolder)) != 0; }
};

// The hidden names of files being written for a FileCreated listener.
inline constexpr const char* kPlacingTemplate = ".placing-XXXXXX";
// Whether name is one it makes, told by its bytes alone: a list of placed
// files from an older build can hold hundreds of thousands of names, and the
// start waits for them.
inline bool IsPlacingName(QByteArrayView name)
{
    constexpr QByteArrayView prefix(".placing-");
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    for (const char c : name.sliced(prefix.size()))
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// The hidden name of a run whose list is the file of that device and
// inode: no two lists that exist at once share it.
inline QString PlacingNameOf(quint64 device, quint64 inode)
{
    return QStringLiteral(".placing-%1-%2").arg(device, 0, 16).arg(inode, 0, 16);
}

// Fills the open, empty file fd with a body; false when the body could not
// be written whole (the caller then removes the file).
using BodyWriter = std::function<bool(int fd)>;

// Creates a new file in folder named fileName or, when that is taken, the
// first free of "name(2).ext", "name(3).ext" ..., and writes bytes into it.
// The path of the file, or "" when nothing could be written (nothing is
// left then).
QString WriteUniqueFile(const QString& folder, const QString& fileName, const QByteArray& bytes,
                        const FileCreated& created = {});
// The same with the contents of the file at sourcePath.
QString CopyToUniqueFile(const QString& folder, const QString& fileName, const QString& sourcePath,
                         const FileCreated& created = {});
// The same with what write puts into it: a body written straight into its
// place, without a copy of its own on the way.
QString WriteBodyToUniqueFile(const QString& folder, const QString& fileName, const BodyWriter& write,
                              const FileCreated& created = {});
// Waits until the file at path is on disk, when it is the file of that
// inode; a name that holds another file or none is passed over. False when
// the flush failed.
bool FlushPlacedFile(const QString& path, quint64 inode);
// Waits until the folder's entries (new names) are on disk.
bool FlushFolder(const QString& folder);
// Copies sourcePath into a new file at targetPath, which must not exist.
bool CopyToNewFile(const QString& sourcePath, const QString& targetPath);
// Asked right before the last step of a write of many into a folder (the
// rename of a finished copy over path, the removal of what path names):
// whether the write gate refuses it now (another planner took the folder
// over). Refused, it logs "<what> not put in place, the data is another
// planner's now [path]" under function; the claim's own message tells the
// user, and the caller leaves path as it is.
bool LastStepRefused(const QString& path, const char* function, const QString& what);
// Writes a body into a new file at targetPath, which must not exist; not
// flushed (a file of passage). False, with nothing left, on a failure.
bool WriteBodyToNewFile(const QString& targetPath, const BodyWriter& write);

// What keeps a folder from taking new files.
enum class FolderRefusal {
    None,
    Missing,     // no folder at the path (nothing there, or not a folder)
    NotWritable, // no file can be made in it
    NoRoom,      // less room free than needed
};
// Whether new files of needed bytes in all can be made in folder. Found by
// making one (mode bits tell nothing for root, a read-only mount or an
// immutable folder), then by the room free to this user; the system's word
// on a refusal goes into *reason.
FolderRefusal CheckFolderTakesFiles(const QString& folder, qint64 needed, QString* reason = nullptr);
