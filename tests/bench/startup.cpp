// Start-up time of the planner on a large data file, against the SQLite
// command-line tool reading the same rows. Not run by the test suite: run it
// by hand in a build folder (the blank data files lie beside it, the planner
// is the one this build made, and "sqlite3" must be on the PATH).
//
// Data: 50,000 records (20,000 appointments, 20,000 primary tasks, 10,000
// journal entries) in the data file of a private data folder.
// Measured, the two sides taking turns, median of 5 runs each:
//   planner   the real program (offscreen), from starting the process until
//             it reports its first painted window (TRELLANE_FIRST_PAINT on
//             standard output, written only when TRELLANE_BENCH_FIRST_PAINT
//             is set); it is then closed with "MAINAPP_CLOSE" over its
//             instance channel, outside the timing
//   sqlite3   `sqlite3 -readonly` selecting every row of the three tables,
//             output to /dev/null, from process start to its end
// Target: the planner within 2 times the tool.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/Guid.h"
#include "BenchUtil.h"
#include "PlannerRun.h"

using bench::Check;
using bench::BindText;
using bench::Median;

namespace {

constexpr int kSchedules = 20000;
constexpr int kTasks = 20000;
constexpr int kPlogs = 10000;
constexpr int kRuns = 5; // median of
constexpr double kTarget = 2.0;
constexpr double kFirstDay = 42005.0; // 2015-01-01
const char* const kOtherGroup = "EECBA2FB-2DAE-4ADD-A170-3C7DA967702A"; // "기타", in the blank file

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, sql);
    return stmt;
}

void Step(sqlite3* db, sqlite3_stmt* stmt, const char* what)
{
    Check(sqlite3_step(stmt), db, what);
    sqlite3_reset(stmt);
}

// The records, written with plain SQLite over about fourteen years from
// 2015: no alarms, and no unfinished task of the last week, so that the
// start shows nothing but the window.
void Fill(const QString& path)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");

    sqlite3_stmt* schedule = Prepare(db, "Insert Into Schedule Values (?, ?, ?, ?, 0, ?, ?, ?, 0, ?, 2.0, 1, ?, 0, 0, "
                                         "0, 0, 2.0, 0)");
    for (int n = 0; n < kSchedules; ++n) {
        const double day = kFirstDay + n / 4;
        const double start = day + (8 + 2 * (n % 4)) / 24.0;
        const bool weekly = n % 200 == 0; // a few open weekly series
        BindText(schedule, 1, CreateGuidText());
        sqlite3_bind_double(schedule, 2, day);
        sqlite3_bind_double(schedule, 3, day);
        BindText(schedule, 4, QStringLiteral("일정 ") + QString::number(n));
        sqlite3_bind_double(schedule, 5, start);
        sqlite3_bind_double(schedule, 6, start + 1 / 24.0);
        sqlite3_bind_int(schedule, 7, weekly ? 3 : 0);
        sqlite3_bind_double(schedule, 8, weekly ? start : 2.0);
        sqlite3_bind_int(schedule, 9, weekly ? 2 : 0);
        Step(db, schedule, "schedule");
    }
    sqlite3_finalize(schedule);

    sqlite3_stmt* task = Prepare(db, "Insert Into Primarytask Values (?, ?, ?, ?, ?, ?, ?, 2.0, 0, 0, 0, 2.0, 2.0, 1, "
                                     "0, 0, 0)");
    for (int n = 0; n < kTasks; ++n) {
        const double day = kFirstDay + n / 10;
        BindText(task, 1, CreateGuidText());
        sqlite3_bind_double(task, 2, day);
        sqlite3_bind_double(task, 3, day);
        BindText(task, 4, QStringLiteral("할 일 ") + QString::number(n));
        sqlite3_bind_int(task, 5, n % 7);
        sqlite3_bind_int(task, 6, n % 10);
        sqlite3_bind_double(task, 7, day);
        Step(db, task, "task");
    }
    sqlite3_finalize(task);

    sqlite3_stmt* plog = Prepare(db, "Insert Into Plog Values (?, ?, ?, ?, ?, '', '', '', 0)");
    for (int n = 0; n < kPlogs; ++n) {
        const double time = kFirstDay + n / 2 + 0.5;
        BindText(plog, 1, CreateGuidText());
        sqlite3_bind_double(plog, 2, time);
        sqlite3_bind_double(plog, 3, time);
        BindText(plog, 4, QStringLiteral("기록 ") + QString::number(n));
        sqlite3_bind_text(plog, 5, kOtherGroup, -1, SQLITE_STATIC);
        Step(db, plog, "plog");
    }
    sqlite3_finalize(plog);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

double TimeSqlite(const QString& path)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    tool.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-readonly"), path,
                QStringLiteral("select * from Schedule; select * from Primarytask; select * from Plog;")});
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        bench::FailRun("sqlite3 failed", tool);
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    const bench::PlannerFolders folders = bench::PrivatePlannerFolders(root);
    const QString dataFolder = folders.dataFolder;
    const QString dataPath = dataFolder + "KVEData.vdb";
    if (!bench::CopyBlankDataFiles(dataFolder))
        return 2;
    Fill(dataPath);

    // One start first that is not counted: it settles the folders and
    // settings the way every later start finds them.
    bench::TimeToFirstPaint(QStringLiteral(TRELLANE_EXE), folders);

    std::vector<double> planner, tool;
    for (int run = 0; run < kRuns; ++run) {
        planner.push_back(bench::TimeToFirstPaint(QStringLiteral(TRELLANE_EXE), folders));
        tool.push_back(TimeSqlite(dataPath));
    }
    const double p = Median(planner);
    const double s = Median(tool);
    std::printf("records: %d appointments, %d primary tasks, %d journal entries\n", kSchedules, kTasks, kPlogs);
    std::printf("planner to first paint: median %.3f s of", p);
    for (double v : planner)
        std::printf(" %.3f", v);
    std::printf("\nsqlite3 -readonly:      median %.3f s of", s);
    for (double v : tool)
        std::printf(" %.3f", v);
    std::printf("\nratio: %.2f (target at most %.1f)\n", p / s, kTarget);
    std::printf("goal %s\n", p / s <= kTarget ? "met" : "not met");
    return p / s <= kTarget ? 0 : 1;
}
