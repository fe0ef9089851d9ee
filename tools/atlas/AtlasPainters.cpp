/*
 * Builds the Painter callables that draw each kind of atlas cell. Each factory captures its
 * settings (label, glyph, block) by value and returns a lambda that draws in the cell's local
 * coordinates from (0, 0), using the CellArgs it receives: size, state and, for colour rows,
 * colorIndex. Shared helpers draw faces and outlines on half-pixel lines, fit labels by shrinking
 * the font, and draw one-colour glyphs on a 12-unit grid that DrawGlyph scales to its box. The
 * helpers that change pen, brush or font wrap that in save()/restore(); the lambdas themselves
 * leave their settings on the painter.
 */
#include "tools/atlas/AtlasPainters.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "tools/atlas/AtlasPalette.h"

namespace atlas {

namespace {

using namespace ui;

// ---------------------------------------------------------------------------
// Text.

QFont LabelFont(int px, bool bold)
{
    // The size is set in pixels of the painter's coordinates, with full hinting and antialiasing
    // requested. Every fitted label goes through this function, so all labels share one family.
    QFont f(QStringLiteral("NanumGothic"));
    f.setPixelSize(px);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Draws text centred (or as flags say) in box, shrinking the font down to
// 9 pixels until it fits.
void Label(QPainter& p, const QRectF& box, const QString& text, const QColor& colour, int px, bool bold,
           int flags = Qt::AlignCenter)
{
    QFont f = LabelFont(px, bold);
    // Shrinks the font one pixel at a time while the text is wider than the box, and stops at 9
    // px. Text still too wide at 9 px is drawn at 9 px anyway, and the height is never checked.
    // Example: a 12 px label 60 wide in a 50-wide box tries 11 px, then 10 px, and so on until it
    // fits.
    while (px > 9 && QFontMetricsF(f).horizontalAdvance(text) > box.width()) {
        --px;
        f = LabelFont(px, bold);
    }
    // save and restore keep the caller's font and pen for whatever it draws next.
    p.save();
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, flags | Qt::TextSingleLine, text);
    p.restore();
}

// Measures at the given size with no shrinking, so callers that place things beside a label rely
// on it being drawn at px.
qreal LabelWidth(const QString& text, int px, bool bold)
{
    return QFontMetricsF(LabelFont(px, bold)).horizontalAdvance(text);
}

// ---------------------------------------------------------------------------
// Shapes. Lines are drawn on half pixels so they stay crisp at 1x and 2x.

void Face(QPainter& p, const QSizeF& size, qreal radius, const QColor& fill, const QColor& border)
{
    p.save();
    p.setPen(border.isValid() ? QPen(border, 1.0) : Qt::NoPen);
    p.setBrush(fill);
    // Inset by half a pixel so that a 1-pixel pen centred on the edge covers whole pixels inside
    // the size. An invalid border colour draws the fill with no outline at all.
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1.0, size.height() - 1.0), radius, radius);
    p.restore();
}

