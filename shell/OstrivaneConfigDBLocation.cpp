#include "shell/OstrivaneConfigDBLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>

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

bool COstrivaneConfigDBLocation::CopyAcrossFileSystems(const QString& from, const QString& to, bool removeSource)
{
    const QFileInfo target(to);
    const QString temp = target.absolutePath() + QStringLiteral("/.") + target.fileName() + u'.'
                         + CreateGuidText(false) + QStringLiteral(".part");
    // CopyToNewFile creates the file exclusively (0600) and syncs it.
    if (!CopyToNewFile(from, temp)) {
        QFile::remove(temp);
        return false;
    }
    // The copy goes into place, and the source goes, only while this
    // planner may still write both: another planner that took the source's
    // folder over meanwhile has its live data file there, which stays as
    // it is. The copy is then taken back, and the claim's loss is told.
    const auto refused = [](const QString& path) {
        return LastStepRefused(path, "COstrivaneConfigDBLocation::CopyAcrossFileSystems", QStringLiteral("Moved data file"));
    };
    if (refused(to) || refused(from) || !RenameNoReplace(temp, to)) {
        QFile::remove(temp);
        return false;
    }
    // A caller that stores the new place first removes the source itself,
    // once it is stored.
    if (!removeSource)
        return true;
    if (refused(from)) {
        QFile::remove(to);
        return false;
    }
    if (!QFile::remove(from))
        theLog.LogW("COstrivaneConfigDBLocation::CopyAcrossFileSystems", __LINE__, 2,
                    QStringLiteral("source not removed [") + from + u']');
    return true;
}

bool COstrivaneConfigDBLocation::MoveDataFile(const QString& from, const QString& to, bool* copied)
{
    if (copied)
        *copied = false;
    if (RenameNoReplace(from, to))
        return true;
    if (errno != EXDEV)
        return false;
    const bool done = CopyAcrossFileSystems(from, to, copied == nullptr);
    if (copied)
        *copied = done;
    return done;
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
        } else if (RefusedMoveTarget(PathInForce(isFileData), answer) != 0) {
            // A folder that cannot take the file is said at once, by its cause.
            return;
        }
        Ask(IDS_10584, CUserPrompt::LayoutOk, this);
        chosen = answer;
        SetPathFieldText(isFileData ? m_fileEdit : m_dataEdit, chosen);
        return;
    }
}

int COstrivaneConfigDBLocation::RefusedMoveTarget(const QString& source, const QString& target, qint64 alsoNeeded)
{
    QString reason;
    const int refused = CheckMoveTarget(source, target, alsoNeeded, &reason);
    if (refused != 0) {
        theLog.LogW("COstrivaneConfigDBLocation::SaveSettings", __LINE__, 3,
                    QStringLiteral("Data file cannot be moved [") + source + QStringLiteral("] Target [") + target
                        + QStringLiteral("] ErrorMsg [") + reason + u']');
        CUserPrompt::Current().ShowMessageDetail(refused, QFileInfo(target).absolutePath(), CUserPrompt::LayoutOk,
                                                 this);
    }
    return refused;
}

namespace {

// One data file to move or switch: its kind, where it is, where it goes.
struct DBLocationStep {
    BOOL isFileData = FALSE;
    QString from;
    QString to;
    bool move = false;
    bool moved = false;
    bool copied = false; // moved as a copy: the source stays until the end
    QString storedBefore;
    bool stored = false;
};

// The file system of a path; 0 when it cannot be read.
dev_t DeviceOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_dev : 0;
}

QString DBLocationValueName(BOOL isFileData)
{
    return isFileData ? QStringLiteral("FileDatabaseLocation") : QStringLiteral("DatabaseLocation");
}

} // namespace

int COstrivaneConfigDBLocation::CheckMoveTarget(const QString& source, const QString& target, qint64 alsoNeeded,
                                                QString* reason)
{
    const QString folder = QFileInfo(target).absolutePath();
    // A rename within one file system needs no room; a copy needs the file.
    const dev_t from = DeviceOf(source);
    const qint64 needed = (from == DeviceOf(folder) ? 0 : QFileInfo(source).size()) + alsoNeeded;
    switch (CheckFolderTakesFiles(folder, needed, reason)) {
    case FolderRefusal::Missing:
        return IDS_19044;
    case FolderRefusal::NotWritable:
        return IDS_19045;
    case FolderRefusal::NoRoom:
        return IDS_19046;
    case FolderRefusal::None:
        break;
    }
    return 0;
}

