/*
 * Implements the two-tab weekly plan dialog, its save, the mapping from a sheet row to a goals
 * page, and a replaceable table of dialog openers. Both panes edit the copy, and SaveRecord
 * assigns it back, so the caller's plan changes only on a successful OK.
 */
#include "dialogs/WeeklyVellicorSetDlg.h"

#include <algorithm>

#include "common/DateUtil.h"
#include "data/WLLink.h"
#include "dialogs/CfgBodyTranningDlg.h"
#include "dialogs/CfgVellicorGoalDlg.h"
#include "dialogs/SettingVellicorRole.h"
#include "platform/StringTable.h"

namespace {

CRecordSettingDlg::Layout PlanLayout()
{
    CRecordSettingDlg::Layout layout;
    layout.clientSize = QSize(460, 430);
    layout.tabCtrlId = CWeeklyVellicorSetDlg::IDC_TAB;
    layout.paneOffset = QPoint(2, 21);
    layout.cancelFromRight = 55;
    layout.okFromCancel = 55;
    return layout;
}

} // namespace

CWeeklyVellicorSetDlg::CWeeklyVellicorSetDlg(QWidget* parent, int newRecord)
    : CRecordSettingDlg(parent, newRecord, PlanLayout())
    , m_date(COleDateTime::GetCurrentTime())
    , m_renewal(new CCfgBodyTranningDlg)
    , m_goals(new CCfgVellicorGoalDlg)
{
    AddTab(IDS_10405, m_renewal);
    AddTab(IDS_10406, m_goals);
    SetTitleId(newRecord ? IDS_10019 : IDS_10020);
    SetPlacementKey(QStringLiteral("WeeklyVellicor"));
}

CWeeklyVellicorSetDlg::~CWeeklyVellicorSetDlg() = default;

void CWeeklyVellicorSetDlg::SetWeeklyVellicor(CWeeklyVellicor* plan)
{
    m_record = plan;
    // With no plan, both panes get null, and SaveRecord later refuses to save.
    if (plan)
        m_copy = *plan;
    CWeeklyVellicor* working = plan ? &m_copy : nullptr;
    m_renewal->SetRecord(working);
    m_renewal->SetNewRecord(IsNewRecord());
    m_goals->SetWeeklyVellicor(working);
}

BOOL CWeeklyVellicorSetDlg::OnInitDialog()
{
    CRecordSettingDlg::OnInitDialog();
    // Rows 0 to 3 keep the first tab. A later row opens the roles tab, with the goals pane turned
    // to that row's page.
    if (m_selectedRow > 3) {
        ShowTab(TabRoles);
        m_goals->SetCurrentPage(PageForSheetRow(m_copy, m_selectedRow));
    }
    return TRUE;
}

bool CWeeklyVellicorSetDlg::SaveRecord()
{
    if (!m_renewal->Validate() || !m_goals->Validate())
        return false;
    if (!m_record)
        return false;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    m_copy.SetModifyTime(now);
    if (IsNewRecord()) {
        m_copy.SetCreateTime(now);
        // A new plan takes the week around the date given by SetDate; an existing plan keeps its
        // dates.
        GetWeekRange(m_date, m_copy.StartDate, m_copy.EndDate);
    }
    *m_record = m_copy;
    return true;
}

int PageForSheetRow(const CWeeklyVellicor& plan, int row)
{
    const int inBlocks = row - 4;
    if (inBlocks <= 0)
        return 1;
    int covered = 0;
    int page = 1;
    for (int i = 0, n = plan.GetCount(); i < n; ++i, ++page) {
        const auto* link = static_cast<const CWLLink*>(plan.GetAt(i));
        // Each link covers its item count plus one (at least 3) and 2 more rows. For example,
        // links with 1 and 4 items cover 5 and 7 rows, so row 10, which is 6 rows in, lands on
        // page 2.
        covered += std::max(link->GetCount() + 1, 3) + 2;
        if (covered >= inBlocks)
            return page;
    }
    return page;
}

namespace {

CWeeklyPlanDialogs RealDialogs()
{
    CWeeklyPlanDialogs d;
    d.editPlan = [](QWidget* parent, CWeeklyVellicor& plan, int newRecord, const COleDateTime& date, int row) {
        CWeeklyVellicorSetDlg dlg(parent, newRecord);
        dlg.SetWeeklyVellicor(&plan);
        dlg.SetDate(date);
        dlg.SetSelectedRole(row);
        return dlg.exec();
    };
    d.editRoles = [](QWidget* parent) {
        CSettingVellicorRole dlg(parent);
        return dlg.exec();
    };
    return d;
}

} // namespace

CWeeklyPlanDialogs& WeeklyPlanDialogs()
{
    // The table is built once on first use. Callers may replace its members, and
    // ResetWeeklyPlanDialogs restores the real dialogs.
    static CWeeklyPlanDialogs dialogs = RealDialogs();
    return dialogs;
}

void ResetWeeklyPlanDialogs()
{
    WeeklyPlanDialogs() = RealDialogs();
}
