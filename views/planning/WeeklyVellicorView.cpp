/*
 * Hosts the weekly plans. The left column shows either the sheet, which holds the one plan of the
 * week in m_planHeader's range, or a list of every stored plan, with mode-specific buttons below.
 * The right side is a splitter holding the schedule and task panes. Two date headers hold the
 * state: m_header for the panes and m_planHeader for the plan week. SetWeek moves one or both, and
 * bit 1 reloads. Reload fetches every plan from theDoc into m_plans and either hands the sheet the
 * matching plan or turns each plan into a list row that owns it. Add, Edit, the deletes, Copy and
 * Import change the document and then reload. Buttons, menus and the sheet reach them through
 * OnMessage and OnCommandId.
 */
#include "views/planning/WeeklyVellicorView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "data/TrellaneDoc.h"
#include "data/WeeklyVellicor.h"
#include "dialogs/SettingVellicorRole.h"
#include "dialogs/WeeklyVellicorSetDlg.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "platform/gui/WindowUtil.h"
#include "shell/MySplitterWnd.h"
#include "shell/TodayDateWnd.h"
#include "ui/CommonListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "ui/OVDateTimeWnd.h"
#include "ui/QDSortClass.h"
#include "ui/QDWeekCalendarWnd.h"
#include "views/calendar/DragItemData.h"
#include "views/calendar/QdScheduleCtrl.h"
#include "views/calendar/ScheduleView.h"
#include "views/planning/CopyWeeklyVellicorDlg.h"
#include "views/planning/WeeklyPlanUtil.h"
#include "views/planning/WeeklyVellicorListCtrl.h"

using namespace weeklyplan;

