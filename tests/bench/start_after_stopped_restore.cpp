// The start of the planner after a restore was stopped (killed, or the
// machine went down) when it had placed 300 attachments into a folder whose
// names att.bin ... att(2200).bin were taken: the start reads the restore's
// list before its window and removes the placed files beside it. Against a
// start of the same folder (the same 2,500 files) with no list left. Not run
// by the test suite: run it by hand in a build folder (the blank data files
// lie beside it, the planner is the one this build made).
//
// The list in two forms: as this build writes it (one line per file placed,
// 300 lines), and as an older build wrote it (a line for every name tried:
// 705,150 lines, 64 MB).
// Measured, the three starts taking turns, median of 5 each: from starting
// the process until it reports its first painted window
// (TRELLANE_FIRST_PAINT on standard output, written only when
// TRELLANE_BENCH_FIRST_PAINT is set); each start is closed over its instance
// channel outside the timing. Before each start the placed files and the
// list are written again and the disk is settled.
// Target: a start after a stopped restore, in either form, within 2 times
// the plain start: the clean-up may not cost more than the start itself.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include <sys/stat.h>

#include "BenchUtil.h"
#include "PlannerRun.h"

namespace {

constexpr int kTaken = 2200;
constexpr int kPlaced = 300;
constexpr int kRuns = 5; // median of
constexpr double kTarget = 2.0;

QString Name(int n)
{
    return n == 1 ? QStringLiteral("att.bin") : QStringLiteral("att(%1).bin").arg(n);
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

// The folder's files as a stopped restore left them: the taken names, the
// placed files after them, and (with a list) the restore's list of what it
// placed, in one line per file or in a line for every name tried.
enum class List { None, OneLinePerFile, EveryNameTried };

bool Leave(const QString& dataFolder, List form, qsizetype& lines)
{
    const QString attachments = dataFolder + QStringLiteral("KVEData/");
    QDir().mkpath(attachments);
    QByteArray list;
    lines = 0;
    for (int n = 1; n <= kTaken + kPlaced; ++n) {
        const QString path = attachments + Name(n);
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write("bytes") != 5)
                return Fail("an attachment cannot be written");
        }
        if (n <= kTaken || form == List::None)
            continue;
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return Fail("an attachment cannot be read");
        const QByteArray inode = QByteArray::number(quint64(st.st_ino));
        for (int tried = form == List::EveryNameTried ? 1 : n; tried <= n; ++tried) {
            list += inode + '\t' + (attachments + Name(tried)).toUtf8() + '\n';
            ++lines;
        }
    }
    const QString listPath = dataFolder + QStringLiteral("KVERestore.placed");
    QFile::remove(listPath);
    if (form != List::None) {
        QFile placed(listPath);
        if (!placed.open(QIODevice::WriteOnly) || placed.write(list) != list.size())
            return Fail("the list cannot be written");
    }
    return bench::SettleDisk(dataFolder);
}

// After a start that found a list: the placed files and the list are gone,
// every taken name is left.
bool Cleared(const QString& dataFolder)
{
    const QStringList left = QDir(dataFolder + QStringLiteral("KVEData/")).entryList(QDir::Files | QDir::Hidden);
    return left.size() == kTaken && !left.contains(Name(kTaken + 1)) && left.contains(Name(kTaken))
           && !QFileInfo::exists(dataFolder + QStringLiteral("KVERestore.placed"));
}

struct Side {
    const char* what;
    List form;
    std::vector<double> seconds;
    qsizetype lines = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        return Fail("no temporary folder"), 2;
    const bench::PlannerFolders folders = bench::PrivatePlannerFolders(root);
    if (!bench::CopyBlankDataFiles(folders.dataFolder))
        return 2;
    const QString planner = QStringLiteral(TRELLANE_EXE);

    // One start first that is not counted: it settles the folders and
    // settings the way every later start finds them.
    qsizetype lines = 0;
    if (!Leave(folders.dataFolder, List::None, lines))
        return 2;
    bench::TimeToFirstPaint(planner, folders);

    Side sides[] = {{"no list (reference)", List::None, {}},
                    {"one line per file", List::OneLinePerFile, {}},
                    {"a line per name tried", List::EveryNameTried, {}}};
    for (int run = 0; run < kRuns; ++run) {
        for (int s = 0; s < 3; ++s) {
            Side& side = sides[(s + run) % 3];
            if (!Leave(folders.dataFolder, side.form, side.lines))
                return 2;
            side.seconds.push_back(bench::TimeToFirstPaint(planner, folders));
            if (side.form != List::None && !Cleared(folders.dataFolder))
                return Fail("the start did not clear what the stopped restore placed"), 2;
        }
    }
    const double reference = bench::Median(sides[0].seconds);
    bool met = true;
    std::printf("load average (1 min) %.2f\n", bench::LoadAverage());
    for (const Side& side : sides) {
        const double median = bench::Median(side.seconds);
        std::printf("start to first paint, %-22s (%6lld lines): median %.3f s of", side.what,
                    static_cast<long long>(side.lines), median);
        for (double v : side.seconds)
            std::printf(" %.3f", v);
        std::printf("\n");
        if (side.form != List::None) {
            std::printf("  ratio to the reference: %.2f (target at most %.1f)\n", median / reference, kTarget);
            met = met && median / reference <= kTarget;
        }
    }
    std::printf("load average (1 min) at end: %.2f\ngoal %s\n", bench::LoadAverage(), met ? "met" : "not met");
    return met ? 0 : 1;
}
