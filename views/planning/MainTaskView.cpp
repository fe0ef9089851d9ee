/*
 * Shows a list of main tasks with add, edit, delete and delete-all buttons, and a vertical
 * splitter beside it holding a schedule pane and a task pane under a week date header. The list is
 * filled from theDoc by LoadMainTasks, and adding, editing, deleting, pasting and dragging change
 * rows only after theDoc has stored the change; an inline edit is the one case where the list
 * changes first and is rolled back on failure. OnMessage sends WM_COMMAND ids to OnCommand, except
 * the date header and today ids, which go to the base view. A drag is split across two calls:
 * StartDrag records a pending drag, and OnItemCopied removes that task once another pane has taken
 * it. The layout is fixed pixel geometry, recomputed on each resize.
 */
#include "views/planning/MainTaskView.h"

#include <QKeyEvent>
#include <QPainter>

#include <memory>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "data/BaseData.h"
#include "data/MainTask.h"
#include "data/QDTransaction.h"
#include "data/RecordPtrList.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowIds.h"
#include "shell/MySplitterWnd.h"
#include "shell/TodayDateWnd.h"
#include "ui/CommonListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDWeekCalendarWnd.h"
#include "ui/QDSortClass.h"
#include "views/calendar/CutSource.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/ScheduleView.h"
#include "views/planning/PlanningDialogFactory.h"
#include "views/planning/PlanningViewKit.h"

using namespace planningviews;

namespace {

const QColor kTitleBand(0xE1, 0xD9, 0xD1);
// The same colour as kTitleBand, written in the COLORREF byte order that SetBkColor of the date
// header takes.
constexpr COLORREF kHeaderColour = 0x00D1D9E1; // red E1, green D9, blue D1
// Source rectangles in the skin atlas; paintEvent copies them to the view.
const QRect kMainTaskViewTitleCell(400, 941, 262, 71);
const QRect kListCaptionCell(671, 63, 118, 30);
// The splitter saves its size under this key, and the constructor reads the stored size back under
// it.
const QString kSplitterKey = QStringLiteral("MainTaskSplitter1");
// Button i gets image index i in the constructor, so this order fixes which picture each command
// shows.
constexpr int kMainTaskViewButtonIds[4] = {ID_MAINTASK_BTN_ADD, ID_MAINTASK_BTN_EDIT, ID_MAINTASK_BTN_DELETE,
                               ID_MAINTASK_BTN_DELETE_ALL};

// Every date and time stamp in this view comes from CClock::Current(): the week in the header, the
// pane date, and the create and modify times.
COleDateTime MainTaskViewNow()
{
    return CClock::Current().Now();
}

// Null both for a null item and for a row whose record is not a CMainTask; callers treat null as a
// row they cannot use.
CMainTask* TaskOf(const CItemData* item)
{
    return item ? dynamic_cast<CMainTask*>(item->Record) : nullptr;
}

// A function-local static that stays empty until SetDragRunner fills it; while it is empty,
// StartDrag uses RunDragItem.
std::function<void(QWidget*, const QByteArray&)>& DragRunner()
{
    static std::function<void(QWidget*, const QByteArray&)> runner;
    return runner;
}

} // namespace

// One runner is shared by every CMainTaskView; passing an empty function makes StartDrag use
// RunDragItem again.
void CMainTaskView::SetDragRunner(std::function<void(QWidget*, const QByteArray&)> runner)
{
    DragRunner() = std::move(runner);
}

