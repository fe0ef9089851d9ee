#pragma once
// The planner's claim on its data, held for the life of the document: an
// flock on each folder its data files live in (the folder itself, opened as
// a directory) and on each data file. Nothing in a folder can be swapped to
// undo the flocks: they need no lock file, a folder's lock is on the
// folder's own inode, and a file's lock follows the file through any
// symlink or hard link that names it. The instance lock in the runtime folder is per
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
//
// An flock does not cross every view of a folder: a FUSE view (bindfs,
// sshfs, a network-share mount) and a folder two computers share over a
// file system that does not pass locks each take their own. So each folder
// of the claim also holds a record of it (ClaimRecord.h), made exclusively
// and rewritten by a thread of its own while the claim lasts; another
// planner's record in a folder keeps the claim out as its flock does. A
// record whose planner has gone is taken over: on this computer once its
// process is gone, from another computer (or where the process cannot be
// looked up) once it has not been rewritten for the lapse time.
//
// The lease (its times are in ClaimRecord.h):
// - The holder rewrites each record, as it is, every renewal, and reads it
//   back.
// - A planner frozen, suspended or cut off from the folder for longer than
//   the lapse time may find its record taken over by another planner, which
//   writes the data now; its own clock may not have seen the pause at all.
//   So before each write of a data file the holder looks at each record's
//   identity and change time (a stat) against what it last wrote there, and
//   reads the records back whole when they differ, at the start and end of
//   each write transaction, and once its last renewal is no longer recent.
// - A record found gone, or another planner's in its place, loses the claim
//   for good: nothing more is written, and the holder is told once
//   (SetOnLost). A record gone with its folder is told as the folder's
//   removal (GoneFolder).
// - A folder is gone only on proof: removed (a link count of 0), or its
//   file system gone (ENOTCONN, ENODEV on its descriptor). That loses the
//   claim as a removal (GoneFolder). A folder no path reaches for now (a
//   permission on the way, a timeout, an I/O error, a drive unmounted or
//   pulled that may come back at the same place) is out of reach: the
//   claim is kept, its records renewed through their descriptors, nothing
//   of its data is written, and writing goes on by itself once a path
//   reaches the folder again with this claim's record in it (Unreached,
//   SetOnReach).
// Looking never writes a record; only the renewal (and a confirmation that
// finds the last renewal old) rewrites one.
//
// Writers never ask this claim: every write into the data folder, each
// page of a data file and the last step of a write of many (a rename, a
// removal) included, asks the one gate (DataFolderWriteGate.h), its
// writers' only question, which asks this claim.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <sys/stat.h>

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

    CDataFolderLock();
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
    // claim; Unchecked() names those for the caller's log. Each folder also
    // gets this claim's record; one in which nothing can be made gets none
    // (no journal can be made there either). A record in the way that is
    // not a plain file of this user (or of the folder's group, in a folder
    // its group shares), cannot be read, or whose planner has gone but
    // cannot be removed or judged leaves the claim NotTaken. A claim lost
    // (Lost) stays InUse until it is let go.
    Outcome Hold(const QStringList& folders, const QStringList& files = {});
    QStringList Unchecked() const { return m_unchecked; }
    QString Problem() const { return m_problem; }
    // After InUse: the name of the other computer whose planner holds the
    // data, as its record gives it; empty when that planner runs on this
    // computer or left no record that tells.
    QString HolderComputer() const { return m_holderComputer; }
    // The records of planners that had gone which the last Hold took over.
    struct TakeOver {
        QString record;
        // The computer the record names; empty for this computer, or
        // where the record names none (cut short, or not a record at all).
        QString computer;
        // Not rewritten for longer than the lapse time; else its process
        // is gone.
        bool lapsed = false;
    };
    QList<TakeOver> TakenOver() const { return m_takenOver; }
    // Lets the claim go (a lost one too).
    void Release();
    // Whether this claim holds the folder or the file at path (never once
    // it was lost).
    bool IsHeld(const QString& path) const;
    // Whether the claim is still this process's own, as its records read
    // back whole now say: false once another planner took it over or a
    // record is gone, and false where a record cannot be read back now
    // unless the claim was renewed lately and its records are as it wrote
    // them. True for a claim that holds nothing. A claim whose last renewal
    // is no longer recent is renewed as well. Asked at the start and end of
    // each write transaction and before whatever rewrites or removes data
    // files (the close's backup and compaction, a journal's removal).
    bool ConfirmHeld();
    // Whether the claim is still held as a look tells: false once it was
    // lost. Each record is looked at (a stat: the same file as the claim
    // last wrote, unchanged since); where one differs, or the last renewal
    // is no longer recent, the records are read back whole (ConfirmHeld).
    // The gate asks it before each write, truncation or removal of a data
    // file or journal, and before any other write into a held folder.
    bool LookHeld();
    // Whether LookHeld looks at the records (on by default). Off only to
    // weigh what the look costs a save (the store benchmark).
    void SetLookBeforeEachWrite(bool look) { m_lookBeforeEachWrite = look; }
    // Whether another planner took this claim over while it was held, and
    // the computer that planner's record names (empty for this computer, or
    // where no record tells).
    bool Lost() const { return m_lost; }
    QString LostTo() const;
    // Where the loss was the removal of a folder of the claim (nothing more
    // can be written there) rather than another planner's takeover: the
    // folder, as it was claimed; else empty.
    QString GoneFolder() const;
    // Called once, on whichever thread finds the claim lost; it must not
    // wait for the claim.
    void SetOnLost(std::function<void()> onLost);
    // The folder (as claimed) that no path reached at the last read-back of
    // the records, while its record was still this claim's; empty while
    // every folder is reached. Nothing of the data is written meanwhile.
    QString Unreached() const;
    // Called on whichever thread reads the records back when Unreached
    // changes (the folder, or empty once it answers again); it must not
    // wait for the claim.
    void SetOnReach(std::function<void(const QString&)> onReach);
    // Tells the folder out of reach again, as on a change (a save refused
    // for it says so once more).
    void TellUnreached();
    // How a Hold waits when a record cannot be judged yet (one of this
    // computer from before its start, just renewed: a clone's renews again,
    // a dead one does not): wait runs until it can, cancel makes it return
    // early. By default the calling thread blocks; a program with windows
    // keeps them answering behind a wait notice.
    using Waiter = std::function<void(const std::function<void()>& wait, const std::function<void()>& cancel)>;
    void SetWaiter(Waiter waiter);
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
    // The claim itself is asked, not a list of claims, and then the record
    // in the folder (the folder of a file) for a planner holding it through
    // another view. Where that cannot be answered the answer is yes, and
    // unanswered says why.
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
    // The paths the folders and files this claim holds were taken under
    // (a lost claim's too, until it is let go); empty when it holds nothing.
    QStringList HeldNames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList names;
        for (auto it = m_held.cbegin(); it != m_held.cend(); ++it)
            names << m_names.value(it.key(), {it.key()});
        names.removeDuplicates();
        return names;
    }

