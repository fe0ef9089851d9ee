#pragma once
// Draws the atlas from its table.
#include <QImage>

#include <vector>

#include "tools/atlas/AtlasTable.h"

namespace atlas {

// The atlas at scale 1 or 2: unused space is pure red; each row's state cells
// are painted on their own layer and put on the canvas by their key (keyed
// art is cut at 50 % alpha, the kept edge pixels blended with the row's
// matte, never with red).
QImage RenderAtlas(const std::vector<CellRow>& table, int scale);

// The probe atlas for tests: every state cell one flat colour of its own; the
// four corner pixels of each keyed cell are its key colour (pure red for the
// usual key). Opaque rows have no key corners.
QImage RenderProbe(const std::vector<CellRow>& table);

// Puts a painted layer on the canvas at dest (device pixels).
void ComposeCell(QImage& canvas, const QPoint& dest, const QImage& layer, Key key, const QColor& matte);

} // namespace atlas
