#pragma once
// The download of the selected files, on a thread of its own. Each file goes
// to a file created exclusively in the staging folder inside the program
// folder (installers fetched "to the temporary folder" go to the private
// temporary folder) and is checked against the SHA-256 of the list. Only
// when every file arrived whole and verified are the staged files renamed
// over their targets, in list order; a rename that fails puts every replaced
// file back. A commit, once begun, is not interrupted.
//
// The worker reaches the dialog only through queued signals.
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>

#include "updater/UpdaterSettings.h"

namespace uplevant {

struct CDownloadItem
{
    QString name;      // a plain file name (checked by the update check)
    QString sha256;    // lower-case hex, "" when the list gave none
    bool tmp = false;  // fetched into the private temporary folder, never committed
    bool ownCopy = false; // the updater's own new copy: it gets the running updater's mode
    QString target;    // the file it replaces (program folder + name, or name + "2")
};

struct CCommitItem
{
    QString staged;
    QString target;
    mode_t newFileMode = 0644; // when the target does not exist yet
};

class CDownloadWorker : public QThread
{
    Q_OBJECT
public:
    enum Outcome { Running = 0, Committed, Failed, Cancelled };

    CDownloadWorker(QList<CDownloadItem> items, QString baseAddress, QString stagingFolder, QString tempFolder,
                    mode_t ownMode, CUpdaterSettings settings, QObject* parent = nullptr);
    ~CDownloadWorker() override;

    // Stops the download before the commit. False when the commit has
    // already begun (then the update completes).
    bool RequestStop();
    Outcome GetOutcome() const { return Outcome(m_outcome.load()); }
    // Why the update failed, once the worker has ended with Failed: the first
    // file that did not arrive and the transfer's error, the hash, or the
    // file operation and its error; or the commit's error. Also in the log.
    QString FailureReason() const { return m_failure; }
    // Where item i was (or is being) written.
    QString StagedPath(int i) const;

    // Renames each staged file over its target, keeping the old one as a
    // hard link in stagingFolder; on a failure every replaced file is put
    // back. Permission bits: those of the file replaced, else newFileMode.
    static bool Commit(const QList<CCommitItem>& items, const QString& stagingFolder, QString* error);

signals:
    // index: the file being fetched (0-based); percent of that file.
    void progress(int index, int percent);

protected:
    void run() override;

private:
    bool Fetch(int index);
    void NoteFailure(int index, const QString& url, const QString& path, long code, const QString& text,
                     int errorNumber);

    QList<CDownloadItem> m_items;
    QString m_base;
    QString m_staging;
    QString m_temp;
    mode_t m_ownMode;
    CUpdaterSettings m_settings;
    // 1 downloading, 0 stopped, 2 committing.
    std::atomic<int> m_running{1};
    std::atomic<int> m_outcome{Running};
    QString m_failure; // written by the worker before it ends
};

// The overall bar: percent / n + (100 / n) * index in integers, never below
// *highest (which it raises), at most 100; the percent itself when n is 0.
int OverallPercent(int percent, int index, int n, int* highest);

} // namespace uplevant
