#pragma once
// The primary-task pane: the tasks of the shown day (kind 1, in the day view)
// or week (kind 7, below a schedule pane) in the task grid, in the stored
// sort order, with occurrences of repeating tasks placed per day. Its
// buttons, menu, keys, the grid's pop-ups and drags turn into stored changes
// followed by a reload of the pane.
//
// Every cell of the grid holds a copy of its task; the occurrence a cell
// stands for is the range start plus its column (kind 7) or the range start
// (kind 1).
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/RepeatView.h"
#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "shell/PlannerView.h"

class CBaseData;
class CGXSmartListCtrl;
class CImageRgnButton;
class CMaskSource;
class CPrimaryTask;
class CTrellaneDoc;
class GXCell;

class CTaskView : public QWidget, public CMessageTarget, public CPlannerPane, public CRepeatView
{
    Q_OBJECT
public:
    // Sort key ids.
    enum SortKey { SortStatus = 0, SortPriority = 1, SortContent = 2 };
    static constexpr int kDirectionCount = 5;

    // Kind 7 until SetPaneKind; the stored sort settings are read at once.
    explicit CTaskView(QWidget* parent);
    ~CTaskView() override;

    // --- set-up -------------------------------------------------------------
    // 1 in the day view (creates the four buttons), 7 elsewhere.
    void SetPaneKind(int kind);
    int GetPaneKind() const { return m_kind; }
    // Creates the grid (mode 1 in kind 1, mode 2 otherwise).
    void InitList();
    // The day's range, or in kind 7 the week (Sunday to Saturday) that holds it.
    void SetDate(const COleDateTime& date);
    void GetVisibleRange(COleDateTime& start, COleDateTime& end) const
    {
        start = m_rangeStart;
        end = m_rangeEnd;
    }
    CGXSmartListCtrl* GetList() const { return m_list; }
    CImageRgnButton* GetButton(UINT id) const;

    // --- loading and order ------------------------------------------------------
    // Rebuilds the grid from the document; 1 when the query ran.
    int LoadTasks();
    // Reads "TaskSort1", "TaskSort2" and the three direction flags.
    void ReadSortSettings();
    int GetSortKey1() const { return m_sortKey1; }
    int GetSortKey2() const { return m_sortKey2; }
    int GetSortOrder(int key) const { return key >= 0 && key < kDirectionCount ? m_sortOrder[key] : 0; }
    BOOL IsMultiLine() const { return m_multiLine; }
    // A header click on key k (0-2; anything else is ignored).
    void SortByHeader(int key);
    // Tab: wrap rows or stop wrapping, stored by kind.
    void ToggleMultiLine();
    // The exchange order of the loaded tasks (i before j unless they swap).
    void SortTasks(std::vector<CPrimaryTask*>& tasks) const;
    // Whether the task's span (its series' for a repeating one) meets the
    // visible range, by whole days.
    bool IsTaskTouchingRange(const CPrimaryTask* task) const;

    // --- CRepeatView ------------------------------------------------------------
    int GetViewKind() const override { return REPEATVIEW_TASKPANE; }
    BOOL IsRecordInRange(const CBaseData* record) const override;
    COleDateTime GetVisibleStart() const override { return m_rangeStart; }
    COleDateTime GetVisibleEnd() const override { return m_rangeEnd; }
    void GetGridRange(COleDateTime& first, COleDateTime& last) const override;
    void AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd, const COleDateTime& rangeStart,
                       const COleDateTime& rangeEnd, CBaseData* record) override;

    // --- CPlannerPane -------------------------------------------------------------
    QObject* PaneObject() override { return this; }
    void EnableButtons(BOOL enable) override;
    void SetPaneDate(const COleDateTime& day) override { SetDate(day); }
    void ReloadPane() override { LoadTasks(); }
    void OnInitialUpdate() override { LoadTasks(); }
    QWidget* PaneList() override;

    // --- commands -------------------------------------------------------------------
    // The open request of the grid or the hosting view.
    void OpenRequest(WPARAM onCell, int column);
    // New task with the day offset of a column; 1 when one was stored.
    int NewTask(int column);
    // Edits the first selected task; 0 when nothing is selected.
    int EditSelected();
    void DeleteSelected();
    void DeleteAllShown();
    void CopyToClipboard(BOOL cut);
    void PasteFromClipboard();
    void ShowContextMenu(const QPoint& globalPoint);
    // The menu opened last, while it is open.
    QMenu* GetContextMenu() const { return m_menu; }
    void GoToDay();
    void OnStatusChosen(WPARAM wParam, LPARAM lParam);
    void OnPriorityChosen(WPARAM wParam, LPARAM lParam);
    void OnDragStart(int row, int column);
    int OnDropItem(const QByteArray* payload, int column);

    // Stores a new task: a copy of task, or with postponed its postponement
    // (Content and Priority, Status 6, dated on its DelayTime). 1 when stored.
    int InsertTask(const CPrimaryTask* task, BOOL postponed);
    // Ends the series before date: RepeatEndDate the day before, or when that
    // is before the series' start the new series in its place, or the series
    // removed. A new series not stored in its place is inserted. 1 when
    // stored.
    int EndSeriesBefore(const CPrimaryTask* task, CPrimaryTask* newSeries, const COleDateTime& date, BOOL reload);

    // The drag runner (tests put a recorder here); empty runs a real drag.
    static void SetDragRunner(std::function<void(QWidget* source, const QByteArray& payload)> runner);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CTrellaneDoc* Doc() const;
    void CreateButtons();
    void LayoutChildren();
    void ReadMultiLine();
    int OnCommand(UINT id);
    // The selected cells, first selected first.
    std::vector<GXCell*> SelectedCells() const;
    COleDateTime OccurrenceDate(const GXCell* cell) const;
    // The day of a column of the grid (its current one for -1).
    COleDateTime DayOfColumn(int column) const;
    int RunRepeatChoice(BOOL deleteMode);
    int RunCarryOver(CBaseData* series, const COleDateTime* date);
    int RunTaskDialog(BOOL newRecord, CPrimaryTask* task, const COleDateTime* date);
    // Adds a stored task's cells when it touches the range; a series'
    // exception rows come from masks, or from the document when null.
    void PlaceTask(CPrimaryTask* task, const CMaskSource* masks = nullptr);
    void ReloadAndFocus(int scrollRow = 0);
    void FocusList();

    std::map<UINT, CImageRgnButton*> m_buttons;
    CGXSmartListCtrl* m_list = nullptr;
    COleDateTime m_day;
    COleDateTime m_rangeStart;
    COleDateTime m_rangeEnd;
    int m_kind = 7;
    int m_sortKey1 = SortStatus;
    int m_sortKey2 = SortPriority;
    int m_sortOrder[kDirectionCount] = {0, 0, 0, 0, 0};
    BOOL m_multiLine = TRUE;
    int m_scrollRow = 0;
    // The appointment the task dialog's "also add to schedule" stored last.
    std::unique_ptr<CBaseData> m_addedSchedule;
    // A press in the grid, for the drag distance.
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressPos;
    QPoint m_movePos;
    QPointer<QMenu> m_menu;
};
