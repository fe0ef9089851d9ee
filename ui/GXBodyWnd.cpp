/*
 * Body area of a grid list. It owns its GXCell objects in m_cells, lists them per row in m_rows
 * (each row keeps the tallest cell's height) and keeps running row tops in m_tops, which has one
 * more entry than there are rows and ends with the total height. Adding or removing a cell shifts
 * the m_row of the cells below it: only those in its column when the list has a cell per column,
 * all cells otherwise. It then rebuilds the affected rows and their tops. MeasureCell wraps a
 * cell's text to its column and caches the result by width and source text; painting draws those
 * measured lines, and for rows about to show it first asks the document for attachment counts and
 * measures again. Mouse presses, a rubber band, arrow keys, tips and drops drive selection and
 * notifications through the grid.
 */
#include "ui/GXBodyWnd.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

#include "data/BaseData.h"
#include "data/PrimaryTask.h"
#include "platform/Ids.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/DocServices.h"
#include "ui/DragDrop.h"
#include "ui/GXCell.h"
#include "ui/GXScrollBar.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/QDToolTipCtrl.h"

namespace {

// Record types compared with GetDataType: kTask records get status and priority icons in mode 1,
// and kPlog records are asked for attachment counts.
constexpr int kTask = 5000;
constexpr int kPlog = 5020;
// Measuring never uses a width below this, so a very narrow column still wraps.
constexpr int kMinTextWidth = 12;
// With a fixed row height, only this many leading characters of the source are kept.
constexpr int kFixedTextLength = 300;
// Rows past this one get no tip.
constexpr int kLastTippedRow = 1000;

// Skin cells.
constexpr int kStatusIconSize = 16;
// Source positions in the skin atlas; the status and priority icons step along x by the task's
// value.
constexpr int kStatusIconY = 1241;
constexpr int kStatusIconSelectedY = 1225;
constexpr int kPriorityIconWidth = 17;
constexpr int kPriorityIconHeight = 13;
constexpr int kPriorityIconY = 1208;
constexpr int kPriorityIconSelectedY = 1195;
constexpr int kAttachIconX = 81;
constexpr int kAttachIconY = 680;
constexpr int kAttachIconSize = 16;

// Line starts of a piece wrapped at width. A line's end depends only on the
// text from its start up to the character that overflows it, so a long piece
// is wrapped through a moving window of a few thousand characters: every
// line but the window's last two is final. That keeps a very long text
// linear, where one layout of the whole piece would be measured again from
// every line start.
QList<qsizetype> WrapStarts(const QString& piece, const QFont& font, int width, bool firstLineOnly)
{
    // A piece of up to kWindow characters is wrapped in one call.
    constexpr qsizetype kWindow = 4096;
    if (piece.size() <= kWindow)
        return WrapPieceAtWords(piece, font, width).starts;
    QList<qsizetype> starts;
    qsizetype from = 0;
    qsizetype window = kWindow;
    while (true) {
        // The window is cut at the piece's end, and toEnd marks the last window, whose starts are
        // all final.
        const qsizetype length = std::min(window, piece.size() - from);
        const bool toEnd = from + length >= piece.size();
        const WrapResult r = WrapPieceAtWords(piece.mid(from, length), font, width);
        if (toEnd) {
            for (qsizetype s : r.starts)
                starts.append(from + s);
            return starts;
        }
        // With fewer than three starts no line is final, so the window doubles until it holds
        // three lines or reaches the end.
        if (r.starts.size() < 3) {
            window *= 2; // one very long line: look further
            continue;
        }
        // Example: starts {0, 40, 85, 130} keep 0 and 40, because the lines at 85 and 130 may
        // still change once more text follows.
        for (qsizetype i = 0; i + 2 < r.starts.size(); ++i)
            starts.append(from + r.starts.at(i));
        // When the caller only asks whether the text overflows one line, the start of the second
        // line is enough, and the first line is final.
        if (firstLineOnly) {
            starts.append(from + r.starts.at(1));
            return starts;
        }
        // The next window begins at the second-to-last start, so the two open lines are wrapped
        // again with more text after them.
        from += r.starts.at(r.starts.size() - 2);
        window = kWindow;
    }
}

// How far in from its column an attachment icon sits, by grid mode; -1 where
// the mode draws none.
int AttachmentInset(int mode)
{
    // Modes 2 and 3 inset the icon by 4 and modes 4 and 5 by 1; every other mode has no icon, and
    // the text keeps its full width.
    switch (mode) {
    case 2:
    case 3:
        return 4;
    case 4:
    case 5:
        return 1;
    default:
        return -1;
    }
}

// Left edge of the attachment icon in a column.
int AttachmentIconLeft(const QRect& column, int inset)
{
    // The icon's right edge sits inset pixels plus the scroll bar's width in from the column's
    // right edge.
    return column.x() + column.width() - inset - kAttachIconSize - CGXScrollBar::kWidth;
}

// The text area of a column: inside the margin and, beside an attachment
// icon, ending two pixels before it. Measuring wraps to this width and
// painting draws in it, so each measured line is drawn whole.
QRect TextArea(const QRect& column, int margin, int iconInset)
{
    // Example: a column at x 0, 200 wide, with a margin of 3 gives a text area from 3 to 196,
    // which is then cut to two pixels before the icon.
    QRect r = column.adjusted(margin, margin, -margin, -margin);
    if (iconInset >= 0)
        r.setRight(std::min(r.right(), AttachmentIconLeft(column, iconInset) - 2));
    return r;
}

bool IsLeft(int key) { return key == Qt::Key_Left; }
bool IsRight(int key) { return key == Qt::Key_Right; }
bool IsUp(int key) { return key == Qt::Key_Up; }

} // namespace

