// Years of a heavy user's data: how the backup export, the full restore,
// the quit and the list export grow from one year to four. Per year:
// 2,000 appointments (300 repeating), 3,000 tasks, 1,000 journal entries
// (200 with an attachment of 50-500 KB), 500 contacts and 50 goals with
// three middle steps each, all written through the document as the planner
// writes them (one outer transaction per year, so that building the set
// does not cost a disk flush per record). The set is built once with the
// attachments as blobs and once in the attachment folder; each is measured
// after its first year and again after its fourth (the 1-year archive is
// kept, and the restores of both sizes are taken in turns at the end).
//
// Goals, as the 4-year time over the 1-year time of the same run: full
// restore (the median of five each) <= 5, backup export <= 6, quit with nothing
// deleted <= 2; the 4-year restore gives every table the source's row count
// and keeps the bodies where the target's setting says. The quit is the
// planner's own: the program this build made is started on the set
// (offscreen, in private per-user folders whose data folder holds the set),
// left to settle after its first paint, and sent SIGTERM as a log-out does;
// the time from the signal to the process's end, the median of five.
// Printed beside it: the same quit asked for over the instance channel
// ("MAINAPP_CLOSE", the path of the menu's quit, which does not wait for the
// calendar sync to stop), and the quit's data parts measured in this
// process, the frame's backup copy of the general file and the document's
// close. The list export of all tasks and contacts of the 4-year set, run in
// a process of its own, may grow the memory over the open document by at
// most 3 times the workbook's size. "--restore-years N" times the restore of
// N years with the attachments in the folder, and nothing else.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <cstdlib>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BenchUtil.h"
#include "YearOfRecords.h"
#include "data/DataBackup.h"
#include "data/PlogFile.h"
#include "data/TrellaneDoc.h"
#include "excel/XlsExport.h"
#include "common/TextUtil.h"
#include "exchange/MergeDB.h"
#include "platform/InstanceChannel.h"
#include "platform/StringTable.h"

namespace {

constexpr int kQuits = 5; // median of
constexpr int kRestores = 5; // median of
// After its first paint the planner checks and scans the alarms (a second
// after the start): the quit comes once that is over, as a user's would.
constexpr int kSettleMs = 2000;

using bench::Fail;

const char* const kTables[] = {"Primarytask", "Schedule",   "Plog",        "PlogGroup", "MainTask",
                               "Goal",        "GoalMiddleStep", "Mission", "AddressGroup", "AddressBook",
                               "Mask",        "WeeklyVellicor"};

qint64 Count(const QString& path, const QString& sql)
{
    return bench::QueryInt64(path, sql.toUtf8());
}

// The row counts a restore must reproduce, table by table.
QString RowCounts(const QString& folder)
{
    QString counts;
    for (const char* table : kTables)
        counts += QLatin1StringView(table) + u'=' +
                  QString::number(Count(folder + QStringLiteral("/KVEData.vdb"),
                                        QStringLiteral("Select count(*) From ") + QLatin1StringView(table)))
                  + u' ';
    return counts + QStringLiteral("PlogFile=")
           + QString::number(Count(folder + QStringLiteral("/KVEFile.vdb"), QStringLiteral("Select count(*) From PlogFile")));
}

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Times {
    double exportMs = 0;
    double restoreMs = 0;
    QString archive;    // the export, kept for the restores
    QString sourceRows; // the set's rows, table by table, when exported
    double quitMs = 0;   // the planner process, from SIGTERM to its end
    double closeRequestMs = 0; // the same, from the close request
    double closeMs = 0;  // the document's close alone
    double backupMs = 0; // the frame's copy of the general file alone
    bool restoredWhole = false;
};

// The planner's per-user folders under root, private to this run; its data
// folder is DataFolderUnder(root).
QProcessEnvironment PlannerEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const struct {
        const char* name;
        const char* sub;
    } folders[] = {{"HOME", "home"},           {"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
                   {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"}};
    for (const auto& f : folders) {
        const QString path = root + u'/' + QLatin1StringView(f.sub);
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), 0700);
        env.insert(QLatin1StringView(f.name), path);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TRELLANE_BENCH_FIRST_PAINT"), QStringLiteral("1"));
    return env;
}

QString DataFolderUnder(const QString& root)
{
    return root + QStringLiteral("/data/TolvaranPlanner");
}

int ProgramCloses(const QString& folder)
{
    QFile log(folder + QStringLiteral("/TolvaranPlannerForMobile.log"));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("Program Close")) : 0;
}

enum class QuitBy { Sigterm, CloseRequest };

// One run of the planner on the data folder of env: started, left to
// settle after its first paint, then asked to quit. The milliseconds from
// the request to the process's end, or -1 (the reason on stderr) when it
// did not end normally by its close path.
double TimeProcessQuit(const QProcessEnvironment& env, const QString& folder, QuitBy by)
{
    const int closes = ProgramCloses(folder);
    QProcess planner;
    planner.setProcessEnvironment(env);
    planner.start(QStringLiteral(TRELLANE_EXE), {});
    const auto fail = [&](const char* what) {
        std::fprintf(stderr, "%s: %s\n%s\n", what, qPrintable(planner.errorString()),
                     planner.readAllStandardError().constData());
        planner.kill();
        planner.waitForFinished(5000);
        return -1.0;
    };
    QByteArray out;
    while (!out.contains("TRELLANE_FIRST_PAINT\n")) {
        if (!planner.waitForReadyRead(60000))
            return fail("the planner reported no first paint");
        out += planner.readAllStandardOutput();
    }
    QThread::msleep(kSettleMs);
    QElapsedTimer timer;
    timer.start();
    if (by == QuitBy::Sigterm) {
        planner.terminate();
    } else if (!CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("MAINAPP_CLOSE")),
                                              env.value(QStringLiteral("XDG_RUNTIME_DIR"))
                                                  + QStringLiteral("/TolvaranPlanner/"))) {
        return fail("the close request could not be sent");
    }
    if (!planner.waitForFinished(120000))
        return fail("the planner did not end when asked to quit");
    const double ms = Ms(timer);
    if (planner.exitStatus() != QProcess::NormalExit || planner.exitCode() != 0)
        return fail("the planner ended abnormally when asked to quit");
    if (ProgramCloses(folder) != closes + 1)
        return fail("the planner ended without its close path");
    return ms;
}

