/*
 * Shows one weekly plan as a one-column sheet of fixed-height rows on a scroll area, with a header
 * strip painted in the top viewport margin. SetWeeklyVellicor and Rebuild turn the plan into
 * m_rows through BuildSheetRows, and paintEvent walks those rows from the scroll bar's value,
 * which counts rows rather than pixels. DrawRow chooses the fill and skin label from each row's
 * kind. The mouse handlers keep the clicked, selected and pressed rows; they post a drag start or
 * send a double click to the parent widget, and the context menu routes its commands there too.
 * Tooltips come from the plan's summary through viewportEvent.
 */
#include "views/planning/WeeklyVellicorListCtrl.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include "data/WeeklyVellicor.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "ui/DocServices.h"
#include "ui/DragDrop.h"
#include "ui/MenuTable.h"
#include "ui/QDToolTipCtrl.h"

using namespace weeklyplan;

namespace {

// The label cells of the skin: rows 0-3, the role band, a role, the goal band.
const QRect kLabels[7] = {QRect(939, 40, 43, 19), QRect(939, 20, 73, 19), QRect(939, 0, 43, 19),
                          QRect(983, 0, 43, 19),  QRect(983, 40, 72, 19), QRect(1014, 20, 35, 19),
                          QRect(1027, 0, 35, 19)};
const QColor kSelected(0xF9, 0xE6, 0xA3);   // 0xA3E6F9 as BGR
const QColor kText(0x7D, 0x6B, 0x55);       // 0x556B7D
const QColor kRoleBand(0x41, 0x49, 0x80);   // 0x804941
const QColor kGoalBand(0xE1, 0xD9, 0xD1);   // 0xD1D9E1

// The header strip above the rows: one column as wide as the sheet. It is a
// child of its own in the margin above the viewport, since a scroll area
// paints only its viewport.
class SheetHeader : public QWidget
{
public:
    // The header keeps a pointer to the sheet and reads its text on every paint; the sheet's
    // resizeEvent sets its geometry.
    explicit SheetHeader(CWeeklyVellicorListCtrl* sheet) : QWidget(sheet), m_sheet(sheet) {}

protected:
    // Fills the strip with the button colour, draws a one-pixel rule along its bottom in the mid
    // colour, and centres the sheet's header text in the application font.
    void paintEvent(QPaintEvent*) override
    {
        QPainter header(this);
        const QRect strip = rect();
        header.fillRect(strip, palette().button());
        header.setPen(palette().mid().color());
        header.drawLine(strip.bottomLeft(), strip.bottomRight());
        header.setPen(palette().buttonText().color());
        header.setFont(theAppFont());
        header.drawText(strip, Qt::AlignCenter, m_sheet->HeaderText());
    }

private:
    // Not owned; the header is the sheet's child, so it never outlives it.
    CWeeklyVellicorListCtrl* m_sheet;
};

} // namespace

