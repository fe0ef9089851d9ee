// The tray on a real X server: a tray that a panel brings after the planner
// started gets the planner's icon, a click on that icon while a modal dialog
// is open brings the minimised planner back with its dialog on top, and the
// window comes back from the tray whatever states it went through before.
// Each case runs with two trays: a small host of the system tray protocol
// (the selection _NET_SYSTEM_TRAY_S<n>, the MANAGER announcement and the
// dock requests) on its own connection, and a real tray program (trayer).
// The clicks are the X server's own (xdotool), as a user's are.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "../data/DocTestSupport.h"
#include "FrameSession.h"
#include "X11Props.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/InstanceChannel.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "support/FakeClockScope.h"
#include "support/LogTail.h"
#include "support/TestSupport.h"
#include "ui/MenuTable.h"
#include "ui/ShellHooks.h"

namespace {

using framesession::kPatienceMs;
using framesession::WaitUntil;

class CTrayHost
{
public:
    CTrayHost()
    {
        int screenNumber = 0;
        m_conn = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_conn))
            return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_conn));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        m_selection = Atom(("_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber)).c_str());
        m_opcode = Atom("_NET_SYSTEM_TRAY_OPCODE");
        m_xembed = Atom("_XEMBED");
        const xcb_atom_t manager = Atom("MANAGER");

        m_window = xcb_generate_id(m_conn);
        const uint32_t values[] = {it.data->white_pixel, 1, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, m_root, 1000, 0, 200, 30, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_conn, m_window);
        xcb_set_selection_owner(m_conn, m_window, m_selection, XCB_CURRENT_TIME);

        SendClientMessage(m_root, manager, {XCB_CURRENT_TIME, m_selection, m_window, 0, 0},
                          XCB_EVENT_MASK_STRUCTURE_NOTIFY);
        xcb_flush(m_conn);
    }
    ~CTrayHost()
    {
        if (m_conn)
            xcb_disconnect(m_conn);
    }

    bool IsUp() const { return m_conn && !xcb_connection_has_error(m_conn) && m_window; }
    xcb_window_t Docked() const { return m_docked; }

    // Takes the dock requests in.
    void Pump()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_conn)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                // SYSTEM_TRAY_REQUEST_DOCK (0) with the icon's window.
                if (message->type == m_opcode && message->data.data32[1] == 0)
                    Dock(message->data.data32[2]);
            }
            free(event);
        }
    }

private:
    xcb_atom_t Atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_conn, xcb_intern_atom(m_conn, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    void SendClientMessage(xcb_window_t to, xcb_atom_t type, const std::array<uint32_t, 5>& data, uint32_t mask)
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = to;
        message.type = type;
        for (size_t i = 0; i < data.size(); ++i)
            message.data.data32[i] = data[i];
        xcb_send_event(m_conn, 0, to, mask, reinterpret_cast<const char*>(&message));
    }

    void Dock(xcb_window_t icon)
    {
        m_docked = icon;
        xcb_reparent_window(m_conn, icon, m_window, 0, 0);
        const uint32_t size[] = {22, 22};
        xcb_configure_window(m_conn, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        // XEMBED_EMBEDDED_NOTIFY: the icon maps itself.
        SendClientMessage(icon, m_xembed, {XCB_CURRENT_TIME, 0, 0, m_window, 0}, XCB_EVENT_MASK_NO_EVENT);
        xcb_map_window(m_conn, icon);
        xcb_flush(m_conn);
    }

    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_window_t m_docked = 0;
    xcb_atom_t m_selection = 0;
    xcb_atom_t m_opcode = 0;
    xcb_atom_t m_xembed = 0;
};

enum class TrayKind { Host, Trayer };

// The window Qt shows the tray icon in (none before a tray took it).
QWidget* IconWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    return nullptr;
}

