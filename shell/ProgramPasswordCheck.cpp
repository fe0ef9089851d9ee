/*
 * Asks for the program password stored in the UserInfo table of a data file, and offers recovery
 * by a secret answer or a full reset of the data. Start picks the file, opens it on the dialog's
 * own connection (m_db) and decides whether asking is needed; DoModal then runs the dialog. OK,
 * the find button and the messages sent back from the find dialog all end in EndPrompt, which
 * fixes m_result once. Wrong passwords and wrong recovery answers count against the same
 * m_failures limit. The reset of all data copies the data files into a backup folder before it
 * empties any table inside transactions.
 */
#include "shell/ProgramPasswordCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <memory>

#include "common/LogWriter.h"
#include "common/PasswordHash.h"
#include "common/SystemUtil.h"
#include "data/DataBackup.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "platform/DataFolderLock.h"
#include "platform/Ids.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "shell/FindPasswordDlg.h"
#include "shell/OstrivaneConfigDBLocation.h"
#include "shell/TrellaneApp.h"
#include "platform/gui/WindowUtil.h"
#include "ui/ImageRgnButton.h"

namespace {

// VariableName keys of the UserInfo rows used here; WipeDataFile deletes all four rows, so no
// password or recovery data survives a reset.
const char* const kPasswordRow = "ProgramPassword";
const char* const kQuestionRow = "ProgramPasswordFindQuestion";
const char* const kAnswerRow = "ProgramPasswordFindAnswer";
const char* const kEmailRow = "ProgramPasswordFindEmail";

// Emptied by the reset of all data, in this order. UserInfo and the
// calendar list stay.
const char* const kResetTables[] = {
    "Primarytask", "Schedule", "Mission", "Plog", "PlogGroup", "MainTask", "Goal",
    "GoalMiddleStep", "WeeklyVellicor", "WLLink", "WLRole", "WLGoal", "AddressBook",
    "AddressGroup", "Mask", "PlogFile", "GoogleInfo", "GoogleSchedule", "GoogleAlarm",
};

// Fixed GUIDKey values of the default groups that WipeDataFile writes back after emptying the
// group tables; kGroupKeyOther goes into both PlogGroup and AddressGroup.
const char* const kGroupKeyOther = "EECBA2FB-2DAE-4ADD-A170-3C7DA967702A";
const char* const kGroupKeyFriends = "EECBA2FB-2DAE-4ADD-A170-3C7DA967702B";
const char* const kGroupKeyFamily = "EECBA2FB-2DAE-4ADD-A170-3C7DA967702C";

// Shared by every prompt in the process; only hashes written from now on use it, while stored
// hashes are checked by VerifyPassword.
int g_hashIterations = passwordhash::kDefaultIterations;

// Every file on this connection, including the backup and the file-data file, is opened with this
// same password.
QString DatabasePassword()
{
    return QString::fromLatin1(CTrellaneDoc::kDatabasePassword);
}

// The name is matched without regard to case; a failed query counts as "no such table", so the
// wipe steps skip that table instead of failing.
bool IsTable(CQDDatabase& db, const QString& name)
{
    CQDRecordsetPtr rs = db.Select(
        QStringLiteral("Select count(*) as n From sqlite_schema Where type = 'table' And name = ? COLLATE NOCASE"),
        {name});
    return rs && !rs->IsEOF() && rs->GetInt("n") > 0;
}

// A checked copy of an open data file under the first free name of base +
// ext in folder (name, name(2), ...), never replacing a copy made before.
bool CopyToFreeName(CQDDatabase& source, const QString& folder, const QString& fileName)
{
    // MakeUniqueFilePath changes target in place to the first free name, so an earlier backup is
    // never overwritten; only CopyResult::Written counts as success.
    QString target = folder + fileName;
    MakeUniqueFilePath(target, folder);
    if (WriteCheckedCopy(source, CopyTempPath(target), target, false, "CProgramPasswordCheck::OnInitDatabase")
        != CopyResult::Written) {
        theLog.LogW("CProgramPasswordCheck::OnInitDatabase", __LINE__, 3,
                    QStringLiteral("backup copy failed [") + target + u']');
        return false;
    }
    return true;
}

} // namespace

