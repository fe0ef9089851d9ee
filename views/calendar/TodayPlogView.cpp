/*
 * Shows and edits the daily records of one day in a list with four buttons beneath it. SetDate
 * fixes a day range, and LoadRecords asks the global document for the records in that range, then
 * hands each matching record to a list cell. Adding, editing, deleting, pasting and dropping all
 * write through the document first and change the list only after the document reports success (a
 * zero return). Commands arrive through OnMessage from the buttons, the shared record menu and the
 * list's own messages. A Tab key on the list toggles between one-line and multi-line display, and
 * that choice is kept as a document setting.
 */
#include "views/calendar/TodayPlogView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

#include <memory>

#include "common/DateUtil.h"
#include "data/Plog.h"
#include "data/RecordPtrList.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowIds.h"
#include "ui/CommonListCtrl.h"
#include "ui/DocServices.h"
#include "ui/GXCell.h"
#include "ui/GXSmartListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/MenuTable.h"
#include "ui/ShellHooks.h"
#include "views/calendar/CutSource.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/PlogRecordCommands.h"
#include "views/calendar/ScheduleView.h"

namespace {

// Index i here is also the image index given to SetImage and the slot in m_buttons; Layout puts
// index 3 rightmost and index 0 leftmost.
constexpr UINT kButtonIds[4] = {ID_TODAYPLOG_ADD, ID_TODAYPLOG_MODIFY, ID_TODAYPLOG_DELETE, ID_TODAYPLOG_DELETE_ALL};

// Current time from the CClock instance; it sets the time part of new entries and every modify
// stamp written here.
COleDateTime TodayPlogViewNow()
{
    return CClock::Current().Now();
}

// Returns the prompt's result, and callers go on only when it is IDOK.
int TodayPlogViewAsk(int id, QObject* parent)
{
    return CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOkCancel, parent);
}

void TodayPlogViewTell(int id, QObject* parent)
{
    CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOk, parent);
}

} // namespace

// Reads the line mode before the list is built, creates both lists, then the buttons, and sets the
// shown day to today; records are not loaded here but by OnInitialUpdate or ReloadPane.
CTodayPlogView::CTodayPlogView(QWidget* parent)
    : QWidget(parent), CMessageTarget(this), m_list(new CGXSmartListCtrl)
{
    // If the setting is read, any value other than 1 turns one-line display off; with no document
    // or a failed read, m_oneLine keeps its default of true.
    int oneLine = 1;
    if (theDoc && theDoc->GetRegInt(QStringLiteral("PlogMultiLineDay"), &oneLine))
        m_oneLine = oneLine == 1;
    m_hiddenList = new CCommonListCtrl;
    m_hiddenList->Create(0, QRect(), this, 10002);
    m_hiddenList->hide();
    m_list->SetMode(3);
    m_list->Create(CGXSmartListCtrl::WS_VISIBLE_STYLE, QRect(), this, 0xFFFF);
    // The pane filters the list's key presses so that Tab reaches eventFilter.
    m_list->installEventFilter(this);
    const int colorIndex = CSkinContext::Current().ButtonItemColorIndex();
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new CImageRgnButton(this, int(kButtonIds[i]));
        m_buttons[i]->SetImage(i, colorIndex);
        m_buttons[i]->show();
    }
    SetDate(TodayPlogViewNow());
    // The returned id is dropped here; StartDrag reads IdOf(this) again for the drag payload.
    DragSourceIds().IdOf(this);
}

CTodayPlogView::~CTodayPlogView()
{
    // The cells own the records handed to them by AddItem, so they are deleted with the pane.
    m_list->DeleteAllCells();
}

QWidget* CTodayPlogView::PaneList()
{
    return m_list;
}

// Drops the time of date: for any moment of a day the range is that day from 00:00:00 to 23:59:59,
// and LoadRecords queries it.
void CTodayPlogView::SetDate(const COleDateTime& date)
{
    m_dayStart = COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0);
    m_dayEnd = COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 23, 59, 59);
}

