/*
 * Keeps the record groups as owned rows in a vector and shows them through a flat model whose data
 * is read from that vector, with a delegate painting each row's text and folder picture. Every
 * change to the rows goes through Refresh, which resets the model and reselects the list's own
 * current row. Clicks, double clicks, finished edits and drops are sent to the parent as messages;
 * the m_settingCurrent flag keeps a selection made by code from being reported a second time
 * through currentChanged. The in-place editor lives on the viewport and is cancelled when its row
 * goes away or the list scrolls.
 */
#include "views/planning/PhoneHistoryListCtrl.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "data/PlogGroup.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/DragDrop.h"
#include "ui/MenuTable.h"

const QRect CPhoneHistoryListCtrl::kEmptyPictureCell(690, 0, 16, 16);
const QRect CPhoneHistoryListCtrl::kFilledPictureCell(708, 0, 16, 16);

namespace {
constexpr int kGroupMenuPopup = 9;
}

class CPhoneHistoryListCtrl::CModel : public QAbstractListModel
{
public:
    explicit CModel(CPhoneHistoryListCtrl* list) : QAbstractListModel(list), m_list(list) {}
    // Rows have no children, so any valid parent has none.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_list->GetRowCount(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_list->RowText(index.row());
        return QVariant();
    }
    // The rows vector is changed in place, so views learn of any change through a full reset
    // instead of row signals.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    CPhoneHistoryListCtrl* m_list;
};