void Outline(QPainter& p, const QRectF& r, qreal radius, const QColor& colour)
{
    p.save();
    p.setPen(QPen(colour, 1.0));
    p.setBrush(Qt::NoBrush);
    // Applies the same half-pixel rule as Face, but to any rectangle rather than to a whole cell.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

QPen Stroke(const QColor& colour, qreal width)
{
    QPen pen(colour, width);
    // Round caps and joins make the short strokes of glyphs end softly at any scale.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// ---------------------------------------------------------------------------
// Glyphs: one-colour line pictures drawn into a square box.

void DrawGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& c)
{
    p.save();
    // Moves the origin to the box and scales by box width / 12, so grid coordinates 0 to 12 fill
    // the box. For a 16-pixel box, s ≈ 1.33 and the 1.5 pen becomes 2 pixels. Only the width is
    // used, so a box that is not square is drawn as if it were.
    p.translate(box.topLeft());
    const qreal s = box.width() / 12.0;  // designed on a 12-unit grid
    p.scale(s, s);
    // The default pen width in grid units. Cases that need a heavier or lighter stroke set their
    // own pen before drawing.
    const qreal w = 1.5;
    p.setPen(Stroke(c, w));
    p.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Plus:
        p.setPen(Stroke(c, 2.0));
        p.drawLine(QPointF(6, 1.5), QPointF(6, 10.5));
        p.drawLine(QPointF(1.5, 6), QPointF(10.5, 6));
        break;
    case Glyph::Pencil: {
        QPainterPath path;
        path.moveTo(2, 10);
        path.lineTo(2.6, 7.4);
        path.lineTo(8.4, 1.6);
        path.lineTo(10.4, 3.6);
        path.lineTo(4.6, 9.4);
        path.closeSubpath();
        p.drawPath(path);
        p.drawLine(QPointF(7.2, 2.8), QPointF(9.2, 4.8));
        break;
    }
    case Glyph::Cross:
        p.setPen(Stroke(c, 2.0));
        p.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
        p.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
        break;
    case Glyph::Trash:
        p.drawLine(QPointF(1.5, 3), QPointF(10.5, 3));
        p.drawLine(QPointF(4.5, 3), QPointF(4.5, 1.5));
        p.drawLine(QPointF(4.5, 1.5), QPointF(7.5, 1.5));
        p.drawLine(QPointF(7.5, 1.5), QPointF(7.5, 3));
        p.drawRoundedRect(QRectF(2.75, 3, 6.5, 8), 1, 1);
        p.drawLine(QPointF(5, 5.5), QPointF(5, 8.5));
        p.drawLine(QPointF(7, 5.5), QPointF(7, 8.5));
        break;
    case Glyph::Grid:
        p.drawRect(QRectF(1.5, 1.5, 3.5, 3.5));
        p.drawRect(QRectF(7, 1.5, 3.5, 3.5));
        p.drawRect(QRectF(1.5, 7, 3.5, 3.5));
        p.drawRect(QRectF(7, 7, 3.5, 3.5));
        break;
    case Glyph::List:
        // Each of the three rows is a point followed by a line. Drawn with the round-capped pen,
        // the point shows as a dot as wide as the pen.
        for (qreal y : {2.5, 6.0, 9.5}) {
            p.drawPoint(QPointF(2, y));
            p.drawLine(QPointF(4.5, y), QPointF(10.5, y));
        }
        break;
    case Glyph::ArrowLeft:
        p.setPen(Stroke(c, 1.8));
        p.drawLine(QPointF(2, 6), QPointF(10.5, 6));
        p.drawLine(QPointF(2, 6), QPointF(5.5, 2.5));
        p.drawLine(QPointF(2, 6), QPointF(5.5, 9.5));
        break;
    case Glyph::Copy:
        p.drawRoundedRect(QRectF(1.5, 1.5, 6, 7), 1, 1);
        // The front sheet is filled white and drawn second, so it hides the back sheet's lines
        // where the two overlap.
        p.setBrush(QColor(255, 255, 255));
        p.drawRoundedRect(QRectF(4.5, 3.5, 6, 7), 1, 1);
        break;
    case Glyph::IntoWeek:
        p.drawRoundedRect(QRectF(1.5, 2.5, 9, 8), 1, 1);
        p.drawLine(QPointF(1.5, 5), QPointF(10.5, 5));
        p.drawLine(QPointF(3.5, 1), QPointF(3.5, 3));
        p.drawLine(QPointF(8.5, 1), QPointF(8.5, 3));
        p.setPen(Stroke(c, 1.6));
        p.drawLine(QPointF(6, 6.5), QPointF(6, 9.5));
        p.drawLine(QPointF(4.5, 8), QPointF(6, 9.5));
        p.drawLine(QPointF(7.5, 8), QPointF(6, 9.5));
        break;
    case Glyph::Sheet:
        p.drawRoundedRect(QRectF(1.5, 1.5, 9, 9), 1, 1);
        p.drawLine(QPointF(1.5, 4.5), QPointF(10.5, 4.5));
        p.drawLine(QPointF(1.5, 7.5), QPointF(10.5, 7.5));
        p.drawLine(QPointF(5, 1.5), QPointF(5, 10.5));
        break;
    case Glyph::FileIn:
    case Glyph::FileOut: {
        // FileIn and FileOut share the tray and the arrow shaft. Only the arrowhead differs: at
        // the lower end of the shaft for FileIn, at the upper end for FileOut.
        p.drawLine(QPointF(1.5, 8), QPointF(1.5, 10.5));
        p.drawLine(QPointF(1.5, 10.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 10.5), QPointF(10.5, 8));
        p.setPen(Stroke(c, 1.7));
        p.drawLine(QPointF(6, 1.5), QPointF(6, 7.5));
        if (glyph == Glyph::FileIn) {
            p.drawLine(QPointF(3.5, 5), QPointF(6, 7.5));
            p.drawLine(QPointF(8.5, 5), QPointF(6, 7.5));
        } else {
            p.drawLine(QPointF(3.5, 4), QPointF(6, 1.5));
            p.drawLine(QPointF(8.5, 4), QPointF(6, 1.5));
        }
        break;
    }
    case Glyph::FileDelete: {
        QPainterPath path;
        path.moveTo(2.5, 1.5);
        path.lineTo(7, 1.5);
        path.lineTo(9.5, 4);
        path.lineTo(9.5, 10.5);
        path.lineTo(2.5, 10.5);
        path.closeSubpath();
        p.drawPath(path);
        p.setPen(Stroke(c, 1.4));
        p.drawLine(QPointF(4.3, 5.3), QPointF(7.7, 8.7));
        p.drawLine(QPointF(7.7, 5.3), QPointF(4.3, 8.7));
        break;
    }
    case Glyph::ChevronsRight:
    case Glyph::ChevronsLeft: {
        p.setPen(Stroke(c, 1.6));
        // ChevronsLeft mirrors ChevronsRight: d flips the direction the chevrons point, and x is
        // reflected across the grid. For x0 = 3.5, Right starts at x 2 and points to 4.5, while
        // Left starts at x 8 and points to 5.5.
        const qreal d = glyph == Glyph::ChevronsRight ? 1 : -1;
        for (qreal x0 : {3.5, 7.0}) {
            const qreal x = glyph == Glyph::ChevronsRight ? x0 - 1.5 : 12 - x0 - 0.5;
            p.drawLine(QPointF(x, 2.5), QPointF(x + 2.5 * d, 6));
            p.drawLine(QPointF(x + 2.5 * d, 6), QPointF(x, 9.5));
        }
        break;
    }
    case Glyph::Person:
        p.drawEllipse(QPointF(6, 3.8), 2.3, 2.3);
        // Arc angles are given in sixteenths of a degree. 0 to 180 * 16 draws only the upper half
        // of the ellipse, from y 7 to its centre at y 11, as the shoulders.
        p.drawArc(QRectF(1.5, 7, 9, 8), 0, 180 * 16);
        break;
    case Glyph::Tasks:
        p.drawRoundedRect(QRectF(1.5, 1.5, 9, 9), 1.5, 1.5);
        p.setPen(Stroke(c, 1.6));
        p.drawLine(QPointF(3.5, 6.2), QPointF(5.3, 8));
        p.drawLine(QPointF(5.3, 8), QPointF(8.6, 4));
        break;
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(1.5, 2.5, 9, 8), 1, 1);
        p.drawLine(QPointF(1.5, 5), QPointF(10.5, 5));
        p.drawLine(QPointF(3.5, 1), QPointF(3.5, 3));
        p.drawLine(QPointF(8.5, 1), QPointF(8.5, 3));
        // The pen is turned off and the brush set, so the one marked day is a solid square with no
        // stroke.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRect(QRectF(3.5, 6.5, 2, 2));
        break;
    case Glyph::Note:
        p.drawRoundedRect(QRectF(2, 1.5, 8, 9), 1, 1);
        p.drawLine(QPointF(4, 4.5), QPointF(8, 4.5));
        p.drawLine(QPointF(4, 6.5), QPointF(8, 6.5));
        p.drawLine(QPointF(4, 8.5), QPointF(6.5, 8.5));
        break;
    case Glyph::Search:
        p.setPen(Stroke(c, 1.6));
        p.drawEllipse(QPointF(5, 5), 3.3, 3.3);
        p.setPen(Stroke(c, 2.0));
        p.drawLine(QPointF(7.6, 7.6), QPointF(10.5, 10.5));
        break;
    case Glyph::Printer:
        p.drawRect(QRectF(3.5, 1.5, 5, 3));
        p.drawRoundedRect(QRectF(1.5, 4.5, 9, 4.5), 1, 1);
        p.setBrush(QColor(255, 255, 255, 0));
        p.drawRect(QRectF(3.5, 7.5, 5, 3));
        break;
    case Glyph::Phone:
        p.drawRoundedRect(QRectF(3, 1, 6, 10), 1.3, 1.3);
        p.drawLine(QPointF(5.2, 9), QPointF(6.8, 9));
        break;
    case Glyph::Envelope:
        p.drawRoundedRect(QRectF(1.5, 2.5, 9, 7), 1, 1);
        p.drawLine(QPointF(1.8, 3), QPointF(6, 6.5));
        p.drawLine(QPointF(6, 6.5), QPointF(10.2, 3));
        break;
    case Glyph::Book:
        p.drawRoundedRect(QRectF(2, 1.5, 8, 9), 1, 1);
        p.drawLine(QPointF(4, 1.5), QPointF(4, 10.5));
        p.drawLine(QPointF(5.5, 4), QPointF(8.5, 4));
        break;
    }
    p.restore();
}

// Glyphs are grouped into a few ink colours. Any glyph not named in a case gets the default dark
// slate.
QColor GlyphColour(Glyph glyph)
{
    switch (glyph) {
    case Glyph::Plus:
    case Glyph::Sheet:
    case Glyph::IntoWeek:
        return kGreen;
    case Glyph::Cross:
    case Glyph::Trash:
    case Glyph::FileDelete:
        return kRedInk;
    case Glyph::Pencil:
    case Glyph::Copy:
    case Glyph::FileIn:
    case Glyph::FileOut:
    case Glyph::Calendar:
        return kBlue;
    case Glyph::Tasks:
        return kOrange;
    case Glyph::Note:
        return QColor(120, 92, 170);
    default:
        return QColor(64, 74, 88);
    }
}