// Compares whole day numbers of the record's creation time, so any time on the shown day matches;
// a null record gives false.
bool CTodayPlogView::IsOnShownDay(const CBaseData* record) const
{
    return record && DayNumber(record->GetCreateTime()) == DayNumber(m_dayStart);
}

void CTodayPlogView::EnableButtons(BOOL enable)
{
    for (CImageRgnButton* button : m_buttons)
        button->setEnabled(enable != FALSE);
}

// The query dates set here stay set on the shared document afterwards. Records are filtered again
// by type and day, because the query result is not trusted to hold only this day's records. After
// a refill the list scrolls to m_scrollRow, which is then reset so that the next load starts at
// row 0.
int CTodayPlogView::LoadRecords()
{
    if (!theDoc)
        return 0;
    // Read into a list of its own: the document's shared result list may
    // hold another pane's records.
    theDoc->SetQueryStartDate(m_dayStart);
    theDoc->SetQueryEndDate(m_dayEnd);
    CRecordPtrList records;
    if (theDoc->GetData(DT_PLOG, records) != 0)
        return 0;
    m_list->DeleteAllCells();
    // The line-mode style is applied before the cells are added, so each new cell is built in the
    // current mode.
    m_list->SetStyleFlag(1, m_oneLine);
    for (RecordPos pos = records.GetHeadPosition(); pos;) {
        // The position is saved before GetNext moves pos forward, so SetAt clears the slot of the
        // record just read, not the next one.
        const RecordPos at = pos;
        CBaseData* record = records.GetNext(pos);
        if (record && record->GetDataType() == DT_PLOG && IsOnShownDay(record)) {
            records.SetAt(at, nullptr); // the cell owns it now
            m_list->AddItem(record, -1, -1);
        }
    }
    m_list->ScrollToRow(m_scrollRow);
    m_scrollRow = 0;
    return 1;
}

QList<GXCell*> CTodayPlogView::SelectedCells() const
{
    return SelectedGridCells(m_list);
}

// The new record stays owned by plog until the list takes it. The dialog opens on the shown day at
// the clock's current hour, minute and second; for example, at 14:05:30 it opens on the shown day
// at 14:05:30. If storing fails, IDS_10056 is shown and the record is freed. Attached files are
// saved only after the record is stored. A cell is added only if the creation time the user left
// in the dialog is still on the shown day.
void CTodayPlogView::AddRecord()
{
    if (!theDoc || !ShellHooks().createPlogEntryDlg)
        return;
    auto plog = std::make_unique<CPlog>();
    std::unique_ptr<IPlogEntryDlg> dialog = ShellHooks().createPlogEntryDlg(nullptr, TRUE);
    if (!dialog)
        return;
    dialog->SetPlog(plog.get());
    const COleDateTime now = TodayPlogViewNow();
    dialog->SetDate(COleDateTime(m_dayStart.GetYear(), m_dayStart.GetMonth(), m_dayStart.GetDay(), now.GetHour(),
                                 now.GetMinute(), now.GetSecond()));
    dialog->SetGroupName(StringTableText(IDS_10222));
    if (dialog->DoModal() != IDOK)
        return;
    if (theDoc->NewData(plog.get()) != 0) {
        TodayPlogViewTell(IDS_10056, this);
        return;
    }
    dialog->SaveAttachedFiles();
    if (IsOnShownDay(plog.get()))
        m_list->AddItem(plog.release(), -1, -1);
}

