/*
 * Shows the primary tasks of one day (kind 1) or one week (kind 7) in a smart list, with
 * skin-drawn bands, and for the day pane four action buttons. SetPaneKind and SetDate fix the
 * pane's date range, InitList creates the list once, and LoadTasks queries the document for that
 * range, filters and orders the tasks, then places each one through AddOccurrence, directly or
 * through the repeat expanders. Sort keys, sort directions and the wrap flag are read from and
 * written to stored settings, and header clicks, Tab and clipboard, pop-up and drag messages all
 * arrive through OnMessage and end by reloading the list.
 */
#include "views/calendar/TaskView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>

#include "data/DataType.h"
#include "data/PrimaryTask.h"
#include "data/RecordPtrList.h"
#include "data/RepeatExpand.h"
#include "data/TrellaneDoc.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/ColorUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "views/calendar/LoadMaskSource.h"
#include "views/calendar/PaneDays.h"

namespace {
constexpr UINT kListId = 0xFFFF;
constexpr COLORREF kBandColor = MakeColorRef(0xE1, 0xD9, 0xD1);
// Kind 1: the band over the list; kind 7: the band left of it.
constexpr int kDayBandHeight = 30;
constexpr int kDayButtonBand = 25;
constexpr int kWeekBandWidth = 59;
// Source rectangles in the skin atlas for the label drawn in the day and week bands.
const QRect kDayLabel(141, 212, 98, 30);
const QRect kWeekLabel(955, 94, 58, 19);

// A stored integer setting; def when it is missing or empty.
int StoredInt(CTrellaneDoc* doc, const QString& name, int def)
{
    // The string read tells a missing or blank setting from a stored 0, which the integer read
    // alone would not.
    QString text;
    int value = def;
    if (!doc || !doc->GetRegString(name, text) || text.trimmed().isEmpty() || !doc->GetRegInt(name, &value))
        return def;
    return value;
}

const char* const kDirectionKeys[3] = {"TaskSort1Type", "TaskSort2Type", "TaskSort3Type"};

// -1, 0 or 1 as a compares to b on the key.
int CompareOn(int key, const CPrimaryTask* a, const CPrimaryTask* b)
{
    switch (key) {
    case CTaskView::SortStatus:
        return a->Status < b->Status ? -1 : (a->Status > b->Status ? 1 : 0);
    case CTaskView::SortPriority:
        return a->Priority < b->Priority ? -1 : (a->Priority > b->Priority ? 1 : 0);
    default: {
        const int c = QString::compare(a->Content, b->Content);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    }
}
} // namespace

CTaskView::CTaskView(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
{
    setFocusPolicy(Qt::StrongFocus);
    // The constructor reads settings before SetPaneKind runs, with the kind still at its initial
    // value.
    SetDate(COleDateTime::GetCurrentTime());
    ReadSortSettings();
    ReadMultiLine();
}

CTaskView::~CTaskView()
{
    if (m_menu)
        m_menu->deleteLater();
}

CTrellaneDoc* CTaskView::Doc() const
{
    return theDoc;
}

// --- set-up -------------------------------------------------------------------

void CTaskView::SetPaneKind(int kind)
{
    // Any kind other than 1 becomes the week pane.
    m_kind = kind == 1 ? 1 : 7;
    SetDate(m_day);
    ReadMultiLine();
    if (m_kind == 1)
        CreateButtons();
    LayoutChildren();
}

void CTaskView::CreateButtons()
{
    static const struct {
        UINT id;
        int image;
    } kButtons[] = {{ID_TASK_ADD, 0}, {ID_TASK_MODIFY, 1}, {ID_TASK_DELETE, 2}, {ID_TASK_DELETE_DAY, 3}};
    for (const auto& b : kButtons) {
        // Calling SetPaneKind again creates no second set of buttons.
        if (m_buttons.count(b.id))
            continue;
        auto* button = new CImageRgnButton(this, int(b.id));
        button->SetImage(b.image, CSkinContext::Current().ButtonItemColorIndex());
        button->show();
        m_buttons[b.id] = button;
    }
}

CImageRgnButton* CTaskView::GetButton(UINT id) const
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

void CTaskView::EnableButtons(BOOL enable)
{
    for (const auto& [id, button] : m_buttons)
        button->setEnabled(enable != 0);
}

void CTaskView::InitList()
{
    if (m_list)
        return;
    // Only a day pane takes the first of the style flags, and only a week pane the fourth.
    const bool day = m_kind == 1;
    m_list = new CGXSmartListCtrl();
    m_list->SetMode(day ? 1 : 2);
    m_list->SetStyleFlags(day, true, true, !day, true, true, true);
    m_list->Create(CGXSmartListCtrl::WS_VISIBLE_STYLE, QRect(), this, kListId);
    m_list->SetBaseDate(m_rangeStart);
    // Tab belongs to the pane (rows wrap or not) before Qt's focus chain
    // sees it; the press position tells a drag from a click.
    m_list->installEventFilter(this);
    if (m_list->viewport())
        m_list->viewport()->installEventFilter(this);
    LayoutChildren();
}

QWidget* CTaskView::PaneList()
{
    return m_list;
}

void CTaskView::SetDate(const COleDateTime& date)
{
    m_day = date;
    COleDateTime start = PaneDayStart(date);
    // A week pane starts on the day GetDayOfWeek numbers 1: a date whose number is 4 moves back 3
    // days.
    if (m_kind != 1)
        start = start - COleDateTimeSpan(double(start.GetDayOfWeek() - 1));
    m_rangeStart = start;
    // The end is the end of the start day for a day pane and of the sixth day after it for a week
    // pane.
    m_rangeEnd = PaneDayEnd(start + COleDateTimeSpan(m_kind == 1 ? 0.0 : 6.0));
    if (m_list)
        m_list->SetBaseDate(m_rangeStart);
}

void CTaskView::GetGridRange(COleDateTime& first, COleDateTime& last) const
{
    first = m_rangeStart;
    last = m_rangeEnd;
}

// --- settings -------------------------------------------------------------------

void CTaskView::ReadSortSettings()
{
    CTrellaneDoc* doc = Doc();
    int key1 = StoredInt(doc, QStringLiteral("TaskSort1"), SortStatus);
    int key2 = StoredInt(doc, QStringLiteral("TaskSort2"), SortPriority);
    // Out-of-range stored keys fall back to status first and priority second.
    if (key1 < 0 || key1 > 2)
        key1 = SortStatus;
    if (key2 < 0 || key2 > 2)
        key2 = SortPriority;
    // Two equal keys: the next one in turn, so the second key always exists.
    if (key1 == key2)
        key2 = (key1 + 1) % 3;
    m_sortKey1 = key1;
    m_sortKey2 = key2;
    for (int k = 0; k < 3; ++k)
        m_sortOrder[k] = StoredInt(doc, QString::fromLatin1(kDirectionKeys[k]), 0);
}

void CTaskView::ReadMultiLine()
{
    const QString key = m_kind == 1 ? QStringLiteral("TaskMultiLineDay") : QStringLiteral("TaskMultiLineWeek");
    m_multiLine = StoredInt(Doc(), key, 1) != 0;
}

void CTaskView::SortByHeader(int key)
{
    if (key < 0 || key > 2)
        return;
    CTrellaneDoc* doc = Doc();
    // Each header click flips that key's direction, whether or not the key changes place.
    m_sortOrder[key] = m_sortOrder[key] ? 0 : 1;
    if (doc)
        doc->SetRegInt(QString::fromLatin1(kDirectionKeys[key]), m_sortOrder[key]);
    // A new first key pushes the old first key into second place; clicking the current first key
    // only flips its direction, and the two keys always stay distinct.
    if (key != m_sortKey1) {
        m_sortKey2 = m_sortKey1;
        m_sortKey1 = key;
    }
    if (doc) {
        doc->SetRegInt(QStringLiteral("TaskSort2"), m_sortKey2);
        doc->SetRegInt(QStringLiteral("TaskSort1"), m_sortKey1);
    }
    LoadTasks();
}

void CTaskView::ToggleMultiLine()
{
    m_multiLine = !m_multiLine;
    if (CTrellaneDoc* doc = Doc())
        doc->SetRegInt(m_kind == 1 ? QStringLiteral("TaskMultiLineDay") : QStringLiteral("TaskMultiLineWeek"),
                       m_multiLine ? 1 : 0);
    LoadTasks();
}

// --- loading ----------------------------------------------------------------------

bool CTaskView::IsTaskTouchingRange(const CPrimaryTask* task) const
{
    if (!task)
        return false;
    // The task's span widens to its repeat start and repeat end for a repeating task; the pane
    // shows it if that span overlaps the range.
    double start = PaneDayNumber(task->TaskDate);
    double end = start;
    if (task->Repeat != 0) {
        start = qMin(start, PaneDayNumber(task->RepeatStartDate));
        end = qMax(end, PaneDayNumber(task->GetRepeatEndTime()));
    }
    return PaneDayNumber(m_rangeStart) <= end && start <= PaneDayNumber(m_rangeEnd);
}

BOOL CTaskView::IsRecordInRange(const CBaseData* record) const
{
    const auto* task = dynamic_cast<const CPrimaryTask*>(record);
    // True only for a repeating task record; any other record, or one that is not a task, gives
    // false.
    return task && task->Repeat != 0;
}

void CTaskView::SortTasks(std::vector<CPrimaryTask*>& tasks) const
{
    // The third key is the one the first two leave out: keys 0 and 2 leave 1.
    int third = 0;
    while (third == m_sortKey1 || third == m_sortKey2)
        ++third;
    const int keys[3] = {m_sortKey1, m_sortKey2, third};
    // Each position i ends up holding the first task left in order: tasks[i] is exchanged with
    // each later task that should come before it, judged on the first key that differs.
    for (size_t i = 0; i + 1 < tasks.size(); ++i) {
        for (size_t j = i + 1; j < tasks.size(); ++j) {
            for (int key : keys) {
                const int c = CompareOn(key, tasks[i], tasks[j]);
                if (c == 0)
                    continue;
                const bool ascending = m_sortOrder[key] != 0;
                if ((ascending && c > 0) || (!ascending && c < 0))
                    std::swap(tasks[i], tasks[j]);
                break;
            }
        }
    }
}

void CTaskView::PlaceTask(CPrimaryTask* task, const CMaskSource* masks)
{
    if (!task || !IsTaskTouchingRange(task))
        return;
    // A task is expanded when it repeats or its own date lies outside the range; otherwise it is
    // added once on its date.
    const bool expand = task->Repeat != 0 || PaneDayNumber(task->TaskDate) < PaneDayNumber(m_rangeStart)
                        || PaneDayNumber(task->TaskDate) > PaneDayNumber(m_rangeEnd);
    // The mask path uses the exception rows loaded for all series in LoadTasks.
    if (expand && masks)
        ExpandRepeat(m_rangeStart, m_rangeEnd, task, this, *masks);
    else if (expand)
        ExpandPrimaryTaskRepeat(m_rangeStart, m_rangeEnd, task, this);
    else
        AddOccurrence(task->TaskDate, task->TaskDate, m_rangeStart, m_rangeEnd, task);
}

int CTaskView::LoadTasks()
{
    if (!m_list)
        return 0;
    m_list->DeleteAllCells();
    // The week pane rereads its wrap and sort settings on every load, while the day pane keeps the
    // values in memory.
    if (m_kind != 1) {
        ReadMultiLine();
        ReadSortSettings();
    }
    m_list->SetStyleFlag(CGXSmartListCtrl::WrapText, m_multiLine != 0);
    CTrellaneDoc* doc = Doc();
    if (!doc)
        return 0;

    CRecordPtrList records;
    doc->SetQueryStartDate(m_rangeStart);
    doc->SetQueryEndDate(m_rangeEnd);
    doc->SetTaskSort(m_sortKey1, m_sortKey2);
    doc->SetTaskSortOrder(m_sortOrder);
    const int result = doc->GetData(DT_PRIMARYTASK, records);
    if (result != -1) {
        std::vector<CPrimaryTask*> tasks;
        tasks.reserve(size_t(records.GetCount()));
        for (CBaseData* record : records) {
            auto* task = dynamic_cast<CPrimaryTask*>(record);
            // Records that are not tasks or lie outside the range are dropped before sorting.
            if (task && IsTaskTouchingRange(task))
                tasks.push_back(task);
        }
        SortTasks(tasks);
        // The exception rows of all the series at once, not a query each.
        std::vector<const CBaseData*> series;
        for (const CPrimaryTask* task : tasks) {
            if (task->Repeat != 0)
                series.push_back(task);
        }
        CLoadMaskSource masks;
        masks.LoadFor(*doc, series);
        for (CPrimaryTask* task : tasks)
            PlaceTask(task, &masks);
    }
    // Placement has to finish before the records are removed, because the list was given the task
    // pointers.
    records.RemoveAll(TRUE);
    m_list->SetBaseDate(m_rangeStart);
    // The scroll row set by ReloadAndFocus applies to this one load only and then resets to 0.
    m_list->ScrollToRow(m_scrollRow);
    m_scrollRow = 0;
    // 1 on success; 0 when the query returned -1, and 0 too from the early returns for no list or
    // no document.
    return result == -1 ? 0 : 1;
}

void CTaskView::AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd, const COleDateTime&,
                              const COleDateTime&, CBaseData* record)
{
    if (!m_list || !record)
        return;
    const double first = PaneDayNumber(m_rangeStart);
    const double last = PaneDayNumber(m_rangeEnd);
    // A task's occurrence is its one day: the expander hands the next
    // occurrence's start as the end of some kinds.
    const double lastDay = qMin(PaneDayNumber(occEnd), PaneDayNumber(occStart));
    for (double day = PaneDayNumber(occStart); day <= lastDay; day += 1.0) {
        if (day < first || day > last)
            continue;
        // The day pane puts every item in column 0; the week pane uses the day's offset from the
        // range start, so the fourth day goes to column 3.
        m_list->AddItem(record, -1, m_kind == 1 ? 0 : int(day - first));
    }
}

// --- layout and painting ------------------------------------------------------------

void CTaskView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutChildren();
}

