/*
 * Runs one print or preview. The previous report is dropped, the setup dialog collects the period,
 * kind, range and orientation, and the host callbacks supply the data. A report of the matching
 * class is then built into m_report and printed or previewed. List reports get a flat cell list
 * cut into rows by the column count, while the month report copies the host's schedules and
 * exception rows. Without the list callback a list report is still built with no rows; without the
 * by-type callback, or without an answer, no month report exists and Run returns 0.
 */
#include "print/QDPrintManager.h"

#include <QWidget>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "data/Mask.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "print/PrintEnvironment.h"
#include "print/PrintImages.h"
#include "print/PrintMonthGrid.h"
#include "print/QDPrintMonthSchedule.h"
#include "print/QDPrintReports.h"
#include "print/QDSelectPrintDataWnd.h"

CQDPrintManager::CQDPrintManager()
{
    // Both ends of the period are the current time until a dialog sets them.
    m_periodStart = COleDateTime::GetCurrentTime();
    m_periodEnd = m_periodStart;
}

CQDPrintManager::~CQDPrintManager()
{
    DeleteReport();
}

void CQDPrintManager::DeleteReport()
{
    // RemoveAllItems runs before the report is destroyed, so the report can release the rows it
    // was given.
    if (m_report)
        m_report->RemoveAllItems();
    m_report.reset();
}

int CQDPrintManager::RunPrint(QWidget* parent)
{
    return Run(parent, true);
}

int CQDPrintManager::RunPreview(QWidget* parent)
{
    return Run(parent, false);
}

int CQDPrintManager::Run(QWidget* parent, bool printMode)
{
    // Each run starts with no report, so every !m_report check below means this run built none.
    DeleteReport();
    // No print queue is needed: the preview lays the pages out on the
    // locale's paper and printing can always write a PDF file.
    IPrintEnvironment& environment = IPrintEnvironment::Current();
    QStringList groups;
    RequestGroupList(groups);
    CQDSelectPrintDataWnd dialog(parent, printMode ? TRUE : FALSE, groups, qdprint::PrintAtlas());
    const int result = environment.ExecSetupDialog(dialog);
    // Only an accepted dialog (1) or the dialog's preview button goes on; any other result ends
    // the run with 0.
    if (result != 1 && result != CQDSelectPrintDataWnd::IDC_PREVIEW)
        return 0;

    m_periodStart = dialog.GetPeriodStart();
    m_periodEnd = dialog.GetPeriodEnd();
    m_reportType = CQDSelectPrintDataWnd::ReportTypeOfKind(dialog.GetKind());
    m_rangeChoice = short(dialog.GetRange());
    // The dialog's orientation 1 becomes the report's 2 (landscape); any other value gives 1
    // (portrait).
    m_orientation = dialog.GetOrientation() == 1 ? 2 : 1;

    if (m_reportType == PRINT_MONTH) {
        // The month report uses the dialog's month bounds instead of the period read above.
        m_periodStart = dialog.GetMonthStart();
        m_periodEnd = dialog.GetMonthEnd();
        RequestMonthSchedules(m_reportType);
        if (!m_report)
            return 0;
    } else {
        if (m_reportType == PRINT_HISTORY)
            m_groupText = dialog.GetGroupText();
        RequestListData(m_reportType);
    }
    if (!m_report)
        return 0;
    m_report->Orientation = m_orientation;
    m_report->ParentWnd = parent;
    // The button that closed the dialog decides between preview and print; printMode only reaches
    // the dialog.
    if (result == CQDSelectPrintDataWnd::IDC_PREVIEW)
        m_report->DoPreview();
    else
        m_report->DoPrint();
    return 1;
}

void CQDPrintManager::RequestListData(int reportType)
{
    QStringList cells;
    int columns = 0;
    // The host fills columns and a flat cell list, row after row, and range choice 2 is passed as
    // TRUE. Without the callback both stay empty and the report gets no rows.
    if (m_pfnPrintData)
        m_pfnPrintData(reportType, DayNumber(m_periodStart), DayNumber(m_periodEnd), &columns, &cells,
                       m_rangeChoice == 2 ? TRUE : FALSE, &m_groupText);
    switch (reportType) {
    case PRINT_PRIMARYTASK:
        BuildPrimaryTaskReport(cells, columns);
        break;
    case PRINT_HISTORY:
        BuildHistoryReport(cells, columns);
        break;
    case PRINT_MISSION:
        BuildMissionReport(cells, columns);
        break;
    // Any type other than the three above gets the schedule list report.
    default:
        BuildScheduleReport(cells, columns);
        break;
    }
}