// The window's state as the window manager keeps it in WM_STATE (Normal,
// Iconic, Withdrawn; "" without one).
QString WmState(const QWidget* window)
{
    const QString said = x11test::XProp(window, "WM_STATE");
    const int at = said.indexOf(QStringLiteral("window state: "));
    return at < 0 ? QString() : said.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool IsActiveWindow(const QWidget* window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
    xprop.waitForFinished(60000);
    const QString said = QString::fromLatin1(xprop.readAllStandardOutput());
    return said.section(QLatin1Char(' '), -1).trimmed().toULongLong(nullptr, 16) == window->winId();
}

class TrayOnX11 : public ::testing::TestWithParam<TrayKind>
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        // The test's own tray comes and goes; a panel's would answer for it.
        // The runner's server has none (its taskbar runs without a tray);
        // a desktop session of one's own has.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            GTEST_SKIP() << "a tray is already running";
        m_session.Start();
    }
    void TearDown() override
    {
        m_session.End();
        if (m_trayer) {
            m_trayer->terminate();
            m_trayer->waitForFinished(60000);
        }
        if (m_host || m_trayer) {
            // The next case starts without a tray again.
            m_host.reset();
            m_trayer.reset();
            EXPECT_TRUE(WaitUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
        }
    }

    // Starts the tray of the case and waits until it is there.
    void StartTray()
    {
        if (GetParam() == TrayKind::Host) {
            m_host = std::make_unique<CTrayHost>();
            ASSERT_TRUE(m_host->IsUp());
        } else {
            m_trayer = std::make_unique<QProcess>();
            m_trayer->setProcessChannelMode(QProcess::ForwardedChannels);
            m_trayer->start(QStringLiteral("trayer"),
                            {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                             QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                             QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                             QStringLiteral("true")});
            ASSERT_TRUE(m_trayer->waitForStarted(60000)) << "needs trayer (scripts/deps.sh installs it)";
        }
        ASSERT_TRUE(WaitUntil(
            [this] {
                return QSystemTrayIcon::isSystemTrayAvailable() ||
                       (m_trayer && m_trayer->state() == QProcess::NotRunning);
            },
            [this] { Pump(); }));
        ASSERT_FALSE(m_trayer && m_trayer->state() == QProcess::NotRunning) << "trayer ended";
    }

    void Pump()
    {
        if (m_host)
            m_host->Pump();
    }

    // Waits until the tray holds the planner's icon: its window is mapped
    // inside the tray's.
    bool WaitDocked()
    {
        return WaitUntil(
            [] {
                QWidget* icon = IconWindow();
                if (!icon || !icon->internalWinId())
                    return false;
                xcb_connection_t* conn = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
                const auto window = xcb_window_t(icon->internalWinId());
                xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn, xcb_query_tree(conn, window), nullptr);
                xcb_get_window_attributes_reply_t* attributes =
                    xcb_get_window_attributes_reply(conn, xcb_get_window_attributes(conn, window), nullptr);
                const bool docked = tree && attributes && tree->parent != tree->root &&
                                    attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                free(tree);
                free(attributes);
                return docked;
            },
            [this] { Pump(); });
    }

    // Presses a mouse button on the icon through the X server, as a user
    // does: count presses in a row (2 for a double click). Qt makes the
    // icon's window anew when the tray changes its visual after docking it
    // (trayer does): a click that found no window waits for the new one.
    void ClickIcon(int button, int count = 1)
    {
        std::string error;
        const QDeadlineTimer deadline(kPatienceMs);
        do {
            ASSERT_TRUE(WaitDocked());
            // No --sync: where the pointer is there already, xdotool would
            // wait for a move that never comes.
            if (x11test::XDoToolRan({QStringLiteral("mousemove"), QStringLiteral("--window"),
                                     QString::number(IconWindow()->internalWinId()), QStringLiteral("6"),
                                     QStringLiteral("6"), QStringLiteral("click"), QStringLiteral("--repeat"),
                                     QString::number(count), QString::number(button)},
                                    &error))
                return;
        } while (!deadline.hasExpired());
        FAIL() << error;
    }

    void MakeFrame() { m_session.MakeFrame(); }

    framesession::CFrameSession m_session;
    testsupport::CFakeClockScope& m_clock = m_session.m_clock;
    QPointer<CTrellaneFrame>& m_frame = m_session.m_frame;
    std::unique_ptr<CTrayHost> m_host;
    std::unique_ptr<QProcess> m_trayer;
};

