/*
 * Runs the carry-over dialog. DoModal has Collect fill m_candidates from the document, skips the
 * dialog when nothing was found, and otherwise OnInitDialog hands every candidate to the list
 * control, whose rows own them from then on. Context-menu commands reach OnCommand, and
 * TakeSelectedRows moves their records out of the list into m_changed, which DoModal writes back
 * only on IDOK. OnOK acts on the ticked rows: source 1 carries them over with their chosen status,
 * the other sources delete them with their mask rows. SetSource, and for sources 2 and 3
 * SetSeries, must come before DoModal, since Collect reads what they store.
 */
#include "views/calendar/IncompletePrimaryTaskImportDlg.h"

#include "data/DataType.h"
#include "data/Mask.h"
#include "data/PrimaryTask.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/StringTable.h"
#include "platform/gui/SkinContext.h"
#include "views/calendar/IncompletePrimaryTaskListCtrl.h"

namespace {
constexpr int kSkinOkCarry = 29;
constexpr int kSkinOk = 5;
constexpr int kSkinCancel = 6;
constexpr int kLineTop = 35;
constexpr int kLineHeight = 20;

// The status a menu command gives, by its label: "위임 예정" is 3 and
// "위임 완료" 2, as the status names read.
int StatusOfCommand(UINT id)
{
    switch (id) {
    case ID_CARRY_DROP_DONE: return 0;
    case ID_CARRY_DROP_IN_PROGRESS: return 1;
    case ID_CARRY_DROP_TO_DELEGATE: return 3;
    case ID_CARRY_DROP_DELEGATED: return 2;
    case ID_CARRY_DROP_POSTPONED: return 4;
    case ID_CARRY_DROP_CANCELLED: return 5;
    case ID_CARRY_DROP_NOT_SET: return 6;
    default: return -1;
    }
}
} // namespace

CIncompletePrimaryTaskImportDlg::CIncompletePrimaryTaskImportDlg(QWidget* parent)
    : CQDDialog(parent)
    , m_ok(new CImageRgnButton(this, IDOK))
    , m_cancel(new CImageRgnButton(this, IDCANCEL))
{
    setFixedSize(kWidth, kHeight);
    m_ok->setObjectName(QString::number(IDOK));
    m_cancel->setObjectName(QString::number(IDCANCEL));
    static const int ids[3] = {1421, 1422, 1423};
    for (int i = 0; i < 3; ++i) {
        m_lines[i] = new QLabel(this);
        m_lines[i]->setObjectName(QString::number(ids[i]));
        // Line i sits at y = 35 + 20·i, so the three lines take y 35, 55 and 75, each 18 px high
        // and 490 px wide.
        m_lines[i]->setGeometry(15, kLineTop + kLineHeight * i, kWidth - 30, kLineHeight - 2);
    }
}

CIncompletePrimaryTaskImportDlg::~CIncompletePrimaryTaskImportDlg()
{
    m_candidates.RemoveAll(TRUE);
}

void CIncompletePrimaryTaskImportDlg::SetSeries(CBaseData* series, const COleDateTime* date, int dayOffset)
{
    m_series = series;
    m_hasDate = date != nullptr;
    // The date moves by whole days: with dayOffset 2 it lands two days after the given date, the
    // day Collect then asks from.
    if (date)
        m_date = COleDateTime(*date) + COleDateTimeSpan(double(dayOffset));
}

void CIncompletePrimaryTaskImportDlg::Collect()
{
    m_candidates.RemoveAll(TRUE);
    CTrellaneDoc* doc = theDoc;
    if (!doc)
        return;
    if (m_source == 1) {
        doc->GetOverdueTasks(m_candidates);
        return;
    }
    if (!m_series)
        return;
    // A changed task occurrence is stored at its day's midnight: asking from
    // a second before the day offers the day itself, as for appointments.
    const COleDateTime from =
        m_hasDate ? m_date - COleDateTimeSpan(1.0 / 86400.0) : COleDateTime(0.0);
    doc->GetMaskChildren(m_series, from, m_candidates);
}

int CIncompletePrimaryTaskImportDlg::DoModal()
{
    Collect();
    // An empty result ends at once with IDOK for sources 2 and 3 and for an automatic daily run.
    // Only a daily carry-over the user asked for shows the dialog with nothing in it.
    if ((m_source != 1 || m_autoRun) && m_candidates.IsEmpty())
        return IDOK;
    const int result = exec();
    CTrellaneDoc* doc = theDoc;
    // Records taken through the context menu are written back only on OK. m_changed is cleared
    // either way, so on Cancel its records are destroyed without being written.
    if (result == IDOK && doc) {
        for (const auto& task : m_changed)
            doc->UpdateData(task.get());
    }
    m_changed.clear();
    return result;
}

