#pragma once
// The planner's claim on its data, held for the life of the document: an
// flock on each folder its data files live in (the folder itself, opened as
// a directory) and on each data file. Nothing in a folder can be swapped to
// undo it: no lock file is made, a folder's lock is on the folder's own
// inode, and a file's lock follows the file through any symlink or hard
// link that names it. The instance lock in the runtime folder is per
// desktop session; this one is where the data is, so two planners of
// different logins or sessions, on a shared or synced folder, or with a
// data location pointed at another planner's folder or file, never both
// open the same files.
//
// flock locks belong to one open file description, so SQLite's own POSIX
// record locks on the data files neither block nor are blocked by them.
// A file's descriptor is never opened again while its claim is held:
// closing any descriptor of a file drops the POSIX locks this process's
// connections hold on it.
#include <QMap>
#include <QString>
#include <QStringList>

#include <mutex>

class CDataFolderLock
{
public:
    enum Outcome {
        Held,
        // Another process holds one of the folders or files.
        InUse,
        // A folder or file that can be written could not be locked;
        // Problem() says which and why.
        NotTaken,
    };

    // The one claim of this process.
    static CDataFolderLock& Process();

    CDataFolderLock() = default;
    ~CDataFolderLock();
    CDataFolderLock(const CDataFolderLock&) = delete;
    CDataFolderLock& operator=(const CDataFolderLock&) = delete;

    // Holds exactly the claim for a document whose own folders are folders
    // and whose data files are files: the folders; for each file, the folder of
    // the path as given and the folder of the path resolved; each file that
    // exists, resolved. What is not held yet is taken, then the rest of the
    // old claim is let go. When a part cannot be taken, the claim stays as
    // it was before (and nothing more). A folder or file this process cannot
    // write at all cannot be harmed by it and is not counted against the
    // claim; Unchecked() names those for the caller's log.
    Outcome Hold(const QStringList& folders, const QStringList& files = {});
    QStringList Unchecked() const { return m_unchecked; }
    QString Problem() const { return m_problem; }
    void Release();
    // Whether this claim holds the folder or the file at path.
    bool IsHeld(const QString& path) const;
    // Whether path is not where this process's claim keeps its data: the
    // folder it took under path renamed aside (what is at the path now is
    // not its own, or nothing is). A copy of this class that holds nothing
    // (in a library loaded with a platform layer of its own) asks the
    // kernel which of the process's folder descriptors hold a lock: while
    // the process holds a folder's claim, a path whose folder it does not
    // hold is not its data's place (nor is any path when the process's
    // descriptors cannot be listed). Writers make nothing there.
    bool LeftByTheClaim(const QString& path) const;
    // Whether another process holds the file or folder at path in its claim
    // (a planner that has its data there): never when this claim holds it.
    // The claim itself is asked, not a list of claims. Where that cannot be
    // answered the answer is yes, and unanswered says why.
    bool HeldByAnotherProcess(const QString& path, QString* unanswered = nullptr) const;
    // Whether path still names the file or folder this claim took under it,
    // and not another one put there since (the data folder renamed aside and
    // a copy made where it was, also one whose files are hard links to the
    // held ones: a file is named through the folder taken under its folder's
    // name). Nothing taken under the path (a process that claims nothing,
    // such as a tool or a document opened on its own; a folder it cannot
    // write at all) leaves nothing to compare: true.
    bool StillNames(const QString& path) const;
    // Where the file or folder claimed under path is now, when a rename has
    // taken it elsewhere (a file not claimed itself, in a folder claimed
    // under its folder's name: where that folder is now); empty when it is
    // gone or was not claimed under that path.
    QString WhereNow(const QString& path) const;
    // Where to find what the claim took under path: path itself while it
    // still names it (or when nothing was taken there), else where it is
    // now; empty when it is gone.
    QString PlaceOf(const QString& path) const;

private:
    // The "device:inode" of what was taken under path (and its locked
    // descriptor); empty when nothing was.
    QString KeyTakenAs(const QString& path, int* fd = nullptr) const;
    // KeyTakenAs for the folder of path.
    QString TakenFolderOf(const QString& path, int* fd = nullptr) const;
    // Where the file or folder of key, locked through fd, is now; empty when
    // it is gone (or fd no longer locks it).
    static QString WhereNowOf(const QString& key, int fd);

    struct Entry {
        QString path;
        bool folder = false;
        // The paths it is claimed under (WhereNow).
        QStringList names;
    };
    // Asked from any thread (the log writer, a reopen on a worker). The
    // mutex guards only the two maps below; a fork waits for it to be free,
    // so a child never finds it taken for good.
    mutable std::mutex m_mutex;
    QMap<QString, int> m_held; // "device:inode" → locked descriptor
    QMap<QString, QStringList> m_names; // "device:inode" → the paths it was claimed under
    // One Hold or Release at a time; the questions do not wait for it.
    std::mutex m_changing;
    QStringList m_unchecked;
    QString m_problem;
};