CMainTaskView::CMainTaskView(QWidget* parent) : CScheduleHostView(VIEW_MAIN_TASK, parent)
{
    // The header shows the Sunday-to-Saturday week that contains the clock's current day.
    COleDateTime sunday, saturday;
    GetWeekRange(MainTaskViewNow(), sunday, saturday);
    m_header = new COVDateTimeWnd(this);
    m_header->SetMode(1);
    m_header->SetBkColor(kHeaderColour);
    m_header->SetOption(TRUE);
    m_header->SetStartDate(sunday);
    m_header->SetEndDate(saturday);
    m_header->Create(this, 0, TRUE);
    m_todayStrip = new CTodayDateWnd(this);

    m_list = new CCommonListCtrl;
    m_list->SetMultiSelect(TRUE);
    m_list->Create(CCommonListCtrl::WS_VISIBLE_STYLE, QRect(), this, 0);
    m_list->SetEditable(TRUE);
    m_list->SetDataType(DT_MAINTASK);
    m_list->SetDragEnable(TRUE);
    m_list->installEventFilter(this);

    // All five buttons use one skin colour index; the four command buttons get images 0 to 3 and
    // the today button gets image 8.
    const int colorIndex = CSkinContext::Current().ButtonItemColorIndex();
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new CImageRgnButton(this, kMainTaskViewButtonIds[i]);
        m_buttons[i]->SetImage(i, colorIndex);
        m_buttons[i]->show();
    }
    m_todayButton = new CImageRgnButton(this, ID_TODAY_BUTTON);
    m_todayButton->SetImage(8, colorIndex);
    m_todayButton->show();

    m_splitter = new CMySplitterWnd(Qt::Vertical, this);
    m_splitter->AddSaveKey(kSplitterKey);
    // The stored height is kept here and applied only once, by LayoutChildren, after the splitter
    // has a real size.
    m_splitterHeight = StoredSplitterSize(kSplitterKey, 230, -1);
    m_schedule = new CScheduleView(m_splitter);
    m_task = MakeTaskPane(m_splitter, 7);
    m_splitter->addWidget(m_schedule);
    m_splitter->addWidget(m_task);
    // Index 1 is the task pane, so it takes any extra height and the schedule pane keeps the
    // stored height.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->show();
    m_schedule->CreateScheduleCtrl();
    if (CPlannerPane* task = GetTaskPane())
        task->SetPaneDate(MainTaskViewNow());
    // Asks for this view's drag source id up front; StartDrag writes the same id into each
    // payload.
    DragSourceIds().IdOf(this);
}

CMainTaskView::~CMainTaskView()
{
    m_list->DeleteAllRows(TRUE);
}

// Matches the four command buttons by control id; the today button matches only ID_TODAY_BUTTON,
// and any other id gives null.
CImageRgnButton* CMainTaskView::GetButton(UINT id) const
{
    for (CImageRgnButton* button : m_buttons)
        if (button && UINT(button->GetDlgCtrlID()) == id)
            return button;
    return id == ID_TODAY_BUTTON ? m_todayButton : nullptr;
}

// Only the four list commands are switched; the today button keeps its state.
void CMainTaskView::EnableCommandButtons(BOOL enable)
{
    for (CImageRgnButton* button : m_buttons)
        if (button)
            button->setEnabled(enable);
}

void CMainTaskView::OnInitialUpdate()
{
    // The list is filled before the panes get their own initial update.
    LoadMainTasks();
    for (CPlannerPane* pane : {GetSchedulePane(), GetTaskPane()})
        if (pane)
            pane->OnInitialUpdate();
}

void CMainTaskView::SetDate(const COleDateTime& day)
{
    ShowPanesOn(day);
}

// --- the list -------------------------------------------------------------------

void CMainTaskView::LoadMainTasks()
{
    // A drag in progress stays pending: its task is found again by key.
    m_list->DeleteAllRows(TRUE);
    if (!theDoc)
        return;
    // Without theDoc the list stays empty, because its rows were already deleted above.
    TakeDocumentList(*theDoc, DT_MAINTASK, m_list);
    CQDSortClass::SortList(m_list, CQDSortClass::kSortByText, FALSE);
    // After sorting by text, the first row is selected.
    m_list->SelectRow(0);
}

bool CMainTaskView::InsertMainTask(const QString& text)
{
    if (!theDoc)
        return false;
    auto task = std::make_unique<CMainTask>();
    task->Content = text;
    task->SetCreateTime(MainTaskViewNow());
    // The create and modify times are the same instant for a new task.
    task->SetModifyTime(task->GetCreateTime());
    // On failure the unique_ptr still owns the task and frees it.
    if (theDoc->NewData(task.get()) == -1)
        return false;
    // Released only after NewData succeeds; from here the new row's item data points at the
    // record.
    CMainTask* stored = task.release();
    m_list->AddRow(new CItemData(stored->Content, stored, TRUE));
    return true;
}

