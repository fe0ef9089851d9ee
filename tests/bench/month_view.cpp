// The month view loading March 2025 (the 42 days from 2025-02-23) from a
// ten-year data file, against calcurse listing the same days from the same
// appointments exported to its own data folder. Checks once, outside the
// timing, that both show the same number of appointments on every day, then
// prints both medians of 15 interleaved runs and their ratio (target: ours
// at most half of calcurse's), and ours with all three kinds shown.
// Needs Debian's calcurse package; exits 77 without it. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench_month_view
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <vector>

#include "BenchUtil.h"
#include "common/DateUtil.h"
#include "data/DataType.h"
#include "data/Mask.h"
#include "data/OccurrenceStepper.h"
#include "data/Plog.h"
#include "data/PrimaryTask.h"
#include "data/QDTransaction.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "views/calendar/MonthView.h"
#include "views/calendar/WMDateCtrl.h"

namespace {

// Fills the repeat date fields of one-offs and tasks, and the RepeatEndDate of series that have no
// end; only series with IsSetRepeatEndDate get a real end date.
const COleDateTime kNoDate(1900, 1, 1, 0, 0, 0);

// Formats a date as calcurse's apts file writes it, e.g. 7 March 2025 gives "03/07/2025"; the same
// text also keys each series' masked days and makes its "!" exceptions.
QString CalDate(const COleDateTime& t)
{
    return t.Format("%m/%d/%Y");
}

// Same as CalDate with the time added after " @ ", e.g. "03/07/2025 @ 09:30".
QString CalDateTime(const COleDateTime& t)
{
    return t.Format("%m/%d/%Y @ %H:%M");
}

// One appointment as calcurse's "apts" holds it.
struct Exported {
    QString line;
};

// Writes ten years of appointments, tasks and journal entries into the document and, in step with
// each appointment, the matching calcurse line; Apts holds the lines only after Fill has run.
class CFiller
{
public:
    CFiller(CTrellaneDoc& doc) : m_doc(doc) {}

    void Fill()
    {
        // Every record written below goes through this one transaction, committed at the end of
        // Fill.
        CQDTransaction transaction(m_doc.GetGeneralDatabase());
        std::vector<CSchedule> series;
        for (int i = 0; i < 300; ++i)
            series.push_back(MakeSeries(i));
        // 600 occurrences hidden, two per series on average, each picked
        // from the series' own occurrences.
        std::map<int, QStringList> masks;
        // 600 tries: a series drawn at random, its first occurrence in a 400-day window starting
        // on a random day of the ten years; a series that has ended before the window yields no
        // occurrence and is skipped, so fewer than 600 masks may result.
        for (int m = 0; m < 600; ++m) {
            const int i = m_rng.bounded(300);
            RepeatSeries rule;
            MakeRepeatSeries(&series[i], rule);
            const double from = First().m_dt + m_rng.bounded(3650);
            COccurrenceStepper stepper(rule, COleDateTime(from), COleDateTime(from + 400));
            COleDateTime s, e;
            if (!stepper.Next(s, e))
                continue;
            CMask mask(DT_MASK_SCHEDULE);
            mask.RecordType = MASK_SCHEDULE;
            mask.RepeatFK = series[i].GetGUIDKey();
            mask.StartDay = s;
            mask.EndDay = e;
            mask.SetCreateTime(s);
            mask.SetModifyTime(s);
            // A day already masked on that series is not written twice, and the day joins the list
            // only when NewData returns 0, so the "!" exceptions in calcurse match exactly the
            // masks in the file.
            if (!masks[i].contains(CalDate(s)) && m_doc.NewData(&mask) == 0)
                masks[i] << CalDate(s);
        }
        // Series lines are built only after every mask exists, so each carries its complete list
        // of exceptions.
        for (int i = 0; i < 300; ++i)
            m_apts << SeriesLine(series[i], masks[i]);

        // Week by week from 2016-01-01 up to 2025-12-31: five one-offs and ten tasks on random
        // days of the week, and three journal entries on each day; only the one-offs reach
        // calcurse.
        for (COleDateTime week = First(); week < Last(); week = week + COleDateTimeSpan(7.0)) {
            for (int n = 0; n < 5; ++n)
                OneOff(week + COleDateTimeSpan(double(m_rng.bounded(7))));
            for (int n = 0; n < 10; ++n)
                Task(week + COleDateTimeSpan(double(m_rng.bounded(7))));
            for (int d = 0; d < 7; ++d)
                for (int n = 0; n < 3; ++n)
                    Plog(week + COleDateTimeSpan(double(d)));
        }
        transaction.Commit();
    }

