/*
 * Runs the build's checks on a drawn atlas and its cell table, each check adding one readable line
 * per fault to a QStringList. CheckAtlas chains them in a fixed order. CheckGeometry works on the
 * table alone, against the canvas size. CheckPixels scans the 1x image and, when one is given, the
 * 2x image, scaling the table's rectangles to match. CheckColours samples fixed positions of the
 * 1x image only. The helpers in the anonymous namespace format locations and rectangles for the
 * fault lines and scale table rectangles.
 */
#include "tools/atlas/AtlasChecks.h"

#include "tools/atlas/AtlasPalette.h"

namespace atlas {

namespace {

// Rows with a positive repeatStep are drawn once per colour row, so the colour index is added to
// tell the copies apart, as in "name (colour row 3)". Every other row gives its name alone.
QString Where(const CellRow& row, int colorIndex)
{
    return row.repeatStep > 0 ? QStringLiteral("%1 (colour row %2)").arg(row.name).arg(colorIndex) : row.name;
}

QString RectText(const QRect& r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Both the corner and the size are multiplied, so (10, 4, 6 x 3) at scale 2 becomes (20, 8, 12 x
// 6), the same cell in the 2x image.
QRect Scaled(const QRect& r, int scale)
{
    return QRect(r.topLeft() * scale, r.size() * scale);
}

} // namespace

QStringList CheckGeometry(const std::vector<CellRow>& table, const QSize& canvas)
{
    QStringList faults;
    const QRect board(QPoint(0, 0), canvas);
    struct Placed
    {
        const CellRow* row;
        int colorIndex;
        QRect rect;
    };
    std::vector<Placed> placed;
    // A row with no first cell or no states is reported once and skipped, so it never reaches
    // Extent() and takes part in neither the canvas test nor the overlap test.
    for (const CellRow& row : table) {
        if (row.first.isEmpty() || row.states < 1) {
            faults << QStringLiteral("%1: empty cell").arg(row.name);
            continue;
        }
        // Each repetition gets its own rectangle, so a row repeated per colour row is tested once
        // for every colour index.
        for (int ci = 0; ci < row.Repeats(); ++ci) {
            const QRect extent = row.Extent(ci);
            if (!board.contains(extent))
                faults << QStringLiteral("%1: %2 lies off the canvas").arg(Where(row, ci), RectText(extent));
            // Cells that lie off the canvas are still kept for the overlap test, so one misplaced
            // cell can produce several fault lines.
            placed.push_back({&row, ci, extent});
        }
    }
    // Each pair is compared exactly once, because j starts after i, which costs O(n²) in the
    // number of placed cells. Copies of the same row are also compared with each other here.
    // OverlapAllowed decides by row names only, not by colour index.
    for (std::size_t i = 0; i < placed.size(); ++i) {
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Placed& a = placed[i];
            const Placed& b = placed[j];
            if (!a.rect.intersects(b.rect) || OverlapAllowed(a.row->name, b.row->name))
                continue;
            faults << QStringLiteral("%1 %2 overlaps %3 %4")
                          .arg(Where(*a.row, a.colorIndex), RectText(a.rect), Where(*b.row, b.colorIndex),
                               RectText(b.rect));
        }
    }
    return faults;
}

QStringList CheckPixels(const QImage& image, const std::vector<CellRow>& table, int scale)
{
    QStringList faults;
    // Converted to RGB32 so each scan line can be read as QRgb words and compared with the alpha
    // byte masked off.
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb stripKey = qRgb(32, 0, 204);
    const QRgb busyKey = KeyColor(Key::Busy).rgb();
    const QRgb bellKey = KeyColor(Key::Bell).rgb();

    std::vector<QRect> busyCells, bellCells;
    for (const CellRow& row : table) {
        for (int ci = 0; ci < row.Repeats(); ++ci) {
            // The rectangle is clipped to the image, so no scan line outside the image is read. An
            // empty intersection makes the loops below run zero times.
            const QRect extent = Scaled(row.Extent(ci), scale).intersected(img.rect());
            // Busy and bell rectangles are collected before the red test, so the stray-key scan
            // below knows every cell of those keys.
            if (row.key == Key::Busy)
                busyCells.push_back(extent);
            if (row.key == Key::Bell)
                bellCells.push_back(extent);
            // Only rows keyed with red may hold pure red, so only they skip the count. Every other
            // row, including busy and bell rows, is scanned.
            if (row.key == Key::Red)
                continue;
            int count = 0;
            QPoint firstAt;
            for (int y = extent.top(); y <= extent.bottom(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
                for (int x = extent.left(); x <= extent.right(); ++x) {
                    // The comparison ignores alpha, because 0xFFFFFF keeps only the colour bytes.
                    // The first hit is remembered so the fault line can point at it.
                    if ((line[x] & 0xFFFFFF) == (red & 0xFFFFFF)) {
                        if (count++ == 0)
                            firstAt = QPoint(x, y);
                    }
                }
            }
            if (count > 0)
                faults << QStringLiteral("%1: %2 pure red pixels, first at (%3, %4) at scale %5")
                              .arg(Where(row, ci))
                              .arg(count)
                              .arg(firstAt.x())
                              .arg(firstAt.y())
                              .arg(scale);
        }
    }

    // A linear search over the collected rectangles. It is only called for pixels that already
    // match the busy or bell key.
    auto inside = [](const std::vector<QRect>& cells, const QPoint& p) {
        for (const QRect& r : cells) {
            if (r.contains(p))
                return true;
        }
        return false;
    };
    int stripKeyCount = 0, strayBusy = 0, strayBell = 0;
    // One pass over the whole image. The strip key counts anywhere; the busy and bell keys count
    // only outside every cell of their own kind. The else chain means each pixel is counted at
    // most once.
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x] & 0xFFFFFF;
            if (p == (stripKey & 0xFFFFFF))
                ++stripKeyCount;
            else if (p == (busyKey & 0xFFFFFF) && !inside(busyCells, QPoint(x, y)))
                ++strayBusy;
            else if (p == (bellKey & 0xFFFFFF) && !inside(bellCells, QPoint(x, y)))
                ++strayBell;
        }
    }
    if (stripKeyCount > 0)
        faults << QStringLiteral("%1 pixels of RGB(32,0,204) at scale %2").arg(stripKeyCount).arg(scale);
    if (strayBusy > 0)
        faults << QStringLiteral("%1 pixels of the busy key outside the busy frames at scale %2").arg(strayBusy).arg(scale);
    if (strayBell > 0)
        faults << QStringLiteral("%1 pixels of the bell key outside the bell at scale %2").arg(strayBell).arg(scale);
    return faults;
}

