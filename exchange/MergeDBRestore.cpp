// Restoring a backup archive into the live files: never replacing them, but
// merging the backup's rows by the rule, category by category.
//
// Everything is extracted into a private temporary folder (0700) under the
// member's base name; the backup copy is opened read-only and defensive and
// must pass a quick check, name its version and hold every table the chosen
// categories read. The merge runs in one transaction on each live
// connection: a failure or a cancel rolls both back and removes the
// attachment files the run placed, so the live data stay as they were.
#include "exchange/MergeDB.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "common/LogWriter.h"
#include "common/SystemUtil.h"
#include "data/FileStore.h"
#include "data/PlogFile.h"
#include "data/ForeignDataFile.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "exchange/Unzipper.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

const char* const kFunction = "CMergeDB::ImportBackup";

// The tables each category reads, whatever the backup's version.
QStringList CategoryTables(int bit)
{
    switch (bit) {
    case 1: return {QStringLiteral("Primarytask")};
    case 2: return {QStringLiteral("Schedule")};
    case 3: return {QStringLiteral("PlogGroup"), QStringLiteral("Plog")};
    case 4: return {QStringLiteral("WeeklyVellicor")};
    case 5: return {QStringLiteral("MainTask")};
    case 6: return {QStringLiteral("Goal"), QStringLiteral("GoalMiddleStep")};
    case 7: return {QStringLiteral("Mission")};
    case 8: return {QStringLiteral("AddressGroup"), QStringLiteral("AddressBook")};
    default: return {};
    }
}

// The leading number of a text, as the version is stored.
bool LeadingNumber(const QString& text, int& number)
{
    const QString t = text.trimmed();
    qsizetype end = 0;
    while (end < t.size() && t.at(end).isDigit())
        ++end;
    bool ok = false;
    number = t.left(end).toInt(&ok);
    return ok;
}

// A member's base name: "/" and "\" both separate; names that cannot stand
// as a file name ("", ".", "..", or with NUL) give "".
QString MemberBaseName(const QString& name)
{
    if (name.contains(QChar(0)))
        return QString();
    return SafeBaseName(name);
}

} // namespace

int CMergeDB::ImportBackup(int mask, const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("No file [") + path + u']');
        return ResultFailed;
    }
    const bool otherEdition = path.right(3).compare(QStringLiteral("wbk"), Qt::CaseInsensitive) == 0;

    // Connections of this worker's own to both live files.
    const QString password = QString::fromLatin1(CTrellaneDoc::kDatabasePassword);
    CQDDatabase mainDb;
    CQDDatabase fileDb;
    if (!mainDb.OpenFile(m_doc.GetPaths().dataFilePath, password)
        || !fileDb.OpenFile(m_doc.GetPaths().fileDataFilePath, password)) {
        theLog.Log(kFunction, __LINE__, 3, "The live files cannot be opened");
        return ResultFailed;
    }
    CQDDatabase* const previousMain = m_mainDb;
    CQDDatabase* const previousFile = m_fileDb;
    SetConnections(&mainDb, &fileDb);

    int result = ResultRefused;
    if (otherEdition) {
        // The other edition's file is merged by its own road, which shows
        // its own messages.
        GetDocMergeFactory()(m_doc)->MergeDatabase(path, &mainDb, 1, mask);
    } else {
        result = RestoreArchive(mask, path);
    }
    LoadLocalKeys(-1);
    SetConnections(previousMain, previousFile);
    return result;
}

bool CMergeDB::ValidateBackup(CQDDatabase& backup, int mask)
{
    CQDRecordsetPtr check = backup.Select(QStringLiteral("PRAGMA quick_check"));
    if (!check || check->IsEOF() || check->GetValueAt(0).ToString() != QStringLiteral("ok")) {
        theLog.Log(kFunction, __LINE__, 3, "The backup copy is damaged");
        return false;
    }
    QStringList needed{QStringLiteral("UserInfo")};
    for (int bit = 1; bit <= 8; ++bit) {
        if (IsMaskBit(mask, bit))
            needed << CategoryTables(bit);
    }
    if (IsMaskBit(mask, 4))
        needed << (m_incomingVersion == 100 ? QStringList{QStringLiteral("Role")}
                                            : QStringList{QStringLiteral("WLLink"), QStringLiteral("WLRole"),
                                                          QStringLiteral("WLGoal")});
    for (const QString& table : needed) {
        if (!HasTable(backup, table)) {
            theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("The backup copy lacks [") + table + u']');
            return false;
        }
    }
    return true;
}

