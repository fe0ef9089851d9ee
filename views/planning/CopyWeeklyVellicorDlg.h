#pragma once
// Picks the week a listed weekly plan is copied to: the week after the
// plan's (default) or the week of a chosen date, for which the plans already
// listed can be picked. OK on a week that already has a plan asks whether to
// replace it. The dialog stores nothing; the caller reads the week back.
#include "platform/OleDateTime.h"
#include "ui/QDDialog.h"

class CCommonListCtrl;
class CQDDateTimeCtrl;
class CWeeklyVellicor;
class QLabel;
class QListWidget;
class QRadioButton;

class CCopyWeeklyVellicorDlg : public CQDDialog
{
    Q_OBJECT
public:
    enum {
        IDC_NEXT_WEEK = 1293,
        IDC_CHOSEN_DATE = 1200,
        IDC_TARGET_TEXT = 1292,
        IDC_PICKER = 1347,
        IDC_PLANS = 1290
    };

    explicit CCopyWeeklyVellicorDlg(QWidget* parent = nullptr);

    void SetSourceRow(int row) { m_sourceRow = row; }
    void SetPlanList(CCommonListCtrl* list) { m_list = list; }
    void SetTargetDate(const COleDateTime& date) { m_target = date; }
    // After OK: Sunday 00:00:00 and Saturday 23:59:59 of the target's week.
    void GetTargetWeek(COleDateTime& first, COleDateTime& last) const;
    // Whether the chosen week already had a plan (set by OK).
    bool TargetHasPlan() const { return m_targetHasPlan; }
    COleDateTime GetTargetDate() const { return m_target; }

    QLabel* TargetText() const { return m_targetText; }
    QListWidget* PlanBox() const { return m_box; }
    CQDDateTimeCtrl* Picker() const { return m_picker; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    void ShowTarget(const COleDateTime& date);
    CWeeklyVellicor* PlanOfRow(int row) const;

    int m_sourceRow = -1;
    CCommonListCtrl* m_list = nullptr;
    COleDateTime m_target;
    CQDDateTimeCtrl* m_picker;
    QListWidget* m_box;
    QRadioButton* m_nextWeek;
    QRadioButton* m_chosenDate;
    QLabel* m_targetText;
    bool m_targetHasPlan = false;
    bool m_showing = false;
};
