// Another Wayland program, as a launcher or a panel is: shows a window
// titled "cover" (as large as asked, so that it covers the planner), then
// asks the compositor for an activation token with its window, as a
// launcher does for the program it starts, and prints it on a line of its
// own ("token " and the token; "token " alone when none came). Runs until
// it is ended.
// usage: trellane_wayland_cover <width> <height> [title]
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "platform/gui/WindowActivation.h"

namespace {

class CCover : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(90, 90, 90)); }
};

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
            std::printf("token %s\n", RequestActivationToken(&cover).toUtf8().constData());
            std::fflush(stdout);
        }
    });
    poll.start(50);
    return app.exec();
}
