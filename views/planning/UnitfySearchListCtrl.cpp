/*
 * Shows search results, or address cards in address mode, as a table whose rows the model owns and
 * whose cells the delegate paints from the list's CellText. Search results come in through
 * InsertResult or InsertSortedResults, and each one lands at row 0. Clicks, double clicks, header
 * clicks and menu commands go to the parent widget as messages, and that widget does the sorting,
 * editing and deleting. The sort flags, the hit row and the address field list are kept on the
 * list so that the owner can read them back after a message.
 */
#include "views/planning/UnitfySearchListCtrl.h"

#include <QAbstractTableModel>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "common/DateUtil.h"
#include "common/TextUtil.h"
#include "data/AddressBook.h"
#include "data/DataType.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/DocServices.h"
#include "ui/ItemData.h"
#include "ui/MenuTable.h"
#include "views/calendar/UnifySearchHeaderCtrl.h"
#include "views/planning/ResultListUtil.h"

const QRect CUnitfySearchListCtrl::kClipCell(81, 680, 16, 16);

namespace {

constexpr int kMenuResource = 156;
constexpr int kSearchPopup = 10;
constexpr int kTipChars = 512;
constexpr int kBirthdayField = 15;
constexpr COLORREF kRowTextColor = 0x556B7D;  // RGB(125,107,85)
constexpr COLORREF kSelectionColor = 0xA3E6F9; // RGB(249,230,163)

} // namespace

// The rows: each owns its payload.
class CResultListModel : public QAbstractTableModel
{
public:
    // Keeps a flat table of row payloads and column titles; every cell's text comes from the list
    // control through m_list.
    explicit CResultListModel(QObject* parent)
        : QAbstractTableModel(parent)
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The table is flat: a valid parent index (a child level) has no rows and no columns.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_titles.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display role has a value, and it comes from CellText; before m_list is set
        // every cell is empty.
        if (role == Qt::DisplayRole && m_list)
            return m_list->CellText(index.row(), index.column());
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_titles.size())
            return m_titles[section];
        return QVariant();
    }

    void SetTitles(const QStringList& titles)
    {
        // A reset rather than a column insert, because the whole title set is replaced whenever
        // the mode or the address field list changes.
        beginResetModel();
        m_titles = titles;
        endResetModel();
    }
    void InsertFront(CItemData* item)
    {
        // Takes ownership of the raw pointer. A later Remove or Clear destroys the payload, so
        // callers must not keep it past that point.
        beginInsertRows(QModelIndex(), 0, 0);
        m_rows.insert(m_rows.begin(), std::unique_ptr<CItemData>(item));
        endInsertRows();
    }
    void Remove(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
    void Clear()
    {
        beginResetModel();
        m_rows.clear();
        endResetModel();
    }
    CItemData* Item(int row) const
    {
        // Out-of-range rows, including the -1 that rowAt returns below the last row, give null
        // instead of failing.
        return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
    }

    // The model gets this after it is constructed. It must be set before the view first asks for
    // data.
    const CUnitfySearchListCtrl* m_list = nullptr;

private:
    std::vector<std::unique_ptr<CItemData>> m_rows;
    QStringList m_titles;
};

// Draws one cell as the list shows it.
class CResultRowDelegate : public QStyledItemDelegate
{
public:
    explicit CResultRowDelegate(CUnitfySearchListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Selected rows use kSelectionColor with black text; all other rows use the palette base
        // and kRowTextColor.
        const bool selected = option.state & QStyle::State_Selected;
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, selected ? ColorFromRef(kSelectionColor) : option.palette.color(QPalette::Base));
        painter->setPen(selected ? QColor(Qt::black) : ColorFromRef(kRowTextColor));
        painter->setFont(theAppFont());
        const int column = index.column();
        const QString text = m_list->CellText(index.row(), column);
        // Search mode, column 1: the text is left-aligned with a 5-pixel inset, and rows with
        // attachments get the clip icon at their right end.
        if (m_list->GetMode() == CUnitfySearchListCtrl::kSearchMode && column == 1) {
            DrawTextFitted(*painter, text, cell.adjusted(5, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter);
            const CItemData* item = m_list->GetItemData(index.row());
            if (item && item->Attached) {
                const QRect clip = CUnitfySearchListCtrl::kClipCell;
                // The icon's left edge is 19 pixels in from the cell's right edge, and it is
                // centred vertically: a 25-pixel row with a 16-pixel clip puts it 4 pixels below
                // the cell top.
                const QPoint at(cell.right() + 1 - 19, cell.top() + (cell.height() - clip.height()) / 2);
                CSkinContext::Current().Atlas().DrawCell(*painter, at, clip);
            }
        } else if (m_list->GetMode() == CUnitfySearchListCtrl::kSearchMode) {
            // The other search columns draw as one centred line; address-mode cells are fitted and
            // centred.
            painter->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, text);
        } else {
            DrawTextFitted(*painter, text, cell, Qt::AlignCenter);
        }
        painter->restore();
    }

