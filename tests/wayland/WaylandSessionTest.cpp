// The planner as a client of a real Wayland compositor (sway, headless;
// run_on_sway.sh starts it). What the compositor shows, focuses and stacks
// is read from sway itself (its tree); the clicks are sway's own pointer,
// moved and pressed through its seat commands, as a user's are. Windows
// float, so that the compositor may raise one over another.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "../x11/FrameSession.h"
#include "platform/InstanceChannel.h"
#include "platform/gui/WindowUtil.h"

namespace {

using framesession::WaitUntil;

QByteArray SwayMsg(const QStringList& arguments)
{
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    swaymsg.waitForFinished(60000);
    return swaymsg.readAllStandardOutput();
}

// What sway shows: its windows on the workspace, bottom first, and which
// has the focus.
struct SSwayWindow
{
    QString name, shell;
    QRect rect;
    bool focused = false;
};

void CollectWindows(const QJsonObject& node, QList<SSwayWindow>& into)
{
    for (const char* list : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(list)).toArray()) {
            const QJsonObject object = child.toObject();
            if (object.contains(QLatin1String("app_id")) || object.contains(QLatin1String("shell"))) {
                const QJsonObject r = object.value(QLatin1String("rect")).toObject();
                into.append({object.value(QLatin1String("name")).toString(),
                             object.value(QLatin1String("shell")).toString(),
                             QRect(r.value(QLatin1String("x")).toInt(), r.value(QLatin1String("y")).toInt(),
                                   r.value(QLatin1String("width")).toInt(), r.value(QLatin1String("height")).toInt()),
                             object.value(QLatin1String("focused")).toBool()});
            }
            CollectWindows(object, into);
        }
    }
}

QList<SSwayWindow> SwayWindows()
{
    QList<SSwayWindow> windows;
    CollectWindows(QJsonDocument::fromJson(SwayMsg({QStringLiteral("-t"), QStringLiteral("get_tree")})).object(),
                   windows);
    return windows;
}

int StackIndex(const QList<SSwayWindow>& windows, const QString& name)
{
    for (int i = 0; i < windows.size(); ++i)
        if (windows[i].name == name)
            return i;
    return -1;
}

bool HasFocus(const QString& name)
{
    const QList<SSwayWindow> windows = SwayWindows();
    const int at = StackIndex(windows, name);
    return at >= 0 && windows[at].focused;
}

// The stack as sway has it, for a failure's message.
std::string Stack()
{
    std::string said;
    for (const SSwayWindow& window : SwayWindows())
        said += window.name.toStdString() + (window.focused ? " (focused) " : " ");
    return said;
}

// Whether the window named so has sway's focus and lies above the other.
bool FocusedAbove(const QString& name, const QString& other)
{
    const QList<SSwayWindow> windows = SwayWindows();
    const int at = StackIndex(windows, name);
    return at >= 0 && windows[at].focused && at > StackIndex(windows, other);
}

void ClickAt(const QPoint& at)
{
    SwayMsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"), QStringLiteral("set"),
             QString::number(at.x()), QString::number(at.y())});
    SwayMsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"), QStringLiteral("press"),
             QStringLiteral("button1")});
    SwayMsg({QStringLiteral("seat"), QStringLiteral("-"), QStringLiteral("cursor"), QStringLiteral("release"),
             QStringLiteral("button1")});
}

class WaylandSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
            GTEST_SKIP() << "needs a Wayland compositor (run_on_sway.sh starts one)";
        InstallDialogOwners();
        m_session.Start();
        m_session.MakeFrame();
        m_title = m_frame->windowTitle();
        // The planner is the compositor's own client, not a guest of Xwayland.
        ASSERT_TRUE(WaitUntil([&] { return FocusedAbove(m_title, QString()); }));
        EXPECT_EQ(SwayWindows()[StackIndex(SwayWindows(), m_title)].shell, QStringLiteral("xdg_shell"));
    }
    void TearDown() override
    {
        if (m_cover) {
            m_cover->kill();
            m_cover->waitForFinished(60000);
        }
        m_session.End();
    }

    QRect SwayRect(const QString& name)
    {
        const QList<SSwayWindow> windows = SwayWindows();
        const int at = StackIndex(windows, name);
        return at < 0 ? QRect() : windows[at].rect;
    }

    framesession::CFrameSession m_session;
    QPointer<CTrellaneFrame>& m_frame = m_session.m_frame;
    QString m_title;
    std::unique_ptr<QProcess> m_cover;
};

