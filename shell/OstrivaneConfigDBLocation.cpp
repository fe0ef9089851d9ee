#include "shell/OstrivaneConfigDBLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <cerrno>

#include "common/LogWriter.h"
#include "common/TextUtil.h"
#include "data/DataType.h"
#include "data/FileStore.h"
#include "data/QDDatabase.h"
#include "data/TrellaneDoc.h"
#include "platform/DataFolderLock.h"
#include "platform/Guid.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/WindowUtil.h"
#include "shell/OstrivaneConfigWnd.h"
#include "shell/TrellaneApp.h"

namespace {

constexpr int kBrowseKind = 7;
const char* const kFilter = "Tolvaran Planner Database Files (*.vdb)";
const char* const kSuffix = "vdb";

// The tables a general-data file must hold, in the order they are probed.
constexpr int kGeneralTables[] = {DT_MASK,     DT_PRIMARYTASK, DT_SCHEDULE, DT_PLOG,        DT_PLOGGROUP,   DT_MAINTASK,
                                  DT_MISSION, DT_WEEKLYVELLICOR, DT_GOAL,   DT_ADDRESSBOOK, DT_ADDRESSGROUP};

int Ask(int id, int layout, QObject* parent)
{
    return CUserPrompt::Current().ShowMessage(id, layout, parent);
}

// The name is a table of the file (not a view, and not missing).
bool DBLocationIsTable(CQDDatabase& db, const QString& name)
{
    CQDRecordsetPtr rs =
        db.Select(QStringLiteral("Select type From sqlite_schema Where name = ? COLLATE NOCASE"), {name});
    return rs && !rs->IsEOF() && rs->GetValueAt(0).ToString() == QLatin1String("table");
}

// "Select Top 1 GUIDKey From <table>" yields a record set.
bool Probe(CQDDatabase& db, const QString& table)
{
    if (!CQDDatabase::IsValidName(table) || !DBLocationIsTable(db, table))
        return false;
    const QString sql = QStringLiteral("Select ") + QStringLiteral("Top ") + QStringLiteral("1 ")
                        + QStringLiteral("GUIDKey") + QStringLiteral(" From ") + table;
    return db.Select(sql) != nullptr;
}

} // namespace

COstrivaneConfigDBLocation::COstrivaneConfigDBLocation(QWidget* parent)
    : CConfigPage(parent)
{
    CConfigPage::PreparePage(this);
}

BOOL COstrivaneConfigDBLocation::OnInitDialog()
{
    CConfigPage::OnInitDialog();
    auto* intro = new QLabel(QStringLiteral("데이터베이스의 파일 저장 위치를 설정합니다."), this);
    intro->setGeometry(12, 8, 366, 20);
    struct {
        const char* caption;
        QPointer<QLineEdit>& edit;
        QPointer<CImageRgnButton>& button;
        int editId;
        int buttonId;
        int top;
    } rows[] = {
        {"일반 데이터 데이터베이스 저장 위치 설정", m_dataEdit, m_dataBrowse, IDC_DATA_PATH, IDC_DATA_BROWSE, 40},
        {"파일 데이터 데이터베이스 저장 위치 설정", m_fileEdit, m_fileBrowse, IDC_FILE_PATH, IDC_FILE_BROWSE, 110},
    };
    for (auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.caption), this);
        label->setGeometry(12, row.top, 366, 20);
        row.edit = new QLineEdit(this);
        row.edit->setObjectName(QString::number(row.editId));
        row.edit->setReadOnly(true);
        row.edit->setGeometry(12, row.top + 24, 300, 22);
        row.button = new CImageRgnButton(this, row.buttonId);
        row.button->setObjectName(QString::number(row.buttonId));
        row.button->SetNotifyParent(TRUE);
        row.button->SetImage(kBrowseKind, GetColorIndex());
        row.button->move(322, row.top + 25);
    }
    m_dataChosen = PathInForce(FALSE);
    m_fileChosen = PathInForce(TRUE);
    SetPathFieldText(m_dataEdit, m_dataChosen);
    SetPathFieldText(m_fileEdit, m_fileChosen);
    return TRUE;
}

QString COstrivaneConfigDBLocation::PathInForce(BOOL isFileData)
{
    if (!theDoc)
        return QString();
    return isFileData ? theDoc->GetPaths().fileDataFilePath : theDoc->GetPaths().dataFilePath;
}