BOOL COstrivaneConfigDBLocation::SaveSettings()
{
    if (!theDoc)
        return TRUE;
    std::vector<DBLocationStep> steps;
    for (const BOOL isFileData : {TRUE, FALSE}) {
        const QString chosen = isFileData ? m_fileChosen : m_dataChosen;
        const QString inForce = PathInForce(isFileData);
        if (chosen.isEmpty() || CanonicalPath(chosen) == CanonicalPath(inForce))
            continue;
        DBLocationStep step;
        step.isFileData = isFileData;
        step.from = inForce;
        step.to = chosen;
        step.move = !QFileInfo::exists(chosen) && !QFileInfo(chosen).isSymLink();
        steps.push_back(step);
    }
    if (steps.empty())
        return TRUE;
    const char* const where = "COstrivaneConfigDBLocation::SaveSettings";

    // Both files are checked before either moves, so a refused one never
    // leaves the data split over two folders.
    for (const DBLocationStep& step : steps) {
        if (!step.move) {
            if (IsDBFileValidityCheck(step.to, step.isFileData))
                continue;
            theLog.LogW(where, __LINE__, 3, QStringLiteral("Not a data file [") + step.to + u']');
            Ask(IDS_10583, CUserPrompt::LayoutOk, this);
            return FALSE;
        }
        // Another file copied onto the same file system needs its room too.
        qint64 alsoNeeded = 0;
        const dev_t target = DeviceOf(QFileInfo(step.to).absolutePath());
        for (const DBLocationStep& other : steps) {
            if (&other != &step && other.move && DeviceOf(QFileInfo(other.to).absolutePath()) == target
                && DeviceOf(other.from) != target)
                alsoNeeded += QFileInfo(other.from).size();
        }
        if (RefusedMoveTarget(step.from, step.to, alsoNeeded) != 0)
            return FALSE;
    }

    // The claim on the data folders moves with the files: a folder another
    // planner holds is refused before anything is closed or moved.
    CDataFolderLock& lock = CDataFolderLock::Process();
    const auto folderOf = [](const QString& path) { return QFileInfo(path).absolutePath(); };
    const QStringList kept{theDoc->GetPaths().dataFolder, folderOf(theLog.GetPath())};
    QStringList claimed{PathInForce(FALSE), PathInForce(TRUE)};
    for (const DBLocationStep& step : steps)
        claimed << step.to;
    if (const auto outcome = lock.Hold(kept, claimed); outcome != CDataFolderLock::Held) {
        const QString computer = outcome == CDataFolderLock::InUse ? lock.HolderComputer() : QString();
        if (outcome == CDataFolderLock::InUse)
            theLog.LogW(where, __LINE__, 2,
                        QStringLiteral("Data in use by another planner [") + steps.front().to + u']'
                            + (computer.isEmpty() ? QString() : QStringLiteral(" Computer [") + computer + u']'));
        else
            theLog.LogW(where, __LINE__, 3, QStringLiteral("Data claim not taken ") + lock.Problem());
        if (computer.isEmpty())
            Ask(IDS_19030, CUserPrompt::LayoutOk, this);
        else
            CUserPrompt::Current().ShowMessageDetail(IDS_19040, computer, CUserPrompt::LayoutOk, this);
        return FALSE;
    }

    theDoc->CloseDatabase();
    bool ok = true;
    for (DBLocationStep& step : steps) {
        if (step.move) {
            step.moved = MoveDataFile(step.from, step.to, &step.copied);
            if (!step.moved)
                theLog.LogW(where, __LINE__, 3,
                            QStringLiteral("Data file not moved [") + step.from + QStringLiteral("] Target [")
                                + step.to + QStringLiteral("] ErrorMsg [") + QString::fromLocal8Bit(strerror(errno))
                                + u']');
            ok = step.moved;
        } else {
            ok = IsDBFileValidityCheck(step.to, step.isFileData);
            if (!ok)
                theLog.LogW(where, __LINE__, 3, QStringLiteral("Not a data file [") + step.to + u']');
        }
        if (!ok)
            break;
    }
    bool notStored = false;
    for (DBLocationStep& step : steps) {
        if (!ok)
            break;
        const QString name = DBLocationValueName(step.isFileData);
        theDoc->GetRegString(name, step.storedBefore);
        step.stored = theDoc->SetRegString(name, step.to) == 0;
        if (!step.stored) {
            theLog.LogW(where, __LINE__, 3, QStringLiteral("setting not stored [") + name + u']');
            ok = false;
            notStored = true;
        }
    }
    if (!ok) {
        // Everything goes back to where it was, the last step first.
        for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
            if (step->stored && theDoc->SetRegString(DBLocationValueName(step->isFileData), step->storedBefore) != 0)
                theLog.LogW(where, __LINE__, 3,
                            QStringLiteral("setting not restored [") + DBLocationValueName(step->isFileData) + u']');
            if (step->copied) {
                // The source was never removed: only the copy goes.
                if (!QFile::remove(step->to))
                    theLog.LogW(where, __LINE__, 3, QStringLiteral("copy not removed [") + step->to + u']');
            } else if (step->moved && !MoveDataFile(step->to, step->from)) {
                // The file could not go back: it is used where it is now, for
                // this run at least.
                theLog.LogW(where, __LINE__, 3, QStringLiteral("file not moved back [") + step->to + u']');
                SetPathInForce(step->isFileData, step->to);
            }
        }
    } else {
        // The new places are stored: only now may an old file go.
        for (const DBLocationStep& step : steps) {
            SetPathInForce(step.isFileData, step.to);
            // Another planner that took the old folder over meanwhile has
            // its live data file there, which stays as it is.
            if (step.copied && !LastStepRefused(step.from, where, QStringLiteral("Removal of the moved data file"))
                && !QFile::remove(step.from))
                theLog.LogW(where, __LINE__, 2, QStringLiteral("source not removed [") + step.from + u']');
        }
    }
    lock.Hold(kept, {PathInForce(FALSE), PathInForce(TRUE)});
    // Open again, at the new paths or at those still in force.
    theDoc->InItDB(TRUE);
    // The open may have put another file in a data file's place (one
    // recovered from its backup, say): the claim follows it, as at the start.
    if (const auto outcome = lock.Hold(kept, {PathInForce(FALSE), PathInForce(TRUE)}); outcome != CDataFolderLock::Held)
        theLog.LogW(where, __LINE__, 3, QStringLiteral("Data claim not taken again ") + lock.Problem());
    if (!ok) {
        // A place that could not be stored is told by the settings' own
        // message, with its cause; the files are back where they were.
        if (!notStored)
            Ask(IDS_10583, CUserPrompt::LayoutOk, this);
        return FALSE;
    }
    if (std::any_of(steps.begin(), steps.end(), [](const DBLocationStep& step) { return !step.isFileData; }))
        SendMessage(GetMainWindow(), UM_REFRESH_VIEW);
    return TRUE;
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

