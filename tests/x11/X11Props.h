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

} // namespace x11test
