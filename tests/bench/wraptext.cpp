// WrapText against Qt's own wrap-anywhere measurement on the same texts:
// 5,000 texts of 20-400 characters (Korean, Latin and blanks) at 300 pixels.
// The target is at most twice Qt's time. Prints both times and the ratio;
// exits 1 when the target is missed.
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRandomGenerator>

#include <climits>
#include <cstdio>

#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"

namespace {

QString MakeText(QRandomGenerator& g)
{
    const int length = 20 + g.bounded(381);
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i) {
        const int k = g.bounded(20);
        if (k < 10)
            s += QChar(0xAC00 + g.bounded(11172));
        else if (k < 16)
            s += QChar(u'a' + g.bounded(26));
        else if (k < 17)
            s += QChar(u'0' + g.bounded(10));
        else
            s += u' ';
    }
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QFont font = CreateResourceFont(10005, 12, 400);
    QRandomGenerator g(7);
    QStringList texts;
    for (int i = 0; i < 5000; ++i)
        texts.append(MakeText(g));

    // Warm the font caches once for both.
    QFontMetrics metrics(font);
    for (const QString& t : texts.mid(0, 50)) {
        QString copy = t;
        WrapText(font, 300, copy);
        metrics.boundingRect(QRect(0, 0, 300, INT_MAX / 2), Qt::TextWrapAnywhere, t);
    }

    long long sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (const QString& t : texts)
        sink += metrics.boundingRect(QRect(0, 0, 300, INT_MAX / 2), Qt::TextWrapAnywhere, t).height();
    const double qtMs = double(timer.nsecsElapsed()) / 1e6;

    timer.restart();
    for (const QString& t : texts) {
        QString copy = t;
        sink += WrapText(font, 300, copy);
    }
    const double wrapMs = double(timer.nsecsElapsed()) / 1e6;

    const double ratio = wrapMs / qtMs;
    std::printf("QFontMetrics::boundingRect (wrap anywhere): %.1f ms\n", qtMs);
    std::printf("WrapText:                                   %.1f ms\n", wrapMs);
    std::printf("ratio %.2f (target <= 2.00)   [%lld]\n", ratio, sink);
    std::printf("goal %s\n", ratio <= 2.0 ? "met" : "not met");
    return ratio <= 2.0 ? 0 : 1;
}
