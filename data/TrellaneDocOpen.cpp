// Opening the two data files, recovering a damaged general-data file from
// its backup copy, and the entry for merging the other edition's file.
//
// Damage is looked for, not waited for: the open runs "PRAGMA quick_check"
// (a damaged page of a table that no start-up statement reads would
// otherwise pass unseen until the close copied the file over the good
// backup), and a statement that reports SQLITE_CORRUPT or SQLITE_NOTADB
// while the version is read or the schema migrated counts as damage too.
//
// Recovery only ever adds files: the damaged file is renamed aside under a
// time-stamped name that replaces nothing, and the backup is copied (not
// moved) into place through a temporary file, so it survives. A file that
// is merely locked, busy or inaccessible is never touched.
#include "data/TrellaneDoc.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include <sqlite3.h>

#include "common/LogWriter.h"
#include "data/DataBackup.h"
#include "data/FileStore.h"
#include "data/ForeignDataFile.h"
#include "data/QDRecordset.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

int CTrellaneDoc::InItDB(BOOL checkVersion)
{
    if (m_db.IsOpen() && m_fileDb.IsOpen())
        return 1;
    const QString password = QString::fromLatin1(kDatabasePassword);

    bool recoveryTried = false;
    // The Windows editions' (Jet) files are no damage: the pair is
    // converted once, and when either cannot be read both stay where they
    // are, unopened. What an interrupted compaction, backup or recovery
    // left goes only after that: a conversion another planner is running
    // keeps its new file until it is put in place.
    const QFileInfo fileData(m_paths.fileDataFilePath);
    bool windowsRefused = false;
    if (!m_db.IsOpen()) {
        QString reason;
        if (ConvertWindowsDataFiles(m_paths.dataFilePath, m_fileDb.IsOpen() ? QString() : m_paths.fileDataFilePath,
                                    reason, m_paths.InDataFolder(QStringLiteral("KVEData/")))
            == JetConversion::Failed) {
            WindowsFileMessage(reason);
            windowsRefused = true;
        }
        const auto removeStaleCopies = [this] {
            const QFileInfo generalFile(ResolvedFilePath(m_paths.dataFilePath));
            RemoveStaleCopies(m_paths.dataFolder, {QFileInfo(m_paths.dataFilePath).fileName(),
                                                   QFileInfo(m_paths.BackupPath()).fileName()},
                              generalFile.filePath());
            if (generalFile.absolutePath() != QFileInfo(m_paths.BackupPath()).absolutePath())
                RemoveStaleCopies(generalFile.path(), {generalFile.fileName()}, generalFile.filePath());
        };
        removeStaleCopies();
        if (!windowsRefused) {
            // The open's own check decides about this file.
            m_db.ClearDamageSeen();
            struct stat st {};
            const bool missing = ::lstat(QFile::encodeName(m_paths.dataFilePath).constData(), &st) != 0;
            const int outcome = OpenGeneralFile();
            if (outcome != OpenedFile) {
                theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                            QStringLiteral("database open failed [") + m_paths.dataFilePath + u']');
                if (outcome == DamagedFile) {
                    recoveryTried = true;
                    // A file that went missing (moved away by another
                    // program, say) is recovered as a damaged one is, and
                    // the user is told: the data are the backup's.
                    if (RecoverAfterDamage() && missing) {
                        // The copies kept while the file was missing are
                        // leftovers now.
                        removeStaleCopies();
                        Message(IDS_19047, CUserPrompt::LayoutOk);
                    }
                } else {
                    // Locked, busy, not a file or not accessible: left alone.
                    Message(IDS_10242, CUserPrompt::LayoutOk);
                }
            }
        }
    }

    if (m_db.IsOpen() && !m_startRecordsKnown) {
        // Asked once, of the file this run began with.
        m_startRecordsKnown = true;
        m_beganWithoutRecords = !HoldsRecords(m_db.GetConnection());
    }

    if (!m_fileDb.IsOpen()) {
        // A file-data file from Windows beside an SQLite general-data file
        // finds its attachments where that file says.
        QString reason;
        JetConversion converted = JetConversion::NotJet;
        if (!windowsRefused) {
            converted = ConvertWindowsDataFiles(QString(), m_paths.fileDataFilePath, reason,
                                                m_db.IsOpen() ? AttachmentFolder()
                                                              : m_paths.InDataFolder(QStringLiteral("KVEData/")));
            if (converted == JetConversion::Failed)
                WindowsFileMessage(reason);
        }
        // The file-data file is compacted at close too.
        RemoveStaleCopies(fileData.path(), {fileData.fileName()}, fileData.filePath());
        if (converted == JetConversion::Failed
            || (windowsRefused
                && (IsWindowsDataFile(m_paths.fileDataFilePath) || IsUnknownDataFile(m_paths.fileDataFilePath)))) {
            // Left as it is, unopened.
        } else if (!m_fileDb.OpenFile(m_paths.fileDataFilePath, password)) {
            theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                        QStringLiteral("file database open failed [") + m_paths.fileDataFilePath + u']');
            Message(IDS_10243, CUserPrompt::LayoutOk);
        }
    }

    if (checkVersion) {
        // A file that could not be opened keeps its version and its backup.
        if (!m_db.IsOpen())
            return 0;
        const int result = DataBaseVersionCheck();
        if (!m_db.HasSeenDamage() || recoveryTried)
            return result;
        // The version read or a migration step met a damaged page.
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                    QStringLiteral("database damaged [") + m_paths.dataFilePath + u']');
        m_db.Close();
        if (!RecoverAfterDamage())
            return 0;
        return DataBaseVersionCheck();
    }
    return m_db.IsOpen() && m_fileDb.IsOpen() ? 1 : 0;
}