void CMainTaskView::AddMainTask()
{
    QString text;
    // Mode 1 is the add dialog; focus returns to the list whether or not the dialog is confirmed.
    if (theDoc && IPlanningDialogFactory::Current().RunMainTask(this, 1, text) == IDOK)
        InsertMainTask(text);
    m_list->setFocus(Qt::OtherFocusReason);
}

void CMainTaskView::EditMainTask(int row)
{
    CItemData* item = m_list->GetItemData(row);
    const CMainTask* task = TaskOf(item);
    if (!task) {
        // Message 10044 also covers a row with no item or with a record that is not a main task.
        Tell(10044, this);
        return;
    }
    if (!theDoc)
        return;
    // The dialog works on a copy: the list may be loaded anew while it is
    // open, so the row is found again by the task's key afterwards.
    const CMainTask opened(*task);
    // The edit goes into a second copy so that SameStoredFields can compare it with the untouched
    // one.
    CMainTask edited(opened);
    // The dialog starts from the row's shown text, not from the record's Content.
    QString text = item->Text;
    if (IPlanningDialogFactory::Current().RunMainTask(this, 0, text) != IDOK)
        return;
    edited.Content = text;
    // Saved as it was, the task is not stored again: its modification time,
    // and with it its sync state, stay.
    if (SameStoredFields(edited, opened))
        return;
    edited.SetModifyTime(MainTaskViewNow());
    if (theDoc->UpdateData(&edited) == -1)
        return;
    // If the list was reloaded and the task is gone, the stored change stays and no row is
    // updated.
    const int found = FindRowByKey(m_list, edited.GetGUIDKey());
    if (found < 0)
        return;
    CItemData* shown = m_list->GetItemData(found);
    if (CMainTask* record = TaskOf(shown))
        *record = edited;
    shown->Text = text;
    m_list->viewport()->update();
}

void CMainTaskView::OnEdited(CItemData* item)
{
    CMainTask* task = TaskOf(item);
    // The item pointer arrives through a message, so it is used only while the list still holds
    // it.
    if (!task || !theDoc || m_list->FindRow(item) < 0)
        return;
    // The list has already changed the row's text: on a failed store the
    // row and the record go back to what is stored.
    const CMainTask before(*task);
    task->Content = item->Text;
    task->SetModifyTime(MainTaskViewNow());
    // For example, if a row reads "Plan B" after an inline edit of "Plan A" and the store fails,
    // both the record and the row read "Plan A" again.
    if (theDoc->UpdateData(task) == -1) {
        *task = before;
        item->Text = before.Content;
    }
    m_list->viewport()->update();
}

void CMainTaskView::DeleteSelected()
{
    if (m_list->GetRowCount() == 0) {
        // 10051 means an empty list and 10046 means rows exist but none is selected; 10047 and
        // 10048 ask to confirm one task or several.
        Tell(10051, this);
        return;
    }
    const std::vector<CItemData*> items = SelectedItems(m_list);
    if (items.empty()) {
        Tell(10046, this);
        return;
    }
    if (!theDoc || Ask(items.size() == 1 ? 10047 : 10048, this) != IDOK)
        return;
    for (CItemData* item : items) {
        // Stops at the first failed removal; tasks removed before it stay removed.
        if (theDoc->RemoveData(item->Record) == -1)
            break;
        // The row is looked up again for each item, because each deletion shifts the rows after
        // it.
        m_list->DeleteRow(m_list->FindRow(item), 0, TRUE, FALSE);
    }
    m_list->setFocus(Qt::OtherFocusReason);
}

