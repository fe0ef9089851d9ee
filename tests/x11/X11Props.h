#pragma once
// Shared by the tests on a real X server: a window's properties as xprop
// reads them, and the desktop as a picture.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace x11test {

// The property as xprop prints it ("" when the window has none).
inline QString XProp(const QWidget* window, const char* property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QString::fromLatin1(property)});
    xprop.waitForFinished(60000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// Waits (up to 30 s, the window manager works at its own pace) until the
// window's state list holds SKIP_TASKBAR or not, and returns the list.
inline QString StateOnceSettled(const QWidget* window, bool wantSkip)
{
    QString state;
    const QDeadlineTimer deadline(30000);
    do {
        QCoreApplication::processEvents();
        state = XProp(window, "_NET_WM_STATE");
        if (state.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")) == wantSkip)
            break;
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return state;
}

// The desktop as it looks, taskbar included, where the runner started one.
inline void DesktopShot(const QString& name)
{
    if (!qEnvironmentVariableIsSet("TRELLANE_TEST_TASKBAR"))
        return;
    QTest::qWait(300); // the taskbar redraws at its own pace
    testsupport::SaveShot(QGuiApplication::primaryScreen()->grabWindow(0).toImage(), name);
}

// Runs xdotool while this program goes on handling its events (an input
// method answers through them, a menu opens on them); false, with what it
// said in *error, when it did not end well. What it printed goes to
// *output.
inline bool XDoToolRan(const QStringList& arguments, std::string* error = nullptr, QByteArray* output = nullptr)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForStarted(60000)) {
        if (error)
            *error = "xdotool did not start";
        return false;
    }
    // The end may be seen while the events are handled, after which
    // waitForFinished() answers false for ever: ask for the state instead.
    const QDeadlineTimer deadline(30000);
    while (xdotool.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        xdotool.waitForFinished(10);
        QCoreApplication::processEvents();
    }
    if (xdotool.state() != QProcess::NotRunning) {
        if (error)
            *error = "xdotool did not end";
        return false;
    }
    if (error)
        *error = xdotool.readAllStandardError().toStdString();
    if (output)
        *output = xdotool.readAllStandardOutput();
    return xdotool.exitCode() == 0;
}

inline void XDoTool(const QStringList& arguments)
{
    std::string error;
    ASSERT_TRUE(XDoToolRan(arguments, &error)) << error;
}

} // namespace x11test
