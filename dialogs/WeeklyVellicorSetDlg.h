#pragma once
// The weekly-plan dialog: tab "심신단련" (the four renewal areas) and tab
// "역할과 목표" (the roles of the week with their goals). It edits a deep
// copy of the plan it is handed and assigns the copy back only when OK
// saves; the caller then stores the plan. A new plan gets the Sunday
// 00:00:00 to Saturday 23:59:59 of the dialog's date.
//
//   CWeeklyVellicor plan;                       // or a loaded plan
//   CWeeklyVellicorSetDlg dlg(parent, 1);       // 1 = new, 0 = edit
//   dlg.SetWeeklyVellicor(&plan);
//   dlg.SetDate(day);            // new plans: the week to plan
//   dlg.SetSelectedRole(row);    // optional: the sheet row to open at
//   if (dlg.exec() == IDOK) ...  // plan holds the result
#include <functional>

#include "data/WeeklyVellicor.h"
#include "dialogs/RecordSettingDlg.h"

class CCfgBodyTranningDlg;
class CCfgVellicorGoalDlg;

class CWeeklyVellicorSetDlg : public CRecordSettingDlg
{
    Q_OBJECT
public:
    enum { IDC_TAB = 1107 };
    enum Tab { TabRenewal = 0, TabRoles };

    CWeeklyVellicorSetDlg(QWidget* parent, int newRecord);
    ~CWeeklyVellicorSetDlg() override;

    void SetWeeklyVellicor(CWeeklyVellicor* plan);
    void SetDate(const COleDateTime& date) { m_date = date; }
    void SetSelectedRole(int row) { m_selectedRow = row; }

    CCfgBodyTranningDlg* RenewalPane() const { return m_renewal; }
    CCfgVellicorGoalDlg* GoalPane() const { return m_goals; }
    const CWeeklyVellicor& WorkingCopy() const { return m_copy; }

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;

private:
    COleDateTime m_date;
    CCfgBodyTranningDlg* m_renewal;
    CCfgVellicorGoalDlg* m_goals;
    int m_selectedRow = 0;
    CWeeklyVellicor* m_record = nullptr;
    CWeeklyVellicor m_copy;
};

// The goals pane's page that shows sheet row `row`: from row 5 on, page p
// covers the p-th live link's block of max(goals + 1, 3) + 2 rows; rows up to
// 4 give page 1, rows past the last block the empty last page.
int PageForSheetRow(const CWeeklyVellicor& plan, int row);

// How the weekly planning screens run their dialogs; tests replace them.
struct CWeeklyPlanDialogs {
    // Runs the plan dialog on plan; IDOK when plan holds the result.
    std::function<int(QWidget* parent, CWeeklyVellicor& plan, int newRecord, const COleDateTime& date,
                      int selectedRow)>
        editPlan;
    // Runs the role editor; its result.
    std::function<int(QWidget* parent)> editRoles;
};
// The process's table, preset with the real dialogs.
CWeeklyPlanDialogs& WeeklyPlanDialogs();
// Puts the real dialogs back.
void ResetWeeklyPlanDialogs();