qint64 CMergeDB::CountIncoming(CQDDatabase& backup, int mask)
{
    qint64 total = 0;
    for (int bit = 1; bit <= 8; ++bit) {
        if (!IsMaskBit(mask, bit))
            continue;
        for (const QString& table : CategoryTables(bit)) {
            if (table == QStringLiteral("GoalMiddleStep"))
                continue;
            CQDRecordsetPtr rs = backup.Select(QStringLiteral("Select count(*) From ") + table);
            if (rs && !rs->IsEOF())
                total += rs->GetValueAt(0).ToInt64();
        }
    }
    return total;
}

int CMergeDB::RestoreArchive(int mask, const QString& path)
{
    QTemporaryDir work(GetPrivateTempFolder() + QStringLiteral("/restore-XXXXXX"));
    if (!work.isValid()) {
        theLog.Log(kFunction, __LINE__, 3, "No temporary folder");
        return ResultFailed;
    }
    CUnzipper unzipper(path);
    if (!unzipper.IsOpen()) {
        theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("Not an archive [") + path + u']');
        return ResultFailed;
    }
    const QString backupPath = work.filePath(QStringLiteral("KVEBack.bvdb"));
    if (!unzipper.UnzipFile(QStringLiteral("KVEBack.bvdb"), backupPath)) {
        theLog.Log(kFunction, __LINE__, 3, "KVEBack.bvdb cannot be extracted");
        return ResultFailed;
    }
    if (m_passwordPrompt && !m_passwordPrompt(backupPath))
        return ResultRefused;
    // A Windows edition's backup holds a Jet file: its rows are read into
    // an SQLite copy, which then takes the road of our own backups.
    if (IsJetFile(backupPath)) {
        QString reason;
        if (!ReplaceWithSqliteCopy(backupPath, reason)) {
            CUserPrompt::Current().ShowMessageDetail(IDS_19025, reason, CUserPrompt::LayoutOk);
            return ResultRefused;
        }
    }

    CQDDatabase backup;
    if (!backup.OpenFile(backupPath, QString::fromLatin1(CTrellaneDoc::kDatabasePassword),
                         CQDDatabase::ReadOnlyUntrusted)) {
        theLog.Log(kFunction, __LINE__, 3, "The backup copy cannot be opened");
        return ResultFailed;
    }
    CQDRecordsetPtr version =
        backup.Select(QStringLiteral("Select Content From UserInfo Where VariableName = 'DatabaseVersion'"));
    int number = 0;
    if (!version || version->IsEOF() || !LeadingNumber(version->GetString("Content"), number)) {
        theLog.Log(kFunction, __LINE__, 3, "The backup copy has no version");
        return ResultFailed;
    }
    m_incomingVersion = number;
    if (!ValidateBackup(backup, mask))
        return ResultFailed;

    m_mergeTime = m_doc.Now();
    m_done = 0;
    m_total = CountIncoming(backup, mask);
    Step(0);

    QStringList placed;
    int result = ResultDone;
    {
        CQDTransaction fileTransaction(FileDb());
        CQDTransaction mainTransaction(MainDb());
        if (!fileTransaction.IsActive() || !mainTransaction.IsActive())
            return ResultFailed;
        const auto import = [&](int dataType) {
            if (result == ResultDone)
                result = ImportData(&backup, dataType);
        };
        if (IsMaskBit(mask, 1)) {
            import(DT_PRIMARYTASK);
            import(DT_MASK_TASK);
        }
        if (IsMaskBit(mask, 2)) {
            import(DT_SCHEDULE);
            import(DT_MASK_SCHEDULE);
        }
        if (IsMaskBit(mask, 3)) {
            import(DT_PLOGGROUP);
            import(DT_PLOG);
            if (result == ResultDone)
                result = RestorePlogFiles(unzipper, work.path(), placed);
        }
        if (IsMaskBit(mask, 4)) {
            import(DT_WEEKLYVELLICOR);
            if (result == ResultDone && (!RemoveDuplicates(DT_WLROLE) || !RemoveDuplicates(DT_WLGOAL)))
                result = ResultFailed;
        }
        if (IsMaskBit(mask, 5))
            import(DT_MAINTASK);
        if (IsMaskBit(mask, 6))
            import(DT_GOAL);
        if (IsMaskBit(mask, 7))
            import(DT_MISSION);
        if (IsMaskBit(mask, 8)) {
            import(DT_ADDRESSGROUP);
            import(DT_ADDRESSBOOK);
        }
        if (result == ResultDone && Cancelled())
            result = ResultRefused;
        // The attachment rows are committed just before the records that
        // name them.
        if (result == ResultDone && (!fileTransaction.Commit() || !mainTransaction.Commit())) {
            theLog.Log(kFunction, __LINE__, 3, "The restore cannot be committed");
            result = ResultFailed;
        }
    }
    if (result != ResultDone) {
        for (const QString& file : std::as_const(placed))
            QFile::remove(file);
        theLog.Log(kFunction, __LINE__, result == ResultRefused ? 1 : 3,
                   result == ResultRefused ? "Cancelled; nothing restored" : "Failed; nothing restored");
    }
    return result;
}

