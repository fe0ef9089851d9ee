#pragma once
// The updater's bitmaps by resource id (128 icon, 131 background, 132 its
// shape, 142 and 143 the kit's cells), each loaded once per process, and the
// region cut out of a bitmap by a key colour.
#include <QColor>
#include <QImage>
#include <QRegion>

class QWidget;

namespace uplevant {

const QImage& LoadKitBitmap(int id);

// Every run of pixels outside key ± tolerance (per channel) on each scan
// line becomes one rectangle of the region.
QRegion MakeRegionFromBitmap(const QImage& bitmap, const QColor& key, int tolerance = 0);
// Sets the region of bitmap id (key cut away) as the window's mask.
void SetWindowRegionFromBitmap(QWidget* window, int bitmapId, const QColor& key);

} // namespace uplevant
