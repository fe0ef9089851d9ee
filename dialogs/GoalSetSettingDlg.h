#pragma once
// The dialog that adds or changes a goal with its middle steps. It edits a
// deep copy of the goal (steps included, keys kept) and assigns it back on
// OK, so Cancel leaves the goal and every step as they were; the caller
// stores the goal with its steps. The caller hands it a goal of its own,
// never one held by a list that may be loaded anew while the dialog is open.
#include "data/GoalSet.h"
#include "dialogs/TextRecordDlg.h"

class CContentEdit;
class CMiddleStepListCtrl;
class QLabel;

class CGoalSetSettingDlg : public CTextRecordDlg
{
    Q_OBJECT
public:
    enum { IDC_GOAL = 1248, IDC_WHY = 1249, IDC_STEPS = 1072, IDC_STEPS_LABEL = 1246 };

    CGoalSetSettingDlg(QWidget* parent, int newRecord);
    ~CGoalSetSettingDlg() override;
    void SetGoalSet(CGoalSet* goal);

    CMiddleStepListCtrl* StepList() const { return m_list; }
    const CGoalSet& WorkingCopy() const { return m_copy; }

protected:
    BOOL OnInitDialog() override;
    bool SaveRecord() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Only written, on OK: what the dialog compares with is its own copy of
    // the goal as it was opened.
    CGoalSet* m_record = nullptr;
    CGoalSet m_opened;
    CGoalSet m_copy;
    CContentEdit* m_goal;
    CContentEdit* m_why;
    QLabel* m_stepsLabel;
    CMiddleStepListCtrl* m_list;
};