// The body never takes the focus; presses give it to the grid. Mouse tracking lets hover tips
// follow the pointer with no button held. Opaque painting holds because paintEvent fills its whole
// area first.
CGXBodyWnd::CGXBodyWnd(CGXSmartListCtrl* grid)
    : QWidget(nullptr)
    , m_grid(grid)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

CGXBodyWnd::~CGXBodyWnd() = default;

int CGXBodyWnd::ScrollPos() const
{
    return m_grid->GetScrollPos();
}

bool CGXBodyWnd::Contains(const GXCell* cell) const
{
    // True only when the cell is listed in the row its m_row names; the methods that take a cell
    // pointer use this to reject one the body no longer holds.
    if (!cell)
        return false;
    const int row = cell->GetRow();
    if (row < 0 || row >= RowCount())
        return false;
    const auto& cells = m_rows[size_t(row)].cells;
    return std::find(cells.begin(), cells.end(), cell) != cells.end();
}

// --- cells ------------------------------------------------------------------

GXCell* CGXBodyWnd::AddCell(CBaseData* item, int row, int column)
{
    // With a cell per column, cells sit in their own column; otherwise each cell spans its whole
    // row.
    const bool perColumn = m_grid->GetStyleFlag(CGXSmartListCtrl::CellPerColumn);
    if (perColumn && column == -1)
        return nullptr;
    // The mode fixes the column: mode 1 puts cells in column 2, mode 3 in 0, modes 4 and 5 in 1;
    // other modes need a column.
    switch (m_grid->GetMode()) {
    case 1:
        column = 2;
        break;
    case 3:
        column = 0;
        break;
    case 4:
    case 5:
        column = 1;
        break;
    default:
        if (column == -1)
            return nullptr;
        break;
    }
    // row may equal RowCount to append, and -1 asks the body to choose.
    if (column < 0 || column >= m_grid->GetColumnCount() || row < -1 || row > RowCount())
        return nullptr;
    if (row == -1) {
        // Example: a column with cells at rows 0 and 5 counts 2, then takes the row after the last
        // one, 6.
        if (perColumn) {
            row = 0;
            for (const auto& cell : m_cells)
                row += cell->GetColumn() == column ? 1 : 0;
            // A column whose cells were put at chosen rows may have gaps:
            // append below its last cell.
            for (const auto& cell : m_cells)
                if (cell->GetColumn() == column)
                    row = std::max(row, cell->GetRow() + 1);
        } else {
            // Whole-row cells go in a new last row.
            row = RowCount();
        }
    }

    auto owned = std::make_unique<GXCell>(m_grid, row, column);
    GXCell* cell = owned.get();
    cell->SetItem(item);
    // The cell is measured before it is listed, so its height can set the row's height.
    MeasureCell(cell);

    bool shifted = false;
    // Inserting above existing rows moves every cell at or below row down one, only in the same
    // column with a cell per column.
    if (row < RowCount()) {
        for (const auto& other : m_cells) {
            if ((!perColumn || other->GetColumn() == column) && other->GetRow() >= row) {
                ++other->m_row;
                shifted = true;
            }
        }
    }
    m_cells.push_back(std::move(owned));
    if (shifted) {
        // A shift changes every row from row on, so they are rebuilt from the cells; otherwise the
        // cell only joins its row, and tops are recomputed from there.
        RecollectFrom(row);
    } else {
        if (row >= RowCount())
            m_rows.resize(size_t(row) + 1);
        GXRow& target = m_rows[size_t(row)];
        target.cells.push_back(cell);
        target.height = std::max(target.height, cell->GetHeight());
        RecomputeTopsFrom(row);
    }
    m_grid->UpdateScrollRange(row);
    update();
    return cell;
}

void CGXBodyWnd::UpdateCell(GXCell* cell, CBaseData* item)
{
    if (!Contains(cell))
        return;
    // A new record replaces the cell's item; without one, the cell rereads its texts from the item
    // it has.
    if (item)
        cell->SetItem(item);
    else
        cell->RefreshTexts();
    MeasureCell(cell);
    // Row height is the tallest cell's height, recomputed after measuring. A tip showing this cell
    // is hidden because its text may have changed.
    RowHeightChanged(cell->GetRow());
    HideTip(cell);
}

void CGXBodyWnd::RemoveCell(GXCell* cell)
{
    if (!Contains(cell))
        return;
    // Pointers kept to the cell are cleared before it is destroyed.
    HideTip(cell);
    if (m_anchor == cell)
        m_anchor = nullptr;
    if (m_hover == cell)
        m_hover = nullptr;
    const bool perColumn = m_grid->GetStyleFlag(CGXSmartListCtrl::CellPerColumn);
    const int row = cell->GetRow();
    const int column = cell->GetColumn();
    // Cells below the removed one move up one row, only in its column with a cell per column.
    for (const auto& other : m_cells)
        if (other.get() != cell && (!perColumn || other->GetColumn() == column) && other->GetRow() > row)
            --other->m_row;
    const auto it = std::find_if(m_cells.begin(), m_cells.end(),
                                 [cell](const std::unique_ptr<GXCell>& c) { return c.get() == cell; });
    // The cell is destroyed when removed goes out of scope, after RecollectFrom has rebuilt the
    // rows without it.
    std::unique_ptr<GXCell> removed = std::move(*it);
    m_cells.erase(it);
    RecollectFrom(row);
    m_grid->UpdateScrollRange();
    update();
}

bool CGXBodyWnd::RemoveCellAt(int row, int column)
{
    GXCell* cell = FindCell(row, column);
    if (!cell)
        return false;
    RemoveCell(cell);
    return true;
}

