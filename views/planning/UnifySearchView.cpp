/*
 * Hosts the search pane in the search view and carries out its commands: opening the selected
 * result in its kind's entry dialog, deleting, and showing a result's day. OpenSelected gives the
 * runner from CSearchDialogTable a copy of the record and a store closure. That closure writes the
 * copy to theDoc inside a transaction, and the pane's search then runs again. OnMessage routes
 * refresh, reload and WM_COMMAND messages to these methods and passes the rest to CPlannerView.
 */
#include "views/planning/UnifySearchView.h"

#include <QItemSelectionModel>

#include <memory>

#include "data/DataType.h"
#include "data/PrimaryTask.h"
#include "data/QDTransaction.h"
#include "data/Schedule.h"
#include "data/StoredFields.h"
#include "data/TrellaneDoc.h"
#include "platform/Clock.h"
#include "platform/Ids.h"
#include "platform/Message.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/ItemData.h"
#include "ui/ShellHooks.h"
#include "views/calendar/ViewNavigation.h"
#include "views/planning/QDSearchWnd.h"
#include "views/planning/SearchDialogTable.h"
#include "views/planning/UnitfySearchListCtrl.h"

namespace {

constexpr WORD kPostponed = 4; // "연기"

} // namespace

CSearchView::CSearchView(QWidget* parent) : CPlannerView(VIEW_SEARCH, parent) {}

CSearchView::~CSearchView() = default;

void CSearchView::OnInitialUpdate()
{
    // The first call only creates the pane, sized to the view; later calls, such as those from the
    // reload messages, rerun the search.
    if (!m_pane) {
        m_pane = new CQDSearchWnd(this);
        m_pane->setGeometry(rect());
        m_pane->show();
        return;
    }
    m_pane->Search();
}

void CSearchView::resizeEvent(QResizeEvent* event)
{
    CPlannerView::resizeEvent(event);
    if (m_pane)
        m_pane->setGeometry(rect());
}

void CSearchView::OpenSelected()
{
    if (!m_pane || !theDoc)
        return;
    CUnitfySearchListCtrl* list = m_pane->List();
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    // A result opens only when exactly one row is selected; no selection or several rows do
    // nothing.
    if (selected.size() != 1)
        return;
    CItemData* item = list->GetItemData(selected.first().row());
    if (!item || !item->Record)
        return;
    // The dialog works on a copy: the result list may be searched anew while
    // it is open. What it opened on tells a save that changed nothing.
    const std::unique_ptr<CBaseData> opened(CTrellaneDoc::CreateDataCopy(item->Record->GetDataType(), item->Record));
    const std::unique_ptr<CBaseData> edited(CTrellaneDoc::CreateDataCopy(item->Record->GetDataType(), item->Record));
    if (!opened || !edited)
        return;
    CBaseData* record = edited.get();
    // The status before the dialog is kept so the store can tell whether the task became postponed
    // in this edit.
    auto* task = record->GetDataType() == DT_PRIMARYTASK ? dynamic_cast<CPrimaryTask*>(record) : nullptr;
    const WORD statusBefore = task ? task->Status : 0;
    bool searchAgain = true;

    // Captures by reference: the runner calls this while OpenSelected is still running, and it may
    // clear searchAgain.
    const SearchStore store = [&]() -> BOOL {
        // Saved as it was (the dialog kept its modification time): nothing
        // is written.
        if (record->GetModifyTime() == opened->GetModifyTime() && SameStoredRecord(*record, *opened))
            return TRUE;
        const COleDateTime now = CClock::Current().Now();
        // A task just postponed leaves an unset copy on its new day. The
        // copy and the edit are stored together or not at all.
        CQDTransaction tx(theDoc->GetGeneralDatabase());
        // Only a change into the postponed status creates the copy; a task that was already
        // postponed before the edit gets none.
        if (task && statusBefore != kPostponed && task->Status == kPostponed) {
            CPrimaryTask copy;
            copy.SetCreateTime(now);
            copy.SetModifyTime(now);
            copy.Content = task->Content;
            copy.Priority = task->Priority;
            // The copy is placed on the task's DelayTime and carries over only its content and
            // priority.
            copy.TaskDate = task->DelayTime;
            // On failure the closure returns before UpdateData and Commit, so the edit itself is
            // not written.
            if (theDoc->NewData(&copy, QString(), nullptr, TRUE) == -1) {
                searchAgain = false; // the store has said why
                return FALSE;
            }
        }
        record->SetModifyTime(now);
        if (theDoc->UpdateData(record, nullptr, TRUE) == -1) {
            tx.Rollback();
            CUserPrompt::Current().ShowMessage(IDS_10057, CUserPrompt::LayoutOk, this);
            return FALSE;
        }
        // Commit's answer becomes store's answer, which RunPlog uses to decide whether to save
        // attachments.
        return tx.Commit();
    };
    const int result = CSearchDialogTable::Instance().Get(record->GetDataType())(this, record, store);
    // A cancelled dialog or a failed copy leaves the list as it is; after a failed update the
    // search still reruns.
    if (result != IDOK || !searchAgain)
        return;
    m_pane->Search();
}

void CSearchView::GoToDay()
{
    if (!m_pane)
        return;
    // Uses the row under the pointer, not the selection.
    const CItemData* item = m_pane->List()->GetItemData(m_pane->List()->GetHitRow());
    if (!item || !item->Record)
        return;
    // Kinds other than the three below keep day 0.0.
    COleDateTime day(0.0);
    switch (item->Record->GetDataType()) {
    case DT_PRIMARYTASK:
        if (auto* task = dynamic_cast<const CPrimaryTask*>(item->Record))
            day = task->TaskDate;
        break;
    case DT_SCHEDULE:
        if (auto* schedule = dynamic_cast<const CSchedule*>(item->Record))
            day = schedule->GetStartTime();
        break;
    case DT_PLOG:
        day = item->Record->GetCreateTime();
        break;
    default:
        break;
    }
    ShowDayInDayView(this, day);
}

LRESULT CSearchView::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case UM_REFRESH_VIEW:
        if (m_pane)
            m_pane->Refresh();
        return 0;
    case UM_RELOAD_SCHEDULE:
    case UM_RELOAD_TASK:
        // With the pane already created, this reruns the search before the refresh.
        OnInitialUpdate();
        if (m_pane)
            m_pane->Refresh();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case ID_SEARCH_EDIT:
            OpenSelected();
            // Handled commands return 1; any other command falls through to CPlannerView.
            return 1;
        case ID_SEARCH_DELETE:
            if (m_pane)
                m_pane->DeleteSelected();
            return 1;
        case ID_SEARCH_GOTO_DAY:
            GoToDay();
            return 1;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return CPlannerView::OnMessage(msg, wParam, lParam);
}

void InstallSearchViewHooks()
{
    // Registers the factory the shell calls to build the view for VIEW_SEARCH.
    ShellHooks().viewCreators[VIEW_SEARCH] = [](QWidget* parent) -> CPlannerView* { return new CSearchView(parent); };
}