// Fixed 300 by 130 layout; the buttons get their places in OnInitDialog, once the find button's
// visibility is known.
CProgramPasswordCheck::CProgramPasswordCheck(QWidget* parent)
    : CQDDialog(parent)
{
    SetTitleId(10026);
    setFixedSize(300, 130);
    auto* label = new QLabel(QStringLiteral("비밀번호"), this);
    label->setGeometry(20, 45, 60, 20);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(IDC_PASSWORD));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(20);
    m_edit->setGeometry(85, 45, 190, 20);
    m_okButton = new CImageRgnButton(this, IDOK);
    m_okButton->SetImage(5, 0);
    m_cancelButton = new CImageRgnButton(this, IDCANCEL);
    m_cancelButton->SetImage(6, 0);
    m_findButton = new CImageRgnButton(this, IDC_FIND);
    m_findButton->SetImage(25, 0);
}

CProgramPasswordCheck::~CProgramPasswordCheck()
{
    // The connection belongs to the dialog and is closed with it, which also ends any read-only
    // hold on another file.
    m_db.Close();
}

void CProgramPasswordCheck::SetDatabasePath(const QString& path)
{
    m_path = path;
}

void CProgramPasswordCheck::SetShowFindButton(BOOL show)
{
    m_showFind = show;
}

void CProgramPasswordCheck::SetApplicationPaths(const CDocPaths& paths)
{
    m_appPaths = paths;
    m_appPathsSet = true;
}

void CProgramPasswordCheck::SetHashIterations(int iterations)
{
    // Zero or a negative count falls back to the default instead of being stored.
    g_hashIterations = iterations > 0 ? iterations : passwordhash::kDefaultIterations;
}

int CProgramPasswordCheck::HashIterations()
{
    return g_hashIterations;
}

bool CProgramPasswordCheck::OpenReadable(const QString& path)
{
    // The program's own file (no m_path) opens read-write, so a clear value can be rehashed in
    // place; another file opens ReadOnlyUntrusted until EnsureWritable.
    m_db.Close();
    const CQDDatabase::OpenMode mode = m_path.isEmpty() ? CQDDatabase::ReadWrite : CQDDatabase::ReadOnlyUntrusted;
    // The planner's own file: a write (the stored password's new form)
    // waits for the check of the file that runs beside the start.
    m_db.SetWriteCheck(m_path.isEmpty() && theDoc ? theDoc->PendingWriteCheck() : nullptr);
    if (!m_db.OpenFile(path, DatabasePassword(), mode))
        return false;
    // "Readable" means the UserInfo query ran, not that a password row exists; a file without that
    // table fails and is closed, so later reads return empty text.
    bool ok = false;
    ReadUserInfo(QLatin1String(kPasswordRow), &ok);
    if (!ok)
        m_db.Close();
    return ok;
}