// The top viewport margin of kHeaderHeight pixels is where m_header sits. The horizontal bar is
// off because the single column always spans the viewport. Drops are accepted on the viewport as
// well as the widget, since the viewport is what receives drag events.
CWeeklyVellicorListCtrl::CWeeklyVellicorListCtrl(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setViewportMargins(0, kHeaderHeight, 0, 0);
    m_header = new SheetHeader(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
}

// m_tip is created lazily in viewportEvent and stays null if no tip was ever shown; deleting null
// does nothing.
CWeeklyVellicorListCtrl::~CWeeklyVellicorListCtrl()
{
    delete m_tip;
}

// Reparents only when the parent differs. The object name is the id in decimal, for example id
// 1234 gives "1234". Rebuild(TRUE) drops any plan, so the sheet first shows the rows built for no
// plan. Always returns TRUE.
BOOL CWeeklyVellicorListCtrl::Create(const QRect& rect, QWidget* parent, UINT id)
{
    if (parent && parentWidget() != parent)
        setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    Rebuild(TRUE);
    show();
    return TRUE;
}

// A null plan leaves the current plan shown. Empty(TRUE) clears the old rows first, and
// Rebuild(FALSE) keeps the plan that was just set.
void CWeeklyVellicorListCtrl::SetWeeklyVellicor(CWeeklyVellicor* plan)
{
    if (!plan)
        return;
    Empty(TRUE);
    m_plan = plan;
    Rebuild(FALSE);
}

// Resets the selection to -1 and hides the tip, but leaves m_clickedRow and m_pressRow as they
// are. With no rows the scroll range becomes 0..0.
void CWeeklyVellicorListCtrl::Empty(BOOL forget)
{
    if (forget)
        m_plan = nullptr;
    m_rows.clear();
    m_selectedRow = -1;
    if (m_tip)
        m_tip->Hide();
    UpdateScrollBar();
    viewport()->update();
}

// With forget, m_plan is null by the time BuildSheetRows runs, so the rows are those built for no
// plan.
void CWeeklyVellicorListCtrl::Rebuild(BOOL forget)
{
    Empty(forget);
    m_rows = BuildSheetRows(m_plan);
    UpdateScrollBar();
    viewport()->update();
}

// Out-of-range rows, including -1, give -1.
int CWeeklyVellicorListCtrl::RowKind(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].kind : -1;
}

// Out-of-range rows give an empty string, which DragOutOfSheet treats as nothing to drag.
QString CWeeklyVellicorListCtrl::RowText(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].text : QString();
}

// The sheet has only one column, so the column is always 0. Either pointer may be null.
void CWeeklyVellicorListCtrl::GetClickedCell(int* row, int* column) const
{
    if (row)
        *row = m_clickedRow;
    if (column)
        *column = 0;
}

// Converts a viewport y to a row by adding the scroll offset in pixels and dividing by the row
// height. For example, y = 60 with scroll value 3 gives (60 + 75) / 25 = 5. Negative y is rejected
// first because integer division truncates toward zero: y = -10 at value 0 would otherwise give
// row 0. A row past the last one gives -1.
int CWeeklyVellicorListCtrl::RowAt(const QPoint& point) const
{
    if (point.y() < 0)
        return -1;
    const int row = (point.y() + verticalScrollBar()->value() * kRowHeight) / kRowHeight;
    return row < m_rows.size() ? row : -1;
}

// This is the inverse of RowAt: row 5 at scroll value 3 gets a top of 50. Rows scrolled above the
// view get a negative top.
QRect CWeeklyVellicorListCtrl::RowRect(int row) const
{
    return QRect(0, (row - verticalScrollBar()->value()) * kRowHeight, viewport()->width(), kRowHeight);
}

// The header strip paints this text each time it is drawn.
QString CWeeklyVellicorListCtrl::HeaderText() const
{
    return StringTableText(IDS_10405);
}

// visible is the number of whole rows that fit, and never less than 1, so a very short viewport
// still pages one row at a time. The maximum lets the last row end at the bottom. For example, a
// 300-pixel viewport holds 12 rows, so 20 rows give the range 0..8.
void CWeeklyVellicorListCtrl::UpdateScrollBar()
{
    const int visible = qMax(1, viewport()->height() / kRowHeight);
    verticalScrollBar()->setRange(0, qMax(0, int(m_rows.size()) - visible));
    verticalScrollBar()->setPageStep(visible);
}

// The header spans the whole widget width at the top, inside the margin. The scroll range depends
// on the viewport height, so it is recomputed here.
void CWeeklyVellicorListCtrl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_header->setGeometry(0, 0, width(), kHeaderHeight);
    UpdateScrollBar();
}