void CMainTaskView::DeleteAll()
{
    if (m_list->GetRowCount() == 0) {
        Tell(10051, this);
        return;
    }
    if (Ask(10050, this) != IDOK || !theDoc)
        return;
    // The rows are cleared only when the stored removal succeeds.
    if (theDoc->RemoveAllData(DT_MAINTASK) != -1)
        m_list->DeleteAllRows(TRUE);
    m_list->setFocus(Qt::OtherFocusReason);
}

// --- clipboard ------------------------------------------------------------------

void CMainTaskView::CopySelected(BOOL cut)
{
    const std::vector<CItemData*> items = SelectedItems(m_list);
    if (!theDoc || items.empty())
        return;
    // The clipboard is replaced, not added to.
    theDoc->ClearClipboardData();
    COleDateTime unset;
    // An invalid date is passed to mean that no date goes with these records.
    unset.SetStatus(COleDateTime::invalid);
    for (CItemData* item : items)
        if (item->Record)
            theDoc->AddClipboardData(item->Record, cut ? 1 : 0, unset);
}

void CMainTaskView::Paste()
{
    if (!theDoc)
        return;
    // Kept because LoadMainTasks rebuilds the list at the end; focus goes back here afterwards.
    QWidget* focus = focusWidget();
    const CRecordPtrList& clips = theDoc->GetClipboardList();
    bool moved = false;
    int lastKind = 0;
    for (CBaseData* clip : clips) {
        lastKind = clip->GetDataType();
        // A clip that still has a key counts as a cut; its key is cleared once it has moved, so
        // pasting it again makes a plain copy from its text.
        const bool cut = !clip->GetGUIDKey().isEmpty();
        if (cut && lastKind == DT_MAINTASK) {
            // A cut main task stays itself: stored again under its key.
            auto task = std::unique_ptr<CBaseData>(CTrellaneDoc::CreateDataCopy(DT_MAINTASK, clip));
            task->SetCreateTime(MainTaskViewNow());
            task->SetModifyTime(MainTaskViewNow());
            if (theDoc->UpdateData(task.get()) != -1) {
                clip->SetGUIDKey(QString());
                moved = true;
            }
            continue;
        }
        // Any clip other than a cut main task gives only its string field 0, which becomes the new
        // task's text.
        const QString* text = clip->GetString(0);
        CMainTask task;
        task.Content = text ? *text : QString();
        task.SetCreateTime(MainTaskViewNow());
        task.SetModifyTime(task.GetCreateTime());
        // The new main task is stored first and the cut record leaves its
        // place in the same transaction: a failure on either side leaves
        // both as they were.
        CQDTransaction transaction(theDoc->GetGeneralDatabase());
        // If the transaction is inactive or the insert fails, the clip is skipped and nothing is
        // committed.
        if (!transaction.IsActive() || theDoc->NewData(&task) == -1)
            continue;
        if (cut && !ReleaseCutSource(*theDoc, *clip))
            continue;
        if (!transaction.Commit())
            continue;
        if (cut) {
            clip->SetGUIDKey(QString());
            moved = true;
        }
    }
    // Only the kind of the last clip decides which other pane is reloaded.
    if (moved) {
        if (lastKind == DT_PRIMARYTASK)
            SendMessage(this, UM_RELOAD_TASK);
        else if (lastKind == DT_SCHEDULE)
            SendMessage(this, UM_RELOAD_SCHEDULE);
    }
    LoadMainTasks();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// --- drag and drop --------------------------------------------------------------

void CMainTaskView::StartDrag(int row, int column)
{
    const CMainTask* task = TaskOf(m_list->GetItemData(row));
    if (row < 0 || column < 0 || !task)
        return;
    DragItemData data;
    data.row = row;
    data.column = column;
    data.dataType = DT_MAINTASK;
    // The same id that the constructor asked for, so a drop target can tell where the drag came
    // from.
    data.sourceWindow = DragSourceIds().IdOf(this).value;
    data.text = task->Content;
    // The pane that takes the task answers with the payload's row; rows
    // can move before it does, so the task is found again by its key.
    m_drag.active = true;
    // The row is stored only to match the answer; the key is what finds the task again.
    m_drag.key = task->GetGUIDKey();
    m_drag.row = row;
    m_drag.column = column;
    const QByteArray payload = WriteDragItemData(data, false);
    if (DragRunner())
        DragRunner()(this, payload);
    else
        RunDragItem(this, payload);
}

void CMainTaskView::OnItemCopied(int row, int column)
{
    // The pending drag is cleared first, so a repeated message for the same drag finds nothing and
    // only logs.
    const PendingDrag drag = m_drag;
    m_drag = PendingDrag();
    if (!drag.active || drag.row != row || drag.column != column) {
        theLog.Log("CMainTaskView::OnItemCopied", __LINE__, 2, "No dragged main task for row %d", row);
        return;
    }
    for (int i = 0; i < m_list->GetRowCount(); ++i) {
        CItemData* item = m_list->GetItemData(i);
        if (!TaskOf(item) || item->Record->GetGUIDKey() != drag.key)
            continue;
        // The row goes only if the stored removal succeeds; in either case the search ends here.
        if (theDoc && theDoc->RemoveData(item->Record) != -1)
            m_list->DeleteRow(i, 0, TRUE, FALSE);
        return;
    }
    theLog.Log("CMainTaskView::OnItemCopied", __LINE__, 2, "The dragged main task is gone");
}

int CMainTaskView::OnDrop(const QByteArray* payload)
{
    if (!payload)
        return 0;
    const DragItemData data = ReadDragItemData(*payload);
    // A dropped main task is refused so that one task is never stored twice; empty text is refused
    // as well.
    if (data.text.isEmpty() || data.dataType == DT_MAINTASK)
        return 0;
    return InsertMainTask(data.text) ? 1 : 0;
}

// --- messages -------------------------------------------------------------------

void CMainTaskView::OnCommand(UINT id)
{
    switch (id) {
    // The button and the menu entry lead to the same action.
    case ID_MAINTASK_BTN_ADD:
    case ID_MAINTASK_ADD:
        AddMainTask();
        break;
    case ID_MAINTASK_BTN_EDIT: {
        // The button edits the first selected row, while the menu entry below edits the clicked
        // row.
        const std::vector<int> selected = m_list->GetSelectedRows();
        if (selected.empty())
            Tell(10044, this);
        else
            EditMainTask(selected.front());
        break;
    }
    case ID_MAINTASK_EDIT: {
        int row = -1;
        m_list->GetClickedCell(&row, nullptr);
        EditMainTask(row);
        break;
    }
    case ID_MAINTASK_BTN_DELETE:
        DeleteSelected();
        break;
    case ID_MAINTASK_DELETE:
        // With no selection the menu entry reports 10051, not the 10046 that DeleteSelected would
        // give.
        if (m_list->GetSelectedRows().empty())
            Tell(10051, this);
        else
            DeleteSelected();
        break;
    case ID_MAINTASK_BTN_DELETE_ALL:
        DeleteAll();
        break;
    case ID_MAINTASK_COPY:
        CopySelected(FALSE);
        break;
    case ID_MAINTASK_CUT:
        CopySelected(TRUE);
        break;
    case ID_MAINTASK_PASTE:
        Paste();
        break;
    case ID_MAINTASK_SPARE_1:
    case ID_MAINTASK_SPARE_2: {
        int row = -1, column = -1;
        m_list->GetClickedCell(&row, &column);
        break;
    }
    default:
        break;
    }
}

LRESULT CMainTaskView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Date stepping and today are handled by the base view, not by OnCommand.
        case ID_DATEHEADER_PREV:
        case ID_DATEHEADER_NEXT:
        case ID_TODAY_BUTTON:
            return CScheduleHostView::OnMessage(msg, wParam, lParam);
        default:
            OnCommand(LOWORD(wParam));
            return 1;
        }
    case UM_FORWARD_FOCUSED:
        AddMainTask();
        return 1;
    case UM_LIST_DBLCLK:
        // A negative row means the double click hit no row, so it adds a task.
        if (int(wParam) < 0)
            AddMainTask();
        else
            EditMainTask(int(wParam));
        return 1;
    case UM_LIST_CLICK:
        return 1;
    case UM_LIST_EDITED:
        OnEdited(reinterpret_cast<CItemData*>(wParam));
        return 1;
    case UM_STEP_DATE:
        // wParam 0 goes back a week and 1 goes forward; any larger value is refused, as is any
        // step while a grid edit has focus. Example: from Wednesday the 10th, 0 shows Wednesday
        // the 3rd.
        if (FocusInGridEdit() || wParam > 1)
            return 0;
        SetDate(GetShownDate() + COleDateTimeSpan(wParam == 0 ? -7.0 : 7.0));
        return 1;
    case UM_FORWARD_TASK:
        return Forward(m_task, msg, wParam, lParam);
    case UM_FORWARD_SCHEDULE:
        return Forward(m_schedule, msg, wParam, lParam);
    case UM_RELOAD_MAINTASK:
        LoadMainTasks();
        return 1;
    case UM_DRAG_START:
        StartDrag(int(wParam), int(lParam));
        // Returns 0 even after a drag has started.
        return 0;
    case UM_DROP_ITEM:
        return OnDrop(reinterpret_cast<const QByteArray*>(wParam));
    case UM_ITEM_COPIED:
        OnItemCopied(int(wParam), int(lParam));
        return 1;
    default:
        break;
    }
    return CScheduleHostView::OnMessage(msg, wParam, lParam);
}

