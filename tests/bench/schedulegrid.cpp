// The schedule grid control, loaded through the component layer, against a
// plain QGraphicsScene holding the same rectangles and subjects: clear, 500
// adds and one grab of the week, against building and rendering the scene.
// Reports the medians of 7 interleaved runs and their ratio (target: the
// grid within 2x the scene).
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <random>

#include "BenchUtil.h"
#include "GridTestHost.h"
#include "schedulegrid/QDScheduleWnd.h"
#include "schedulegrid/ScheduleMath.h"

namespace {

struct Appointment
{
    int day, start, end;
    QString subject;
};

std::vector<Appointment> MakeAppointments()
{
    std::mt19937 random(15);
    const QString pool = QStringLiteral("가나다라마바사아자차카타파하회의보고서점심고객ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef ");
    std::vector<Appointment> list;
    for (int i = 0; i < 500; ++i) {
        Appointment a;
        a.day = int(random() % 7);
        a.start = 7 * 60 + int(random() % (13 * 60 + 31));
        a.end = std::min(a.start + 30 + int(random() % 151), 23 * 60 + 59);
        const int length = 5 + int(random() % 36);
        for (int k = 0; k < length; ++k)
            a.subject += pool[qsizetype(random() % pool.size())];
        list.push_back(a);
    }
    return list;
}

class CBenchSite : public IComponentSite
{
public:
    double Now() const override { return 45723.0; }
    qint64 TickMs() const override { return 0; }
    WindowId WindowIdOf(QWidget*) override { return {}; }
    QWidget* WidgetOf(WindowId) override { return nullptr; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::vector<Appointment> list = MakeAppointments();
    const int sunday = 45718;

    // The grid's own placement, read from the grid class before timing.
    QWidget parent;
    CBenchSite site;
    auto* layout = new CQDScheduleWnd(&parent, &site);
    layout->SetColumnCount(7);
    layout->SetDate(2025, 3, 2);
    layout->CreateGrid(777, 656);
    for (const Appointment& a : list)
        layout->AddAppointment(schedulegrid::DateAtMinutes(sunday + a.day, a.start),
                               schedulegrid::DateAtMinutes(sunday + a.day, a.end), a.subject, QString(), 0);
    std::vector<std::pair<QRect, QString>> placed;
    for (const auto& [index, item] : layout->Items())
        placed.emplace_back(item->Rect(), item->Subject());

    CGridTestHost host;
    if (Failed(host.Create(QSize(777, 656), 7))) {
        std::fprintf(stderr, "the grid could not be created\n");
        return 2;
    }
    host.SetDate(2025, 3, 2);

    std::vector<double> gridTimes;
    std::vector<double> sceneTimes;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        // Straight invokes, as the planner makes them: the host's test
        // helpers pump the event loop after each call, which would repaint
        // the grid 500 times and time the helper instead of the grid.
        host.Call(griddisp::ClearAppointments, DispatchKind::Method);
        for (const Appointment& a : list)
            host.Call(griddisp::AddAppointment, DispatchKind::Method,
                      {QVariant::fromValue(qint16(a.start)), QVariant::fromValue(qint16(a.end)),
                       QVariant::fromValue(qint32(sunday + a.day)), a.subject, QString(),
                       QVariant::fromValue(qint16(0))});
        const QImage shot = host.Control()->grab().toImage();
        gridTimes.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        QGraphicsScene scene(0, 0, 780, 2400);
        for (const auto& [rect, subject] : placed) {
            scene.addRect(rect, QPen(Qt::gray), QBrush(QColor(245, 245, 245)));
            auto* text = scene.addSimpleText(subject);
            text->setPos(rect.topLeft() + QPoint(8, 4));
        }
        QImage image(780, 2400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        scene.render(&painter);
        painter.end();
        sceneTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (shot.isNull())
            return 2;
    }
    const double grid = bench::Median(gridTimes);
    const double scene = bench::Median(sceneTimes);
    std::printf("grid: clear + 500 adds + grab, median %.1f ms\n", grid);
    std::printf("scene: 500 rectangles and texts rendered, median %.1f ms\n", scene);
    std::printf("ratio grid/scene: %.2f (target <= 2)\n", grid / scene);
    std::printf("goal %s\n", grid <= 2 * scene ? "met" : "not met");
    return 0;
}