namespace {

// id is the button's control id; kind is passed to SetImage.
struct ButtonSpec {
    UINT id;
    int kind;
};
// In member order; the kind also names the tooltip.
const ButtonSpec kButtons[] = {{ID_TODAY_BUTTON, 8},           {ID_WEEKLY_BTN_ADD, 0},   {ID_WEEKLY_BTN_EDIT, 1},
                               {ID_WEEKLY_BTN_DELETE, 2},      {ID_WEEKLY_BTN_COPY, 17}, {ID_WEEKLY_BTN_LIST, 15},
                               {ID_WEEKLY_BTN_PREV, 16},       {ID_WEEKLY_BTN_DELETE_ALL, 3},
                               {ID_WEEKLY_BTN_IMPORT, 18},     {ID_WEEKLY_BTN_ROLES, 36}};

// A function-local static shared by every view. While it is empty, Copy runs the dialog with
// exec().
CWeeklyVellicorView::CopyDialogRunner& CopyRunner()
{
    static CWeeklyVellicorView::CopyDialogRunner runner;
    return runner;
}

// Shared by every view. While it is empty, DragOutOfSheet drags through RunDragItem.
std::function<void(QWidget*, const QByteArray&)>& DragRunner()
{
    static std::function<void(QWidget*, const QByteArray&)> runner;
    return runner;
}

// The picture above the sheet (267 x 57). The cell at (671, 0) of older
// skins is taken by the month grid's and the group list's pictures here.
const QRect kSheetBannerCell(360, 1093, 267, 57);

// Drops the time of day: 14:30 on a given day becomes 00:00 on that same day.
COleDateTime DayOf(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

} // namespace

// Replaces the runner for all views; an empty function restores exec().
void CWeeklyVellicorView::SetCopyDialogRunner(CopyDialogRunner runner)
{
    CopyRunner() = std::move(runner);
}

// Replaces the runner for all views; an empty function restores RunDragItem.
void CWeeklyVellicorView::SetDragRunner(std::function<void(QWidget*, const QByteArray&)> runner)
{
    DragRunner() = std::move(runner);
}

// The children exist right after construction; the data first arrives in OnInitialUpdate.
CWeeklyVellicorView::CWeeklyVellicorView(QWidget* parent)
    : CScheduleHostView(VIEW_WEEKLY_VELLICOR, parent)
{
    CreateChildren();
}

// The sheet forgets its plan, and the list rows, which own their plans after a list-mode Reload,
// are cleared before the splitter goes.
CWeeklyVellicorView::~CWeeklyVellicorView()
{
    if (m_sheet)
        m_sheet->Empty(TRUE);
    if (m_planList)
        m_planList->DeleteAllRows(TRUE);
    delete m_splitter;
    m_splitter = nullptr;
}

// Both headers start on the current week. The sheet and the list share the IDC_WEEKLY_LIST id, and
// only the sheet starts visible as the current list. Both lists are filtered here for the Ctrl+A
// and Delete keys.
void CWeeklyVellicorView::CreateChildren()
{
    COleDateTime first, last;
    GetWeekRange(COleDateTime::GetCurrentTime(), first, last);
    m_header = new COVDateTimeWnd(this);
    m_header->SetMode(1);
    m_header->SetBkColor(0xD1D9E1);
    m_header->SetOption(TRUE);
    m_header->SetStartDate(first);
    m_header->SetEndDate(last);
    m_planHeader = new COVDateTimeWnd(this);
    m_planHeader->SetMode(4);
    m_planHeader->SetBkColor(0x804941);
    m_planHeader->SetStartDate(first);
    m_planHeader->SetEndDate(last);
    m_header->Create(this, 0, TRUE);
    m_planHeader->Create(this, 0, TRUE);
    m_todayStrip = new CTodayDateWnd(this);

    m_sheet = new CWeeklyVellicorListCtrl(this);
    // This rect is temporary; LayoutChildren sets the real geometry.
    m_sheet->Create(QRect(14, 195, 267, 300), this, IDC_WEEKLY_LIST);
    m_planList = new CCommonListCtrl(this);
    m_planList->SetMultiSelect(TRUE);
    m_planList->Create(0, QRect(14, 96, 267, 300), this, IDC_WEEKLY_LIST);
    m_planList->SetDataType(DT_WEEKLYVELLICOR);
    m_planList->hide();
    m_currentList = m_sheet;
    for (QWidget* list : {static_cast<QWidget*>(m_sheet), static_cast<QWidget*>(m_planList)})
        list->installEventFilter(this);

    const int colorIndex = CSkinContext::Current().ButtonItemColorIndex();
    for (const ButtonSpec& entry : kButtons) {
        auto* button = new CImageRgnButton(this, int(entry.id));
        button->setObjectName(QString::number(entry.id));
        button->SetImage(entry.kind, colorIndex);
        // This is only the starting visibility; LayoutChildren sets each button's visibility by
        // mode.
        const bool hidden = entry.id == ID_WEEKLY_BTN_LIST || entry.id == ID_WEEKLY_BTN_PREV
                            || entry.id == ID_WEEKLY_BTN_ADD || entry.id == ID_WEEKLY_BTN_EDIT
                            || entry.id == ID_WEEKLY_BTN_DELETE_ALL || entry.id == ID_WEEKLY_BTN_IMPORT;
        button->setVisible(!hidden);
        m_buttons.push_back(button);
    }
    m_todayButton = GetButton(ID_TODAY_BUTTON);

    // The task pane gets stretch factor 1 so it takes any extra height; the schedule pane's stored
    // height is applied once in LayoutChildren.
    m_splitter = new CMySplitterWnd(Qt::Vertical, this);
    m_splitter->AddSaveKey(QStringLiteral("VellicorSplitter1"));
    m_schedule = new CScheduleView(m_splitter);
    m_task = MakeTaskPane(m_splitter, 7);
    m_splitter->addWidget(m_schedule);
    m_splitter->addWidget(m_task);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->show();
    m_schedule->CreateScheduleCtrl();
    if (CPlannerPane* task = GetTaskPane())
        task->SetPaneDate(first);
}

// A linear search by control id; returns null when no button has the id.
CImageRgnButton* CWeeklyVellicorView::GetButton(UINT id) const
{
    for (CImageRgnButton* button : m_buttons)
        if (button && UINT(button->GetDlgCtrlID()) == id)
            return button;
    return nullptr;
}

// Reload runs first so the sheet has its plan before the panes initialise.
void CWeeklyVellicorView::OnInitialUpdate()
{
    Reload();
    for (CPlannerPane* pane : {GetSchedulePane(), GetTaskPane()}) {
        if (pane)
            pane->OnInitialUpdate();
    }
}

// Walks the numeric ids from ID_WEEKLY_BTN_ADD to ID_WEEKLY_BTN_PREV inclusive, so it relies on
// those ids being contiguous. Ids with no button are skipped.
void CWeeklyVellicorView::EnableCommandButtons(BOOL enable)
{
    for (UINT id = ID_WEEKLY_BTN_ADD; id <= UINT(ID_WEEKLY_BTN_PREV); ++id) {
        if (CImageRgnButton* button = GetButton(id))
            button->setEnabled(enable);
    }
}

// Flags 2 moves only the panes; the plan week stays.
void CWeeklyVellicorView::SetDate(const COleDateTime& day)
{
    SetWeek(day, 2);
}

// ---- layout and drawing ----------------------------------------------------

void CWeeklyVellicorView::resizeEvent(QResizeEvent* event)
{
    // Every child's geometry depends on the view size.
    CScheduleHostView::resizeEvent(event);
    LayoutChildren();
}

// Closes any open calendar popup of the headers so it does not stay up while the view is hidden.
void CWeeklyVellicorView::hideEvent(QHideEvent* event)
{
    CScheduleHostView::hideEvent(event);
    if (m_header)
        m_header->CloseCalendar();
    if (m_planHeader)
        m_planHeader->CloseCalendar();
}

// Before the lists and splitter exist, only the web page is placed. The left column runs from x =
// 14 to 280 (267 wide). In sheet mode the sheet starts at 195, below the plan header (96..137) and
// the 57-high banner at 138 (138 + 57 = 195); in list mode the list starts at 96. The bottom 39
// pixels hold the buttons.
void CWeeklyVellicorView::LayoutChildren()
{
    const int W = width();
    const int H = height();
    if (!m_currentList || !m_splitter) {
        PlaceWebPage();
        return;
    }
    // The today strip, its button, the pane header and the notice strip.
    PlaceTopRow(291, 96, W - 14, 126);
    if (m_mode == ModeSheet)
        m_planHeader->setGeometry(QRect(QPoint(14, 96), QPoint(281 - 1, 138 - 1)));
    m_currentList->setGeometry(QRect(QPoint(14, m_mode == ModeSheet ? 195 : 96), QPoint(281 - 1, H - 39 - 1)));

    // Slots run right to left, 40 pixels apart: slot 1 gets x = 242, slot 2 gets x = 202.
    auto place = [&](UINT id, int slot) {
        if (CImageRgnButton* b = GetButton(id))
            b->setGeometry(262 - 40 * (slot - 1) - 20, H - 34, 20, 20);
    };
    auto show = [&](std::initializer_list<UINT> ids, bool on) {
        for (UINT id : ids)
            if (CImageRgnButton* b = GetButton(id))
                b->setVisible(on);
    };
    // Each mode shows its own button set and hides the other's, so switching modes only needs
    // another layout.
    if (m_mode == ModeList) {
        show({ID_WEEKLY_BTN_PREV, ID_WEEKLY_BTN_COPY, ID_WEEKLY_BTN_DELETE_ALL}, true);
        show({ID_WEEKLY_BTN_LIST, ID_WEEKLY_BTN_IMPORT, ID_WEEKLY_BTN_ADD, ID_WEEKLY_BTN_EDIT, ID_WEEKLY_BTN_ROLES},
             false);
        place(ID_WEEKLY_BTN_DELETE_ALL, 1);
        place(ID_WEEKLY_BTN_DELETE, 2);
        place(ID_WEEKLY_BTN_COPY, 3);
        place(ID_WEEKLY_BTN_PREV, 4);
    } else {
        show({ID_WEEKLY_BTN_PREV, ID_WEEKLY_BTN_COPY, ID_WEEKLY_BTN_DELETE_ALL}, false);
        show({ID_WEEKLY_BTN_LIST, ID_WEEKLY_BTN_IMPORT, ID_WEEKLY_BTN_ADD, ID_WEEKLY_BTN_EDIT, ID_WEEKLY_BTN_ROLES},
             true);
        place(ID_WEEKLY_BTN_DELETE, 1);
        place(ID_WEEKLY_BTN_EDIT, 2);
        place(ID_WEEKLY_BTN_ADD, 3);
        place(ID_WEEKLY_BTN_IMPORT, 4);
        place(ID_WEEKLY_BTN_LIST, 5);
        if (CImageRgnButton* b = GetButton(ID_WEEKLY_BTN_ROLES))
            b->setGeometry(14, H - 34, 22, 20);
    }
    m_splitter->setGeometry(QRect(QPoint(291, 126), QPoint(W - 14 - 1, H - 14 - 1)));
    // The stored splitter size, or 230 by default, is applied only until m_sizesApplied is set.
    if (!m_sizesApplied)
        ApplyTopPaneHeightOnce(StoredSplitterSize(QStringLiteral("VellicorSplitter1"), 230, -1));
    update();
}

// The sheet banner is drawn only in sheet mode, in the gap between the plan header and the sheet.
void CWeeklyVellicorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const CSkinAtlas& skin = GetImageBitmap(FALSE);
    skin.DrawCell(painter, QPoint(14, 14), QRect(0, 1093, 360, 72));
    if (m_mode == ModeSheet)
        skin.DrawCell(painter, QPoint(14, 138), kSheetBannerCell);
    DrawTopRightPicture(painter);
    RepaintFrame();
}