// The planner's quit on the set whose per-user folders are under root: one
// start that settles the folders and settings uncounted, then the median of
// kQuits of each kind, the two kinds taking turns.
bool MeasureProcessQuit(const QString& root, Times& t)
{
    const QProcessEnvironment env = PlannerEnvironment(root);
    const QString folder = DataFolderUnder(root);
    if (TimeProcessQuit(env, folder, QuitBy::Sigterm) < 0)
        return false;
    std::vector<double> quits[2];
    for (int i = 0; i < kQuits; ++i) {
        for (const QuitBy by : {QuitBy::Sigterm, QuitBy::CloseRequest}) {
            const double ms = TimeProcessQuit(env, folder, by);
            if (ms < 0)
                return false;
            quits[int(by)].push_back(ms);
        }
    }
    t.quitMs = bench::Median(quits[0]);
    t.closeRequestMs = bench::Median(quits[1]);
    return true;
}

// Export (into t.archive, kept for the restores) and (with quitParts) the
// quit's data parts, on the set in folder.
bool Measure(const QString& folder, const QString& work, Times& t, bool quitParts = true)
{
    t.archive = work + QStringLiteral("/backup-%1.mbk").arg(QDir(work).entryList({QStringLiteral("*.mbk")}).size());
    t.sourceRows = RowCounts(folder);
    {
        CTrellaneDoc doc(CDocPaths::InFolder(folder));
        CMergeDB merge(doc);
        QElapsedTimer timer;
        timer.start();
        if (merge.Export(kAllCategories, t.archive, 0, 0) != 1)
            return Fail("export");
        t.exportMs = Ms(timer);
    }
    // The quit's two data parts alone: the frame closes the connections
    // and checks and copies the general file as its backup, then the document is
    // destroyed; the median of five each.
    if (quitParts) {
        std::vector<double> closes;
        std::vector<double> copies;
        for (int i = 0; i < 5; ++i) {
            auto* doc = new CTrellaneDoc(CDocPaths::InFolder(folder));
            QElapsedTimer timer;
            timer.start();
            doc->CloseDatabase();
            const QString backup = folder + QStringLiteral("/KVEBack.bvdb");
            BackUpDataFile(folder + QStringLiteral("/KVEData.vdb"), backup, false, COleDateTime::GetCurrentTime(),
                           "bench");
            copies.push_back(Ms(timer));
            timer.restart();
            delete doc;
            closes.push_back(Ms(timer));
        }
        t.closeMs = bench::Median(closes);
        t.backupMs = bench::Median(copies);
    }
    return true;
}