// With no selection this acts as Add. The first selected cell is edited through a copy, so the
// cell's record is untouched while the dialog is open. An update that fails shows IDS_10057, and
// the list keeps the old record.
void CTodayPlogView::EditRecord()
{
    const QList<GXCell*> cells = SelectedCells();
    if (cells.isEmpty()) {
        AddRecord();
        return;
    }
    GXCell* cell = cells.first();
    if (!cell->GetItem()) {
        TodayPlogViewTell(IDS_10057, this);
        return;
    }
    if (!ShellHooks().createPlogEntryDlg)
        return;
    // A snapshot taken before the dialog opens; it is compared afterwards and gives the key for
    // finding the cell again.
    const CPlog opened(*static_cast<CPlog*>(cell->GetItem()));
    auto edited = std::make_unique<CPlog>(opened);
    std::unique_ptr<IPlogEntryDlg> dialog = ShellHooks().createPlogEntryDlg(this, FALSE);
    if (!dialog)
        return;
    dialog->SetPlog(edited.get());
    dialog->SetGroupName(edited->Group.Content);
    // Saved as it was (the dialog kept its modification time): nothing is
    // written.
    if (dialog->DoModal() != IDOK
        || (edited->GetModifyTime() == opened.GetModifyTime() && SameStoredFields(*edited, opened)))
        return;
    if (!theDoc || theDoc->UpdateData(edited.get()) != 0) {
        TodayPlogViewTell(IDS_10057, this);
        return;
    }
    dialog->SaveAttachedFiles();
    // The list may have been loaded anew while the dialog was open: the
    // entry's cell is found again by its key.
    cell = nullptr;
    for (GXPOSITION pos = m_list->GetFirstCellPosition(); pos && !cell;) {
        GXCell* c = m_list->GetNextCell(pos);
        // The first cell whose record has the same GUID key is taken.
        if (c->GetItem() && c->GetItem()->GetGUIDKey() == opened.GetGUIDKey())
            cell = c;
    }
    if (!cell)
        return;
    // An edit that moves the creation time to another day removes the cell; otherwise the cell
    // takes the edited copy, and release hands its ownership over.
    if (IsOnShownDay(edited.get()))
        m_list->UpdateCell(cell, edited.release());
    else
        m_list->RemoveCell(cell, 0);
}

// No selection shows IDS_10046. One selected cell asks with IDS_10047 and several with IDS_10048.
// Focus returns to the list in every case, including after a cancel.
void CTodayPlogView::DeleteSelected()
{
    const QList<GXCell*> cells = SelectedCells();
    if (cells.isEmpty()) {
        TodayPlogViewTell(IDS_10046, this);
    } else if (TodayPlogViewAsk(cells.size() == 1 ? IDS_10047 : IDS_10048, this) == IDOK) {
        for (GXCell* cell : cells) {
            // A record the document could not remove keeps its cell.
            if (theDoc && cell->GetItem() && theDoc->RemoveData(cell->GetItem()) == 0)
                m_list->RemoveCell(cell, 0);
        }
    }
    m_list->setFocus();
}

// Cells are gathered into their own list first, so the removals happen after the walk over the
// list's positions is over.
void CTodayPlogView::DeleteAll()
{
    if (m_list->GetCellCount() == 0) {
        TodayPlogViewTell(IDS_10051, this);
    } else if (TodayPlogViewAsk(IDS_10050, this) == IDOK) {
        QList<GXCell*> cells;
        for (GXPOSITION pos = m_list->GetFirstCellPosition(); pos;)
            cells << m_list->GetNextCell(pos);
        for (GXCell* cell : cells) {
            if (theDoc && cell->GetItem() && theDoc->RemoveData(cell->GetItem()) == 0)
                m_list->RemoveCell(cell, 0);
        }
    }
    m_list->setFocus();
}

// Both cut and copy go to the shared record clipboard; the cut flag is passed along unchanged.
void CTodayPlogView::CopyToClipboard(bool cut)
{
    CopyCellsToRecordClipboard(SelectedCells(), cut);
}

