/*
 * Dialog that picks categories and a backup file, checks both, then hands the restore to a worker.
 * OnInitDialog puts DefaultFolder into both the folder edit and the path edit. OnCommand sends the
 * browse button to OnBrowse, which replaces the path only when a file was chosen. OnOK refuses a
 * missing file, a file not ending in mbk or wbk, and an empty category mask. It then runs the
 * engine (CMergeDB::ImportBackup unless SetEngine replaced it) through RunWorker and closes with
 * EndWithOk.
 */
#include "exchange/ImportDataDlg.h"

#include <QFileInfo>
#include <QLineEdit>

#include "exchange/MergeDB.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"

namespace {

constexpr int kImportDataDlgWidth = 330;
constexpr int kImportDataDlgHeight = 220;

} // namespace

CImportDataDlg::CImportDataDlg(QWidget* parent)
    : CBackupDlgBase(parent, UM_IMPORT_FINISHED,
                     {"CImportDataDlg::OnImportFinished", 276, 280, IDS_10072, IDS_10070, IDS_19079})
{
    SetTitleId(IDS_10038);
    resize(kImportDataDlgWidth, kImportDataDlgHeight);
    BuildCategoryBoxes(15, 35, kImportDataDlgWidth - 30);

    BuildFileGroup(QStringLiteral("데이터 파일의 위치"), 120, IDC_IMPORT_BROWSE);
    BuildButtons(IDOK);
}

CImportDataDlg::~CImportDataDlg() = default;

BOOL CImportDataDlg::OnInitDialog()
{
    CBackupDlgBase::OnInitDialog();
    const QString folder = DefaultFolder();
    GetFolderEdit()->setText(folder);
    GetPathEdit()->setText(folder);
    return TRUE;
}

void CImportDataDlg::OnBrowse()
{
    const QString path = CUserPrompt::Current().GetOpenFileName(
        StringTableText(IDS_10038), GetPathEdit()->text(),
        QStringLiteral("Tolvaran Planner Backup Files (*.mbk *.wbk)"), this);
    if (!path.isEmpty())
        GetPathEdit()->setText(path);
}

void CImportDataDlg::OnOK()
{
    const QString path = GetPathEdit()->text().trimmed();
    // Only the last three characters are compared, ignoring case, so "backup.MBK" passes.
    const QString ending = path.right(3);
    if (!QFileInfo(path).isFile()
        || (ending.compare(QStringLiteral("mbk"), Qt::CaseInsensitive) != 0
            && ending.compare(QStringLiteral("wbk"), Qt::CaseInsensitive) != 0)) {
        Show(IDS_10074);
        return;
    }
    const int mask = GetMask();
    if (mask == 0) {
        Show(IDS_10210);
        return;
    }
    Engine engine = m_engine ? m_engine
                             : Engine([](CMergeDB& e, int m, const QString& p) { return e.ImportBackup(m, p); });
    // [=] copies engine, mask and path into the worker's call, so that call does not refer to this
    // function's locals.
    RunWorker([=](CMergeDB& e) { return engine(e, mask, path); });
    EndWithOk();
}

LRESULT CImportDataDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_IMPORT_BROWSE) {
        OnBrowse();
        return 1;
    }
    return CBackupDlgBase::OnCommand(id, code);
}
