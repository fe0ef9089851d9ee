// A start on a desktop keyring that never answers (its daemon stopped), with
// an older data file whose Google tokens move to the secret store at start:
// how soon the window paints, how soon the start ends ("Main window
// created" in the log), how soon the window answers a request on the
// planner's channel sent 1 s after its first paint (its UI thread refuses
// it, as this program is another user, and logs that), and how soon
// SIGTERM, sent 3 s into the start, ends the planner. Three rounds, each on
// a keyring session of its own. Target: the paint, the start's end and
// SIGTERM within 5 s, the answer within 500 ms, in every round. Needs root,
// as the keyring's test does (the keyring runs as a system account of its
// own), and the planner, its blank data files and trellane_secret_caller
// beside this program. Run:
//   build/bench_keyring_start
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <signal.h>

#include "platform/InstanceChannel.h"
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
    qint64 createdMs = -1;
    qint64 answerMs = -1;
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
    const QString logPath = session.DataFolder() + "TolvaranPlannerForMobile.log";
    const QString channel = session.Environment().value("XDG_RUNTIME_DIR") + "/TolvaranPlanner/";
    qint64 askedMs = -1;
    while (running.elapsed() < 60000 && planner.state() != QProcess::NotRunning
           && (round.paintMs < 0 || round.answerMs < 0 || running.elapsed() < 3000)) {
        planner.waitForReadyRead(20);
        out += planner.readAllStandardOutput();
        if (round.paintMs < 0 && out.contains("TRELLANE_FIRST_PAINT\n"))
            round.paintMs = running.elapsed();
        if (round.paintMs >= 0 && askedMs < 0 && running.elapsed() >= round.paintMs + 1000) {
            CInstanceChannel::SendRequest(CInstanceChannel::EncodeText("SHOW"), channel, 5000);
            askedMs = running.elapsed();
        }
        QFile log(logPath);
        const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        if (round.createdMs < 0 && logged.contains("Main window created"))
            round.createdMs = running.elapsed();
        if (askedMs >= 0 && round.answerMs < 0 && logged.contains("Refused request from uid ["))
            round.answerMs = running.elapsed() - askedMs;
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
        std::printf("round %d  window painted after %lld ms, start ended after %lld ms, a request 1 s after the "
                    "paint answered in %lld ms (target 500), SIGTERM answered in %lld ms (target 5000 for the "
                    "others)\n",
                    i, static_cast<long long>(round.paintMs), static_cast<long long>(round.createdMs),
                    static_cast<long long>(round.answerMs), static_cast<long long>(round.endMs));
        const auto within = [](qint64 ms, qint64 target) { return ms >= 0 && ms <= target; };
        met = met && within(round.paintMs, 5000) && within(round.createdMs, 5000) && within(round.answerMs, 500)
              && within(round.endMs, 5000);
    }
    std::printf("goal %s\n", met ? "met" : "not met");
    return met ? 0 : 1;
}
