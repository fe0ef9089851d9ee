#pragma once
// Starting the planner this build made, as the benchmarks that time its
// start do: per-user folders private to the run, offscreen, and the time
// until its first painted window.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include <sys/stat.h>

#include "platform/InstanceChannel.h"

namespace bench {

// The planner's environment with every per-user folder under root (made,
// mode 0700), offscreen, reporting its first paint.
struct PlannerFolders {
    QProcessEnvironment env;
    QString dataFolder; // where its data files are, with a trailing "/"
    QString channelFolder; // where its instance channel listens
};

inline PlannerFolders PrivatePlannerFolders(const QTemporaryDir& root)
{
    PlannerFolders folders;
    folders.env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"home", "data", "config", "cache", "runtime", "tmp"}) {
        QDir().mkpath(root.filePath(QLatin1String(sub)));
        ::chmod(QFile::encodeName(root.filePath(QLatin1String(sub))).constData(), 0700);
    }
    folders.env.insert("HOME", root.filePath("home"));
    folders.env.insert("XDG_DATA_HOME", root.filePath("data"));
    folders.env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    folders.env.insert("XDG_CACHE_HOME", root.filePath("cache"));
    folders.env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    folders.env.insert("TMPDIR", root.filePath("tmp"));
    folders.env.insert("QT_QPA_PLATFORM", "offscreen");
    folders.env.insert("TRELLANE_BENCH_FIRST_PAINT", "1");
    folders.dataFolder = root.filePath("data") + "/TolvaranPlanner/";
    folders.channelFolder = root.filePath("runtime") + "/TolvaranPlanner/";
    return folders;
}

[[noreturn]] inline void FailRun(const char* what, QProcess& process)
{
    std::fprintf(stderr, "%s: %s\n%s\n", what, qPrintable(process.errorString()),
                 process.readAllStandardError().constData());
    process.kill();
    process.waitForFinished(60000);
    std::exit(3);
}

// One start of the planner at path: seconds from starting the process until
// it reports its first paint (TRELLANE_FIRST_PAINT on standard output). It
// is closed over its channel afterwards, outside the timing, and must end.
inline double TimeToFirstPaint(const QString& path, const PlannerFolders& folders)
{
    QProcess planner;
    planner.setProcessEnvironment(folders.env);
    planner.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    planner.start(path, {});
    QByteArray out;
    double seconds = -1;
    while (seconds < 0) {
        if (!planner.waitForReadyRead(60000))
            FailRun("the planner reported no first paint", planner);
        out += planner.readAllStandardOutput();
        if (out.contains("TRELLANE_FIRST_PAINT\n"))
            seconds = double(timer.nsecsElapsed()) / 1e9;
    }
    if (!CInstanceChannel::SendRequest(CInstanceChannel::EncodeText(QStringLiteral("MAINAPP_CLOSE")),
                                       folders.channelFolder))
        FailRun("the close request could not be sent", planner);
    if (!planner.waitForFinished(60000) || planner.exitStatus() != QProcess::NormalExit)
        FailRun("the planner did not end on the close request", planner);
    return seconds;
}

} // namespace bench