private:
    CUnitfySearchListCtrl* m_list;
};

CUnitfySearchListCtrl::CUnitfySearchListCtrl(QWidget* parent)
    : QTableView(parent)
    , m_model(new CResultListModel(this))
    , m_header(new CUnifySearchHeaderCtrl(this))
{
    // Wired before setModel so that the first data() call can already reach CellText.
    m_model->m_list = this;
    setModel(m_model);
    setHorizontalHeader(m_header);
    m_header->SetListCtrl(this);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setStretchLastSection(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The vertical header is hidden but kept at a fixed size, so every row takes m_rowHeight (25
    // until SetRowHeight).
    verticalHeader()->setDefaultSectionSize(m_rowHeight);
    setItemDelegate(new CResultRowDelegate(this));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setFont(theAppFont());
    // A header click toggles the sort flag and then asks the owner to re-sort.
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClicked(column); });
    // Runs last: BuildColumns sizes the columns through m_header, which has to be installed by
    // then.
    BuildColumns();
}

CUnitfySearchListCtrl::~CUnitfySearchListCtrl() = default;

QWidget* CUnitfySearchListCtrl::Owner() const
{
    return parentWidget();
}

QString CUnitfySearchListCtrl::KindName(int dataType)
{
    // Maps each record kind to its string-table name; any other kind gives an empty cell and tip.
    switch (dataType) {
    case DT_PRIMARYTASK: return StringTableText(IDS_10381);
    case DT_SCHEDULE: return StringTableText(IDS_10382);
    case DT_PLOG: return StringTableText(IDS_10383);
    case DT_WEEKLYVELLICOR: return StringTableText(IDS_10384);
    case DT_MAINTASK: return StringTableText(IDS_10385);
    case DT_GOAL: return StringTableText(IDS_10386);
    case DT_MISSION: return StringTableText(IDS_10387);
    case DT_GOOGLESCHEDULE: return StringTableText(IDS_10604);
    default: return QString();
    }
}

void CUnitfySearchListCtrl::SetMode(int dataType)
{
    m_mode = dataType;
    // The header offers its field-choice menu only in address mode.
    m_header->SetFieldMenu(m_mode == kAddressMode);
    BuildColumns();
}

void CUnitfySearchListCtrl::SetAddressFields(const QList<int>& fields)
{
    m_fields = fields;
    // In search mode the fields are only stored; columns are built from them the next time address
    // mode is set.
    if (m_mode == kAddressMode)
        BuildColumns();
}

void CUnitfySearchListCtrl::SetRowHeight(int height)
{
    m_rowHeight = height;
    // Only the default size changes; with fixed sections it applies to every row.
    verticalHeader()->setDefaultSectionSize(height);
}

int CUnitfySearchListCtrl::FlagIndex(int column) const
{
    // In address mode a column maps to the card field it shows: with fields {0,1,2,9,4}, column 3
    // uses flag 9. A column outside the list gives -1.
    if (m_mode == kAddressMode)
        return column >= 0 && column < m_fields.size() ? m_fields[column] : -1;
    return column;
}

int CUnitfySearchListCtrl::GetSortFlag(int column) const
{
    const int index = FlagIndex(column);
    // Columns with no flag slot read as 0.
    return index >= 0 && index < kColumnFlags ? m_sortFlags[index] : 0;
}

void CUnitfySearchListCtrl::BuildColumns()
{
    QStringList titles;
    if (m_mode == kAddressMode) {
        // An empty field list is filled from the stored setting on first use, so later rebuilds
        // keep the current choice.
        if (m_fields.isEmpty()) {
            QString stored;
            if (IDocServices* doc = IDocServices::Current())
                doc->GetRegString(QStringLiteral("AddressSelectFieldList"), stored);
            m_fields = ParseAddressFields(stored);
        }
        for (int field : m_fields) {
            QString caption;
            CAddressBook::GetFieldCaption(caption, 0, field);
            titles << caption;
        }
    } else {
        titles << StringTableText(IDS_10206) << StringTableText(IDS_10207) << StringTableText(IDS_10208);
    }
    m_model->SetTitles(titles);
    // Columns are sized right after the titles change, because the column count may have changed.
    SizeColumns();
}

int CUnitfySearchListCtrl::InsertResult(CItemData* item)
{
    if (!item)
        return -1;
    // The payload always sits at row 0, so items inserted later show above items inserted earlier.
    item->Index = 0;
    item->SubIndex = 0;
    m_model->InsertFront(item);
    return 0;
}

