#pragma once
// The recurrence pane of the schedule and primary-task dialogs: no
// repetition, an optional end day, the kind group (daily, weekly, monthly,
// yearly) and the sub-pane of the chosen group. It writes the repetition
// fields of the record when the dialog saves.
#include <array>

#include "dialogs/CfgPane.h"
#include "dialogs/RepeatRecord.h"

class CCfgRepeatSubPane;
class CCfgRepeatAnnuallySet;
class CQDDateTimeCtrl;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QRadioButton;

class CCfgRepeatDlg : public CCfgPane
{
    Q_OBJECT
public:
    enum {
        IDC_NO_REPEAT = 1009, IDC_END_SET = 1010, IDC_END_DATE = 1135,
        IDC_DAILY = 1012, IDC_WEEKLY = 1013, IDC_MONTHLY = 1014, IDC_YEARLY = 1015,
        IDC_FRAME = 1170,
    };
    enum Group { GroupDaily = 0, GroupWeekly, GroupMonthly, GroupYearly, kGroupCount };

    explicit CCfgRepeatDlg(QWidget* parent = nullptr);

    void SetNewRecord(int newRecord) { m_newRecord = newRecord; }
    void SetDataType(int dataType) { m_dataType = dataType; }
    void SetRecord(CBaseData* record) { m_record = CRepeatRecord(record); }
    // The default day of the weekly, monthly and yearly sub-panes.
    void SetStartDate(const COleDateTime& start);
    void SetKind(int kind) { m_kind = kind; }
    // The edited record is one occurrence taken out of its series: it can
    // only be saved without repetition. Call before the pane is created.
    void SetSplitOccurrence(int split) { m_split = split; }
    int IsSplitOccurrence() const { return m_split; }

    int IsNoRepeat() const;
    int GetKind() const;
    void RefreshLunarRule();
    bool Save();

    // The sub-pane of a group once created, else null.
    CCfgRepeatSubPane* SubPane(int group) const { return m_subPanes[group]; }
    CCfgRepeatSubPane* ActiveSubPane() const { return m_active; }

    EnterKey EnterAction() const override { return EnterKey::Ok; }
    QList<int> FocusChain() const override;
    void TabKey(bool backward, QWidget* control) override;
    void FocusFirst() override;
    void FocusLast() override;

protected:
    BOOL OnInitDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    bool SaveToRecord();
    bool SaveTask();
    void WriteCommonFields(int kind);
    void UpdateControls();
    void ShowSubPane();
    void OnNoRepeatClicked();
    void OnEndSetClicked();
    int CheckedGroup() const;
    void CheckGroup(int group);
    static int GroupOfKind(int kind);
    CCfgRepeatAnnuallySet* Yearly();
    CCfgRepeatSubPane* MakeSubPane(int group);
    void FocusCheckedRadio();

    CRepeatRecord m_record;
    std::array<CCfgRepeatSubPane*, kGroupCount> m_subPanes{};
    int m_kind = 0;
    CCfgRepeatSubPane* m_active = nullptr;
    COleDateTime m_startDate;
    COleDateTime m_endValue;
    int m_newRecord = 1;
    int m_dataType = 5010;
    int m_split = 0;
    bool m_yearlyLunar = false;

    QCheckBox* m_noRepeat;
    QCheckBox* m_endSet;
    CQDDateTimeCtrl* m_endPicker;
    QButtonGroup* m_groups;
    QFrame* m_frame;
};
