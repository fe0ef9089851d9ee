#pragma once
// The checks the build runs on the atlas it has drawn. Each returns one line
// per fault; an empty list passes.
#include <QImage>
#include <QStringList>

#include <vector>

#include "tools/atlas/AtlasTable.h"

namespace atlas {

// Geometry of the table: every cell on the canvas; no two rows overlapping
// except the pairs OverlapAllowed names.
QStringList CheckGeometry(const std::vector<CellRow>& table, const QSize& canvas = QSize(kCanvasWidth, kCanvasHeight));

// Pixels of an atlas drawn at scale (1 or 2):
//  - no pure red inside a row that is not keyed with it (strips, columns,
//    frame pieces, pictures, busy frames, the bell);
//  - no pixel RGB(32,0,204) anywhere (the caption strip is copied with that
//    colour as key, so it must not occur);
//  - the busy key and the bell key only inside their own cells.
QStringList CheckPixels(const QImage& image, const std::vector<CellRow>& table, int scale);

// Colours of the 1x atlas, for every colour row:
//  - contrast of at least 4.5:1 between the block's label colour and every
//    pixel of the caption band (menu column), the tool-bar band and the
//    tab-strip band;
//  - contrast of at least 4.5:1 between black and every pixel of the dialog
//    caption strip;
//  - the menu column (203 + 35 * row) one flat colour from y 488 to 521.
QStringList CheckColours(const QImage& image);

// All of the above on the 1x atlas and (when given) its 2x copy.
QStringList CheckAtlas(const QImage& image, const QImage& image2x, const std::vector<CellRow>& table);

} // namespace atlas