// ---- weeks -------------------------------------------------------------------

void CWeeklyVellicorView::SetWeek(const COleDateTime& day, int flags)
{
    // Bit 2 moves the panes to day and then replaces start and end with the schedule's visible
    // range, so with flags 3 the plan header gets that range instead of day..day+6. Without a
    // schedule or task pane nothing happens, even if bit 1 is set. Bit 1 sets the plan header and
    // reloads.
    COleDateTime start = DayOf(day);
    COleDateTime end = AddDays(start, 6);
    if (flags & 2) {
        if (!m_schedule || !GetTaskPane())
            return;
        ShowPanesOn(day);
        m_schedule->GetVisibleRange(start, end);
    }
    if (flags & 1) {
        m_planHeader->SetStartDate(start);
        m_planHeader->SetEndDate(end);
        m_planHeader->update();
        Reload();
    }
}

// Flags 3 moves both the panes and the plan week.
void CWeeklyVellicorView::ShowWeekOfToday()
{
    SetWeek(COleDateTime::GetCurrentTime(), 3);
}

// Counts from the plan header's start; the panes stay.
void CWeeklyVellicorView::StepPlanWeek(int days)
{
    SetWeek(AddDays(m_planHeader->GetStartDate(), days), 1);
}

// Counts from the pane header's start; the plan week stays.
void CWeeklyVellicorView::StepPaneWeek(int days)
{
    SetWeek(AddDays(m_header->GetStartDate(), days), 2);
}

