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
// is merely locked, busy or inaccessible is never touched. A backup is taken
// only when it passes what the open requires; one no start could open (an
// empty file, a database without the planner's tables) is kept once under a
// dated name when the data file is missing, and the start goes on with the
// blank file.
#include "data/TrellaneDoc.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "common/LogWriter.h"
#include "data/DataBackup.h"
#include "data/DataFileCheck.h"
#include "data/FileStore.h"
#include "data/ForeignDataFile.h"
#include "data/QDRecordset.h"
#include "data/Schema.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

// What a start needs of a general-data file: every page passes the check
// (unless it runs beside the start), and the settings table is there and
// readable. An empty file opens as an empty database, and a damaged one may
// open too.
int CheckGeneralFile(sqlite3* db, bool wholeFile = true)
{
    int rc = wholeFile ? QuickCheckDatabase(db, QuickCheckMapped) : SQLITE_OK;
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db, "Select VariableName From UserInfo Limit 1", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc;
}

// True when a database file is shorter than the pages its header counts
// (or ends inside the header).
bool IsCutShort(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(100);
    static const QByteArray magic("SQLite format 3\0", 16);
    if (head.size() < 100)
        return !head.isEmpty() && magic.startsWith(head.left(16));
    if (!head.startsWith(magic))
        return false;
    const auto number = [&head](int at) {
        return quint32(quint8(head[at])) << 24 | quint32(quint8(head[at + 1])) << 16
               | quint32(quint8(head[at + 2])) << 8 | quint32(quint8(head[at + 3]));
    };
    const quint32 pageSize = quint32(quint8(head[16])) << 8 | quint8(head[17]);
    // The page count is valid while the change counter matches its copy.
    if (number(24) != number(92))
        return false;
    return qint64(pageSize == 1 ? 65536 : pageSize) * number(28) > file.size();
}

// One line of a message's detail: a file and what is wrong with it.
QString FaultLine(const QString& path, int reasonId)
{
    return path + QStringLiteral(": ") + StringTableText(reasonId);
}

} // namespace

int CTrellaneDoc::InItDB(BOOL checkVersion)
{
    // Only the start's own open leaves the whole-file check running: a later
    // open (another data file chosen, say) has no first paint to settle it.
    const bool checkBesideStart = std::exchange(m_checkBesideStart, false);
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
    // Values brought across as read that show what damage also leaves:
    // the user is told where they are named.
    ForeignNotes notes;
    if (!m_db.IsOpen()) {
        QString reason;
        if (ConvertWindowsDataFiles(m_paths.dataFilePath, m_fileDb.IsOpen() ? QString() : m_paths.fileDataFilePath,
                                    reason, m_paths.InDataFolder(QStringLiteral("KVEData/")), &notes)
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
            const int outcome = OpenGeneralFile(checkBesideStart ? CheckBesideStart : CheckAtOpen);
            if (outcome != OpenedFile) {
                theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                            QStringLiteral("database open failed [") + m_paths.dataFilePath + u']');
                if (outcome == DamagedFile) {
                    recoveryTried = true;
                    // A file that went missing (moved away by another
                    // program, say) is recovered as a damaged one is, and
                    // the user is told: the data are the backup's.
                    if (RecoverAfterDamage(missing) && missing) {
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
                                                              : m_paths.InDataFolder(QStringLiteral("KVEData/")),
                                                &notes);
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
        } else if (!EnsureSchemaIndexes(m_fileDb, SchemaFileDataFile)) {
            // The reads still answer, scanning the table as before.
            theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 2,
                        QStringLiteral("index not added [") + m_paths.fileDataFilePath + u']');
        }
    }
    if (notes.Any())
        MessageDetail(IDS_19076, MarkedTextsDetail(notes.markedTexts, notes.offForm), CUserPrompt::LayoutOk);

    if (checkVersion) {
        // A file that could not be opened keeps its version and its backup.
        if (!m_db.IsOpen())
            return 0;
        const int result = DataBaseVersionCheck();
        // A step or an index that writes waits for a check running beside
        // the start, and is refused on a damaged file.
        if (result == 1)
            EnsureGeneralIndexes();
        if (!m_db.HasSeenDamage() || recoveryTried)
            return result;
        // The version read or a migration step met a damaged page.
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                    QStringLiteral("database damaged [") + m_paths.dataFilePath + u']');
        m_db.Close();
        if (!RecoverAfterDamage(false))
            return 0;
        const int recovered = DataBaseVersionCheck();
        if (recovered == 1)
            EnsureGeneralIndexes();
        return recovered;
    }
    return m_db.IsOpen() && m_fileDb.IsOpen() ? 1 : 0;
}