// One restore of t.archive into a blank store of the storage setting: its
// time, and whether it gave every table the source's rows and the bodies
// where the setting says. What this process wrote before (the archive, the
// set) is on disk first: a user's restore does not start while the disk is
// still taking the archive it reads.
bool Restore(int storage, const QString& work, Times& t, double& ms)
{
    const QString target = work + QStringLiteral("/target");
    QDir(target).removeRecursively();
    if (!bench::CopyBlankDataFiles(target) || !bench::SettleDisk(work))
        return false;
    {
        CTrellaneDoc doc(CDocPaths::InFolder(target));
        doc.SetUserInfo(QStringLiteral("FileSaveLocationType"), QString::number(storage));
        CMergeDB merge(doc);
        QElapsedTimer timer;
        timer.start();
        if (merge.ImportBackup(kAllCategories, t.archive) != 1)
            return Fail("restore");
        ms = Ms(timer);
    }
    const QString restored = RowCounts(target);
    const QString targetFiles = target + QStringLiteral("/KVEFile.vdb");
    const qint64 inBlobs = Count(targetFiles, QStringLiteral("Select count(*) From PlogFile Where FileStream Is Not Null"));
    const qint64 rows = Count(targetFiles, QStringLiteral("Select count(*) From PlogFile"));
    const qint64 inFolder = QDir(target + QStringLiteral("/KVEData")).entryList(QDir::Files).size();
    const bool placed = storage == 0 ? inBlobs == rows && inFolder == 0 : inBlobs == 0 && inFolder == rows;
    const bool whole = t.sourceRows == restored && placed;
    if (!whole)
        std::printf("  source   %s\n  restored %s\n  bodies: %lld in blobs, %lld in the folder\n",
                    qPrintable(t.sourceRows), qPrintable(restored), static_cast<long long>(inBlobs),
                    static_cast<long long>(inFolder));
    t.restoredWhole = t.restoredWhole && whole;
    QDir(target).removeRecursively();
    return true;
}

// The restore times of the sets in sets: the median of kRestores restores
// each, taken in turns (one of each set per round, the first set changing
// from round to round), so that whatever else the machine does weighs on
// every set alike rather than on whichever was restored while it ran.
bool MeasureRestores(int storage, const QString& work, std::vector<Times*> sets)
{
    std::vector<std::vector<double>> times(sets.size());
    for (Times* t : sets)
        t->restoredWhole = true;
    for (int round = 0; round < kRestores; ++round) {
        for (size_t i = 0; i < sets.size(); ++i) {
            const size_t which = (i + size_t(round)) % sets.size();
            double ms = 0;
            if (!Restore(storage, work, *sets[which], ms))
                return false;
            times[which].push_back(ms);
        }
    }
    for (size_t i = 0; i < sets.size(); ++i) {
        sets[i]->restoreMs = bench::Median(times[i]);
        QFile::remove(sets[i]->archive);
    }
    return true;
}

