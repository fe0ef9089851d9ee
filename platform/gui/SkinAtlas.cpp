/*
 * Holds the skin picture and cuts rectangular cells out of it as pixmaps or masks, turning a key
 * colour, and any pixel with alpha below 128, into transparency. Each load clears everything, sets
 * the 1x image and only names the 2x copy. Has2x reads that copy lazily, the first time a cell is
 * wanted on a screen with a ratio of 1.5 or more. Cell caches every cut pixmap until Clear, and
 * the Draw methods all go through it. GetImageBitmap keeps one program-wide atlas that is loaded
 * on demand and emptied by a post routine at application exit.
 */
#include "platform/gui/SkinAtlas.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>

#include <vector>

#include "common/LogWriter.h"
#include "platform/Paths.h"

// The resource is compiled into this static library; naming its initialiser
// here keeps the linker from dropping it.
static void InitSkinAtlasResource()
{
    Q_INIT_RESOURCE(skin_atlas);
}


namespace {

const char* const kBuiltInPath = ":/skin/atlas.png";
const char* const kBuiltIn2xPath = ":/skin/atlas@2x.png";

// Checks the size the reader announces before decoding and the real size after, since a header may
// give none. At 4 bytes a pixel the 96 MB limit admits 4096 x 6144 (100663296 bytes, exactly the
// limit) but no larger area. On failure error gets the reason and a null image returns.
QImage ReadLimited(const QString& path, QString* error)
{
    if (!QFile::exists(path)) {
        *error = QStringLiteral("missing file ") + path;
        return QImage();
    }
    QImageReader reader(path);
    const qint64 limitBytes = qint64(CSkinAtlas::kAllocationLimitMb) * 1024 * 1024;
    const QSize announced = reader.size();
    if (announced.isValid() && qint64(announced.width()) * announced.height() * 4 > limitBytes) {
        *error = QStringLiteral("picture too large ") + path;
        return QImage();
    }
    QImage image = reader.read();
    if (image.isNull()) {
        *error = QStringLiteral("unreadable picture ") + path + QStringLiteral(": ") + reader.errorString();
        return QImage();
    }
    if (qint64(image.width()) * image.height() * 4 > limitBytes) {
        *error = QStringLiteral("picture too large ") + path;
        return QImage();
    }
    // In place where the format allows (an opaque picture only gains its
    // alpha bits): a converted copy of a large atlas costs more fresh memory
    // than the decoding itself.
    image.convertTo(QImage::Format_ARGB32);
    return image;
}

// The picture's own alpha wins first; with a key given, only an exact red, green and blue match
// counts, and the key's alpha is not compared.
inline bool IsKey(QRgb pixel, COLORREF key)
{
    if (qAlpha(pixel) < 128)
        return true;  // transparent in the picture itself
    if (key == CSkinAtlas::kNoKey)
        return false;
    return qRed(pixel) == RedOf(key) && qGreen(pixel) == GreenOf(key) && qBlue(pixel) == BlueOf(key);
}

// Created on the first GetImageBitmap call and deleted only by ReleaseImageBitmap.
CSkinAtlas* g_programAtlas = nullptr;

// The raw 1x pixels a program linked in, if any.
struct BuiltInPixels
{
    const uchar* data = nullptr;
    qsizetype bytes = 0;
    int width = 0;
    int height = 0;
} g_builtInPixels;

// Empties the atlas but keeps the object, so references already handed out stay valid after exit
// clean-up.
void ReleaseProgramAtlasPixmaps()
{
    // Pixmaps must not outlive the application object.
    if (g_programAtlas)
        g_programAtlas->Clear();
}

} // namespace

CSkinAtlas::CSkinAtlas() = default;
CSkinAtlas::~CSkinAtlas() = default;

// Only records the pointer; LoadBuiltIn wraps the data later, so it must outlive every atlas
// loaded from it.
void RegisterBuiltInSkinPixels(const uchar* pixels, qsizetype bytes, int width, int height)
{
    g_builtInPixels = {pixels, bytes, width, height};
}

