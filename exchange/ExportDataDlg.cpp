/*
 * Dialog that gathers an export's categories, date range and target file, then runs
 * CMergeDB::Export on a worker through CBackupDlgBase. m_start and m_end hold the range; they
 * change only through SetDates or the pickers' handler, which refuses any change that would put
 * the start after the end. In list (Excel) mode the dialog only validates and ends with OK, and
 * the caller reads the mask and days afterwards. A failed backup keeps the dialog open, and
 * OnFinished tells the user whether the folder is missing, unwritable or short of space.
 */
#include "exchange/ExportDataDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStorageInfo>

#include <cmath>

#include <unistd.h>

#include "common/LogWriter.h"
#include "data/DocPaths.h"
#include "data/TrellaneDoc.h"
#include "exchange/MergeDB.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 300;

int DaysInMonth(int year, int month)
{
    return QDate(year, month, 1).daysInMonth();
}

// The same day of another month (clamped to its length).
COleDateTime AddMonths(const COleDateTime& date, int months)
{
    // The month is brought back into 1 to 12, carrying whole years. For example, 31 March minus
    // one month gives month 2, and the day becomes min(31, 28) = 28, or 29 in a leap year.
    int year = date.GetYear();
    int month = date.GetMonth() + months;
    while (month < 1) {
        month += 12;
        --year;
    }
    while (month > 12) {
        month -= 12;
        ++year;
    }
    return COleDateTime(year, month, std::min(date.GetDay(), DaysInMonth(year, month)), 0, 0, 0);
}

} // namespace

CExportDataDlg::CExportDataDlg(QWidget* parent)
    : CBackupDlgBase(parent, UM_EXPORT_FINISHED,
                     {"CExportDataDlg::OnExportFinished", 498, 502, IDS_10073, IDS_10071})
{
    SetTitleId(IDS_10037);
    resize(kWidth, kHeight);
    BuildCategoryBoxes(15, 35, kWidth - 30);

    auto* period = new QLabel(QStringLiteral("저장 기간"), this);
    period->setGeometry(15, 120, 100, 16);
    m_allDates = new QCheckBox(QStringLiteral("전체"), this);
    m_allDates->setObjectName(QStringLiteral("allDates"));
    m_allDates->setGeometry(25, 140, 60, 20);
    auto* startLabel = new QLabel(QStringLiteral("시작일"), this);
    startLabel->setGeometry(25, 165, 50, 20);
    m_startPicker = new CQDDateTimeCtrl(this);
    m_startPicker->setObjectName(QStringLiteral("startDate"));
    m_startPicker->setGeometry(75, 165, 100, 20);
    auto* endLabel = new QLabel(QStringLiteral("종료일"), this);
    endLabel->setGeometry(185, 165, 50, 20);
    m_endPicker = new CQDDateTimeCtrl(this);
    m_endPicker->setObjectName(QStringLiteral("endDate"));
    m_endPicker->setGeometry(225, 165, 90, 20);
    for (CQDDateTimeCtrl* picker : {m_startPicker, m_endPicker}) {
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setDateTimeRange(CQDDateTimeCtrl::ToQDateTime(COleDateTime(1900, 12, 1, 23, 59, 59)),
                                 CQDDateTimeCtrl::ToQDateTime(COleDateTime(2440, 12, 1, 23, 59, 59)));
    }

    BuildFileGroup(QStringLiteral("저장 위치"), 195, IDC_EXPORT_BROWSE);
    BuildButtons(IDC_EXPORT_SAVE);

    // Ticking "전체" only disables the pickers. m_start and m_end stay as they are, and GetFirstDay
    // and GetLastDay then return 0.
    connect(m_allDates, &QCheckBox::toggled, this, [this](bool all) {
        m_startPicker->setEnabled(!all);
        m_endPicker->setEnabled(!all);
    });
    connect(m_startPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { OnDateChanged(true); });
    connect(m_endPicker, &QDateTimeEdit::dateTimeChanged, this, [this] { OnDateChanged(false); });
}

CExportDataDlg::~CExportDataDlg() = default;

QString CExportDataDlg::DefaultFileName(const COleDateTime& today, const QString& extension)
{
    // The name has the form QDExpt_YYYYMMDD.<extension>, zero-padded, built from the given day.
    return QString::asprintf("QDExpt_%04d%02d%02d.", today.GetYear(), today.GetMonth(), today.GetDay()) + extension;
}

QString CExportDataDlg::Extension() const
{
    return m_excel ? QStringLiteral("xls") : QStringLiteral("mbk");
}

void CExportDataDlg::SetExcelMode()
{
    m_excel = 1;
    SetTitleId(IDS_10143);
}