void CQDPrintManager::RequestGroupList(QStringList& groups)
{
    if (!m_pfnPrintData)
        return;
    int columns = 0;
    QString group;
    // columns and group are scratch values the call requires; the group list does not use them
    // afterwards.
    m_pfnPrintData(PRINT_GROUPLIST, 0, 0, &columns, &groups, FALSE, &group);
}

template <class Report>
int CQDPrintManager::Build(const QStringList& cells, int columns)
{
    auto report = std::make_unique<Report>();
    report->RangeChoice = m_rangeChoice;
    report->PeriodStart = m_periodStart;
    report->PeriodEnd = m_periodEnd;
    int rows = 0;
    if (columns < 1) {
        // Outside the contract: a host that sends cells must say how many
        // make a row. The table stays empty.
        if (!cells.isEmpty())
            theLog.Log("CQDPrintManager::Build", __LINE__, 2, "Column count %d for %d cells; no rows", columns,
                       int(cells.size()));
    } else {
        for (qsizetype i = 0; i < cells.size(); i += columns) {
            auto* row = new CQDPrintData;
            // Cells are cut row by row, and the last row may be short. For example, 7 cells at 3
            // columns give rows of 3, 3 and 1 cells, 3 rows in all. Cell indexes restart at 0 in
            // each row.
            for (int k = 0; k < columns && i + k < cells.size(); ++k)
                row->SetCell(k, cells.at(i + k));
            // From here the report holds the row; the rows manager does not own it.
            report->AddItem(row);
            ++rows;
        }
    }
    m_report = std::move(report);
    return rows;
}

int CQDPrintManager::BuildPrimaryTaskReport(const QStringList& cells, int columns)
{
    return Build<CQDPrintPrimaryTask>(cells, columns);
}

int CQDPrintManager::BuildScheduleReport(const QStringList& cells, int columns)
{
    return Build<CQDPrintSchedule>(cells, columns);
}

int CQDPrintManager::BuildHistoryReport(const QStringList& cells, int columns)
{
    return Build<CQDPrintHistory>(cells, columns);
}

int CQDPrintManager::BuildMissionReport(const QStringList& cells, int columns)
{
    return Build<CQDPrintMission>(cells, columns);
}

void CQDPrintManager::RequestMonthSchedules(int)
{
    qdprint::CWMDateCtrl grid;
    COleDateTime rangeStart, rangeEnd, unused;
    // The request runs from the first date of the start month's grid range to the last date of the
    // end month's, covering every day a month page can show.
    grid.SetDate(m_periodStart);
    grid.GetRange(rangeStart, unused);
    grid.SetDate(m_periodEnd);
    grid.GetRange(unused, rangeEnd);
    // Without the callback, or without a returned list, no report is built and m_report stays
    // empty.
    if (!m_pfnPrintDataByType)
        return;
    void* list = nullptr;
    m_pfnPrintDataByType(PRINT_SCHEDULE, &list, rangeStart, rangeEnd);
    if (!list)
        return;
    auto report = std::make_unique<CQDPrintMonthSchedule>();
    report->RangeChoice = m_rangeChoice;
    report->PeriodStart = m_periodStart;
    report->PeriodEnd = m_periodEnd;
    // The list and its records are the host's: copy, never keep.
    for (CBaseData* record : *static_cast<CRecordPtrList*>(list)) {
        // Only the kind asked for; anything else in the list is left alone.
        if (!record || record->GetDataType() != PRINT_SCHEDULE)
            continue;
        // The cast rests on the data type check above.
        const auto* schedule = static_cast<const CSchedule*>(record);
        if (!IsPrintableSchedule(*schedule)) {
            theLog.Log("CQDPrintManager::RequestMonthSchedules", __LINE__, 2, "Schedule skipped [%s]",
                       qPrintable(schedule->GetGUIDKey()));
            continue;
        }
        report->AddSchedule(*schedule);
    }
    // The exception rows of the same range hide deleted or moved occurrences.
    void* masks = nullptr;
    m_pfnPrintDataByType(5130, &masks, rangeStart, rangeEnd);
    if (masks) {
        for (CBaseData* record : *static_cast<CRecordPtrList*>(masks)) {
            if (!record || (record->GetDataType() != 5130 && record->GetDataType() != 5132))
                continue;
            const auto* mask = static_cast<const CMask*>(record);
            // Only exception rows with RecordType 2 reach the report's masks.
            if (mask->RecordType == 2)
                report->Masks().Add(*mask);
        }
    } else {
        theLog.Log("CQDPrintManager::RequestMonthSchedules", __LINE__, 2,
                   "No exception rows from the host; repeating schedules print every occurrence");
    }
    // The month report becomes the manager's report even when no schedule was added.
    m_report = std::move(report);
}