void CGXBodyWnd::DeleteAllCells()
{
    HideTip();
    m_anchor = nullptr;
    m_hover = nullptr;
    m_tipCell = nullptr;
    m_rows.clear();
    // m_tops keeps one entry per row plus one; with no rows, a single total height of 0.
    m_tops.assign(1, 0);
    m_cells.clear();
    m_grid->UpdateScrollRange();
    update();
}

GXCell* CGXBodyWnd::FindCell(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    // A column of -1 returns the row's first cell.
    for (GXCell* cell : m_rows[size_t(row)].cells)
        if (column == -1 || cell->GetColumn() == column)
            return cell;
    return nullptr;
}

int CGXBodyWnd::RowAtContentY(int y) const
{
    if (y < 0 || y >= TotalHeight())
        return -1;
    // The last row whose top is at or above y (rows of height 0 share their
    // top with the next one and are skipped this way).
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return int(it - m_tops.begin()) - 1;
}

GXCell* CGXBodyWnd::GetCellAt(const QPoint& point) const
{
    // Widget y becomes content y by adding the scroll position.
    const int row = RowAtContentY(point.y() + ScrollPos());
    if (row < 0)
        return nullptr;
    const auto& cells = m_rows[size_t(row)].cells;
    if (cells.empty())
        return nullptr;
    if (!m_grid->GetStyleFlag(CGXSmartListCtrl::CellPerColumn))
        return cells.front();
    const int column = m_grid->GetColumnAtX(point.x());
    for (GXCell* cell : cells)
        if (cell->GetColumn() == column)
            return cell;
    return nullptr;
}

QRect CGXBodyWnd::RowRect(int row) const
{
    if (row < 0 || row >= RowCount())
        return QRect();
    // The row rectangle leaves out the grid line at its top. Example: top 40, height 20 and scroll
    // 10 give y 31 and height 19.
    return QRect(0, RowTop(row) + 1 - ScrollPos(), width(), std::max(0, RowHeight(row) - 1));
}

QRect CGXBodyWnd::CellRect(const GXCell* cell) const
{
    QRect r = RowRect(cell->GetRow());
    if (m_grid->GetStyleFlag(CGXSmartListCtrl::CellPerColumn)) {
        const CGXSmartListCtrl::GXColumn* column = m_grid->GetColumn(cell->GetColumn());
        r.setLeft(m_grid->GetColumnLeft(cell->GetColumn()));
        // A negative column width counts as 0.
        r.setWidth(column ? std::max(0, column->width) : 0);
    }
    return r;
}

void CGXBodyWnd::RepaintRow(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    // The full row height, grid line included, is repainted, but only when the row is on screen.
    const QRect band(0, RowTop(row) - ScrollPos(), width(), RowHeight(row));
    if (band.intersects(rect()))
        update(band);
}

// --- measuring and rows -------------------------------------------------------

int CGXBodyWnd::TextWidth(const GXCell* cell) const
{
    // The column's text width, narrowed to the area beside the attachment icon when the mode draws
    // one and the cell has attachments, is never below kMinTextWidth.
    int width = m_grid->GetColumnTextWidth(cell->GetColumn());
    const int inset = AttachmentInset(m_grid->GetMode());
    if (inset >= 0 && cell->HasAttachments()) {
        const CGXSmartListCtrl::GXColumn* column = m_grid->GetColumn(cell->GetColumn());
        // The column is placed at the origin because only the text area's width is used.
        const QRect columnRect(0, 0, column ? std::max(0, column->width) : 0, m_grid->GetRowHeight());
        width = std::min(width, TextArea(columnRect, m_grid->GetTextMargin(), inset).width());
    }
    return std::max(kMinTextWidth, width);
}

void CGXBodyWnd::MeasureCell(GXCell* cell)
{
    const int width = TextWidth(cell);
    // A cell whose width and source are both unchanged keeps its measurement. The measured counter
    // grows only on real work, which MeasureAll checks.
    if (cell->m_measuredWidth == width && cell->m_measuredSource == cell->m_source)
        return;
    ++m_grid->GetCounters().measured;
    cell->m_measuredWidth = width;
    cell->m_measuredSource = cell->m_source;
    const int rowHeight = m_grid->GetRowHeight();
    // Fixed height: no wrapping, every cell is one row high, and the text is only cut to length.
    if (m_grid->IsFixedRowHeight()) {
        cell->m_text = ShownText(cell->m_source.left(kFixedTextLength));
        cell->m_height = rowHeight;
        return;
    }

    const QFont& font = m_grid->GetFont();
    const bool wrap = m_grid->GetStyleFlag(CGXSmartListCtrl::WrapText);
    // Only what can show is measured: a long text costs what a short one does.
    QString source = ShownText(cell->m_source);
    // Tabs become four blanks before wrapping, so the measured lines are the ones drawn.
    source.replace(u'\t', QStringLiteral("    "));
    // Empty pieces are dropped, but a piece holding only a CR becomes an empty line below. So
    // "\r\n\r\n" gives two blank lines, while "\n\n" gives none.
    const QStringList pieces = source.split(u'\n', Qt::SkipEmptyParts);
    // Once there is any text, the grid's line height is raised to at least the font's height.
    if (!pieces.isEmpty())
        m_grid->GrowLineHeight(QFontMetrics(font).height());

    QStringList lines;
    for (QString piece : pieces) {
        // A CR closes its line; it is not measured.
        piece.remove(u'\r');
        if (piece.isEmpty()) {
            lines.append(QString());
            continue;
        }
        // Without wrapping, only whether a second line exists matters, so only the first line is
        // wrapped.
        const QList<qsizetype> starts = WrapStarts(piece, font, width, !wrap);
        if (!wrap && starts.size() > 1) {
            // One line: what does not fit is cut with an ellipsis when drawn,
            // so a little more than fits stays for the cut to show.
            constexpr qsizetype kPastTheCut = 64;
            // The first piece that overflows ends the text: its first line plus 64 characters is
            // kept and later pieces are dropped. Pieces that fit each stay one line.
            lines.append(piece.left(starts.at(1) + kPastTheCut));
            break;
        }
        WrapResult wrapped;
        wrapped.starts = starts;
        lines += WrappedLines(piece, wrapped);
    }
    // Lines are joined with CR LF; painting splits them on LF and drops the CR.
    cell->m_text = lines.join(QStringLiteral("\r\n"));
    // Example: a line height of 14, gap 2, three lines and margin 3 give 51, raised to the row
    // height if that is larger.
    const int height = (m_grid->GetLineHeight() + m_grid->GetLineGap()) * int(lines.size()) +
                       m_grid->GetTextMargin();
    cell->m_height = std::max(height, rowHeight);
}

