#pragma once
// The updater's own pictures, a separate small table beside the skin atlas:
// bitmap 131 (the update window's background), 132 (its shape: black inside,
// white cut away), 142 and 143 (the kit's button cells and caption icon) and
// icon 128. Button bitmaps hold two rows of four state cells side by side
// (normal, hover, pressed, disabled): the first row at y 0, the second at
// y 21, each 20 high; the caption icon is 18 x 18 at (0, 42). Pure red is
// transparent.
#include <QImage>
#include <QString>

#include <vector>

namespace atlas {

struct UplevantPicture
{
    QString file;  // "131.png"
    QImage image;
};

inline constexpr int kUplevantBackWidth = 300;
inline constexpr int kUplevantBackHeight = 190;
inline constexpr int kUplevantWideCell = 90;   // bitmap 143: the update window's buttons
inline constexpr int kUplevantNarrowCell = 50; // bitmap 142: the message box's buttons

std::vector<UplevantPicture> RenderUplevantArt();

} // namespace atlas
