/*
 * Keeps the goal list, the step list and the two painted goal texts in step with the document.
 * Reload fills the goal rows from theDoc. Selecting a row runs ShowGoal, which loads that goal's
 * steps into the step list and copies its content and mission into the texts. Each add, edit or
 * delete goes to theDoc first and changes the rows only when the store does not return -1.
 * Buttons, other command ids and the Delete key all arrive as WM_COMMAND and pass through
 * OnCommand. Step edits made in the step list come back as UM_SUBITEM_CHANGED and are stored by
 * StoreSteps.
 */
#include "views/planning/GoalSetWnd.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <memory>

#include "data/GoalSet.h"
#include "data/MainTask.h"
#include "data/MiddleStep.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "dialogs/MiddleStepListCtrl.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/gui/DrawUtil.h"
#include "platform/gui/SkinAtlas.h"
#include "platform/gui/SkinContext.h"
#include "ui/CommonListCtrl.h"
#include "ui/ImageRgnButton.h"
#include "ui/ItemData.h"
#include "views/planning/PlanningDialogFactory.h"
#include "views/planning/PlanningViewKit.h"

using namespace planningviews;

namespace {

// Source rectangles in the skin atlas for the three captions, which paintEvent draws at the
// painted caption places.
const QRect kGoalLabelCell(141, 244, 141, 20);
const QRect kWhyLabelCell(282, 244, 101, 20);
const QRect kStepsLabelCell(383, 244, 134, 20);
// Colour of the one-pixel rules drawn between each caption and the control under it.
const QColor kRule(0xD4, 0xD0, 0xC8);

constexpr int kListWidth = 267;
// The step list is sized in whole rows of this height, so no row is cut off at its bottom.
constexpr int kStepRowHeight = CMiddleStepListCtrl::kRowHeight;

// Gives null both for a null item and for a row whose record is not a goal, so callers test only
// one pointer.
CGoalSet* GoalOf(const CItemData* item)
{
    return item ? dynamic_cast<CGoalSet*>(item->Record) : nullptr;
}

// Every time stamp and default date this file sets is taken from the current clock through here.
COleDateTime GoalSetWndNow()
{
    return CClock::Current().Now();
}

} // namespace

CGoalSetWnd::CGoalSetWnd(QWidget* parent)
    : QWidget(parent)
    , CMessageTarget(this)
    , m_goals(new CCommonListCtrl)
    , m_steps(new CMiddleStepListCtrl)
{
    // Qt fills the background white, so paintEvent only needs to draw the captions, rules and
    // texts.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // The font family comes from the string table at a fixed 12-pixel size; it is used for the
    // goal and why texts.
    m_font = QFont(StringTableText(10005));
    m_font.setPixelSize(12);
    m_font.setWeight(QFont::Normal);

    // Several goals can be selected at once, and DeleteGoals relies on that.
    m_goals->SetMultiSelect(TRUE);
    m_goals->Create(CCommonListCtrl::WS_VISIBLE_STYLE, QRect(), this, IDC_GOAL_LIST);
    m_goals->SetDataType(DT_GOAL);
    m_steps->Create(QRect(), this, IDC_GOAL_STEPS);
    m_steps->SetDataType(DT_GOAL);

    // Button i gets skin image i, so add, edit, delete and delete all take images 0 to 3; the step
    // delete button takes image 9.
    static constexpr int kIds[4] = {IDC_GOAL_ADD, IDC_GOAL_EDIT, IDC_GOAL_DELETE, IDC_GOAL_DELETE_ALL};
    const int colorIndex = CSkinContext::Current().DialogColorIndex();
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new CImageRgnButton(this, kIds[i]);
        m_buttons[i]->SetImage(i, colorIndex);
    }
    m_deleteSteps = new CImageRgnButton(this, IDC_GOAL_STEPS_DELETE);
    m_deleteSteps->SetImage(9, colorIndex);

    // Selecting a goal row is what shows its steps and texts.
    ConnectRowSelected(m_goals, this, [this](int row) { ShowGoal(row); });
    // Both lists hand their key presses to eventFilter, which turns Delete into the matching
    // delete command.
    m_goals->installEventFilter(this);
    m_steps->installEventFilter(this);
    Layout();
}

CGoalSetWnd::~CGoalSetWnd()
{
    // The step list lets go of the goal it shows before the rows that own the goals are deleted.
    m_steps->ResetList(FALSE);
    m_goals->DeleteAllRows(TRUE);
}