void CGXBodyWnd::MeasureAll()
{
    // The counter shows whether any cell was measured again; rows are rebuilt only then.
    const int before = m_grid->GetCounters().measured;
    for (const auto& cell : m_cells)
        MeasureCell(cell.get());
    if (m_grid->GetCounters().measured != before)
        RecollectFrom(0);
}

void CGXBodyWnd::RecollectFrom(int from)
{
    // Rows before from are left as they are. Later rows are emptied and refilled from m_cells, and
    // the row count follows the highest cell row, so empty trailing rows go away.
    from = std::max(0, from);
    int count = 0;
    for (const auto& cell : m_cells)
        count = std::max(count, cell->GetRow() + 1);
    m_rows.resize(size_t(count));
    for (int r = from; r < count; ++r) {
        m_rows[size_t(r)].cells.clear();
        m_rows[size_t(r)].height = 0;
    }
    for (const auto& cell : m_cells) {
        if (cell->GetRow() < from)
            continue;
        GXRow& row = m_rows[size_t(cell->GetRow())];
        row.cells.push_back(cell.get());
        row.height = std::max(row.height, cell->GetHeight());
    }
    // A from past the last row only resizes m_tops.
    RecomputeTopsFrom(std::min(from, count));
}

void CGXBodyWnd::RecomputeTopsFrom(int from)
{
    const int count = RowCount();
    // Tops up to from are kept; each later top is the previous top plus that row's height.
    m_tops.resize(size_t(count) + 1);
    from = std::clamp(from, 0, count);
    for (int r = from; r < count; ++r)
        m_tops[size_t(r) + 1] = m_tops[size_t(r)] + m_rows[size_t(r)].height;
}

void CGXBodyWnd::RowHeightChanged(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    GXRow& target = m_rows[size_t(row)];
    int height = 0;
    for (GXCell* cell : target.cells)
        height = std::max(height, cell->GetHeight());
    // When the height is unchanged, only this row is redrawn. Otherwise every later top moves, so
    // the scroll range and the whole body are updated.
    if (height == target.height) {
        RepaintRow(row);
        return;
    }
    target.height = height;
    RecomputeTopsFrom(row);
    m_grid->UpdateScrollRange();
    update();
}

// --- painting ---------------------------------------------------------------

bool CGXBodyWnd::FetchAttachments(int firstRow, int lastRow)
{
    // Only modes that draw the icon ask for counts.
    if (AttachmentInset(m_grid->GetMode()) < 0)
        return false;
    IDocServices* doc = IDocServices::Current();
    if (!doc)
        return false;
    std::vector<GXCell*> asked;
    std::vector<const CBaseData*> records;
    // Only cells in the given rows not asked before, with a kPlog record, are collected, and all
    // of them are asked in one call.
    for (int r = firstRow; r <= lastRow; ++r)
        for (GXCell* cell : m_rows[size_t(r)].cells)
            if (!cell->m_attachmentKnown && cell->GetItem() && cell->GetItem()->GetDataType() == kPlog) {
                asked.push_back(cell);
                records.push_back(cell->GetItem());
            }
    if (asked.empty())
        return false;
    std::vector<int> counts;
    // Counts match records by index, and a missing entry counts as no attachments.
    doc->GetAttachmentCounts(records, counts);
    ++m_grid->GetCounters().attachmentCalls;
    int changedFrom = -1;
    for (size_t i = 0; i < asked.size(); ++i) {
        GXCell* cell = asked[i];
        cell->m_attachmentKnown = true;
        cell->m_hasAttachments = i < counts.size() && counts[i] > 0;
        // The icon narrows the text: wrap again to what is left beside it.
        const int height = cell->m_height;
        MeasureCell(cell);
        if (cell->m_height != height && (changedFrom < 0 || cell->GetRow() < changedFrom))
            changedFrom = cell->GetRow();
    }
    // True only when row heights changed, so the caller knows the visible rows may differ.
    if (changedFrom < 0)
        return false;
    RecollectFrom(changedFrom);
    m_grid->UpdateScrollRange();
    return true;
}