// Button faces of the dialogs: state 0 normal, 1 pressed, 2 hot.
void SecondaryFace(QPainter& p, const QSizeF& size, int state)
{
    // Any state other than 1 or 2 draws the normal face.
    switch (state) {
    case 1:
        Face(p, size, 3, kFacePressed, kBorderPressed);
        break;
    case 2:
        Face(p, size, 3, kFaceHot, kBorderHot);
        break;
    default:
        Face(p, size, 3, kFace, kBorder);
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Dialog buttons.

Painter TextButton(const QString& label, bool primary)
{
    // The label and the primary flag are copied into the lambda, so the painter stays usable after
    // the call that made it returns.
    return [label, primary](QPainter& p, const CellArgs& a) {
        const QSizeF size = a.size;
        QColor ink = kInk;
        if (primary) {
            // A primary button takes the accent fill for its state and a border 25 % darker
            // (darker(125)), with white text. A secondary button uses the shared dialog faces and
            // kInk.
            const QColor fill = a.state == 1 ? kAccentPressed : a.state == 2 ? kAccentHot : kAccent;
            Face(p, size, 3, fill, fill.darker(125));
            ink = QColor(255, 255, 255);
        } else {
            SecondaryFace(p, size, a.state);
        }
        // Leaves three pixels of padding on each side; Label shrinks the 12 px font if the text is
        // wider than width - 6. Only primary labels are bold.
        Label(p, QRectF(3, 0, size.width() - 6, size.height()), label, ink, 12, primary);
    };
}

Painter IconButton(Glyph glyph)
{
    return [glyph](QPainter& p, const CellArgs& a) {
        SecondaryFace(p, a.size, a.state);
        // The glyph box is 12 pixels on cells at least 20 tall and 10 otherwise, centred in the
        // cell. The glyph keeps its own colour in every state.
        const qreal g = a.size.height() >= 20 ? 12 : 10;
        const QRectF box((a.size.width() - g) / 2, (a.size.height() - g) / 2, g, g);
        DrawGlyph(p, glyph, box, GlyphColour(glyph));
    };
}

Painter ToggleStrip(Glyph glyph, int firstCell)
{
    return [glyph, firstCell](QPainter& p, const CellArgs& a) {
        // firstCell shifts the state, so a strip that starts at 1 never draws the off look. Cell 0
        // draws the plain face with a grey glyph. Cell 1 draws the pressed face with the pressed
        // border, and any higher cell draws the pressed face with the hot border; both use the
        // glyph's own colour.
        const int cell = firstCell + a.state;
        if (cell == 0)
            Face(p, a.size, 3, kFace, kBorder);
        else
            Face(p, a.size, 3, kFacePressed, cell == 1 ? kBorderPressed : kBorderHot);
        const qreal g = 12;
        const QRectF box((a.size.width() - g) / 2, (a.size.height() - g) / 2, g, g);
        DrawGlyph(p, glyph, box, cell == 0 ? kGrey : GlyphColour(glyph));
    };
}

Painter LinkButton(const QString& label)
{
    // Opaque on the about box's light panel, so the small text keeps its
    // anti-aliasing.
    return [label](QPainter& p, const CellArgs& a) {
        p.fillRect(QRectF(0, 0, a.size.width(), a.size.height()), QColor(246, 247, 249));
        // State 1 gives the darkest text and state 2 the brightest; every other state gives the
        // resting colour.
        const QColor c = a.state == 1 ? QColor(36, 66, 116) : a.state == 2 ? QColor(40, 92, 178) : QColor(72, 98, 140);
        const QRectF box(0, 0, a.size.width(), a.size.height() - 1);
        Label(p, box, label, c, 10, false);
        if (a.state == 2) {
            const qreal w = LabelWidth(label, 10, false);
            p.setPen(QPen(c, 1.0));
            // In state 2 only, an underline as wide as the 10 px label is centred and rounded to a
            // whole pixel. It is drawn on the cell's last pixel row, at h - 0.5.
            const qreal x = std::round((a.size.width() - w) / 2);
            p.drawLine(QPointF(x, a.size.height() - 0.5), QPointF(x + w, a.size.height() - 0.5));
        }
    };
}

// ---------------------------------------------------------------------------
// Caption buttons.

Painter CaptionButton(CaptionGlyph glyph, bool secondBlock)
{
    return [glyph, secondBlock](QPainter& p, const CellArgs& a) {
        const bool close = glyph == CaptionGlyph::Close;
        // Maps the states to three looks: 0 is normal, 3 is active-pressed, and every other value
        // (1, 2 or anything else) is active.
        const int look = a.state == 0 ? 0 : a.state == 3 ? 2 : 1;  // normal, active, active-pressed
        QColor fill, border, ink;
        // Close turns red when active in either block. All other glyphs use the light scheme
        // unless secondBlock selects the dark one.
        if (close && look > 0) {
            fill = look == 1 ? QColor(214, 74, 74) : QColor(180, 52, 52);
            border = look == 1 ? QColor(176, 50, 50) : QColor(146, 40, 40);
            ink = QColor(255, 255, 255);
        } else if (!secondBlock) {
            fill = look == 0 ? QColor(251, 252, 253) : look == 1 ? QColor(226, 236, 249) : QColor(200, 218, 243);
            border = look == 0 ? QColor(146, 154, 166) : look == 1 ? kBorderHot : kBorderPressed;
            ink = look == 0 ? QColor(70, 78, 90) : kInk;
        } else {
            fill = look == 0 ? QColor(64, 72, 86) : look == 1 ? QColor(92, 104, 124) : QColor(46, 54, 66);
            border = look == 0 ? QColor(150, 160, 174) : QColor(196, 206, 218);
            ink = QColor(244, 246, 248);
        }
        Face(p, a.size, 3, fill, border);
        // The 1.3 round stroke is used as is only by Close. The other glyphs switch to a plain
        // 1-pixel pen, so their rectangles and lines sit on half pixels.
        p.setPen(Stroke(ink, 1.3));
        p.setBrush(Qt::NoBrush);
        switch (glyph) {
        case CaptionGlyph::Minimize:
            p.setPen(QPen(ink, 1.0));
            p.drawLine(QPointF(4, 9.5), QPointF(10, 9.5));
            break;
        case CaptionGlyph::Maximize:
            p.setPen(QPen(ink, 1.0));
            p.drawRect(QRectF(4.5, 4.5, 5, 5));
            p.drawLine(QPointF(4.5, 5.5), QPointF(9.5, 5.5));
            break;
        case CaptionGlyph::Restore:
            p.setPen(QPen(ink, 1.0));
            p.drawRect(QRectF(3.5, 5.5, 5, 5));
            p.drawLine(QPointF(5.5, 5.5), QPointF(5.5, 3.5));
            p.drawLine(QPointF(5.5, 3.5), QPointF(10.5, 3.5));
            p.drawLine(QPointF(10.5, 3.5), QPointF(10.5, 8.5));
            p.drawLine(QPointF(10.5, 8.5), QPointF(8.5, 8.5));
            break;
        case CaptionGlyph::Close:
            p.drawLine(QPointF(4.2, 4.2), QPointF(9.8, 9.8));
            p.drawLine(QPointF(9.8, 4.2), QPointF(4.2, 9.8));
            break;
        }
    };
}

// ---------------------------------------------------------------------------
// Main-frame bars.

namespace {

// The bar look shared by menus and tool-bar buttons: normal shows the label
// on the band; hover rings it; pressed fills it white.
void BarBack(QPainter& p, const QRectF& pill, int state, bool secondBlock)
{
    // State 1 rings the pill with radius 4. States 2 and up fill it white, with the ring kept only
    // in the first block. State 0 draws nothing, so the band colour shows through.
    const QColor ring = secondBlock ? QColor(226, 230, 236) : QColor(104, 114, 128);
    if (state == 1) {
        Outline(p, pill, 4, ring);
    } else if (state >= 2) {
        p.save();
        p.setPen(secondBlock ? Qt::NoPen : QPen(ring, 1.0));
        p.setBrush(QColor(255, 255, 255));
        p.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        p.restore();
    }
}

QColor BarInk(int state, bool secondBlock)
{
    // Text switches to kInk on the white pressed fill. Otherwise it takes the band label colour,
    // the same colour CheckColours tests against the bands.
    return state >= 2 ? kInk : BandLabelColor(secondBlock);
}

} // namespace

Painter MenuButton(const QString& label, bool secondBlock)
{
    return [label, secondBlock](QPainter& p, const CellArgs& a) {
        // The pill is inset 2 pixels on each side, and the label is fitted into the pill rather
        // than into the cell.
        const QRectF pill(2, 2, a.size.width() - 4, a.size.height() - 4);
        BarBack(p, pill, a.state, secondBlock);
        Label(p, pill, label, BarInk(a.state, secondBlock), 12, false);
    };
}

Painter ToolBarButton(const QString& label, Glyph glyph, bool secondBlock)
{
    return [label, glyph, secondBlock](QPainter& p, const CellArgs& a) {
        const QRectF pill(3, 4, a.size.width() - 6, a.size.height() - 8);
        BarBack(p, pill, a.state, secondBlock);
        const QColor ink = BarInk(a.state, secondBlock);
        const qreal icon = 16, gap = 6;
        // The icon, the 6-pixel gap and the bold label are centred as one group. For a 100-wide
        // cell and a 40-pixel label, total = 62 and x = floor(19) = 19, so the label starts at 41.
        const qreal textWidth = LabelWidth(label, 12, true);
        const qreal total = icon + gap + textWidth;
        const qreal x = std::floor((a.size.width() - total) / 2);
        DrawGlyph(p, glyph, QRectF(x, (a.size.height() - icon) / 2, icon, icon), ink);
        // The label box is its measured width plus 2, so Label never shrinks the font, and left
        // alignment keeps the text next to the icon.
        Label(p, QRectF(x + icon + gap, 0, textWidth + 2, a.size.height()), label, ink, 12, true,
              Qt::AlignLeft | Qt::AlignVCenter);
    };
}

Painter TabButton(const QString& label)
{
    return [label](QPainter& p, const CellArgs& a) {
        const qreal w = a.size.width(), h = a.size.height();
        // States 2 and up are the selected tab, state 1 is hover and state 0 is normal. Only the
        // selected tab gets a white fill and a bold label.
        const bool selected = a.state >= 2;
        const bool hover = a.state == 1;
        const QColor fill = selected ? QColor(255, 255, 255) : hover ? QColor(246, 248, 251) : QColor(232, 235, 239);
        const QColor border = selected || hover ? QColor(148, 158, 172) : QColor(176, 184, 195);
        QPainterPath shape;
        const qreal r = 5;
        // The shape runs up the left side, around both top corners and down the right side, and
        // stays open at the bottom. Stroking it leaves the bottom edge to the code below, while
        // filling closes the path implicitly.
        shape.moveTo(0.5, h);
        shape.lineTo(0.5, r + 0.5);
        shape.quadTo(0.5, 0.5, r + 0.5, 0.5);
        shape.lineTo(w - r - 0.5, 0.5);
        shape.quadTo(w - 0.5, 0.5, w - 0.5, r + 0.5);
        shape.lineTo(w - 0.5, h);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawPath(shape);
        p.setPen(QPen(border, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
        // An unselected tab gets a line along its bottom edge. The selected tab leaves the bottom
        // open and gets the dark cap at the top instead.
        if (!selected)
            p.drawLine(QPointF(0, h - 0.5), QPointF(w, h - 0.5));
        else {
            // A dark cap marks the chosen view.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(74, 86, 104));
            p.drawRoundedRect(QRectF(1, 1, w - 2, 3), 1.5, 1.5);
        }
        Label(p, QRectF(2, 3, w - 4, h - 4), label, selected || hover ? kInk : kInkSoft, 12, selected);
    };
}

// ---------------------------------------------------------------------------
// Date header.

Painter DateArrow(bool next, ArrowStyle style)
{
    return [next, style](QPainter& p, const CellArgs& a) {
        // Week arrows are blue-toned and the others brown. A filled disc behind the arrow appears
        // only for state 1 (lighter) and states 2 and up (deeper).
        const bool week = style == ArrowStyle::Week;
        const QColor ink = week ? QColor(110, 130, 236) : QColor(125, 107, 85);
        if (a.state > 0) {
            const QColor fill = week ? (a.state == 1 ? QColor(234, 238, 253) : QColor(214, 222, 250))
                                     : (a.state == 1 ? QColor(240, 235, 228) : QColor(226, 216, 202));
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawEllipse(QRectF(0, 0, a.size.width(), a.size.height()));
        }
        const qreal cx = a.size.width() / 2, cy = a.size.height() / 2;
        const qreal d = next ? 1 : -1;
        // Alternate draws a filled triangle; every other style draws a two-stroke chevron. d = -1
        // mirrors either one about the centre for the previous-arrow direction.
        if (style == ArrowStyle::Alternate) {
            QPainterPath tri;
            tri.moveTo(cx - 2.5 * d, cy - 4);
            tri.lineTo(cx + 3 * d, cy);
            tri.lineTo(cx - 2.5 * d, cy + 4);
            tri.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(tri);
        } else {
            p.setPen(Stroke(ink, 1.7));
            p.drawLine(QPointF(cx - 1.5 * d, cy - 4), QPointF(cx + 2 * d, cy));
            p.drawLine(QPointF(cx + 2 * d, cy), QPointF(cx - 1.5 * d, cy + 4));
        }
    };
}

Painter DayDigit(int dayKind)
{
    return [dayKind](QPainter& p, const CellArgs& a) {
        // dayKind 1 is red, 2 is blue and anything else brown. The state itself is the digit
        // drawn, so state 7 shows "7".
        const QColor c = dayKind == 1 ? QColor(212, 74, 74) : dayKind == 2 ? QColor(62, 108, 200) : QColor(125, 107, 85);
        QFont f(QStringLiteral("NanumSquareRound"));
        f.setPixelSize(48);
        f.setWeight(QFont::Bold);
        p.setFont(f);
        p.setPen(c);
        // The 48 px bold digit is not fitted to the cell; two-digit states are drawn at the same
        // size.
        p.drawText(QRectF(0, 0, a.size.width(), a.size.height()), Qt::AlignCenter, QString::number(a.state));
    };
}

// ---------------------------------------------------------------------------
// Task list icons.

Painter StatusIcon(bool selected)
{
    Q_UNUSED(selected);
    // Draws in a fixed area about 16 x 16 from the origin, whatever the cell size: the disc is 13
    // across at (1.5, 1.5). Any state outside 0 to 5 draws the empty "not set" ring.
    return [](QPainter& p, const CellArgs& a) {
        const QRectF disc(1.5, 1.5, 13, 13);
        const QColor green = kGreen, blue = kBlue, purple(128, 92, 184), orange = kOrange, grey(150, 156, 166);
        const QPen white = Stroke(QColor(255, 255, 255), 1.7);
        p.setPen(Qt::NoPen);
        switch (a.state) {
        // States 0 and 2 share the tick drawing and differ only in the colour of the disc.
        case 0:  // done
        case 2:  // delegated and done
            p.setBrush(a.state == 0 ? green : purple);
            p.drawEllipse(disc);
            p.setPen(white);
            p.drawLine(QPointF(4.6, 8.2), QPointF(7, 10.6));
            p.drawLine(QPointF(7, 10.6), QPointF(11.4, 5.6));
            break;
        case 1:  // in progress
            p.setPen(QPen(blue, 1.5));
            p.setBrush(QColor(255, 255, 255));
            // The ring is inset a quarter pixel so the 1.5 pen stays inside the disc. The inner
            // pie starts at 90° and sweeps 180° anticlockwise, which fills the left half.
            p.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
            p.setPen(Qt::NoPen);
            p.setBrush(blue);
            p.drawPie(disc.adjusted(2.5, 2.5, -2.5, -2.5), 90 * 16, 180 * 16);
            break;
        case 3:  // delegated, planned
            p.setPen(QPen(purple, 1.5));
            p.setBrush(QColor(255, 255, 255));
            p.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
            p.setPen(Stroke(purple, 1.6));
            p.drawLine(QPointF(4.5, 8), QPointF(11, 8));
            p.drawLine(QPointF(8.5, 5.5), QPointF(11, 8));
            p.drawLine(QPointF(8.5, 10.5), QPointF(11, 8));
            break;
        case 4:  // postponed
            p.setBrush(orange);
            p.drawEllipse(disc);
            p.setPen(white);
            p.drawLine(QPointF(5, 5), QPointF(8, 8));
            p.drawLine(QPointF(8, 8), QPointF(5, 11));
            p.drawLine(QPointF(8.5, 5), QPointF(11.5, 8));
            p.drawLine(QPointF(11.5, 8), QPointF(8.5, 11));
            break;
        case 5:  // cancelled
            p.setBrush(grey);
            p.drawEllipse(disc);
            p.setPen(white);
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            break;
        default:  // not set
            p.setPen(QPen(grey, 1.5, Qt::SolidLine));
            p.setBrush(QColor(255, 255, 255));
            p.drawEllipse(disc.adjusted(0.25, 0.25, -0.25, -0.25));
            break;
        }
    };
}

Painter PriorityIcon(bool selected)
{
    Q_UNUSED(selected);
    return [](QPainter& p, const CellArgs& a) {
        static const char* const texts[10] = {"A0", "A1", "A2", "B0", "B1", "B2", "C0", "C1", "C2", "-"};
        // Three levels share each letter. state / 3 picks the fill (0 red, 1 orange, 2 blue,
        // higher grey), and the table gives the text: state 4 is orange "B1", state 9 is grey "-".
        // States above 9 stay grey and are clamped to "-".
        const int letter = a.state / 3;
        const QColor fill = letter == 0 ? QColor(204, 66, 66) : letter == 1 ? QColor(214, 128, 30)
                          : letter == 2 ? QColor(58, 112, 190) : QColor(160, 166, 176);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0, 0, a.size.width(), a.size.height()), 3, 3);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(9);
        f.setWeight(QFont::Bold);
        f.setHintingPreference(QFont::PreferFullHinting);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255));
        p.drawText(QRectF(0, 0, a.size.width(), a.size.height()), Qt::AlignCenter,
                   QString::fromLatin1(texts[qBound(0, a.state, 9)]));
    };
}