BOOL CExportDataDlg::OnInitDialog()
{
    // The base runs first; it places the buttons.
    CBackupDlgBase::OnInitDialog();
    const COleDateTime now = CClock::Current().Now();
    const COleDateTime today(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    // Start is the same day one month back, and end is the last day of the next month. From the
    // 15th of May this gives the 15th of April and the 30th of June.
    m_start = AddMonths(today, -1);
    const COleDateTime next = AddMonths(COleDateTime(today.GetYear(), today.GetMonth(), 1, 0, 0, 0), 1);
    m_end = COleDateTime(next.GetYear(), next.GetMonth(), DaysInMonth(next.GetYear(), next.GetMonth()), 0, 0, 0);
    // SetDates blocks the pickers' signals. Otherwise setting the new start against the old end
    // could be refused by OnDateChanged halfway through.
    SetDates(m_start, m_end);

    const QString folder = DefaultFolder();
    GetFolderEdit()->setText(folder);
    GetPathEdit()->setText(folder + u'/' + DefaultFileName(today, Extension()));
    return TRUE;
}

void CExportDataDlg::OnDateChanged(bool start)
{
    const COleDateTime value = (start ? m_startPicker : m_endPicker)->GetTime();
    const COleDateTime other = start ? m_end : m_start;
    // An equal start and end are allowed. Putting the old value back fires the handler again, and
    // it then accepts that value unchanged.
    if (start ? value.m_dt > other.m_dt : value.m_dt < other.m_dt) {
        // A change that would put the start after the end is undone.
        (start ? m_startPicker : m_endPicker)->SetTime(start ? m_start : m_end);
        return;
    }
    (start ? m_start : m_end) = value;
}

void CExportDataDlg::SetDates(const COleDateTime& start, const COleDateTime& end)
{
    m_start = start;
    m_end = end;
    const QSignalBlocker blockStart(m_startPicker);
    const QSignalBlocker blockEnd(m_endPicker);
    m_startPicker->SetTime(start);
    m_endPicker->SetTime(end);
}

bool CExportDataDlg::IsAllDates() const
{
    return m_allDates->isChecked();
}

int CExportDataDlg::GetFirstDay() const
{
    // m_dt counts days as a double, so its floor is the day number with the time of day dropped.
    // The result is 0 when all dates are chosen.
    return IsAllDates() ? 0 : int(std::floor(m_start.m_dt));
}

int CExportDataDlg::GetLastDay() const
{
    return IsAllDates() ? 0 : int(std::floor(m_end.m_dt));
}

void CExportDataDlg::OnBrowse()
{
    const QString extension = Extension();
    // For a backup the filter reads "mbk Files (*.mbk)".
    const QString filter = extension + QStringLiteral(" Files (*.") + extension + u')';
    const QString path = CUserPrompt::Current().GetSaveFileName(StringTableText(IDS_10037), GetPathEdit()->text(),
                                                                 filter, extension, true, this);
    if (path.isEmpty())
        return;
    GetPathEdit()->setText(path);
    // A path with no '/' makes lastIndexOf return -1, and left(-1) then returns the whole path.
    GetFolderEdit()->setText(path.left(path.lastIndexOf(u'/')));
}

void CExportDataDlg::OnSave()
{
    // Checks run in this order: empty path, reversed range, no category, then (for a backup only)
    // the folder. The first one that fails shows its message and stops.
    const QString path = GetPathEdit()->text().trimmed();
    if (path.isEmpty()) {
        Show(IDS_10076);
        return;
    }
    if (!IsAllDates() && m_start.m_dt > m_end.m_dt) {
        Show(IDS_10088);
        return;
    }
    const int mask = GetMask();
    if (mask == 0) {
        Show(IDS_10210);
        return;
    }
    if (!m_excel) {
        // Said before any work; the user picks another folder in the dialog.
        if (const int problem = FolderProblem(path, false)) {
            Show(problem);
            return;
        }
    }
    if (m_excel) {
        // The list export reads the categories and the range afterwards.
        EndWithOk();
        return;
    }
    const int firstDay = GetFirstDay();
    const int lastDay = GetLastDay();
    // m_engine, when set, takes the place of the export call with the same arguments.
    Engine engine = m_engine ? m_engine : Engine([](CMergeDB& e, int m, const QString& p, int f, int l) {
        return e.Export(m, p, f, l);
    });
    // OnFinished runs inside RunWorker before it returns and reads this path.
    m_savedPath = path;
    // A failed export keeps the dialog and its choices for another try.
    if (RunWorker([=](CMergeDB& e) { return engine(e, mask, path, firstDay, lastDay); }) != CMergeDB::ResultFailed)
        EndWithOk();
}

void CExportDataDlg::OnFinished(int result)
{
    if (result != CMergeDB::ResultFailed) {
        CBackupDlgBase::OnFinished(result);
        return;
    }
    // With failed set, FolderProblem also checks free space. When it finds nothing, the generic
    // failure message IDS_10071 is shown.
    const int problem = FolderProblem(m_savedPath, true);
    theLog.Log("CExportDataDlg::OnExportFinished", 502, 3, "Fail");
    Show(problem ? problem : IDS_10071);
}

qint64 CExportDataDlg::NeededBytes()
{
    // With no document the need is 0, so the space check never reports.
    if (!theDoc)
        return 0;
    const CDocPaths& paths = theDoc->GetPaths();
    // A missing data file has size 0 and adds nothing to the need.
    return QFileInfo(paths.dataFilePath).size() + QFileInfo(paths.fileDataFilePath).size();
}

int CExportDataDlg::FolderProblem(const QString& path, bool failed) const
{
    const QString folder = QFileInfo(path).absolutePath();
    // A missing folder is reported before write permission is checked.
    if (!QFileInfo(folder).isDir())
        return IDS_10620;
    // access() answers for this user, groups and ACLs included.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return IDS_10621;
    if (!failed)
        return 0;
    // The partial archive is gone by now; a disk with less room than the
    // data files the archive is made from is the likely reason.
    const qint64 free = m_freeSpace ? m_freeSpace(folder) : QStorageInfo(folder).bytesAvailable();
    if (free >= 0 && free < NeededBytes())
        return IDS_10622;
    return 0;
}

// Enter and OK both go through OnSave's checks. EndWithOk calls the base OnOK directly, so it does
// not come back here.
void CExportDataDlg::OnOK()
{
    OnSave();
}

LRESULT CExportDataDlg::OnCommand(UINT id, UINT code)
{
    // A command handled here returns 1; all others go to the base.
    switch (id) {
    case IDC_EXPORT_BROWSE:
        OnBrowse();
        return 1;
    case IDC_EXPORT_SAVE:
        OnSave();
        return 1;
    default:
        return CBackupDlgBase::OnCommand(id, code);
    }
}