void COstrivaneConfigDBLocation::SetPathInForce(BOOL isFileData, const QString& path)
{
    const QString data = isFileData ? PathInForce(FALSE) : path;
    const QString file = isFileData ? path : PathInForce(TRUE);
    theDoc->SetFilePaths(data, file);
    if (theApp) {
        QString& appPath = isFileData ? theApp->m_strFileDatabasePath : theApp->m_strDatabasePath;
        QString& appDir = isFileData ? theApp->m_strFileDatabaseDir : theApp->m_strDatabaseDir;
        appPath = path;
        appDir = QFileInfo(path).absolutePath() + u'/';
    }
}

QString COstrivaneConfigDBLocation::CanonicalPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    if (info.exists()) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical;
    }
    const QFileInfo folder(info.absolutePath());
    const QString folderPath = folder.exists() ? folder.canonicalFilePath() : QDir::cleanPath(folder.absoluteFilePath());
    return QDir::cleanPath(folderPath + u'/' + info.fileName());
}

BOOL COstrivaneConfigDBLocation::IsDBFileValidityCheck(const QString& path, BOOL isFileData)
{
    CQDDatabase db;
    if (!db.OpenFile(path, QString::fromLatin1(CTrellaneDoc::kDatabasePassword), CQDDatabase::ReadOnlyUntrusted))
        return FALSE;
    BOOL valid = TRUE;
    if (isFileData) {
        valid = Probe(db, GetTableName(DT_PLOGFILE));
    } else {
        valid = DBLocationIsTable(db, QStringLiteral("UserInfo"));
        if (valid) {
            CQDRecordsetPtr rs = db.Select(QStringLiteral("Select Content From UserInfo Where VariableName = ?"),
                                           {QStringLiteral("DatabaseVersion")});
            valid = rs && !rs->IsEOF() && rs->GetValueAt(0).GetType() == CSqlValue::Text
                    && rs->GetValueAt(0).ToString().trimmed().toInt() != 0;
        }
        for (int dataType : kGeneralTables) {
            if (!valid)
                break;
            valid = Probe(db, GetTableName(dataType));
        }
    }
    db.Close();
    return valid;
}

bool COstrivaneConfigDBLocation::CopyAcrossFileSystems(const QString& from, const QString& to)
{
    const QFileInfo target(to);
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.'
                         + CreateGuidText(false) + QStringLiteral(".part");
    // CopyToNewFile creates the file exclusively (0600) and syncs it.
    if (!CopyToNewFile(from, temp)) {
        QFile::remove(temp);
        return false;
    }
    if (!RenameNoReplace(temp, to)) {
        QFile::remove(temp);
        return false;
    }
    if (!QFile::remove(from))
        theLog.LogW("COstrivaneConfigDBLocation::CopyAcrossFileSystems", __LINE__, 2,
                    QStringLiteral("source not removed [") + from + u']');
    return true;
}

bool COstrivaneConfigDBLocation::MoveDataFile(const QString& from, const QString& to)
{
    if (RenameNoReplace(from, to))
        return true;
    if (errno != EXDEV)
        return false;
    return CopyAcrossFileSystems(from, to);
}

void COstrivaneConfigDBLocation::OnBrowse(BOOL isFileData)
{
    QString& chosen = isFileData ? m_fileChosen : m_dataChosen;
    const QString& other = isFileData ? m_dataChosen : m_fileChosen;
    for (;;) {
        const QFileInfo current(chosen);
        const QString start = current.absolutePath() + u'/' + current.completeBaseName() + u'.' + QLatin1String(kSuffix);
        QString answer = CUserPrompt::Current().GetSaveFileName(
            QStringLiteral("데이터베이스의 파일 저장 위치를 설정합니다."), start, QLatin1String(kFilter),
            QLatin1String(kSuffix), false, this);
        if (answer.isEmpty())
            return;
        answer = QDir::cleanPath(QFileInfo(answer).absoluteFilePath());
        const QString canonical = CanonicalPath(answer);
        if (canonical == CanonicalPath(other)) {
            Ask(IDS_10581, CUserPrompt::LayoutOk, this);
            continue;
        }
        if (canonical == CanonicalPath(chosen))
            return;
        if (QFileInfo::exists(answer)) {
            if (!IsDBFileValidityCheck(answer, isFileData)) {
                Ask(IDS_10583, CUserPrompt::LayoutOk, this);
                return;
            }
            if (Ask(IDS_10582, CUserPrompt::LayoutOkCancel, this) != IDOK)
                return;
        }
        Ask(IDS_10584, CUserPrompt::LayoutOk, this);
        chosen = answer;
        SetPathFieldText(isFileData ? m_fileEdit : m_dataEdit, chosen);
        return;
    }
}

