#pragma once
// The stored half of hiding one occurrence of a repeating record: an
// exception row (CMask) naming the series, optionally with a changed copy of
// the occurrence stored as a record of its own. Panes add their reload and
// focus around these.
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;
class CTrellaneDoc;

// An appointment series (5010 kind 2, 5161 kind 3). The row covers
// date's day at the record's start time plus dayOffset days, to date's day
// at its end time plus dayOffset and the record's length in whole days.
// With newRecord and storeNew the copy loses its repetition (with setTimes
// it also takes the row's span), gets CreateTime = ModifyTime = now and is
// inserted first; the row's ChildFK names it. 1 when stored; 0 after message
// 10057 (10056 without a document), with nothing half-stored.
int StoreScheduleOccurrenceMask(CTrellaneDoc* doc, const CBaseData* record, CBaseData* newRecord,
                                const COleDateTime& date, BOOL storeNew, BOOL setTimes, int dayOffset);

// A repeating primary task: a row of kind 1 for the occurrence day. With a
// changed copy, the copy loses its repetition, takes the day as TaskDate when
// setTaskDate, gets CreateTime = ModifyTime = now and is inserted first. 1
// when stored; 0 after message 10057 (10056 without a document).
int StoreTaskOccurrenceMask(CTrellaneDoc* doc, const CBaseData* task, CBaseData* changedCopy,
                            const COleDateTime& date, BOOL setTaskDate);

// Clears the repetition of an appointment or task copy (Repeat 0, repeat
// dates 1900-01-01, interval 1, no weekday mask or week order).
void ClearRepetition(CBaseData* record);

// date's day (00:00) at the time of day of time.
COleDateTime DayAtTimeOf(const COleDateTime& date, const COleDateTime& time);
// Whole days from a's date to b's date.
int DaysBetweenDates(const COleDateTime& a, const COleDateTime& b);
