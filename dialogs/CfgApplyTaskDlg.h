#pragma once
// Tab "업무추가" of the schedule dialog: when its box is ticked, the save also
// stores the appointment as a primary task with the chosen priority, state
// and date (repetition and alarm are not carried over). Ticking the box
// freezes the copied text.
#include "dialogs/ApplyTaskPane.h"
#include "platform/OleDateTime.h"

class CContentEdit;
class CQDDateTimeCtrl;
class QCheckBox;
class QComboBox;

class CCfgApplyTaskDlg : public CApplyTaskPaneBase
{
    Q_OBJECT
public:
    enum {
        IDC_ADD = 1173,
        IDC_CONTENT = 1046,
        IDC_PRIORITY = 1039,
        IDC_STATUS = 1040,
        IDC_DATE = 1041,
    };

    explicit CCfgApplyTaskDlg(QWidget* parent = nullptr);

    void SetContent(const QString& content) override;
    bool IsChecked() const override;
    bool Save() override;
    QList<int> FocusChain() const override;

protected:
    BOOL OnInitDialog() override;

private:
    void UpdateEnabled();

    CContentEdit* m_contentEdit;
    QString m_content;
    QComboBox* m_priorityCombo;
    QComboBox* m_statusCombo;
    CQDDateTimeCtrl* m_datePicker;
    QCheckBox* m_addBox;
    COleDateTime m_date;
};