void CGoalSetWnd::ClearTexts()
{
    m_goalText.clear();
    m_whyText.clear();
    update();
}

void CGoalSetWnd::Reload()
{
    // The step list lets go of the shown goal before the rows delete it.
    m_steps->ResetList(FALSE);
    m_goals->DeleteAllRows(TRUE);
    m_goalText.clear();
    m_whyText.clear();
    if (theDoc) {
        TakeDocumentList(*theDoc, DT_GOAL, m_goals);
        // Selecting the first row fills the texts and the step list through the handler connected
        // in the constructor. With no goals, both stay empty.
        if (m_goals->GetRowCount() > 0) {
            m_goals->SelectRow(0);
            m_goals->setFocus(Qt::OtherFocusReason);
        }
    }
    update();
}

void CGoalSetWnd::ShowGoal(int row)
{
    CItemData* item = m_goals->GetItemData(row);
    CGoalSet* goal = GoalOf(item);
    if (!goal)
        return;
    // The step list shows the goal held by this row's item; the texts follow unless a delete-all
    // is running.
    m_steps->LoadFromRecord(item, FALSE);
    if (!m_bulkDelete) {
        m_goalText = goal->Content;
        m_whyText = goal->Mission;
    }
    update();
}

void CGoalSetWnd::AddGoal()
{
    if (!theDoc)
        return;
    CGoalSet goal;
    // The dialog fills goal. Cancelling it, or a store that returns -1, adds no row.
    if (IPlanningDialogFactory::Current().RunGoalSet(nullptr, 1, &goal) != IDOK)
        return;
    if (theDoc->NewData(&goal) == -1)
        return;
    // The row gets a heap copy because rows own their goals; the stack goal ends with this call.
    auto* copy = new CGoalSet(goal);
    m_goals->AddRow(new CItemData(copy->Content, copy, TRUE));
}

void CGoalSetWnd::EditGoal(int row)
{
    const CGoalSet* goal = GoalOf(m_goals->GetItemData(row));
    // When there is no goal at the row, the user is told and no dialog opens.
    if (!goal) {
        Tell(10044, this);
        return;
    }
    if (!theDoc)
        return;
    // The dialog works on a copy of the goal with its steps: the list may be
    // loaded anew while it is open (its rows and their goals deleted), so
    // the row is found again by the goal's key once it is stored. A failed
    // store leaves the row's goal as it is stored.
    const CGoalSet opened(*goal);
    CGoalSet edited(opened);
    if (IPlanningDialogFactory::Current().RunGoalSet(this, 0, &edited) != IDOK)
        return;
    // Saved as it was (its texts and steps): nothing to store.
    if (SameStoredFields(edited, opened))
        return;
    if (theDoc->UpdateData(&edited) == -1)
        return;
    // The row is looked up by key, so a list reloaded while the dialog was open still gets the
    // stored goal. If no row has that key, the rows stay unchanged.
    CItemData* item = m_goals->GetItemData(FindRowByKey(m_goals, edited.GetGUIDKey()));
    CGoalSet* record = GoalOf(item);
    if (!record)
        return;
    *record = edited;
    // The goal's steps were replaced: the step list shows the goal's own.
    if (m_steps->GetSharedItem() == item)
        m_steps->LoadFromRecord(item, FALSE);
    m_goalText = record->Content;
    m_whyText = record->Mission;
    // The row's own text follows the new content, and the list's viewport repaints to show it.
    item->Text = record->Content;
    m_goals->viewport()->update();
    update();
}

void CGoalSetWnd::DeleteGoals()
{
    if (!theDoc)
        return;
    if (m_goals->GetRowCount() == 0) {
        Tell(10051, this);
        return;
    }
    // These are the items of the selected goal rows, taken before any of them is deleted.
    const std::vector<CItemData*> items = SelectedItems(m_goals);
    if (items.empty()) {
        Tell(10046, this);
        return;
    }
    if (Ask(items.size() == 1 ? 10047 : 10048, this) != IDOK)
        return;
    // Goals go one at a time. The first failed removal stops the loop, so goals before it are gone
    // from both the document and the list, and the rest stay in both.
    for (CItemData* item : items) {
        if (theDoc->RemoveData(item->Record) == -1)
            break;
        // The step list lets go before the row deletes the goal it may be showing.
        if (m_steps->GetSharedItem() == item)
            m_steps->ResetList(FALSE);
        m_goals->DeleteRow(m_goals->FindRow(item), 0, TRUE, FALSE);
    }
    // Whatever was selected, nothing is shown afterwards.
    m_steps->ResetList(FALSE);
    ClearTexts();
    m_goals->setFocus(Qt::OtherFocusReason);
}

