/*
 * Shows the dialog's records as a table in one of three modes: 1 lists tasks with a column for the
 * status to set, 2 lists tasks, and 3 lists schedules. Each row owns its record together with a
 * tick and a status to set. Model and Delegate keep no data and read every cell back through the
 * list, so every change to the rows is followed by Refresh or a viewport update. Create must run
 * first, since it builds the model, delegate and header. Clicks tick rows and header clicks sort
 * or tick all; in mode 1 a chosen status comes back through OnMessage.
 */
#include "views/calendar/IncompletePrimaryTaskListCtrl.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>

#include "common/DateUtil.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/FontUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/MenuTable.h"
#include "views/calendar/TaskStatusWnd.h"
#include "views/calendar/UnifySearchHeaderCtrl.h"

namespace {
constexpr COLORREF kSelectedBack = MakeColorRef(0xF9, 0xE6, 0xA3);
constexpr COLORREF kTextColour = MakeColorRef(0x7D, 0x6B, 0x55);
constexpr int kStatusPopupWidth = 85;
constexpr int kStatusPopupHeight = 122;
constexpr UINT kPopupCloseMs = 10;
// The drop arrow's 9 by 6 px piece of the skin atlas, drawn beside a ticked row's chosen status.
const QRect kArrow(419, 211, 9, 6);
// The "상태 변경" header of the status-to-set column.
constexpr int kStatusToSetTitle = 19310;

// Each tab becomes four spaces, so a single-line cell shows a gap for it.
QString NoTabs(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return out;
}

// A Korean UI gives yyyy/mm/dd and any other language mm/dd/yyyy, with hh:mm added when withTime
// is set.
QString DateText(const COleDateTime& t, bool withTime)
{
    const bool korean = UILanguageId() == kLanguageKorean;
    QString text = korean ? QString::asprintf("%04d/%02d/%02d", t.GetYear(), t.GetMonth(), t.GetDay())
                          : QString::asprintf("%02d/%02d/%04d", t.GetMonth(), t.GetDay(), t.GetYear());
    if (withTime)
        text += QString::asprintf(" %02d:%02d", t.GetHour(), t.GetMinute());
    return text;
}
} // namespace

// --- model -----------------------------------------------------------------------

class CIncompletePrimaryTaskListCtrl::Model : public QAbstractTableModel
{
public:
    explicit Model(CIncompletePrimaryTaskListCtrl* list)
        : QAbstractTableModel(list)
        , m_list(list)
    {
    }
    // A flat table: an index with a valid parent has no rows or columns.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_list->GetRowCount(); }
    int columnCount(const QModelIndex& parent) const override
    {
        return parent.isValid() ? 0 : m_list->GetColumnCount();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return m_list->CellText(index.row(), index.column());
        // Only column 0 reports a check state; the delegate draws the box itself.
        if (role == Qt::CheckStateRole && index.column() == 0)
            return m_list->IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QVariant();
        const int mode = m_list->GetMode();
        if (mode == 3) {
            static const int ids[] = {0, 10399, 10398};
            return section > 0 && section < 3 ? StringTableText(ids[section]) : QString();
        }
        static const int ids[] = {0, 10399, 10396, 10397, 10398, kStatusToSetTitle};
        return section > 0 && section < 6 ? StringTableText(ids[section]) : QString();
    }
    // The rows live in the list, not in the model. After they change, an empty reset tells the
    // view to read every cell again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    CIncompletePrimaryTaskListCtrl* m_list;
};

// --- row drawing -------------------------------------------------------------------

