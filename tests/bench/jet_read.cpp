// Reading a Windows edition's Jet file: every row of every table of the
// Jet 3 sample through the row source, against mdbtools' mdb-export writing
// the same tables to /dev/null (one process per table, as it works), in the
// same run. Median of five interleaved rounds; the goal is a ratio of at
// most 1.0.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "data/JetDatabase.h"

namespace {

constexpr int kRounds = 5;
constexpr double kTarget = 1.0;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(TRELLANE_JET_SAMPLES "/nwind.mdb");
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "no sample file %s\n", qPrintable(path));
        return 2;
    }
    CJetDatabase probe;
    if (!probe.Open(path)) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(path), qPrintable(probe.GetError()));
        return 2;
    }
    const QStringList tables = probe.GetTableNames();
    probe.Close();

    std::vector<double> ours, theirs;
    qint64 rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        CJetDatabase jet;
        if (!jet.Open(path))
            return 2;
        rows = 0;
        for (const QString& table : tables) {
            CQDRecordsetPtr rs = jet.ReadTable(table);
            if (!rs)
                return 2;
            rows += rs->GetRecordCount();
        }
        jet.Close();
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        for (const QString& table : tables) {
            QProcess p;
            p.setStandardOutputFile(QProcess::nullDevice());
            p.start(QStringLiteral("mdb-export"), {path, table});
            if (!p.waitForFinished(120000) || p.exitCode() != 0) {
                std::fprintf(stderr, "mdb-export failed on %s\n", qPrintable(table));
                return 2;
            }
        }
        theirs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const double a = bench::Median(ours);
    const double b = bench::Median(theirs);
    const double ratio = a / b;
    std::printf("jet_read: %d tables, %lld rows; row source %.1f ms, mdb-export %.1f ms, ratio %.2f (goal <= %.1f): "
                "goal %s\n",
                int(tables.size()), rows, a, b, ratio, kTarget, ratio <= kTarget ? "met" : "not met");
    return ratio <= kTarget ? 0 : 1;
}
