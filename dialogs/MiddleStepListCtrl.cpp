/*
 * A table view that edits the children of one record: middle steps of a goal, goals of a role
 * link, or roles. It draws every cell itself from the child list and edits text in an in-place
 * editor. The model holds only counts. LoadFromRecord makes one row per child plus a trailing free
 * row, and the item's inserted flag tells whether that free row is open for typing. Clicks and
 * Enter lead to EditRow and BeginEdit. EndEdit writes the text into an existing or new child and
 * reports UM_SUBITEM_CHANGED to the parent. In the three-column layout, the date column opens a
 * picker that sets a step's limit date.
 */
#include "dialogs/MiddleStepListCtrl.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "common/DateUtil.h"
#include "data/DataList.h"
#include "data/GoalSet.h"
#include "data/MiddleStep.h"
#include "data/WLGoal.h"
#include "data/WLLink.h"
#include "data/WLRole.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/MenuTable.h"
#include "ui/QDDateTimeCtrl.h"

namespace {

constexpr int kMenuResource = 156;
constexpr int kStepPopup = 8;
constexpr COLORREF kTextColor = 0x556B7D;      // RGB(125,107,85)
constexpr COLORREF kSelectionColor = 0xA3E6F9; // RGB(249,230,163)
// An unset date is the value 0 or 1899-12-30; a real one lies past this.
constexpr double kUnsetDateLimit = 100.0;

// The free row's hint, drawn as text in the list's font and text colour
// (which reads on the white row), centred: a small plus, then the words.
void DrawNewEntryHint(QPainter& painter, const QRect& cell, const QColor& colour)
{
    static const QString kHint = QStringLiteral("여기를 눌러 새 항목을 입력하세요");
    constexpr int kPlusWidth = 15;
    const QFontMetrics metrics(painter.font());
    // The text gets at most the width left after the plus and 4 pixels. For example, in a
    // 200-pixel cell, a hint that needs more than 181 pixels is given 181.
    const int textWidth = std::min(metrics.horizontalAdvance(kHint), std::max(0, cell.width() - kPlusWidth - 4));
    // The plus and the text are centred together but never start closer than 2 pixels to the left
    // edge. With width 200 and text 181: (200 - 15 - 181) / 2 = 2.
    const int left = cell.left() + std::max(2, (cell.width() - kPlusWidth - textWidth) / 2);
    const int middle = cell.top() + cell.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(colour, 1));
    // The plus is two 1-pixel lines, each 7 pixels long, crossing at left + 7 on the cell's middle
    // line.
    painter.drawLine(left + 4, middle, left + 10, middle);
    painter.drawLine(left + 7, middle - 3, left + 7, middle + 3);
    painter.setPen(colour);
    DrawTextFitted(painter, kHint, QRect(left + kPlusWidth, cell.top(), textWidth, cell.height()),
                   Qt::AlignLeft | Qt::AlignVCenter);
    painter.restore();
}

} // namespace

// Row and column counts only: the list draws every cell itself.
class CMiddleStepModel : public QAbstractTableModel
{
public:
    explicit CMiddleStepModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }
    // Only the invisible root has rows, so the table is flat.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex&, int) const override { return QVariant(); }
    QVariant headerData(int, Qt::Orientation orientation, int role) const override
    {
        // The horizontal header shows empty labels; its alignment comes through the alignment
        // role.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QString();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return QVariant();
    }
    void SetColumns(int columns)
    {
        beginResetModel();
        m_columns = columns;
        endResetModel();
    }
    // InsertRow and RemoveRow change the count by one with the matching notifications, so the view
    // keeps its selection and scroll. The child list itself is changed by the list control, not
    // here.
    void InsertRow(int at)
    {
        beginInsertRows(QModelIndex(), at, at);
        ++m_rows;
        endInsertRows();
    }
    void RemoveRow(int at)
    {
        beginRemoveRows(QModelIndex(), at, at);
        --m_rows;
        endRemoveRows();
    }
    void Clear()
    {
        beginResetModel();
        m_rows = 0;
        endResetModel();
    }

private:
    int m_rows = 0;
    int m_columns = 3;
};

