/*
 * Walks the occurrences of one repeating record and hands each unmasked one to the view. The
 * series end is first clipped to what the view shows. Mask rows are loaded on the first occurrence
 * only, so a record with nothing in range causes no mask read.
 */
#include "data/RepeatExpand.h"

#include <vector>

#include "data/MaskSource.h"
#include "data/OccurrenceStepper.h"
#include "data/RepeatView.h"

void ExpandRepeat(const COleDateTime& rangeStart, const COleDateTime& rangeEnd, CBaseData* record,
                  CRepeatView* view, const CMaskSource& masks)
{
    if (!view || !record)
        return;
    RepeatSeries series;
    // A record that does not form a repeat series ends here.
    if (!MakeRepeatSeries(record, series))
        return;
    if (!view->IsRecordInRange(record))
        return;

    const COleDateTime visibleEnd = view->GetVisibleEnd();
    // Only a later series end is clipped, so a series that ends inside the visible range keeps its
    // own end.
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