void CGoalSetWnd::DeleteAllGoals()
{
    if (m_goals->GetRowCount() == 0) {
        Tell(10051, this);
        m_goals->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Ask(10050, this) != IDOK || !theDoc)
        return;
    // While this is set, ShowGoal leaves the texts alone as rows go; they are cleared once every
    // row is gone.
    m_bulkDelete = 1;
    // The rows go only once the store marked every goal; on failure the
    // document has told the user and everything stays.
    if (theDoc->RemoveAllData(DT_GOAL) != -1) {
        m_steps->ResetList(FALSE);
        m_goals->DeleteAllRows(TRUE);
        ClearTexts();
    }
    m_goals->setFocus(Qt::OtherFocusReason);
    m_bulkDelete = 0;
}

LRESULT CGoalSetWnd::StoreSteps(CItemData* item)
{
    // Stamps the goal's modify time and stores the whole goal with its steps. It returns 0 with no
    // document or no goal, -1 when the store fails and 1 when stored; OnMessage hands this value
    // back for UM_SUBITEM_CHANGED.
    CGoalSet* goal = GoalOf(item);
    if (!theDoc || !goal)
        return 0;
    goal->SetModifyTime(GoalSetWndNow());
    return theDoc->UpdateData(goal) == -1 ? -1 : 1;
}

void CGoalSetWnd::DeleteSteps()
{
    if (!theDoc)
        return;
    if (m_steps->GetRowCount() == 0) {
        Tell(10054, this);
        return;
    }
    std::vector<int> rows;
    // Only selected rows below LiveCount are deleted; selected rows at or past it are left out.
    const int live = m_steps->LiveCount();
    for (const QModelIndex& index : m_steps->selectionModel()->selectedRows())
        if (index.row() < live)
            rows.push_back(index.row());
    CItemData* item = m_steps->GetSharedItem();
    CGoalSet* goal = GoalOf(item);
    // The selection must hold a deletable row, and the step list must be showing a goal.
    if (rows.empty() || !goal) {
        Tell(10052, this);
        return;
    }
    if (Ask(rows.size() == 1 ? 10047 : 10048, this) != IDOK)
        return;
    // Bottom up, so the rows still to go keep their numbers.
    std::sort(rows.rbegin(), rows.rend());
    // For a selection of rows 1 and 3, row 3 goes first, so row 1 is still row 1 when its turn
    // comes.
    for (int row : rows)
        m_steps->DeleteRow(row);
    // The remaining steps are stored with their goal straight away.
    StoreSteps(item);
    m_steps->viewport()->update();
    m_steps->setFocus(Qt::OtherFocusReason);
}

CMiddleStep* CGoalSetWnd::ClickedStep() const
{
    int row = -1;
    m_steps->GetClickedCell(&row, nullptr);
    CDataList* children = m_steps->GetChildList();
    // No clicked row, or no goal's step list loaded, gives null. The clicked row indexes the
    // goal's child list directly.
    if (row < 0 || !children)
        return nullptr;
    return dynamic_cast<CMiddleStep*>(children->GetAt(row));
}

void CGoalSetWnd::StepToSchedule()
{
    const CMiddleStep* step = ClickedStep();
    if (!step || !theDoc)
        return;
    if (Ask(10091, this) != IDOK)
        return;
    CSchedule schedule;
    // The dialog starts from the step's content and limit date and fills schedule; only an OK
    // stores it.
    if (IPlanningDialogFactory::Current().RunAddToSchedule(nullptr, step->Content, step->LimitDateStep, &schedule)
        != IDOK)
        return;
    CSchedule copy(schedule);
    // The user is told either way, with one message when the store fails and another when it
    // succeeds.
    Tell(theDoc->NewData(&copy) == -1 ? 10056 : 10094, this);
}