BOOL CProgramPasswordCheck::Start()
{
    // Set before any early return: every FALSE from Start leaves result 1, so the caller goes on
    // as if the password had been accepted.
    m_result = 1;
    QString dataPath;
    if (!m_path.isEmpty()) {
        dataPath = m_path;
        m_dataFolder = WithSlash(QFileInfo(m_path).absolutePath());
    } else {
        // Priority: paths set with SetApplicationPaths, then the application's when its database
        // path is non-empty, then the document's, then the defaults.
        CDocPaths paths = m_appPathsSet ? m_appPaths : CDocPaths();
        if (!m_appPathsSet && theApp && !theApp->m_strDatabasePath.isEmpty()) {
            paths.dataFolder = theApp->m_strDataDir;
            paths.dataFilePath = theApp->m_strDatabasePath;
            paths.fileDataFilePath = theApp->m_strFileDatabasePath;
        } else if (!m_appPathsSet) {
            paths = theDoc ? theDoc->GetPaths() : CDocPaths::Default();
        }
        // The planner's own files are those it holds, wherever they are
        // now (its data folder renamed aside while it ran, say, and another
        // planner's copy at the path).
        const CDataFolderLock& claim = CDataFolderLock::Process();
        dataPath = claim.PlaceOf(paths.dataFilePath);
        m_fileDataPath = claim.PlaceOf(paths.fileDataFilePath);
        m_dataFolder = WithSlash(claim.PlaceOf(paths.dataFolder));
    }
    // A missing folder or file means nothing to protect: FALSE with result 1.
    if (!QFileInfo(m_dataFolder).isDir() || !QFileInfo(dataPath).isFile())
        return FALSE;

    m_checkedPath = dataPath;
    if (!OpenReadable(dataPath)) {
        // Recovery would put the backup copy in the data file's place, so
        // the password stored there is the one that protects the data.
        // Another file has no backup of ours.
        const QString backup = m_dataFolder + QStringLiteral("KVEBack.bvdb");
        theLog.LogW("CProgramPasswordCheck::Start", __LINE__, 2,
                    QStringLiteral("data file not readable [") + dataPath + u']');
        // The backup is tried only for the program's own file, and only when it exists and opens
        // readably; otherwise the user is let in unasked.
        if (!m_path.isEmpty() || !QFileInfo(backup).isFile() || !OpenReadable(backup))
            return FALSE;
        m_checkedPath = backup;
    }
    // A readable file without a stored password also lets the user in with result 1; only past
    // this point is the result 0 until EndPrompt sets it.
    if (!HasStoredPassword())
        return FALSE;
    m_result = 0;
    return TRUE;
}

int CProgramPasswordCheck::DoModal()
{
    if (!Start())
        return m_result;
    // exec's own return value is not used; the result is whatever EndPrompt stored, or 0 when the
    // dialog closes without reaching it.
    exec();
    return m_result;
}

BOOL CProgramPasswordCheck::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    // 취소, 암호 찾기 and 확인 from the right, each as wide as its label.
    m_findButton->setVisible(m_showFind);
    // The three buttons are laid out from the right edge inward in the order cancel, find, OK.
    CImageRgnButton::PlaceRowFromRight({m_cancelButton, m_findButton, m_okButton}, width() - 10, height() - 30, 50,
                                       20, 10);
    m_edit->setFocus();
    return TRUE;
}

QString CProgramPasswordCheck::ReadUserInfo(const QString& name, bool* ok)
{
    // ok only tells whether the query ran; a missing row or non-text content gives an empty
    // string, the same as a blank value.
    CQDRecordsetPtr rs = m_db.IsOpen()
        ? m_db.Select(QStringLiteral("Select Content From UserInfo Where VariableName=?"), {name})
        : CQDRecordsetPtr();
    if (ok)
        *ok = rs != nullptr;
    if (!rs || rs->IsEOF())
        return QString();
    const CSqlValue value = rs->GetValue("Content");
    return value.GetType() == CSqlValue::Text ? value.TextValue() : QString();
}

bool CProgramPasswordCheck::WriteUserInfo(const QString& name, const QString& content)
{
    // Update first and insert only when no row matched, so each name keeps a single row; on any
    // failure the transaction leaves scope uncommitted.
    CQDTransaction transaction(m_db);
    if (!transaction.IsActive())
        return false;
    if (!m_db.QueryExecute(QStringLiteral("Update UserInfo Set Content=? Where VariableName=?"), {content, name}))
        return false;
    if (m_db.GetRecordsAffected() == 0
        && !m_db.QueryExecute(QStringLiteral("Insert Into UserInfo Values (?, ?)"), {name, content}))
        return false;
    return transaction.Commit();
}