bool CSkinAtlas::LoadBuiltIn()
{
    // The resource is registered before kBuiltInPath is read; Clear follows so that a failed load
    // leaves the atlas empty.
    InitSkinAtlasResource();
    Clear();
    const BuiltInPixels& raw = g_builtInPixels;
    // Raw pixels are used only when the count matches unpadded 4-byte rows: 1200 x 2048 needs
    // exactly 9830400 bytes, and any other count falls back to decoding the resource.
    if (raw.data && raw.width > 0 && raw.height > 0 && raw.bytes == qsizetype(raw.width) * raw.height * 4) {
        // Wrapped, not copied: a cell reads only the pages it lies on.
        // Nothing writes to m_image, so it never detaches into a copy.
        m_image = QImage(raw.data, raw.width, raw.height, qsizetype(raw.width) * 4, QImage::Format_RGB32);
    } else {
        QString error;
        QImage image = ReadLimited(QString::fromLatin1(kBuiltInPath), &error);
        if (image.isNull()) {
            m_error = error;
            return false;
        }
        m_image = image;
    }
    // Only named here; Has2x decodes it on first need.
    m_path2x = QString::fromLatin1(kBuiltIn2xPath);
    return true;
}

bool CSkinAtlas::LoadFile(const QString& path, const QString& path2x)
{
    // Cleared first, so a failure leaves the atlas empty rather than holding the previous picture;
    // the error set afterwards survives.
    Clear();
    QString error;
    QImage image = ReadLimited(path, &error);
    if (image.isNull()) {
        m_error = error;
        return false;
    }
    m_image = image;
    m_path2x = path2x;
    return true;
}

void CSkinAtlas::Clear()
{
    m_image = QImage();
    m_image2x = QImage();
    m_path2x.clear();
    m_2xRead = false;
    m_error.clear();
    m_cache.clear();
}

QRgb CSkinAtlas::Pixel(int x, int y) const
{
    if (!m_image.valid(x, y))
        return 0;
    return m_image.pixel(x, y);
}

bool CSkinAtlas::Has2x() const
{
    // Tried at most once per load: m_2xRead stays set even when the read fails or the size is
    // wrong, so the file is not read again until Clear.
    if (!m_2xRead && !m_path2x.isEmpty() && !m_image.isNull()) {
        m_2xRead = true;
        QString error;
        QImage image2x = ReadLimited(m_path2x, &error);
        // A copy of any other size is not a 2x copy of this picture.
        if (image2x.size() == m_image.size() * 2)
            m_image2x = image2x;
    }
    return !m_image2x.isNull();
}

bool CSkinAtlas::Use2x(qreal dpr) const
{
    // A ratio of 1.25 draws from the 1x picture; 1.5 and 2 use the 2x copy when one exists.
    return dpr >= 1.5 && Has2x();
}

bool CSkinAtlas::Use2x(const QPainter& painter) const
{
    const QPaintDevice* device = painter.device();
    // A painter without a device counts as 1x.
    return device && Use2x(device->devicePixelRatioF());
}

QImage CSkinAtlas::CutImage(const QRect& cell, COLORREF key, bool twoX) const
{
    const int scale = twoX ? 2 : 1;
    const QImage& source = twoX ? m_image2x : m_image;
    // With twoX, a cell at (10, 20) of 8 x 8 reads (20, 40) of 16 x 16 from the 2x copy; parts
    // outside the source keep the transparent fill.
    const QRect wanted(cell.topLeft() * scale, cell.size() * scale);
    QImage out(wanted.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // Only what lies inside the picture is read.
    const QRect inside = wanted.intersected(source.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y - wanted.top()));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = in[x];
            // Only fully transparent or fully opaque values are written, and these read the same
            // premultiplied or not, so the premultiplied canvas needs no conversion.
            o[x - wanted.left()] = IsKey(p, key) ? 0 : (p | 0xFF000000u);
        }
    }
    return out;
}

QPixmap CSkinAtlas::Cell(const QRect& cell, COLORREF key, qreal dpr) const
{
    // An empty atlas or cell gives a null pixmap and nothing is cached.
    if (IsEmpty() || cell.isEmpty())
        return QPixmap();
    const bool twoX = Use2x(dpr);
    // Rectangle, key and scale together, so the same cell at 1x and 2x, or with two keys, makes
    // separate entries.
    const QString cacheKey = QString::asprintf("%d,%d,%d,%d,%u,%d", cell.x(), cell.y(), cell.width(), cell.height(),
                                               unsigned(key), twoX ? 2 : 1);
    auto it = m_cache.constFind(cacheKey);
    if (it != m_cache.constEnd())
        return it.value();
    QPixmap pixmap = QPixmap::fromImage(CutImage(cell, key, twoX));
    if (twoX)
        pixmap.setDevicePixelRatio(2.0);
    m_cache.insert(cacheKey, pixmap);
    return pixmap;
}

