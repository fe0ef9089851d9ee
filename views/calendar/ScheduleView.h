#pragma once
// The appointment pane of the day and week views: it hosts the schedule grid
// control (CQdScheduleCtrl) and, in the day view, the same appointments as a
// list; it loads the shown days' appointments from the document, expands
// series per shown day, and turns the grid's events, its buttons, menu, keys
// and drops into stored changes followed by a reload.
//
// The grid's appointments carry an id into this pane's own table (an
// appointment's data value); an entry holds a copy of the record and the
// occurrence it belongs to. Every reload or deletion that an event of the
// control or a drag asks for is posted and runs on a later turn of the event
// loop, once the control has finished with its items; requests of one turn
// give one reload.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "data/RepeatView.h"
#include "platform/MessageTarget.h"
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"
#include "shell/PlannerView.h"
#include "ui/ItemData.h"

class CBaseData;
class CGXSmartListCtrl;
class CImageRgnButton;
class CQdScheduleCtrl;
class CSchedule;
class CTrellaneDoc;
class GXCell;
struct ScheduleCtrlEvent;

class CScheduleView : public QWidget, public CMessageTarget, public CPlannerPane, public CRepeatView
{
    Q_OBJECT
public:
    // One occurrence: its start and end.
    struct Occurrence {
        COleDateTime start;
        COleDateTime end;
    };
    // The payload behind an appointment's data value.
    struct Entry {
        std::unique_ptr<CItemData> item; // owns the record copy
        Occurrence occurrence;
    };

    explicit CScheduleView(QWidget* parent);
    ~CScheduleView() override;

    // --- set-up -------------------------------------------------------------
    // 1 day view, 7 elsewhere (also the number of day columns).
    void SetViewKind(int kind);
    int GetPaneKind() const { return m_kind; }
    void SetDate(const COleDateTime& date);
    BOOL CreateScheduleCtrl();
    void CreateButtons();
    int LoadSchedules();
    void FocusControl();
    bool IsGridShown() const;
    int GetDisplayType() const { return m_displayType; }
    CQdScheduleCtrl* GetCtrl() const { return m_ctrl; }
    CGXSmartListCtrl* GetList() const { return m_list; }
    CImageRgnButton* GetButton(UINT id) const;
    int GetScrollRow() const { return m_scrollRow; }

    // The record copy behind an appointment index (null for none), and its
    // entry.
    CBaseData* GetRecordOfAppointment(int index);
    const Entry* EntryOfAppointment(int index);
    int EntryCount() const { return int(m_entries.size()); }

    // Visible range.
    COleDateTime GetVisibleStart() const override { return m_rangeStart; }
    COleDateTime GetVisibleEnd() const override { return m_rangeEnd; }
    void GetVisibleRange(COleDateTime& start, COleDateTime& end) const
    {
        start = m_rangeStart;
        end = m_rangeEnd;
    }