Painter AttachmentIcon()
{
    // The paper clip is one path of alternating lines and arcs at fixed coordinates; the cell
    // arguments are not used.
    return [](QPainter& p, const CellArgs&) {
        QPainterPath clip;
        clip.moveTo(10.5, 5);
        clip.lineTo(10.5, 11);
        clip.arcTo(QRectF(5.5, 8.5, 5, 5), 0, -180);
        clip.lineTo(5.5, 3.5);
        clip.arcTo(QRectF(5.5, 1.5, 3.5, 3.5), 180, -180);
        clip.lineTo(9, 10.5);
        clip.arcTo(QRectF(7.5, 9.5, 1.5, 1.5), 0, -180);
        clip.lineTo(7.5, 5);
        p.setPen(Stroke(QColor(96, 106, 120), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    };
}

Painter StatusChoice()
{
    return [](QPainter& p, const CellArgs& a) {
        static const char* const kNames[7] = {"완료", "진행중", "위임완료", "위임예정", "연기", "취소", "미설정"};
        // The state is clamped to the seven names. The same value drives StatusIcon, whose default
        // branch draws the empty ring for state 6.
        const int state = qBound(0, a.state, 6);
        p.fillRect(QRectF(0, 0, a.size.width(), a.size.height()), QColor(255, 255, 255));
        // The list's status icon, then the name.
        CellArgs icon = a;
        // A copy of the arguments with a 16 x 16 size, so StatusIcon draws at the left of the row.
        // save/restore undoes the pens and brushes it leaves set.
        icon.size = QSize(16, 16);
        p.save();
        StatusIcon(false)(p, icon);
        p.restore();
        Label(p, QRectF(20, 0, a.size.width() - 22, a.size.height()), QString::fromUtf8(kNames[state]),
              QColor(85, 85, 85), 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    };
}

Painter StatusToSetArrow()
{
    return [](QPainter& p, const CellArgs& a) {
        // A small triangle pointing right, as "becomes".
        const qreal w = a.size.width(), h = a.size.height();
        QPainterPath arrow;
        arrow.moveTo(1.5, 0.5);
        // The tip sits at the middle of the right edge, so the triangle fills the cell whatever
        // its size.
        arrow.lineTo(w - 1.0, h / 2.0);
        arrow.lineTo(1.5, h - 0.5);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(125, 107, 85));
        p.drawPath(arrow);
    };
}

Painter SidePaneLabel(const QString& label)
{
    return [label](QPainter& p, const CellArgs& a) {
        const QRectF r(0.5, 0.5, a.size.width() - 1, a.size.height() - 1);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(r, 4, 4);
        Label(p, r, label, QColor(255, 255, 255), 12, true, Qt::AlignCenter);
    };
}

Painter HeaderCheckBox()
{
    return [](QPainter& p, const CellArgs& a) {
        // A 10 x 10 box with a tick, centred in the 12 x 15 cell.
        const qreal top = (a.size.height() - 10) / 2.0;
        // For a 15-pixel cell, top is 2.5 and the box spans y 3 to 12. The tick points are offsets
        // from the same top, so the tick moves with the box.
        const QRectF box(1.5, top + 0.5, 9, 9);
        p.setPen(Stroke(QColor(123, 103, 85), 1.0));
        p.setBrush(QColor(255, 255, 255));
        p.drawRect(box);
        QPainterPath tick;
        tick.moveTo(3.5, top + 5.0);
        tick.lineTo(5.5, top + 7.2);
        tick.lineTo(8.8, top + 2.8);
        p.setPen(Stroke(QColor(123, 103, 85), 1.4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    };
}

Painter NewEntryHint(const QString& text)
{
    return [text](QPainter& p, const CellArgs& a) {
        const QRectF r(0, 0, a.size.width(), a.size.height());
        // A small plus, then the text, both in a quiet grey.
        const QColor grey(160, 160, 160);
        p.setPen(Stroke(grey, 1.2));
        const qreal cy = r.height() / 2.0;
        // The plus is centred at (7.5, cy). The text starts at x 15, and Label fits it into the
        // rest of the width.
        p.drawLine(QPointF(4, cy), QPointF(11, cy));
        p.drawLine(QPointF(7.5, cy - 3.5), QPointF(7.5, cy + 3.5));
        Label(p, QRectF(15, 0, r.width() - 15, r.height()), text, grey, 12, false, Qt::AlignLeft | Qt::AlignVCenter);
    };
}

// ---------------------------------------------------------------------------
// Small pictures.

Painter AppIcon()
{
    return [](QPainter& p, const CellArgs& a) {
        // The half-pixel inset keeps the 1-pixel outline inside the cell.
        const QRectF r(0.5, 0.5, a.size.width() - 1, a.size.height() - 1);
        p.setPen(QPen(QColor(40, 78, 136), 1.0));
        p.setBrush(QColor(58, 106, 172));
        p.drawRoundedRect(r, 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawRoundedRect(QRectF(4, 5, 10, 9), 1.5, 1.5);
        p.setBrush(QColor(232, 96, 84));
        // The red band is drawn after the white page and covers its top 2.5 pixels with square
        // corners.
        p.drawRect(QRectF(4, 5, 10, 2.5));
        p.setPen(Stroke(QColor(58, 106, 172), 1.4));
        p.drawLine(QPointF(6.3, 10.5), QPointF(8.2, 12.2));
        p.drawLine(QPointF(8.2, 12.2), QPointF(11.7, 8.6));
    };
}

Painter AlarmBell()
{
    return [](QPainter& p, const CellArgs&) {
        QPainterPath bell;
        // The bell outline is four cubic curves mirrored about x 7.5. The clapper and the top knob
        // are then filled in the outline's darker colour.
        bell.moveTo(2, 12.5);
        bell.cubicTo(3.5, 11, 3.2, 8.5, 3.4, 6.8);
        bell.cubicTo(3.7, 3.8, 5.5, 2.4, 7.5, 2.4);
        bell.cubicTo(9.5, 2.4, 11.3, 3.8, 11.6, 6.8);
        bell.cubicTo(11.8, 8.5, 11.5, 11, 13, 12.5);
        bell.closeSubpath();
        p.setPen(QPen(QColor(176, 122, 18), 1.0));
        p.setBrush(QColor(238, 184, 48));
        p.drawPath(bell);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(176, 122, 18));
        p.drawEllipse(QPointF(7.5, 14.4), 1.7, 1.7);
        p.drawRoundedRect(QRectF(6.6, 0.6, 1.8, 2.2), 0.8, 0.8);
    };
}

Painter BusyFrame()
{
    return [](QPainter& p, const CellArgs& a) {
        const QPointF centre(a.size.width() / 2.0, a.size.height() / 2.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        // A white disc of radius 14.6 is drawn under the dots, so the frame looks the same
        // whatever lies behind it.
        p.drawEllipse(centre, 14.6, 14.6);
        // The head moves by 15° per state, counted down from 23: state 0 puts it at 345° and state
        // 23 at 0°. Higher states therefore step the head anticlockwise.
        const double head = (23 - a.state) * 15.0;  // degrees clockwise from the top
        const QColor strong(56, 100, 166), faint(214, 222, 234);
        for (int i = 0; i < 12; ++i) {
            const double angle = i * 30.0;
            // How far this dot trails behind the head, going back anticlockwise.
            double behind = std::fmod(head - angle + 720.0, 360.0);
            // Adding 720 before fmod keeps the result between 0 and 360 for any head down to -720.
            // Example: head 345 and a dot at 330 give behind = 15, so t = 1 - 15/300 = 0.95. Dots
            // 300° or more behind get t = 0.
            const double t = qMax(0.0, 1.0 - behind / 300.0);
            // Blends each channel linearly from faint to strong by t. The same t grows the radius
            // from 2.3 up to 2.8 at the head.
            const QColor c = QColor::fromRgbF(float(faint.redF() + (strong.redF() - faint.redF()) * t),
                                              float(faint.greenF() + (strong.greenF() - faint.greenF()) * t),
                                              float(faint.blueF() + (strong.blueF() - faint.blueF()) * t));
            const double rad = angle * M_PI / 180.0;
            // Angle 0 is at the top and increases clockwise because y grows downward: 90° puts the
            // dot 9.5 pixels right of the centre.
            const QPointF at(centre.x() + 9.5 * std::sin(rad), centre.y() - 9.5 * std::cos(rad));
            p.setBrush(c);
            p.drawEllipse(at, 2.3 + 0.5 * t, 2.3 + 0.5 * t);
        }
    };
}

Painter AboutPicture()
{
    return [](QPainter& p, const CellArgs& a) {
        const qreal w = a.size.width(), h = a.size.height();
        // split is the height of the gradient header. The ring, page and title drawing that
        // follows is placed within it.
        const qreal split = 98;
        QLinearGradient sky(0, 0, w, split);
        sky.setColorAt(0, QColor(32, 58, 104));
        sky.setColorAt(1, QColor(46, 104, 150));
        p.fillRect(QRectF(0, 0, w, split), sky);
        // Soft rings for depth.
        p.setPen(QPen(QColor(255, 255, 255, 28), 14));
        p.setBrush(Qt::NoBrush);
        // Both rings are centred 40 pixels from the right edge and 8 down, with radii of 70 and
        // 110. Only arcs of them fall in the header, faint through the low alpha.
        p.drawEllipse(QPointF(w - 40, 8), 70, 70);
        p.setPen(QPen(QColor(255, 255, 255, 18), 8));
        p.drawEllipse(QPointF(w - 40, 8), 110, 110);
        // A calendar page.
        const QRectF page(w - 96, 20, 62, 58);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        p.drawRoundedRect(page, 6, 6);
        p.setBrush(QColor(232, 96, 84));
        QPainterPath headBand;
        // A rounded rectangle joined with a square rectangle over its lower half. simplified()
        // merges them into one outline with rounded top corners and a flat lower edge.
        headBand.addRoundedRect(QRectF(page.left(), page.top(), page.width(), 16), 6, 6);
        headBand.addRect(QRectF(page.left(), page.top() + 8, page.width(), 8));
        p.drawPath(headBand.simplified());
        p.setBrush(QColor(196, 206, 220));
        // A 3 x 5 grid of day squares spaced 10.5 across and 11 down. The blue square drawn
        // afterwards covers row 1, column 2.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c)
                p.drawRoundedRect(QRectF(page.left() + 7 + c * 10.5, page.top() + 22 + r * 11, 6.5, 6.5), 1.5, 1.5);
        p.setBrush(QColor(58, 106, 172));
        p.drawRoundedRect(QRectF(page.left() + 7 + 2 * 10.5, page.top() + 22 + 11, 6.5, 6.5), 1.5, 1.5);
        // Name.
        QFont title(QStringLiteral("NanumSquareRound"));
        title.setPixelSize(24);
        title.setWeight(QFont::Bold);
        p.setFont(title);
        p.setPen(QColor(255, 255, 255));
        p.drawText(QRectF(22, 22, 240, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tolvaran Planner"));
        QFont sub(QStringLiteral("NanumGothic"));
        sub.setPixelSize(13);
        sub.setWeight(QFont::Bold);
        p.setFont(sub);
        p.setPen(QColor(206, 224, 246));
        p.drawText(QRectF(23, 56, 240, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8("톨바란플래너 · For Mobile"));
        // The light panel the version and notice lines are written on.
        p.fillRect(QRectF(0, split, w, h - split), QColor(246, 247, 249));
        p.fillRect(QRectF(0, split, w, 1), QColor(222, 228, 236));
        // The program mark beside the lines.
        const QRectF mark(24, 108, 44, 44);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(58, 106, 172));
        p.drawRoundedRect(mark, 10, 10);
        p.setBrush(QColor(255, 255, 255));
        // The mark draws AppIcon's design at 44 pixels: a blue square, a white page, a red band
        // and a tick.
        p.drawRoundedRect(QRectF(mark.left() + 10, mark.top() + 11, 24, 22), 3, 3);
        p.setBrush(QColor(232, 96, 84));
        p.drawRect(QRectF(mark.left() + 10, mark.top() + 11, 24, 6));
        p.setPen(Stroke(QColor(58, 106, 172), 2.6));
        p.drawLine(QPointF(mark.left() + 15.5, mark.top() + 25), QPointF(mark.left() + 20, mark.top() + 29));
        p.drawLine(QPointF(mark.left() + 20, mark.top() + 29), QPointF(mark.left() + 28.5, mark.top() + 20.5));
    };
}

// ---------------------------------------------------------------------------
// Month view.

Painter MonthKindIcon()
{
    return [](QPainter& p, const CellArgs& a) {
        const Glyph glyphs[] = {Glyph::Tasks, Glyph::Calendar, Glyph::Note};
        // State 0 picks tasks, 1 calendar and 2 note; other states are clamped into that range.
        const Glyph glyph = glyphs[qBound(0, a.state, 2)];
        DrawGlyph(p, glyph, QRectF(1, 1, a.size.width() - 2, a.size.height() - 2), GlyphColour(glyph));
    };
}

Painter MoreMark()
{
    return [](QPainter& p, const CellArgs& a) {
        Face(p, a.size, 3, kAccent, kAccentPressed);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255));
        const qreal y = a.size.height() / 2.0;
        // Three dots 4 pixels apart, centred in the cell.
        for (int i = -1; i <= 1; ++i)
            p.drawEllipse(QPointF(a.size.width() / 2.0 + 4.0 * i, y), 1.4, 1.4);
    };
}

Painter ViewTitle(const QString& name, const QString& label)
{
    return [name, label](QPainter& p, const CellArgs& a) {
        const qreal h = a.size.height();
        // A calendar page, then the view's name.
        const QRectF page(2, 6, 30, 31);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(page, 5, 5);
        p.setBrush(QColor(255, 255, 255));
        // The white page is inset 4 at the sides and bottom and 9 at the top, which leaves an
        // accent header. A 3 x 3 grid of accent squares, spaced 6 across and 5 down, sits on the
        // page.
        p.drawRoundedRect(page.adjusted(4, 9, -4, -4), 2, 2);
        p.setBrush(kAccent);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.drawRect(QRectF(page.left() + 7.5 + c * 6, page.top() + 12.5 + r * 5, 3.5, 3));
        QFont title(QStringLiteral("NanumSquareRound"));
        title.setPixelSize(22);
        title.setWeight(QFont::Bold);
        p.setFont(title);
        p.setPen(kInk);
        // The name takes the upper 60 % of the height. The smaller fitted label takes the lower 40
        // %, less two pixels.
        p.drawText(QRectF(40, 2, a.size.width() - 40, h * 0.6), Qt::AlignLeft | Qt::AlignVCenter, name);
        Label(p, QRectF(41, h * 0.6, a.size.width() - 41, h * 0.4 - 2), label, kInkSoft, 12, false,
              Qt::AlignLeft | Qt::AlignVCenter);
    };
}

Painter MonthViewTitle()
{
    // ViewTitle with fixed strings. Both strings are captured by value in the returned lambda.
    return ViewTitle(QStringLiteral("Month"), QString::fromUtf8("월간 일정"));
}

Painter PaneHeader(const QString& label)
{
    return [label](QPainter& p, const CellArgs& a) {
        // A tab on the pane's background with the pane's name.
        const QRectF tab(1, 4, a.size.width() - 2, a.size.height() - 4);
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(tab, 6, 6);
        // A square rectangle over the bottom 6 pixels covers the lower rounded corners, so the tab
        // meets the pane flat.
        p.drawRect(QRectF(tab.left(), tab.bottom() - 6, tab.width(), 6));
        Label(p, tab, label, QColor(255, 255, 255), 13, true, Qt::AlignCenter);
    };
}

Painter DayViewStrip()
{
    return [](QPainter& p, const CellArgs& a) {
        // A thin rule under the date header with a dot at its start.
        const qreal w = a.size.width(), h = a.size.height();
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        // The dot is 8 pixels across at x 1. The rule starts at x 14 and stops 2 pixels before the
        // right edge.
        p.drawEllipse(QRectF(1, h / 2 - 4, 8, 8));
        p.setBrush(QColor(214, 222, 234));
        p.drawRoundedRect(QRectF(14, h / 2 - 1.5, w - 16, 3), 1.5, 1.5);
    };
}

Painter OutlookImportTitle()
{
    return [](QPainter& p, const CellArgs& a) {
        // A light band with the envelope of the tool-bar button in a disc,
        // the dialog's purpose in bold and a line under it.
        const qreal w = a.size.width(), h = a.size.height();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(232, 239, 249));
        p.drawRoundedRect(QRectF(0, 0, w, h), 8, 8);
        p.setBrush(kAccent);
        p.drawEllipse(QRectF(16, h / 2 - 22, 44, 44));
        // The envelope goes in a 28-pixel box, so DrawGlyph scales its 12-unit grid by 28/12, and
        // is drawn in paper colour on the accent disc.
        DrawGlyph(p, Glyph::Envelope, QRectF(24, h / 2 - 14, 28, 28), kPaper);
        Label(p, QRectF(74, 14, w - 90, 24), QString::fromUtf8("아웃룩 데이터 가져오기"), kInk, 16, true,
              Qt::AlignLeft | Qt::AlignVCenter);
        Label(p, QRectF(74, 40, w - 90, 20), QString::fromUtf8("아웃룩에서 내보낸 파일의 항목을 플래너로 가져옵니다."),
              kInkSoft, 12, false, Qt::AlignLeft | Qt::AlignVCenter);
        p.setBrush(QColor(196, 210, 230));
        p.drawRect(QRectF(74, h - 10, w - 90, 1));
    };
}

Painter OutlookImportPanel()
{
    return [](QPainter& p, const CellArgs& a) {
        // Notes on a soft panel, clear of the last check box above it.
        const qreal w = a.size.width(), h = a.size.height();
        const QRectF panel(0.5, 12.5, w - 1, h - 13);
        p.setPen(QPen(QColor(214, 222, 234), 1.0));
        p.setBrush(kFace);
        p.drawRoundedRect(panel, 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(16, 26, 18, 18));
        // The disc's own rectangle is the label box, so the letter is centred on the disc.
        Label(p, QRectF(16, 26, 18, 18), QStringLiteral("i"), kPaper, 13, true);
        Label(p, QRectF(42, 25, w - 56, 20), QString::fromUtf8("가져올 파일"), kInk, 13, true,
              Qt::AlignLeft | Qt::AlignVCenter);
        const char* const lines[] = {
            "일정 · 작업 · 메모: iCalendar 파일 (*.ics)",
            "주소록: vCard 파일 (*.vcf)",
            "폴더를 고르면 그 안의 파일을 모두 읽습니다.",
            "이미 저장된 항목은 다시 가져오지 않습니다.",
        };
        for (int i = 0; i < 4; ++i) {
            // Four note lines, 24 pixels apart from y 56, each with a grey bullet 7 pixels below
            // the line's top.
            const qreal y = 56 + i * 24;
            p.setBrush(kGrey);
            p.drawEllipse(QRectF(46, y + 7, 5, 5));
            Label(p, QRectF(60, y, w - 76, 20), QString::fromUtf8(lines[i]), kInkSoft, 12, false,
                  Qt::AlignLeft | Qt::AlignVCenter);
        }
    };
}

Painter GroupPicture(bool filled)
{
    return [filled](QPainter& p, const CellArgs& a) {
        const qreal w = a.size.width(), h = a.size.height();
        // One brown pen draws the whole folder. Its tab is 42 % of the cell width.
        p.setPen(QPen(QColor(150, 112, 52), 1.0));
        p.setBrush(QColor(232, 190, 104));
        // The folder's back with its tab.
        p.drawRoundedRect(QRectF(1.5, 3.5, w * 0.42, 3), 1, 1);
        p.drawRoundedRect(QRectF(1.5, 5.5, w - 3, h - 8), 1.5, 1.5);
        // The white sheet is drawn after the back and before the front flap, so only its top, with
        // its two accent lines, shows above the flap.
        if (filled) {
            p.setPen(QPen(QColor(140, 140, 140), 0.8));
            p.setBrush(QColor(255, 255, 255));
            p.drawRect(QRectF(4.5, 3.5, w - 8, h - 9));
            p.setPen(QPen(kAccent, 0.8));
            for (int i = 0; i < 2; ++i)
                p.drawLine(QPointF(6, 6 + 2 * i), QPointF(w - 6, 6 + 2 * i));
        }
        // The front flap.
        p.setPen(QPen(QColor(150, 112, 52), 1.0));
        p.setBrush(filled ? QColor(246, 206, 120) : QColor(240, 214, 160));
        p.drawRoundedRect(QRectF(1.5, 8.5, w - 3, h - 11), 1.5, 1.5);
    };
}

Painter ViewCornerPicture()
{
    return [](QPainter& p, const CellArgs& a) {
        const qreal w = a.size.width(), h = a.size.height();
        // Two stacked pages with a pin: the planner's sheets.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 222, 234));
        p.drawRoundedRect(QRectF(8, 10, w - 10, h - 12), 4, 4);
        p.setBrush(QColor(255, 255, 255));
        p.setPen(QPen(QColor(176, 184, 195), 1.0));
        p.drawRoundedRect(QRectF(2.5, 6.5, w - 11, h - 12), 4, 4);
        p.setPen(Stroke(QColor(196, 206, 220), 1.6));
        for (int i = 0; i < 4; ++i)
            p.drawLine(QPointF(8, 18.5 + 6 * i), QPointF(w - 16, 18.5 + 6 * i));
        p.setPen(Qt::NoPen);
        p.setBrush(kOrange);
        // The pin is an orange disc with a 30 % darker centre, 4 pixels left of the middle at y
        // 6.5.
        p.drawEllipse(QPointF(w / 2.0 - 4, 6.5), 4, 4);
        p.setBrush(kOrange.darker(130));
        p.drawEllipse(QPointF(w / 2.0 - 4, 6.5), 1.5, 1.5);
    };
}

Painter SheetLabel(const QString& label, bool onDarkBand)
{
    return [label, onDarkBand](QPainter& p, const CellArgs& a) {
        const QRectF tag(1, 1, a.size.width() - 2, a.size.height() - 2);
        p.setPen(Qt::NoPen);
        // On the dark band the tag is dark with white text; otherwise it is light with kInk. Label
        // shrinks the 11 px bold text to fit the tag.
        p.setBrush(onDarkBand ? QColor(65, 73, 128) : QColor(232, 236, 244));
        p.drawRoundedRect(tag, 4, 4);
        Label(p, tag, label, onDarkBand ? QColor(255, 255, 255) : kInk, 11, true, Qt::AlignCenter);
    };
}

Painter SheetBanner()
{
    return [](QPainter& p, const CellArgs& a) {
        const qreal w = a.size.width(), h = a.size.height();
        // Seven day marks under the week's name.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(236, 231, 224));
        p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 6, 6);
        Label(p, QRectF(8, 4, w - 16, h * 0.5), QString::fromUtf8("이번 주 계획"), kInk, 14, true,
              Qt::AlignLeft | Qt::AlignVCenter);
        p.setBrush(kAccent);
        // Seven marks 20 apart and 14 wide from x 10, so the last one ends at x 144, at 62 % of
        // the height.
        for (int i = 0; i < 7; ++i)
            p.drawRoundedRect(QRectF(10 + i * 20, h * 0.62, 14, 10), 2, 2);
    };
}

// ---------------------------------------------------------------------------
// Colour rows.

Painter FrameBlockPiece(FramePiece piece)
{
    return [piece](QPainter& p, const CellArgs& a) {
        const RowColors c = ColorsOfRow(a.colorIndex);
        const qreal w = a.size.width(), h = a.size.height();
        // Antialiasing is turned off so the 1-pixel edge lines fill whole pixels with no blended
        // fringe. The whole cell takes the row's band colour first.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(0, 0, w, h), c.band);
        // Each piece is sorted by the edges it lies on: a corner gets two outline lines, a side or
        // bottom gets one, and a piece in none of these lists gets the band fill alone.
        const bool left = piece == FramePiece::TopLeft || piece == FramePiece::Left || piece == FramePiece::BottomLeft;
        const bool right =
            piece == FramePiece::TopRight || piece == FramePiece::Right || piece == FramePiece::BottomRight;
        const bool bottom =
            piece == FramePiece::BottomLeft || piece == FramePiece::Bottom || piece == FramePiece::BottomRight;
        // The frame shows 7 pixels at the sides and 22 at the bottom; its
        // outer line runs along the window's edge.
        if (left)
            p.fillRect(QRectF(0, 0, 1, h), c.outline);
        if (right)
            p.fillRect(QRectF(w - 1, 0, 1, h), c.outline);
        if (bottom)
            p.fillRect(QRectF(0, h - 1, w, 1), c.outline);
    };
}

Painter MenuBackColumn()
{
    return [](QPainter& p, const CellArgs& a) {
        // Colour-row painters read colorIndex, so one painter fills a different colour for each
        // repeat of its row.
        p.fillRect(QRectF(0, 0, a.size.width(), a.size.height()), ColorsOfRow(a.colorIndex).band);
    };
}

Painter ToolBarBackColumn()
{
    return [](QPainter& p, const CellArgs& a) {
        p.fillRect(QRectF(0, 0, a.size.width(), a.size.height()), ColorsOfRow(a.colorIndex).toolBar);
    };
}

Painter TabStripBackColumn()
{
    return [](QPainter& p, const CellArgs& a) {
        p.fillRect(QRectF(0, 0, a.size.width(), a.size.height()), ColorsOfRow(a.colorIndex).tabBand);
    };
}

Painter DialogCaptionStrip()
{
    return [](QPainter& p, const CellArgs& a) {
        const RowColors c = ColorsOfRow(a.colorIndex);
        // The strip takes the row's strip colour and ends in a one-pixel stripLine along its
        // bottom row.
        p.fillRect(QRectF(0, 0, a.size.width(), a.size.height()), c.strip);
        p.fillRect(QRectF(0, a.size.height() - 1, a.size.width(), 1), c.stripLine);
    };
}

} // namespace atlas