// The pixel deltas are ignored because every row position is derived from the scroll value, so a
// full repaint is enough.
void CWeeklyVellicorListCtrl::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Painting starts at the first visible row and stops at the first row whose top lies below the
// viewport. Each grid line is drawn after its row so the row's fill cannot cover it.
void CWeeklyVellicorListCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setFont(theAppFont());
    const int first = verticalScrollBar()->value();
    for (int row = first; row < m_rows.size(); ++row) {
        const QRect rect = RowRect(row);
        if (rect.top() > viewport()->height())
            break;
        DrawRow(painter, row, rect);
        // Grid lines between rows.
        painter.setPen(QColor(0xE0, 0xE0, 0xE0));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
}

// Each band row fills the whole row, draws its label and returns. Kinds up to RowSpiritual are
// used directly as indexes into kLabels, so they must stay the lowest kind values to match the
// first four cells.
void CWeeklyVellicorListCtrl::DrawRow(QPainter& painter, int row, const QRect& rect)
{
    const CSkinAtlas& skin = GetImageBitmap(FALSE);
    const int kind = m_rows[row].kind;
    const bool selected = row == m_selectedRow;
    const bool focused = selected && hasFocus();
    // Draws a skin cell at x, centred vertically in the row.
    auto label = [&](int index, int x) {
        const QRect& cell = kLabels[index];
        skin.DrawCell(painter, QPoint(x, rect.top() + (rect.height() - cell.height()) / 2), cell);
    };
    // The role band's label is centred in both directions.
    if (kind == RowRoleBand) {
        painter.fillRect(rect, kRoleBand);
        const QRect& cell = kLabels[4];
        skin.DrawCell(painter, QPoint(rect.left() + (rect.width() - cell.width()) / 2,
                                      rect.top() + (rect.height() - cell.height()) / 2), cell);
        return;
    }
    if (kind == RowGoalBand) {
        painter.fillRect(rect, kGoalBand);
        label(6, rect.left());
        return;
    }
    QRect text = rect;
    // The dotted focus frame is inset one pixel on the right and bottom so it stays inside the
    // row. The text starts 7 pixels after the label: a 43-pixel label at x = 0 puts the text at x
    // = 50.
    if (kind <= RowSpiritual) {
        painter.fillRect(rect, selected ? kSelected : palette().base().color());
        if (focused) {
            painter.setPen(QPen(palette().mid().color(), 1, Qt::DotLine));
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
        label(kind, rect.left());
        text = QRect(QPoint(rect.left() + kLabels[kind].width() + 7, rect.top() + 2),
                     QPoint(rect.right(), rect.bottom() - 3));
    } else {
        if (kind == RowRole) {
            label(5, rect.left());
            text.setLeft(rect.left() + kLabels[5].width());
        }
        painter.fillRect(text, selected ? kSelected : palette().base().color());
        text = QRect(QPoint(text.left() + 2 + 5, text.top() + 3), QPoint(text.right() - 2, text.bottom() - 3));
    }
    // Selected rows draw their text in black on the selection fill.
    painter.setPen(selected ? QColor(Qt::black) : kText);
    DrawTextFitted(painter, m_rows[row].text, text);
}

// The row is found for any button, but only the left button changes state. A press below the last
// row gives -1 and clears the selection. m_dragReported is reset so each press can report at most
// one drag. The event is accepted for every button.
void CWeeklyVellicorListCtrl::mousePressEvent(QMouseEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        m_clickedRow = row;
        m_selectedRow = row;
        m_pressRow = row;
        m_pressPoint = event->position().toPoint();
        m_dragReported = false;
        viewport()->update();
    }
    event->accept();
}

// Reports a drag once per press, after the pointer has moved past the platform's start distance (a
// Manhattan length) from the press point. Moves with no left button held are ignored.
void CWeeklyVellicorListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0 || m_dragReported)
        return;
    if ((event->position().toPoint() - m_pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragReported = true;
    // Set before the kind check, so a drag from any other row is not checked again until the next
    // press. The view reads lParam as the column, which is 0 here.
    const int kind = RowKind(m_pressRow);
    // Only a role block's head rows carry the plan away.
    if (kind == RowRoleBand || kind == RowRole || kind == RowGoalBand)
        PostMessage(parentWidget(), UM_DRAG_START, WPARAM(m_pressRow), 0);
}

// Only ends the press; the selection and clicked row stay.
void CWeeklyVellicorListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressRow = -1;
    event->accept();
}

