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

#include "common/LogWriter.h"
#include "data/FileStore.h"
#include "data/PlogFile.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/SpecialChars.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

#include <climits>

namespace {

// "FileSaveLocationType" bit: move the source file into the folder.
constexpr int kMoveIntoFolder = 4;

QString WithSlash(const QString& folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

QString CTrellaneDoc::AttachmentFolder()
{
    const QString chosen = GetUserInfo(QStringLiteral("FileSaveLocationUserPath"));
    if (!chosen.isEmpty() && QFileInfo(chosen).isDir())
        return WithSlash(chosen);
    return m_paths.InDataFolder(QStringLiteral("KVEData/"));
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

int CTrellaneDoc::SetFileData(CPlogFile* file, CQDDatabase* db)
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
    CQDDatabase& target = db ? *db : m_fileDb;

    const int locationType = GetUserInfo(QStringLiteral("FileSaveLocationType")).toInt();
    bool toFolder = locationType != 0;
    bool moveSource = toFolder && (locationType & kMoveIntoFolder) != 0;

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
    return StoreAttachment(file, target, toFolder, moveSource);
}

int CTrellaneDoc::StoreAttachment(CPlogFile* file, CQDDatabase& db, bool toFolder, bool moveSource)
{
    QByteArray body;
    QString storedPath = file->FilePath;
    QString madeFile;
    qint64 length = 0;
    if (toFolder) {
        const QString folder = AttachmentFolder();
        if (!MakePrivateFolder(folder)) {
            theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3, QStringLiteral("folder [") + folder + u']');
            return 0;
        }
        if (SafeBaseName(file->FileName).isEmpty()) {
            theLog.Log("CTrellaneDoc::SetFileData", __LINE__, 3, "No usable file name");
            return 0;
        }
        if (file->HasContent())
            madeFile = WriteUniqueFile(folder, file->FileName, file->FileStream);
        else if (!file->FilePath.isEmpty())
            madeFile = CopyToUniqueFile(folder, file->FileName, file->FilePath);
        if (madeFile.isEmpty()) {
            theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3,
                        QStringLiteral("copy failed [") + file->FileName + u']');
            return 0;
        }
        storedPath = madeFile;
        length = QFileInfo(madeFile).size();
    } else {
        if (file->HasContent()) {
            body = file->FileStream;
        } else {
            // Only a path: the body is read from it, or nothing is stored.
            QFile source(file->FilePath);
            if (file->FilePath.isEmpty() || !source.open(QIODevice::ReadOnly) || source.size() > INT_MAX) {
                theLog.LogW("CTrellaneDoc::SetFileData", __LINE__, 3,
                            QStringLiteral("no body [") + file->FileName + u']');
                return 0;
            }
            body = source.readAll();
            if (source.error() != QFileDevice::NoError)
                return 0;
        }
        length = body.size();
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
        stored = transaction.IsActive()
                 && db.QueryExecute(QStringLiteral(" Delete  From PlogFile Where GUIDKey = ?"), {StoredKey(file->GetGUIDKey())})
                 && db.QueryExecute(
                     QStringLiteral("Insert Into PlogFile (GUIDKey, PlogGUID, ModifyTime, FileName, FilePath, "
                                    "FileLength, FileStream, FileOrder, IsDelete) Values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {StoredKey(file->GetGUIDKey()), StoredKey(file->PlogGUID), CSqlValue(file->GetModifyTime()),
                      ::ConvertSpecialChars(file->FileName, 0), ::ConvertSpecialChars(storedPath, 0), length,
                      toFolder ? CSqlValue() : CSqlValue(body), file->FileOrder, file->IsDelete})
                 && transaction.Commit();
    }
    if (!stored) {
        if (!madeFile.isEmpty())
            QFile::remove(madeFile);
        theLog.Log("CTrellaneDoc::SetFileData", __LINE__, 3, "Fail");
        Message(IDS_10187, CUserPrompt::LayoutOk);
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
            Message(IDS_10058, CUserPrompt::LayoutOk);
            return -1;
        }
        return 0;
    case 3: {
        if (!m_fileDb.QueryExecute(QStringLiteral("Update PlogFile Set IsDelete = 1, ModifyTime = ?, FileStream = null "
                                                  "Where GUIDKey = ?"),
                                   {now, key})) {
            Message(IDS_10057, CUserPrompt::LayoutOk);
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
            Message(IDS_10057, CUserPrompt::LayoutOk);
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
        Message(IDS_10058, CUserPrompt::LayoutOk);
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
