// A start on a desktop keyring that never answers (its daemon stopped), with
// an older data file whose Google tokens move to the secret store at start:
// how soon the window paints, and how soon SIGTERM, sent 3 s into the start,
// ends the planner. Three rounds, each on a keyring session of its own.
// Target: both within 5 s in every round. Needs root, as the keyring's test
// does (the keyring runs as a system account of its own), and the planner,
// its blank data files and trellane_secret_caller beside this program. Run:
//   build/bench_keyring_start
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <signal.h>

#include "support/KeyringSession.h"

namespace {
// Each round's keyring session in a folder of its own.
QString g_root;
} // namespace

QString testsupport::PrivateRoot()
{
    return g_root;
}

namespace {

struct Round {
    qint64 paintMs = -1;
    qint64 endMs = -1;
};

// One start; empty why when it could be measured.
Round StartOnAStoppedKeyring(QString& why)
{
    Round round;
    QTemporaryDir root;
    g_root = root.path();
    testsupport::CKeyringSession session;
    QProcess planner;
    why = testsupport::PrepareStartOnAStoppedKeyring(session, QCoreApplication::applicationDirPath(), planner);
    if (!why.isEmpty())
        return round;
    QElapsedTimer running;
    running.start();
    planner.start();
    if (!planner.waitForStarted(30000)) {
        why = QStringLiteral("the planner did not start");
        return round;
    }
    QByteArray out;
    while (running.elapsed() < 60000 && planner.state() != QProcess::NotRunning
           && (round.paintMs < 0 || running.elapsed() < 3000)) {
        planner.waitForReadyRead(20);
        out += planner.readAllStandardOutput();
        if (round.paintMs < 0 && out.contains("TRELLANE_FIRST_PAINT\n"))
            round.paintMs = running.elapsed();
    }
    if (planner.state() != QProcess::Running) {
        why = QStringLiteral("the planner ended before SIGTERM");
        return round;
    }
    QElapsedTimer ending;
    ending.start();
    ::kill(pid_t(planner.processId()), SIGTERM);
    if (planner.waitForFinished(60000))
        round.endMs = ending.elapsed();
    planner.kill();
    planner.waitForFinished(30000);
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool met = true;
    for (int i = 1; i <= 3; ++i) {
        QString why;
        const Round round = StartOnAStoppedKeyring(why);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "round %d not measured: %s\n", i, qPrintable(why));
            return 2;
        }
        std::printf("round %d  window painted after %lld ms, SIGTERM answered in %lld ms (target 5000 each)\n", i,
                    static_cast<long long>(round.paintMs), static_cast<long long>(round.endMs));
        met = met && round.paintMs >= 0 && round.paintMs <= 5000 && round.endMs >= 0 && round.endMs <= 5000;
    }
    std::printf("goal %s\n", met ? "met" : "not met");
    return met ? 0 : 1;
}
