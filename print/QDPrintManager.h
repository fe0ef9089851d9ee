#pragma once
// The library's one manager: the choices of the last setup dialog, the
// report it built and the host's two data callbacks. Each Print or Preview
// call is one run: the setup dialog, the data asked through the callbacks,
// the report built, then printed or previewed.
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "platform/OleDateTime.h"
#include "platform/PrintExports.h"

class CQDPrint;
class QWidget;

enum PrintReportType : int {
    PRINT_PRIMARYTASK = 5000,
    PRINT_SCHEDULE = 5010,
    PRINT_HISTORY = 5020,
    PRINT_MISSION = 5060,
    PRINT_GROUPLIST = 5110,
    PRINT_MONTH = 5120,
};

class CQDPrintManager
{
public:
    CQDPrintManager();
    ~CQDPrintManager();
    CQDPrintManager(const CQDPrintManager&) = delete;
    CQDPrintManager& operator=(const CQDPrintManager&) = delete;

    // One run each; 1 when a report was printed or previewed, else 0.
    int RunPrint(QWidget* parent);
    int RunPreview(QWidget* parent);

    // Asks the host for the rows of a list report and builds it.
    void RequestListData(int reportType);
    // Asks the host for the record groups.
    void RequestGroupList(QStringList& groups);
    // Asks the host for the schedules of the month grids of the period and
    // builds the month report; no report without the by-type callback or an
    // answer.
    void RequestMonthSchedules(int reportType);

    // The builders: each makes its report the manager's report and returns
    // the number of rows. A column count below 1 gives no rows.
    int BuildPrimaryTaskReport(const QStringList& cells, int columns);
    int BuildScheduleReport(const QStringList& cells, int columns);
    int BuildHistoryReport(const QStringList& cells, int columns);
    int BuildMissionReport(const QStringList& cells, int columns);

    // Deletes the report of the previous run.
    void DeleteReport();
    CQDPrint* GetReport() const { return m_report.get(); }

    COleDateTime m_periodStart;
    COleDateTime m_periodEnd;
    short m_rangeChoice = 0;
    int m_reportType = PRINT_SCHEDULE;
    int m_orientation = 1;
    QString m_groupText;
    PrintDataCallbackFunc m_pfnPrintData = nullptr;
    PrintDataByTypeCallbackFunc m_pfnPrintDataByType = nullptr;

private:
    int Run(QWidget* parent, bool printMode);
    template <class Report>
    int Build(const QStringList& cells, int columns);

    std::unique_ptr<CQDPrint> m_report;
};