// The child: opens the document on folder, then exports all tasks and
// contacts to out; prints the resident size before and the peak after.
int ListExportChild(const QString& folder, const QString& out)
{
    CTrellaneDoc doc(CDocPaths::InFolder(folder));
    // The running planner has its string table loaded long before.
    GetResString(IDS_10381);
    malloc_trim(0);
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return Fail("the peak cannot be reset"), 2;
    reset.close();
    const qint64 base = bench::StatusValue("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    if (!CXlsExport().ExportToFile((1 << 1) | (1 << 8), out))
        return Fail("list export"), 2;
    const double ms = Ms(timer);
    const qint64 peak = bench::StatusValue("VmHWM:");
    std::printf("%lld %lld %lld %.1f\n", static_cast<long long>(base), static_cast<long long>(peak),
                static_cast<long long>(QFileInfo(out).size()), ms);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--list-export") == 0)
        return ListExportChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    // "--restore-years N": only the restore of N years with the
    // attachments in the folder, timed once (no goal; the time is printed).
    if (argc == 3 && std::strcmp(argv[1], "--restore-years") == 0) {
        const int years = std::atoi(argv[2]);
        const QString folder = home.filePath(QStringLiteral("set"));
        const QString work = home.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
        if (years < 1 || !bench::CopyBlankDataFiles(folder))
            return 2;
        QElapsedTimer build;
        build.start();
        {
            CTrellaneDoc doc(CDocPaths::InFolder(folder));
            doc.SetUserInfo(QStringLiteral("FileSaveLocationType"), QStringLiteral("2"));
            for (int year = 0; year < years; ++year) {
                if (!bench::AddYear(doc, year, work))
                    return 2;
            }
        }
        std::printf("folder, %d year(s): built in %.1f s\n", years, Ms(build) / 1000);
        Times t;
        if (!Measure(folder, work, t, false) || !MeasureRestores(2, work, {&t}))
            return 2;
        std::printf("restore folder %d years %9.1f ms (export %9.1f ms); every table's rows and the bodies in the "
                    "folder: %s\n",
                    years, t.restoreMs, t.exportMs, t.restoredWhole ? "yes" : "no");
        return t.restoredWhole ? 0 : 1;
    }
    bool pass = true;
    const auto ratioRow = [&](const char* what, const char* set, double one, double four, double goal) {
        const double ratio = four / one;
        std::printf("%-8s %-7s 1 year %9.1f ms, 4 years %9.1f ms, ratio %5.2f (target <= %.0f)\n", what, set, one,
                    four, ratio, goal);
        pass = pass && ratio <= goal;
    };
    std::printf("load average (1 min) at start: %.2f\n", bench::LoadAverage());
    for (const int storage : {0, 2}) {
        const char* set = storage == 0 ? "blobs" : "folder";
        // The set lies in the data folder of the planner's own per-user
        // folders, so that the planner started on them opens it.
        const QString root = home.filePath(QStringLiteral("set%1").arg(storage));
        const QString folder = DataFolderUnder(root);
        const QString work = home.filePath(QStringLiteral("work%1").arg(storage));
        QDir().mkpath(work);
        if (!bench::CopyBlankDataFiles(folder))
            return 2;
        Times t[2];
        for (int pass4 = 0; pass4 < 2; ++pass4) {
            QElapsedTimer build;
            build.start();
            {
                CTrellaneDoc doc(CDocPaths::InFolder(folder));
                if (pass4 == 0)
                    doc.SetUserInfo(QStringLiteral("FileSaveLocationType"), QString::number(storage));
                for (int year = pass4 == 0 ? 0 : 1; year < (pass4 == 0 ? 1 : 4); ++year) {
                    if (!bench::AddYear(doc, year, work))
                        return 2;
                }
            }
            const qint64 size = QFileInfo(folder + QStringLiteral("/KVEFile.vdb")).size()
                                + QFileInfo(folder + QStringLiteral("/KVEData.vdb")).size();
            std::printf("%s, %d year(s): built in %.1f s, data files %.1f MB\n", set, pass4 == 0 ? 1 : 4,
                        Ms(build) / 1000, double(size) / 1e6);
            if (!MeasureProcessQuit(root, t[pass4]) || !Measure(folder, work, t[pass4]))
                return 2;
        }
        if (!MeasureRestores(storage, work, {&t[0], &t[1]}))
            return 2;
        ratioRow("restore", set, t[0].restoreMs, t[1].restoreMs, 5);
        ratioRow("export", set, t[0].exportMs, t[1].exportMs, 6);
        ratioRow("quit", set, t[0].quitMs, t[1].quitMs, 2);
        std::printf("         (the planner process from SIGTERM to its end; asked by \"MAINAPP_CLOSE\" instead: "
                    "%.1f / %.1f ms, ratio %.2f)\n",
                    t[0].closeRequestMs, t[1].closeRequestMs, t[1].closeRequestMs / t[0].closeRequestMs);
        std::printf("         (in the quit: the frame's backup copy of the general file %.1f / %.1f ms, the document's "
                    "close %.1f / %.1f ms)\n",
                    t[0].backupMs, t[1].backupMs, t[0].closeMs, t[1].closeMs);
        std::printf("restore %-7s 4 years: every table's rows and the bodies where the setting says: %s\n", set,
                    t[1].restoredWhole ? "yes" : "no");
        pass = pass && t[0].restoredWhole && t[1].restoredWhole;

        if (storage == 0) {
            QProcess child;
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--list-export"), folder, work + QStringLiteral("/list.xls")});
            child.waitForFinished(-1);
            std::fputs(child.readAllStandardError().constData(), stderr);
            const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || v.size() != 4)
                return Fail("the list export child failed"), 2;
            const double grown = double(v[1].toLongLong() - v[0].toLongLong());
            const double book = double(v[2].toLongLong());
            std::printf("list export, 4 years, tasks and contacts: %.1f ms, workbook %.2f MB, peak over the open "
                        "document %.2f MB, ratio %.2f (target <= 3)\n",
                        v[3].toDouble(), book / 1e6, grown / 1e6, grown / book);
            pass = pass && grown <= 3 * book;
        }
        QDir(root).removeRecursively();
        QDir(work).removeRecursively();
    }
    std::printf("load average (1 min) at end: %.2f\n", bench::LoadAverage());
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