class CIncompletePrimaryTaskListCtrl::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(CIncompletePrimaryTaskListCtrl* list)
        : QStyledItemDelegate(list)
        , m_list(list)
        , m_font(CreateResourceFont(10005, 14, 400))
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        const int column = index.column();
        const bool selected = option.state & QStyle::State_Selected;
        const QRect cell = option.rect;
        painter->save();
        painter->fillRect(cell, selected ? ColorFromRef(kSelectedBack) : option.palette.color(QPalette::Base));
        painter->setFont(m_font);
        painter->setPen(ColorFromRef(kTextColour));
        const CSkinAtlas& skin = GetImageBitmap(FALSE);
        const auto* task = dynamic_cast<const CPrimaryTask*>(m_list->GetRecord(row));
        const int mode = m_list->GetMode();
        const auto centred = [&cell](QSize size) {
            return QPoint(cell.left() + (cell.width() - size.width()) / 2,
                          cell.top() + (cell.height() - size.height()) / 2);
        };
        const auto statusPicture = [&](int status) {
            // Status pictures lie 16 px apart in the atlas, clamped to 0..6, so status 3 starts at
            // x 48. A selected row takes the other strip.
            const QRect piece(qBound(0, status, 6) * 16, selected ? 1225 : 1241, 16, 16);
            skin.DrawCell(*painter, centred(piece.size()), piece);
        };
        if (column == 0) {
            QStyleOptionButton box;
            box.state = QStyle::State_Enabled | (m_list->IsChecked(row) ? QStyle::State_On : QStyle::State_Off);
            const QSize size(13, 13);
            box.rect = QRect(centred(size), size);
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, m_list);
        } else if (column == 1) {
            painter->drawText(cell, Qt::AlignCenter | Qt::TextSingleLine, m_list->CellText(row, column));
        } else if (mode != 3 && column == 2 && task) {
            statusPicture(task->Status);
        } else if (mode != 3 && column == 3 && task) {
            // Priorities work the same way at 17 px apart, clamped to 0..9, so priority 4 starts
            // at x 68.
            const QRect piece(qBound(0, int(task->Priority), 9) * 17, selected ? 1195 : 1208, 17, 13);
            skin.DrawCell(*painter, centred(piece.size()), piece);
        } else if ((mode == 3 && column == 2) || (mode != 3 && column == 4)) {
            QString text = ShownText(m_list->CellText(row, column));
            // CRLF is replaced before a lone LF, so a Windows line break becomes one space, not
            // two.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            text.replace(QLatin1Char('\n'), QLatin1Char(' '));
            const QRect r = cell.adjusted(5, 0, 0, 0);
            painter->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              QFontMetrics(m_font).elidedText(text, Qt::ElideRight, r.width()));
        } else if (mode == 1 && column == 5 && m_list->IsChecked(row)) {
            statusPicture(m_list->GetStatusToSet(row));
            // The arrow is centred vertically and ends 5 px before the cell's right edge: its left
            // is right + 1 − 5 − 9.
            skin.DrawCell(*painter,
                          QPoint(cell.right() + 1 - 5 - kArrow.width(), cell.top() + (cell.height() - kArrow.height()) / 2),
                          kArrow);
        }
        painter->restore();
    }

private:
    CIncompletePrimaryTaskListCtrl* m_list;
    QFont m_font;
};

// --- list ------------------------------------------------------------------------------

CIncompletePrimaryTaskListCtrl::CIncompletePrimaryTaskListCtrl(QWidget* parent)
    : QTableView(parent)
    , CMessageTarget(this)
{
}

CIncompletePrimaryTaskListCtrl::~CIncompletePrimaryTaskListCtrl()
{
    if (m_menu)
        m_menu->deleteLater();
}

BOOL CIncompletePrimaryTaskListCtrl::Create(const QRect& rect, QWidget* parent, UINT id, int mode)
{
    // A mode outside 1..3 falls back to 1, so 0 or 4 behave as the daily list.
    m_mode = mode >= 1 && mode <= 3 ? mode : 1;
    setParent(parent);
    setObjectName(QString::number(id));
    m_model = new Model(this);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    m_header = new CUnifySearchHeaderCtrl(this);
    setHorizontalHeader(m_header);
    m_header->SetListCtrl(this);
    m_header->SetFixedHeight(kHeaderHeight);
    m_header->setSectionResizeMode(QHeaderView::Fixed);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) { OnHeaderClicked(column); });
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only mode 1 allows several selected rows, which its context menu then takes together.
    setSelectionMode(m_mode == 1 ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // Nothing is edited in place; ticks and status changes come from mousePressEvent.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameShape(QFrame::NoFrame);
    setWordWrap(false);
    setGeometry(rect);
    SizeColumns();
    show();
    return TRUE;
}

int CIncompletePrimaryTaskListCtrl::GetColumnCount() const
{
    return m_mode == 1 ? 6 : (m_mode == 2 ? 5 : 3);
}

void CIncompletePrimaryTaskListCtrl::SizeColumns()
{
    if (!m_header)
        return;
    // These are fractions of the viewport width for every column but the last, which takes what is
    // left plus 2. In mode 3 at 400 px, columns 0 and 1 get 24 and 160, and column 2 gets 400 −
    // 184 + 2 = 218.
    static const double kWidths[3][5] = {{0.06, 0.19, 0.05, 0.06, 0.45}, {0.06, 0.30, 0.06, 0.06}, {0.06, 0.40}};
    const int count = GetColumnCount();
    const int width = viewport()->width();
    int used = 0;
    for (int c = 0; c + 1 < count; ++c) {
        const int w = int(width * kWidths[m_mode - 1][c]);
        setColumnWidth(c, w);
        used += w;
    }
    setColumnWidth(count - 1, qMax(0, width - used + 2));
}

void CIncompletePrimaryTaskListCtrl::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    SizeColumns();
}

