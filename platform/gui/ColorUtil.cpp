/*
 * Turns a COLORREF into an opaque QColor from its low three bytes.
 */
#include "platform/gui/ColorUtil.h"

QColor ColorFromRef(COLORREF colour)
{
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}
