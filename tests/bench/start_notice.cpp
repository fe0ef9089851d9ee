// What a start shows, and how soon, where it cannot simply hand over to the
// planner that runs; and how soon the planner ends when the display goes
// during an export run from its dialog. On a private X server (Xvfb) the
// benchmark starts itself; not run by the test suite: run it by hand in a
// build folder, pinned to two cores as CI's machine has them:
//   taskset -c 0,1 ./bench_start_notice
// The cores are kept busy meanwhile (two spinning threads of this program at
// the same priority): "at load".
//
// 1. The start's notice beside a stopped planner: from the second start's
//    exec until a window of its own is mapped (xdotool, polled every 10 ms).
//    Also beside a planner stopped inside its close (the notice says it
//    closes). Goal: at most 2.0 s in every run.
// 2. The export's stop at the display's loss: the export of a 300 MB data
//    file begun from its dialog (자료 교환 > 내보내기, as the process test
//    drives it), the X server ended once its part file is there: from the
//    display's end until the planner has exited (it stops the export at its
//    next safe point, removes the part file and waits for it). Goal: at most
//    1.0 s in every run, exit 0, no part file left.
// 3. A second start during a long restore (a million daily records, begun
//    from 자료 교환 > 가져오기), the first planner's windows iconified under
//    openbox: from the second start's exec until the first window the user
//    sees (the running planner's, or the start's own notice) is mapped; the
//    restore's transaction still open then. Goal: at most 2.0 s in every run.
// 3 runs each; every time is printed. With the argument "restore", part 3
// alone.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <signal.h>
#include <sqlite3.h>

#include "BenchUtil.h"
#include "PlannerRun.h"
#include "../support/LargeDataFile.h"
#include "../support/PrivateDisplay.h"
#include "../support/RestoreArchive.h"

namespace {

constexpr int kRuns = 3;
constexpr double kNoticeGoalS = 2.0;
constexpr double kExportStopGoalS = 1.0;

bool Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

bool WaitFor(const std::function<bool()>& done, int ms, int stepMs = 20)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
        QThread::msleep(stepMs);
    }
    return true;
}

using CDisplay = testsupport::CPrivateDisplay;

// Two threads spinning on the cores this program may use.
class CLoad
{
public:
    CLoad()
    {
        for (int i = 0; i < 2; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long n = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    n = n + 1;
            });
    }
    ~CLoad()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

struct Planner {
    QProcess process;
    QByteArray out;
    ~Planner()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(60000);
        }
    }
    bool Start(const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(QStringLiteral(TRELLANE_EXE), {});
        return process.waitForStarted(60000);
    }
    bool Painted()
    {
        out += process.readAllStandardOutput();
        return out.contains("TRELLANE_FIRST_PAINT\n");
    }
};

QString LogOf(const bench::PlannerFolders& folders)
{
    QFile log(folders.dataFolder + "TolvaranPlannerForMobile.log");
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// One second start beside the planner that runs (stopped, or stopped in its
// close): seconds from its exec until a window of its own is mapped.
double TimeToNotice(const CDisplay& display, const QProcessEnvironment& env)
{
    Planner second;
    QElapsedTimer timer;
    timer.start();
    if (!second.Start(env))
        return -1;
    if (!WaitFor([&] { return !display.VisibleWindowsOf(second.process.processId()).isEmpty(); }, 60000, 10))
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

bool NoticeRuns(const char* what, bool inItsClose, bool& met)
{
    QTemporaryDir root;
    const bench::PlannerFolders folders = bench::PrivatePlannerFolders(root);
    if (!bench::CopyBlankDataFiles(folders.dataFolder))
        return false;
    CDisplay display;
    if (!display.Start().isEmpty())
        return Fail("Xvfb did not start");
    const QProcessEnvironment env = display.On(folders.env, root.filePath("runtime"));
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        Planner first;
        if (!first.Start(env) || !WaitFor([&] { return first.Painted(); }, 120000))
            return Fail("the first planner showed no window");
        const qsizetype logBefore = LogOf(folders).size();
        if (inItsClose) {
            // Stopped once its close's backup has begun.
            if (!CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("MAINAPP_CLOSE")),
                                               folders.channelFolder)
                || !WaitFor([&] { return LogOf(folders).mid(logBefore).contains("Backup"); }, 120000, 5))
                return Fail("the first planner's close did not begin");
        }
        ::kill(pid_t(first.process.processId()), SIGSTOP);
        double seconds = -1;
        {
            const CLoad load;
            seconds = TimeToNotice(display, env);
        }
        if (seconds < 0)
            return Fail("the second start showed nothing");
        times.push_back(seconds);
        ::kill(pid_t(first.process.processId()), SIGCONT);
        first.process.kill();
        first.process.waitForFinished(60000);
        // The second start ended with its notice (killed by Planner's end).
        QThread::msleep(300);
    }
    std::printf("exec to the start's notice, %s, at load:", what);
    for (double t : times) {
        std::printf(" %.3f s", t);
        met = met && t <= kNoticeGoalS;
    }
    std::printf(" (goal at most %.1f s)\n", kNoticeGoalS);
    return true;
}

