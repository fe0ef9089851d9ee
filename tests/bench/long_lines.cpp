// The main window switching from the day view to the week, month, weekly
// plan and main-task views and back, in the real frame with the real grid
// control, over a week of records among which some texts hold one long line:
// tasks, appointments (all day, one over three days), journal entries, main
// tasks and the week's plan. Each case runs in a process of its own: lines
// of 2,000 characters, and lines of 100,000 characters with one appointment
// of 1,000,000. A view lays out only what it can show, so every switch with
// the long lines stays within 1.5x the same switch with 2,000 characters.
// Each case runs three times, taking turns with the other, so that neither
// gets a quieter machine or a luckier process; prints the median of each
// switch over all their rounds (ms, seven rounds a run) and the ratios. Run
// offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench_long_lines
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QProcess>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "CalendarFill.h"
#include "data/MainTask.h"
#include "data/DataType.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "data/WeeklyVellicor.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "ui/ShellHooks.h"
#include "views/calendar/CalendarHooks.h"
#include "views/calendar/DayView.h"
#include "views/calendar/MonthView.h"
#include "views/calendar/WeekView.h"
#include "views/planning/MainTaskView.h"
#include "views/planning/PlogView.h"
#include "views/planning/WeeklyVellicorView.h"

namespace {

const struct {
    WORD id;
    const char* name;
} kViews[] = {{VIEW_WEEK, "week"},
              {VIEW_MONTH, "month"},
              {VIEW_WEEKLY_VELLICOR, "weekly plan"},
              {VIEW_MAIN_TASK, "main tasks"},
              {VIEW_DAY, "day"}};

// A line of length characters: Hangul words with blanks, as people type.
QString Line(int length)
{
    return bench::RepeatedText(QStringLiteral("회의 자료 준비하고 보고서 검토 "), length);
}

// The long line alone, or between a short first and last line.
QString Text(int i, int length)
{
    return i % 2 ? Line(length) : QStringLiteral("제목 %1\r\n").arg(i) + Line(length) + QStringLiteral("\r\n끝");
}

// A week of ordinary records (three appointments, three tasks and two
// journal entries a day), and among them the long ones: today an
// appointment, a task and a journal entry, an all-day appointment over three
// days, a task later in the week, a main task and the week's plan; and today
// one appointment of longest characters.
void Fill(CTrellaneDoc& doc, int length, int longest)
{
    bench::TenYearFill fill(doc, 1);
    const COleDateTime noDate = bench::TenYearFill::NoDate();
    const COleDateTime now = CClock::Current().Now();
    const double today = double(qint64(now.m_dt));
    const double sunday = today - (now.GetDayOfWeek() - 1);
    const auto appointment = [&](const QString& text, double day, int hour, bool allDay, int days) {
        CSchedule s;
        s.Content = text;
        s.StartTime = COleDateTime(allDay ? day : day + hour / 24.0);
        s.EndTime = COleDateTime(allDay ? day + days - 1 + 1439.0 / 1440.0 : day + (hour + 1) / 24.0);
        s.Allday = allDay ? 1 : 0;
        s.RepeatStartDate = s.RepeatEndDate = noDate;
        doc.NewData(&s);
    };
    const auto task = [&](const QString& text, double day) {
        CPrimaryTask t;
        t.Content = text;
        t.TaskDate = COleDateTime(day);
        t.DelayTime = t.RepeatStartDate = t.RepeatEndDate = noDate;
        doc.NewData(&t);
    };
    const auto entry = [&](const QString& text, double day, int hour) {
        CPlog p;
        p.Content = text;
        p.Group.Content = QStringLiteral("기타");
        p.SetCreateTime(COleDateTime(day + hour / 24.0));
        doc.NewData(&p);
    };
    // Ten years of a planner's ordinary records around them.
    QRandomGenerator& rng = fill.Rng();
    for (int i = 0; i < 3000; ++i) {
        appointment(QStringLiteral("일정 %1").arg(i), fill.Day(), rng.bounded(8, 20), rng.bounded(10) == 0, 1);
        task(QStringLiteral("업무 %1").arg(i), fill.Day());
        if (i % 3 == 0)
            entry(QStringLiteral("기록 %1").arg(i), fill.Day(), rng.bounded(8, 22));
    }
    for (int day = 0; day < 7; ++day) {
        for (int i = 0; i < 3; ++i) {
            appointment(QStringLiteral("일정 %1-%2").arg(day).arg(i), sunday + day, 8 + 3 * i, false, 1);
            task(QStringLiteral("업무 %1-%2").arg(day).arg(i), sunday + day);
        }
        for (int i = 0; i < 2; ++i)
            entry(QStringLiteral("기록 %1-%2").arg(day).arg(i), sunday + day, 20 + i);
    }
    appointment(Text(0, length), today, 9, false, 1);
    appointment(Text(1, length), sunday + 1, 0, true, 3);
    appointment(Text(1, longest), today, 15, false, 1);
    task(Text(0, length), today);
    task(Text(1, length), sunday + 4);
    entry(Text(0, length), today, 12);
    for (int i = 0; i < 4; ++i) {
        CMainTask m;
        m.Content = i == 0 ? Text(i, length) : QStringLiteral("주요 업무 %1").arg(i);
        doc.NewData(&m);
    }
    CWeeklyVellicor plan;
    plan.Physically = Text(0, length);
    plan.Social = QStringLiteral("가족 모임");
    plan.Mental = QStringLiteral("독서");
    plan.Spiritual = QStringLiteral("명상");
    plan.StartDate = COleDateTime(sunday);
    plan.EndDate = COleDateTime(sunday + 6);
    doc.NewData(&plan);
}

void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One case in this process: every switch's times, one "name ms ms ..." line
// each.
int RunCase(int length, int longest)
{
    QTemporaryDir home;
    const std::unique_ptr<CTrellaneDoc> doc = bench::OpenBlankDocument(home);
    if (!doc)
        return 2;
    Fill(*doc, length, longest);

    CFakeScreenList screens;
    screens.SetSingle(QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040));
    CScreenList::Install(&screens);
    ShellHooks().trayAvailable = [] { return true; };
    ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
    ShellHooks().viewCreators[VIEW_DAY] = [](QWidget* p) -> CPlannerView* { return new CDayView(p); };
    ShellHooks().viewCreators[VIEW_WEEK] = [](QWidget* p) -> CPlannerView* { return new CWeekView(p); };
    ShellHooks().viewCreators[VIEW_MONTH] = [](QWidget* p) -> CPlannerView* { return new CMonthView(p); };
    ShellHooks().viewCreators[VIEW_WEEKLY_VELLICOR] = [](QWidget* p) -> CPlannerView* {
        return new CWeeklyVellicorView(p);
    };
    ShellHooks().viewCreators[VIEW_MAIN_TASK] = [](QWidget* p) -> CPlannerView* { return new CMainTaskView(p); };
    InstallCalendarHooks();
    InstallPlogHooks();

