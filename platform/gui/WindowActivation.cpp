#include "platform/gui/WindowActivation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#if TRELLANE_HAVE_XCB
#include <xcb/xcb.h>
#endif

#if TRELLANE_HAVE_WAYLAND
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"
#endif

namespace {

// How long the desktop has to give the focus before the window asks for
// attention instead.
constexpr int kFocusWaitMs = 1000;

#if TRELLANE_HAVE_WAYLAND
// The compositor's activation interface on Qt's own connection, bound once
// on a queue of its own so that Qt's dispatching never sees its events.
struct SActivation
{
    xdg_activation_v1* activation = nullptr; // null where the compositor has none
    wl_event_queue* queue = nullptr;
};

SActivation WaylandActivation(wl_display* display)
{
    static wl_display* boundOn = nullptr;
    static SActivation bound;
    if (boundOn == display)
        return bound;
    boundOn = display;
    xdg_activation_v1* activation = nullptr;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto** found = static_cast<xdg_activation_v1**>(data);
            if (!*found && qstrcmp(interface, xdg_activation_v1_interface.name) == 0)
                *found = static_cast<xdg_activation_v1*>(
                    wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &activation);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    // The bound object keeps the queue, for the tokens it makes.
    bound = {activation, queue};
    return bound;
}

wl_surface* SurfaceOf(QPlatformNativeInterface* native, QWindow* window)
{
    return window && window->handle() ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window))
                                      : nullptr;
}

QByteArray OwnToken(wl_display* display, const SActivation& activation, wl_surface* focused)
{
    struct SDone
    {
        QByteArray token;
        bool done = false;
    } state;
    xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation.activation);
    static const xdg_activation_token_v1_listener listener = {
        [](void* data, xdg_activation_token_v1*, const char* token) {
            static_cast<SDone*>(data)->token = token;
            static_cast<SDone*>(data)->done = true;
        },
    };
    xdg_activation_token_v1_add_listener(request, &listener, &state);
    if (focused)
        xdg_activation_token_v1_set_surface(request, focused);
    xdg_activation_token_v1_commit(request);
    for (int round = 0; !state.done && round < 8 && wl_display_roundtrip_queue(display, activation.queue) >= 0;
         ++round) {
    }
    xdg_activation_token_v1_destroy(request);
    return state.token;
}

bool IsWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

wl_display* WaylandDisplay()
{
    QPlatformNativeInterface* native = IsWayland() ? QGuiApplication::platformNativeInterface() : nullptr;
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
}

bool ActivateOnWayland(QWindow* window, const QString& token)
{
    wl_display* display = WaylandDisplay();
    wl_surface* surface = display ? SurfaceOf(QGuiApplication::platformNativeInterface(), window) : nullptr;
    const SActivation activation = surface ? WaylandActivation(display) : SActivation();
    if (!activation.activation)
        return false;
    const QByteArray used =
        (token.isEmpty() ? RequestActivationToken(QGuiApplication::focusWindow()) : token).toUtf8();
    if (used.isEmpty())
        return false;
    xdg_activation_v1_activate(activation.activation, used.constData(), surface);
    wl_display_flush(display);
    return true;
}
#endif

#if TRELLANE_HAVE_XCB
// A startup notification id carries the launch's X server time after
// "_TIME"; an activation request with that time is the user's own.
bool ActivateOnX11(QWindow* window, const QString& token)
{
    const QRegularExpressionMatch time = QRegularExpression(QStringLiteral("_TIME(\\d+)$")).match(token);
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!time.hasMatch() || !connection)
        return false;
    static const char name[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(sizeof name - 1), name), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!atom || !screen) {
        free(atom);
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom->atom;
    event.data.data32[0] = 1; // from an application
    event.data.data32[1] = time.captured(1).toUInt();
    free(atom);
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    return true;
}
#endif

} // namespace

QString RequestActivationToken(QWindow* with)
{
#if TRELLANE_HAVE_WAYLAND
    wl_display* display = WaylandDisplay();
    const SActivation activation = display ? WaylandActivation(display) : SActivation();
    if (activation.activation)
        return QString::fromUtf8(
            OwnToken(display, activation, SurfaceOf(QGuiApplication::platformNativeInterface(), with)));
#else
    Q_UNUSED(with);
#endif
    return QString();
}

QString LaunchActivationToken()
{
    // Read once, at the first call: Qt's X11 platform takes DESKTOP_STARTUP_ID
    // out of the environment as the application object is made, so the
    // program asks before that.
    static const QString token = [] {
        const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
        return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
    }();
    return token;
}

void ActivateWindowWith(QWidget* window, const QString& token)
{
    if (!window)
        return;
    window->raise();
    window->activateWindow();
    QWindow* handle = window->windowHandle();
    bool asked = false;
#if TRELLANE_HAVE_WAYLAND
    // A Wayland program cannot take the focus by itself: without a
    // launcher's token it asks with one of its own.
    if (handle && IsWayland())
        asked = ActivateOnWayland(handle, token);
#endif
#if TRELLANE_HAVE_XCB
    if (handle && !token.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
        asked = ActivateOnX11(handle, token);
#endif
    // The focus comes (or not) a moment later: a window the desktop did
    // not activate asks for the user's attention.
    if (!asked) {
        QTimer::singleShot(kFocusWaitMs, window, [target = QPointer<QWidget>(window)] {
            if (target && target->isVisible() && !target->isActiveWindow())
                QApplication::alert(target);
        });
    }
}
