// The tray on a real X server: a tray that a panel brings after the planner
// started gets the planner's icon, and a click on that icon while a modal
// dialog is open brings the minimised planner back with its dialog on top.
// The tray here is a small host of the system tray protocol (the selection
// _NET_SYSTEM_TRAY_S<n>, the MANAGER announcement and the dock requests), on
// its own connection, as a panel would be.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include "../data/DocTestSupport.h"
#include "data/TrellaneDoc.h"
#include "platform/gui/ScreenList.h"
#include "shell/TrellaneFrame.h"
#include "support/FakeClockScope.h"
#include "support/TestSupport.h"
#include "ui/ShellHooks.h"

namespace {

// Long enough to tell a hang from a slow machine.
constexpr int kPatienceMs = 30000;

bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& pump = {})
{
    const QDeadlineTimer deadline(kPatienceMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        if (pump)
            pump();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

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

    // A click of the left button on the docked icon.
    void Click()
    {
        for (const uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
            xcb_button_press_event_t press {};
            press.response_type = type;
            press.detail = XCB_BUTTON_INDEX_1;
            press.root = m_root;
            press.event = m_docked;
            press.child = XCB_NONE;
            press.event_x = press.event_y = 10;
            press.root_x = 1010;
            press.root_y = 10;
            press.same_screen = 1;
            press.state = type == XCB_BUTTON_RELEASE ? uint16_t(XCB_BUTTON_MASK_1) : uint16_t(0);
            const uint32_t mask = type == XCB_BUTTON_PRESS ? uint32_t(XCB_EVENT_MASK_BUTTON_PRESS)
                                                           : uint32_t(XCB_EVENT_MASK_BUTTON_RELEASE);
            xcb_send_event(m_conn, 0, m_docked, mask,
                           reinterpret_cast<const char*>(&press));
        }
        xcb_flush(m_conn);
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

class TrayOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server";
        // The test's own tray comes and goes; a panel's (the screenshot runs
        // start tint2) would answer for it.
        if (QSystemTrayIcon::isSystemTrayAvailable())
            GTEST_SKIP() << "a tray is already running";
        m_screens.SetSingle(QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800));
        CScreenList::Install(&m_screens);
        ShellHooks() = CShellHooks{};
        ShellHooks().checkProgramPassword = [](const QString&, BOOL) { return TRUE; };
        m_data = doctest::CopyTemplate("KVEData.vdb", m_dir.path());
        m_file = doctest::CopyTemplate("KVEFile.vdb", m_dir.path());
        ASSERT_FALSE(m_data.isEmpty());
        m_doc = std::make_unique<CTrellaneDoc>(m_data, m_file);
    }
    void TearDown() override
    {
        delete m_frame.data();
        m_doc.reset();
        if (m_host) {
            // The next case starts without a tray again.
            m_host.reset();
            EXPECT_TRUE(WaitUntil([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }));
        }
        ShellHooks() = CShellHooks{};
        CScreenList::Install(nullptr);
    }

    CTrayHost& StartTray()
    {
        m_host = std::make_unique<CTrayHost>();
        return *m_host;
    }

    void MakeFrame()
    {
        m_frame = new CTrellaneFrame;
        m_frame->Create();
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame, 30000));
    }

    testsupport::CFakeClockScope m_clock{COleDateTime(2025, 3, 7, 9, 0, 0)};
    CFakeScreenList m_screens;
    QTemporaryDir m_dir;
    QString m_data, m_file;
    std::unique_ptr<CTrellaneDoc> m_doc;
    QPointer<CTrellaneFrame> m_frame;
    std::unique_ptr<CTrayHost> m_host;
};

// The panel starts after the planner: the next alarm check finds its tray,
// and from then on the close button hides the window.
TEST_F(TrayOnX11, ATrayThatComesLaterGetsTheIcon)
{
    MakeFrame();
    EXPECT_FALSE(m_frame->GetTrayIcon());

    CTrayHost& host = StartTray();
    ASSERT_TRUE(host.IsUp());
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, [&] { host.Pump(); }));
    m_clock->Advance(21000);
    ASSERT_TRUE(m_frame->GetTrayIcon());
    EXPECT_TRUE(WaitUntil([&] { return host.Docked() != 0; }, [&] { host.Pump(); }));
    m_frame->close();
    EXPECT_FALSE(m_frame->isVisible());
}

// A modal dialog open on the minimised planner: a click on the tray icon
// brings the window back, its dialog still open on top.
TEST_F(TrayOnX11, ATrayClickBringsTheWindowBackPastAModalDialog)
{
    CTrayHost& host = StartTray();
    ASSERT_TRUE(host.IsUp());
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, [&] { host.Pump(); }));
    MakeFrame();
    ASSERT_TRUE(m_frame->GetTrayIcon());
    ASSERT_TRUE(WaitUntil([&] { return host.Docked() != 0; }, [&] { host.Pump(); }));

    QDialog dialog(m_frame);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
    m_frame->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return m_frame->isMinimized(); }));
    QTest::qWait(200);
    host.Click();
    EXPECT_TRUE(WaitUntil([&] { return m_frame->isVisible() && !m_frame->isMinimized(); }, [&] { host.Pump(); }));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
    dialog.reject();
}

} // namespace