// An entry on the clipboard counts as cut while it still has a GUID key, and that key is cleared
// once the cut is done, so a second paste makes a copy. A cut daily record is moved to this day by
// updating it. Other kinds, and copied daily records from another day, become new daily records on
// this day that take the first string of the entry. Daily records already on the shown day are
// skipped. Afterwards the list is reloaded, and focus goes back to the widget that had it when the
// paste began.
void CTodayPlogView::PasteFromClipboard()
{
    if (!theDoc)
        return;
    QWidget* focused = QApplication::focusWidget();
    bool cutTask = false, cutSchedule = false;
    const CRecordPtrList& clipboard = theDoc->GetClipboardList();
    for (RecordPos pos = clipboard.GetHeadPosition(); pos;) {
        CBaseData* clip = clipboard.GetNext(pos);
        if (!clip)
            continue;
        if (clip->GetDataType() == DT_PLOG && IsOnShownDay(clip))
            continue;
        const bool cut = !clip->GetGUIDKey().isEmpty();
        if (cut && clip->GetDataType() == DT_PLOG) {
            // A cut daily record moves to this day whole, keeping its fields.
            CPlog moved(*static_cast<CPlog*>(clip));
            moved.SetCreateTime(m_dayStart);
            moved.SetModifyTime(TodayPlogViewNow());
            if (theDoc->UpdateData(&moved) == 0)
                clip->SetGUIDKey(QString());
            continue;
        }
        CPlog plog;
        if (clip->GetDataType() == DT_PLOG)
            plog.Group = static_cast<CPlog*>(clip)->Group;
        plog.SetCreateTime(m_dayStart);
        plog.SetModifyTime(TodayPlogViewNow());
        plog.Content = clip->GetString(0) ? *clip->GetString(0) : QString();
        // Stored first: the source leaves its place only after that.
        if (theDoc->NewData(&plog) != 0)
            continue;
        // The source entry is released only after the new record is stored; a failed release
        // leaves the key, so the entry still counts as cut.
        if (cut && ReleaseCutSource(*theDoc, *clip)) {
            cutTask |= clip->GetDataType() == DT_PRIMARYTASK;
            cutSchedule |= clip->GetDataType() == DT_SCHEDULE;
            clip->SetGUIDKey(QString());
        }
    }
    // The reload messages go to the parent's parent, and only for the kinds whose source entries
    // were released; with no such widget, nothing is sent.
    if (QWidget* view = parentWidget() ? parentWidget()->parentWidget() : nullptr) {
        if (cutTask)
            SendMessage(view, UM_RELOAD_TASK);
        if (cutSchedule)
            SendMessage(view, UM_RELOAD_SCHEDULE);
    }
    LoadRecords();
    if (focused)
        focused->setFocus();
}

// Drops with no text and drops of daily records are ignored. Only the data types listed in the
// switch make a record, and any other type returns without one. The new record is created at the
// start of the shown day, so it is added to the list without a day check.
void CTodayPlogView::OnDropItem(const QByteArray* payload)
{
    if (!payload || !theDoc)
        return;
    const DragItemData data = ReadDragItemData(*payload);
    if (data.text.isEmpty() || data.dataType == DT_PLOG)
        return;
    switch (data.dataType) {
    case 5000: case 5010: case 5030: case 5040: case 5050: case 5060: break;
    default: return;
    }
    auto plog = std::make_unique<CPlog>();
    plog->SetModifyTime(TodayPlogViewNow());
    plog->SetCreateTime(m_dayStart);
    plog->Content = data.text;
    if (theDoc->NewData(plog.get()) == 0)
        m_list->AddItem(plog.release(), -1, -1);
}

// Negative row or column means there is no cell under the press. The payload carries the cell's
// place, the DT_PLOG type, this pane's drag-source id and the record's first string.
void CTodayPlogView::StartDrag(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    GXCell* cell = m_list->FindCell(row, column);
    if (!cell || !cell->GetItem())
        return;
    DragItemData data;
    data.row = row;
    data.column = column;
    data.dataType = DT_PLOG;
    data.sourceWindow = DragSourceIds().IdOf(this).value;
    data.text = *cell->GetItem()->GetString(0);
    RunDragItem(this, WriteDragItemData(data, false));
}

