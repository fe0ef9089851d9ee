// The close's check of the general-data file, before its backup copy.
//
// A data file of at least 500 MB (1.2 million tasks, appointments and
// journal entries of a few hundred characters each, written with plain SQLite
// in one transaction into a copy of the blank file, in a folder of this run
// that is removed at its end): the close's backup (`BackUpDataFile`, the
// full check, then the page copy) is timed against the sqlite3 command-line
// tool's own "PRAGMA integrity_check" on the same file, taken in turns, the
// median of three each, after a first read that brings the file into the
// system's cache for both. Goal: the close's check (its own time, which the
// backup reports, plus whatever the backup spends checking the copy) over
// sqlite3's <= 1.2. Printed beside it: the close as it was, the full check on a
// plain connection, then the page copy checked again by a quick check; and
// the planner's own quit on the file, by the close request and by SIGTERM,
// each of which must end with the backup written (no goal on its time).
//
// Sixteen years of a heavy user's data (tests/bench/YearOfRecords.h, without
// the attachments, which live in the other file): the close's data parts,
// measured in this process as the planner runs them (the connections
// closed, the general file backed up, the document destroyed), with the
// check and without it (the page copy checked as before the full check came
// in), median of five each, in turns. Goal: with the check at most 1 s
// longer than without. "--file PATH" measures the close's check on a copy
// of that data file instead of the one made here, and nothing else.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "BenchUtil.h"
#include "PlannerRun.h"
#include "YearOfRecords.h"
#include "data/DataBackup.h"
#include "data/QDDatabase.h"
#include "data/TrellaneDoc.h"

namespace {

constexpr qint64 kBigFileBytes = 500LL * 1000 * 1000;
constexpr int kBigRows = 1200000;
constexpr int kRounds = 3;     // median of, for the big file
constexpr int kCloses = 5;     // median of, for sixteen years
constexpr int kYears = 16;
constexpr double kRatioGoal = 1.2;
constexpr double kCloseGoalMs = 1000;

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The big file: rows spread over three tables with their GUID indexes,
// keys in random order as the planner makes them.
bool MakeBigFile(const QString& path)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), db,
                 "open");
    bench::Check(sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr),
                 db, "begin");
    const char* const inserts[] = {
        "Insert Into Primarytask (GUIDKey, CreateTime, ModifyTime, Content, Status, Priority, TaskDate, IsDelete) "
        "Values (?1, ?2, ?2, ?3, 0, 1, ?2, 0)",
        "Insert Into Schedule (GUIDKey, CreateTime, ModifyTime, Content, StartTime, EndTime, IsDelete) "
        "Values (?1, ?2, ?2, ?3, ?2, ?2 + 0.04, 0)",
        "Insert Into Plog (GUIDKey, CreateTime, ModifyTime, Content, IsDelete) Values (?1, ?2, ?2, ?3, 0)",
    };
    sqlite3_stmt* statements[3] = {};
    for (int i = 0; i < 3; ++i)
        bench::Check(sqlite3_prepare_v2(db, inserts[i], -1, &statements[i], nullptr), db, "prepare");
    QRandomGenerator gen(110);
    for (int n = 0; n < kBigRows; ++n) {
        sqlite3_stmt* insert = statements[n % 3];
        const QString key = u'{' + QString::number(gen.generate64(), 16).toUpper().rightJustified(16, u'0')
                            + QString::number(gen.generate64(), 16).toUpper().rightJustified(16, u'0') + u'}';
        bench::BindText(insert, 1, key);
        sqlite3_bind_double(insert, 2, 43831.0 + n / 300.0);
        bench::BindText(insert, 3, bench::Words(gen, n % 3 == 2 ? 60 : 25));
        bench::Check(sqlite3_step(insert), db, "insert");
        sqlite3_reset(insert);
    }
    for (sqlite3_stmt* statement : statements)
        sqlite3_finalize(statement);
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return QFileInfo(path).size() >= kBigFileBytes;
}

// sqlite3's own full check of the file, by its command-line tool: the
// milliseconds from its start to its end, or -1.
double Sqlite3Check(const QString& tool, const QString& path)
{
    QProcess sqlite;
    QElapsedTimer timer;
    timer.start();
    sqlite.start(tool, {QStringLiteral("-readonly"), path, QStringLiteral("PRAGMA integrity_check")});
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0)
        return -1;
    const double ms = Ms(timer);
    return sqlite.readAllStandardOutput().trimmed() == "ok" ? ms : -1;
}

