// Attachments of daily records: the rows of PlogFile in the file-data file,
// with the body as a blob there or as a file in the attachment folder.
//
// A file made in the folder is always new (created exclusively, 0600, under
// a name not yet taken), written before its row and removed again when the
// row cannot be stored. A file is only ever deleted from inside the
// attachment folders, whatever path a row names.
#include "data/TrellaneDoc.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "common/LogWriter.h"
#include "data/BlobStream.h"
#include "data/FileStore.h"
#include "data/PlogFile.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/SpecialChars.h"
#include "platform/DataFolderLock.h"
#include "platform/DataFolderWriteGate.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <sqlite3.h>

bool CTrellaneDoc::ReadAttachmentSettings(AttachmentSettings& out, CQDDatabase* db)
{
    CQDDatabase& source = db ? *db : m_db;
    QString type;
    if (!ReadUserInfo(source, QStringLiteral("FileSaveLocationType"), type)
        || !ReadUserInfo(source, QStringLiteral("FileSaveLocationUserPath"), out.chosenFolder)) {
        theLog.Log("CTrellaneDoc::ReadAttachmentSettings", __LINE__, 3, "The attachment settings cannot be read");
        return false;
    }
    out.locationType = type.toInt();
    return true;
}

QString CTrellaneDoc::AttachmentFolder(const AttachmentSettings& settings) const
{
    if (!settings.chosenFolder.isEmpty() && QFileInfo(settings.chosenFolder).isDir())
        return WithSlash(settings.chosenFolder);
    // The attachments belong beside the data this planner holds, also when
    // its folder was moved away while it ran.
    const QString now = CDataFolderLock::Process().PlaceOf(m_paths.dataFolder);
    return WithSlash(now.isEmpty() ? m_paths.dataFolder : now) + QStringLiteral("KVEData/");
}

QString CTrellaneDoc::AttachmentFolder()
{
    AttachmentSettings settings;
    settings.chosenFolder = GetUserInfo(QStringLiteral("FileSaveLocationUserPath"));
    return AttachmentFolder(settings);
}

int CTrellaneDoc::AttachmentFolderMessage(FolderRefusal refusal)
{
    switch (refusal) {
    case FolderRefusal::Missing:
        return IDS_19072;
    case FolderRefusal::NotWritable:
        return IDS_19073;
    case FolderRefusal::NoRoom:
        return IDS_19074;
    case FolderRefusal::None:
        break;
    }
    return 0;
}

bool CTrellaneDoc::AttachmentFolderTakes(qint64 bytes)
{
    AttachmentSettings settings;
    // A setting that cannot be read is said by the store itself.
    if (!ReadAttachmentSettings(settings) || !settings.PlacesFiles())
        return true;
    const QString folder = AttachmentFolder(settings);
    if (!QFileInfo::exists(folder))
        return true;
    QString reason;
    const FolderRefusal refusal = CheckFolderTakesFiles(folder, bytes, &reason);
    if (refusal == FolderRefusal::None)
        return true;
    theLog.LogW("CTrellaneDoc::AttachmentFolderTakes", __LINE__, 3,
                QStringLiteral("Attachment folder cannot take the files [") + folder + QStringLiteral("] ErrorMsg [")
                    + reason + u']');
    MessageDetail(AttachmentFolderMessage(refusal), folder, CUserPrompt::LayoutOk);
    return false;
}

void CTrellaneDoc::TellAttachmentNotPlaced(const QString& folder, qint64 bytes, int error)
{
    QString reason;
    const FolderRefusal refusal = CheckFolderTakesFiles(folder, bytes, &reason);
    if (refusal != FolderRefusal::None) {
        MessageDetail(AttachmentFolderMessage(refusal), folder, CUserPrompt::LayoutOk);
        return;
    }
    if (error != 0)
        MessageDetail(IDS_19075, folder + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(error)) + u')',
                  CUserPrompt::LayoutOk);
}

bool CTrellaneDoc::IsInsideAttachmentFolders(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return false;
    const QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    const QString chosen = GetUserInfo(QStringLiteral("FileSaveLocationUserPath"));
    for (const QString& folder : {chosen, m_paths.InDataFolder(QStringLiteral("KVEData"))}) {
        if (folder.isEmpty())
            continue;
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && resolved.startsWith(WithSlash(root)))
            return true;
    }
    return false;
}