void CUnitfySearchListCtrl::InsertSortedResults(std::vector<std::unique_ptr<CItemData>> results)
{
    // Ordering is left to OrderResultsForInsert with the current sort column and its flag; each
    // item is then inserted at the top in turn.
    OrderResultsForInsert(results, m_sortColumn, GetSortFlag(m_sortColumn));
    // Ownership passes to the model one release at a time; the vector is left holding nulls.
    for (std::unique_ptr<CItemData>& item : results)
        InsertResult(item.release());
}

void CUnitfySearchListCtrl::ClearRows()
{
    m_model->Clear();
}

void CUnitfySearchListCtrl::DeleteRow(int row)
{
    // Out-of-range rows, such as -1, are ignored.
    if (row >= 0 && row < GetRowCount())
        m_model->Remove(row);
}

int CUnitfySearchListCtrl::GetRowCount() const
{
    return m_model->rowCount();
}

CItemData* CUnitfySearchListCtrl::GetItemData(int row) const
{
    return m_model->Item(row);
}

QString CUnitfySearchListCtrl::CellText(int row, int column) const
{
    const CItemData* item = GetItemData(row);
    // A row with no payload or no record shows empty in every column.
    if (!item || !item->Record)
        return QString();
    if (m_mode != kAddressMode) {
        // Search columns: kind name, display text, title.
        switch (column) {
        case 0: return KindName(item->GetDataType());
        case 1: return item->GetDisplayText();
        case 2: return item->GetTitle();
        default: return QString();
        }
    }
    // In address mode only CAddressBook records have text; any other record, or a column beyond
    // the field list, is empty.
    auto* card = dynamic_cast<CAddressBook*>(item->Record);
    if (!card || column < 0 || column >= m_fields.size())
        return QString();
    const int field = m_fields[column];
    QString text;
    if (field == kBirthdayField) {
        // The birthday field is built from the year, month, day and solar flag instead of a stored
        // string.
        text = FormatYearMonthDayText(card->BirthYear, card->BirthMonth, card->BirthDay, card->Solar, UILanguageId());
    } else if (const QString* value = card->GetString(field)) {
        text = *value;
    }
    // Line breaks become spaces so that a multi-line value stays on one table line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return ExpandTabs(text);
}

QString CUnitfySearchListCtrl::TipText(int row, int column) const
{
    const CItemData* item = GetItemData(row);
    if (!item || !item->Record)
        return QString();
    if (column == 0)
        return m_mode == kAddressMode ? QString() : KindName(item->GetDataType());
    if (column == 2)
        return m_mode == kAddressMode ? QString() : item->GetTitle();
    QString text;
    if (IDocServices* doc = IDocServices::Current())
        doc->GetDataTooltipText(item->Record, text);
    if (!text.isEmpty())
        WrapAndTruncateText(text, theAppFont(), kTipChars);
    return text;
}

int CUnitfySearchListCtrl::ClientWidth() const
{
    // From the list's own size: the viewport learns its width only when a
    // hidden list is shown, and the first layout runs before that.
    const QScrollBar* bar = verticalScrollBar();
    const int barWidth = bar && bar->isVisibleTo(this) ? bar->width() : 0;
    return qMax(0, maximumViewportSize().width() - barWidth);
}

void CUnitfySearchListCtrl::SizeColumns(int width)
{
    if (width <= 0)
        width = ClientWidth();
    const int count = m_model->columnCount();
    // Search mode has fixed side columns and the middle takes the rest: a width of 800 gives 120,
    // 560, 120.
    if (m_mode == kSearchMode && count == 3) {
        setColumnWidth(0, 120);
        setColumnWidth(1, width - 240);
        setColumnWidth(2, 120);
    } else if (m_mode == kAddressMode && count > 0) {
        QString shares;
        if (IDocServices* doc = IDocServices::Current())
            doc->GetRegString(QStringLiteral("AddressSelectFieldWidth"), shares);
        QList<int> current;
        for (int i = 0; i < count; ++i)
            current << columnWidth(i);
        // Address mode computes widths from the current widths and the stored share string;
        // ComputeColumnWidths has to return at least count entries.
        const QList<int> widths = ComputeColumnWidths(width, current, shares);
        for (int i = 0; i < count; ++i)
            setColumnWidth(i, widths[i]);
    }
    // The header is told about the new widths and repainted.
    m_header->BeginEdit();
    m_header->viewport()->update();
}