// A click on the window a modal dialog blocks: sway raises the clicked
// window and gives it the focus, where it answers nothing; the focus goes
// back to the dialog (the compositor says so: its window is the active
// one), so keys reach it. sway 1.7 does not raise a floating window it
// activates: there the dialog has the keyboard but stays under its window;
// later sway raises it too.
TEST_F(WaylandSession, AModalDialogStaysReachableAfterItsWindowIsClicked)
{
    QDialog dialog(m_frame);
    dialog.setWindowTitle(QStringLiteral("dialog"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    ASSERT_TRUE(WaitUntil([&] { return FocusedAbove(QStringLiteral("dialog"), m_title) && dialog.isActiveWindow(); }));
    // The compositor is told whose dialog it is.
    EXPECT_EQ(dialog.windowHandle()->transientParent(), m_frame->windowHandle());

    // A point of the window outside its dialog.
    const QRect frame = SwayRect(m_title);
    const QRect over = SwayRect(QStringLiteral("dialog"));
    QPoint at = frame.topLeft() + QPoint(20, frame.height() / 2);
    ASSERT_FALSE(over.contains(at));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ClickAt(at);
        // The click reached the compositor: the window came over its dialog.
        ASSERT_TRUE(WaitUntil([&] { return StackIndex(SwayWindows(), m_title) > StackIndex(SwayWindows(), QStringLiteral("dialog")); }));
        EXPECT_TRUE(WaitUntil([&] { return dialog.isActiveWindow() && !m_frame->isActiveWindow(); }))
            << "bottom to top: " << Stack();
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        QTest::qWait(200);
    }
    dialog.reject();
}

// Another program's window over the planner; the planner is started again
// by a launcher that hands it an activation token: the running planner's
// window takes the focus (sway 1.7 gives it without raising a floating
// window; the window's tab, workspace or place in the stack comes forward
// where the compositor brings it).
TEST_F(WaylandSession, ASecondStartBringsACoveredWindowForward)
{
    CInstanceChannel channel;
    const QString folder = CInstanceChannel::DefaultFolder();
    ASSERT_TRUE(channel.TryLock(folder));
    ASSERT_TRUE(channel.Listen());
    QString handed;
    QObject::connect(&channel, &CInstanceChannel::showRequested, m_frame, [&](const QString& token) {
        handed = token;
        m_frame->ShowGuarded(token);
    });

    m_cover = std::make_unique<QProcess>();
    m_cover->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_cover->start(QStringLiteral(TRELLANE_WAYLAND_COVER), {QStringLiteral("1280"), QStringLiteral("800")});
    ASSERT_TRUE(m_cover->waitForStarted(60000));
    QString token;
    ASSERT_TRUE(WaitUntil([&] {
        if (!m_cover->canReadLine())
            return false;
        token = QString::fromUtf8(m_cover->readLine()).trimmed().mid(6);
        return true;
    }));
    ASSERT_FALSE(token.isEmpty()) << "the compositor gave the launcher no activation token";
    ASSERT_TRUE(WaitUntil([&] { return FocusedAbove(QStringLiteral("cover"), m_title); }));

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), token);
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(TRELLANE_EXE), {});
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return !handed.isEmpty(); }));
    EXPECT_EQ(handed, token);
    EXPECT_TRUE(WaitUntil([&] { return HasFocus(m_title) && m_frame->isActiveWindow(); })) << "bottom to top: " << Stack();
}

// No tray, and a compositor that ignores minimising: the close button
// quits as the menu's 종료 does, instead of doing nothing visible.
TEST_F(WaylandSession, WithoutATrayTheCloseButtonQuits)
{
    ASSERT_FALSE(m_frame->GetTrayIcon());
    QSignalSpy closed(m_frame.data(), &CTrellaneFrame::programClosed);
    m_frame->close();
    EXPECT_TRUE(WaitUntil([&] { return closed.count() == 1; }));
    EXPECT_TRUE(m_frame->IsCloseRequested());
}

} // namespace