class CPhoneHistoryListCtrl::CDelegate : public QStyledItemDelegate
{
public:
    explicit CDelegate(CPhoneHistoryListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(m_list->viewport()->width(), kRowHeight);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const bool focused = option.state & QStyle::State_HasFocus;
        const QColor window = m_list->palette().color(QPalette::Base);
        QColor text(125, 107, 85);
        if (selected) {
            p->fillRect(r, QColor(249, 230, 163));
            text = Qt::black;
        } else {
            p->fillRect(r, window);
        }
        // The dotted focus frame is drawn only on an unselected row; the selected fill stands in
        // for it.
        if (focused && !selected) {
            p->setPen(QPen(Qt::gray, 1, Qt::DotLine));
            p->drawRect(r.adjusted(0, 0, -1, -1));
        }
        const QString shown = m_list->RowText(index.row());
        p->setFont(m_list->font());
        p->setPen(text);
        p->drawText(QRect(r.left() + kTextLeft, r.top(), r.width() - kTextLeft, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        // Text always ends in "(count)", so this matches only a count of 0: "Work(0)" gets the
        // empty picture, "Work(10)" the filled one.
        const QRect cell = shown.endsWith(QLatin1String("(0)")) ? kEmptyPictureCell : kFilledPictureCell;
        CSkinContext::Current().Atlas().DrawCell(*p, QPoint(r.left() + kPictureLeft, r.top() + (r.height() - 16) / 2),
                                                  cell);
    }

private:
    CPhoneHistoryListCtrl* m_list;
};

CPhoneHistoryListCtrl::CPhoneHistoryListCtrl(QWidget* parent, UINT id)
    : QListView(parent), CMessageTarget(this), m_id(id), m_model(new CModel(this))
{
    setModel(m_model);
    setItemDelegate(new CDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    setFont(CreateResourceFont(IDS_10005, 14, 400));
    // The editor is a child of the viewport, so its rectangle is in viewport coordinates like
    // visualRect.
    m_editor = new CEditListCtrl(-1, 0, QString(), this, viewport());
    m_editor->setFont(font());
    m_editor->SetTextLimit(kNameLimit);
    m_editor->hide();
}

CPhoneHistoryListCtrl::~CPhoneHistoryListCtrl() = default;

const CPhoneHistoryListCtrl::Row* CPhoneHistoryListCtrl::GetRow(int row) const
{
    // Out-of-range rows, including -1, give null instead of an index into the vector.
    return row >= 0 && row < GetRowCount() ? &m_rows[size_t(row)] : nullptr;
}

CPhoneHistoryListCtrl::Row* CPhoneHistoryListCtrl::GetRow(int row)
{
    return row >= 0 && row < GetRowCount() ? &m_rows[size_t(row)] : nullptr;
}

QString CPhoneHistoryListCtrl::RowText(int row) const
{
    const Row* r = GetRow(row);
    return r ? QStringLiteral("%1(%2)").arg(r->title).arg(r->count) : QString();
}

void CPhoneHistoryListCtrl::Refresh()
{
    // The reset clears the view's selection, so the current row is selected again; the flag stops
    // currentChanged from reporting it as a user click.
    m_model->Reset();
    if (m_currentRow >= 0 && m_currentRow < GetRowCount()) {
        m_settingCurrent = true;
        const QModelIndex index = m_model->index(m_currentRow);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        m_settingCurrent = false;
    }
    viewport()->update();
}

int CPhoneHistoryListCtrl::AddGroupRow(CPlogGroup* group)
{
    if (!group)
        return -1;
    Row row;
    row.title = group->Content;
    // FindRow compares against this title, so a name holding tabs is found only when spelled with
    // four blanks.
    row.title.replace(u'\t', QStringLiteral("    "));
    row.group.reset(group);
    m_rows.push_back(std::move(row));
    m_currentRow = GetRowCount() - 1;
    Refresh();
    return m_currentRow;
}

int CPhoneHistoryListCtrl::FindRow(const QString& text) const
{
    if (text.isEmpty())
        return -1;
    for (int i = 0; i < GetRowCount(); ++i) {
        if (m_rows[size_t(i)].title == text)
            return i;
    }
    return -1;
}

std::unique_ptr<CPlogGroup> CPhoneHistoryListCtrl::RemoveRow(int row, bool freeData)
{
    if (!GetRow(row))
        return nullptr;
    if (m_editRow == row) {
        m_editor->CancelEdit();
        m_editRow = -1;
    }
    // The group is moved out before the erase so it can be handed back when freeData is false.
    std::unique_ptr<CPlogGroup> group = std::move(m_rows[size_t(row)].group);
    m_rows.erase(m_rows.begin() + row);
    if (freeData)
        group.reset();
    m_currentRow = -1;
    Refresh();
    if (GetRowCount() > 0)
        SetCurrentRow(row > 0 ? row - 1 : 0);
    return group;
}

void CPhoneHistoryListCtrl::DeleteAllRows()
{
    m_editor->CancelEdit();
    m_editRow = -1;
    m_rows.clear();
    m_currentRow = -1;
    Refresh();
}

void CPhoneHistoryListCtrl::SetCurrentRow(int row)
{
    if (!GetRow(row))
        return;
    const bool changed = row != m_currentRow;
    m_currentRow = row;
    // Set around the call so currentChanged skips the change; the single report is sent below.
    m_settingCurrent = true;
    selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    m_settingCurrent = false;
    scrollTo(m_model->index(row));
    viewport()->update();
    (void)changed;
    if (parentWidget())
        SendMessage(parentWidget(), UM_LIST_CLICK, WPARAM(row), 0);
}

void CPhoneHistoryListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // Only changes made by the user reach the parent from here; those made by SetCurrentRow or
    // Refresh are filtered by the flag or by the row already matching.
    if (m_settingCurrent || !current.isValid() || current.row() == m_currentRow)
        return;
    m_currentRow = current.row();
    if (parentWidget())
        SendMessage(parentWidget(), UM_LIST_CLICK, WPARAM(m_currentRow), 0);
}

void CPhoneHistoryListCtrl::Recount()
{
    // Row 0 is a total, not a group: rows 1 on are counted from the document and row 0 holds their
    // sum, so counts of 3 and 0 show 3 on row 0.
    if (!theDoc || m_rows.empty())
        return;
    int sum = 0;
    for (size_t i = 1; i < m_rows.size(); ++i) {
        m_rows[i].count = theDoc->GetDataCount(DT_PLOGGROUP, m_rows[i].group.get());
        sum += m_rows[i].count;
    }
    m_rows[0].count = sum;
    viewport()->update();
}

void CPhoneHistoryListCtrl::BeginEdit()
{
    const Row* r = GetRow(m_currentRow);
    // Only rows that own a group can be renamed.
    if (!r || !r->group)
        return;
    const QModelIndex index = m_model->index(m_currentRow);
    scrollTo(index);
    const QRect rowRect = visualRect(index);
    // The editor is as wide as the shown text plus 15 pixels, and never under 32: text 100 pixels
    // wide gives 115.
    const int width = qMax(QFontMetrics(font()).horizontalAdvance(RowText(m_currentRow)) + 15, 32);
    m_editRow = m_currentRow;
    m_editor->SetCell(m_currentRow, 0);
    m_editor->SetWindowText(r->title);
    m_editor->StartEdit(QRect(kTextLeft, rowRect.top(), width, rowRect.height()), viewport()->width());
}

void CPhoneHistoryListCtrl::EndEdit(CEditListCtrl* editor)
{
    // Edits from any other editor are ignored; the parent reads the new name for m_editRow from
    // the editor.
    if (editor != m_editor)
        return;
    if (parentWidget())
        SendMessage(parentWidget(), UM_PLOG_GROUP_EDITED, WPARAM(m_editRow), 0);
}

void CPhoneHistoryListCtrl::TakeEditFocus()
{
    setFocus(Qt::OtherFocusReason);
}

void CPhoneHistoryListCtrl::scrollContentsBy(int dx, int dy)
{
    // The editor's rectangle was fixed when the edit began, so a vertical scroll would leave it
    // over the wrong row.
    if (dy != 0 && m_editor->IsEditing())
        m_editor->CancelEdit();
    QListView::scrollContentsBy(dx, dy);
}

void CPhoneHistoryListCtrl::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // The size hint follows the viewport width, so items are laid out again when the width
    // changes.
    doItemsLayout();
}

void CPhoneHistoryListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Presses left of kDeadZone are taken and dropped, so they neither select nor deselect.
    if (event->position().x() < kDeadZone) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void CPhoneHistoryListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->position().x() < kDeadZone) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void CPhoneHistoryListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // No drags start from here and no rubber band selects.
    event->accept();
}

void CPhoneHistoryListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->position().x() < kDeadZone) {
        event->accept();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid()) {
        if (index.row() != m_currentRow)
            SetCurrentRow(index.row());
        if (parentWidget())
            SendMessage(parentWidget(), UM_LIST_DBLCLK, WPARAM(index.row()), 0);
    }
    event->accept();
}

void CPhoneHistoryListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->pos().x() < kDeadZone)
        return;
    const QPoint at = viewport()->mapFrom(this, event->pos());
    const QModelIndex index = indexAt(at);
    if (index.isValid() && index.row() != m_currentRow)
        SetCurrentRow(index.row());
    // Built fresh on each menu request; when the table yields no menu, nothing is shown.
    QMenu* menu = CreateTableMenu(156, kGroupMenuPopup, this);
    if (!menu)
        return;
    const QString title = index.isValid() ? m_rows[size_t(index.row())].title : QString();
    // Rename and delete are disabled with no row under the pointer or on the two rows whose titles
    // match those string-table texts.
    if (!index.isValid() || title == StringTableText(IDS_10221) || title == StringTableText(IDS_10222)) {
        for (UINT command : {UINT(ID_PLOG_GROUP_RENAME), UINT(ID_PLOG_GROUP_DELETE)})
            if (QAction* action = FindMenuCommand(menu, command))
                action->setEnabled(false);
    }
    // Chosen commands go to the parent, not to this list.
    RouteMenuCommands(menu, parentWidget());
    menu->popup(event->globalPos());
}

void CPhoneHistoryListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    IDropTargetShare::DragEnter(event);
}

void CPhoneHistoryListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    IDropTargetShare::DragMove(event);
}

void CPhoneHistoryListCtrl::dropEvent(QDropEvent* event)
{
    if (!IDropTargetShare::Accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // The payload is a local, so the parent must read it during the synchronous send; its address
    // travels in WPARAM.
    const QByteArray payload = event->mimeData()->data(QLatin1String(kDragItemMimeType));
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    LRESULT taken = 0;
    if (parentWidget())
        taken = SendMessage(parentWidget(), UM_DROP_ITEM, reinterpret_cast<WPARAM>(&payload),
                            LPARAM(MAKEWPARAM(WORD(0), WORD(row))));
    // A nonzero reply from the parent means it took the records; otherwise the drop is refused.
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}