    const QStringList& Apts() const { return m_apts; }

private:
    static COleDateTime First() { return COleDateTime(2016, 1, 1, 0, 0, 0); }
    static COleDateTime Last() { return COleDateTime(2025, 12, 31, 0, 0, 0); }

    // bounded(n) returns 0 to n-1, so the day is at midnight, on or after First and always before
    // Last.
    COleDateTime RandomDay()
    {
        return COleDateTime(First().m_dt + m_rng.bounded(int(Last().m_dt - First().m_dt)));
    }

    // kind is i % 6, so the 300 series split into 50 of each kind; the series is written with
    // NewData and then returned, and Fill takes the masks' RepeatFK from this returned copy.
    CSchedule MakeSeries(int i)
    {
        CSchedule s;
        COleDateTime day = RandomDay();
        const int kind = i % 6;
        s.Content = QStringLiteral("반복 %1").arg(i);
        s.RepeatTime = 1;
        switch (kind) {
        case 0: // every n days
            s.Repeat = RepeatEveryNDays;
            // An interval of 2 to 10 days.
            s.RepeatTime = WORD(m_rng.bounded(2, 11));
            break;
        case 1: { // weekly on one to three weekdays, the start among them
            s.Repeat = RepeatWeekly;
            // Every 1 to 3 weeks; the start day's own weekday is always in the mask, so the start
            // is an occurrence, and 0 to 2 extra weekdays (1 to 7) are added, which may repeat one
            // already set.
            s.RepeatTime = WORD(m_rng.bounded(1, 4));
            int mask = WeekdayBit(day.GetDayOfWeek());
            for (int n = m_rng.bounded(3); n > 0; --n)
                mask |= WeekdayBit(m_rng.bounded(1, 8));
            s.RepeatDayOfWeek = WORD(mask);
            break;
        }
        case 2: // monthly on a day 1-28
            s.Repeat = RepeatMonthlyOnDay;
            // Day 1 to 28, so every month has it.
            day = COleDateTime(day.GetYear(), day.GetMonth(), m_rng.bounded(1, 29), 0, 0, 0);
            break;
        case 3: { // monthly on the nth or last weekday
            s.Repeat = RepeatMonthlyOnWeekday;
            // Order 1 to 5, where 5 means last; the start moves to that weekday of its own month
            // so that it is itself an occurrence.
            const int order = m_rng.bounded(1, 6);
            s.RepeatWeekOrder = WORD(order);
            day = NthWeekday(day.GetYear(), day.GetMonth(), order, day.GetDayOfWeek());
            break;
        }
        case 4: // yearly on a date other than 29 February
            s.Repeat = RepeatYearlyOnDate;
            // A 29 February start moves to 1 March, so a yearly date exists every year.
            if (day.GetMonth() == 2 && day.GetDay() == 29)
                day = day + COleDateTimeSpan(1.0);
            break;
        default: { // yearly on the nth weekday of a month
            s.Repeat = RepeatYearlyOnWeekday;
            const int order = m_rng.bounded(1, 6);
            s.RepeatWeekOrder = WORD(order);
            day = NthWeekday(day.GetYear(), day.GetMonth(), order, day.GetDayOfWeek());
            break;
        }
        }
        // Starts on a half hour from 08:00 (16 × 30 min) to 19:30 (39 × 30 min) and lasts 30 to
        // 120 minutes.
        const int start = m_rng.bounded(16, 40) * 30;
        s.StartTime = COleDateTime(day.m_dt + start / 1440.0);
        s.EndTime = COleDateTime(day.m_dt + (start + 30 * m_rng.bounded(1, 5)) / 1440.0);
        s.RepeatStartDate = s.StartTime;
        s.RepeatEndDate = kNoDate;
        // Only i divisible by 3 gets an end, i.e. kinds 0 and 3; weekly, monthly-on-day and both
        // yearly kinds never end.
        if (i % 3 == 0) {
            s.IsSetRepeatEndDate = 1;
            // 60 to 2,499 days after the start day, cut to midnight so the end date matches
            // calcurse's date-only end.
            s.RepeatEndDate = COleDateTime(day.m_dt + m_rng.bounded(60, 2500));
            s.RepeatEndDate = COleDateTime(s.RepeatEndDate.GetYear(), s.RepeatEndDate.GetMonth(),
                                           s.RepeatEndDate.GetDay(), 0, 0, 0);
        }
        s.SetCreateTime(day);
        s.SetModifyTime(day);
        m_doc.NewData(&s);
        return s;
    }

