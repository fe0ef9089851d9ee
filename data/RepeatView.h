#pragma once
// What the repetition expander (data/RepeatExpand.h) needs of the view it
// fills: the month view, the task pane and the schedule pane implement it;
// tests use a fake that records what it receives.
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;

// The kinds a view answers from GetViewKind.
enum RepeatViewKind : int {
    REPEATVIEW_MONTH = 3,
    REPEATVIEW_TASKPANE = 10,
    REPEATVIEW_SCHEDULEPANE = 11,
};

class CRepeatView
{
public:
    virtual ~CRepeatView() = default;

    // REPEATVIEW_MONTH, REPEATVIEW_TASKPANE or REPEATVIEW_SCHEDULEPANE. The
    // month view fills its grid up to the last cell (days of the next month
    // included), the panes only their visible range.
    virtual int GetViewKind() const = 0;
    // Whether a repeating record's series touches the visible range at all
    // (IsSeriesInVisibleRange gives the usual answer).
    virtual BOOL IsRecordInRange(const CBaseData* record) const = 0;
    // The first and the last moment of the visible range.
    virtual COleDateTime GetVisibleStart() const = 0;
    virtual COleDateTime GetVisibleEnd() const = 0;
    // The month view: the dates of the grid's first and last cell.
    virtual void GetGridRange(COleDateTime& first, COleDateTime& last) const = 0;
    // Places one occurrence of the repeating record, given with the range
    // that is being filled.
    virtual void AddOccurrence(const COleDateTime& occStart, const COleDateTime& occEnd,
                               const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                               CBaseData* record) = 0;

protected:
    CRepeatView() = default;
    CRepeatView(const CRepeatView&) = default;
    CRepeatView& operator=(const CRepeatView&) = default;
};

// TRUE for a repeating task (5000) or appointment (5010, 5161) whose series
// span overlaps [visibleStart, visibleEnd]: the span runs from RepeatStartDate
// to the repeat end (GetRepeatEndTime), which for a series without an end
// flag is 9999-12-31 23:59:59. FALSE for a record that
// does not repeat, another kind and a null record.
BOOL IsSeriesInVisibleRange(const CBaseData* record, const COleDateTime& visibleStart,
                            const COleDateTime& visibleEnd);