// Record commands are enabled only with a selection. qMax keeps the start index at 0 or more: a
// menu with one action loses that action, and an empty menu loses nothing. Menu commands are
// routed back to this pane's OnMessage.
void CTodayPlogView::ShowMenu(const QPoint& globalPoint)
{
    QMenu* menu = CreatePlogRecordMenu(this, !SelectedCells().isEmpty());
    if (!menu)
        return;
    // The separator and "Day 이동" are the last two items; this pane shows
    // its day already.
    const QList<QAction*> actions = menu->actions();
    for (int i = qMax(0, int(actions.size()) - 2); i < actions.size(); ++i)
        delete actions.at(i);
    RouteMenuCommands(menu, this);
    menu->popup(globalPoint);
}

// The setting is written as 1 for one-line mode, which matches how the constructor reads it. The
// list is reloaded so that every cell is rebuilt in the new mode.
void CTodayPlogView::ToggleOneLine()
{
    m_oneLine = !m_oneLine;
    if (theDoc)
        theDoc->SetRegInt(QStringLiteral("PlogMultiLineDay"), m_oneLine ? 1 : 0);
    LoadRecords();
}

void CTodayPlogView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

// The list leaves a 30-pixel band at the top for the header picture and another at the bottom for
// the buttons. The 20 by 20 buttons sit 40 pixels apart; with a width of 300, buttons 3, 2, 1 and
// 0 start at x 261, 221, 181 and 141.
void CTodayPlogView::Layout()
{
    const QRect client = rect();
    m_list->setGeometry(client.adjusted(0, 30, 0, -30));
    const int right = client.right() + 1, bottom = client.bottom() + 1;
    for (int i = 3; i >= 0; --i)
        m_buttons[i]->setGeometry(right - 39 - (3 - i) * 40, bottom - 20, 20, 20);
}

// The header picture is centred horizontally at the top; for a width of 300 and a cell 99 wide, it
// starts at x 100.
void CTodayPlogView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(225, 218, 209));
    CSkinContext::Current().Atlas().DrawCell(p, QPoint((width() - kHeaderCell.width()) / 2, 0), kHeaderCell);
}

// Focus given to the pane goes on to the list, so keys reach the list and its filter.
void CTodayPlogView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (!m_list->hasFocus())
        m_list->setFocus();
}

bool CTodayPlogView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Tab without Ctrl is consumed so that it does not move focus; Ctrl+Tab and all other keys
        // go on to the list.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ControlModifier)) {
            ToggleOneLine();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Button ids and the shared record menu ids lead to the same actions. UM_GX_CLIPBOARD uses wParam
// 1 for copy, 2 for cut and 3 for paste; any other value does nothing but still counts as handled.
// Drag and drop messages return 0, and unknown messages go to the base class.
LRESULT CTodayPlogView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_TODAYPLOG_ADD:
        case ID_PLOG_ADD: AddRecord(); return 1;
        case ID_TODAYPLOG_MODIFY:
        case ID_PLOG_EDIT: EditRecord(); return 1;
        case ID_TODAYPLOG_DELETE:
        case ID_PLOG_DELETE: DeleteSelected(); return 1;
        case ID_TODAYPLOG_DELETE_ALL: DeleteAll(); return 1;
        case ID_PLOG_CUT: CopyToClipboard(true); return 1;
        case ID_PLOG_COPY: CopyToClipboard(false); return 1;
        case ID_PLOG_PASTE: PasteFromClipboard(); return 1;
        default: return 0;
        }
    case UM_FORWARD_TODAYPLOG: AddRecord(); return 1;
    case UM_GX_ACTIVATE: EditRecord(); return 1;
    case UM_GX_DELETE: DeleteSelected(); return 1;
    case UM_GX_CLIPBOARD:
        if (wParam == 1)
            CopyToClipboard(false);
        else if (wParam == 2)
            CopyToClipboard(true);
        else if (wParam == 3)
            PasteFromClipboard();
        return 1;
    case UM_GX_CONTEXTMENU: ShowMenu(QCursor::pos()); return 1;
    // The list sends the pressed row in wParam and the column in lParam.
    case UM_DRAG_START: StartDrag(int(wParam), int(lParam)); return 0;
    case UM_DROP_ITEM: OnDropItem(reinterpret_cast<const QByteArray*>(wParam)); return 0;
    default: break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}
