// The month view's switch on sixteen years of a heavy user's data against
// the same switch on one year: the view may not grow slower with the years.
//
// Data (tests/bench/YearOfRecords.h, without the attachments, which the
// month view never reads): 2,000 appointments a year, 300 of them weekly
// series, each with two exception rows (Mask) added here; 3,000 tasks, 1,000
// journal entries, 500 cards and 50 goals (the series end after 90 days, so
// both sets show the same months of 2026). Sixteen years from 2020, against
// the one year 2026 (kFirstYearShown), the year both switches show.
// A switch: the view set to a month of 2026 and its grid drawn (as a click
// on the month arrows does, up to the last paint), alternating over the
// twelve months, all three kinds shown. Median of kSwitches each, after one
// round not counted. Goals: the sixteen-year switch at most 1.5 times the
// one-year switch, and under 100 ms. Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench_month_years
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "YearOfRecords.h"
#include "data/DataType.h"
#include "data/DocPaths.h"
#include "data/TrellaneDoc.h"
#include "platform/Guid.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "views/calendar/MonthView.h"
#include "views/calendar/WMDateCtrl.h"

namespace {

constexpr int kFirstYearShown = 6; // 2026
constexpr int kSwitches = 24;      // median of
constexpr double kRatioGoal = 1.5;
constexpr double kSwitchGoalMs = 100;

// Two exception rows for each series, written with plain SQLite on the
// closed file.
void AddMasks(const QString& path)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db,
                 "open");
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* series = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "Select GUIDKey, StartTime, EndTime From Schedule Where Repeat <> 0", -1,
                                    &series, nullptr),
                 db, "series");
    sqlite3_stmt* mask = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "Insert Into Mask Values (?, 2, ?, '', ?, ?, ?, 0, 0)", -1, &mask, nullptr),
                 db, "mask");
    while (sqlite3_step(series) == SQLITE_ROW) {
        const double start = sqlite3_column_double(series, 1);
        const double length = sqlite3_column_double(series, 2) - start;
        for (int week : {1, 3}) {
            bench::BindText(mask, 1, CreateGuidText());
            sqlite3_bind_value(mask, 2, sqlite3_column_value(series, 0));
            sqlite3_bind_double(mask, 3, start);
            sqlite3_bind_double(mask, 4, start + 7 * week);
            sqlite3_bind_double(mask, 5, start + 7 * week + length);
            bench::Check(sqlite3_step(mask), db, "mask row");
            sqlite3_reset(mask);
        }
    }
    sqlite3_finalize(series);
    sqlite3_finalize(mask);
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

QString BuildYears(const QTemporaryDir& home, int years)
{
    const QString folder = home.filePath(QStringLiteral("years%1").arg(years));
    if (!bench::CopyBlankDataFiles(folder))
        std::exit(2);
    {
        CTrellaneDoc doc(CDocPaths::InFolder(folder));
        const int first = years == 1 ? kFirstYearShown : 0;
        for (int year = first; year < first + years; ++year) {
            if (!bench::AddYear(doc, year, QString()))
                std::exit(2);
        }
    }
    AddMasks(folder + QStringLiteral("/KVEData.vdb"));
    return folder;
}

double Switch(CMonthView& view, QImage& target, int month)
{
    QElapsedTimer t;
    t.start();
    view.SetMonth(COleDateTime(2026, month, 1, 0, 0, 0), TRUE);
    QPainter painter(&target);
    view.GetGrid()->render(&painter);
    return t.nsecsElapsed() / 1e6;
}

// The median switch of the view on the data in folder.
double TimeSwitches(const QString& folder)
{
    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    theDoc->SetRegInt(QStringLiteral("MONTHVIEW_TYPE"), MONTHVIEW_SCHEDULE | MONTHVIEW_TASK | MONTHVIEW_PLOG);
    CMonthView view(nullptr);
    view.resize(1000, 700);
    view.show();
    QImage image(view.GetGrid()->size(), QImage::Format_RGB32);
    for (int month = 1; month <= 12; ++month)
        Switch(view, image, month);
    std::vector<double> times;
    for (int n = 0; n < kSwitches; ++n)
        times.push_back(Switch(view, image, 1 + n % 12));
    return bench::Median(times);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    const QString sixteen = BuildYears(home, 16);
    const QString one = BuildYears(home, 1);
    const double many = TimeSwitches(sixteen);
    const double few = TimeSwitches(one);
    std::printf("month switch, 16 years  %.1f ms (target < %.0f)\n", many, kSwitchGoalMs);
    std::printf("month switch, 1 year    %.1f ms\n", few);
    std::printf("16 years / 1 year       %.2f (target <= %.1f)\n", many / few, kRatioGoal);
    const bool met = many <= kRatioGoal * few && many < kSwitchGoalMs;
    std::printf("goal %s\n", met ? "met" : "not met");
    return met ? 0 : 1;
}
