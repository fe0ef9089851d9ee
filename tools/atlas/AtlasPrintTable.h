#pragma once
// The second table of the generator: image 2005 of the print library (1200 x
// 1000 on white) with the report header lettering, the month-title glyphs
// and the setup dialog's buttons, and its icon 2006.
#include <QImage>

#include <vector>

#include "tools/atlas/AtlasTable.h"

namespace atlas {

inline constexpr int kPrintCanvasWidth = 1200;
inline constexpr int kPrintCanvasHeight = 1000;

const std::vector<CellRow>& PrintCellTable();
// The picture on a white ground.
QImage RenderPrintImage(const std::vector<CellRow>& table);
// The preview window's icon, 32 x 32.
QImage RenderPrintIcon();

} // namespace atlas
