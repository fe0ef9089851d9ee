/*
 * Turns a cell table into images. For each row, colour repeat and state, PaintLayer draws the
 * row's painter on a transparent layer, and ComposeCell flattens that layer onto an opaque canvas.
 * Flattening works either by key, cut at half alpha, or by blending over the row's matte.
 * RenderProbe walks the same cells but fills each with a distinct flat colour instead of painting
 * it. Rows are processed in table order, so where cells overlap the later row wins.
 */
#include "tools/atlas/AtlasRender.h"

#include <QPainter>
#include <QSet>

namespace atlas {

namespace {

// The layer is row.first's size times scale, and the painter is scaled to match. Each painter
// therefore draws in logical cell coordinates, and the 2x atlas gets the same picture at twice the
// resolution. A row without a painter yields a fully transparent layer.
QImage PaintLayer(const CellRow& row, int state, int colorIndex, int scale)
{
    QImage layer(row.first.size() * scale, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    if (row.painter) {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.scale(scale, scale);
        row.painter(p, CellArgs{state, colorIndex, row.first.size()});
    }
    return layer;
}

// A colour no cell uses by design: made from a counter, away from the keys.
QColor ProbeColor(int n)
{
    // Spread the counter over the cube with a multiplicative hash.
    quint32 v = quint32(n + 1) * 2654435761u;
    // Uses hash bytes 1-3 as red, green and blue. For example, n = 0 hashes to 0x9E3779B1, giving
    // the colour (121, 55, 158).
    int r = int((v >> 8) & 0xFF), g = int((v >> 16) & 0xFF), b = int((v >> 24) & 0xFF);
    // Any result equal to a key colour or the other reserved colour is moved by one in one
    // channel.
    if (r == 255 && g == 0 && b == 0)
        r = 254;
    if (r == 32 && g == 0 && b == 204)
        g = 1;
    if (r == 225 && g == 217 && b == 209)
        b = 210;
    if (r == 243 && g == 243 && b == 242)
        b = 241;
    return QColor(r, g, b);
}

} // namespace

void ComposeCell(QImage& canvas, const QPoint& dest, const QImage& layer, Key key, const QColor& matte)
{
    const QRgb keyRgb = KeyColor(key).rgb();
    const int mr = matte.red(), mg = matte.green(), mb = matte.blue();
    for (int y = 0; y < layer.height(); ++y) {
        const int cy = dest.y() + y;
        if (cy < 0 || cy >= canvas.height())
            continue;
        const QRgb* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(canvas.scanLine(cy));
        for (int x = 0; x < layer.width(); ++x) {
            const int cx = dest.x() + x;
            if (cx < 0 || cx >= canvas.width())
                continue;
            const QRgb p = in[x];  // premultiplied
            const int a = qAlpha(p);
            // Keyed rows cut at half alpha: alpha 127 and below becomes the key colour outright.
            // No partly transparent edge is ever blended with red.
            if (key != Key::None && a < 128) {
                out[cx] = keyRgb;
                continue;
            }
            // Premultiplied colour over the matte.
            const int r = qRed(p) + mr * (255 - a) / 255;
            const int g = qGreen(p) + mg * (255 - a) / 255;
            const int b = qBlue(p) + mb * (255 - a) / 255;
            out[cx] = qRgb(qMin(r, 255), qMin(g, 255), qMin(b, 255));
        }
    }
}

QImage RenderAtlas(const std::vector<CellRow>& table, int scale)
{
    QImage canvas(kCanvasWidth * scale, kCanvasHeight * scale, QImage::Format_RGB32);
    // The red ground equals Key::Red's colour, so unused space and the cut pixels of keyed cells
    // look the same.
    canvas.fill(QColor(255, 0, 0));
    for (const CellRow& row : table) {
        for (int ci = 0; ci < row.Repeats(); ++ci) {
            for (int s = 0; s < row.states; ++s) {
                const QImage layer = PaintLayer(row, s, ci, scale);
                ComposeCell(canvas, row.StateCell(s, ci).topLeft() * scale, layer, row.key, row.matte);
            }
        }
    }
    return canvas;
}

QImage RenderProbe(const std::vector<CellRow>& table)
{
    QImage canvas(kCanvasWidth, kCanvasHeight, QImage::Format_RGB32);
    canvas.fill(QColor(255, 0, 0));
    QPainter p(&canvas);
    int counter = 0;
    QSet<QRgb> used;
    for (const CellRow& row : table) {
        for (int ci = 0; ci < row.Repeats(); ++ci) {
            for (int s = 0; s < row.states; ++s) {
                const QRect cell = row.StateCell(s, ci);
                QColor colour = ProbeColor(counter++);
                // Keeps drawing from the counter until the colour is unused, so every state cell's
                // colour is unique.
                while (used.contains(colour.rgb()))
                    colour = ProbeColor(counter++);
                used.insert(colour.rgb());
                p.fillRect(cell, colour);
                // Keyed cells get their four corner pixels in the key colour. QRect's right and
                // bottom are the last pixels inside the cell, so the marks stay inside it.
                if (row.key != Key::None) {
                    const QColor key = KeyColor(row.key);
                    for (const QPoint& corner : {cell.topLeft(), cell.topRight(), cell.bottomLeft(), cell.bottomRight()})
                        p.fillRect(QRect(corner, QSize(1, 1)), key);
                }
            }
        }
    }
    return canvas;
}

} // namespace atlas
