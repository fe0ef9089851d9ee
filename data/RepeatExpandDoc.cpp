// The month view's and the panes' entry points: the exception rows come from
// the program's document. Kept apart from the expander itself so that code
// without the document (the print library) can link the expander alone.
#include "data/RepeatExpand.h"

#include "data/DocMaskSource.h"
#include "data/PrimaryTask.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"

namespace {

void ExpandWithDocument(const COleDateTime& rangeStart, const COleDateTime& rangeEnd, CBaseData* record,
                        CRepeatView* view)
{
    // Exceptions are the document's: without one no occurrence can be
    // told apart from a hidden one.
    if (!theDoc)
        return;
    ExpandRepeat(rangeStart, rangeEnd, record, view, CDocMaskSource(*theDoc));
}

} // namespace

void ExpandPrimaryTaskRepeatMonth(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                                  CPrimaryTask* task, CRepeatView* view)
{
    ExpandWithDocument(rangeStart, rangeEnd, task, view);
}

void ExpandScheduleRepeatMonth(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                               CSchedule* schedule, CRepeatView* view)
{
    ExpandWithDocument(rangeStart, rangeEnd, schedule, view);
}

void ExpandPrimaryTaskRepeat(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                             CPrimaryTask* task, CRepeatView* view)
{
    ExpandWithDocument(rangeStart, rangeEnd, task, view);
}

void ExpandScheduleRepeat(const COleDateTime& rangeStart, const COleDateTime& rangeEnd,
                          CSchedule* schedule, CRepeatView* view)
{
    ExpandWithDocument(rangeStart, rangeEnd, schedule, view);
}