class CMiddleStepDelegate : public QStyledItemDelegate
{
public:
    explicit CMiddleStepDelegate(CMiddleStepListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CItemData* item = m_list->m_item;
        // Until a record is loaded, the delegate paints nothing. It reads the list's private item
        // and child list directly.
        if (!painter || !item || !m_list->m_children)
            return;
        const int row = index.row();
        const QRect cell = option.rect;
        // The trailing free row has the index LiveCount, so it is not live and has no text.
        const bool live = row < m_list->LiveCount();
        const QString text = live ? m_list->RowText(row) : QString();
        // Any row with empty text counts as free while the item's inserted flag is set. While an
        // edit holds the free row, the flag is clear.
        const bool freeRow = text.isEmpty() && item->IsInserted();
        const QColor textColour = ColorFromRef(kTextColor);
        painter->save();
        painter->setFont(theAppFont());
        switch (index.column()) {
        case 0:
            painter->fillRect(cell, Qt::white);
            painter->setPen(textColour);
            // Rows are numbered from 1, the free row included.
            painter->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, QString::number(row + 1));
            break;
        case 1: {
            const bool selected = option.state & QStyle::State_Selected;
            const bool focused = option.state & QStyle::State_HasFocus;
            QColor back = Qt::white;
            QColor pen = textColour;
            // A free row never takes the selection colour, so its hint stays on white.
            if (selected && !freeRow) {
                back = ColorFromRef(kSelectionColor);
                pen = Qt::black;
            }
            painter->fillRect(cell, back);
            painter->setPen(pen);
            if (freeRow) {
                DrawNewEntryHint(*painter, cell, textColour);
            } else if (live) {
                DrawTextFitted(*painter, text, cell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter);
            }
            // The dotted focus frame is drawn only on an unselected row with text, and only while
            // the inserted flag is clear.
            if (focused && !selected && !item->IsInserted() && !text.isEmpty()) {
                painter->setPen(QPen(textColour, 1, Qt::DotLine));
                painter->drawRect(cell.adjusted(0, 0, -1, -1));
            }
            break;
        }
        case 2:
            painter->fillRect(cell, Qt::white);
            if (live && !freeRow) {
                painter->setPen(textColour);
                // StepDate gives the current date for a step without one, so an undated step shows
                // today.
                painter->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, FormatDate(m_list->StepDate(row)));
            }
            break;
        default:
            break;
        }
        painter->restore();
    }

private:
    CMiddleStepListCtrl* m_list;
};