int CTrellaneDoc::SetFileData(CPlogFile* file, CQDDatabase* db, const FileCreated& fileCreated,
                              const AttachmentSettings* settings, const BodyWriter& body)
{
    if (!file)
        return 0;
    switch (file->State) {
    case 1:
    case 4:
    case 7:
    case 8:
    case 9:
    case 10:
        break;
    default:
        return 1; // nothing to store
    }
    // Once the claim is lost nothing of an attachment is stored, and
    // nothing more is said: the claim's own message tells the user.
    if (!CDataFolderWriteGate::MayWrite(m_paths.fileDataFilePath))
        return 0;
    CQDDatabase& target = db ? *db : m_fileDb;
    // Where the body goes is never guessed: an unreadable setting would put
    // it in the wrong place.
    AttachmentSettings read;
    if (!settings) {
        if (!ReadAttachmentSettings(read)) {
            TellWriteFailed(IDS_10187);
            return 0;
        }
        settings = &read;
    }

    // 0 keeps bodies in the database; "path only" (bit 1, the value 1 or 9)
    // stores where the file lies and copies nothing, a held content apart;
    // only the copy and move settings place a copy in the folder. A body the
    // planner itself holds as a file (a restored one) has no path of the
    // user's to keep: it goes into the database then.
    const int locationType = settings->locationType;
    bool toFolder = settings->PlacesFiles();
    bool moveSource = toFolder && (locationType & AttachmentSettings::kMoveIntoFolder) != 0;
    const bool pathOnly = locationType != 0 && !toFolder && file->State != CPlogFile::StateRestored
                          && !file->HasContent() && !body;
    if (pathOnly)
        return StoreAttachment(file, target, QString(), false, false, true);

    if (file->State == 7) {
        const qint64 size = file->HasContent() ? file->FileStream.size() : file->FileLength;
        if (size > kMaxAttachmentBytes) {
            // Too large to store as it is: kept as a file in the folder, if
            // the user wants it kept at all.
            if (Message(IDS_10245, CUserPrompt::LayoutOkCancel) != IDOK)
                return 0;
            toFolder = true;
            moveSource = false;
        }
    }
    return StoreAttachment(file, target, AttachmentFolder(*settings), toFolder, moveSource, false, fileCreated, body);
}

