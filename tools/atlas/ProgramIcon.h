#pragma once
// The planner's own icon (window, tray, desktop menu): the program mark of
// the dialog caption, drawn again at each size instead of scaled from 18
// pixels, so that large icons stay sharp.
#include <QImage>

namespace atlas {

// The icon as a size x size picture with a transparent background.
QImage RenderProgramIcon(int size);

} // namespace atlas