CMiddleStepListCtrl::CMiddleStepListCtrl(QWidget* parent)
    : QTableView(parent)
    , CMessageTarget(this)
    , m_model(new CMiddleStepModel(this))
{
    setModel(m_model);
    setItemDelegate(new CMiddleStepDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(theAppFont());
    SetDataType(5050);
}

CMiddleStepListCtrl::~CMiddleStepListCtrl() = default;

BOOL CMiddleStepListCtrl::Create(const QRect& rect, QWidget* parent, UINT id)
{
    setParent(parent);
    setObjectName(QString::number(id));
    setGeometry(rect);
    show();
    // Columns are sized after the geometry is set, because the text column's width comes from the
    // viewport.
    SizeColumns();
    return TRUE;
}

void CMiddleStepListCtrl::SetDataType(int dataType)
{
    m_dataType = dataType;
    // The goal type has number, text and date columns; every other type drops the date column.
    m_model->SetColumns(dataType == DT_GOAL ? 3 : 2);
    SizeColumns();
}

int CMiddleStepListCtrl::GetRowCount() const
{
    return m_model->rowCount();
}

int CMiddleStepListCtrl::LiveCount() const
{
    // LiveCount is counted from the child list, not the model, so the trailing free row is left
    // out.
    return m_children ? m_children->GetCount() : 0;
}

CBaseData* CMiddleStepListCtrl::ChildAt(int row) const
{
    // A negative row or an unloaded list gives null without touching the list.
    return m_children && row >= 0 ? m_children->GetAt(row) : nullptr;
}

QString CMiddleStepListCtrl::RowText(int row) const
{
    CBaseData* child = ChildAt(row);
    if (!child)
        return QString();
    // The text is the Content of whichever of the three child types the row holds; any other type
    // gives an empty string.
    if (auto* step = dynamic_cast<CMiddleStep*>(child))
        return step->Content;
    if (auto* goal = dynamic_cast<CWLGoal*>(child))
        return goal->Content;
    if (auto* role = dynamic_cast<CWLRole*>(child))
        return role->Content;
    return QString();
}

COleDateTime CMiddleStepListCtrl::StepDate(int row) const
{
    auto* step = dynamic_cast<CMiddleStep*>(ChildAt(row));
    // A date of 0 or less counts as unset and reads as the current time.
    if (step && double(step->LimitDateStep) > 0.0)
        return step->LimitDateStep;
    return COleDateTime::GetCurrentTime();
}

void CMiddleStepListCtrl::GetClickedCell(int* row, int* column) const
{
    if (row)
        *row = m_clickedRow;
    if (column)
        *column = m_clickedColumn;
}

void CMiddleStepListCtrl::LoadFromRecord(CItemData* item, BOOL deleteFlag)
{
    CDataList* children = nullptr;
    // Only the goal and link types use the record itself as the child list. For any other type,
    // children stays null, and the overload below deletes the item.
    if (item && (m_dataType == DT_GOAL || m_dataType == DT_WLLINK))
        children = dynamic_cast<CDataList*>(item->Record);
    LoadFromRecord(item, children, deleteFlag);
}

void CMiddleStepListCtrl::LoadFromRecord(CItemData* item, CDataList* children, BOOL deleteFlag)
{
    // The previous item is deleted only when deleteFlag is set and the list had rows.
    ResetList(deleteFlag);
    if (!item)
        return;
    // With no child list the new item is deleted here, so from this call on the list owns the item
    // in every case.
    if (!children) {
        delete item;
        return;
    }
    m_children = children;
    m_item = item;
    const int n = children->GetCount();
    // One model row per child, then the free row at index n.
    for (int i = 0; i < n; ++i)
        m_model->InsertRow(i);
    AddTrailingRow(n);
    viewport()->update();
}

void CMiddleStepListCtrl::ResetList(BOOL deleteFlag)
{
    m_children = nullptr;
    // A loaded item always leaves at least its free row, so an empty model means no item is held
    // to delete.
    if (deleteFlag && GetRowCount() > 0)
        delete m_item;
    m_item = nullptr;
    // deleteLater defers destruction to the event loop, so the editor is cancelled and cleared now
    // and the pointer dropped, and no later call reaches it.
    if (m_editor) {
        m_editor->CancelEdit();
        m_editor->SetCell(-1, -1);
        m_editor->SetWindowText(QString());
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    m_model->Clear();
}

void CMiddleStepListCtrl::AddTrailingRow(int n)
{
    // An n past the row count would leave a gap, so nothing is added then; an n equal to the count
    // appends.
    if (!m_item || n > GetRowCount())
        return;
    m_model->InsertRow(n);
    // Marks the free row as open for typing.
    m_item->SetInserted(TRUE);
}

void CMiddleStepListCtrl::DeleteRow(int row)
{
    if (!ChildAt(row))
        return;
    if (selectionModel())
        selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_children->DeleteAt(row);
    // When an open edit holds the free row, a fresh free row is appended before the deleted row's
    // model row goes.
    if (!m_item->IsInserted())
        AddTrailingRow(GetRowCount());
    m_model->RemoveRow(row);
    viewport()->update();
}

void CMiddleStepListCtrl::SizeColumns()
{
    const int width = viewport()->width();
    // The text column takes whatever the number and date columns leave, never less than 0.
    const int date = m_dataType == DT_GOAL ? kDateWidth : 0;
    setColumnWidth(0, kNumberWidth);
    setColumnWidth(1, qMax(0, width - kNumberWidth - date));
    if (date)
        setColumnWidth(2, date);
}

void CMiddleStepListCtrl::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    SizeColumns();
    // The editor and the picker were placed over the old cell rectangles. The edit is committed
    // and the picker hidden rather than moved.
    if (m_editor && m_editor->IsEditing())
        EndEditing();
    if (m_picker)
        m_picker->hide();
}

void CMiddleStepListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // The clicked cell is kept for the context menu and GetClickedCell. A click off every cell
    // stores -1, -1.
    m_clickedRow = index.isValid() ? index.row() : -1;
    m_clickedColumn = index.isValid() ? index.column() : -1;
    if (event->button() == Qt::RightButton) {
        ShowContextMenu(pos);
        return;
    }
    // A Shift+click only extends the selection and does not open the editor.
    if (event->button() == Qt::LeftButton && m_clickedRow >= 0 && !(event->modifiers() & Qt::ShiftModifier))
        ClickItem(m_clickedRow, m_clickedColumn, pos);
}