void CGoalSetWnd::StepToTask()
{
    const CMiddleStep* step = ClickedStep();
    if (!step || !theDoc)
        return;
    if (Ask(10090, this) != IDOK)
        return;
    COleDateTime date = step->LimitDateStep;
    // A step whose limit date is invalid or zero gets the current time as the task's date instead.
    if (date.GetStatus() != COleDateTime::valid || double(date) == 0.0)
        date = GoalSetWndNow();
    CPrimaryTask task;
    if (IPlanningDialogFactory::Current().RunAddToPrimaryTask(nullptr, step->Content, date, &task) != IDOK)
        return;
    CPrimaryTask copy(task);
    Tell(theDoc->NewData(&copy) == -1 ? 10056 : 10093, this);
}

void CGoalSetWnd::StepToMainTask()
{
    const CMiddleStep* step = ClickedStep();
    // Unlike the schedule and task conversions, a missing step here is reported to the user.
    if (!step) {
        Tell(10046, this);
        return;
    }
    if (!theDoc)
        return;
    if (Ask(10089, this) != IDOK)
        return;
    CMainTask task;
    task.Content = step->Content;
    // The main task is built here with no dialog; its create and modify times are the same moment.
    task.SetCreateTime(GoalSetWndNow());
    task.SetModifyTime(task.GetCreateTime());
    Tell(theDoc->NewData(&task) == -1 ? 10056 : 10092, this);
}

void CGoalSetWnd::OnCommand(UINT id)
{
    switch (id) {
    case IDC_GOAL_ADD:
    case ID_GOAL_ADD:
        AddGoal();
        m_goals->setFocus(Qt::OtherFocusReason);
        break;
    // The edit button edits the first selected row, while ID_GOAL_EDIT below edits the row last
    // clicked.
    case IDC_GOAL_EDIT: {
        const std::vector<int> selected = m_goals->GetSelectedRows();
        if (selected.empty())
            Tell(10044, this);
        else
            EditGoal(selected.front());
        break;
    }
    case ID_GOAL_EDIT: {
        int row = -1;
        m_goals->GetClickedCell(&row, nullptr);
        EditGoal(row);
        break;
    }
    case IDC_GOAL_DELETE:
    case ID_GOAL_DELETE:
        DeleteGoals();
        break;
    case IDC_GOAL_DELETE_ALL:
        DeleteAllGoals();
        break;
    case IDC_GOAL_STEPS_DELETE:
    case ID_MIDDLESTEP_DELETE:
        DeleteSteps();
        break;
    case ID_MIDDLESTEP_TO_SCHEDULE:
        StepToSchedule();
        break;
    case ID_MIDDLESTEP_TO_TASK:
        StepToTask();
        break;
    case ID_MIDDLESTEP_TO_MAINTASK:
        StepToMainTask();
        break;
    default:
        break;
    }
}

LRESULT CGoalSetWnd::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 1;
    case UM_FORWARD_FOCUSED:
        // Forwarded focus takes the same path as the add button.
        OnCommand(IDC_GOAL_ADD);
        return 1;
    case UM_LIST_DBLCLK:
        // A double click off the rows (a negative row) adds a goal; on a row it edits that goal.
        if (int(wParam) < 0)
            AddGoal();
        else
            EditGoal(int(wParam));
        m_goals->setFocus(Qt::OtherFocusReason);
        return 1;
    case UM_LIST_CLICK:
        // A click off the rows empties the step list and the texts.
        if (int(wParam) < 0) {
            m_steps->ResetList(FALSE);
            ClearTexts();
        }
        return 1;
    case UM_SUBITEM_CHANGED:
        // The step list passes the item whose steps changed, and the store result becomes the
        // message's answer.
        return StoreSteps(reinterpret_cast<CItemData*>(wParam));
    default:
        break;
    }
    return CMessageTarget::OnMessage(msg, wParam, lParam);
}

bool CGoalSetWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Keys that FilterListKey takes for the goal list are consumed first, whichever list has
        // focus.
        if (FilterListKey(key, m_goals))
            return true;
        // Plain Delete, without Ctrl, deletes in the list that has it: the goal list posts its
        // command and the step list sends its own.
        if (key->key() == Qt::Key_Delete && !(key->modifiers() & Qt::ControlModifier)) {
            if (watched == m_goals) {
                PostMessage(this, WM_COMMAND, ID_GOAL_DELETE, 0);
                return true;
            }
            if (watched == m_steps) {
                SendMessage(this, WM_COMMAND, ID_MIDDLESTEP_DELETE, 0);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CGoalSetWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout();
}

void CGoalSetWnd::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    Layout();
}