void CTrellaneDoc::WindowsFileMessage(const QString& reason)
{
    CUserPrompt* prompt = m_prompt ? m_prompt : &CUserPrompt::Current();
    prompt->ShowMessageDetail(IDS_19025, reason, CUserPrompt::LayoutOk);
}

bool CTrellaneDoc::RecoverAfterDamage()
{
    const bool recovered = RecoverGeneralFile();
    theLog.Log("CTrellaneDoc::InItDB", __LINE__, 3, "database recovery [%d]", recovered ? 1 : 0);
    if (!recovered)
        Message(IDS_10242, CUserPrompt::LayoutOk);
    m_restoredFromBackup = m_restoredFromBackup || recovered;
    return recovered;
}

int CTrellaneDoc::OpenGeneralFile()
{
    const QFileInfo info(m_paths.dataFilePath);
    if (!m_db.OpenFile(m_paths.dataFilePath, QString::fromLatin1(kDatabasePassword))) {
        // Missing, empty or not a database: damaged. Anything else (locked,
        // busy, a folder, no access) is no reason to touch the file.
        if (!info.exists() && !info.isSymLink())
            return DamagedFile;
        if (info.isFile() && (info.size() == 0 || IsDamageCode(m_db.GetLastErrorCode())))
            return DamagedFile;
        return UnavailableFile;
    }

    // An empty file opens as an empty database, and a damaged one may open
    // too: every page must pass the check, and the settings table must be
    // there and readable.
    int rc = QuickCheckDatabase(m_db.GetConnection(), QuickCheckMapped);
    if (rc == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        rc = sqlite3_prepare_v2(m_db.GetConnection(), "Select VariableName From UserInfo Limit 1", -1, &statement,
                                nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW || rc == SQLITE_DONE)
                rc = SQLITE_OK;
        }
        sqlite3_finalize(statement);
    }
    const QString message = rc == SQLITE_CORRUPT ? QStringLiteral("quick_check found damage")
                                                 : QString::fromUtf8(sqlite3_errmsg(m_db.GetConnection()));
    if (rc == SQLITE_OK)
        return OpenedFile;
    theLog.LogComError("CTrellaneDoc::InItDB", __LINE__, message, QString::fromUtf8(sqlite3_errstr(rc)),
                       QStringLiteral("SQLite"));
    m_db.Close();
    const int code = rc & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR || code == SQLITE_NOMEM
               ? UnavailableFile
               : DamagedFile;
}

bool CTrellaneDoc::RecoverGeneralFile()
{
    const QString backup = m_paths.BackupPath();
    if (!QFileInfo(backup).isFile()) {
        // Without a backup the damaged file stays where it is: setting it
        // aside would only make the next start copy a blank template.
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("no backup [") + backup + u']');
        return false;
    }
    // Where the data path is a link, the file it leads to is replaced and
    // the link stays.
    const QString dataPath = ResolvedFilePath(m_paths.dataFilePath);
    const QByteArray dataName = QFile::encodeName(dataPath);
    struct stat st {};
    const bool present = ::lstat(dataName.constData(), &st) == 0;

    // 1. The backup, copied beside the data file's place and checked there:
    //    a backup that is no sound database replaces nothing.
    const QString temp = CopyTempPath(dataPath);
    if (!CopyToNewFile(backup, temp)) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("backup copy failed [") + temp + u']');
        return false;
    }
    if (!IsSoundDataFile(temp)) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("damaged backup not used [") + backup + u']');
        QFile::remove(temp);
        return false;
    }
    if (present)
        TakeOwnerAndMode(dataPath, temp);

    // 2. The damaged file kept under a second, time-stamped name; its path
    //    stays taken, so a run killed from here on finds it again and
    //    recovers again, never a folder without a data file.
    const QString journal = dataPath + QStringLiteral("-journal");
    if (present) {
        const QString aside = LinkAsideDated(dataPath, Now());
        if (aside.isEmpty()) {
            theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("set aside failed [") + dataPath + u']');
            QFile::remove(temp);
            return false;
        }
        // A journal left beside the damaged file belongs to it: applied to
        // the backup copy it would damage that too.
        if (QFileInfo::exists(journal) && !RenameNoReplace(journal, aside + QStringLiteral("-journal")))
            QFile::remove(journal);
    } else if (QFileInfo::exists(journal)) {
        // The journal of a file that is gone belongs to no file here.
        QFile::remove(journal);
    }

    // 3. The copy renamed over the data file's path in one step.
    const bool placed = present ? ::rename(QFile::encodeName(temp).constData(), dataName.constData()) == 0
                                : RenameNoReplace(temp, dataPath);
    if (!placed) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("restore failed [") + dataPath + u']');
        QFile::remove(temp);
        return false;
    }
    // What the damaged file's connection saw is no longer true of the file.
    m_db.ClearDamageSeen();
    return OpenGeneralFile() == OpenedFile;
}

int CTrellaneDoc::MergeOtherEditionDB(int mode)
{
    switch (mode) {
    case 0: {
        std::unique_ptr<CDocMerge> merge = MakeMerge();
        // Every category (bits 1 to 8), asking the user first.
        return merge ? merge->MergeDatabase(m_paths.InDataFolder(QStringLiteral("QDData.vdb")), &m_db, 0, 510) : 0;
    }
    case 1: {
        std::unique_ptr<CDocMerge> merge = MakeMerge();
        if (merge)
            merge->RemoveAllDuplicateData();
        return 1;
    }
    default:
        return 1;
    }
}
