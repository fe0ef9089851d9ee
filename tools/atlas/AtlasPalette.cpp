#include "tools/atlas/AtlasPalette.h"

#include <cmath>

namespace atlas {

namespace {

struct Hue
{
    double hue;         // degrees
    double saturation;  // HSL saturation
};

// Hue and saturation of each colour row, after its name.
const Hue kRowHues[23] = {
    {66, 0.40},   // 0 올리브 olive
    {200, 0.58},  // 1 바다 sea
    {346, 0.58},  // 2 장미 rose
    {27, 0.62},   // 3 낙엽 fallen leaves
    {208, 0.20},  // 4 겨울 winter
    {100, 0.42},  // 5 들판 field
    {274, 0.40},  // 6 포도 grape
    {156, 0.46},  // 7 민트 mint
    {176, 0.46},  // 8 민트2 mint 2
    {322, 0.50},  // 9 진달래 azalea
    {84, 0.56},   // 10 새싹 sprout
    {224, 0.40},  // 11 심연 abyss
    {64, 0.46},   // 12 올리브2
    {204, 0.62},  // 13 바다2
    {346, 0.52},  // 14 장미2
    {22, 0.56},   // 15 낙엽2
    {212, 0.24},  // 16 겨울2
    {104, 0.44},  // 17 들판2
    {270, 0.40},  // 18 포도2
    {140, 0.46},  // 19 숲2 forest
    {166, 0.50},  // 20 민트3
    {320, 0.46},  // 21 진달래2
    {14, 0.62},   // 22 복숭아 peach
};

const char16_t* const kRowNames[23] = {u"올리브", u"바다",  u"장미",  u"낙엽",    u"겨울",  u"들판",
                                       u"포도",   u"민트",  u"민트2", u"진달래",  u"새싹",  u"심연",
                                       u"올리브2", u"바다2", u"장미2", u"낙엽2",   u"겨울2", u"들판2",
                                       u"포도2",  u"숲2",   u"민트3", u"진달래2", u"복숭아"};

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The HSL colour of hue and saturation whose relative luminance is target.
QColor Solve(const Hue& h, double target)
{
    double lo = 0.0, hi = 1.0;
    QColor best;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        const QColor c = QColor::fromHslF(float(h.hue / 360.0), float(h.saturation), float(mid));
        if (RelativeLuminance(c) < target)
            lo = mid;
        else
            hi = mid;
        best = c;
    }
    return best.toRgb();
}

} // namespace

bool IsSecondBlock(int colorIndex)
{
    return colorIndex >= kSecondBlockFirstRow;
}

RowColors ColorsOfRow(int colorIndex)
{
    const Hue h = kRowHues[qBound(0, colorIndex, 22)];
    RowColors c;
    if (!IsSecondBlock(colorIndex)) {
        c.band = Solve(h, 0.60);
        c.outline = Solve({h.hue, h.saturation * 0.8}, 0.26);
        c.toolBar = Solve({h.hue, h.saturation * 0.75}, 0.80);
        c.tabBand = Solve({h.hue, h.saturation * 0.85}, 0.70);
        c.strip = Solve(h, 0.64);
        c.stripLine = Solve(h, 0.44);
    } else {
        c.band = Solve(h, 0.075);
        c.outline = Solve({h.hue, h.saturation * 0.8}, 0.028);
        c.toolBar = Solve({h.hue, h.saturation * 0.9}, 0.115);
        c.tabBand = Solve(h, 0.092);
        c.strip = Solve({h.hue, h.saturation * 0.8}, 0.56);
        c.stripLine = Solve(h, 0.34);
    }
    return c;
}

QString RowName(int colorIndex)
{
    return QString::fromUtf16(kRowNames[qBound(0, colorIndex, 22)]);
}

QColor BandLabelColor(bool secondBlock)
{
    return secondBlock ? QColor(248, 249, 250) : ui::kInk;
}

QColor BandMatte(bool secondBlock)
{
    return secondBlock ? QColor(56, 60, 66) : QColor(206, 210, 214);
}

double RelativeLuminance(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

} // namespace atlas
