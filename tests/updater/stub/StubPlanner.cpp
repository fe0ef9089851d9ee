// A stand-in planner for the updater's tests. It records its start (the
// arguments and the working folder) and every request it gets into the file
// that STUB_PLANNER_MARKER names, holds the planner's instance lock, and ends
// on "MAINAPP_CLOSE", unless the file STUB_PLANNER_MARKER + ".ignore" exists.
// It ends by itself after a minute, so no test leaves it behind.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#define TRELLANE_FILE_VERSION "2, 3, 0, 0"
#include "platform/InstanceChannel.h"
#include "platform/VersionMarker.h"

TRELLANE_VERSION_MARKER();

namespace {

QString g_marker;

void Record(const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    const int fd = ::open(QFile::encodeName(g_marker).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
        ::close(fd);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    g_marker = qEnvironmentVariable("STUB_PLANNER_MARKER");
    if (g_marker.isEmpty())
        return 2;
    Record(QStringLiteral("start pid=%1 args=[%2] cwd=%3")
               .arg(QString::number(QCoreApplication::applicationPid()),
                    QCoreApplication::arguments().mid(1).join(u'|'), QDir::currentPath()));
    CInstanceChannel channel;
    if (!channel.TryLock()) {
        Record(QStringLiteral("second"));
        return 0;
    }
    channel.Listen();
    QObject::connect(&channel, &CInstanceChannel::showRequested, [] { Record(QStringLiteral("SHOW")); });
    QObject::connect(&channel, &CInstanceChannel::closeRequested, [&app] {
        Record(QStringLiteral("MAINAPP_CLOSE"));
        if (!QFileInfo::exists(g_marker + QStringLiteral(".ignore")))
            app.quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    Record(QStringLiteral("ready"));
    return app.exec();
}