void CMiddleStepListCtrl::ClickItem(int row, int column, const QPoint& point)
{
    if (!m_item || row < 0 || row >= GetRowCount())
        return;
    const QModelIndex index = m_model->index(row, column);
    scrollTo(index);
    const QRect rect = visualRect(index);
    // A zero-width cell, such as a text column squeezed to 0, leaves nothing to act on.
    if (rect.isEmpty())
        return;
    if (column == 1) {
        // The point must lie in the text cell; the goal dialog's Tab passes the cell's centre so
        // that this holds.
        if (rect.contains(point))
            EditRow(row);
    } else if (column == 2 && m_dataType == DT_GOAL) {
        // The date column exists only in the goal layout.
        ShowDatePicker(row, rect, StepDate(row));
    }
}

void CMiddleStepListCtrl::EditRow(int row)
{
    if (!m_item || row < 0 || row >= GetRowCount())
        return;
    // The free row opens only while its inserted flag is set. Clearing the flag marks the row as
    // held by this edit, and EndEdit sets it again.
    if (row == GetRowCount() - 1) {
        if (!m_item->IsInserted())
            return;
        m_item->SetInserted(FALSE);
    }
    const QModelIndex index = m_model->index(row, 1);
    scrollTo(index);
    BeginEdit(row, RowText(row));
    if (selectionModel())
        selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void CMiddleStepListCtrl::EditReturned()
{
    // Return with no open edit only calls TakeEditFocus.
    if (!m_editor || !m_editor->IsEditing()) {
        TakeEditFocus();
        return;
    }
    const int row = m_editor->GetRow();
    EndEditing();
    // A step typed into the free row moved the free row one down; an empty
    // free row stays where it is.
    EditRow(std::min(row + 1, GetRowCount() - 1));
    // If EditRow opened nothing, for example because no item is loaded, focus goes through
    // TakeEditFocus instead.
    if (!m_editor || !m_editor->IsEditing())
        TakeEditFocus();
}

void CMiddleStepListCtrl::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Without a current row, Enter opens the last row, which is the free one.
        const int current = currentIndex().isValid() ? currentIndex().row() : GetRowCount() - 1;
        EditRow(current);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CMiddleStepListCtrl::BeginEdit(int row, const QString& text)
{
    QRect rect = visualRect(m_model->index(row, 1));
    // A cell lying partly outside the viewport is scrolled in before the editor is placed; the
    // rectangle is then read again.
    if (rect.left() < 0 || rect.right() > viewport()->width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + rect.left());
    rect = visualRect(m_model->index(row, 1));
    rect.setRight(qMin(rect.right(), viewport()->width() - 1));
    if (!m_editor) {
        // The editor is made on the first edit and reused for every later row.
        m_editor = new CEditListCtrl(row, 1, QString(), this, viewport());
        m_editor->setObjectName(QString::number(IDC_EDITOR));
        if (m_linkedButton)
            m_linkedButton->SetBuddyWnd(m_editor);
    }
    m_editor->SetCell(row, 1);
    m_editor->SetTextLimit(CEditListCtrl::kTextLimit);
    m_editor->SetWindowText(text);
    m_editor->StartEdit(rect, rect.right() + 1);
}

void CMiddleStepListCtrl::EndEditing()
{
    if (m_editor && m_editor->IsEditing()) {
        // The editor is stopped, then EndEdit reads its text and stores it, so a step still being
        // typed is kept.
        m_editor->CancelEdit();
        EndEdit(m_editor);
    }
}

void CMiddleStepListCtrl::EndEdit(CEditListCtrl* editor)
{
    if (!editor || !m_item || !m_children)
        return;
    const int row = editor->GetRow();
    if (row < 0 || editor->GetColumn() < 0 || row >= GetRowCount())
        return;
    const QString text = editor->GetWindowText();
    // The free row is reopened for typing whatever the outcome.
    m_item->SetInserted(TRUE);
    // Empty text never creates a child or clears one; the old text stays.
    if (text.isEmpty()) {
        viewport()->update();
        return;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const int n = m_children->GetCount();
    CBaseData* child = m_children->GetAt(row);
    // An element left as it was is not changed: its modification time, and
    // with it the owner's sync state, stay.
    if (child && child->GetString(0) && *child->GetString(0) == text) {
        viewport()->update();
        return;
    }
    // Text typed into the free row creates a child of the list's type. A goal is tied to its link;
    // a step carries its goal's GUID key.
    if (!child) {
        switch (m_dataType) {
        case DT_WLLINK: {
            auto* goal = new CWLGoal;
            goal->Owner = dynamic_cast<CWLLink*>(m_item->Record);
            child = goal;
            break;
        }
        case DT_WLROLE:
            child = new CWLRole;
            break;
        default: {
            auto* step = new CMiddleStep;
            if (m_item->Record)
                step->GoalGUIDKey = m_item->Record->GetGUIDKey();
            child = step;
            break;
        }
        }
        child->SetCreateTime(now);
        m_children->AddDataPos(child);
    }
    child->SetModifyTime(now);
    if (QString* content = child->GetString(0))
        *content = text;
    // A new or undated step gets the current time as its limit date; a step with a real date keeps
    // it.
    if (auto* step = dynamic_cast<CMiddleStep*>(child); step && double(step->LimitDateStep) <= kUnsetDateLimit)
        step->LimitDateStep = now;
    // A child added in the free row pushes the free row one down. With 3 children and 4 rows,
    // typing in row 3 inserts model row 3, making 5 rows with the free row at 4.
    if (row == n)
        m_model->InsertRow(row);
    viewport()->update();
    // The parent receives the item pointer and the changed row.
    SendMessage(parentWidget(), UM_SUBITEM_CHANGED, WPARAM(m_item), LPARAM(row));
}

void CMiddleStepListCtrl::ShowDatePicker(int row, const QRect& rect, const COleDateTime& date)
{
    if (!m_picker) {
        m_picker = new CQDDateTimeCtrl(this);
        m_picker->setObjectName(QString::number(IDC_DATE_PICKER));
        m_picker->SetNotify(TRUE);
    }
    m_picker->SetCellTime(row, 2, date);
    // The picker is a child of the list, not the viewport, so the cell rectangle is shifted by the
    // viewport's offset.
    m_picker->setGeometry(rect.translated(viewport()->pos()));
    m_picker->show();
    m_picker->raise();
    m_picker->setFocus(Qt::OtherFocusReason);
}

LRESULT CMiddleStepListCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_DATETIME_CHANGED) {
        // A date change counts only in the goal layout with a picker and a loaded item; otherwise
        // 0 is returned.
        if (m_dataType != DT_GOAL || !m_picker || !m_item)
            return 0;
        const int row = int(wParam);
        const COleDateTime picked = m_picker->GetTime();
        // The row and column from the message are recorded in the item before the parent is told.
        m_item->Index = row;
        m_item->SubIndex = int(lParam);
        if (auto* step = dynamic_cast<CMiddleStep*>(ChildAt(row))) {
            step->LimitDateStep = picked;
            viewport()->update();
            SendMessage(parentWidget(), UM_SUBITEM_CHANGED, WPARAM(m_item), LPARAM(row));
        }
        // A date change returns 1 as handled even when the row holds no step.
        return 1;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

void CMiddleStepListCtrl::ShowContextMenu(const QPoint& pos)
{
    // The menu appears in the goal layout, or for another type only when m_contextMenu is set.
    if (!m_contextMenu && m_dataType != DT_GOAL)
        return;
    // No menu opens on the date column, on the free row or off the cells.
    if (m_clickedRow < 0 || m_clickedColumn == 2 || !ChildAt(m_clickedRow))
        return;
    QMenu* menu = CreateTableMenu(kMenuResource, kStepPopup, this);
    if (!menu)
        return;
    if (QWidget* owner = parentWidget())
        RouteMenuCommands(menu, owner);
    m_menu = menu;
    menu->popup(viewport()->mapToGlobal(pos));
}

QString CMiddleStepListCtrl::TipText(int row, int column) const
{
    // Tips appear only on the text cells of live rows; the free row has none.
    if (column != 1 || row < 0 || row >= LiveCount())
        return QString();
    QString text = RowText(row);
    // Long texts are wrapped and cut to kTipChars for the tip.
    if (!text.isEmpty())
        WrapAndTruncateText(text, theAppFont(), kTipChars);
    return text;
}

bool CMiddleStepListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QString text = index.isValid() ? TipText(index.row(), index.column()) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // Tooltip events are always consumed here, so the view's own tooltip handling never runs;
        // an empty text hides any tip shown.
        return true;
    }
    return QTableView::viewportEvent(event);
}