    // --- CRepeatView ----------------------------------------------------------
    int GetViewKind() const override { return REPEATVIEW_SCHEDULEPANE; }
    // TRUE for every repeating record: the expander keeps its occurrences
    // inside the range.
    BOOL IsRecordInRange(const CBaseData* record) const override;
    void GetGridRange(COleDateTime& first, COleDateTime& last) const override;
    void AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd, const COleDateTime& rangeStart,
                       const COleDateTime& rangeEnd, CBaseData* record) override;

    // Whether the record's span (its series' for a repeating one, open-ended
    // series to 9999-12-31) meets the visible range.
    bool IsRecordTouchingRange(const CBaseData* record) const;

    // --- CPlannerPane -----------------------------------------------------------
    QObject* PaneObject() override { return this; }
    void EnableButtons(BOOL enable) override;
    void SetCopyDataReady() override;
    void SetPaneDate(const COleDateTime& day) override { SetDate(day); }
    void ReloadPane() override { LoadSchedules(); }
    void OnInitialUpdate() override;
    QWidget* PaneList() override;

    // --- operations -----------------------------------------------------------
    int AddAtSelection(int kind);
    int AddFromPopup(const COleDateTime& begin, const COleDateTime& end, int kind);
    int AddScheduleByDialog(const COleDateTime& start, const COleDateTime& end, BOOL allDay, int kind);
    void ModifySelected();
    void ModifyScheduleRecord(CBaseData* record, const Occurrence& occurrence);
    int DeleteAppointment(int index);
    void DeleteSelected();
    int DeleteScheduleRecord(CBaseData* record, const Occurrence& occurrence);
    void DeleteAllOfDay();
    void CopyToClipboard(BOOL cut, int index);
    void PasteFromClipboard();
    int OnDropItem(const QByteArray* payload, LPARAM lParam);
    int QuickAddSchedule(const COleDateTime& start, const COleDateTime& end, const QString& text, BOOL allDay);
    void StartDragOut();
    void SwitchDisplay(bool byButton);
    void ShowListMenu(const QPoint& globalPoint);
    void GoToDay(const COleDateTime& date);
    void OnFrameClick(const ClickOutsideInfo* info);
    int AddOccurrenceMask(CBaseData* record, CBaseData* newRecord, const COleDateTime& date, BOOL storeNew,
                          BOOL setTimes, int dayOffset, BOOL reload);
    int SplitSeriesFrom(CBaseData* record, CBaseData* newRecord, const COleDateTime& date, int dayOffset);

    // The day offset of the grid's selected line (0 in the day view).
    int SelectedDayOffset();
    static int DayOffsetOfLine(int line);

    // A reload on a later turn of the event loop (one per turn), with the
    // focus given back to the grid when asked.
    void RequestReload(bool focus = false);

    // The drag runner (tests put a recorder here); empty runs a real drag.
    static void SetDragRunner(std::function<void(QWidget* source, const QByteArray& payload)> runner);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CTrellaneDoc* Doc() const;
    void ConfigureControl();
    void LayoutChildren();
    void ClearAll();
    void AddAppointmentPiece(CBaseData* record, const COleDateTime& start, const COleDateTime& end,
                             const Occurrence& occurrence);
    void AddListItem(CBaseData* record, const Occurrence& occurrence);
    void ApplyHeaderColours();
    int OnCommand(UINT id);
    int OnGridAdd(const ScheduleCtrlEvent* event);
    int OnGridModify(const ScheduleCtrlEvent* event);
    // Stores a change of one occurrence (B, E) of a series by the choice
    // made: 0 this occurrence, 1 the whole series, 2 from this one on.
    int ApplySeriesChange(CSchedule* series, const Occurrence& occurrence, const COleDateTime& begin,
                          const COleDateTime& end, const QString& subject, BOOL allDay, int choice);
    bool HandleKey(QKeyEvent* event);
    void PostRemoveAppointment(int index);
    // The selected list cells' records with their occurrences.
    QList<std::pair<CBaseData*, Occurrence>> SelectedListRecords() const;
    int RunRepeatChoice(BOOL deleteMode);
    int RunCarryOver(CBaseData* series, const COleDateTime* date);
    QObject* HoldingView() const;
    void PostReloadTaskToCurrentView();
    COleDateTime CurrentHalfHourOn(const COleDateTime& day) const;
    void DoReload();

    std::map<UINT, CImageRgnButton*> m_buttons;
    CQdScheduleCtrl* m_ctrl = nullptr;
    CGXSmartListCtrl* m_list = nullptr;
    COleDateTime m_rangeStart;
    COleDateTime m_rangeEnd;
    int m_kind = 7;
    int m_displayType = 0;
    int m_lastSelected = -1;
    int m_scrollRow = -1;
    // The first scroll waits until the grid has rows to show: its range is
    // set, and its position reset, when it gets its height.
    bool m_scrollPending = false;
    void ApplyPendingScroll();
    void SchedulePendingScroll();
    std::map<int, std::unique_ptr<Entry>> m_entries;
    int m_nextEntryId = 1;
    QHash<const CBaseData*, Occurrence> m_listOccurrences;
    bool m_reloadPosted = false;
    bool m_focusAfterReload = false;
};
