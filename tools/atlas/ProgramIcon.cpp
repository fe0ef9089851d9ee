#include "tools/atlas/ProgramIcon.h"

#include <QPainter>

#include "tools/atlas/AtlasPainters.h"

namespace atlas {

QImage RenderProgramIcon(int size)
{
    // The caption mark fills 18 x 18 logical pixels; its pens scale with it.
    constexpr double kMarkSize = 18.0;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kMarkSize, size / kMarkSize);
    AppIcon()(p, CellArgs{0, 0, QSize(int(kMarkSize), int(kMarkSize))});
    p.end();
    return image;
}

} // namespace atlas