// The panel starts after the planner: the next alarm check finds its tray,
// and from then on the close button hides the window.
TEST_P(TrayOnX11, ATrayThatComesLaterGetsTheIcon)
{
    MakeFrame();
    EXPECT_FALSE(m_frame->GetTrayIcon());

    StartTray();
    m_clock->Advance(21000);
    ASSERT_TRUE(m_frame->GetTrayIcon());
    EXPECT_TRUE(WaitDocked());
    m_frame->close();
    EXPECT_FALSE(m_frame->isVisible());
}

// A modal dialog open on the minimised planner: a click, a double click
// or a right click on the tray icon reaches the planner. The window comes
// back with its dialog still open on top; the right click opens the tray
// menu, with the window minimised or not.
TEST_P(TrayOnX11, ATrayClickBringsTheWindowBackPastAModalDialog)
{
    StartTray();
    MakeFrame();
    ASSERT_TRUE(m_frame->GetTrayIcon());
    ASSERT_TRUE(WaitDocked());

    QDialog dialog(m_frame);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    const struct
    {
        const char* name;
        int button, count;
        bool minimised;
    } rows[] = {
        {"click", 1, 1, true},
        {"double click", 1, 2, true},
        {"right click", 3, 1, true},
        {"right click on the shown window", 3, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.minimised) {
            m_frame->showMinimized();
            ASSERT_TRUE(WaitUntil([&] { return m_frame->isMinimized() && WmState(m_frame) == "Iconic"; }));
        }
        QTest::qWait(200);
        ClickIcon(row.button, row.count);
        if (row.button == 3) {
            QMenu* menu = m_frame->GetTrayMenu();
            ASSERT_TRUE(menu);
            EXPECT_TRUE(WaitUntil([&] { return menu->isVisible(); }, [this] { Pump(); }));
            menu->hide();
            m_frame->showNormal();
        }
        EXPECT_TRUE(WaitUntil([&] { return m_frame->isVisible() && !m_frame->isMinimized() && WmState(m_frame) == "Normal"; },
                              [this] { Pump(); }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    }
    dialog.reject();
}

// The tray menu's quit while a modal dialog is open would end the program
// under the dialog and drop what it holds: the window and its dialog come
// forward instead, and the planner goes on.
TEST_P(TrayOnX11, TheTrayMenusQuitWithADialogOpenBringsTheDialogForward)
{
    StartTray();
    MakeFrame();
    ASSERT_TRUE(WaitDocked());
    bool ended = false;
    QObject::connect(m_frame, &CTrellaneFrame::programClosed, [&] { ended = true; });

    QDialog dialog(m_frame);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    m_frame->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->isMinimized(); }));

    ClickIcon(3);
    QMenu* menu = m_frame->GetTrayMenu();
    ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, [this] { Pump(); }));
    QAction* quit = nullptr;
    for (QAction* action : menu->actions())
        if (MenuActionCommand(action) == ID_TRAY_EXIT)
            quit = action;
    ASSERT_TRUE(quit);
    const QPoint at = menu->geometry().topLeft() + menu->actionGeometry(quit).center();
    x11test::XDoTool({QStringLiteral("mousemove"), QString::number(at.x()),
                      QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(WaitUntil([&] { return m_frame->isVisible() && !m_frame->isMinimized() && WmState(m_frame) == "Normal"; },
                          [this] { Pump(); }));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(m_frame->IsCloseRequested());
    EXPECT_TRUE(m_frame->GetMenuWnd());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    dialog.reject();
}

// Closed with no tray, the window is minimised; a taskbar brings it back
// (_NET_ACTIVE_WINDOW); then a tray comes and the close button hides the
// window: the icon shows it again, Normal and active.
TEST_P(TrayOnX11, AWindowMinimisedBeforeTheTrayCameComesBackFromIt)
{
    MakeFrame();
    m_frame->close();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->isMinimized() && WmState(m_frame) == "Iconic"; }));
    x11test::XDoTool({QStringLiteral("windowactivate"), QString::number(m_frame->winId())});
    ASSERT_TRUE(WaitUntil([&] { return WmState(m_frame) == "Normal" && IsActiveWindow(m_frame); }));

    StartTray();
    m_clock->Advance(21000);
    ASSERT_TRUE(m_frame->GetTrayIcon());
    ASSERT_TRUE(WaitDocked());
    m_frame->close();
    ASSERT_TRUE(WaitUntil([&] { return !m_frame->isVisible(); }));

    // A tray that came after the window may give the icon a new window
    // once more just after docking (trayer changes its visual); a click
    // on the old one is lost, as a user's would be, and the user clicks
    // again. Nothing shown 10 s after a click counts as such a loss.
    for (int click = 0; click < 3 && !m_frame->isVisible(); ++click) {
        ClickIcon(1);
        const QDeadlineTimer shown(10000);
        while (!m_frame->isVisible() && !shown.hasExpired()) {
            Pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    EXPECT_TRUE(WaitUntil(
        [&] {
            return m_frame->isVisible() && !m_frame->isMinimized() && WmState(m_frame) == "Normal" &&
                   IsActiveWindow(m_frame);
        },
        [this] { Pump(); }))
        << "WM_STATE " << WmState(m_frame).toStdString();
}

// A launcher starts the planner again with its startup notification id: the
// second start hands the id on to the running planner, whose window asks
// for the focus with the id's time. Qt's X11 platform takes the id out of
// the environment while the second start sets up, so it is read before.
TEST(SecondStartOnX11, TheLaunchersStartupIdReachesTheRunningPlanner)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    framesession::CFrameSession session;
    session.Start();
    session.MakeFrame();
    CInstanceChannel channel;
    const QString folder = CInstanceChannel::DefaultFolder();
    ASSERT_TRUE(channel.TryLock(folder));
    ASSERT_TRUE(channel.Listen());
    QString handed;
    QObject::connect(&channel, &CInstanceChannel::showRequested, session.m_frame, [&](const QString& token) {
        handed = token;
        session.m_frame->ShowGuarded(token);
    });

    const QString token = QStringLiteral("probe_TIME12345");
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DESKTOP_STARTUP_ID"), token);
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(TRELLANE_EXE), {});
    ASSERT_TRUE(WaitUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(WaitUntil([&] { return !handed.isEmpty(); }));
    EXPECT_EQ(handed, token);
    session.End();
}