QRegion CSkinAtlas::CellMask(const QRect& cell, COLORREF key) const
{
    if (IsEmpty() || cell.isEmpty())
        return QRegion();
    // Always the 1x picture, so the mask is in cell coordinates whatever the screen ratio.
    const QImage image = CutImage(cell, key, false);
    // Runs of opaque pixels, row by row; a row with the same runs as the row
    // above makes that band one pixel taller.
    std::vector<QRect> runs;
    std::vector<std::pair<int, int>> previous, current;
    // Index in runs of the first rectangle of the band the latest new row started.
    std::size_t bandStart = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        current.clear();
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(row[x]) == 0)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(row[x]) != 0)
                ++x;
            if (x > start)
                current.emplace_back(start, x - start);
        }
        // Rows 0 to 2, each with the single run (2, 4), give one rectangle (2, 0, 4, 3). An empty
        // row never extends a band, and it empties previous, so the next filled row starts a new
        // band.
        if (y > 0 && !current.empty() && current == previous) {
            for (std::size_t i = bandStart; i < runs.size(); ++i)
                runs[i].setHeight(runs[i].height() + 1);
            continue;
        }
        bandStart = runs.size();
        for (const auto& [start, length] : current)
            runs.emplace_back(start, y, length, 1);
        previous.swap(current);
    }
    QRegion region;
    // Bands come top to bottom, runs left to right and never touching, and every rectangle of a
    // band shares top and height, which is the order setRects needs.
    if (!runs.empty())
        region.setRects(runs.data(), int(runs.size()));
    return region;
}

void CSkinAtlas::DrawCell(QPainter& painter, const QPoint& dest, const QRect& cell, COLORREF key) const
{
    if (IsEmpty())
        return;
    // The ratio passed only picks 1x or 2x; Cell caches per scale.
    const QPixmap pixmap = Cell(cell, key, Use2x(painter) ? 2.0 : 1.0);
    if (!pixmap.isNull())
        painter.drawPixmap(dest, pixmap);
}

void CSkinAtlas::DrawStretched(QPainter& painter, const QRect& dest, const QRect& source) const
{
    if (IsEmpty() || dest.isEmpty())
        return;
    // With kNoKey only pixels with alpha below 128 turn transparent, so red pixels of a column
    // stay opaque.
    const QPixmap pixmap = Cell(source, kNoKey, Use2x(painter) ? 2.0 : 1.0);
    if (!pixmap.isNull())
        painter.drawPixmap(dest, pixmap);
}

void CSkinAtlas::DrawTiled(QPainter& painter, const QRect& dest, const QRect& source) const
{
    if (IsEmpty() || dest.isEmpty())
        return;
    const QPixmap pixmap = Cell(source, kNoKey, Use2x(painter) ? 2.0 : 1.0);
    if (!pixmap.isNull())
        painter.drawTiledPixmap(dest, pixmap);
}

void ReleaseImageBitmap()
{
    if (!g_programAtlas)
        return;
    // The post routine is removed before the delete, so it can never run on a freed atlas.
    qRemovePostRoutine(ReleaseProgramAtlasPixmaps);
    delete g_programAtlas;
    g_programAtlas = nullptr;
}

QString SkinImageFilePath()
{
    return GetProgramFolder() + QStringLiteral("image/image.bmp");
}

CSkinAtlas& GetImageBitmap(BOOL fromFile)
{
    // Never reset, so only the first failure is logged, although every later call with an empty
    // atlas tries the load again.
    static bool failureLogged = false;
    if (!g_programAtlas) {
        g_programAtlas = new CSkinAtlas;  // lives for the whole run
        qAddPostRoutine(ReleaseProgramAtlasPixmaps);
    }
    if (g_programAtlas->IsEmpty()) {
        // fromFile only matters while the atlas is empty; once loaded, either argument returns the
        // same picture.
        const bool loaded = fromFile ? g_programAtlas->LoadFile(SkinImageFilePath()) : g_programAtlas->LoadBuiltIn();
        if (!loaded && !failureLogged) {
            failureLogged = true;
            theLog.LogW("GetImageBitmap", __LINE__, 2,
                        QStringLiteral("Skin picture not loaded: ") + g_programAtlas->ErrorText());
        }
    }
    return *g_programAtlas;
}
