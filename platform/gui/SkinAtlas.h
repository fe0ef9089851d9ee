#pragma once
// The skin atlas: one picture (1200 x 2048 or more) from which every skinned
// window cuts its art. Cells lie at fixed coordinates; pure red (255, 0, 0)
// is the transparent key of every cell except the busy frames (key
// RGB(225,217,209)) and the alarm bell (key RGB(243,243,242)); the caption
// strip and the stretched or tiled columns have no key (they are opaque).
//
// The built-in atlas is generated at build time (tools/atlas) and embedded as
// a Qt resource together with a copy drawn at twice the size, which is used
// on screens with a device-pixel ratio of 1.5 or more (cell coordinates stay
// those of the 1x picture). Masks always come from the 1x picture. The
// planner also links the 1x picture in as raw pixels (tools/atlas
// skin_atlas_pixels), which it uses in place: decoding the picture was most
// of its start before the first window appeared.
//
// Tests: the build also writes a probe atlas "skin-probe.png" beside the
// executables (QCoreApplication::applicationDirPath()): every state cell is
// one flat colour of its own with pure-red corner pixels, so a grab() shows
// which cell was drawn (compare with Pixel() at the cell's centre). Load it
// with LoadFile and hand it to a CSkinContext.
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QRegion>
#include <QString>

#include "platform/WinTypes.h"
#include "platform/gui/ColorUtil.h"

class QPainter;

class CSkinAtlas
{
public:
    // Key value meaning "no key": the cell is copied opaque.
    static constexpr COLORREF kNoKey = 0xFFFFFFFF;
    // Largest picture LoadFile accepts (QImageReader allocation limit).
    static constexpr int kAllocationLimitMb = 96;
    // The file name of the probe atlas written beside the executables.
    static constexpr const char* kProbeFileName = "skin-probe.png";

    CSkinAtlas();
    ~CSkinAtlas();
    CSkinAtlas(const CSkinAtlas&) = delete;
    CSkinAtlas& operator=(const CSkinAtlas&) = delete;

    // Loads the atlas embedded in the program and names its 2x copy: the
    // registered raw pixels, not copied, else the decoded resource. False
    // (and the atlas stays empty) when the resource cannot be read.
    bool LoadBuiltIn();
    // Loads a picture file (any format QImageReader reads, BMP and PNG
    // included) under the allocation limit; path2x, when given, is the 2x
    // copy. A picture smaller than the cells asked for is accepted: what lies
    // outside it is transparent. False (and the atlas stays empty) when the
    // file is missing, unreadable, corrupt or over the limit; ErrorText() then
    // says why.
    bool LoadFile(const QString& path, const QString& path2x = QString());
    // Forgets the pictures and every cached cell.
    void Clear();

    bool IsEmpty() const { return m_image.isNull(); }
    QSize Size() const { return m_image.size(); }
    // Whether a 2x copy is there; the copy is read on the first call (most
    // screens never need it, and decoding it dominates start-up).
    bool Has2x() const;
    QString ErrorText() const { return m_error; }
    // The 1x picture (QImage::Format_RGB32 or ARGB32).
    const QImage& Image() const { return m_image; }
    // The colour of a pixel of the 1x picture; 0 (transparent) outside it.
    QRgb Pixel(int x, int y) const;

    // The cell (1x coordinates) with the key turned into alpha, cached. With
    // dpr >= 1.5 and a 2x copy the pixmap is cut from the copy and carries
    // that device-pixel ratio (its logical size stays the cell's size).
    QPixmap Cell(const QRect& cell, COLORREF key = kSkinKeyColor, qreal dpr = 1.0) const;
    // The cell's opaque pixels (every pixel that is not the key and lies
    // inside the picture), in cell coordinates, from the 1x picture. Empty for
    // an empty atlas.
    QRegion CellMask(const QRect& cell, COLORREF key = kSkinKeyColor) const;

    // Draws the cell with its top-left corner at dest (the painter's device
    // decides 1x or 2x). Nothing for an empty atlas.
    void DrawCell(QPainter& painter, const QPoint& dest, const QRect& cell, COLORREF key = kSkinKeyColor) const;
    // Stretches source (opaque, no key) over dest: a 1-pixel column over a
    // strip, or an edge piece of the main frame.
    void DrawStretched(QPainter& painter, const QRect& dest, const QRect& source) const;
    // Repeats source (opaque, no key) side by side and row by row over dest,
    // starting at dest's top-left corner.
    void DrawTiled(QPainter& painter, const QRect& dest, const QRect& source) const;

private:
    QImage CutImage(const QRect& cell, COLORREF key, bool twoX) const;
    bool Use2x(const QPainter& painter) const;
    bool Use2x(qreal dpr) const;

    QImage m_image;
    QString m_path2x;
    mutable bool m_2xRead = false;
    mutable QImage m_image2x;
    QString m_error;
    mutable QHash<QString, QPixmap> m_cache;
};

// The program's skin atlas, loaded on the first call: from "image/image.bmp"
// in the program folder when fromFile is set (the "-D" switch), else the
// built-in one. Later calls return it unchanged whatever the argument; while
// loading fails the atlas stays empty, the next call tries again, and the
// first failure is logged once (level 2, with the file name). The
// application hands it to its users through CSkinContext.
CSkinAtlas& GetImageBitmap(BOOL fromFile);

// Frees the program's atlas now and forgets its clean-up at application
// exit: for a shared library that unloads while the application goes on
// (its clean-up routine would otherwise outlive its code).
void ReleaseImageBitmap();

// Hands LoadBuiltIn the 1x atlas as raw pixels in read-only data that lives
// as long as the program: rows of QImage::Format_RGB32, unpadded. Pixels
// whose byte count is not width * height * 4 are not used.
void RegisterBuiltInSkinPixels(const uchar* pixels, qsizetype bytes, int width, int height);

// The path GetImageBitmap(TRUE) reads.
QString SkinImageFilePath();