// A planner whose window is not painted at the start, started minimised
// (the window manager keeps it iconic) or into the tray (never shown),
// still starts the Google synchronisation and ends its start ("Main window
// created"), with the window still unpainted.
TEST(StartOnX11, AWindowNotPaintedAtTheStartStillStartsTheSync)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server";
    const struct {
        const char* name;
        bool minimised;
    } rows[] = {{"started minimised", true}, {"started into the tray", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        framesession::CFrameSession session;
        session.Start();
        int starts = 0;
        bool exposedAtStart = false;
        ShellHooks().googleSyncStart = [&](QObject*) {
            ++starts;
            exposedAtStart = session.m_frame->windowHandle() && session.m_frame->windowHandle()->isExposed();
        };
        testsupport::LogTail log;
        session.m_frame = new CTrellaneFrame;
        session.m_frame->Create();
        if (row.minimised) {
            session.m_frame->showMinimized();
            EXPECT_TRUE(WaitUntil([&] { return WmState(session.m_frame) == "Iconic"; }));
        }
        EXPECT_TRUE(WaitUntil([&] { return starts > 0; })) << "no synchronisation start";
        EXPECT_FALSE(exposedAtStart);
        EXPECT_TRUE(log.Text().contains("Main window created"));
        QTest::qWait(100);
        EXPECT_EQ(starts, 1);
        session.End();
    }
}

INSTANTIATE_TEST_SUITE_P(Trays, TrayOnX11, ::testing::Values(TrayKind::Host, TrayKind::Trayer),
                         [](const ::testing::TestParamInfo<TrayKind>& info) {
                             return info.param == TrayKind::Host ? "HostInTheTest" : "Trayer";
                         });

} // namespace
