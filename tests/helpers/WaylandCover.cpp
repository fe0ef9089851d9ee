// Another Wayland program, as a launcher or a panel is: shows a window
// titled "cover" (as large as asked, so that it covers the planner), then
// asks the compositor for an activation token with its window, as a
// launcher does for the program it starts, and prints it on a line of its
// own ("token " and the token; "token" alone when none came). Runs until
// it is ended.
// usage: trellane_wayland_cover <width> <height> [title]
#include <QGuiApplication>
#include <QRasterWindow>
#include <QPainter>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include "xdg-activation-v1-client-protocol.h"

namespace {

class CCover : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(90, 90, 90)); }
};

struct SToken
{
    xdg_activation_v1* activation = nullptr;
    bool done = false;
};

void PrintToken(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    SToken state;
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    static const wl_registry_listener registryListener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            auto* state = static_cast<SToken*>(data);
            if (!state->activation && std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
                state->activation = static_cast<xdg_activation_v1*>(
                    wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry, &registryListener, &state);
    wl_display_roundtrip_queue(display, queue);
    if (!state.activation || !surface) {
        std::printf("token\n");
        std::fflush(stdout);
        return;
    }
    xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(state.activation);
    static const xdg_activation_token_v1_listener tokenListener = {
        [](void* data, xdg_activation_token_v1*, const char* text) {
            std::printf("token %s\n", text);
            std::fflush(stdout);
            static_cast<SToken*>(data)->done = true;
        },
    };
    xdg_activation_token_v1_add_listener(token, &tokenListener, &state);
    xdg_activation_token_v1_set_surface(token, surface);
    xdg_activation_token_v1_commit(token);
    while (!state.done && wl_display_roundtrip_queue(display, queue) >= 0) {
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    CCover cover;
    cover.setTitle(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("cover"));
    cover.resize(argc > 2 ? std::atoi(argv[1]) : 1280, argc > 2 ? std::atoi(argv[2]) : 800);
    cover.show();
    // Once the window is on the screen.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &cover, [&] {
        if (cover.isExposed()) {
            poll.stop();
            PrintToken(&cover);
        }
    });
    poll.start(50);
    return app.exec();
}