void CTaskView::LayoutChildren()
{
    QRect list = rect();
    if (m_kind == 1) {
        list.setTop(list.top() + kDayBandHeight);
        list.setBottom(list.bottom() - kDayButtonBand);
    } else {
        list.setLeft(list.left() + kWeekBandWidth);
    }
    if (m_list)
        m_list->setGeometry(list);
    if (m_kind == 1 && m_buttons.size() == 4) {
        const int bottom = rect().bottom() + 1;
        // Buttons are 20 px squares along the bottom, right-aligned 39 px from the edge and 40 px
        // apart: width 400 puts them at x 361, 321, 281 and 241, from delete-day leftward to add.
        int left = rect().right() + 1 - 19 - 20;
        for (UINT id : {ID_TASK_DELETE_DAY, ID_TASK_DELETE, ID_TASK_MODIFY, ID_TASK_ADD}) {
            GetButton(id)->setGeometry(left, bottom - 20, 20, 20);
            left -= 40;
        }
    }
}

void CTaskView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CSkinAtlas& skin = GetImageBitmap(FALSE);
    if (m_kind == 1) {
        painter.fillRect(QRect(0, 0, width(), kDayBandHeight), ColorFromRef(kBandColor));
        // The label is centered horizontally in the top band; the week label is centered in the
        // left band.
        skin.DrawCell(painter, QPoint(width() / 2 - kDayLabel.width() / 2, 0), kDayLabel);
        painter.fillRect(QRect(0, height() - kDayButtonBand, width(), kDayButtonBand), ColorFromRef(kBandColor));
    } else {
        painter.fillRect(QRect(0, 0, kWeekBandWidth, height()), ColorFromRef(kBandColor));
        skin.DrawCell(painter,
                      QPoint((kWeekBandWidth - kWeekLabel.width()) / 2, (height() - kWeekLabel.height()) / 2),
                      kWeekLabel);
    }
}