void CTrellaneDoc::EnsureGeneralIndexes()
{
    // After the migration: a file of an older schema gets them on the
    // tables as they now are. The reads still answer without them.
    if (m_db.IsOpen() && !m_db.HasSeenDamage() && !EnsureSchemaIndexes(m_db, SchemaGeneralFile))
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 2,
                    QStringLiteral("index not added [") + m_paths.dataFilePath + u']');
}

void CTrellaneDoc::WindowsFileMessage(const QString& reason)
{
    // A conversion the gate refused: the claim's own message tells.
    if (CDataFolderWriteGate::Lost())
        return;
    MessageDetail(IDS_19025, reason, CUserPrompt::LayoutOk);
}

bool CTrellaneDoc::RecoverAfterDamage(bool missing)
{
    QString fault;
    const int outcome = RecoverGeneralFile(fault);
    const bool recovered = outcome == Recovered;
    theLog.Log("CTrellaneDoc::InItDB", __LINE__, 3, "database recovery [%d]", recovered ? 1 : 0);
    m_restoredFromBackup = m_restoredFromBackup || recovered;
    if (recovered)
        return true;
    // Refused by the gate: the claim's own message tells.
    if (CDataFolderWriteGate::Lost())
        return false;
    if (!missing || fault.isEmpty()) {
        Message(IDS_10242, CUserPrompt::LayoutOk);
        return false;
    }
    // One message names both files; the reads that find no file after it
    // say nothing more.
    QString keptAs;
    if (outcome == UnusableBackup && StartWithBlankFile(keptAs)) {
        // The backup is named as it is kept: its own name takes the next
        // quit's backup.
        const QString backup = m_paths.BackupPath();
        if (!keptAs.isEmpty() && fault.startsWith(backup + u':'))
            fault = keptAs + fault.mid(backup.size());
        MessageDetail(IDS_19060, FaultLine(m_paths.dataFilePath, IDS_19063) + u'\n' + fault, CUserPrompt::LayoutOk);
        return false;
    }
    m_generalFileReported = true;
    MessageDetail(IDS_19061, FaultLine(m_paths.dataFilePath, IDS_19063) + u'\n' + fault, CUserPrompt::LayoutOk);
    return false;
}

bool CTrellaneDoc::StartWithBlankFile(QString& keptAs)
{
    // A backup no start can open is kept once under a dated name, out of
    // the way: the next start finds the blank file and no backup to try.
    const QString backup = m_paths.BackupPath();
    const QString aside = LinkAsideDated(backup, Now());
    keptAs.clear();
    if (aside.isEmpty() || ::unlink(QFile::encodeName(backup).constData()) != 0) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("unusable backup not set aside [") + backup + u']');
    } else {
        keptAs = aside;
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 2,
                    QStringLiteral("unusable backup kept as [") + aside + QStringLiteral("]"));
    }
    if (!PlaceBlankDataFile(GetProgramFolder() + QStringLiteral("KVEData.vdb"), m_paths.dataFilePath, QString(),
                            "CTrellaneDoc::InItDB"))
        return false;
    theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 2,
                QStringLiteral("blank data file placed [") + m_paths.dataFilePath + u']');
    return OpenGeneralFile() == OpenedFile;
}

