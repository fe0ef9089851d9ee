#pragma once
// The table of the skin atlas: one row per picture cell, named after what it
// shows. A row gives the first state cell (1x coordinates), how many state
// cells lie side by side, whether the row repeats for every colour row, the
// transparent key and the painter that draws one state cell.
#include <QColor>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

class QPainter;

namespace atlas {

inline constexpr int kCanvasWidth = 1200;
inline constexpr int kCanvasHeight = 2048;
inline constexpr int kColorRows = 23;

// How a cell's background is keyed.
enum class Key
{
    Red,   // pure red is transparent (the art's outline is cut at 50 % alpha)
    Busy,  // RGB(225,217,209), the busy animation frames
    Bell,  // RGB(243,243,242), the alarm bell
    None   // opaque: strips, stretched and tiled columns, frame pieces, pictures
};

QColor KeyColor(Key key);

// What a painter is asked to draw.
struct CellArgs
{
    int state = 0;       // 0-based state cell
    int colorIndex = 0;  // colour row (0 for rows that do not repeat)
    QSize size;          // logical size of one state cell
};

// Draws one state cell in logical coordinates (0, 0)-(size); the renderer
// scales the painter for the 2x copy. Keyed rows draw on a transparent layer.
using Painter = std::function<void(QPainter&, const CellArgs&)>;

struct CellRow
{
    QString name;          // what the cell shows
    QRect first;           // first state cell, colour row 0
    int states = 1;        // state cells side by side
    int stride = 0;        // distance between state cells (0: the cell width)
    int repeatStep = 0;    // 0: one copy; 1 or 35: repeated for the 23 colour rows at x + step * row
    Key key = Key::Red;
    QColor matte = Qt::white;  // what the art is expected to sit on (edge pixels are blended with it)
    Painter painter;

    int Stride() const { return stride > 0 ? stride : first.width(); }
    int Repeats() const { return repeatStep > 0 ? kColorRows : 1; }
    // State cell `state` of colour row `colorIndex`.
    QRect StateCell(int state, int colorIndex) const;
    // All state cells of one colour row, as one rectangle.
    QRect Extent(int colorIndex) const;
};

// The rows of the program's atlas (subsystems of the kit and the main frame).
const std::vector<CellRow>& SkinCellTable();

// Pairs of rows whose rectangles may overlap: the toggle buttons that share
// a strip, and the background columns that lie inside each frame block.
bool OverlapAllowed(const QString& a, const QString& b);

} // namespace atlas