// The planner this build made, started on the data folder of folders
// (its data file in place), quit after its first paint by the close
// request, as the menu's 종료 does, or by SIGTERM, as a log-out does: the
// seconds from the request to its end, with its backup written; -1 when it
// did not end normally, or ended without a new backup.
double TimePlannerQuit(const bench::PlannerFolders& folders, bool bySigterm)
{
    const QString backup = folders.dataFolder + QStringLiteral("KVEBack.bvdb");
    QFile::remove(backup);
    QProcess planner;
    planner.setProcessEnvironment(folders.env);
    planner.start(QStringLiteral(TRELLANE_EXE), {});
    QByteArray out;
    while (!out.contains("TRELLANE_FIRST_PAINT\n")) {
        if (!planner.waitForReadyRead(120000))
            bench::FailRun("the planner reported no first paint", planner);
        out += planner.readAllStandardOutput();
    }
    QElapsedTimer timer;
    timer.start();
    if (bySigterm)
        planner.terminate();
    else if (!CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("MAINAPP_CLOSE")),
                                            folders.channelFolder))
        bench::FailRun("the close request could not be sent", planner);
    if (!planner.waitForFinished(600000) || planner.exitStatus() != QProcess::NormalExit || planner.exitCode() != 0)
        return -1;
    const double seconds = Ms(timer) / 1000;
    return QFileInfo(backup).size() == QFileInfo(folders.dataFolder + QStringLiteral("KVEData.vdb")).size() ? seconds
                                                                                                             : -1;
}

struct CloseCheck {
    double checkMs = 0; // the check's own time
    double backupMs = 0; // the whole backup: the check and the copy
};

// The close's backup of the file at path into backup.
bool RunCloseBackup(const QString& path, const QString& backup, CloseCheck& out)
{
    QElapsedTimer timer;
    timer.start();
    const DataFileBackup done = BackUpDataFile(path, backup, false, COleDateTime::GetCurrentTime(), "bench");
    out.backupMs = Ms(timer);
    out.checkMs = done.checkMs;
    return done.check == IndexCheck::Sound && done.written;
}

// The close as it was before: the full check on a plain connection, then a
// page copy whose quick check is the check of the copy. Its two checks.
double RunCloseBefore(const QString& path, const QString& backup)
{
    QElapsedTimer timer;
    timer.start();
    {
        CQDDatabase db;
        db.OpenFile(path, QString());
        sqlite3_exec(db.GetConnection(), "PRAGMA integrity_check", nullptr, nullptr, nullptr);
    }
    const double check = Ms(timer);
    WriteCheckedCopy(path, CopyTempPath(backup), backup, true, "bench", CopyKind::Pages);
    timer.restart();
    sqlite3* copy = nullptr;
    sqlite3_open_v2(QFile::encodeName(backup).constData(), &copy, SQLITE_OPEN_READONLY, nullptr);
    QuickCheckDatabase(copy);
    sqlite3_close(copy);
    return check + Ms(timer);
}