bool CProgramPasswordCheck::EnsureWritable()
{
    // The program's own file is already open read-write and is used as it is.
    if (m_db.IsOpen() && m_db.GetOpenMode() == CQDDatabase::ReadWrite)
        return true;
    m_db.Close();
    if (!COstrivaneConfigDBLocation::IsDBFileValidityCheck(m_checkedPath, FALSE)) {
        theLog.LogW("CProgramPasswordCheck::EnsureWritable", __LINE__, 2,
                    QStringLiteral("not a data file, left unchanged [") + m_checkedPath + u']');
        // After a failed check the file is opened read-only again, so the prompt can still read
        // it; the caller gets false and writes nothing.
        m_db.OpenFile(m_checkedPath, DatabasePassword(), CQDDatabase::ReadOnlyUntrusted);
        return false;
    }
    return m_db.OpenFile(m_checkedPath, DatabasePassword(), CQDDatabase::ReadWrite);
}

BOOL CProgramPasswordCheck::HasStoredPassword()
{
    // A value made only of spaces counts as no password, so Start does not show the prompt for it.
    return !ReadUserInfo(QLatin1String(kPasswordRow)).trimmed().isEmpty();
}

void CProgramPasswordCheck::StoreHashedAgain(const QString& name, const QString& text, const QString& stored)
{
    // Only the program's own file is brought to the hashed form; another
    // file is checked, never changed, here.
    if (IsPasswordHash(stored) || !m_path.isEmpty())
        return;
    // An empty hash means hashing failed; this is only logged, and the password check itself still
    // succeeds.
    const QString hashed = HashPassword(text, g_hashIterations);
    if (hashed.isEmpty() || !WriteUserInfo(name, hashed))
        theLog.LogW("CProgramPasswordCheck::StoreHashedAgain", __LINE__, 2,
                    QStringLiteral("clear value not stored hashed [") + name + u']');
}

BOOL CProgramPasswordCheck::CheckPassword(const QString& text)
{
    const QString stored = ReadUserInfo(QLatin1String(kPasswordRow));
    // An empty stored value never matches, even when the typed text is empty too.
    if (stored.isEmpty() || !VerifyPassword(text, stored))
        return FALSE;
    StoreHashedAgain(QLatin1String(kPasswordRow), text, stored);
    return TRUE;
}

void CProgramPasswordCheck::EndPrompt(int result)
{
    // Only the first call counts; it also closes an open find dialog so that the exec in
    // OnFindPassword returns. Result 1 or 2 ends the dialog as IDOK, 0 as IDCANCEL.
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
    if (m_find)
        m_find->done(IDCANCEL);
    QDialog::done(result != 0 ? IDOK : IDCANCEL);
}

void CProgramPasswordCheck::OnOK()
{
    if (m_ended)
        return;
    // On success the dialog position is saved and the result is 1. Each wrong password shows
    // message 10279, and the fourth failure (kMaxAttempts) ends the prompt with 0.
    if (CheckPassword(m_edit->text())) {
        SavePlacement();
        EndPrompt(1);
        return;
    }
    CUserPrompt::Current().ShowMessage(10279, CUserPrompt::LayoutOk, this);
    ++m_failures;
    if (m_failures >= kMaxAttempts)
        EndPrompt(0);
}

void CProgramPasswordCheck::OnCancel()
{
    EndPrompt(0);
}

LRESULT CProgramPasswordCheck::OnCommand(UINT id, UINT code)
{
    if (m_ended)
        return 0;
    if (id == IDC_FIND) {
        OnFindPassword();
        return 1;
    }
    return CQDDialog::OnCommand(id, code);
}