void CGXBodyWnd::paintEvent(QPaintEvent* event)
{
    CGXSmartListCtrl::Counters& counters = m_grid->GetCounters();
    ++counters.paints;
    int painted = 0;

    QPainter painter(this);
    painter.setFont(m_grid->GetFont());
    const QRect area = event->rect();
    const QRegion region = event->region();
    // The whole dirty area is filled first, as opaque painting needs.
    painter.fillRect(area, m_grid->BackColor());

    const int scroll = ScrollPos();
    int total = TotalHeight();
    const int w = width();
    const int h = height();
    const int rowHeight = m_grid->GetRowHeight();
    const QColor lineColor = m_grid->GridLineColor();

    // The first row is found at the area's top in content coordinates, never above 0.
    const int first = RowAtContentY(std::max(0, area.top() + scroll));
    if (first >= 0) {
        auto lastRow = [&] {
            // The area's bottom is clamped to the last content pixel; past the rows, the last row
            // is used.
            const int last = RowAtContentY(std::min(area.bottom() + scroll, total - 1));
            return last < 0 ? RowCount() - 1 : last;
        };
        int last = lastRow();
        // Attachments are fetched during painting, only for the rows about to be drawn.
        if (FetchAttachments(first, last)) {
            // Rows grew: fewer of them fit.
            total = TotalHeight();
            last = lastRow();
        }
        for (int r = first; r <= last; ++r) {
            const QRect band(0, RowTop(r) - scroll, w, RowHeight(r));
            // Rows of height 0 and rows outside the dirty region, which can be finer than its
            // bounding rectangle, are skipped.
            if (band.isEmpty() || !region.intersects(band))
                continue;
            painter.save();
            // Clipping to the band keeps a cell's text out of its neighbours.
            painter.setClipRect(band);
            const QRect rowRect = RowRect(r);
            for (GXCell* cell : m_rows[size_t(r)].cells)
                PaintCell(painter, cell, rowRect);
            painter.restore();
            ++painted;
            // The grid line above the row (the body's top strip stays blank).
            if (r > 0) {
                painter.setPen(lineColor);
                painter.drawLine(0, band.top(), w - 1, band.top());
            }
        }
        // A row cut by the body's top keeps a blank strip there.
        if (scroll > RowTop(first) + 1 && area.top() < 2)
            painter.fillRect(QRect(0, 0, w, 2), m_grid->BackColor());
    }

    // Below the rows: empty rows drawn as lines every row height.
    const int end = total - scroll;
    painter.setPen(lineColor);
    if (end < h && rowHeight > 0 && m_grid->GetColumnCount() > 0) {
        for (int y = std::max(end, 0); y < h; y += rowHeight)
            if (y > 0 || total > 0)
                painter.drawLine(0, y, w - 1, y);
    }
    // Column lines: over everything with one cell per column, else over the
    // rows too (the lines cross whole-row cells as on the empty area).
    for (int c = 1; c < m_grid->GetColumnCount(); ++c) {
        const CGXSmartListCtrl::GXColumn* column = m_grid->GetColumn(c);
        const CGXSmartListCtrl::GXColumn* before = m_grid->GetColumn(c - 1);
        // No line where the column is negative in width or follows a column of width 0 or less,
        // and none past the body's right edge.
        if (column->width < 0 || before->width <= 0)
            continue;
        const int x = m_grid->GetColumnLeft(c);
        if (x >= w)
            continue;
        painter.drawLine(x, 1, x, h - 1);
    }

    // Drag state 3 is a running rubber band, drawn as a dotted outline just inside m_band.
    if (m_dragState == 3 && !m_band.isEmpty()) {
        QPen pen(m_grid->TextColor());
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_band.adjusted(0, 0, -1, -1));
    }
    // paintedRows counts only the rows drawn by this paint.
    counters.paintedRows = painted;
}

