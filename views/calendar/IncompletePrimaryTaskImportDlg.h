#pragma once
// The carry-over dialog, by its source:
//  1 the main frame: the unfinished primary tasks of the last seven days,
//    the ticked ones carried over to today with the status chosen for each;
//  2 the task pane, 3 the schedule pane: before a series changes as a whole
//    or from a date on, the occurrences of it that were changed one by one
//    (records of their own), the ticked ones deleted with their exception
//    rows.
// Tasks taken off the list through the context menu are marked carried
// (and take the chosen status) only when the dialog ends with OK.
#include <QLabel>

#include <memory>
#include <vector>

#include "data/RecordPtrList.h"
#include "platform/OleDateTime.h"
#include "ui/QDDialog.h"

class CBaseData;
class CIncompletePrimaryTaskListCtrl;

class CIncompletePrimaryTaskImportDlg : public CQDDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 400;

    explicit CIncompletePrimaryTaskImportDlg(QWidget* parent = nullptr);
    ~CIncompletePrimaryTaskImportDlg() override;

    void SetSource(int source) { m_source = source; }
    int GetSource() const { return m_source; }
    void SetAutoRun(BOOL autoRun) { m_autoRun = autoRun; }
    // The series (sources 2 and 3, not owned) and its date plus dayOffset
    // days; without a date the whole series.
    void SetSeries(CBaseData* series, const COleDateTime* date, int dayOffset = 0);

    // IDOK or IDCANCEL; without candidates, 1 at once unless the user asked
    // for the daily carry-over.
    int DoModal();

    CIncompletePrimaryTaskListCtrl* GetList() const { return m_list; }
    QLabel* Line(int index) const { return index >= 0 && index < 3 ? m_lines[index] : nullptr; }
    CImageRgnButton* GetOkButton() const { return m_ok; }
    CImageRgnButton* GetCancelButton() const { return m_cancel; }
    int ChangedCount() const { return int(m_changed.size()); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT OnCommand(UINT id, UINT code) override;

private:
    void Collect();
    void TakeSelectedRows(UINT command);

    int m_source = 1;
    BOOL m_autoRun = FALSE;
    CBaseData* m_series = nullptr;
    bool m_hasDate = false;
    COleDateTime m_date;
    CRecordPtrList m_candidates;
    std::vector<std::unique_ptr<CBaseData>> m_changed;
    CIncompletePrimaryTaskListCtrl* m_list = nullptr;
    QLabel* m_lines[3] = {nullptr, nullptr, nullptr};
    CImageRgnButton* m_ok = nullptr;
    CImageRgnButton* m_cancel = nullptr;
};

// Runs the dialog for a series (sources 2 and 3); what the panes' slot does.
int RunSeriesCarryOverDlg(QWidget* parent, int source, CBaseData* series, const COleDateTime* date);
// Runs the daily carry-over (source 1); what the frame's slot does.
int RunIncompleteTaskImportDlg(QWidget* parent, int source, BOOL autoRun);