LRESULT CProgramPasswordCheck::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A prompt that has ended takes no more answers from anyone.
    if (m_ended)
        return 0;
    switch (msg) {
    case UM_CHECK_FIND_ANSWER:
        // wParam carries a pointer to the answer text; a zero wParam is answered with 0 and does
        // not count as a failure.
        return wParam ? CheckFindAnswer(*reinterpret_cast<const QString*>(wParam)) : 0;
    case UM_RESET_PASSWORD:
        ResetPassword();
        return 1;
    case UM_RESET_ALL_DATA:
        return OnInitDatabase();
    default:
        return CQDDialog::OnMessage(msg, wParam, lParam);
    }
}

void CProgramPasswordCheck::OnFindPassword()
{
    // Only one find dialog at a time; m_find is a QPointer, so it becomes null again once the
    // dialog is deleted.
    if (m_find)
        return;
    const QString question = ReadUserInfo(QLatin1String(kQuestionRow));
    const QString email = ReadUserInfo(QLatin1String(kEmailRow));
    auto* find = new CFindPasswordDlg(this);
    m_find = find;
    find->SetQuestionAndEmail(question, email);
    find->exec();
    delete find;
}

LRESULT CProgramPasswordCheck::CheckFindAnswer(const QString& answer)
{
    const QString stored = ReadUserInfo(QLatin1String(kAnswerRow));
    // A right answer is rehashed if it was stored clear, then clears the password (result 2). A
    // wrong one counts like a wrong password, so failures from both paths add up toward the limit.
    if (!stored.isEmpty() && VerifyPassword(answer, stored)) {
        StoreHashedAgain(QLatin1String(kAnswerRow), answer, stored);
        return ResetPassword() ? 1 : 0;
    }
    ++m_failures;
    if (m_failures < kMaxAttempts) {
        CUserPrompt::Current().ShowMessage(10301, CUserPrompt::LayoutOk, this);
    } else {
        CUserPrompt::Current().ShowMessage(10300, CUserPrompt::LayoutOk, this);
        EndPrompt(0);
    }
    return 0;
}

BOOL CProgramPasswordCheck::ResetPassword()
{
    // The row is kept with empty content, which HasStoredPassword later treats as no password. If
    // this fails, message 10264 is shown and the prompt stays open.
    if (!EnsureWritable() || !WriteUserInfo(QLatin1String(kPasswordRow), QString())) {
        theLog.Log("CProgramPasswordCheck::ResetPassword", __LINE__, 3, "Program password not cleared");
        CUserPrompt::Current().ShowMessage(10264, CUserPrompt::LayoutOk, this);
        return FALSE;
    }
    CUserPrompt::Current().ShowMessage(10302, CUserPrompt::LayoutOk, this);
    EndPrompt(2);
    return TRUE;
}

bool CProgramPasswordCheck::WipeDataFile(CQDDatabase& db)
{
    // Tables are emptied in the order of kResetTables, and tables the file lacks are skipped. The
    // first failed delete returns false, leaving the rollback to the caller's transaction.
    for (const char* table : kResetTables) {
        const QString name = QLatin1String(table);
        if (!IsTable(db, name))
            continue;
        if (!db.QueryExecute(QStringLiteral("delete from ") + name))
            return false;
    }
    // String 10222 names the "other" group in both tables; the names come from the string table at
    // the time of the reset.
    const QString other = StringTableText(10222);
    struct Group {
        const char* table;
        const char* key;
        QString name;
    } const groups[] = {
        {"PlogGroup", kGroupKeyOther, other},
        {"AddressGroup", kGroupKeyOther, other},
        {"AddressGroup", kGroupKeyFriends, StringTableText(10224)},
        {"AddressGroup", kGroupKeyFamily, StringTableText(10223)},
    };
    for (const Group& group : groups) {
        const QString table = QLatin1String(group.table);
        if (!IsTable(db, table))
            continue;
        if (!db.QueryExecute(QStringLiteral("Insert Into ") + table
                                 + QStringLiteral(" (GUIDKey, Content, IsDelete) Values (?, ?, 0)"),
                             {QString::fromLatin1(group.key), group.name}))
            return false;
    }
    if (!IsTable(db, QStringLiteral("UserInfo")))
        return true;
    return db.QueryExecute(QStringLiteral("Delete From UserInfo Where VariableName In (?, ?, ?, ?)"),
                           {kPasswordRow, kQuestionRow,
                            kAnswerRow, kEmailRow});
}