void CGXBodyWnd::PaintCell(QPainter& painter, const GXCell* cell, const QRect& rowRect)
{
    const int mode = m_grid->GetMode();
    const bool perColumn = m_grid->GetStyleFlag(CGXSmartListCtrl::CellPerColumn);
    const bool selected = cell->IsSelected();
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    auto columnRect = [&](int index) {
        const CGXSmartListCtrl::GXColumn* column = m_grid->GetColumn(index);
        return QRect(m_grid->GetColumnLeft(index), rowRect.y(), column ? std::max(0, column->width) : 0,
                     rowRect.height());
    };

    if (selected) {
        // Per column, the fill covers the cell's column inset 2 pixels on the left and 1
        // elsewhere; otherwise it covers the whole row inset 1.
        const QRect fill = perColumn ? columnRect(cell->GetColumn()).adjusted(2, 1, -1, -1)
                                     : rowRect.adjusted(1, 1, -1, -1);
        painter.fillRect(fill, m_grid->SelectionColor());
    }
    painter.setPen(selected ? m_grid->SelectedTextColor() : m_grid->TextColor());

    const int rowHeight = m_grid->GetRowHeight();
    const int margin = m_grid->GetTextMargin();
    // RowRect is one pixel shorter than the row, so this holds only for a row of the base height,
    // which draws its text as one line.
    const bool oneLine = rowRect.height() + 1 == rowHeight;
    auto drawText = [&](const QString& text, const QRect& column, int iconInset = -1) {
        if (text.isEmpty())
            return;
        // The icon narrows the area only when the cell has attachments, as in TextWidth.
        QRect r = TextArea(column, margin, cell->HasAttachments() ? iconInset : -1);
        // Never wider than measured: a whole-row cell's text stays clear of
        // the scroll bar.
        r.setWidth(std::min(r.width(), TextWidth(cell)));
        if (r.width() <= 0)
            return;
        // A line that does not fit ends in an ellipsis, never in half a glyph.
        const QFontMetrics metrics = painter.fontMetrics();
        if (oneLine) {
            QString line = text;
            // Line breaks become blanks, and the line is drawn 2 pixels down.
            line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            line.replace(u'\n', u' ');
            painter.drawText(r.translated(0, 2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             metrics.elidedText(line, Qt::ElideRight, r.width()));
            return;
        }
        const int lineHeight = m_grid->GetLineHeight();
        const int step = lineHeight + m_grid->GetLineGap();
        int y = r.top();
        // clipBoundingRect is empty when no clip is set, and then every line is drawn. Otherwise
        // drawing stops below the clip, and lines ending above it are skipped.
        const QRect clip = painter.clipBoundingRect().toRect();
        for (QString line : text.split(u'\n')) {
            if (y > clip.bottom() && !clip.isEmpty())
                break;
            line.remove(u'\r');
            if (y + lineHeight >= clip.top() || clip.isEmpty())
                painter.drawText(QRect(r.left(), y, r.width(), lineHeight),
                                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                                 metrics.elidedText(line, Qt::ElideRight, r.width()));
            // The step includes the line gap, as in measuring.
            y += step;
        }
    };
    auto drawAttachment = [&](const QRect& column, int inset) {
        if (!cell->HasAttachments())
            return;
        const QRect r = column.adjusted(inset, inset, -inset, -inset);
        const int x = AttachmentIconLeft(column, inset);
        // The icon is cut to the inset row height when that is shorter.
        const int height = std::min(kAttachIconSize, r.height());
        if (height > 0)
            atlas.DrawCell(painter, QPoint(x, r.y()), QRect(kAttachIconX, kAttachIconY, kAttachIconSize, height));
    };

    const CBaseData* record = cell->GetItem();
    switch (mode) {
    case 1: {
        // Only kTask records get icons. Status picks its atlas cell by Status times 16 and
        // priority by Priority times 17, each centred in column 0 or 1, and selected rows use the
        // other atlas row. The text always goes in column 2.
        if (record && record->GetDataType() == kTask) {
            const auto* task = static_cast<const CPrimaryTask*>(record);
            const QRect c0 = columnRect(0);
            const QRect c1 = columnRect(1);
            const QRect status(int(task->Status) * kStatusIconSize, selected ? kStatusIconSelectedY : kStatusIconY,
                               kStatusIconSize, kStatusIconSize);
            atlas.DrawCell(painter,
                           QPoint(c0.x() + (c0.width() - kStatusIconSize) / 2,
                                  c0.y() + (c0.height() - kStatusIconSize) / 2),
                           status);
            const QRect priority(int(task->Priority) * kPriorityIconWidth,
                                 selected ? kPriorityIconSelectedY : kPriorityIconY, kPriorityIconWidth,
                                 kPriorityIconHeight);
            atlas.DrawCell(painter,
                           QPoint(c1.x() + (c1.width() - kPriorityIconWidth) / 2,
                                  c1.y() + (c1.height() - kPriorityIconHeight) / 2),
                           priority);
        }
        drawText(cell->GetText(), columnRect(2));
        break;
    }
    case 2:
    case 3: {
        const QRect c = columnRect(cell->GetColumn());
        drawText(cell->GetText(), c, 4);
        drawAttachment(c, 4);
        break;
    }
    case 4:
    case 5: {
        const QRect c0 = columnRect(0);
        const QRect c1 = columnRect(1);
        // Modes 4 and 5 draw the second text uncut in column 0, and the main text with an icon
        // inset of 1 in column 1.
        if (!cell->GetSecondText().isEmpty()) {
            const QRect r = c0.adjusted(margin, margin, -margin, -margin);
            painter.drawText(r.translated(0, oneLine ? 2 : 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                             cell->GetSecondText());
        }
        drawText(cell->GetText(), c1, 1);
        drawAttachment(c1, 1);
        break;
    }
    default:
        // Any other mode draws only the text, in the cell's own column.
        drawText(cell->GetText(), columnRect(cell->GetColumn()));
        break;
    }
}

// --- selection --------------------------------------------------------------

void CGXBodyWnd::ScrollCellIntoView(GXCell* cell)
{
    if (!Contains(cell))
        return;
    const int top = RowTop(cell->GetRow());
    const int bottom = top + cell->GetHeight();
    const int visible = m_grid->GetBodyHeight();
    int position = ScrollPos();
    // Example: top 100, height 40, a visible height of 80 and position 50 give bottom 140 and
    // position 60. A cell taller than the view is then clamped back so its top shows, and a cell
    // above the view also scrolls to its top.
    if (position <= top && position + visible < bottom)
        position = bottom - visible;
    if (position > top)
        position = top;
    if (position != ScrollPos())
        m_grid->ScrollToPosition(position);
}

void CGXBodyWnd::ClickSelect(GXCell* cell, bool toggle, Qt::KeyboardModifiers modifiers)
{
    if (!Contains(cell))
        return;
    m_grid->setFocus(Qt::MouseFocusReason);
    // Ctrl moves the anchor; it toggles the cell only when toggle is set, which presses never do
    // and releases always do.
    if (modifiers & Qt::ControlModifier) {
        m_anchor = cell;
        if (toggle)
            cell->SetSelected(!cell->IsSelected());
        return;
    }
    // Shift with a held anchor selects the rows and columns between anchor and cell, clearing
    // everything outside, and keeps the anchor.
    if ((modifiers & Qt::ShiftModifier) && Contains(m_anchor)) {
        const int r0 = std::min(m_anchor->GetRow(), cell->GetRow());
        const int r1 = std::max(m_anchor->GetRow(), cell->GetRow());
        const int c0 = std::min(m_anchor->GetColumn(), cell->GetColumn());
        const int c1 = std::max(m_anchor->GetColumn(), cell->GetColumn());
        for (const auto& other : m_cells) {
            const bool inside = other->GetRow() >= r0 && other->GetRow() <= r1 && other->GetColumn() >= c0 &&
                                other->GetColumn() <= c1;
            if (!inside)
                other->SetSelected(false);
        }
        for (const auto& other : m_cells) {
            const bool inside = other->GetRow() >= r0 && other->GetRow() <= r1 && other->GetColumn() >= c0 &&
                                other->GetColumn() <= c1;
            if (inside)
                other->SetSelected(true);
        }
        return;
    }
    // A plain click selects only this cell and makes it the anchor.
    m_anchor = cell;
    for (const auto& other : m_cells)
        if (other.get() != cell)
            other->SetSelected(false);
    cell->SetSelected(true);
}

void CGXBodyWnd::SelectAll(bool selected)
{
    for (const auto& cell : m_cells)
        cell->SetSelected(selected);
    // Only clearing notifies the grid.
    if (!selected)
        m_grid->Notify(UM_GX_SELECTCLEARED, 0, 0);
}

void CGXBodyWnd::SelectRect(const QRect& band)
{
    // Cells whose rectangle meets the band are selected and all others cleared.
    for (const auto& cell : m_cells)
        cell->SetSelected(CellRect(cell.get()).intersects(band), true);
}

void CGXBodyWnd::MoveByKey(int key)
{
    const bool perColumn = m_grid->GetStyleFlag(CGXSmartListCtrl::CellPerColumn);
    // Whole-row cells have no columns to move across, so Left and Right act as Up and Down.
    if (!perColumn) {
        if (key == Qt::Key_Left)
            key = Qt::Key_Up;
        else if (key == Qt::Key_Right)
            key = Qt::Key_Down;
    }
    if (m_cells.empty()) {
        // With no cells, the grid is told of an edge: wParam 1 for forward moves, lParam 1 for
        // backward ones.
        const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
        m_grid->Notify(UM_GX_EDGE, forward ? 1 : 0, forward ? 0 : 1);
        return;
    }

    // The selected cell the move starts from.
    GXCell* reference = nullptr;
    for (const auto& owned : m_cells) {
        GXCell* cell = owned.get();
        if (!cell->IsSelected())
            continue;
        // The reference is the selected cell furthest in the direction of the move; ties keep the
        // first in m_cells.
        if (!reference) {
            reference = cell;
            continue;
        }
        switch (key) {
        case Qt::Key_Left:
            if (cell->GetColumn() < reference->GetColumn())
                reference = cell;
            break;
        case Qt::Key_Right:
            if (cell->GetColumn() > reference->GetColumn())
                reference = cell;
            break;
        case Qt::Key_Up:
            if (cell->GetRow() < reference->GetRow())
                reference = cell;
            break;
        default:
            if (cell->GetRow() > reference->GetRow())
                reference = cell;
            break;
        }
    }
    for (const auto& cell : m_cells)
        cell->SetSelected(false);

    GXCell* chosen = nullptr;
    if (IsLeft(key) || IsRight(key)) {
        int column = reference ? reference->GetColumn() : (IsLeft(key) ? 0 : -1);
        const int row = reference ? reference->GetRow() : 0;
        // Right from the last column wraps: column -1 lets every column compete, and the leftmost
        // wins.
        if (IsRight(key) && column >= m_grid->GetLastColumn())
            column = -1;
        for (const auto& owned : m_cells) {
            GXCell* cell = owned.get();
            const int c = cell->GetColumn();
            // Left skips columns at or right of the reference; from column 0, or with no
            // reference, none is skipped, so the rightmost column wins. Right skips columns at or
            // left of it.
            if (IsLeft(key) ? (column >= 1 && c >= column) : c <= column)
                continue;
            if (!chosen) {
                chosen = cell;
                continue;
            }
            const int best = chosen->GetColumn();
            const bool better = IsLeft(key) ? c > best : c < best;
            // Among cells of the best column, the one nearest the reference row wins. Example:
            // from column 2 row 5, Left takes the column 1 cell closest to row 5.
            const bool tie = c == best && std::abs(cell->GetRow() - row) < std::abs(chosen->GetRow() - row);
            if (better || tie)
                chosen = cell;
        }
    } else {
        const int rows = RowCount();
        const int column = reference ? reference->GetColumn() : -1;
        int row = reference ? reference->GetRow() : (IsUp(key) ? rows : -1);
        const int start = reference ? reference->GetRow() : -1;
        // At the top or bottom edge, a nonzero Notify result means the grid handled the move and
        // nothing stays selected. Otherwise the search wraps to the other end.
        if (IsUp(key) && row < 1) {
            if (m_grid->Notify(UM_GX_EDGE, 0, 1))
                return;
            row = rows;
        } else if (!IsUp(key) && row >= rows - 1) {
            if (m_grid->Notify(UM_GX_EDGE, 1, 0))
                return;
            row = -1;
        }
        const int step = IsUp(key) ? -1 : 1;
        for (int i = 0; i < rows; ++i) {
            // Example: 5 rows, row 4, moving down gives 0. At most one full turn is searched,
            // stopping at the start row.
            row = ((row + step) % rows + rows) % rows;
            if (GXCell* cell = FindCell(row, column)) {
                chosen = cell;
                break;
            }
            if (row == start)
                break;
        }
    }
    // When no cell is found, nothing stays selected.
    if (chosen) {
        m_anchor = chosen;
        chosen->SetSelected(true);
    }
}

// --- mouse --------------------------------------------------------------------

void CGXBodyWnd::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    m_grid->setFocus(Qt::MouseFocusReason);
    // The current column follows every press, whatever the button.
    m_grid->SetCurrentColumn(m_grid->GetColumnAtX(pos.x()));
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    GXCell* cell = GetCellAt(pos);
    if (cell) {
        // A press selects an unselected cell at once without toggling; an already selected cell
        // waits for the release, so pressing it keeps the selection as it is.
        if (!cell->IsSelected())
            ClickSelect(cell, false, event->modifiers());
        return;
    }
    // Without the mouse overlay the empty body takes no clicks: no rubber
    // band, no clearing.
    if (!m_grid->GetStyleFlag(CGXSmartListCtrl::MouseOverlay))
        return;
    // State 1 is a press on empty body; the first move with a button held makes it 3.
    m_dragState = 1;
    m_start = pos;
    m_band = QRect();
}

void CGXBodyWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButtons buttons = event->buttons();
    if (m_dragState == 1 || m_dragState == 3) {
        // The band follows only while exactly one of the left and right buttons is held.
        if (buttons == Qt::LeftButton || buttons == Qt::RightButton) {
            m_dragState = 3;
            const QRect old = m_band;
            m_band = QRect(m_start, pos).normalized();
            SelectRect(m_band);
            // Old and new bands are repainted one pixel wider to cover the outline.
            update(old.adjusted(-1, -1, 1, 1));
            update(m_band.adjusted(-1, -1, 1, 1));
        }
        return;
    }
    m_grid->SetCurrentColumn(m_grid->GetColumnAtX(pos.x()));
    GXCell* cell = GetCellAt(pos);
    m_hover = cell;
    if (!cell)
        return;
    // Each move with the left button over a cell sends a drag start with its row and column.
    if (buttons == Qt::LeftButton && m_grid->GetStyleFlag(CGXSmartListCtrl::DragDrop))
        m_grid->Notify(UM_DRAG_START, WPARAM(cell->GetRow()), LPARAM(cell->GetColumn()));
    UpdateTip(cell, cell->GetRow());
}