int CMergeDB::RestorePlogFiles(CUnzipper& unzipper, const QString& tempFolder, QStringList& placed)
{
    // An archive without attachments has none to restore.
    if (!unzipper.HasFile(QStringLiteral("KVEFBack.bvdb"))) {
        theLog.Log(kFunction, __LINE__, 1, "No attachments in the archive");
        return ResultDone;
    }
    const QString filesPath = tempFolder + QStringLiteral("/KVEFBack.bvdb");
    if (!unzipper.UnzipFile(QStringLiteral("KVEFBack.bvdb"), filesPath)) {
        theLog.Log(kFunction, __LINE__, 3, "KVEFBack.bvdb cannot be extracted");
        return ResultFailed;
    }
    QString jetReason;
    if (IsJetFile(filesPath) && !ReplaceWithSqliteCopy(filesPath, jetReason))
        return ResultFailed;
    CQDDatabase files;
    if (!files.OpenFile(filesPath, QString::fromLatin1(CTrellaneDoc::kDatabasePassword), CQDDatabase::ReadOnlyUntrusted))
        return ResultFailed;
    CQDRecordsetPtr check = files.Select(QStringLiteral("PRAGMA quick_check"));
    if (!check || check->IsEOF() || check->GetValueAt(0).ToString() != QStringLiteral("ok")
        || !HasTable(files, QStringLiteral("PlogFile")))
        return ResultFailed;
    CQDRecordsetPtr rs = files.Select(QStringLiteral("Select * From PlogFile"));
    if (!rs)
        return ResultFailed;
    m_total += rs->GetRecordCount();

    const QString memberFolder = tempFolder + QStringLiteral("/members/");
    while (!rs->IsEOF()) {
        if (Cancelled())
            return ResultRefused;
        Step();
        const QByteArray body = rs->GetBlob("FileStream");
        auto file = std::make_unique<CPlogFile>();
        m_doc.SetRSToBaseData(rs.get(), file.get(), FALSE, FALSE, TRUE, 0, &files);

        if (!body.isEmpty()) {
            file->FileStream = body;
        } else {
            // The body is a member of the archive, named by the row.
            const QString member = MemberBaseName(file->FilePath);
            if (member.isEmpty() || !unzipper.HasFile(member)) {
                theLog.LogW(kFunction, __LINE__, 2, QStringLiteral("No member for [") + file->FileName + u']');
                continue;
            }
            QString target = memberFolder + member;
            MakeUniqueFilePath(target, memberFolder);
            if (!unzipper.UnzipFile(member, target)) {
                theLog.LogW(kFunction, __LINE__, 3, QStringLiteral("Member cannot be extracted [") + member + u']');
                return ResultFailed;
            }
            QFile extracted(target);
            if (!extracted.open(QIODevice::ReadOnly))
                return ResultFailed;
            file->FileStream = extracted.readAll();
            extracted.close();
            QFile::remove(target);
            // An empty member is an empty file, not a missing body.
            if (file->FileStream.isNull())
                file->FileStream = QByteArray("", 0);
            file->FilePath.clear();
            if (file->FileName.isEmpty())
                file->FileName = member;
        }
        // Placed by the storage setting, under a name of its own.
        const QString before = file->FilePath;
        file->SetModifyTime(m_mergeTime);
        file->State = 8;
        if (m_doc.SetFileData(file.get(), &FileDb()) != 1)
            return ResultFailed;
        if (!file->FilePath.isEmpty() && file->FilePath != before)
            placed << file->FilePath;
    }
    return ResultDone;
}