bool CProgramPasswordCheck::WipeFileDataFile(CQDDatabase& db)
{
    // A file without the PlogFile table has nothing to empty, and that counts as success.
    if (!IsTable(db, QStringLiteral("PlogFile")))
        return true;
    return db.QueryExecute(QStringLiteral("delete from PlogFile"));
}

LRESULT CProgramPasswordCheck::OnInitDatabase()
{
    // Every path returns 1 (the message was handled); the caller learns of a reset only through
    // EndPrompt's result 2. Anything but OK leaves the data untouched.
    if (CUserPrompt::Current().ShowMessage(10303, CUserPrompt::LayoutOkCancel, this) != IDOK)
        return 1;
    theLog.Log("CProgramPasswordCheck::OnInitDatabase", __LINE__, 1, "Reset of all data");
    if (!EnsureWritable())
        return 1;

    QString appData = CTrellaneApp::AppDataLocation();
    if (appData.isEmpty())
        return 1;
    // Backups go to KVE/ under the application data folder, with rights for the owner only.
    const QString backupFolder = WithSlash(appData) + QStringLiteral("KVE/");
    QDir().mkpath(backupFolder);
    QFile::setPermissions(backupFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Both files are saved before either is touched; a failed copy leaves
    // everything as it was.
    const bool withFileData = m_path.isEmpty() && QFileInfo(m_fileDataPath).isFile();
    CQDDatabase fileDb;
    if (withFileData && !fileDb.OpenFile(m_fileDataPath, DatabasePassword(), CQDDatabase::ReadWrite)) {
        theLog.Log("CProgramPasswordCheck::OnInitDatabase", __LINE__, 3, "File data not opened; nothing reset");
        return 1;
    }
    // Both copies are made before any transaction begins, so a failed copy returns with nothing
    // deleted.
    if (!CopyToFreeName(m_db, backupFolder, QStringLiteral("KVEBack.bvdb")))
        return 1;
    if (withFileData && !CopyToFreeName(fileDb, backupFolder, QStringLiteral("KVEFBack.bvdb")))
        return 1;
    bool ok = true;
    {
        // Both transactions are open before anything is deleted; if a wipe fails, both objects
        // leave this block uncommitted.
        CQDTransaction dataTx(m_db);
        std::unique_ptr<CQDTransaction> fileTx;
        if (withFileData)
            fileTx = std::make_unique<CQDTransaction>(fileDb);
        ok = dataTx.IsActive() && (!fileTx || fileTx->IsActive()) && WipeDataFile(m_db)
            && (!fileTx || WipeFileDataFile(fileDb));
        if (ok) {
            // The file-data file is committed only when the general one was.
            ok = dataTx.Commit() && (!fileTx || fileTx->Commit());
        }
    }
    // Closed only after the block, so both transactions have ended before the connection goes.
    fileDb.Close();
    if (!ok) {
        theLog.Log("CProgramPasswordCheck::OnInitDatabase", __LINE__, 3, "Reset of all data failed; rolled back");
        return 1;
    }
    CUserPrompt::Current().ShowMessage(10304, CUserPrompt::LayoutOk, this);
    EndPrompt(2);
    return 1;
}

BOOL CheckProgramPasswordPrompt(const QString& databasePath, BOOL showFindButton)
{
    // The prompt is parented to the main window; an empty path means the program's own files, and
    // both result 1 and result 2 give TRUE.
    CProgramPasswordCheck prompt(GetMainWindow());
    if (!databasePath.isEmpty())
        prompt.SetDatabasePath(databasePath);
    prompt.SetShowFindButton(showFindButton);
    return prompt.DoModal() != 0 ? TRUE : FALSE;
}