    // The order-th (5: last) weekday of the month.
    static COleDateTime NthWeekday(int year, int month, int order, int weekday)
    {
        // GetDayOfWeek counts 1 for Sunday to 7 for Saturday. Example: Friday (6), order 2, March
        // 2025: 1 March is a Saturday, the walk reaches Friday the 7th, plus 7 days gives the
        // 14th.
        if (order == 5) {
            COleDateTime d(year, month, GetDaysInMonth(year, month), 0, 0, 0);
            while (d.GetDayOfWeek() != weekday)
                d = d - COleDateTimeSpan(1.0);
            return d;
        }
        COleDateTime d(year, month, 1, 0, 0, 0);
        while (d.GetDayOfWeek() != weekday)
            d = d + COleDateTimeSpan(1.0);
        return d + COleDateTimeSpan(7.0 * (order - 1));
    }

    static QString SeriesLine(const CSchedule& s, const QStringList& masked)
    {
        // Turns 1-based Sunday into 0, so the weekday number goes straight into the w codes; order
        // 2 on a Friday gives 7 × 2 + 5 = 19, a last Friday gives -(7 + 5) = -12.
        const int weekday = s.StartTime.GetDayOfWeek() - 1; // Sunday 0
        const int order = s.RepeatWeekOrder;
        const QString nth = order == 5 ? QString::number(-(7 + weekday)) : QString::number(7 * order + weekday);
        QString rule;
        QString tail;
        switch (s.Repeat) {
        case RepeatEveryNDays: rule = QStringLiteral("%1D").arg(s.RepeatTime); break;
        case RepeatWeekly:
            rule = QStringLiteral("%1W").arg(s.RepeatTime);
            // Weekday bits 1 to 7 become w0 to w6 in the tail.
            for (int d = 1; d <= 7; ++d)
                if (s.RepeatDayOfWeek & WeekdayBit(d))
                    tail += QStringLiteral(" w%1").arg(d - 1);
            break;
        case RepeatMonthlyOnDay: rule = QStringLiteral("1M"); break;
        case RepeatMonthlyOnWeekday:
            rule = QStringLiteral("1M");
            tail = QStringLiteral(" w") + nth;
            break;
        case RepeatYearlyOnDate: rule = QStringLiteral("1Y"); break;
        default:
            rule = QStringLiteral("1Y");
            tail = QStringLiteral(" w%1 m%2").arg(nth).arg(s.StartTime.GetMonth());
            break;
        }
        // The text is built in a fixed order: repeat rule, " -> " end date, weekday tail, then one
        // " !" per masked day.
        if (s.IsSetRepeatEndDate)
            rule += QStringLiteral(" -> ") + CalDate(s.RepeatEndDate);
        rule += tail;
        for (const QString& day : masked)
            rule += QStringLiteral(" !") + day;
        // Example: "01/05/2020 @ 09:00 -> 01/05/2020 @ 10:00 {3D -> 06/30/2021 !02/01/2020} |반복
        // 6".
        return QStringLiteral("%1 -> %2 {%3} |%4")
            .arg(CalDateTime(s.StartTime), CalDateTime(s.EndTime), rule, s.Content);
    }

    // One in ten is all day, written as a dated "[1]" line; one in ten runs over one or two extra
    // days, ending between 01:00 and 19:30; the rest start 08:00 to 21:30 and last 30 to 120
    // minutes.
    void OneOff(const COleDateTime& day)
    {
        CSchedule s;
        s.Content = QStringLiteral("일정 %1").arg(++m_count);
        s.RepeatStartDate = s.RepeatEndDate = kNoDate;
        const int kind = m_rng.bounded(10);
        if (kind == 0) {
            s.Allday = 1;
            s.StartTime = day;
            s.EndTime = COleDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 23, 59, 59);
            m_apts << CalDate(day) + QStringLiteral(" [1] ") + s.Content;
        } else {
            const int start = m_rng.bounded(16, 44) * 30;
            s.StartTime = COleDateTime(day.m_dt + start / 1440.0);
            const int days = kind == 1 ? m_rng.bounded(1, 3) : 0; // over two or three days
            s.EndTime = COleDateTime(day.m_dt + days + (days ? m_rng.bounded(2, 40) * 30 : start + 30 * m_rng.bounded(1, 5)) / 1440.0);
            // An end falling exactly at 00:00 is moved to 00:30.
            if (s.EndTime.GetHour() == 0 && s.EndTime.GetMinute() == 0)
                s.EndTime = s.EndTime + COleDateTimeSpan(0, 0, 30, 0);
            m_apts << QStringLiteral("%1 -> %2 |%3").arg(CalDateTime(s.StartTime), CalDateTime(s.EndTime), s.Content);
        }
        s.SetCreateTime(day);
        s.SetModifyTime(day);
        m_doc.NewData(&s);
    }

