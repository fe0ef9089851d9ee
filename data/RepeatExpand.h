#pragma once
// Expansion of repeating tasks and appointments into the occurrences a view
// shows. A repeating record is stored once; when a view fills a range of
// days it hands each repeating record to one of the entry points below, which
// places every occurrence whose span overlaps the range through
// CRepeatView::AddOccurrence, leaving out occurrences that an exception row
// (Mask) of the record hides.
//
// The series ends at the earlier of the record's repeat end and the end of
// the visible range, or for the month view the date of the grid's last cell
// (so days of the next month shown in the grid are filled up to the repeat
// end).
// Nothing is placed unless the view says the record's series touches its
// visible range.
#include "platform/OleDateTime.h"

class CBaseData;
class CMaskSource;
class CPrimaryTask;
class CRepeatView;
class CSchedule;

// The month view (tasks and appointments), the task pane and the schedule
// pane. Each does nothing for a missing view or record or Repeat 0. The
// exception rows come from the program's document; without a document
// nothing is placed.
void ExpandPrimaryTaskRepeatMonth(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                                  CPrimaryTask* task, CRepeatView* view);
void ExpandScheduleRepeatMonth(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                               CSchedule* schedule, CRepeatView* view);
void ExpandPrimaryTaskRepeat(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                             CPrimaryTask* task, CRepeatView* view);
void ExpandScheduleRepeat(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                          CSchedule* schedule, CRepeatView* view);

// The same for any repeating task or appointment, with the exception rows
// from the given source (loaded once per call).
void ExpandRepeat(const COleDateTime& rangeStart, const COleDateTime& rangeEnd, CBaseData* record,
                  CRepeatView* view, const CMaskSource& masks);