// Called after every change to m_rows, so the model's row count and the column widths follow.
void CIncompletePrimaryTaskListCtrl::Refresh()
{
    if (m_model)
        m_model->Reset();
    SizeColumns();
    viewport()->update();
}

void CIncompletePrimaryTaskListCtrl::AddRecord(CBaseData* record)
{
    if (!record)
        return;
    // The row takes ownership of record. A task starts with its current status as the status to
    // set.
    Row row;
    row.record.reset(record);
    if (const auto* task = dynamic_cast<const CPrimaryTask*>(record))
        row.statusToSet = task->Status;
    m_rows.push_back(std::move(row));
    Refresh();
}

CBaseData* CIncompletePrimaryTaskListCtrl::GetRecord(int row) const
{
    return row >= 0 && row < GetRowCount() ? m_rows[size_t(row)].record.get() : nullptr;
}

bool CIncompletePrimaryTaskListCtrl::IsChecked(int row) const
{
    return row >= 0 && row < GetRowCount() && m_rows[size_t(row)].checked;
}

void CIncompletePrimaryTaskListCtrl::SetChecked(int row, bool checked)
{
    if (row < 0 || row >= GetRowCount())
        return;
    m_rows[size_t(row)].checked = checked;
    viewport()->update();
}

int CIncompletePrimaryTaskListCtrl::GetStatusToSet(int row) const
{
    // An out-of-range row answers 6, the highest status SetStatusToSet accepts.
    return row >= 0 && row < GetRowCount() ? m_rows[size_t(row)].statusToSet : 6;
}

void CIncompletePrimaryTaskListCtrl::SetStatusToSet(int row, int status)
{
    if (row < 0 || row >= GetRowCount() || status < 0 || status > 6)
        return;
    m_rows[size_t(row)].statusToSet = status;
    viewport()->update();
}

// The caller receives the record and its ownership, and every later row moves up one index.
std::unique_ptr<CBaseData> CIncompletePrimaryTaskListCtrl::TakeRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return nullptr;
    std::unique_ptr<CBaseData> record = std::move(m_rows[size_t(row)].record);
    m_rows.erase(m_rows.begin() + row);
    Refresh();
    return record;
}

std::vector<int> CIncompletePrimaryTaskListCtrl::SelectedRowList() const
{
    std::vector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Sorted ascending, because TakeSelectedRows walks these rows from the back to keep the
    // indices valid while rows are erased.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QString CIncompletePrimaryTaskListCtrl::CellText(int row, int column) const
{
    const CBaseData* record = GetRecord(row);
    if (!record)
        return QString();
    if (m_mode == 3) {
        const auto* s = dynamic_cast<const CSchedule*>(record);
        if (!s)
            return QString();
        if (column == 1)
            return DateText(s->StartTime, true);
        return column == 2 ? NoTabs(s->Content) : QString();
    }
    const auto* t = dynamic_cast<const CPrimaryTask*>(record);
    if (!t)
        return QString();
    switch (column) {
    // Mode 1 shows the task date as month and day, and mode 2 shows it in full. The status and
    // priority cells hold numbers, which the delegate paints as pictures and sorting compares as
    // text.
    case 1: return m_mode == 1 ? FormatMonthDay(t->TaskDate) : DateText(t->TaskDate, false);
    case 2: return QString::number(t->Status);
    case 3: return QString::number(t->Priority);
    case 4: return NoTabs(t->Content);
    case 5: return m_mode == 1 ? QString::number(GetStatusToSet(row)) : QString();
    default: return QString();
    }
}

QString CIncompletePrimaryTaskListCtrl::SortKey(int row, int column) const
{
    const CBaseData* record = GetRecord(row);
    if (column == 1) {
        if (const auto* s = dynamic_cast<const CSchedule*>(record)) {
            const COleDateTime& t = s->StartTime;
            // Zero-padded fields make text order follow time order: month 3 becomes 03, which
            // compares below 11 as text, while 3 alone would not.
            return QString::asprintf("%04d%02d%02d%02d%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
                                     t.GetMinute());
        }
        if (const auto* t = dynamic_cast<const CPrimaryTask*>(record))
            return QString::asprintf("%04d%02d%02d", t->TaskDate.GetYear(), t->TaskDate.GetMonth(),
                                     t->TaskDate.GetDay());
        return QString();
    }
    return CellText(row, column);
}

void CIncompletePrimaryTaskListCtrl::SortByColumn(int column)
{
    // Only columns 1 to 4 sort, and in mode 3, with three columns, only 1 and 2.
    if (column < 1 || column > 4 || column >= GetColumnCount())
        return;
    m_sortColumn = column;
    // Each call flips the column's direction flag, so clicking a header twice reverses the order.
    m_sortFlags[column] = m_sortFlags[column] ? 0 : 1;
    const bool ascending = m_sortFlags[column] == 0;
    const int n = GetRowCount();
    std::vector<QString> keys(static_cast<size_t>(n));
    for (int r = 0; r < n; ++r)
        keys[size_t(r)] = SortKey(r, column);
    // A plain exchange orders the rows: for each i, every later j is swapped in when out of order.
    // The key moves with its row, so keys[i] always describes m_rows[i]. This sort is not stable,
    // so rows with equal keys can change places.
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const int c = QString::compare(keys[size_t(i)], keys[size_t(j)]);
            if ((ascending && c > 0) || (!ascending && c < 0)) {
                std::swap(keys[size_t(i)], keys[size_t(j)]);
                std::swap(m_rows[size_t(i)], m_rows[size_t(j)]);
            }
        }
    }
    Refresh();
}

