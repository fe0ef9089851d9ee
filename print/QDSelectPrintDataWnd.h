#pragma once
// The setup dialog of a print run (template 200): the report, the period,
// the record group and the paper orientation. Every control carries its
// template id as its object name. It ends with 1 (print), 1015 (preview) or
// 2 (cancel).
#include <QPointer>
#include <QStringList>

#include "platform/OleDateTime.h"
#include "ui/QDDialog.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class CImageRgnButton;
class CSkinAtlas;

class CQDSelectPrintDataWnd : public CQDDialog
{
    Q_OBJECT
public:
    enum {
        IDD = 200,
        IDC_PREVIEW = 1015,
        IDC_KIND_FIRST = 1000,   // 1000-1004
        IDC_RANGE_TODAY = 1007,  // 1007-1010
        IDC_RANGE_PERIOD = 1008,
        IDC_RANGE_ALL = 1009,
        IDC_RANGE_MONTH = 1010,
        IDC_START_DATE = 1011,
        IDC_END_DATE = 1012,
        IDC_START_YEAR = 2011,
        IDC_END_YEAR = 2014,
        IDC_START_MONTH = 2013,
        IDC_END_MONTH = 2016,
        IDC_GROUP = 2022,
        IDC_PORTRAIT = 2001,
        IDC_LANDSCAPE = 2003,
    };
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 400;

    // printMode FALSE: a preview run (no print button). groups: the host's
    // record groups in its order. art: image 2005 (may be empty).
    CQDSelectPrintDataWnd(QWidget* parent, BOOL printMode, const QStringList& groups, const CSkinAtlas* art);
    ~CQDSelectPrintDataWnd() override;

    // The choices, valid after the dialog ended with 1 or 1015.
    int GetKind() const { return m_kind; }
    int GetRange() const { return m_range; }
    int GetOrientation() const { return m_orientation; }  // 0 portrait, 1 landscape
    COleDateTime GetPeriodStart() const { return m_periodStart; }
    COleDateTime GetPeriodEnd() const { return m_periodEnd; }
    COleDateTime GetMonthStart() const { return m_monthStart; }
    COleDateTime GetMonthEnd() const { return m_monthEnd; }
    QString GetGroupText() const { return m_groupText; }
    BOOL IsPrintMode() const { return m_printMode; }

    // The control of a template id (null when there is none).
    QWidget* Control(int id) const;
    // Where Tab (or Shift+Tab) moves from the control with that id; 0 when
    // the dialog's usual order applies.
    int NextTabStop(int fromId, bool backwards) const;

    // The kind to report type: 5000, 5010, 5020, 5060, 5120; others 5010.
    static int ReportTypeOfKind(int kind);

protected:
    BOOL OnInitDialog() override;
    LRESULT OnCommand(UINT id, UINT code) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnKind(int kind);
    void OnRange(int range);
    void LayoutRangeArea();
    void OnStartDateChanged();
    void OnEndDateChanged();
    void OnStartYearChanged(int year);
    void OnEndYearChanged(int year);
    void OnStartMonth(int index);
    void OnEndMonth(int index);
    void OnPrintOrPreview(bool preview);
    void ReadControls();
    QWidget* Add(QWidget* control, int id);

    BOOL m_printMode;
    int m_kind = 0;
    int m_range = 0;
    int m_orientation = 0;
    COleDateTime m_periodStart, m_periodEnd, m_monthStart, m_monthEnd;
    QString m_groupText;
    QStringList m_groups;
    const CSkinAtlas* m_art;

    QButtonGroup* m_kindGroup = nullptr;
    QButtonGroup* m_rangeGroup = nullptr;
    QButtonGroup* m_orientationGroup = nullptr;
    QGroupBox* m_rangeBox = nullptr;
    QDateEdit* m_startDate = nullptr;
    QDateEdit* m_endDate = nullptr;
    QLabel* m_tilde = nullptr;
    QLabel* m_startLabel = nullptr;
    QLabel* m_endLabel = nullptr;
    QSpinBox* m_startYear = nullptr;
    QSpinBox* m_endYear = nullptr;
    QComboBox* m_startMonth = nullptr;
    QComboBox* m_endMonth = nullptr;
    QLabel* m_groupLabel = nullptr;
    QComboBox* m_groupCombo = nullptr;
    CImageRgnButton* m_printButton = nullptr;
    CImageRgnButton* m_previewButton = nullptr;
    CImageRgnButton* m_cancelButton = nullptr;
    bool m_updating = false;
};