QStringList CheckColours(const QImage& image)
{
    QStringList faults;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    // Positions outside the image read as black, so the fixed sample positions below can be read
    // from an image of any size.
    auto pixel = [&img](int x, int y) { return img.valid(x, y) ? QColor(img.pixel(x, y)) : QColor(Qt::black); };
    for (int ci = 0; ci < kColorRows; ++ci) {
        // Each colour row lies 35 pixels to the right of the one before: row 0 starts at x 201,
        // and row 2 at x 271.
        const int x0 = 201 + 35 * ci;
        const QColor label = BandLabelColor(IsSecondBlock(ci));
        struct Band
        {
            const char* name;
            QRect area;
        };
        // The band rectangles are walked inclusively. For row 0 the caption band is the single
        // column x 203, from y 495 to y 520.
        const Band bands[] = {{"caption band", QRect(x0 + 2, 495, 1, 26)},
                              {"tool-bar band", QRect(x0 + 13, 518, 6, 39)},
                              {"tab-strip band", QRect(x0 + 13, 557, 1, 48)}};
        for (const Band& band : bands) {
            // Starts at 100 and keeps the smallest ratio found, so a single poor pixel is enough
            // to fail the whole band.
            double worst = 100.0;
            for (int y = band.area.top(); y <= band.area.bottom(); ++y)
                for (int x = band.area.left(); x <= band.area.right(); ++x)
                    worst = qMin(worst, ContrastRatio(label, pixel(x, y)));
            if (worst < 4.5)
                faults << QStringLiteral("colour row %1: label contrast %2:1 on the %3")
                              .arg(ci)
                              .arg(worst, 0, 'f', 2)
                              .arg(QLatin1String(band.name));
        }
        double worstStrip = 100.0;
        // Samples 25 pixels, y 650 to 674, in a column that moves one pixel to the right per
        // colour row (not 35 like the bands), against black title text.
        for (int y = 650; y < 675; ++y)
            worstStrip = qMin(worstStrip, ContrastRatio(Qt::black, pixel(201 + ci, y)));
        if (worstStrip < 4.5)
            faults << QStringLiteral("colour row %1: title contrast %2:1 on the dialog caption strip")
                          .arg(ci)
                          .arg(worstStrip, 0, 'f', 2);
        // The pixel at y 488 sets the colour that every pixel down to y 521 must match exactly.
        // Only the first y that differs is reported for each row.
        const QColor top = pixel(x0 + 2, 488);
        for (int y = 489; y <= 521; ++y) {
            if (pixel(x0 + 2, y) != top) {
                faults << QStringLiteral("colour row %1: the menu column is not flat at y %2").arg(ci).arg(y);
                break;
            }
        }
    }
    return faults;
}

QStringList CheckAtlas(const QImage& image, const QImage& image2x, const std::vector<CellRow>& table)
{
    // Geometry is checked against the 1x image's own size, not against the canvas constants the
    // header uses as its default.
    QStringList faults = CheckGeometry(table, image.size());
    faults += CheckPixels(image, table, 1);
    // A null 2x image skips only the 2x pixel scan. Colours are always checked on the 1x image
    // alone.
    if (!image2x.isNull())
        faults += CheckPixels(image2x, table, 2);
    faults += CheckColours(image);
    return faults;
}

} // namespace atlas