int CTrellaneDoc::OpenGeneralFile(OpenCheck check)
{
    // A check left running belongs to the file opened before.
    DropDataFileCheck();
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

    const int rc = CheckGeneralFile(m_db.GetConnection(), check == CheckAtOpen);
    const QString message = rc == SQLITE_CORRUPT ? QStringLiteral("quick_check found damage")
                                                 : QString::fromUtf8(sqlite3_errmsg(m_db.GetConnection()));
    if (rc == SQLITE_OK) {
        if (check == CheckBesideStart) {
            // Reads go on meanwhile; the first write waits for the answer.
            {
                std::lock_guard<std::mutex> lock(m_dataFileCheckMutex);
                m_dataFileCheck = std::make_shared<CDataFileCheck>(m_db.GetOpenPath());
            }
            m_db.SetWriteCheck(PendingWriteCheck());
        }
        return OpenedFile;
    }
    theLog.LogComError("CTrellaneDoc::InItDB", __LINE__, message, QString::fromUtf8(sqlite3_errstr(rc)),
                       QStringLiteral("SQLite"));
    m_db.Close();
    const int code = rc & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_IOERR || code == SQLITE_NOMEM
               ? UnavailableFile
               : DamagedFile;
}

void CTrellaneDoc::DropDataFileCheck()
{
    m_db.SetWriteCheck(nullptr);
    std::shared_ptr<CDataFileCheck> dropped;
    std::lock_guard<std::mutex> lock(m_dataFileCheckMutex);
    dropped.swap(m_dataFileCheck);
}

CQDDatabase::WriteCheck CTrellaneDoc::PendingWriteCheck() const
{
    std::lock_guard<std::mutex> lock(m_dataFileCheckMutex);
    if (!m_dataFileCheck)
        return nullptr;
    return [running = m_dataFileCheck] { return !IsDamageCode(running->Result()); };
}

int CTrellaneDoc::SettleDataFileCheck()
{
    std::shared_ptr<CDataFileCheck> running;
    {
        std::lock_guard<std::mutex> lock(m_dataFileCheckMutex);
        running = m_dataFileCheck;
    }
    if (!running)
        return FileSound;
    const int rc = running->Result();
    const QString path = running->Path();
    DropDataFileCheck();
    if (rc == SQLITE_OK)
        return FileSound;
    if (!IsDamageCode(rc)) {
        // No proof of damage: the file stays in use.
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 2,
                    QStringLiteral("quick_check not run [") + path + QStringLiteral("] [")
                        + QString::fromUtf8(sqlite3_errstr(rc)) + u']');
        return FileSound;
    }
    theLog.LogComError("CTrellaneDoc::InItDB", __LINE__, QStringLiteral("quick_check found damage"),
                       QString::fromUtf8(sqlite3_errstr(rc)), QStringLiteral("SQLite"));
    theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("database damaged [") + path + u']');
    m_db.Close();
    if (!RecoverAfterDamage(false)) {
        // Nothing more goes into the damaged file: its backup stays the last
        // good copy, and the next start tries again.
        m_db.SetWriteCheck([] { return false; });
        return FileNotRecovered;
    }
    if (DataBaseVersionCheck() == 1)
        EnsureGeneralIndexes();
    return FileRecovered;
}