bool CMainTaskView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl with C, X or V runs the clipboard commands; Delete with no modifier deletes the
        // selection, and any other key goes to FilterListKey.
        if (key->modifiers() & Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_C:
                OnCommand(ID_MAINTASK_COPY);
                return true;
            case Qt::Key_X:
                OnCommand(ID_MAINTASK_CUT);
                return true;
            case Qt::Key_V:
                OnCommand(ID_MAINTASK_PASTE);
                return true;
            default:
                break;
            }
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            OnCommand(ID_MAINTASK_BTN_DELETE);
            return true;
        }
        if (FilterListKey(key, m_list))
            return true;
    }
    return CScheduleHostView::eventFilter(watched, event);
}

// --- layout and painting --------------------------------------------------------

void CMainTaskView::hideEvent(QHideEvent* event)
{
    CScheduleHostView::hideEvent(event);
    // Closes the header's calendar popup so that it does not stay open over a hidden view.
    m_header->CloseCalendar();
}

void CMainTaskView::resizeEvent(QResizeEvent* event)
{
    CScheduleHostView::resizeEvent(event);
    LayoutChildren();
}

void CMainTaskView::LayoutChildren()
{
    const int right = width() - 14;   // the right margin
    const int bottom = height() - 14; // the lower margin
    // Example: with a height of 600, bottom is 586 and the list runs from y 126 to y 555, leaving
    // room for the button row.
    const QRect list(QPoint(14, 126), QPoint(281 - 1, bottom - 30 - 1));
    m_list->setGeometry(list);
    m_list->FitColumnToWidth(QRect(0, 0, list.width(), list.height()));
    // The buttons sit 26 pixels above the lower margin, inside the 30 pixels kept free under the
    // list.
    PlaceButtonRow(m_buttons, 262, bottom - 6 - 20);
    PlaceTopRow(291, 96, right, 126);
    m_splitter->setGeometry(QRect(QPoint(291, 126), QPoint(right - 1, bottom - 5 - 1)));
    // The stored height is applied only on the first layout; later resizes keep whatever the user
    // has set.
    ApplyTopPaneHeightOnce(m_splitterHeight);
    update();
}

void CMainTaskView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    atlas.DrawCell(p, QPoint(14, 14), kMainTaskViewTitleCell);
    p.fillRect(QRect(QPoint(14, 96), QPoint(281 - 1, 126 - 1)), kTitleBand);
    // 147 is the middle of the band from x 14 to x 280, so a caption 118 wide starts at x 88.
    atlas.DrawCell(p, QPoint(147 - kListCaptionCell.width() / 2, 96), kListCaptionCell);
    DrawTopRightPicture(p);
}