    // Tasks go only into the document, with status 0 to 6 and priority 0 to 9; they are counted in
    // the last timing, never in the check.
    void Task(const COleDateTime& day)
    {
        CPrimaryTask t;
        t.Content = QStringLiteral("업무 %1").arg(++m_count);
        t.TaskDate = day;
        t.Status = WORD(m_rng.bounded(7));
        t.Priority = WORD(m_rng.bounded(10));
        t.RepeatStartDate = t.RepeatEndDate = kNoDate;
        t.SetCreateTime(day);
        t.SetModifyTime(day);
        m_doc.NewData(&t);
    }

    void Plog(const COleDateTime& day)
    {
        CPlog p;
        p.Content = QStringLiteral("기록 %1").arg(++m_count);
        p.Group.Content = QStringLiteral("기타");
        // The entry's create time falls between 06:00 and 22:59 of its day.
        p.SetCreateTime(COleDateTime(day.m_dt + m_rng.bounded(6 * 60, 23 * 60) / 1440.0));
        p.SetModifyTime(p.GetCreateTime());
        m_doc.NewData(&p);
    }

    CTrellaneDoc& m_doc;
    // The fixed seed makes every run build the same data and the same calcurse lines.
    QRandomGenerator m_rng{20250301};
    QStringList m_apts;
    // A single counter shared by one-offs, tasks and journal entries, so no two contents carry the
    // same number.
    int m_count = 0;
};

// Truncates any existing file; returns false only when the file cannot be opened for writing.
bool WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text.toUtf8());
    return true;
}

// Read-only query of calendar appointments over the same 42 days as the month grid, starting
// Sunday 2025-02-23.
QStringList CalcurseArgs(const QString& folder)
{
    return {QStringLiteral("--read-only"), QStringLiteral("-D"), folder, QStringLiteral("-Q"),
            QStringLiteral("--filter-type"), QStringLiteral("cal"), QStringLiteral("--startday=02/23/2025"),
            QStringLiteral("--range=42")};
}

// One calcurse run, output to /dev/null; its wall time in ms.
double RunCalcurse(const QString& program, const QString& folder)
{
    // The time includes starting the process and reading its data folder, not only the listing.
    QElapsedTimer t;
    t.start();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, CalcurseArgs(folder));
    process.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