void CGXBodyWnd::ReleaseAfterBand(QMouseEvent* event)
{
    const bool dragged = m_dragState == 3;
    m_dragState = 0;
    // After a band, only the outline is cleared; a click on empty body without dragging clears the
    // selection.
    if (dragged) {
        update(m_band.adjusted(-1, -1, 1, 1));
        m_band = QRect();
        update();
    } else {
        SelectAll(false);
    }
    if (event->button() == Qt::RightButton) {
        QPoint screen = event->globalPosition().toPoint();
        m_grid->Notify(UM_GX_RCLICK, WPARAM(&screen), 0);
    }
}

void CGXBodyWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragState != 0) {
        ReleaseAfterBand(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int column = m_grid->GetColumnAtX(pos.x());
    m_grid->SetCurrentColumn(column);
    GXCell* cell = GetCellAt(pos);
    if (!cell)
        return;
    if (event->button() == Qt::LeftButton) {
        const int row = cell->GetRow();
        ClickSelect(cell, true, event->modifiers());
        // In mode 1 a left click also opens the task popup for the cell.
        if (m_grid->GetMode() == 1 && row >= 0)
            m_grid->OpenTaskPopup(cell, row, column);
    } else if (event->button() == Qt::RightButton) {
        QPoint screen = event->globalPosition().toPoint();
        m_grid->Notify(UM_GX_RCLICK, WPARAM(&screen), 0);
    }
}

void CGXBodyWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const int column = m_grid->GetColumnAtX(pos.x());
    m_grid->SetCurrentColumn(column);
    if (event->button() != Qt::LeftButton)
        return;
    GXCell* cell = GetCellAt(pos);
    // A double click on empty body counts only with the mouse overlay; wParam tells whether it hit
    // a cell.
    if (!cell && !m_grid->GetStyleFlag(CGXSmartListCtrl::MouseOverlay))
        return;
    // What a double click opens (a record's dialog) is not covered by the tip.
    HideTip();
    m_grid->Notify(UM_GX_DBLCLK, cell ? 1 : 0, LPARAM(column));
}

