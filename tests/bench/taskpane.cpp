// The week task pane loading each week of 2024 over a ten-year data file
// with 20,000 primary tasks (300 of them series: daily, weekly, monthly),
// through the list's repaint, against the document's own task query for the
// same range and sort keys (interleaved). The query is asked of a second
// document on the same file, which is asked each week once: its rows are
// read from the file every time, never handed back from the pane's read of
// the same week. Target: a load within 3x the query. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench_taskpane
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "BenchUtil.h"
#include "CalendarFill.h"
#include "data/DataType.h"
#include "data/PrimaryTask.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "ui/GXSmartListCtrl.h"
#include "views/calendar/TaskView.h"

namespace {

void Fill(CTrellaneDoc& doc)
{
    bench::TenYearFill fill(doc, 20240102);
    QRandomGenerator& rng = fill.Rng();
    const COleDateTime noDate = bench::TenYearFill::NoDate();
    for (int i = 0; i < 20000; ++i) {
        CPrimaryTask t;
        const double day = fill.Day();
        t.Content = QStringLiteral("업무 %1").arg(i);
        t.TaskDate = COleDateTime(day);
        t.Status = WORD(rng.bounded(7));
        t.Priority = WORD(rng.bounded(10));
        t.DelayTime = noDate;
        t.RepeatStartDate = noDate;
        t.RepeatEndDate = noDate;
        if (i < 300) {
            static const int kinds[] = {2, 3, 4};
            t.Repeat = WORD(kinds[i % 3]);
            t.RepeatDayOfWeek = fill.Weekday();
            t.RepeatStartDate = t.TaskDate;
            if (fill.RepeatEnd(day, t.RepeatEndDate))
                t.IsSetRepeatEndTime = 1;
        }
        doc.NewData(&t);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    const std::unique_ptr<CTrellaneDoc> store = bench::OpenBlankDocument(home);
    if (!store)
        return 2;
    CTrellaneDoc& doc = *store;
    Fill(doc);
    const std::unique_ptr<CTrellaneDoc> referenceDoc = bench::OpenReferenceDocument(doc);
    CTrellaneDoc& reference = *referenceDoc;

    QWidget window;
    window.resize(1200, 300);
    auto* pane = new CTaskView(&window);
    pane->SetPaneKind(7);
    pane->InitList();
    pane->setGeometry(0, 0, 1200, 300);
    window.show();

    std::vector<double> loads, queries;
    int cells = 0;
    COleDateTime sunday(2023, 12, 31, 0, 0, 0);
    for (int week = 0; week < 52; ++week, sunday = sunday + COleDateTimeSpan(7.0)) {
        QElapsedTimer t;
        t.start();
        pane->SetDate(sunday);
        pane->LoadTasks();
        pane->GetList()->viewport()->repaint();
        loads.push_back(t.nsecsElapsed() / 1e6);
        cells += pane->GetList()->GetCellCount();

        t.restart();
        {
            CRecordPtrList list;
            const int order[5] = {0, 0, 0, 0, 0};
            reference.SetQueryStartDate(sunday);
            reference.SetQueryEndDate(sunday + COleDateTimeSpan(6.0 + 86399.0 / 86400.0));
            reference.SetTaskSort(pane->GetSortKey1(), pane->GetSortKey2());
            reference.SetTaskSortOrder(order);
            reference.GetData(DT_PRIMARYTASK, list);
            list.RemoveAll(TRUE);
        }
        queries.push_back(t.nsecsElapsed() / 1e6);
    }
    const double load = bench::Median(loads);
    const double query = bench::Median(queries);
    std::printf("cells per week       %.1f\n", cells / 52.0);
    std::printf("load median          %.2f ms\n", load);
    std::printf("query median         %.2f ms\n", query);
    std::printf("load / query         %.2f (target 3.00)\n", load / query);
    std::printf("goal %s\n", load <= 3.0 * query ? "met" : "not met");
    return 0;
}