// Times SetMonth together with drawing the grid into target, so painting counts as well as
// loading.
double LoadOurs(CMonthView* view, QImage& target)
{
    QElapsedTimer t;
    t.start();
    view->SetMonth(COleDateTime(2025, 3, 1, 0, 0, 0), TRUE);
    QPainter painter(&target);
    view->GetGrid()->render(&painter);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, because the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString calcurse = QStandardPaths::findExecutable(QStringLiteral("calcurse"));
    if (calcurse.isEmpty()) {
        std::printf("calcurse is missing (Debian package calcurse): nothing to compare with\n");
        // 77 is the usual exit code a test runner reads as skipped.
        return 77;
    }
    QTemporaryDir home;
    const QString folder = bench::PrepareDataFolder(home);
    if (folder.isEmpty())
        return 2;
    CTrellaneDoc doc(folder + QStringLiteral("/KVEData.vdb"), folder + QStringLiteral("/KVEFile.vdb"));
    CFiller filler(doc);
    filler.Fill();

    const QString calFolder = home.filePath(QStringLiteral("calcurse"));
    QDir().mkpath(calFolder);
    if (!WriteFile(calFolder + QStringLiteral("/apts"), filler.Apts().join(u'\n') + u'\n')
        || !WriteFile(calFolder + QStringLiteral("/todo"), QString())
        || !WriteFile(calFolder + QStringLiteral("/conf"), QStringLiteral("general.firstdayofweek=sunday\n"))) {
        std::fprintf(stderr, "the calcurse folder could not be written\n");
        return 2;
    }

    // Only appointments are shown while checking and timing against calcurse, which lists nothing
    // else.
    theDoc->SetRegInt(QStringLiteral("MONTHVIEW_TYPE"), MONTHVIEW_SCHEDULE);
    CMonthView view(nullptr);
    view.resize(1000, 700);
    view.show();
    // One image sized to the grid is reused by every load.
    QImage image(view.GetGrid()->size(), QImage::Format_RGB32);

    // The check: appointments per day, ours against calcurse's listing.
    LoadOurs(&view, image);
    std::map<QString, int> ours, theirs;
    // Only DT_SCHEDULE items are counted; theirs gets a zero for each grid day, so a day calcurse
    // leaves out still compares as 0.
    for (int i = 1; i <= CWMDateCtrl::kCellCount; ++i) {
        CWVCellData* cell = view.GetGrid()->FindCell(i);
        int n = 0;
        for (int k = 0; k < cell->GetItemCount(); ++k)
            if (cell->GetItem(k)->GetDataType() == DT_SCHEDULE)
                ++n;
        ours[cell->GetDate().Format("%m/%d/%y")] = n;
        theirs[cell->GetDate().Format("%m/%d/%y")] = 0;
    }
    QProcess listing;
    listing.start(calcurse, CalcurseArgs(calFolder));
    listing.waitForFinished(-1);
    QString day;
    // A line ending in ":" with no leading space sets the current day; " - " and " * " lines count
    // toward it, and item lines before the first day line are ignored.
    for (const QString& line : QString::fromUtf8(listing.readAllStandardOutput()).split(u'\n')) {
        if (line.endsWith(u':') && !line.startsWith(u' '))
            day = line.chopped(1);
        else if ((line.startsWith(QStringLiteral(" - ")) || line.startsWith(QStringLiteral(" * "))) && !day.isEmpty())
            ++theirs[day];
    }
    int differing = 0;
    int total = 0;
    // Only the grid's 42 days are compared; calcurse days outside them are never counted.
    for (const auto& [date, n] : ours) {
        total += n;
        if (theirs[date] != n) {
            ++differing;
            std::printf("differs %s: ours %d, calcurse %d\n", qPrintable(date), n, theirs[date]);
        }
    }
    std::printf("appointments shown   %d on 42 days\n", total);
    std::printf("days that differ     %d (expected 0)\n", differing);

    // The timing: one warm-up each, then 15 interleaved runs.
    RunCalcurse(calcurse, calFolder);
    LoadOurs(&view, image);
    std::vector<double> ourTimes, theirTimes;
    // Alternating the runs spreads any drift in machine load over both medians.
    for (int run = 0; run < 15; ++run) {
        ourTimes.push_back(LoadOurs(&view, image));
        theirTimes.push_back(RunCalcurse(calcurse, calFolder));
    }
    const double oursMedian = bench::Median(ourTimes);
    const double theirsMedian = bench::Median(theirTimes);
    std::printf("month view median    %.2f ms\n", oursMedian);
    std::printf("calcurse median      %.2f ms\n", theirsMedian);
    std::printf("ours / calcurse      %.2f (target 0.50)\n", oursMedian / theirsMedian);

    // Only appointments were on, so toggling tasks and journal entries shows all three kinds.
    for (int bit : {MONTHVIEW_TASK, MONTHVIEW_PLOG})
        SendMessage(&view, WM_COMMAND, bit == MONTHVIEW_TASK ? ID_MONTH_TASK_TOGGLE : ID_MONTH_PLOG_TOGGLE, 0);
    std::vector<double> allKinds;
    LoadOurs(&view, image);
    for (int run = 0; run < 15; ++run)
        allKinds.push_back(LoadOurs(&view, image));
    std::printf("all three kinds      %.2f ms (no target)\n", bench::Median(allKinds));
    // The goal line also needs the 0.5 speed target, but the exit code rests only on the per-day
    // check: a median of 0.6 × calcurse's prints "not met" and still exits 0.
    std::printf("goal %s\n", differing == 0 && oursMedian <= 0.5 * theirsMedian ? "met" : "not met");
    return differing == 0 ? 0 : 1;
}
