// The week view switching through the 52 weeks of 2024 over a ten-year data
// file, with the real grid control, against the document's own queries for
// the same ranges (interleaved). Prints the medians and the share of a
// switch spent painting and reading exception rows. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench_weekview
#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "CalendarFill.h"
#include "data/DataType.h"
#include "data/Mask.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"
#include "views/calendar/WeekView.h"

namespace {

void Fill(CTrellaneDoc& doc)
{
    bench::TenYearFill fill(doc, 20240101);
    QRandomGenerator& rng = fill.Rng();
    const COleDateTime noDate = bench::TenYearFill::NoDate();
    for (int i = 0; i < 2700; ++i) {
        CSchedule s;
        const double day = fill.Day();
        const int start = rng.bounded(16, 44) * 30;
        s.Content = QStringLiteral("일정 %1").arg(i);
        s.StartTime = COleDateTime(day + start / 1440.0);
        const int kind = rng.bounded(10);
        if (kind == 0) { // all day
            s.Allday = 1;
            s.StartTime = COleDateTime(day);
            s.EndTime = COleDateTime(day + 1439.0 / 1440.0);
        } else if (kind == 1) { // several days
            s.EndTime = COleDateTime(day + rng.bounded(1, 4) + start / 1440.0);
        } else {
            s.EndTime = COleDateTime(day + (start + 30 * rng.bounded(1, 5)) / 1440.0);
        }
        s.RepeatStartDate = noDate;
        s.RepeatEndDate = noDate;
        doc.NewData(&s);
    }
    const int kinds[] = {2, 3, 4, 6};
    const int counts[] = {20, 100, 100, 80};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < counts[k]; ++i) {
            CSchedule s;
            const double day = fill.Day();
            const int start = rng.bounded(16, 44) * 30;
            s.Content = QStringLiteral("반복 %1-%2").arg(kinds[k]).arg(i);
            s.StartTime = COleDateTime(day + start / 1440.0);
            s.EndTime = COleDateTime(day + (start + 60) / 1440.0);
            s.Repeat = WORD(kinds[k]);
            s.RepeatDayOfWeek = fill.Weekday();
            s.RepeatStartDate = s.StartTime;
            s.RepeatEndDate = noDate;
            if (fill.RepeatEnd(day, s.RepeatEndDate))
                s.IsSetRepeatEndDate = 1;
            doc.NewData(&s);
            if (rng.bounded(4) == 0) {
                CMask m(DT_MASK_SCHEDULE);
                m.RecordType = MASK_SCHEDULE;
                m.RepeatFK = s.GetGUIDKey();
                m.StartDay = COleDateTime(day + 7 + start / 1440.0);
                m.EndDay = COleDateTime(day + 7 + (start + 60) / 1440.0);
                doc.NewData(&m);
            }
        }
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

    QWidget window;
    window.resize(1200, 800);
    auto* view = new CWeekView(&window);
    view->setGeometry(0, 0, 1200, 800);
    window.show();
    view->OnInitialUpdate();
    CScheduleView* pane = view->GetScheduleView();
    if (!pane->GetCtrl()->HasControl()) {
        std::fprintf(stderr, "the grid control could not be created\n");
        return 2;
    }
    QWidget* control = pane->GetCtrl()->ControlWidget();

    std::vector<double> switches, queries, paints, masks;
    COleDateTime sunday(2023, 12, 31, 0, 0, 0);
    for (int week = 0; week < 52; ++week, sunday = sunday + COleDateTimeSpan(7.0)) {
        QElapsedTimer t;
        t.start();
        SendMessage(view, UM_SET_VIEW_DATE, WPARAM(qint64(sunday.m_dt)));
        control->repaint();
        switches.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        control->repaint();
        paints.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        {
            CRecordPtrList list;
            doc.SetQueryStartDate(sunday);
            doc.SetQueryEndDate(sunday + COleDateTimeSpan(6.0 + 86399.0 / 86400.0));
            doc.GetData(DT_SCHEDULE, list);
            doc.SetQueryStartDate(sunday);
            doc.SetQueryEndDate(sunday + COleDateTimeSpan(6.0 + 86399.0 / 86400.0));
            doc.GetData(DT_GOOGLESCHEDULE, list);
        }
        queries.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        doc.GetGeneralDatabase().Select(
            QStringLiteral("Select RepeatFK, DataType, StartDay, EndDay From Mask Where IsDelete = 0 And "
                           "(DataType = ? Or DataType = ?)"),
            {2, 3});
        masks.push_back(t.nsecsElapsed() / 1e6);
    }
    const double sw = bench::Median(switches);
    const double q = bench::Median(queries);
    std::printf("week switch median   %.2f ms\n", sw);
    std::printf("query median         %.2f ms\n", q);
    std::printf("paint share          %.0f %%\n", 100.0 * bench::Median(paints) / sw);
    std::printf("mask lookup share    %.0f %%\n", 100.0 * bench::Median(masks) / sw);
    std::printf("switch / query       %.2f (target 3.00)\n", sw / q);
    std::printf("goal %s\n", sw <= 3.0 * q ? "met" : "not met");
    return sw <= 3.0 * q ? 0 : 1;
}
