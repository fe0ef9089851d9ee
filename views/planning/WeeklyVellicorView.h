#pragma once
// View 4: the weekly plan. Sheet mode shows the plan of the week in the
// plan header as the planning sheet; list mode lists every stored plan, one
// row per week. To the right, the schedule pane above the task pane, both in
// week mode, follow their own week header.
//
// Storing: Add, Copy and Import insert the new plan and soft-delete the plan
// it replaces in one transaction; a failure leaves every stored plan as it
// was.
#include <functional>
#include <memory>
#include <vector>

#include "data/RecordPtrList.h"
#include "views/calendar/ScheduleHostView.h"

class CCommonListCtrl;
class CCopyWeeklyVellicorDlg;
class CWeeklyVellicor;
class CWeeklyVellicorListCtrl;

class CWeeklyVellicorView : public CScheduleHostView
{
    Q_OBJECT
public:
    enum Mode { ModeList = 1, ModeSheet = 2 };

    explicit CWeeklyVellicorView(QWidget* parent);
    ~CWeeklyVellicorView() override;

    void OnInitialUpdate() override;
    void EnableCommandButtons(BOOL enable) override;
    // The panes' week (UM_SET_VIEW_DATE from elsewhere, the base's commands).
    void SetDate(const COleDateTime& day) override;

    int GetMode() const { return m_mode; }
    CWeeklyVellicorListCtrl* GetSheet() const { return m_sheet; }
    CCommonListCtrl* GetPlanList() const { return m_planList; }
    COVDateTimeWnd* GetPlanHeader() const { return m_planHeader; }
    CImageRgnButton* GetButton(UINT id) const;

    // Steps of the view, also reached through its commands.
    void Reload();
    // flags: 2 the panes, 1 the plan, 3 both.
    void SetWeek(const COleDateTime& day, int flags);
    void SwitchToListMode();
    void SwitchToSheetMode();

    // The week copy dialog as the view runs it: IDOK when the week was
    // chosen; tests replace it.
    using CopyDialogRunner = std::function<int(CCopyWeeklyVellicorDlg& dlg)>;
    static void SetCopyDialogRunner(CopyDialogRunner runner);
    // How a drag out of the sheet runs (tests replace it).
    static void SetDragRunner(std::function<void(QWidget* source, const QByteArray& payload)> runner);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    int StepDays() const override { return 7; }

private:
    void CreateChildren();
    void LayoutChildren();
    LRESULT OnCommandId(UINT id);
    bool ScheduleCtrlHasFocus() const;
    void ShowWeekOfToday();
    void StepPlanWeek(int days);
    void StepPaneWeek(int days);
    QList<CWeeklyVellicor*> LoadedPlans() const;
    CWeeklyVellicor* PlanOfListRow(int row) const;
    bool PlanIsShownWeek(const CWeeklyVellicor& plan) const;

    void Add();
    void Edit(int row);
    void DeleteShown();
    void DeleteSelected();
    void DeleteAll();
    void Copy(int row);
    void CopyButton();
    void CopyMenu();
    void Import();
    void OpenListedWeek(int row);
    void DragOutOfSheet(int row, int column);

    std::vector<CImageRgnButton*> m_buttons;
    int m_mode = ModeSheet;
    CCommonListCtrl* m_planList = nullptr;
    CWeeklyVellicorListCtrl* m_sheet = nullptr;
    QWidget* m_currentList = nullptr;
    COVDateTimeWnd* m_planHeader = nullptr;
    CRecordPtrList m_plans;
};