// A data file made large (daily records), as the process test makes it.
bool MakeLarge(const QString& path, int megabytes)
{
    return testsupport::AddDailyRecordMegabytes(path, megabytes) == SQLITE_OK;
}

bool ExportStopRuns(bool& met)
{
    QTemporaryDir root;
    const bench::PlannerFolders folders = bench::PrivatePlannerFolders(root);
    if (!bench::CopyBlankDataFiles(folders.dataFolder) || !MakeLarge(folders.dataFolder + "KVEData.vdb", 300))
        return Fail("the large data file cannot be made");
    const QString home = root.filePath("home");
    const auto parts = [&] { return QDir(home).entryList({"*.part"}, QDir::Files | QDir::Hidden); };
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        CDisplay display;
        if (!display.Start().isEmpty())
            return Fail("Xvfb did not start");
        const QProcessEnvironment env = display.On(folders.env, root.filePath("runtime"));
        Planner planner;
        if (!planner.Start(env) || !WaitFor([&] { return planner.Painted(); }, 120000)
            || !WaitFor([&] { return !display.VisibleWindowsOf(planner.process.processId()).isEmpty(); }, 60000))
            return Fail("the planner showed no window");
        const QStringList before = display.VisibleWindowsOf(planner.process.processId());
        if (!display.XDoTool({"mousemove", "--window", before.first(), "177", "15", "click", "1"}))
            return Fail("the menu cannot be clicked");
        QStringList dialog;
        if (!WaitFor(
                [&] {
                    display.XDoTool({"key", "e"});
                    dialog = display.VisibleWindowsOf(planner.process.processId());
                    for (const QString& window : before)
                        dialog.removeAll(window);
                    return !dialog.isEmpty();
                },
                60000, 200))
            return Fail("the export's dialog did not open");
        display.XDoTool({"mousemove", "--window", dialog.first(), "32", "65", "click", "1"});
        display.XDoTool({"mousemove", "--window", dialog.first(), "30", "30"});
        display.XDoTool({"key", "Return"});
        if (!WaitFor([&] { return !parts().isEmpty(); }, 60000, 5))
            return Fail("the export did not begin");
        // Well inside the whole-file copy.
        QThread::msleep(500);
        QElapsedTimer sinceLoss;
        sinceLoss.start();
        display.End();
        if (!planner.process.waitForFinished(300000))
            return Fail("the planner did not end");
        const double seconds = double(sinceLoss.nsecsElapsed()) / 1e9;
        times.push_back(seconds);
        const bool clean = planner.process.exitStatus() == QProcess::NormalExit && planner.process.exitCode() == 0
                           && parts().isEmpty();
        std::printf("  run %d: exit %d, part files left %lld\n", run + 1, planner.process.exitCode(),
                    static_cast<long long>(parts().size()));
        met = met && clean;
        for (const QString& archive : QDir(home).entryList({"QDExpt_*"}, QDir::Files))
            QFile::remove(home + '/' + archive);
    }
    std::printf("the display's loss to the planner's end, during an export of a 300 MB file:");
    for (double t : times) {
        std::printf(" %.3f s", t);
        met = met && t <= kExportStopGoalS;
    }
    std::printf(" (goal at most %.1f s)\n", kExportStopGoalS);
    return true;
}