    QPointer<CTrellaneFrame> frame = new CTrellaneFrame;
    frame->Create();
    frame->setGeometry(0, 0, 1920, 1040);
    frame->show();
    QApplication::setActiveWindow(frame);
    if (CPlannerView* day = frame->GetView(VIEW_DAY))
        day->OnInitialUpdate();
    Pump();
    // Every view made once, outside the timing.
    for (const auto& v : kViews) {
        frame->SwitchView(v.id);
        Pump();
    }
    QMap<QString, std::vector<double>> times;
    for (int round = 0; round < 7; ++round) {
        for (const auto& v : kViews) {
            if (v.id == VIEW_DAY)
                continue;
            for (const WORD id : {v.id, WORD(VIEW_DAY)}) {
                QElapsedTimer t;
                t.start();
                frame->SwitchView(id);
                Pump();
                frame->repaint();
                times[id == VIEW_DAY ? QStringLiteral("day") : QLatin1String(v.name)].push_back(t.nsecsElapsed()
                                                                                               / 1e6);
            }
        }
    }
    // What reading the week's records costs (the document's own queries):
    // read again while the file is unchanged, their rows are given again
    // without their texts being read and decoded anew.
    std::vector<double> reads;
    const COleDateTime now = CClock::Current().Now();
    const COleDateTime sunday(double(qint64(now.m_dt)) - (now.GetDayOfWeek() - 1));
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        for (const int kind : {DT_SCHEDULE, DT_PRIMARYTASK, DT_PLOG}) {
            CRecordPtrList list;
            doc->SetQueryStartDate(sunday);
            doc->SetQueryEndDate(sunday + COleDateTimeSpan(6.0 + 86399.0 / 86400.0));
            doc->GetData(kind, list);
            list.RemoveAll(TRUE);
        }
        reads.push_back(t.nsecsElapsed() / 1e6);
    }
    times.insert(QStringLiteral("reading the week"), reads);
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        std::printf("%s", qPrintable(it.key()));
        for (const double ms : it.value())
            std::printf("\t%.3f", ms);
        std::printf("\n");
    }
    delete frame.data();
    CScreenList::Install(nullptr);
    return 0;
}

// The times a run of a case printed, added to times by switch; false when
// it failed.
bool Case(int length, int longest, QMap<QString, std::vector<double>>& times)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("case"), QString::number(length), QString::number(longest)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return false;
    std::printf("lines of %d characters (longest %d):", length, longest);
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 2)
            continue;
        std::vector<double> run;
        for (qsizetype i = 1; i < parts.size(); ++i)
            run.push_back(parts[i].toDouble());
        std::printf(" %s %.2f ms;", parts[0].constData(), bench::Median(run));
        std::vector<double>& all = times[QString::fromUtf8(parts[0])];
        all.insert(all.end(), run.begin(), run.end());
    }
    std::printf("\n");
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("case"))
        return RunCase(args[2].toInt(), args[3].toInt());

    std::printf("load average %.2f\n", bench::LoadAverage());
    QMap<QString, std::vector<double>> baseTimes, largeTimes;
    for (int run = 0; run < 3; ++run) {
        if (!Case(2000, 2000, baseTimes) || !Case(100000, 1000000, largeTimes)) {
            std::fprintf(stderr, "a case did not finish\n");
            return 2;
        }
    }
    QMap<QString, double> base, large;
    for (auto it = baseTimes.cbegin(); it != baseTimes.cend(); ++it)
        base.insert(it.key(), bench::Median(it.value()));
    for (auto it = largeTimes.cbegin(); it != largeTimes.cend(); ++it)
        large.insert(it.key(), bench::Median(it.value()));
    bool met = true;
    for (const auto& v : kViews) {
        const QString name = QLatin1String(v.name);
        if (!base.contains(name) || !large.contains(name)) {
            std::fprintf(stderr, "a case did not finish\n");
            return 2;
        }
        const double ratio = large[name] / base[name];
        met &= ratio <= 1.5;
        std::printf("switch to %-12s 2,000: %8.2f ms   100,000: %8.2f ms   ratio %5.2f (target <= 1.5)\n", v.name,
                    base[name], large[name], ratio);
    }
    std::printf("reading the week's records: 2,000: %.2f ms   100,000: %.2f ms\n", base["reading the week"],
                large["reading the week"]);
    std::printf("load average %.2f\n", bench::LoadAverage());
    std::printf("goal %s\n", met ? "met" : "not met");
    return met ? 0 : 1;
}