int CTrellaneDoc::StoreAttachment(CPlogFile* file, CQDDatabase& db, const QString& folder, bool toFolder,
                                  bool moveSource, bool pathOnly, const FileCreated& fileCreated,
                                  const BodyWriter& bodyWriter)
{
    QByteArray body;
    QString storedPath = file->FilePath;
    QString madeFile;
    QString bodyFile; // a body streamed from this file into the blob
    std::unique_ptr<QTemporaryFile> passage;
    qint64 length = 0;
    if (pathOnly) {
        const QFileInfo source(file->FilePath);
        if (file->FilePath.isEmpty() || !source.isFile()) {
            theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3, QStringLiteral("no file [") + file->FileName + u']');
            return 0;
        }
        length = source.size();
    } else if (toFolder) {
        const qint64 needed = file->HasContent() ? file->FileStream.size() : file->FileLength;
        if (!CDataFolderWriteGate::MayWrite(folder))
            return 0;
        if (!MakeFolderInDataFolder(folder)) {
            const int error = errno;
            theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3,
                        QStringLiteral("folder [") + folder + QStringLiteral("] ErrorMsg [")
                            + QString::fromLocal8Bit(std::strerror(error)) + u']');
            TellAttachmentNotPlaced(folder, needed, error);
            return 0;
        }
        if (SafeBaseName(file->FileName).isEmpty()) {
            theLog.Log("CTrellaneDoc::SetFileData", __LINE__, 3, "No usable file name");
            return 0;
        }
        if (bodyWriter)
            madeFile = WriteBodyToUniqueFile(folder, file->FileName, bodyWriter, fileCreated);
        else if (file->HasContent())
            madeFile = WriteUniqueFile(folder, file->FileName, file->FileStream, fileCreated);
        else if (!file->FilePath.isEmpty())
            madeFile = CopyToUniqueFile(folder, file->FileName, file->FilePath, fileCreated);
        if (madeFile.isEmpty()) {
            const int error = errno;
            theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3,
                        QStringLiteral("copy failed [") + file->FileName + QStringLiteral("] Folder [") + folder
                            + QStringLiteral("] ErrorMsg [") + QString::fromLocal8Bit(std::strerror(error)) + u']');
            // A body another part writes (a restore's) may itself be what
            // failed: only a cause the folder has is told then.
            TellAttachmentNotPlaced(folder, needed, bodyWriter ? 0 : error);
            return 0;
        }
        storedPath = madeFile;
        length = QFileInfo(madeFile).size();
    } else {
        if (bodyWriter) {
            // Written to a file of passage, then streamed into the blob.
            const QString temp = GetPrivateTempFolder();
            passage = std::make_unique<QTemporaryFile>(temp + QStringLiteral("body-XXXXXX"));
            if (temp.isEmpty() || !passage->open() || !bodyWriter(passage->handle())) {
                theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3,
                            QStringLiteral("no body [") + file->FileName + u']');
                return 0;
            }
            bodyFile = passage->fileName();
            length = QFileInfo(bodyFile).size();
        } else if (file->HasContent()) {
            body = file->FileStream;
        } else {
            // Only a path: the body is streamed from it after the row is
            // made, or nothing is stored.
            const QFileInfo source(file->FilePath);
            if (file->FilePath.isEmpty() || !source.isFile() || !source.isReadable()) {
                theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3,
                            QStringLiteral("no body [") + file->FileName + u']');
                return 0;
            }
            bodyFile = file->FilePath;
            length = source.size();
        }
        if (bodyFile.isEmpty())
            length = body.size();
        // A body in the database has no file of its own to name.
        if (file->State == CPlogFile::StateRestored)
            storedPath.clear();
    }
    if (length > INT_MAX) {
        if (!madeFile.isEmpty())
            QFile::remove(madeFile);
        return 0;
    }

    if (file->GetGUIDKey().isEmpty()) {
        QString key;
        CreateGUIDKey(key);
        file->SetGUIDKey(key);
    }
    bool stored = false;
    {
        CQDTransaction transaction(db);
        // A streamed body gets its room first (zeroblob) and is written
        // into it piece by piece; a held one is bound as it is.
        const bool streamed = !bodyFile.isEmpty();
        const CSqlValue stream = toFolder || pathOnly ? CSqlValue() : streamed ? CSqlValue(length) : CSqlValue(body);
        stored = transaction.IsActive()
                 && db.QueryExecute(QStringLiteral(" Delete  From PlogFile Where GUIDKey = ?"), {StoredKey(file->GetGUIDKey())})
                 && db.QueryExecute(
                     QStringLiteral("Insert Into PlogFile (GUIDKey, PlogGUID, ModifyTime, FileName, FilePath, "
                                    "FileLength, FileStream, FileOrder, IsDelete) Values (?, ?, ?, ?, ?, ?, ")
                         + (streamed ? QStringLiteral("zeroblob(?)") : QStringLiteral("?"))
                         + QStringLiteral(", ?, ?)"),
                     {StoredKey(file->GetGUIDKey()), StoredKey(file->PlogGUID), CSqlValue(file->GetModifyTime()),
                      ::ConvertSpecialChars(file->FileName, 0), ::ConvertSpecialChars(storedPath, 0), length, stream,
                      file->FileOrder, file->IsDelete})
                 && (!streamed
                     || WriteFileIntoBlob(db.GetConnection(), "PlogFile", "FileStream",
                                          sqlite3_last_insert_rowid(db.GetConnection()), bodyFile))
                 && transaction.Commit();
    }
    if (!stored) {
        if (!madeFile.isEmpty())
            QFile::remove(madeFile);
        theLog.Log("CTrellaneDoc::SetFileData", __LINE__, 3, "Fail");
        TellWriteFailed(IDS_10187);
        return 0;
    }

    if (moveSource && !madeFile.isEmpty() && !file->HasContent() && !file->FilePath.isEmpty()
        && !QFile::remove(file->FilePath))
        theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 2, QStringLiteral("source kept [") + file->FilePath + u']');
    file->FilePath = storedPath;
    file->FileLength = length;
    file->State = CPlogFile::StateStored;
    return 1;
}

