#pragma once
// The planner's claim on the folders its data files live in, held for the
// life of the document: a lock file "TolvaranPlanner.lock" in each folder,
// locked with flock. The instance lock in the runtime folder is per desktop
// session; this one is where the data is, so two planners of different
// logins or sessions, on a shared or synced folder, or with a data location
// pointed at another planner's folder, never both open the same files.
#include <QMap>
#include <QString>
#include <QStringList>

class CDataFolderLock
{
public:
    enum Outcome {
        Held,
        // Another process holds one of the folders.
        InUse,
    };

    // The one claim of this process.
    static CDataFolderLock& Process();

    CDataFolderLock() = default;
    ~CDataFolderLock();
    CDataFolderLock(const CDataFolderLock&) = delete;
    CDataFolderLock& operator=(const CDataFolderLock&) = delete;

    // Holds exactly these folders: takes those not held yet, then lets go
    // of the others. When one is held elsewhere, InUse, and the folders held
    // before stay held (and no others). A folder whose lock file cannot be
    // made (read-only, not a plain file) is not counted against the claim;
    // Unchecked() names those lock files for the caller's log.
    Outcome Hold(const QStringList& folders);
    QStringList Unchecked() const { return m_unchecked; }
    void Release() { Hold({}); }
    bool IsHeld(const QString& folder) const;

    static const char* const kLockName;

private:
    static QString Key(const QString& folder);

    QMap<QString, int> m_held;
    QStringList m_unchecked;
};
