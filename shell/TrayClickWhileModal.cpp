#include "shell/TrayClickWhileModal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

namespace {

// The opening of an XInput 2 device event as it comes off the wire (the
// protocol's own layout; the xcb-xinput headers are not needed for it).
struct XiDeviceEventHead
{
    uint8_t response_type; // XCB_GE_GENERIC
    uint8_t extension;     // the XInput major opcode
    uint16_t sequence;
    uint32_t length;
    uint16_t event_type; // XI_ButtonPress = 4
    uint16_t deviceid;
    uint32_t time;
    uint32_t detail; // the button
    uint32_t root;
    uint32_t event;
};
constexpr uint16_t kXiButtonPress = 4;

xcb_connection_t* Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The major opcode of the XInput extension on Qt's connection (0 when the
// server has none).
uint8_t XInputOpcode()
{
    xcb_connection_t* conn = Connection();
    if (!conn)
        return 0;
    static const char name[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(conn, xcb_query_extension(conn, uint16_t(std::strlen(name)), name), nullptr);
    const uint8_t opcode = reply && reply->present ? reply->major_opcode : 0;
    std::free(reply);
    return opcode;
}

} // namespace

void ClearStartIconicHint(QWidget* window)
{
    xcb_connection_t* conn = Connection();
    if (!conn || !window || !window->internalWinId())
        return;
    const auto id = xcb_window_t(window->internalWinId());
    // WM_HINTS: flags, input, initial_state, ... (ICCCM 4.1.2.4).
    constexpr uint32_t kStateHint = 1u << 1;
    constexpr uint32_t kNormalState = 1, kIconicState = 3;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= int(3 * sizeof(uint32_t))) {
        const int count = xcb_get_property_value_length(reply) / int(sizeof(uint32_t));
        uint32_t hints[9] = {};
        std::memcpy(hints, xcb_get_property_value(reply), size_t(std::min(count, 9)) * sizeof(uint32_t));
        if ((hints[0] & kStateHint) && hints[2] == kIconicState) {
            hints[2] = kNormalState;
            xcb_change_property(conn, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                                uint32_t(std::min(count, 9)), hints);
            xcb_flush(conn);
        }
    }
    std::free(reply);
}

CTrayClickWhileModal::CTrayClickWhileModal(QSystemTrayIcon* tray, std::function<void(Qt::MouseButton)> onPress)
    : m_tray(tray)
    , m_onPress(std::move(onPress))
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        m_xinputOpcode = XInputOpcode();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

QWidget* CTrayClickWhileModal::IconWindow() const
{
    // Qt keeps the icon in a top-level widget of its own class.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget;
    return nullptr;
}

bool CTrayClickWhileModal::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_tray || !QApplication::activeModalWidget())
        return false;
    // A press comes as a core event where the sender made one (a tray that
    // forwards it), and as an XInput 2 event from the pointer itself: Qt
    // asks the server for those on its windows.
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    xcb_window_t window = 0;
    uint32_t button = 0;
    if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
        const auto* press = static_cast<const xcb_button_press_event_t*>(message);
        window = press->event;
        button = press->detail;
    } else if ((event->response_type & 0x7f) == XCB_GE_GENERIC && m_xinputOpcode) {
        const auto* head = static_cast<const XiDeviceEventHead*>(message);
        if (head->extension != m_xinputOpcode || head->event_type != kXiButtonPress)
            return false;
        window = head->event;
        button = head->detail;
    } else {
        return false;
    }
    const QWidget* icon = IconWindow();
    if (!icon || !icon->internalWinId() || window != xcb_window_t(icon->internalWinId()))
        return false;
    if (button == XCB_BUTTON_INDEX_1)
        m_onPress(Qt::LeftButton);
    else if (button == XCB_BUTTON_INDEX_3)
        m_onPress(Qt::RightButton);
    else
        return false;
    return true;
}
