/*
 * Bitmaps come from the compiled-in resource as :/uplevant/<id>.png, converted to ARGB32 and
 * cached per id behind a mutex; the region builder scans rows into one-pixel-high runs.
 */
#include "updater/KitBitmaps.h"

#include <QHash>
#include <QMutex>
#include <QVector>
#include <QWidget>

#include <cstdlib>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this function at file scope.
static void InitArtResource()
{
    Q_INIT_RESOURCE(uplevant_art);
}

namespace uplevant {

const QImage& LoadKitBitmap(int id)
{
    static QMutex mutex;
    static QHash<int, QImage> loaded;
    QMutexLocker lock(&mutex);
    auto it = loaded.find(id);
    if (it == loaded.end()) {
        // The resource is registered once, on the first cache miss, while the lock is held. An id
        // with no image caches a null image.
        static bool init = (InitArtResource(), true);
        Q_UNUSED(init);
        QImage image(QStringLiteral(":/uplevant/%1.png").arg(id));
        it = loaded.insert(id, image.convertToFormat(QImage::Format_ARGB32));
    }
    return *it;
}

QRegion MakeRegionFromBitmap(const QImage& bitmap, const QColor& key, int tolerance)
{
    const QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    auto keyed = [&](QRgb px) {
        return std::abs(qRed(px) - key.red()) <= tolerance && std::abs(qGreen(px) - key.green()) <= tolerance &&
               std::abs(qBlue(px) - key.blue()) <= tolerance;
    };
    QRegion region;
    QVector<QRect> rects;
    rects.reserve(100);
    auto flush = [&] {
        if (rects.isEmpty())
            return;
        QRegion part;
        part.setRects(rects.constData(), int(rects.size()));
        region |= part;
        rects.clear();
    };
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && keyed(line[x]))
                ++x;
            // Example with key red: a row of red, red, blue, blue, red, green gives rectangles at
            // x 2 with width 2 and at x 5 with width 1.
            const int start = x;
            while (x < image.width() && !keyed(line[x]))
                ++x;
            if (x > start) {
                rects.append(QRect(start, y, x - start, 1));
                // Runs are merged into the region in batches of up to 2000 rather than one at a
                // time.
                if (rects.size() >= 2000)
                    flush();
            }
        }
    }
    flush();
    return region;
}

void SetWindowRegionFromBitmap(QWidget* window, int bitmapId, const QColor& key)
{
    window->setMask(MakeRegionFromBitmap(LoadKitBitmap(bitmapId), key));
}

} // namespace uplevant
