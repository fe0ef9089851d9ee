#pragma once
// An X server of the caller's own (Xvfb), ended as a log-out ends it, and
// what a test or a benchmark asks of it through xdotool.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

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

    // The openbox window manager on this display (what lets a user put a
    // window away, iconified); true once it manages the screen.
    bool StartWindowManager()
    {
        if (QStandardPaths::findExecutable("openbox").isEmpty() || QStandardPaths::findExecutable("xprop").isEmpty())
            return false;
        m_wmHome = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_name);
        env.insert("HOME", m_wmHome->path());
        m_wm.setProcessEnvironment(env);
        m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_wm.setStandardOutputFile(QProcess::nullDevice());
        m_wm.start("openbox", {"--sm-disable"});
        QElapsedTimer waited;
        waited.start();
        while (m_wm.state() != QProcess::NotRunning && waited.elapsed() < 60000) {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.start("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
            if (xprop.waitForFinished(60000) && xprop.readAllStandardOutput().contains("window id"))
                return true;
            QThread::msleep(50);
        }
        return false;
    }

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
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            if (!m_wm.waitForFinished(60000)) {
                m_wm.kill();
                m_wm.waitForFinished(60000);
            }
        }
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
    QProcess m_wm;
    std::unique_ptr<QTemporaryDir> m_wmHome;
    QString m_name;
};

// 자료 교환 > 가져오기 as a user chooses it in the planner of pid that shows
// its main window: the archive's path typed, "전체" ticked, Enter. True once
// the keys are sent.
inline bool RestoreFromItsDialog(const CPrivateDisplay& display, qint64 pid, const QString& archive)
{
    const QStringList before = display.VisibleWindowsOf(pid);
    if (before.isEmpty() || !display.XDoTool({"mousemove", "--window", before.first(), "177", "15", "click", "1"}))
        return false;
    QStringList dialog;
    QElapsedTimer waited;
    waited.start();
    while (dialog.isEmpty()) {
        if (waited.elapsed() > 60000)
            return false;
        display.XDoTool({"key", "i"});
        QThread::msleep(200);
        dialog = display.VisibleWindowsOf(pid);
        for (const QString& window : before)
            dialog.removeAll(window);
    }
    // The path's field, emptied and typed into; then "전체"; then Enter with
    // the pointer on the dialog (the keys go where the focus is).
    return display.XDoTool({"mousemove", "--window", dialog.first(), "40", "175", "click", "1"})
           && display.XDoTool({"key", "ctrl+a", "BackSpace"}) && display.XDoTool({"type", "--delay", "5", archive})
           && display.XDoTool({"mousemove", "--window", dialog.first(), "32", "65", "click", "1"})
           && display.XDoTool({"mousemove", "--window", dialog.first(), "30", "30"})
           && display.XDoTool({"key", "Return"});
}

} // namespace testsupport