int CTrellaneDoc::RecoverGeneralFile(QString& fault)
{
    const QString backup = m_paths.BackupPath();
    const QByteArray backupName = QFile::encodeName(backup);
    struct stat entry {};
    struct stat backupFile {};
    if (::lstat(backupName.constData(), &entry) != 0) {
        // Without a backup the damaged file stays where it is: setting it
        // aside would only make the next start copy a blank template.
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("no backup [") + backup + u']');
        return NoBackup;
    }
    const int reached = ::stat(backupName.constData(), &backupFile) == 0 ? 0 : errno;
    const auto unusable = [&](int reasonId, const char* why, const QString& path) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                    QStringLiteral("backup not usable [") + path + QStringLiteral("] [") + QLatin1String(why) + u']');
        fault = FaultLine(path, reasonId);
        return NotRecovered;
    };
    if (reached != 0)
        return reached == ENOENT && S_ISLNK(entry.st_mode) ? unusable(IDS_19066, "dangling link", backup)
                                                           : unusable(IDS_19067, std::strerror(reached), backup);
    if (S_ISDIR(backupFile.st_mode))
        return unusable(IDS_19065, "a folder", backup);
    if (!S_ISREG(backupFile.st_mode))
        return unusable(IDS_19069, "not a plain file", backup);
    // Opened without waiting: a backup this user may not read is no fault
    // of the folder the copy goes to.
    const int readable = ::open(backupName.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (readable < 0)
        return unusable(IDS_19067, std::strerror(errno), backup);
    ::close(readable);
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
        fault = FaultLine(QFileInfo(dataPath).absolutePath(), IDS_19068);
        return NotRecovered;
    }
    // The backup must pass what the open requires: a sound database without
    // the planner's tables would fail there at every start.
    sqlite3* copy = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &copy, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = CheckGeneralFile(copy);
    const QString error = QString::fromUtf8(copy ? sqlite3_errmsg(copy) : sqlite3_errstr(rc));
    sqlite3_close_v2(copy);
    if (rc != SQLITE_OK) {
        QFile::remove(temp);
        if (IsDamageCode(rc)) {
            theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                        QStringLiteral("damaged backup not used [") + backup + u']');
            fault = FaultLine(backup, IsCutShort(backup) ? IDS_19028 : IDS_19033);
            return NotRecovered;
        }
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3,
                    QStringLiteral("backup not usable [") + backup + QStringLiteral("] [") + error + u']');
        fault = FaultLine(backup, backupFile.st_size == 0 ? IDS_19064 : IDS_19029);
        return (rc & 0xFF) == SQLITE_ERROR ? UnusableBackup : NotRecovered;
    }
    // A replaced data file keeps its own owner and mode; one that went
    // missing is made as every file in the folder is.
    if (!(present ? KeepOwnerAndMode(dataPath, temp) : TakeOwnerAndMode(backup, temp))) {
        // Not the copy made a moment ago: whatever is there now is left.
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("backup copy replaced [") + temp + u']');
        fault = FaultLine(QFileInfo(dataPath).absolutePath(), IDS_19068);
        return NotRecovered;
    }

    // 2. The damaged file kept under a second, time-stamped name; its path
    //    stays taken, so a run killed from here on finds it again and
    //    recovers again, never a folder without a data file. Here and
    //    before the rename the gate is asked: a folder another planner took
    //    over meanwhile holds that planner's file and journal, left as they
    //    are.
    const QString journal = dataPath + QStringLiteral("-journal");
    const auto refused = [&] {
        if (!LastStepRefused(dataPath, "CTrellaneDoc::InItDB", QStringLiteral("Backup copy")))
            return false;
        QFile::remove(temp);
        return true;
    };
    if (refused())
        return NotRecovered;
    if (present) {
        const QString aside = LinkAsideDated(dataPath, Now());
        if (aside.isEmpty()) {
            theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("set aside failed [") + dataPath + u']');
            QFile::remove(temp);
            return NotRecovered;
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
    if (refused())
        return NotRecovered;
    const bool placed = present ? ::rename(QFile::encodeName(temp).constData(), dataName.constData()) == 0
                                : RenameNoReplace(temp, dataPath);
    if (!placed) {
        theLog.LogW("CTrellaneDoc::InItDB", __LINE__, 3, QStringLiteral("restore failed [") + dataPath + u']');
        QFile::remove(temp);
        fault = FaultLine(QFileInfo(dataPath).absolutePath(), IDS_19068);
        return NotRecovered;
    }
    // What the damaged file's connection saw is no longer true of the file.
    m_db.ClearDamageSeen();
    return OpenGeneralFile() == OpenedFile ? Recovered : NotRecovered;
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