int CTrellaneDoc::UpdatePlogFile(CPlogFile* file, int localFile)
{
    if (!file)
        return -1;
    const CSqlValue now(Now());
    const QString key = StoredKey(file->GetGUIDKey());
    switch (file->State) {
    case 11:
    case 12:
        if (!m_fileDb.QueryExecute(QStringLiteral("Update PlogFile Set FileOrder = ?, ModifyTime = ? Where GUIDKey = ?"),
                                   {file->FileOrder, now, key})) {
            TellWriteFailed(IDS_10058);
            return -1;
        }
        return 0;
    case 3: {
        if (!m_fileDb.QueryExecute(QStringLiteral("Update PlogFile Set IsDelete = 1, ModifyTime = ?, FileStream = null "
                                                  "Where GUIDKey = ?"),
                                   {now, key})) {
            TellWriteFailed(IDS_10057);
            return -1;
        }
        const bool deleteFile = localFile == LocalFileBySetting
                                    ? GetUserInfo(QStringLiteral("FileSaveLocationType")).toInt() != 0
                                    : localFile == LocalFileDelete;
        if (deleteFile && !file->FilePath.isEmpty() && QFileInfo::exists(file->FilePath)) {
            // Only the planner's own copies go: a path outside the
            // attachment folders (or a link) names somebody else's file.
            if (IsInsideAttachmentFolders(file->FilePath))
                QFile::remove(QFileInfo(file->FilePath).canonicalFilePath());
            else
                theLog.LogW("CTrellaneDoc::UpdatePlogFile", __LINE__, 2,
                            QStringLiteral("File outside the attachment folder kept [") + file->FilePath + u']');
        }
        return 0;
    }
    case 13:
        if (!m_fileDb.QueryExecute(QStringLiteral("Update PlogFile Set FileName = ?, FilePath = ?, ModifyTime = ? Where "
                                                  "GUIDKey = ?"),
                                   {::ConvertSpecialChars(file->FileName, 0), ::ConvertSpecialChars(file->FilePath, 0),
                                    now, key})) {
            TellWriteFailed(IDS_10057);
            return -1;
        }
        return 0;
    default:
        return 0;
    }
}

int CTrellaneDoc::RemovePlogFiles(const CBaseData* plog)
{
    if (!plog)
        return -1;
    if (!m_fileDb.QueryExecute(QStringLiteral("Update PlogFile Set IsDelete = 1, ModifyTime = ?, FileStream = null Where "
                                              "PlogGUID = ?"),
                               {CSqlValue(Now()), StoredKey(plog->GetGUIDKey())})) {
        TellWriteFailed(IDS_10058);
        return -1;
    }
    return 0;
}

int CTrellaneDoc::GetPlogFiles(CBaseData* record, CRecordPtrList& out, CQDDatabase* db)
{
    if (!record)
        return -1;
    CQDDatabase& source = db ? *db : m_fileDb;
    CQDRecordsetPtr rs;
    if (record->GetDataType() == DT_PLOG)
        rs = source.Select(QStringLiteral("Select GUIDKey, FileStream From PlogFile Where PlogGUID = ? And IsDelete = 0 "
                                            "Order By FileOrder"),
                             {StoredKey(record->GetGUIDKey())});
    else if (record->GetDataType() == DT_PLOGFILE)
        rs = source.Select(QStringLiteral("Select GUIDKey, FileStream From PlogFile Where GUIDKey = ? And IsDelete = 0"),
                           {StoredKey(record->GetGUIDKey())});
    else
        return -1;
    if (!rs)
        return -1;

    for (; !rs->IsEOF(); rs->MoveNext()) {
        const QString key = ::ConvertSpecialChars(rs->GetString("GUIDKey"), 1);
        // A null value or size 0: no body.
        QByteArray body = rs->GetBlob("FileStream");
        if (body.isEmpty())
            body = QByteArray();
        auto fill = [&](CBaseData* entry) {
            if (entry && entry->GetDataType() == DT_PLOGFILE && entry->GetGUIDKey() == key)
                static_cast<CPlogFile*>(entry)->FileStream = body;
        };
        for (CBaseData* entry : out)
            fill(entry);
        fill(record);
    }
    return 0;
}