BOOL CIncompletePrimaryTaskImportDlg::OnInitDialog()
{
    CQDDialog::OnInitDialog();
    const bool daily = m_source == 1;
    SetTitleId(daily ? 10031 : 10032);
    m_lines[0]->setText(StringTableText(daily ? 10410 : 10413));
    m_lines[1]->setText(StringTableText(daily ? 10411 : 10414));
    m_lines[2]->setText(StringTableText(10412));
    m_lines[2]->setVisible(daily);
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    m_ok->SetImage(daily ? kSkinOkCarry : kSkinOk, colorIndex);
    m_cancel->SetImage(kSkinCancel, colorIndex);
    const int buttonsTop = height() - 30;
    m_cancel->setGeometry(width() - 55, buttonsTop, 50, 20);
    m_ok->setGeometry(width() - 110, buttonsTop, 50, 20);

    // The list starts below the visible lines: 35 + 20·3 + 5 = 100 for source 1 and 35 + 20·2 + 5
    // = 80 otherwise. With the buttons at 400 − 30 = 370, the daily list is 370 − 10 − 100 = 260
    // px high.
    const int listTop = kLineTop + kLineHeight * (daily ? 3 : 2) + 5;
    m_list = new CIncompletePrimaryTaskListCtrl();
    m_list->Create(QRect(15, listTop, width() - 30, buttonsTop - 10 - listTop), this, IDC_INCOMPLETE_TASK_LIST,
                   m_source);
    for (CBaseData* record : m_candidates)
        m_list->AddRecord(record);
    // Each AddRecord wrapped its record in a row of the list, so the pointers are dropped here
    // with FALSE rather than TRUE.
    m_candidates.RemoveAll(FALSE);
    // Each call flips that column's direction and sorts again. Column 1, the date, goes last, so
    // its order is the one left on screen.
    for (int column : {4, 2, 3, 1})
        m_list->SortByColumn(column);
    return TRUE;
}

LRESULT CIncompletePrimaryTaskImportDlg::OnCommand(UINT id, UINT code)
{
    if (id == ID_CARRY_DROP || StatusOfCommand(id) >= 0) {
        TakeSelectedRows(id);
        return 1;
    }
    return CQDDialog::OnCommand(id, code);
}

void CIncompletePrimaryTaskImportDlg::TakeSelectedRows(UINT command)
{
    if (!m_list || m_list->GetMode() != 1)
        return;
    const std::vector<int> rows = m_list->SelectedRowList();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const int status = StatusOfCommand(command);
    // Rows go from the highest index down because TakeRow erases its row. With rows 1 and 3
    // selected, taking 3 first leaves row 1 where it was; taking 1 first would move the old row 3
    // to 2.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        std::unique_ptr<CBaseData> record = m_list->TakeRow(*it);
        auto* task = dynamic_cast<CPrimaryTask*>(record.get());
        if (!task)
            continue;
        task->SetModifyTime(now);
        task->Delayed = 1;
        if (status >= 0)
            task->Status = WORD(status);
        m_changed.push_back(std::move(record));
    }
}

void CIncompletePrimaryTaskImportDlg::OnOK()
{
    CTrellaneDoc* doc = theDoc;
    if (doc && m_list) {
        // Each ticked task takes the status chosen in its fifth column before the set goes to
        // CarryOverTasks. ticked only borrows the list's records, so it is emptied with FALSE.
        if (m_source == 1) {
            CRecordPtrList ticked;
            for (int row = 0; row < m_list->GetRowCount(); ++row) {
                auto* task = dynamic_cast<CPrimaryTask*>(m_list->GetRecord(row));
                if (!task || !m_list->IsChecked(row))
                    continue;
                task->Status = WORD(m_list->GetStatusToSet(row));
                ticked.AddTail(task);
            }
            doc->CarryOverTasks(&ticked);
            ticked.RemoveAll(FALSE);
        } else {
            // The ticked records go with their own exception rows; the
            // series' other exceptions (unticked changes, deleted
            // occurrences) stay.
            for (int row = 0; row < m_list->GetRowCount(); ++row) {
                CBaseData* record = m_list->GetRecord(row);
                if (!record || !m_list->IsChecked(row))
                    continue;
                if (doc->RemoveData(record) != 0)
                    continue;
                // The mask serves as a key: the record's GUID as ChildFK, and m_date as the start
                // day, or the zero date when the whole series was asked for.
                CMask mask(DT_MASK);
                mask.ChildFK = record->GetGUIDKey();
                mask.StartDay = m_hasDate ? m_date : COleDateTime(0.0);
                doc->RemoveData(&mask);
            }
        }
    }
    m_candidates.RemoveAll(TRUE);
    CQDDialog::OnOK();
}

int RunSeriesCarryOverDlg(QWidget* parent, int source, CBaseData* series, const COleDateTime* date)
{
    CIncompletePrimaryTaskImportDlg dlg(parent);
    dlg.SetSource(source);
    dlg.SetSeries(series, date);
    return dlg.DoModal();
}

int RunIncompleteTaskImportDlg(QWidget* parent, int source, BOOL autoRun)
{
    CIncompletePrimaryTaskImportDlg dlg(parent);
    dlg.SetSource(source);
    dlg.SetAutoRun(autoRun);
    return dlg.DoModal();
}