void CUnitfySearchListCtrl::SaveColumnWidths(const QString& name)
{
    QList<int> widths;
    for (int i = 0; i < m_model->columnCount(); ++i)
        widths << columnWidth(i);
    // An empty result means there is nothing to store, and the stored value is left unchanged.
    const QString text = FormatColumnWidths(widths, ClientWidth());
    if (text.isEmpty())
        return;
    if (IDocServices* doc = IDocServices::Current())
        doc->SetRegString(name, text);
}

void CUnitfySearchListCtrl::OnHeaderClicked(int column)
{
    m_sortColumn = column;
    const int index = FlagIndex(column);
    // The flag flips between 0 and 1 for the field under the column, and it is flipped before the
    // message is sent, so the owner reads the new direction through GetSortFlag.
    if (index >= 0 && index < kColumnFlags)
        m_sortFlags[index] = m_sortFlags[index] ? 0 : 1;
    // Sent, not posted: the owner re-sorts before this returns.
    SendMessage(Owner(), UM_LIST_SORT, WPARAM(column), 0);
}

void CUnitfySearchListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Posted, so the owner handles it after this press has been processed by the table.
    PostMessage(Owner(), UM_EDIT_KILLFOCUS, 0, 0);
    QTableView::mousePressEvent(event);
}

void CUnitfySearchListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler runs first, so the selection is already updated when the owner gets the
    // click. The row is -1 when the click is below the last row.
    QTableView::mouseReleaseEvent(event);
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        SendMessage(Owner(), UM_LIST_CLICK, WPARAM(rowAt(pos.y())), 0);
    } else if (event->button() == Qt::RightButton) {
        // Right clicks within kMenuMargin of the left edge open no menu.
        if (pos.x() > kMenuMargin)
            ShowContextMenu(pos);
    }
}

void CUnitfySearchListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        SendMessage(Owner(), UM_LIST_DBLCLK, WPARAM(rowAt(event->position().toPoint().y())), 0);
}

void CUnitfySearchListCtrl::ShowContextMenu(const QPoint& pos)
{
    // Kept for the owner's commands, which act on the row under the last right click.
    m_hitRow = rowAt(pos.y());
    // In search mode a click on empty space opens no menu; address mode allows it so that Add
    // stays reachable.
    if (m_mode != kAddressMode && m_hitRow < 0)
        return;
    QMenu* menu = CreateTableMenu(kMenuResource, kSearchPopup, this);
    if (!menu)
        return;
    auto action = [menu](UINT id) { return FindMenuCommand(menu, id); };
    auto grey = [&](UINT id) {
        if (QAction* a = action(id))
            a->setEnabled(false);
    };
    auto remove = [&](UINT id) {
        if (QAction* a = action(id))
            menu->removeAction(a);
    };
    auto removeSeparators = [menu] {
        for (QAction* a : menu->actions())
            if (a->isSeparator())
                menu->removeAction(a);
    };
    // Edit is greyed when more than one row is selected.
    if (selectionModel() && selectionModel()->selectedRows().size() > 1)
        grey(ID_SEARCH_EDIT);
    if (m_mode == kAddressMode) {
        if (m_hitRow >= 0) {
            // In address mode Add is greyed over a row, and the row commands are greyed over empty
            // space; go-to-day is always removed.
            grey(ID_SEARCH_ADD);
        } else {
            grey(ID_SEARCH_EDIT);
            grey(ID_SEARCH_DELETE);
            grey(ID_SEARCH_SEND_MAIL);
        }
        removeSeparators();
        remove(ID_SEARCH_GOTO_DAY);
    } else {
        remove(ID_SEARCH_ADD);
        remove(ID_SEARCH_SEND_MAIL);
        remove(ID_SEARCH_EDIT_GROUP);
        const CItemData* item = GetItemData(m_hitRow);
        const int type = item && item->Record ? item->Record->GetDataType() : -1;
        // Only primary tasks, schedules and logs keep go-to-day; for any other row the separators
        // go with it.
        if (type != DT_PRIMARYTASK && type != DT_SCHEDULE && type != DT_PLOG) {
            removeSeparators();
            remove(ID_SEARCH_GOTO_DAY);
        }
    }
    if (QWidget* owner = Owner())
        RouteMenuCommands(menu, owner);
    // A QPointer, so it becomes null once the menu is destroyed.
    m_menu = menu;
    menu->popup(viewport()->mapToGlobal(pos));
}

bool CUnitfySearchListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // With tips off the event is still consumed, so the table shows no default tip either.
        if (!m_toolTips)
            return true;
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = TipText(rowAt(help->pos().y()), columnAt(help->pos().x()));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        return true;
    }
    return QTableView::viewportEvent(event);
}

void CUnitfySearchListCtrl::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Only search mode follows the new size; address-mode widths stay as they are until
    // SizeColumns is called.
    if (m_mode == kSearchMode)
        SizeColumns();
}