private:
    // A record of this claim: a descriptor of its folder (which follows the
    // folder through a rename) and the record's stat as this claim last
    // wrote or read it back.
    struct Record {
        int folder = -1;
        struct stat written {};
    };
    // Takes this claim's record in the folder at path, opened as folder
    // (after its flock is taken); made gets each record made, under key.
    Outcome TakeRecord(const QString& path, int folder, const QString& key, QMap<QString, Record>& made);
    // Waits (through the waiter) while the record look found in folder
    // stays as it is, for at most seconds.
    void WaitWhileUnchanged(int folder, const struct stat& looked, qint64 seconds);
    // Removes this claim's records in the folders given (and closes them).
    void RemoveRecords(const QMap<QString, Record>& records) const;
    void StartRenewing();
    void StopRenewing();
    void Renew();
    // Why a claim was lost: the computer of the planner found in its place
    // (empty for this computer or where no record tells), or the folder
    // removed with its record.
    struct Loss {
        QString computer;
        QString goneFolder;
    };
    // Unreached: every record is this claim's, but a folder is out of
    // reach by its paths (ReachOf): nothing is written there for now.
    enum class Confirmation { Mine, Lost, Unknown, Unreached };
    // Each with m_recordsMutex held. Looking and rewriting are apart:
    // ReadBack only reads the records, Rewrite only writes them.
    // Reads each record back whole: Mine while each is this claim's.
    Confirmation ReadBack(Loss& loss);
    // Rewrites each of this process's records as it is, through the file
    // just looked at (a takeover that moved it aside meanwhile finds it
    // changed and puts it back; the next read back tells whose it is).
    void Rewrite();
    // A renewal: read back, rewritten, read back again.
    Confirmation Renewal(Loss& loss);
    // The stat-cost look: whether each record is the file this claim last
    // wrote, unchanged since (its identity and its change time).
    bool RecordsAsWritten() const;
    // Whether the last confirmed renewal is recent (kReadBackSeconds, on
    // this process's clock, which may not have seen a pause: it only says
    // when to read back).
    bool RenewedLately() const;
    void NoteLost(const Loss& loss);
    // Notes the folder out of reach (empty: none), told on a change.
    void NoteReach(const QString& unreached);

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
    // What a Hold has taken so far, given back whole where a part fails.
    struct Taking {
        QMap<QString, int> taken; // "device:inode" → locked descriptor
        QMap<QString, Record> records;
        // Every folder and file of the new claim, held before or taken now.
        QStringList keys;
        QMap<QString, QStringList> names;
    };
    // The steps of a Hold, in their order.
    // A child forked with a copy of the claim lets its parent's records be.
    void ForgetParentsRecords();
    // The folders and files a claim for folders and files holds.
    static QList<Entry> Wanted(const QStringList& folders, const QStringList& files);
    // Takes what is wanted and not held yet: Held, or why not (with the
    // problem or the holder's computer noted).
    Outcome TakeEach(const QList<Entry>& wanted, Taking& taking);
    Outcome TakeEntry(const Entry& entry, const QMap<QString, int>& held, Taking& taking);
    // Names the computer whose planner holds the entry, as its record says.
    void NoteHolderOf(const Entry& entry);
    void GiveBack(const Taking& taking) const;
    // The claim becomes what was taken: the rest of the old one goes.
    void KeepOnly(const Taking& taking, qint64 began);
    // What a look at the folder held through fd (key) tells: reached by a
    // path, gone (removed, its file system gone) or not known (Reach's
    // table, in ReachOf).
    enum class Reach { Reached, Unknown, Gone };
    Reach ReachOf(const QString& key, int fd) const;
    // Asked from any thread (the log writer, a reopen on a worker). The
    // mutex guards the two maps below and the loss and callbacks further
    // down, never a wait on the file system; a fork waits for it to be
    // free, so a child never finds it taken for good.
    mutable std::mutex m_mutex;
    QMap<QString, int> m_held; // "device:inode" → locked descriptor
    QMap<QString, QStringList> m_names; // "device:inode" → the paths it was claimed under
    // One Hold or Release at a time; the questions do not wait for it.
    std::mutex m_changing;
    QStringList m_unchecked;
    QString m_problem;
    QString m_holderComputer;
    QList<TakeOver> m_takenOver;

    // This claim's records: the random part that tells them from any other
    // claim's, and a descriptor of each folder they are in (which follows
    // the folder through a rename), by the folder's key. The renewing
    // thread works on the records with the mutex held; the questions never
    // wait for it.
    // A child forked with a copy of the claim that takes a claim of its own
    // is another planner: it gets a token of its own (m_tokenPid tells).
    QByteArray m_token;
    qint64 m_tokenPid = 0;
    // The map changes with both mutexes held; the renewing thread restamps
    // a record with both; the look before each write takes only the second,
    // never held across more than a stat of each record.
    std::mutex m_recordsMutex;
    mutable std::mutex m_stampsMutex;
    QMap<QString, Record> m_records;
    std::thread m_renewer;
    std::condition_variable m_renewWake;
    bool m_stopRenewing = false;
    // Whether there are records to confirm; when the last renewal that was
    // confirmed began (CLOCK_BOOTTIME, which counts a suspend, in ns); and
    // whether the claim was found taken over, by whom, and whom to tell
    // (the last two under m_mutex).
    std::atomic<bool> m_recording{false};
    std::atomic<qint64> m_renewedAt{0};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_lookBeforeEachWrite{true};
    Loss m_loss;
    std::function<void()> m_onLost;
    QString m_unreached;
    std::atomic<bool> m_unreachedSeen{false};
    std::function<void(const QString&)> m_onReach;
    Waiter m_waiter;
};