// --- tips -----------------------------------------------------------------------

void CGXBodyWnd::UpdateTip(GXCell* cell, int row)
{
    // Tips need both the CellTips and MouseOverlay flags and a cell with a record.
    if (!m_grid->GetStyleFlag(CGXSmartListCtrl::CellTips) ||
        !m_grid->GetStyleFlag(CGXSmartListCtrl::MouseOverlay) || !cell || !cell->GetItem())
        return;
    if (m_grid->IsTaskPopupOpen())
        return;
    if (row < 0 || row > kLastTippedRow || cell->GetHeight() < 0)
        return;
    if (!m_tip)
        m_tip = std::make_unique<CQDToolTipCtrl>();
    // A tip already shown for this row or cell is left alone, so moving inside a cell does not
    // show it again.
    if (m_tip->IsShown() && (row == m_tipRow || cell == m_tipCell))
        return;
    const QRect r = CellRect(cell);
    QRect screen(mapToGlobal(r.topLeft()), r.size());
    // The hot rectangle is in screen coordinates and one pixel taller, reaching the grid line
    // below.
    screen.setHeight(screen.height() + 1);
    m_tip->SetHotRect(screen);
    m_tip->SetItem(cell, cell->GetItem());
    m_tip->ShowTip();
    m_tipRow = row;
    m_tipCell = cell;
}

void CGXBodyWnd::HideTip(const GXCell* cell)
{
    if (!m_tip)
        return;
    // With a cell, the tip is hidden only if it shows that cell; without one, it is hidden
    // whatever it shows.
    if (cell) {
        m_tip->HideIfItem(cell);
        if (cell == m_tipCell) {
            m_tipCell = nullptr;
            m_tipRow = -1;
        }
        return;
    }
    m_tip->Hide();
    m_tipCell = nullptr;
    m_tipRow = -1;
}

// --- drops ----------------------------------------------------------------------

void CGXBodyWnd::dragEnterEvent(QDragEnterEvent* event)
{
    IDropTargetShare::DragEnter(event);
}

void CGXBodyWnd::dragMoveEvent(QDragMoveEvent* event)
{
    IDropTargetShare::DragMove(event);
}

void CGXBodyWnd::dropEvent(QDropEvent* event)
{
    // The drop passes the column under the drop point along with the grid's owner.
    const int column = m_grid->GetColumnAtX(event->position().toPoint().x());
    IDropTargetShare::Drop(event, m_grid->GetOwner(), column);
}
