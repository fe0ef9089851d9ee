// The skin atlas: loading, cutting cells, masks, and the program's atlas.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "common/LogWriter.h"
#include "platform/gui/SkinAtlas.h"
#include "support/TestSupport.h"

namespace {

// The probe atlas is looked up beside the test executable, under the name CSkinAtlas gives it.
QString ProbePath()
{
    return QCoreApplication::applicationDirPath() + u'/' + QLatin1String(CSkinAtlas::kProbeFileName);
}

// Temporary files go under the tests' private root, in its tmp folder.
QString TempFile(const QString& name)
{
    return testsupport::PrivateRoot() + QStringLiteral("/tmp/") + name;
}

int CountOf(const QString& haystack, const QString& needle)
{
    // QString::count returns qsizetype; it is narrowed to int for the comparisons.
    return int(haystack.count(needle));
}

} // namespace

// First in this binary to touch the program's atlas: nothing else here asks
// GetImageBitmap before it.
TEST(GetImageBitmap, FileFailureIsLoggedOnceThenTheBuiltInOneLoads)
{
    // No skin file may exist on disk, so the file load must fail.
    ASSERT_FALSE(QFile::exists(SkinImageFilePath()));
    EXPECT_EQ(SkinImageFilePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/image/image.bmp"));
    // With TRUE the file is tried and the failure leaves the atlas empty; a second TRUE call tries
    // again, but the log must hold the message only once.
    CSkinAtlas& first = GetImageBitmap(TRUE);
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_TRUE(GetImageBitmap(TRUE).IsEmpty());  // tried again, still missing
    QFile log(theLog.GetPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_EQ(CountOf(text, QStringLiteral("Skin picture not loaded")), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Warning : GetImageBitmap(")));
    EXPECT_TRUE(text.contains(QStringLiteral("image/image.bmp")));

    // FALSE loads the built-in picture into the same object, as the unchanged address shows.
    CSkinAtlas& loaded = GetImageBitmap(FALSE);
    EXPECT_EQ(&loaded, &first);
    EXPECT_EQ(loaded.Size(), QSize(1200, 2048));
    EXPECT_FALSE(GetImageBitmap(TRUE).IsEmpty());  // later calls keep it whatever the argument
}

TEST(SkinAtlas, BuiltInAtlasHasATwiceSizedCopy)
{
    CSkinAtlas atlas;
    ASSERT_TRUE(atlas.LoadBuiltIn()) << atlas.ErrorText().toStdString();
    EXPECT_TRUE(atlas.Has2x());
    EXPECT_EQ(atlas.Pixel(1199, 0), qRgb(255, 0, 0));  // unused space
    const QRect okButton(0, 458, 50, 20);
    // At scale 2 the cell has twice the pixels, 100 x 40, with device pixel ratio 2, so its
    // logical size stays 50 x 20.
    const QPixmap one = atlas.Cell(okButton, kSkinKeyColor, 1.0);
    const QPixmap two = atlas.Cell(okButton, kSkinKeyColor, 2.0);
    EXPECT_EQ(one.size(), QSize(50, 20));
    EXPECT_EQ(two.size(), QSize(100, 40));
    EXPECT_EQ(two.devicePixelRatio(), 2.0);
    EXPECT_EQ(two.deviceIndependentSize(), QSizeF(50, 20));
    // Drawn on a 2x device the 2x copy is used; on 1x the 1x picture.
    QImage hi(QSize(100, 40), QImage::Format_ARGB32_Premultiplied);
    hi.setDevicePixelRatio(2.0);
    hi.fill(Qt::transparent);
    QPainter p(&hi);
    atlas.DrawCell(p, QPoint(0, 0), okButton);
    p.end();
    EXPECT_EQ(hi.pixel(50, 20), two.toImage().pixel(50, 20));
}

TEST(SkinAtlas, ProbeCellsTurnTheirKeyIntoAlphaAndMaskTheRest)
{
    CSkinAtlas atlas;
    ASSERT_TRUE(atlas.LoadFile(ProbePath())) << atlas.ErrorText().toStdString();
    const struct
    {
        QRect cell;
        COLORREF key;
    } cells[] = {{QRect(0, 458, 50, 20), kSkinKeyColor},    // OK button, normal
                 {QRect(14, 148, 14, 14), kSkinKeyColor},   // close button, second cell
                 {QRect(225, 650, 30, 30), kBusyKeyColor},  // busy frame 0
                 {QRect(118, 257, 15, 17), kBellKeyColor}};
    // Each cell keeps its centre pixel, turns its four corners transparent, and its mask covers
    // every other pixel: for the OK button 50 x 20 - 4 = 996.
    for (const auto& c : cells) {
        const QImage image = atlas.Cell(c.cell, c.key).toImage().convertToFormat(QImage::Format_ARGB32);
        const QPoint centre(c.cell.width() / 2, c.cell.height() / 2);
        EXPECT_EQ(image.pixel(centre), atlas.Pixel(c.cell.x() + centre.x(), c.cell.y() + centre.y()));
        for (const QPoint corner : {QPoint(0, 0), QPoint(c.cell.width() - 1, 0), QPoint(0, c.cell.height() - 1),
                                    QPoint(c.cell.width() - 1, c.cell.height() - 1)})
            EXPECT_EQ(qAlpha(image.pixel(corner)), 0);
        // The mask area is summed rectangle by rectangle in 64-bit, as QRegion splits it into
        // bands.
        const QRegion mask = atlas.CellMask(c.cell, c.key);
        qint64 area = 0;
        for (const QRect& r : mask)
            area += qint64(r.width()) * r.height();
        EXPECT_EQ(area, qint64(c.cell.width()) * c.cell.height() - 4);
        EXPECT_FALSE(mask.contains(QPoint(0, 0)));
        EXPECT_TRUE(mask.contains(centre));
    }
}

TEST(SkinAtlas, StretchesAndTilesOpaqueColumns)
{
    CSkinAtlas atlas;
    ASSERT_TRUE(atlas.LoadFile(ProbePath()));
    QImage image(90, 40, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // A 1 x 25 column is stretched to 90 x 25, each source row filling one row, so the right end
    // of the last row is source pixel (212,674).
    atlas.DrawStretched(p, QRect(0, 0, 90, 25), QRect(212, 650, 1, 25));  // caption strip of row 11
    atlas.DrawTiled(p, QRect(0, 25, 90, 15), QRect(214, 518, 6, 15));
    p.end();
    EXPECT_EQ(image.pixel(0, 0), atlas.Pixel(212, 650));
    EXPECT_EQ(image.pixel(89, 24), atlas.Pixel(212, 674));
    // Tiling repeats the 6 x 15 tile, so x 89 reads source column 214 + 89 % 6 = 219, and row 14
    // of the band reads row 14 of the tile.
    EXPECT_EQ(image.pixel(89, 39), atlas.Pixel(214 + 89 % 6, 518 + 14));
}

TEST(SkinAtlas, NeverReadsOutsideThePicture)
{
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(QColor(10, 20, 30));
    const QString path = TempFile(QStringLiteral("small.bmp"));
    ASSERT_TRUE(small.save(path, "BMP"));
    CSkinAtlas atlas;
    ASSERT_TRUE(atlas.LoadFile(path));
    // The cell starts 10 pixels before the right and bottom edges of the 40 x 30 picture, so only
    // its top-left 10 x 10 lies inside.
    const QRect cell(30, 20, 20, 20);
    const QImage image = atlas.Cell(cell, CSkinAtlas::kNoKey).toImage().convertToFormat(QImage::Format_ARGB32);
    // Inside pixels are copied; those past the picture are transparent and left out of the mask.
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(qAlpha(image.pixel(15, 15)), 0);
    EXPECT_EQ(atlas.CellMask(cell, CSkinAtlas::kNoKey), QRegion(0, 0, 10, 10));
    // Reading outside the picture gives 0, and a cell entirely outside gives a fully transparent
    // pixmap.
    EXPECT_EQ(atlas.Pixel(40, 0), 0u);
    EXPECT_TRUE(atlas.Cell(QRect(5000, 5000, 10, 10)).toImage().pixelColor(0, 0).alpha() == 0);
}

TEST(SkinAtlas, UnreadableFilesLeaveItEmpty)
{
    const QString corrupt = TempFile(QStringLiteral("corrupt.bmp"));
    {
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM this is not a picture");
    }
    // A header that claims 20000 x 20000 pixels: over the allocation limit.
    const QString huge = TempFile(QStringLiteral("huge.bmp"));
    {
        QByteArray header(54, '\0');
        // put32 writes a 32-bit value low byte first, as the BMP header stores it.
        auto put32 = [&header](int at, quint32 v) {
            for (int i = 0; i < 4; ++i)
                header[at + i] = char((v >> (8 * i)) & 0xFF);
        };
        // BMP header fields by offset: the BM signature, a file size of 70, pixel data at 54, a
        // 40-byte info header, width and height of 20000, one plane and 24 bits per pixel.
        header[0] = 'B';
        header[1] = 'M';
        put32(2, 54 + 16);
        put32(10, 54);
        put32(14, 40);
        put32(18, 20000);
        put32(22, 20000);
        header[26] = 1;
        header[28] = 24;
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only 16 bytes of pixel data follow the header.
        f.write(header + QByteArray(16, '\0'));
    }
    // Missing, corrupt and oversized files must fail alike: false, an empty atlas, an error text,
    // and a null pixmap and an empty mask for any cell.
    for (const QString& path : {TempFile(QStringLiteral("missing.bmp")), corrupt, huge}) {
        CSkinAtlas atlas;
        EXPECT_FALSE(atlas.LoadFile(path)) << path.toStdString();
        EXPECT_TRUE(atlas.IsEmpty());
        EXPECT_FALSE(atlas.ErrorText().isEmpty());
        EXPECT_TRUE(atlas.Cell(QRect(0, 0, 10, 10)).isNull());
        EXPECT_TRUE(atlas.CellMask(QRect(0, 0, 10, 10)).isEmpty());
    }
}
