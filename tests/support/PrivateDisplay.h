#pragma once
// An X server of the caller's own (Xvfb), ended as a log-out ends it, and
// what a test or a benchmark asks of it through xdotool.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

namespace testsupport {

class CPrivateDisplay
{
public:
    ~CPrivateDisplay() { End(); }

    // Empty when the server is up; why not otherwise.
    QString Start()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return "Xvfb missing: scripts/deps.sh installs it";
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        QElapsedTimer waited;
        waited.start();
        while (!m_server.canReadLine() && m_server.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_server.waitForReadyRead(20);
        }
        if (!m_server.canReadLine())
            return "Xvfb did not start: " + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_name = ':' + QString::fromLatin1(m_server.readLine().trimmed());
        return QString();
    }

    // A planner's environment on this display: no offscreen platform, and
    // a session bus that is not there (in runtimeFolder; none is started on
    // the display's behalf).
    QProcessEnvironment On(QProcessEnvironment env, const QString& runtimeFolder) const
    {
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", m_name);
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtimeFolder + "/no-bus");
        return env;
    }

    QString Name() const { return m_name; }

    // xdotool on this display; true when it ended well. What it printed
    // goes to *output.
    bool XDoTool(const QStringList& arguments, QByteArray* output = nullptr) const
    {
        QProcess xdotool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_name);
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", arguments);
        const bool ran = xdotool.waitForFinished(60000) && xdotool.exitStatus() == QProcess::NormalExit
                         && xdotool.exitCode() == 0;
        if (output)
            *output = xdotool.readAllStandardOutput();
        return ran;
    }

    // The windows a process shows on the display, as xdotool finds them by
    // the process id Qt puts on each.
    QStringList VisibleWindowsOf(qint64 pid) const
    {
        QByteArray found;
        XDoTool({"search", "--onlyvisible", "--pid", QString::number(pid)}, &found);
        return QString::fromLatin1(found).split('\n', Qt::SkipEmptyParts);
    }

    void End()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(60000)) {
            m_server.kill();
            m_server.waitForFinished(60000);
        }
    }

private:
    QProcess m_server;
    QString m_name;
};

} // namespace testsupport
