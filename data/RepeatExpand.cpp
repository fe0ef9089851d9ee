#include "data/RepeatExpand.h"

#include <vector>

#include "data/DocMaskSource.h"
#include "data/OccurrenceStepper.h"
#include "data/PrimaryTask.h"
#include "data/RepeatView.h"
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

void ExpandRepeat(const COleDateTime& rangeStart, const COleDateTime& rangeEnd, CBaseData* record,
                  CRepeatView* view, const CMaskSource& masks)
{
    if (!view || !record)
        return;
    RepeatSeries series;
    if (!MakeRepeatSeries(record, series))
        return;
    if (!view->IsRecordInRange(record))
        return;

    const COleDateTime visibleEnd = view->GetVisibleEnd();
    if (visibleEnd < series.end) {
        if (view->GetViewKind() == REPEATVIEW_MONTH) {
            COleDateTime firstCell, lastCell;
            view->GetGridRange(firstCell, lastCell);
            // The grid's trailing days are filled, but never past the
            // series' own end.
            if (lastCell < series.end)
                series.end = lastCell;
        } else {
            series.end = visibleEnd;
        }
    }

    COccurrenceStepper stepper(series, rangeStart, rangeEnd);
    std::vector<MaskSpan> maskRows;
    bool masksLoaded = false;
    COleDateTime occStart, occEnd;
    while (stepper.Next(occStart, occEnd)) {
        if (!masksLoaded) {
            masks.LoadMasks(*record, maskRows);
            masksLoaded = true;
        }
        if (!IsOccurrenceMasked(maskRows, *record, occStart, occEnd))
            view->AddOccurrence(occStart, occEnd, rangeStart, rangeEnd, record);
    }
}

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