bool RestoreRuns(bool& met)
{
    constexpr int kRows = 1000000;
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QTemporaryDir root;
        const bench::PlannerFolders folders = bench::PrivatePlannerFolders(root);
        // A start and close on the blank files makes them the planner's.
        if (!bench::CopyBlankDataFiles(folders.dataFolder) || bench::TimeToFirstPaint(TRELLANE_EXE, folders) < 0)
            return Fail("the data files cannot be made");
        const QString data = folders.dataFolder + "KVEData.vdb";
        const QString archive = root.filePath("home") + "/long.mbk";
        if (!testsupport::MakeRestoreArchive(data, root.filePath("archive-work"), archive, kRows))
            return Fail("the archive cannot be made");
        CDisplay display;
        if (!display.Start().isEmpty() || !display.StartWindowManager())
            return Fail("Xvfb with openbox did not start");
        QProcessEnvironment env = display.On(folders.env, root.filePath("runtime"));
        env.remove("TRELLANE_BENCH_FIRST_PAINT");
        Planner first;
        if (!first.Start(env)
            || !WaitFor([&] { return !display.VisibleWindowsOf(first.process.processId()).isEmpty(); }, 120000))
            return Fail("the planner showed no window");
        QThread::msleep(500);
        const QString journal = data + "-journal";
        if (!testsupport::RestoreFromItsDialog(display, first.process.processId(), archive)
            || !WaitFor([&] { return QFileInfo::exists(journal); }, 120000))
            return Fail("the restore did not begin");
        if (!WaitFor(
                [&] {
                    const QStringList shown = display.VisibleWindowsOf(first.process.processId());
                    for (const QString& window : shown)
                        display.XDoTool({"windowminimize", window});
                    return shown.isEmpty();
                },
                60000))
            return Fail("the planner's windows cannot be put away");
        double seconds = -1;
        bool stillRestoring = false;
        {
            const CLoad load;
            Planner second;
            QElapsedTimer timer;
            timer.start();
            if (!second.Start(env))
                return Fail("the second start did not start");
            if (WaitFor(
                    [&] {
                        return !display.VisibleWindowsOf(first.process.processId()).isEmpty()
                               || !display.VisibleWindowsOf(second.process.processId()).isEmpty();
                    },
                    120000, 10))
                seconds = double(timer.nsecsElapsed()) / 1e9;
            stillRestoring = QFileInfo::exists(journal);
        }
        if (seconds < 0)
            return Fail("nothing was shown");
        std::printf("  run %d: %s\n", run + 1, stillRestoring ? "during the restore" : "the restore had ended");
        met = met && stillRestoring;
        times.push_back(seconds);
        display.End();
        first.process.waitForFinished(300000);
    }
    std::printf("exec to the first window seen, a second start during a restore, at load:");
    for (double t : times) {
        std::printf(" %.3f s", t);
        met = met && t <= kNoticeGoalS;
    }
    std::printf(" (goal at most %.1f s)\n", kNoticeGoalS);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("xdotool").isEmpty())
        return Fail("Xvfb and xdotool are needed"), 2;
    std::printf("cores this run may use: %d\n", QThread::idealThreadCount());
    bool met = true;
    const bool restoreAlone = argc > 1 && qstrcmp(argv[1], "restore") == 0;
    if (restoreAlone) {
        if (!RestoreRuns(met))
            return 2;
        std::printf("load average (1 min) at end: %.2f\ngoal %s\n", bench::LoadAverage(), met ? "met" : "not met");
        return met ? 0 : 1;
    }
    if (!NoticeRuns("beside a stopped planner", false, met) || !NoticeRuns("beside a planner stopped in its close", true, met))
        return 2;
    if (!ExportStopRuns(met) || !RestoreRuns(met))
        return 2;
    std::printf("load average (1 min) at end: %.2f\ngoal %s\n", bench::LoadAverage(), met ? "met" : "not met");
    return met ? 0 : 1;
}