// The message is sent even for row -1; the view's Edit ignores negative rows.
void CWeeklyVellicorListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = RowAt(event->position().toPoint());
    m_clickedRow = row;
    SendMessage(parentWidget(), UM_SHEET_DBLCLK, WPARAM(row), 0);
}

// The selection follows the right click; a click below the rows clears it.
void CWeeklyVellicorListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // The scroll area passes the viewport's events on in its coordinates.
    const QPoint pos = event->pos();
    m_clickedRow = RowAt(pos);
    m_selectedRow = m_clickedRow;
    viewport()->update();
    ShowMenu(pos);
}

// A null table menu shows nothing. The previous-view and copy entries are removed, and edit and
// delete are disabled when no plan is shown. Commands go to the parent widget. m_menu is a
// QPointer, so ContextMenu() returns null once the menu is deleted. popup does not block.
void CWeeklyVellicorListCtrl::ShowMenu(const QPoint& viewportPos)
{
    QMenu* menu = CreateTableMenu(156, 3, this);
    if (!menu)
        return;
    for (UINT command : {UINT(ID_WEEKLY_PREV_VIEW), UINT(ID_WEEKLY_COPY)}) {
        if (QAction* action = FindMenuCommand(menu, command))
            menu->removeAction(action);
    }
    if (!m_plan) {
        for (UINT command : {UINT(ID_WEEKLY_EDIT), UINT(ID_WEEKLY_DELETE)}) {
            if (QAction* action = FindMenuCommand(menu, command))
                action->setEnabled(false);
        }
    }
    RouteMenuCommands(menu, parentWidget());
    m_menu = menu;
    menu->popup(viewport()->mapToGlobal(viewportPos));
}

// Drag enter and move are handled by the shared drop-target helper.
void CWeeklyVellicorListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    IDropTargetShare::DragEnter(event);
}

// Same shared helper as dragEnterEvent.
void CWeeklyVellicorListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    IDropTargetShare::DragMove(event);
}

// The drop gets the row under the point, or -1 below the rows, and the parent widget as the
// receiver.
void CWeeklyVellicorListCtrl::dropEvent(QDropEvent* event)
{
    const int row = RowAt(event->position().toPoint());
    IDropTargetShare::Drop(event, parentWidget(), row);
}

// Every row gets the same text because the summary is of the whole plan. A non-empty summary is
// wrapped to the application font and limited to kTipChars (512).
QString CWeeklyVellicorListCtrl::TipText() const
{
    IDocServices* services = IDocServices::Current();
    if (!m_plan || !services)
        return QString();
    QString summary;
    services->GetDataTooltipText(m_plan, summary);
    if (!summary.isEmpty())
        WrapAndTruncateText(summary, theAppFont(), kTipChars);
    return summary;
}

// Tooltip events are handled here rather than in event, because the scroll area delivers viewport
// events to this method. A point below the rows hides the tip. The hot rect is the whole viewport
// in global coordinates, so the tip belongs to the viewport rather than to a row. Returning true
// keeps the default tooltip from also showing; every other event goes to the base class so
// painting and mouse handlers still run.
bool CWeeklyVellicorListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = RowAt(help->pos());
        const QString text = row >= 0 ? TipText() : QString();
        if (text.isEmpty()) {
            if (m_tip)
                m_tip->Hide();
        } else {
            if (!m_tip)
                m_tip = new CQDToolTipCtrl(this);
            m_tip->SetItem(m_plan, m_plan);
            m_tip->SetHotRect(QRect(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size()));
            m_tip->ShowTipText(text);
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