// True when focus is on the schedule control, inside it, or on one of its internal handles. The
// date-step and today messages then return 0 without acting.
bool CWeeklyVellicorView::ScheduleCtrlHasFocus() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !m_schedule || !m_schedule->GetCtrl())
        return false;
    QWidget* ctrl = m_schedule->GetCtrl();
    return focus == ctrl || ctrl->isAncestorOf(focus) || m_schedule->GetCtrl()->IsInternalHandle(focus) == 1;
}

// ---- modes and reload ------------------------------------------------------

void CWeeklyVellicorView::SwitchToListMode()
{
    // After the switch, focus and the current list move to the list, and the list is reloaded from
    // the document.
    if (m_mode == ModeSheet) {
        m_sheet->hide();
        m_planHeader->hide();
        m_planList->show();
        m_mode = ModeList;
        LayoutChildren();
    } else {
        m_planList->show();
    }
    m_planList->setFocus();
    m_currentList = m_planList;
    LayoutChildren();
    Reload();
}

// The sheet is laid out before it takes focus, and it is then reloaded for the plan header's week.
void CWeeklyVellicorView::SwitchToSheetMode()
{
    if (m_mode == ModeList) {
        m_planList->hide();
        m_sheet->show();
        m_planHeader->show();
        m_mode = ModeSheet;
    }
    m_currentList = m_sheet;
    LayoutChildren();
    m_sheet->setFocus();
    Reload();
}

// The display is cleared before m_plans is freed, because the sheet holds a pointer into it. A
// non-zero GetData result counts as failure: the plans are dropped and the sheet shows no plan. In
// list mode m_plans stays empty afterwards, so LoadedPlans reads the rows instead.
void CWeeklyVellicorView::Reload()
{
    if (m_mode == ModeSheet)
        m_sheet->Empty(TRUE);
    else
        m_planList->DeleteAllRows(TRUE);
    if (!theDoc)
        return;
    m_plans.RemoveAll(TRUE);
    if (theDoc->GetData(DT_WEEKLYVELLICOR, m_plans) != 0) {
        m_plans.RemoveAll(TRUE);
        if (m_mode == ModeSheet)
            m_sheet->Rebuild(TRUE);
        return;
    }
    if (m_mode == ModeSheet) {
        CWeeklyVellicor* shown = nullptr;
        for (CWeeklyVellicor* plan : PlansOf(m_plans))
            if (BelongsToRange(*plan, m_planHeader->GetStartDate(), m_planHeader->GetEndDate()))
                shown = plan; // the last one wins
        if (shown)
            m_sheet->SetWeeklyVellicor(shown);
        else
            m_sheet->Rebuild(TRUE);
        return;
    }
    for (CWeeklyVellicor* plan : PlansOf(m_plans)) {
        // Row text is the start date and the date six days later, for example the 3rd ~ the 9th.
        // It is what the text sort orders.
        const QString text = QStringLiteral("%1 ~ %2").arg(FormatDate(plan->StartDate),
                                                           FormatDate(AddDays(plan->StartDate, 6)));
        m_planList->AddRow(new CItemData(text, plan, TRUE));
    }
    // The rows own the plans now.
    m_plans.RemoveAll(FALSE);
    CQDSortClass::SortList(m_planList, CQDSortClass::kSortByText, FALSE);
}