void CGoalSetWnd::Layout()
{
    const QRect c = rect();
    // The goal list is a fixed 267 pixels wide and leaves 25 pixels at the bottom for the button
    // row.
    const QRect list(c.left(), c.top(), kListWidth, c.height() - 25);
    m_goals->setGeometry(list);
    m_goals->FitColumnToWidth(QRect(0, 0, list.width(), list.height()));
    PlaceButtonRow(m_buttons, list.right() + 1 - 19, c.bottom() + 1 - 21);

    // The right column starts 10 pixels past the list. Since rect() starts at 0,0, x is 277.
    const int x = list.right() + 1 + 10;
    const int w = qMax(0, c.right() + 1 - x);
    m_goalLabelRect = QRect(x, c.top(), w, 20);
    m_goalTextRect = QRect(x, m_goalLabelRect.bottom() + 1 + 8, w, 20);
    m_whyLabelRect = QRect(x, m_goalTextRect.bottom() + 1 + 7, w, 20);
    m_whyTextRect = QRect(x, m_whyLabelRect.bottom() + 1 + 7, w, 20);
    m_stepsLabelRect = QRect(x, m_whyTextRect.bottom() + 1 + 5, w, 20);
    // The captions and text places stack down from the top: caption at 0, goal text at 28, why
    // caption at 55, why text at 82, steps caption at 107. The step list therefore starts at 127.
    const int top = m_stepsLabelRect.bottom() + 1;
    // The list holds whole rows only, with 20 pixels kept under it for the delete button; a window
    // too short for one row gives a zero-height list.
    const int rows = qMax(0, (c.bottom() + 1 - 20 - top) / kStepRowHeight);
    m_steps->setGeometry(QRect(x, top, w, rows * kStepRowHeight));

    // The button's own width: wider than its skin cell when its label needs it.
    const int bw = m_deleteSteps->GetCellWidth() > 0 ? m_deleteSteps->sizeHint().width() : 20;
    // A button with no skin cell falls back to 20 by 20. It sits 5 pixels in from the right edge,
    // at the bottom.
    const int bh = m_deleteSteps->GetCellHeight() > 0 ? m_deleteSteps->GetCellHeight() : 20;
    m_deleteSteps->setGeometry(QRect(c.right() + 1 - 5 - bw, c.bottom() + 1 - bh, bw, bh));
    update();
}

void CGoalSetWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const CSkinAtlas& atlas = CSkinContext::Current().Atlas();
    // The caption images are offset from their rectangles: the goal caption sits 4 pixels lower
    // and the steps caption 1 pixel higher.
    const QPoint goalImage = m_goalLabelRect.topLeft() + QPoint(0, 4);
    const QPoint whyImage = m_whyLabelRect.topLeft();
    const QPoint stepsImage = m_stepsLabelRect.topLeft() - QPoint(0, 1);
    atlas.DrawCell(p, goalImage, kGoalLabelCell);
    atlas.DrawCell(p, whyImage, kWhyLabelCell);
    atlas.DrawCell(p, stepsImage, kStepsLabelCell);
    // A rule halfway between each caption and the control under it.
    const int ruleEnd = width() - 5;
    // Each rule lies at the midpoint between the caption image's bottom (its top plus 20) and the
    // control's top. For the goal, that is (4 + 20 + 28) / 2 = 26.
    const int rules[3] = {(goalImage.y() + 20 + m_goalTextRect.top()) / 2,
                          (whyImage.y() + 20 + m_whyTextRect.top()) / 2,
                          (stepsImage.y() + 20 + m_steps->geometry().top()) / 2};
    for (int y : rules)
        p.fillRect(QRect(m_goalLabelRect.left(), y, qMax(0, ruleEnd - m_goalLabelRect.left()), 1), kRule);

    p.setFont(m_font);
    p.setPen(Qt::black);
    const QRect goalText(m_goalLabelRect.left() + 10, m_goalLabelRect.top() + 33,
                         qMax(0, ruleEnd - m_goalLabelRect.left() - 10), 14);
    const QRect whyText(m_whyLabelRect.left() + 10, m_whyLabelRect.top() + 33, goalText.width(), 14);
    // The text places are cleared to white, then the texts are drawn fitted into them, 10 pixels
    // in from the captions and 33 below their tops.
    p.fillRect(goalText, Qt::white);
    p.fillRect(whyText, Qt::white);
    DrawTextFitted(p, m_goalText, goalText);
    DrawTextFitted(p, m_whyText, whyText);
}