// The close's data parts on the set in folder: the connections closed, the
// backup, the document destroyed.
double TimeClose(const QString& folder, bool withCheck)
{
    auto* doc = new CTrellaneDoc(CDocPaths::InFolder(folder));
    const QString data = folder + QStringLiteral("/KVEData.vdb");
    const QString backup = folder + QStringLiteral("/KVEBack.bvdb");
    QElapsedTimer timer;
    timer.start();
    doc->CloseDatabase();
    if (withCheck)
        BackUpDataFile(data, backup, false, COleDateTime::GetCurrentTime(), "bench");
    else
        WriteCheckedCopy(data, CopyTempPath(backup), backup, true, "bench", CopyKind::Pages);
    delete doc;
    return Ms(timer);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (tool.isEmpty()) {
        std::fprintf(stderr, "the sqlite3 command-line tool is missing (Debian sqlite3)\n");
        return 2;
    }
    // "--file PATH": a copy of that data file in place of the one made here,
    // and nothing else measured.
    const QString given =
        argc == 3 && std::strcmp(argv[1], "--file") == 0 ? QString::fromLocal8Bit(argv[2]) : QString();
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    std::printf("load average (1 min) at start: %.2f\n", bench::LoadAverage());
    bool pass = true;

    {
        const QString folder = home.filePath(QStringLiteral("big"));
        if (!bench::CopyBlankDataFiles(folder))
            return 2;
        const QString path = folder + QStringLiteral("/KVEData.vdb");
        const QString backup = folder + QStringLiteral("/KVEBack.bvdb");
        QElapsedTimer build;
        build.start();
        if (!given.isEmpty()) {
            QFile::remove(path);
            if (!QFile::copy(given, path))
                return bench::Fail("the given file cannot be copied"), 2;
        } else if (!MakeBigFile(path)) {
            return bench::Fail("the big file came out smaller than 500 MB"), 2;
        }
        std::printf("data file %.0f MB, built in %.1f s\n", double(QFileInfo(path).size()) / 1e6,
                    Ms(build) / 1000);
        // A first read for the system's cache, uncounted.
        if (Sqlite3Check(tool, path) < 0)
            return bench::Fail("sqlite3 did not find the file sound"), 2;
        std::vector<double> sqlite, checks, backups, before;
        for (int round = 0; round < kRounds; ++round) {
            const double s = Sqlite3Check(tool, path);
            CloseCheck c;
            if (s < 0 || !RunCloseBackup(path, backup, c))
                return bench::Fail("a check or backup failed"), 2;
            sqlite.push_back(s);
            checks.push_back(c.checkMs);
            backups.push_back(c.backupMs);
            before.push_back(RunCloseBefore(path, backup));
        }
        const double ratio = bench::Median(checks) / bench::Median(sqlite);
        std::printf("close's check %.0f ms; sqlite3 (the command-line tool) integrity_check %.0f ms; ratio %.2f "
                    "(target <= %.1f)\n",
                    bench::Median(checks), bench::Median(sqlite), ratio, kRatioGoal);
        std::printf("  (the close's backup in all, the check and the copy, %.0f ms; the close as it was, the full "
                    "check and the copy's quick check, %.0f ms of checks, ratio %.2f)\n",
                    bench::Median(backups), bench::Median(before), bench::Median(before) / bench::Median(sqlite));
        pass = pass && ratio <= kRatioGoal;
        // The planner's own quit on the file, for the record: the wait it
        // shows while the check runs must end with the backup in place.
        QTemporaryDir root;
        const bench::PlannerFolders planner = bench::PrivatePlannerFolders(root);
        const QString plannerFile = planner.dataFolder + QStringLiteral("KVEData.vdb");
        if (!bench::CopyBlankDataFiles(planner.dataFolder) || !QFile::remove(plannerFile)
            || !QFile::rename(path, plannerFile))
            return bench::Fail("the file cannot be moved into the planner's folder"), 2;
        const double closeRequest = TimePlannerQuit(planner, false);
        const double sigterm = TimePlannerQuit(planner, true);
        std::printf("  (the planner's quit on it, the backup written: by the close request %.1f s, "
                    "by SIGTERM %.1f s)\n",
                    closeRequest, sigterm);
        pass = pass && closeRequest >= 0 && sigterm >= 0;
        QDir(folder).removeRecursively();
    }

    if (given.isEmpty()) {
        const QString folder = home.filePath(QStringLiteral("years"));
        if (!bench::CopyBlankDataFiles(folder))
            return 2;
        QElapsedTimer build;
        build.start();
        {
            CTrellaneDoc doc(CDocPaths::InFolder(folder));
            for (int year = 0; year < kYears; ++year) {
                if (!bench::AddYear(doc, year, QString()))
                    return 2;
            }
        }
        std::printf("%d years: general data file %.1f MB, built in %.1f s\n", kYears,
                    double(QFileInfo(folder + QStringLiteral("/KVEData.vdb")).size()) / 1e6, Ms(build) / 1000);
        TimeClose(folder, true); // the system's cache, uncounted
        std::vector<double> with, without;
        for (int i = 0; i < kCloses; ++i) {
            with.push_back(TimeClose(folder, true));
            without.push_back(TimeClose(folder, false));
        }
        const double more = bench::Median(with) - bench::Median(without);
        std::printf("close of %d years: with the check %.0f ms, without %.0f ms, %.0f ms more (target <= %.0f)\n",
                    kYears, bench::Median(with), bench::Median(without), more, kCloseGoalMs);
        pass = pass && more <= kCloseGoalMs;
        QDir(folder).removeRecursively();
    }
    std::printf("load average (1 min) at end: %.2f\n", bench::LoadAverage());
    std::printf("goal %s\n", pass ? "met" : "not met");
    return pass ? 0 : 1;
}
