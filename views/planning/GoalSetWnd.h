#pragma once
// The goal editor: every goal in a list on the left; the selected goal's
// text, why it matters and its numbered middle steps on the right. Steps are
// typed straight into the step list and stored with their goal at once;
// goals are added and edited through the goal dialog; a step can be turned
// into an appointment, a primary task or a main task.
//
// The goal list's rows own their goals. The step list only shows the
// selected row's goal: whenever a row goes, the step list lets go of it
// first.
#include <QFont>
#include <QWidget>

#include "platform/MessageTarget.h"
#include "platform/WinTypes.h"

class CCommonListCtrl;
class CGoalSet;
class CImageRgnButton;
class CItemData;
class CMiddleStep;
class CMiddleStepListCtrl;

class CGoalSetWnd : public QWidget, public CMessageTarget
{
    Q_OBJECT
public:
    explicit CGoalSetWnd(QWidget* parent);
    ~CGoalSetWnd() override;

    void Reload();

    CCommonListCtrl* GetGoalList() const { return m_goals; }
    CMiddleStepListCtrl* GetStepList() const { return m_steps; }
    QString GoalText() const { return m_goalText; }
    QString WhyText() const { return m_whyText; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void OnCommand(UINT id);
    void ShowGoal(int row);
    void AddGoal();
    void EditGoal(int row);
    void DeleteGoals();
    void DeleteAllGoals();
    LRESULT StoreSteps(CItemData* item);
    void DeleteSteps();
    // The step at the step list's clicked row and the goal it belongs to;
    // null when none.
    CMiddleStep* ClickedStep() const;
    void StepToSchedule();
    void StepToTask();
    void StepToMainTask();
    void ClearTexts();
    void Layout();

    CImageRgnButton* m_buttons[4]; // add, edit, delete, delete all
    CImageRgnButton* m_deleteSteps;
    CCommonListCtrl* m_goals;
    CMiddleStepListCtrl* m_steps;
    // The template's captions and text places (static 1067, 1251, 1068,
    // 1252, 1069): painted, not child windows.
    QRect m_goalLabelRect;
    QRect m_goalTextRect;
    QRect m_whyLabelRect;
    QRect m_whyTextRect;
    QRect m_stepsLabelRect;
    QString m_goalText;
    QString m_whyText;
    int m_bulkDelete = 0;
    QFont m_font;
};
