#pragma once
// View 3: one month in the month grid with the appointments, Google
// appointments, primary tasks and daily records of its six weeks, three
// toggles choosing which kinds are shown (stored under "MONTHVIEW_TYPE"),
// and the record commands on its days and entries: new, edit, delete, cut,
// copy, paste, the day view of a day, and moving an entry to another day by
// drag and drop. Every entry carries a copy of its record; the document's
// own objects are never held.
#include <QPointer>

#include <functional>
#include <memory>

#include "data/RepeatView.h"
#include "platform/OleDateTime.h"
#include "platform/gui/ColorUtil.h"
#include "shell/PlannerView.h"
#include "ui/ItemData.h"
#include "views/calendar/MonthGridOwner.h"

class CImageRgnButton;
class CLoadMaskSource;
class COVDateTimeWnd;
class CTodayDateWnd;
class CTrellaneDoc;
class CWMDateCtrl;
class CWVCellData;
class CWVCellDataItem;
class CWebBrowserDlg;
struct MonthGridNotify;

// The payload of a grid entry: a copy of the record (owned) and the
// occurrence the entry is a piece of, which exceptions, the clipboard and
// moves name.
class CMonthItemData : public CItemData
{
public:
    CMonthItemData(CBaseData* recordCopy, const COleDateTime& occurrenceStart, const COleDateTime& occurrenceEnd);
    ~CMonthItemData() override;

    COleDateTime OccurrenceStart;
    COleDateTime OccurrenceEnd;
};

class CMonthView : public CPlannerView, public CRepeatView, public IMonthGridOwner
{
    Q_OBJECT
public:
    static constexpr COLORREF kAllDayColor = MakeColorRef(237, 217, 196);
    static constexpr COLORREF kBandColor = MakeColorRef(225, 217, 209);

    explicit CMonthView(QWidget* parent);
    ~CMonthView() override;

    // Reloads the shown month.
    void OnInitialUpdate() override;

    // Shows date's month: the title gets the month, the grid its six weeks
    // (today's day of the month, cut to the month's length, is its current
    // date), the visible range the whole six weeks; with reload the month is
    // loaded.
    void SetMonth(const COleDateTime& date, BOOL reload);
    // Empties the grid and fills it with the shown kinds of the six weeks.
    void LoadMonth();
    // Adds one record (a copy of it) to the grid when it touches the six
    // weeks: a repeating task or appointment through the expander, anything
    // else as one occurrence.
    void AddRecord(CBaseData* record);

    int GetKindMask() const { return KindMask; }
    CWMDateCtrl* GetGrid() const { return Grid; }
    COVDateTimeWnd* GetDateWindow() const { return DateWindow; }
    CTodayDateWnd* GetTodayStrip() const { return TodayStrip; }
    CImageRgnButton* GetTodayButton() const { return TodayButton; }
    CImageRgnButton* GetToggle(int kindBit) const;
    CWebBrowserDlg* GetWebStrip() const { return WebStrip; }
    // How many loads ran (each empties and refills the grid).
    int GetLoadCount() const { return LoadCount; }

    // CRepeatView
    int GetViewKind() const override { return REPEATVIEW_MONTH; }
    BOOL IsRecordInRange(const CBaseData* record) const override;
    COleDateTime GetVisibleStart() const override { return VisibleStart; }
    COleDateTime GetVisibleEnd() const override { return VisibleEnd; }
    void GetGridRange(COleDateTime& first, COleDateTime& last) const override;
    void AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd, const COleDateTime& rangeStart,
                       const COleDateTime& rangeEnd, CBaseData* record) override;

    // IMonthGridOwner
    int GetMonthViewKindMask() const override { return KindMask; }
    BOOL CanAddGoogleSchedule() const override;

    // Record commands. The day commands act on the grid's current cell, the
    // entry commands on its selected entry; without one they do nothing.
    void OnDayOpen(const MonthGridNotify* notify);
    void NewSchedule(int mode);
    void NewPrimaryTask();
    void NewPlog();
    void EditRecord(CWVCellDataItem* item);
    void DeleteRecord(CWVCellDataItem* item);
    void CopyToClipboard(bool cut);
    void PasteData(int dataType);
    void OnGoDay();
    void OnUMDragStart(int cellIndex);
    // 1 when the entry was moved (or dropped on its own day), else 0.
    LRESULT OnUMDropItem(const QByteArray* payload, int targetIndex);
    int MoveRecord(CWVCellData* source, const COleDateTime& targetDay, CWVCellDataItem* item);

    // Runs a move drag of the payload (tests replace it; empty: the real
    // drag).
    static void SetDragRunner(std::function<void(QWidget* source, const QByteArray& payload)> runner);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateChildren();
    void RecalcLayout();
    void UpdateToggleImages();
    void ToggleKind(int bit);
    // Ctrl+C, Ctrl+X, Ctrl+V, Delete, then the grid's arrow keys; true when
    // the key was used.
    bool HandleViewKey(QKeyEvent* event);
    // The first shown kind's DataType (appointments, tasks, records), 0 for
    // none.
    int FirstShownKind() const;
    void StepMonth(int direction);
    void LoadKind(CTrellaneDoc& doc, int dataType, bool sortTasks);
    bool IsRecordVisible(const CBaseData* record) const;
    void AddItemToGrid(CBaseData* record, const COleDateTime& pieceStart, const COleDateTime& pieceEnd,
                       const COleDateTime& occStart, const COleDateTime& occEnd);
    CWVCellDataItem* SelectedEntry() const;
    void RestoreFocus(QWidget* focus);

    // The exception rows of the load under way (LoadMonth); null outside it.
    CLoadMaskSource* m_loadMasks = nullptr;
    CImageRgnButton* TodayButton = nullptr;
    CImageRgnButton* TaskToggle = nullptr;
    CImageRgnButton* ScheduleToggle = nullptr;
    CImageRgnButton* PlogToggle = nullptr;
    CTodayDateWnd* TodayStrip = nullptr;
    COVDateTimeWnd* DateWindow = nullptr;
    CWMDateCtrl* Grid = nullptr;
    COleDateTime VisibleStart;
    COleDateTime VisibleEnd;
    int KindMask = 7;
    CWebBrowserDlg* WebStrip = nullptr;
    int LoadCount = 0;
};
