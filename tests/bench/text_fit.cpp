// Fitting a text into a list cell or a goal text (FitTextToWidth at 250
// pixels, as DrawTextFitted does) when a short line and a break come before
// a long line: "a", the break, then 20,000 or 1,000,000 characters. Each
// break kind (LF, CR LF, lone CR, U+2028, U+2029) is timed (best of a few
// runs) and drawn through DrawTextFitted; the target is each within
// twice the CR LF case of the same length, fit and draw. Prints the figures and "goal met"
// or "goal not met"; exits 1 when the target is missed.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>

#include "BenchUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"

namespace {

struct Break
{
    const char* name;
    QString text;
};

// Korean syllables, Latin letters and blanks, as a long memo holds them.
QString LongLine(qsizetype length)
{
    return bench::RepeatedText(QStringLiteral("메모 한 줄 note 가나다라 "), length);
}

// Milliseconds of the fastest of three fits, and of three draws.
struct Times
{
    double fit;
    double draw;
};

Times Time(const QString& text, const QFont& font, qsizetype& sink)
{
    Times t{1e300, 0};
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        sink += FitTextToWidth(text, font, 250).size();
        t.fit = std::min(t.fit, double(timer.nsecsElapsed()) / 1e6);
    }
    QImage image(300, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setFont(font);
    t.draw = 1e300;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        DrawTextFitted(painter, text, QRect(0, 0, 250, 14));
        t.draw = std::min(t.draw, double(timer.nsecsElapsed()) / 1e6);
    }
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QFont font = CreateResourceFont(10005, 12, 400);
    const Break breaks[] = {
        {"CR LF", QStringLiteral("\r\n")},
        {"LF", QStringLiteral("\n")},
        {"lone CR", QStringLiteral("\r")},
        {"U+2028", QString(QChar(0x2028))},
        {"U+2029", QString(QChar(0x2029))},
    };
    qsizetype sink = 0;
    // Warm the font caches.
    FitTextToWidth(QStringLiteral("a\r\n") + LongLine(2000), font, 250);
    bool met = true;
    for (const qsizetype length : {qsizetype(20000), qsizetype(1000000)}) {
        const QString line = LongLine(length);
        Times reference{};
        for (const Break& b : breaks) {
            const Times t = Time(QStringLiteral("a") + b.text + line, font, sink);
            if (reference.fit == 0) // below 0.05 ms a timer's noise
                reference = {std::max(t.fit, 0.05), std::max(t.draw, 0.05)};
            const double fitRatio = t.fit / reference.fit;
            const double drawRatio = t.draw / reference.draw;
            const bool ok = fitRatio <= 2.0 && drawRatio <= 2.0;
            met = met && ok;
            std::printf("%7lld characters, %-7s: fit %9.3f ms (%5.2f x CR LF), draw %9.3f ms (%5.2f x CR LF)%s\n",
                        (long long)length, b.name, t.fit, fitRatio, t.draw, drawRatio, ok ? "" : "  <- over");
        }
    }
    std::printf("target: each break kind within 2x the CR LF case   [%lld]\n", (long long)sink);
    std::printf("goal %s\n", met ? "met" : "not met");
    return met ? 0 : 1;
}