void CIncompletePrimaryTaskListCtrl::ToggleAll()
{
    // If any row is unticked, every row gets ticked; only when all are ticked are all cleared. An
    // empty list stays as it is.
    bool anyClear = false;
    for (const Row& row : m_rows)
        anyClear = anyClear || !row.checked;
    for (Row& row : m_rows)
        row.checked = anyClear;
    viewport()->update();
}

void CIncompletePrimaryTaskListCtrl::OnHeaderClicked(int column)
{
    if (column == 0)
        ToggleAll();
    else
        SortByColumn(column);
}

QRect CIncompletePrimaryTaskListCtrl::CellRect(int row, int column) const
{
    // The rect is in viewport coordinates. Without a model the index is invalid and the rect is
    // empty.
    return visualRect(m_model ? m_model->index(row, column) : QModelIndex());
}

void CIncompletePrimaryTaskListCtrl::OpenStatusPopup(int row)
{
    if (m_mode != 1 || row < 0 || row >= GetRowCount())
        return;
    // One popup object is kept and reused; an open popup is destroyed before the new one is built.
    if (!m_statusPopup)
        m_statusPopup = std::make_unique<CTaskStatusWnd>();
    if (m_statusPopup->IsOpen())
        m_statusPopup->Destroy();
    const QRect cell = CellRect(row, 5);
    // The cell is mapped to the screen, so the popup opens just below it, aligned with its left
    // edge.
    const QRect screen(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    m_statusPopup->SetNoDatePicker(TRUE);
    m_statusPopup->SetTaskDate(COleDateTime::GetCurrentTime());
    m_statusPopup->SetCurrentChoice(GetStatusToSet(row));
    m_statusPopup->SetOwnerRect(screen);
    m_statusPopup->SetTargetCell(row, 5);
    const int left = screen.x();
    const int top = screen.y() + screen.height();
    m_statusPopup->Create(left, top, left + kStatusPopupWidth, top + kStatusPopupHeight, parentWidget(),
                          IDC_TASK_POPUP);
    m_statusPopup->SetOwner(this);
    m_statusPopup->StartCloseTimer(kPopupCloseMs);
}

void CIncompletePrimaryTaskListCtrl::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // A right click selects the row under it only when that row is not already selected, so a
        // multi-row selection survives for the menu. The base handler is skipped, so the selection
        // stays as it is.
        if (index.isValid() && selectionModel() && !selectionModel()->isRowSelected(index.row(), QModelIndex()))
            selectRow(index.row());
        if (index.isValid() && m_mode == 1)
            ShowContextMenu(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !index.isValid())
        return;
    const int row = index.row();
    // A left click on the status column in mode 1 always ticks the row before opening the popup.
    // Anywhere else the click flips the tick, so a click on any cell ticks or unticks its row.
    if (m_mode == 1 && index.column() == 5) {
        SetChecked(row, true);
        OpenStatusPopup(row);
    } else {
        SetChecked(row, !IsChecked(row));
    }
}

void CIncompletePrimaryTaskListCtrl::ShowContextMenu(const QPoint& globalPos)
{
    QMenu* menu = CreateTableMenu(156, 16, this);
    if (!menu)
        return;
    // Menu commands go to the parent, the dialog, whose OnCommand takes them.
    RouteMenuCommands(menu, parentWidget());
    m_menu = menu;
    // m_menu is cleared when its menu is destroyed, so the destructor never calls deleteLater on a
    // menu that is already gone. The check keeps an older menu's end from clearing a newer one.
    connect(menu, &QObject::destroyed, this, [this, menu]() {
        if (m_menu == menu)
            m_menu = nullptr;
    });
    menu->popup(globalPos);
}

LRESULT CIncompletePrimaryTaskListCtrl::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == UM_TASK_STATUS_CHOSEN) {
        // The row comes in the high word of wParam and the status in lParam. SetStatusToSet
        // ignores a row or status out of range.
        const int row = HIWORD(wParam);
        SetStatusToSet(row, int(lParam));
        return 1;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}
