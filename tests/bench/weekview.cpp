// The week view switching through the 52 weeks of 2024 over a ten-year data
// file, with the real grid control, against the document's own queries for
// the same ranges (interleaved), asked of a second document on the same
// file so that they read it rather than take the view's rows again. Prints the medians and the share of a
// switch spent painting and reading exception rows.
//
// Then, in a process of its own ("crowded" runs it alone), a day crowded
// with overlapping appointments (two hours each, one starting every 7
// minutes between 08:00 and 16:00, start i x 7 mod 480 minutes): the day
// view and the week view switching to that day from the week before, with
// 800 and with 3,200 of them, three runs each, the ratio of each run within
// it (target: 3,200 / 800 at most 5, and 3,200 in under 300 ms on a quiet
// machine). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench_weekview
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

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
#include "views/calendar/DayView.h"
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

// A view of the kind filling window (1200 x 800), shown and set up.
template <class View>
View* ShowView(QWidget& window)
{
    window.resize(1200, 800);
    auto* view = new View(&window);
    view->setGeometry(0, 0, 1200, 800);
    window.show();
    view->OnInitialUpdate();
    return view;
}

// count two-hour appointments on the crowded day.
void FillCrowdedDay(CTrellaneDoc& doc, const COleDateTime& day, int count)
{
    bench::TenYearFill fill(doc, 1); // one transaction for the whole fill
    for (int i = 0; i < count; ++i) {
        CSchedule s;
        const int start = 8 * 60 + i * 7 % 480;
        s.Content = QStringLiteral("겹친 일정 %1").arg(i);
        s.StartTime = COleDateTime(day.m_dt + start / 1440.0);
        s.EndTime = COleDateTime(day.m_dt + (start + 120) / 1440.0);
        s.RepeatStartDate = s.RepeatEndDate = bench::TenYearFill::NoDate();
        doc.NewData(&s);
    }
}

// The time the view takes to switch from the week before to the crowded
// day, the grid painted; the median of three switches.
template <class View>
double CrowdedSwitchMs(const COleDateTime& day)
{
    QWidget window;
    View* view = ShowView<View>(window);
    QWidget* control = view->GetScheduleView()->GetCtrl()->ControlWidget();
    if (!control)
        return -1;
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        SendMessage(view, UM_SET_VIEW_DATE, WPARAM(qint64((day - COleDateTimeSpan(7.0)).m_dt)));
        control->repaint();
        QElapsedTimer t;
        t.start();
        SendMessage(view, UM_SET_VIEW_DATE, WPARAM(qint64(day.m_dt)));
        control->repaint();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return bench::Median(times);
}

// Both sizes, both views, three runs; true when the goals are met.
bool CrowdedDay()
{
    const COleDateTime day(2024, 6, 12, 0, 0, 0);
    QTemporaryDir home800, home3200;
    const std::unique_ptr<CTrellaneDoc> small = bench::OpenBlankDocument(home800);
    if (!small)
        return false;
    FillCrowdedDay(*small, day, 800);
    const std::unique_ptr<CTrellaneDoc> large = bench::OpenBlankDocument(home3200);
    if (!large)
        return false;
    FillCrowdedDay(*large, day, 3200);
    bool pass = true;
    for (const bool week : {false, true}) {
        const char* name = week ? "week view" : "day view";
        std::vector<double> ratios, bigs;
        for (int run = 1; run <= 3; ++run) {
            double ms[2];
            for (int k = 0; k < 2; ++k) {
                theDoc = k == 0 ? small.get() : large.get();
                ms[k] = week ? CrowdedSwitchMs<CWeekView>(day) : CrowdedSwitchMs<CDayView>(day);
            }
            if (ms[0] <= 0 || ms[1] < 0)
                return false;
            ratios.push_back(ms[1] / ms[0]);
            bigs.push_back(ms[1]);
            std::printf("crowded day, %-9s run %d: 800 %8.2f ms, 3,200 %8.2f ms, ratio %5.2f\n", name, run, ms[0],
                        ms[1], ratios.back());
            std::fflush(stdout);
        }
        const double ratio = bench::Median(ratios);
        const double big = bench::Median(bigs);
        const bool ok = ratio <= 5.0 && big < 300.0;
        std::printf("crowded day, %-9s median ratio %.2f (target <= 5), 3,200 in %.1f ms (target < 300) %s\n", name,
                    ratio, big, ok ? "ok" : "over target");
        pass &= ok;
    }
    return pass;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("load average %.2f\n", bench::LoadAverage());
    // "crowded" runs the crowded day alone.
    if (app.arguments().contains(QStringLiteral("crowded"))) {
        const bool crowded = CrowdedDay();
        std::printf("load average %.2f\n", bench::LoadAverage());
        std::printf("goal %s\n", crowded ? "met" : "not met");
        return crowded ? 0 : 1;
    }
    QTemporaryDir home;
    const std::unique_ptr<CTrellaneDoc> store = bench::OpenBlankDocument(home);
    if (!store)
        return 2;
    CTrellaneDoc& doc = *store;
    Fill(doc);
    const std::unique_ptr<CTrellaneDoc> referenceDoc = bench::OpenReferenceDocument(doc);
    CTrellaneDoc& reference = *referenceDoc;

    QWidget window;
    CWeekView* view = ShowView<CWeekView>(window);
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
            reference.SetQueryStartDate(sunday);
            reference.SetQueryEndDate(sunday + COleDateTimeSpan(6.0 + 86399.0 / 86400.0));
            reference.GetData(DT_SCHEDULE, list);
            reference.SetQueryStartDate(sunday);
            reference.SetQueryEndDate(sunday + COleDateTimeSpan(6.0 + 86399.0 / 86400.0));
            reference.GetData(DT_GOOGLESCHEDULE, list);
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
    std::fflush(stdout);
    // The crowded day in a process of its own: the views there hold the
    // grid control and their own data folders.
    const bool crowded =
        QProcess::execute(QCoreApplication::applicationFilePath(), {QStringLiteral("crowded")}) == 0;
    return sw <= 3.0 * q && crowded ? 0 : 1;
}