void CTaskView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Focus given to the pane passes on to its list.
    if (m_list && !m_list->hasFocus())
        m_list->setFocus(Qt::OtherFocusReason);
}

void CTaskView::FocusList()
{
    if (m_list)
        m_list->setFocus(Qt::OtherFocusReason);
}

void CTaskView::ReloadAndFocus(int scrollRow)
{
    m_scrollRow = scrollRow;
    LoadTasks();
    FocusList();
}

// --- messages ---------------------------------------------------------------------

bool CTaskView::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_list)
        return false;
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+Tab still goes on to the list; plain Tab is taken and toggles row wrapping.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ControlModifier)) {
            ToggleMultiLine();
            return true;
        }
        return false;
    }
    if (watched == m_list->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                m_pressed = true;
                // Global press and move positions are kept while the left button is down and
                // cleared on release.
                m_pressPos = m_movePos = mouse->globalPosition().toPoint();
            }
            break;
        }
        case QEvent::MouseMove:
            m_movePos = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            break;
        case QEvent::MouseButtonRelease:
            m_pressed = false;
            break;
        default:
            break;
        }
    }
    // Events are never consumed here apart from Tab, so the list still handles every click.
    return false;
}

LRESULT CTaskView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam));
    case UM_GX_ACTIVATE:
    case UM_FORWARD_TASK:
        OpenRequest(wParam, int(qint64(lParam)));
        return 1;
    case UM_GX_CONTEXTMENU:
        // wParam carries a pointer to the menu position; a null pointer shows no menu, but the
        // message still counts as handled.
        if (const QPoint* point = reinterpret_cast<const QPoint*>(wParam))
            ShowContextMenu(*point);
        return 1;
    case UM_GX_DELETE:
        DeleteSelected();
        return 1;
    case UM_GX_CLIPBOARD:
        if (wParam == 1)
            CopyToClipboard(FALSE);
        else if (wParam == 2)
            CopyToClipboard(TRUE);
        else if (wParam == 3)
            PasteFromClipboard();
        return 1;
    case UM_GX_SORT:
        SortByHeader(int(qint64(wParam)));
        return 1;
    case UM_TASK_STATUS_CHOSEN:
        OnStatusChosen(wParam, lParam);
        return 1;
    case UM_TASK_PRIORITY_CHOSEN:
        OnPriorityChosen(wParam, lParam);
        return 1;
    case 0x80F:
        return 1;
    case UM_DRAG_START:
        OnDragStart(int(qint64(wParam)), int(qint64(lParam)));
        return 0;
    case UM_DROP_ITEM:
        return OnDropItem(reinterpret_cast<const QByteArray*>(wParam), int(qint64(lParam)));
    case UM_RELOAD_TASK:
    case UM_REFRESH_VIEW:
        LoadTasks();
        // Reloading answers -1, unlike the other handled messages.
        return -1;
    default:
        return CMessageTarget::OnMessage(msg, wParam, lParam);
    }
}

int CTaskView::OnCommand(UINT id)
{
    switch (id) {
    // The add button always creates in column 0, the key and menu commands in the list's current
    // column.
    case ID_TASK_ADD: NewTask(0); return 1;
    case ID_TASK_ADD_KEY:
    case ID_TASK_MENU_ADD: NewTask(m_list ? m_list->GetCurrentColumn() : 0); return 1;
    case ID_TASK_MODIFY:
    case ID_TASK_MODIFY_KEY:
    case ID_TASK_MENU_MODIFY: EditSelected(); return 1;
    case ID_TASK_DELETE:
    case ID_TASK_DELETE_KEY:
    case ID_TASK_MENU_DELETE: DeleteSelected(); return 1;
    case ID_TASK_DELETE_DAY: DeleteAllShown(); return 1;
    case ID_TASK_MENU_COPY: CopyToClipboard(FALSE); return 1;
    case ID_TASK_MENU_CUT: CopyToClipboard(TRUE); return 1;
    case ID_TASK_MENU_PASTE: PasteFromClipboard(); return 1;
    case ID_TASK_GOTO_DAY: GoToDay(); return 1;
    // 0 reports the command as not handled.
    default: return 0;
    }
}
