#pragma once
// The library's own pictures, under the resource prefix ":/qdprint": image
// 2005 (header lettering, month-title glyphs and the dialog's buttons, 1200
// x 1000 on white) and the preview's icon 2006.
#include <QIcon>
#include <QImage>

class CSkinAtlas;

namespace qdprint {

// Registers the library's resources (once).
void InitPrintResources();
// Image 2005, read once; null (logged once as a warning) when unreadable.
const QImage& PrintImage();
// Image 2005 as an atlas for the dialog's buttons; null when unreadable.
const CSkinAtlas* PrintAtlas();
// Frees the pictures that hold pixmaps (before the library unloads).
void ReleasePrintImages();
// Icon 2006.
QIcon PrintIcon();
// For tests: forget the image read, or put another one in its place.
void SetPrintImageForTest(const QImage* image);

} // namespace qdprint
