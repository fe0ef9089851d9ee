#pragma once
// Where the exception rows (Mask) of a repeating record come from when its
// occurrences are produced. The expander and the alarm check load them once
// per record and compare in memory; the document's source reads them with
// one query (data/DocMaskSource.h), tests and benchmarks pass their own.
#include <vector>

#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

class CBaseData;

// One live exception row of a repeating record, as far as matching needs it.
struct MaskSpan {
    COleDateTime StartDay;
    COleDateTime EndDay;
};

class CMaskSource
{
public:
    virtual ~CMaskSource() = default;

    // Appends the live exception rows of the repeating record (rows whose
    // RepeatFK is its key and whose kind is that of the record) to out. A
    // failed read leaves out as it was, so nothing is hidden.
    virtual void LoadMasks(const CBaseData& record, std::vector<MaskSpan>& out) const = 0;

protected:
    CMaskSource() = default;
    CMaskSource(const CMaskSource&) = default;
    CMaskSource& operator=(const CMaskSource&) = default;
};

// A source without exception rows.
class CNoMaskSource final : public CMaskSource
{
public:
    void LoadMasks(const CBaseData&, std::vector<MaskSpan>&) const override {}
};

// The kind a Mask row names its repeating record by (MaskRecordType): 1 task,
// 2 appointment, 3 Google appointment; 0 for any other record.
int MaskRecordTypeOf(const CBaseData& record);

// Whether one of the rows hides the occurrence [occStart, occEnd] of the
// record: for a task a row whose StartDay is the occurrence's day number
// (00:00 of that day); for an appointment a row whose StartDay equals the
// start or whose EndDay equals the end, to the second. Other kinds: FALSE.
BOOL IsOccurrenceMasked(const std::vector<MaskSpan>& masks, const CBaseData& record,
                        const COleDateTime& occStart, const COleDateTime& occEnd);
