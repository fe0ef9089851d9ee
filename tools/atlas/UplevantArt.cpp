/*
 * Draws the updater's five pictures in memory and pairs each with its file name in
 * RenderUplevantArt. Background, Shape and the two button bitmaps start from opaque RGB32
 * canvases, so every unpainted pixel keeps the canvas fill; Icon alone is a transparent ARGB
 * picture. The button bitmaps are filled with pure red so the key cut removes whatever the cells
 * leave bare. DrawUpdateSign is shared by the title band, the caption icon and Icon, and it scales
 * to whatever square it is given.
 */
#include "tools/atlas/UplevantArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "tools/atlas/AtlasPalette.h"

namespace atlas {

namespace {

const QColor kRed(255, 0, 0);
const QColor kPanel(116, 116, 116); // the update window's text background

QFont UplevantArtLabel(int px, bool bold)
{
    QFont f(QStringLiteral("NanumGothic"));
    f.setPixelSize(px);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Every pixel is set to the fill, so areas the caller never paints stay white (Background, Shape)
// or key red (button bitmaps).
QImage Canvas(int w, int h, const QColor& fill)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// An arrow pointing down into a tray: the updater's sign.
void DrawUpdateSign(QPainter& p, const QRectF& r, const QColor& ink)
{
    // The sign is laid out on an 18-unit grid: in an 18-wide rect u is 1 and the pen is 2 pixels;
    // in Icon's 48-wide rect u is about 2.67 and the pen about 5.3. The tray path stays open at
    // the top, where the arrow enters.
    const qreal u = r.width() / 18.0;
    QPen pen(ink, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    p.drawLine(QPointF(c.x(), r.top() + 3 * u), QPointF(c.x(), r.top() + 11 * u));
    p.drawLine(QPointF(c.x() - 4 * u, r.top() + 7.5 * u), QPointF(c.x(), r.top() + 11.5 * u));
    p.drawLine(QPointF(c.x() + 4 * u, r.top() + 7.5 * u), QPointF(c.x(), r.top() + 11.5 * u));
    QPainterPath tray;
    tray.moveTo(r.left() + 3 * u, r.top() + 11 * u);
    tray.lineTo(r.left() + 3 * u, r.top() + 15 * u);
    tray.lineTo(r.right() - 3 * u, r.top() + 15 * u);
    tray.lineTo(r.right() - 3 * u, r.top() + 11 * u);
    p.drawPath(tray);
}

QImage Background()
{
    QImage image = Canvas(kUplevantBackWidth, kUplevantBackHeight, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, kUplevantBackWidth, kUplevantBackHeight);
    QPainterPath shape;
    // The half-pixel inset puts the 1-pixel outline drawn below on whole pixels inside the image,
    // with the same 10-pixel corner radius that Shape cuts.
    shape.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(shape, kPanel);
    // The title band.
    QLinearGradient band(0, 0, 0, 34);
    band.setColorAt(0, QColor(72, 78, 88));
    band.setColorAt(1, QColor(96, 100, 108));
    // The clip keeps the band's square top corners from painting over the white outside the
    // rounded corners.
    p.save();
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 0, r.width(), 34), band);
    p.fillRect(QRectF(0, 34, r.width(), 1), QColor(140, 146, 156));
    p.restore();
    p.setPen(QPen(QColor(70, 72, 78), 1));
    p.drawPath(shape);
    DrawUpdateSign(p, QRectF(12, 8, 18, 18), Qt::white);
    p.setFont(UplevantArtLabel(13, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(38, 0, 240, 34), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Trellane 업데이트"));
    // Wells under the two bars (y 62-82 and 92-112).
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(96, 96, 96));
    // Each well is 26 high and starts 3 pixels above its bar (59-85 around 62-82), with 36-pixel
    // margins: 300 - 72 gives 228 wide.
    p.drawRoundedRect(QRectF(36, 59, r.width() - 72, 26), 4, 4);
    p.drawRoundedRect(QRectF(36, 89, r.width() - 72, 26), 4, 4);
    return image;
}

QImage Shape()
{
    QImage image = Canvas(kUplevantBackWidth, kUplevantBackHeight, Qt::white);
    QPainter p(&image);
    // With smoothing off the mask holds only black and white pixels, with no grey at the corner
    // edges.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, kUplevantBackWidth, kUplevantBackHeight), 10, 10);
    p.fillPath(shape, Qt::black);
    return image;
}

// Disabled (state 3) overrides primary colours, but a primary label stays bold. A pressed label
// moves down 1 pixel.
void DrawButtonCell(QPainter& p, const QRect& cell, const QString& label, int state, bool primary)
{
    // state: 0 normal, 1 hover, 2 pressed, 3 disabled
    QColor face, border, ink;
    if (state == 3) {
        face = ui::kFace;
        border = QColor(205, 209, 215);
        ink = ui::kGrey;
    } else if (primary) {
        face = state == 0 ? ui::kAccent : state == 1 ? ui::kAccentHot : ui::kAccentPressed;
        border = ui::kAccentPressed;
        ink = Qt::white;
    } else {
        face = state == 0 ? ui::kFace : state == 1 ? ui::kFaceHot : ui::kFacePressed;
        border = state == 0 ? ui::kBorder : state == 1 ? ui::kBorderHot : ui::kBorderPressed;
        ink = ui::kInk;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(face);
    p.drawRoundedRect(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    p.setPen(ink);
    p.setFont(UplevantArtLabel(12, primary));
    p.drawText(QRectF(cell).translated(0, state == 2 ? 1 : 0), Qt::AlignCenter, label);
    p.restore();
}

QImage ButtonBitmap(int cellWidth, const QString& first, const QString& second)
{
    // Four cells across and 60 high, for example 50 * 4 gives 200 x 60. Rows y 20 and 41 stay red
    // between the button rows and the icon.
    QImage image = Canvas(cellWidth * 4, 60, kRed);
    QPainter p(&image);
    for (int state = 0; state < 4; ++state) {
        DrawButtonCell(p, QRect(state * cellWidth, 0, cellWidth, 20), first, state, true);
        DrawButtonCell(p, QRect(state * cellWidth, 21, cellWidth, 20), second, state, false);
    }
    // The caption icon on red, drawn without smoothing at its edge so the key
    // cut leaves no pink fringe.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::kAccent);
    p.drawRect(QRect(1, 43, 16, 16));
    // Smoothing returns for the sign only. Its strokes, pen included, fall within x 2-16 and y
    // 44-58, inside the accent square at 1-17 and 43-59, so they blend with blue, never red.
    p.setRenderHint(QPainter::Antialiasing);
    DrawUpdateSign(p, QRectF(0, 42, 18, 18), Qt::white);
    return image;
}

QImage Icon()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::kAccent);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    DrawUpdateSign(p, QRectF(8, 8, 48, 48), Qt::white);
    return image;
}

} // namespace

std::vector<UplevantPicture> RenderUplevantArt()
{
    return {
        {QStringLiteral("131.png"), Background()},
        {QStringLiteral("132.png"), Shape()},
        {QStringLiteral("142.png"), ButtonBitmap(kUplevantNarrowCell, QStringLiteral("확인"), QStringLiteral("취소"))},
        {QStringLiteral("143.png"), ButtonBitmap(kUplevantWideCell, QStringLiteral("업데이트"), QStringLiteral("취소"))},
        {QStringLiteral("128.png"), Icon()},
    };
}

} // namespace atlas