BOOL COstrivaneConfigDBLocation::ApplyOne(BOOL isFileData)
{
    const QString chosen = isFileData ? m_fileChosen : m_dataChosen;
    const QString inForce = PathInForce(isFileData);
    if (chosen.isEmpty() || CanonicalPath(chosen) == CanonicalPath(inForce))
        return TRUE;

    // The claim on the data folders moves with the file: a folder another
    // planner holds is refused before anything is closed or moved.
    CDataFolderLock& lock = CDataFolderLock::Process();
    const QStringList folders{theDoc->GetPaths().dataFolder, QFileInfo(theLog.GetPath()).absolutePath()};
    const QString other = PathInForce(!isFileData);
    if (const auto outcome = lock.Hold(folders, {other, inForce, chosen}); outcome != CDataFolderLock::Held) {
        if (outcome == CDataFolderLock::InUse)
            theLog.LogW("COstrivaneConfigDBLocation::SaveSettings", __LINE__, 2,
                        QStringLiteral("Data in use by another planner [") + chosen + u']');
        else
            theLog.LogW("COstrivaneConfigDBLocation::SaveSettings", __LINE__, 3,
                        QStringLiteral("Data claim not taken ") + lock.Problem());
        Ask(IDS_19030, CUserPrompt::LayoutOk, this);
        return FALSE;
    }

    theDoc->CloseDatabase();
    bool moved = false;
    bool ok = false;
    if (!QFileInfo::exists(chosen) && !QFileInfo(chosen).isSymLink()) {
        ok = MoveDataFile(inForce, chosen);
        moved = ok;
    } else {
        ok = IsDBFileValidityCheck(chosen, isFileData);
    }
    if (ok) {
        const QString name = isFileData ? QStringLiteral("FileDatabaseLocation") : QStringLiteral("DatabaseLocation");
        if (theDoc->SetRegString(name, chosen) != 0) {
            theLog.LogW("COstrivaneConfigDBLocation::SaveSettings", __LINE__, 3,
                        QStringLiteral("setting not stored [") + name + u']');
            ok = false;
            if (moved && !MoveDataFile(chosen, inForce)) {
                // The file could not go back: it is used where it is now, for
                // this run at least.
                theLog.LogW("COstrivaneConfigDBLocation::SaveSettings", __LINE__, 3,
                            QStringLiteral("file not moved back [") + chosen + u']');
                SetPathInForce(isFileData, chosen);
            }
        }
    }
    if (ok)
        SetPathInForce(isFileData, chosen);
    lock.Hold(folders, {other, PathInForce(isFileData)});
    // Open again, at the new path or at the one still in force.
    theDoc->InItDB(TRUE);
    if (!ok) {
        Ask(IDS_10583, CUserPrompt::LayoutOk, this);
        return FALSE;
    }
    if (!isFileData)
        SendMessage(GetMainWindow(), UM_REFRESH_VIEW);
    return TRUE;
}

BOOL COstrivaneConfigDBLocation::SaveSettings()
{
    if (!theDoc)
        return TRUE;
    return ApplyOne(TRUE) && ApplyOne(FALSE);
}

LRESULT COstrivaneConfigDBLocation::OnCommand(UINT id, UINT code)
{
    if (id == IDC_DATA_BROWSE || id == IDC_FILE_BROWSE) {
        OnBrowse(id == IDC_FILE_BROWSE);
        return 1;
    }
    return CConfigPage::OnCommand(id, code);
}

LRESULT COstrivaneConfigDBLocation::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_CONFIG_APPLY)
        return SaveSettings() ? 1 : 0;
    return CConfigPage::OnMessage(msg, wParam, lParam);
}