// In list mode the plans live in the rows, since Reload empties m_plans.
QList<CWeeklyVellicor*> CWeeklyVellicorView::LoadedPlans() const
{
    if (m_mode == ModeSheet)
        return PlansOf(m_plans);
    QList<CWeeklyVellicor*> plans;
    for (int row = 0, n = m_planList->GetRowCount(); row < n; ++row)
        if (CWeeklyVellicor* plan = PlanOfListRow(row))
            plans << plan;
    return plans;
}

// Null for a missing item, a missing record or a record of another data type; the type check
// guards the cast.
CWeeklyVellicor* CWeeklyVellicorView::PlanOfListRow(int row) const
{
    CItemData* item = m_planList->GetItemData(row);
    return item && item->Record && item->Record->GetDataType() == DT_WEEKLYVELLICOR
               ? static_cast<CWeeklyVellicor*>(item->Record)
               : nullptr;
}

// Uses the same range test as the sheet-mode Reload.
bool CWeeklyVellicorView::PlanIsShownWeek(const CWeeklyVellicor& plan) const
{
    return BelongsToRange(plan, m_planHeader->GetStartDate(), m_planHeader->GetEndDate());
}

// ---- the operations ----------------------------------------------------------

void CWeeklyVellicorView::Add()
{
    // A plan already stored for the week must be confirmed before it is replaced. The dialog gets
    // mode 1 and the week's start date with the current time. StoreReplacing removes both the
    // found plan and the sheet's current plan; if it fails, nothing is reloaded.
    if (!theDoc)
        return;
    CWeeklyVellicor* found =
        FindPlanOfWeek(LoadedPlans(), m_planHeader->GetStartDate(), m_planHeader->GetEndDate());
    // The old plan goes only when the new one is stored, in one transaction.
    if (found && CUserPrompt::Current().ShowMessage(IDS_10078, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    CWeeklyVellicor plan;
    if (WeeklyPlanDialogs().editPlan(this, plan, 1, DateWithCurrentTime(m_planHeader->GetStartDate()), 0) != IDOK)
        return;
    if (StoreReplacing(*theDoc, plan, {found, m_sheet->GetCurrentRecord()}) != 0)
        return;
    Reload();
}

// Negative rows are ignored. In sheet mode the shown plan is edited whatever the row is; the row
// only goes to the dialog. With no plan, editing becomes Add.
void CWeeklyVellicorView::Edit(int row)
{
    if (row < 0 || !theDoc)
        return;
    CWeeklyVellicor* plan = m_mode == ModeSheet ? m_sheet->GetCurrentRecord() : PlanOfListRow(row);
    if (!plan) {
        Add();
        m_sheet->setFocus();
        return;
    }
    if (WeeklyPlanDialogs().editPlan(this, *plan, 0, COleDateTime::GetCurrentTime(), row) != IDOK)
        return;
    // Success or not, the sheet then shows what is stored.
    theDoc->UpdateData(plan);
    Reload();
}

// Without a shown plan the user is told so. A failed removal shows a message and leaves the sheet
// as it is.
void CWeeklyVellicorView::DeleteShown()
{
    CWeeklyVellicor* plan = m_sheet->GetCurrentRecord();
    CUserPrompt& prompt = CUserPrompt::Current();
    if (!plan) {
        prompt.ShowMessage(IDS_10083, CUserPrompt::LayoutOk, this);
        return;
    }
    if (prompt.ShowMessage(IDS_10107, CUserPrompt::LayoutYesNo, this) != IDOK || !theDoc)
        return;
    if (theDoc->RemoveData(plan) != 0) {
        prompt.ShowMessage(IDS_10058, CUserPrompt::LayoutOk, this);
        return;
    }
    Reload();
}

// The selection is re-read on every pass because deleting a row shifts the ones after it, so the
// front row is always the next to go. The loop runs at most the confirmed count and stops at the
// first failed removal. The sheet forgets a deleted plan of the shown week.
void CWeeklyVellicorView::DeleteSelected()
{
    CUserPrompt& prompt = CUserPrompt::Current();
    if (m_planList->GetRowCount() == 0) {
        prompt.ShowMessage(IDS_10083, CUserPrompt::LayoutOk, this);
        return;
    }
    const size_t count = m_planList->GetSelectedRows().size();
    if (count == 0) {
        prompt.ShowMessage(IDS_10046, CUserPrompt::LayoutOk, this);
        return;
    }
    if (prompt.ShowMessage(count == 1 ? IDS_10047 : IDS_10048, CUserPrompt::LayoutYesNo, this) != IDOK || !theDoc)
        return;
    for (size_t i = 0; i < count; ++i) {
        const std::vector<int> rows = m_planList->GetSelectedRows();
        if (rows.empty())
            break;
        CWeeklyVellicor* plan = PlanOfListRow(rows.front());
        // A row goes only when its plan went; the document said why not.
        if (plan && theDoc->RemoveData(plan) != 0)
            break;
        if (plan && PlanIsShownWeek(*plan))
            m_sheet->Empty(TRUE);
        m_planList->DeleteRow(rows.front(), 0, TRUE, FALSE);
    }
}

// One document call removes every plan. If it fails, neither the sheet nor the list is cleared.
void CWeeklyVellicorView::DeleteAll()
{
    CUserPrompt& prompt = CUserPrompt::Current();
    if (m_planList->GetRowCount() == 0) {
        prompt.ShowMessage(IDS_10083, CUserPrompt::LayoutOk, this);
        return;
    }
    if (prompt.ShowMessage(IDS_10050, CUserPrompt::LayoutYesNo, this) != IDOK || !theDoc)
        return;
    if (theDoc->RemoveAllData(DT_WEEKLYVELLICOR) != 0)
        return;
    m_sheet->Empty(TRUE);
    m_planList->DeleteAllRows(TRUE);
    m_planList->setFocus();
}

// Exactly one selected row is needed; no rows, no selection and several selected rows each get
// their own message.
void CWeeklyVellicorView::CopyButton()
{
    CUserPrompt& prompt = CUserPrompt::Current();
    if (m_planList->GetRowCount() == 0) {
        prompt.ShowMessage(IDS_10109, CUserPrompt::LayoutOk, this);
        return;
    }
    const std::vector<int> rows = m_planList->GetSelectedRows();
    if (rows.empty())
        prompt.ShowMessage(IDS_10079, CUserPrompt::LayoutOk, this);
    else if (rows.size() > 1)
        prompt.ShowMessage(IDS_10108, CUserPrompt::LayoutOk, this);
    else
        Copy(rows.front());
}

// Copies the row last clicked rather than the selection, but refuses when several rows are
// selected.
void CWeeklyVellicorView::CopyMenu()
{
    if (m_planList->GetSelectedRows().size() > 1) {
        CUserPrompt::Current().ShowMessage(IDS_10108, CUserPrompt::LayoutOk, this);
        return;
    }
    int row = -1;
    m_planList->GetClickedCell(&row, nullptr);
    if (row < 0)
        CUserPrompt::Current().ShowMessage(IDS_10079, CUserPrompt::LayoutOk, this);
    else
        Copy(row);
}

// The default target is the week after the source's last day. The dialog may change the target
// week, and a plan already in that week is replaced in the same store call. A failed store shows a
// message and skips the reload.
void CWeeklyVellicorView::Copy(int row)
{
    CWeeklyVellicor* source = PlanOfListRow(row);
    if (!source || !theDoc)
        return;
    COleDateTime first, last;
    GetFollowingWeek(AddDays(source->StartDate, 6), first, last);
    CCopyWeeklyVellicorDlg dlg(this);
    dlg.SetSourceRow(row);
    dlg.SetPlanList(m_planList);
    dlg.SetTargetDate(first);
    const int result = CopyRunner() ? CopyRunner()(dlg) : dlg.exec();
    if (result != IDOK)
        return;
    dlg.GetTargetWeek(first, last);
    CWeeklyVellicor* target = FindPlanOfWeek(LoadedPlans(), first, last);
    auto copy = CopyForWeek(*source, first, last, COleDateTime::GetCurrentTime());
    if (StoreReplacing(*theDoc, *copy, {target}) != 0) {
        CUserPrompt::Current().ShowMessage(IDS_10077, CUserPrompt::LayoutOk, this);
        return;
    }
    Reload();
}

// Copies the plan of the shown week into the week containing now. The loop keeps the first shown
// plan and the first plan whose range contains now. Without a shown plan nothing happens. When
// both are the same plan the user is told, and an existing current plan needs confirmation before
// it is overwritten.
void CWeeklyVellicorView::Import()
{
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const QList<CWeeklyVellicor*> plans = LoadedPlans();
    CUserPrompt& prompt = CUserPrompt::Current();
    if (plans.isEmpty()) {
        prompt.ShowMessage(IDS_10109, CUserPrompt::LayoutOk, this);
        return;
    }
    CWeeklyVellicor* shown = nullptr;
    CWeeklyVellicor* current = nullptr;
    for (CWeeklyVellicor* plan : plans) {
        if (!shown && PlanIsShownWeek(*plan))
            shown = plan;
        if (!current && plan->StartDate <= now && now <= plan->EndDate)
            current = plan;
        if (shown && current)
            break;
    }
    if (!shown || !theDoc)
        return;
    if (shown == current) {
        prompt.ShowMessage(IDS_10110, CUserPrompt::LayoutOk, this);
        return;
    }
    if (current && prompt.ShowMessage(IDS_10111, CUserPrompt::LayoutYesNo, this) != IDOK)
        return;
    // This week as every other store dates it; the copy replaces the
    // current plan (if any) in one transaction.
    COleDateTime first, last;
    GetWeekRange(now, first, last);
    auto copy = CopyForWeek(*shown, first, last, now);
    if (StoreReplacing(*theDoc, *copy, {current}) != 0) {
        theLog.Log("CWeeklyVellicorView::OnBnClickedBtnImportCurWeek", __LINE__, 3, "Copy Fail");
        prompt.ShowMessage(IDS_10113, CUserPrompt::LayoutOk, this);
        return;
    }
    Reload();
    prompt.ShowMessage(IDS_10112, CUserPrompt::LayoutOk, this);
}

void CWeeklyVellicorView::OpenListedWeek(int row)
{
    CWeeklyVellicor* plan = PlanOfListRow(row);
    if (!plan)
        return;
    // The reload frees the listed plans: the date is taken first.
    const COleDateTime start = plan->StartDate;
    // Flag 1 moves the plan week and reloads the list; the switch then reloads the sheet for that
    // week.
    SetWeek(start, 1);
    SwitchToSheetMode();
}

// Acts only in sheet mode and for non-negative coordinates. A row with empty text has nothing to
// carry. The payload records the row, column, data type, this view's drag-source id and the text.
void CWeeklyVellicorView::DragOutOfSheet(int row, int column)
{
    if (m_mode != ModeSheet || row < 0 || column < 0)
        return;
    const QString text = m_sheet->RowText(row);
    if (text.isEmpty())
        return;
    DragItemData data;
    data.row = row;
    data.column = column;
    data.dataType = DT_WEEKLYVELLICOR;
    data.sourceWindow = DragSourceIds().IdOf(this).value;
    data.text = text;
    const QByteArray payload = WriteDragItemData(data, false);
    if (DragRunner())
        DragRunner()(this, payload);
    else
        RunDragItem(m_sheet, payload);
}

// ---- messages -----------------------------------------------------------------

LRESULT CWeeklyVellicorView::OnCommandId(UINT id)
{
    // Returns 1 when the id is handled and 0 otherwise. Button and menu ids mostly share a case,
    // and most actions are gated on the mode.
    switch (id) {
    case ID_WEEKLY_BTN_ADD:
    case ID_WEEKLY_ADD:
        if (m_mode == ModeSheet) {
            Add();
            m_sheet->setFocus();
        }
        return 1;
    case ID_WEEKLY_BTN_EDIT:
        if (m_mode == ModeSheet) {
            Edit(0);
            m_sheet->setFocus();
        }
        return 1;
    case ID_WEEKLY_EDIT: {
        int row = -1;
        // The menu's edit uses the sheet's clicked row, so a click below the rows (-1) does
        // nothing.
        m_sheet->GetClickedCell(&row, nullptr);
        if (m_mode == ModeSheet && row >= 0)
            Edit(row);
        return 1;
    }
    case ID_WEEKLY_BTN_DELETE:
        if (m_mode == ModeList) {
            DeleteSelected();
            m_planList->setFocus();
        } else {
            DeleteShown();
            m_sheet->setFocus();
        }
        return 1;
    case ID_WEEKLY_DELETE:
        if (m_mode == ModeList) {
            int row = -1;
            m_planList->GetClickedCell(&row, nullptr);
            if (row < 0)
                CUserPrompt::Current().ShowMessage(IDS_10083, CUserPrompt::LayoutOk, this);
            else
                DeleteSelected();
        } else {
            DeleteShown();
        }
        return 1;
    case ID_WEEKLY_BTN_COPY:
        CopyButton();
        return 1;
    case ID_WEEKLY_COPY:
        CopyMenu();
        return 1;
    case ID_WEEKLY_BTN_LIST:
    case ID_WEEKLY_LIST_VIEW:
        if (m_mode == ModeSheet)
            SwitchToListMode();
        return 1;
    case ID_WEEKLY_BTN_PREV:
    case ID_WEEKLY_PREV_VIEW:
        if (m_mode == ModeList)
            SwitchToSheetMode();
        return 1;
    case ID_WEEKLY_BTN_DELETE_ALL:
        if (m_mode == ModeList)
            DeleteAll();
        return 1;
    case ID_WEEKLY_BTN_IMPORT:
        Import();
        return 1;
    case ID_WEEKLY_BTN_ROLES:
        WeeklyPlanDialogs().editRoles(this);
        return 1;
    case ID_TODAY_BUTTON:
        ShowWeekOfToday();
        return 1;
    case ID_DATEHEADER_PREV:
        StepPaneWeek(-7);
        return 1;
    case ID_DATEHEADER_NEXT:
        StepPaneWeek(7);
        return 1;
    case ID_DATEHEADER_RANGE_PREV:
        StepPlanWeek(-7);
        return 1;
    case ID_DATEHEADER_RANGE_NEXT:
        StepPlanWeek(7);
        return 1;
    default:
        return 0;
    }
}

// WM_COMMAND takes the command id from the low word of wParam. Date messages carry a whole-number
// date value in wParam.
LRESULT CWeeklyVellicorView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        return OnCommandId(LOWORD(wParam));
    case UM_RELOAD_VELLICOR:
        Reload();
        return 0;
    case UM_FORWARD_FOCUSED:
        return OnCommandId(ID_WEEKLY_BTN_ADD);
    case UM_SET_VIEW_DATE:
        // lParam 1 moves the plan week; any other value moves the panes.
        SetWeek(COleDateTime(double(qint64(wParam))), lParam == 1 ? 1 : 2);
        return 0;
    case UM_SHOW_DAY:
        SetWeek(COleDateTime(double(qint64(wParam))), 3);
        return 0;
    case UM_STEP_DATE: {
        // wParam 1 steps forward and 0 back; other values are ignored. lParam 0 steps both, 17
        // only the plan week and 18 only the panes. While the schedule has focus, 0 is returned
        // and nothing moves.
        if (ScheduleCtrlHasFocus() || (wParam != 0 && wParam != 1))
            return 0;
        const int days = wParam == 1 ? 7 : -7;
        if (lParam == 0 || lParam == 17)
            StepPlanWeek(days);
        if (lParam == 0 || lParam == 18)
            StepPaneWeek(days);
        return 1;
    }
    case UM_GO_TODAY:
        if (ScheduleCtrlHasFocus())
            return 0;
        ShowWeekOfToday();
        return 1;
    case UM_LIST_DBLCLK:
        if (int(wParam) >= 0)
            OpenListedWeek(int(wParam));
        return 0;
    case UM_SHEET_DBLCLK:
        Edit(int(wParam));
        return 0;
    case UM_DRAG_START:
        DragOutOfSheet(int(wParam), int(lParam));
        return 0;
    case UM_DROP_ITEM:
        // The sheet takes nothing from other panes.
        return 1;
    default:
        return CScheduleHostView::OnMessage(msg, wParam, lParam);
    }
}

// Ctrl+A with no other modifier selects every row, but only on the list. Delete with no modifier
// on either list sends the delete-button command, which acts by mode. Both keys are consumed;
// everything else goes to the base class.
bool CWeeklyVellicorView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_planList || watched == m_sheet)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier && watched == m_planList) {
            for (int row = 0, n = m_planList->GetRowCount(); row < n; ++row)
                m_planList->SelectRow(row, true);
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            SendCommand(this, ID_WEEKLY_BTN_DELETE, 0);
            return true;
        }
    }
    return CScheduleHostView::eventFilter(watched, event);
}
