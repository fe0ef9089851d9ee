/*
 * Answers the widget kit's questions from the global document theDoc, checking for it on every
 * call so each method falls back to the neutral answer while it is absent.
 */
#include "ui/DocServicesImpl.h"

#include "data/BaseData.h"
#include "data/HolidayTable.h"
#include "data/RecordPtrList.h"
#include "data/RecordSummary.h"
#include "data/TrellaneDoc.h"

namespace {
// The holiday table answers for the days the lunar calendar covers (solar
// 1841-01-23 to 2043-12-31); other days are ordinary.
bool InLunarTable(const COleDateTime& day)
{
    // Invalid dates are ordinary days before any comparison.
    if (day.GetStatus() != COleDateTime::valid)
        return false;
    const COleDateTime first(1841, 1, 23, 0, 0, 0);
    const COleDateTime last(2043, 12, 31, 23, 59, 59);
    // Both ends are inclusive: 1841-01-23 00:00 and 2043-12-31 23:59:59 pass, 2044-01-01 does not.
    return !(day < first) && !(last < day);
}
} // namespace

BOOL CDocServicesImpl::GetRegString(const QString& name, QString& value)
{
    return theDoc ? theDoc->GetRegString(name, value) : FALSE;
}

LONG CDocServicesImpl::SetRegString(const QString& name, const QString& value)
{
    // 6 is the "invalid handle" answer of the registry functions.
    return theDoc ? theDoc->SetRegString(name, value) : 6;
}

void CDocServicesImpl::GetDataTooltipText(CBaseData* record, QString& text)
{
    if (theDoc && record)
        GetRecordSummaryText(record, text);
}

BOOL CDocServicesImpl::IsDayOff(const COleDateTime& day, QString* text)
{
    if (text)
        text->clear();
    if (!theDoc || !InLunarTable(day))
        return FALSE;
    int kind = DAYKIND_ORDINARY;
    theDoc->GetLunarDateText(day, kind, text);
    // kind starts ordinary, so a day the document does not mark stays not a day off.
    return kind == DAYKIND_DAYOFF ? TRUE : FALSE;
}

void CDocServicesImpl::GetAttachmentCounts(const std::vector<const CBaseData*>& records,
                                           std::vector<int>& counts)
{
    // Sized first, so every path returns one entry per record, with zeros where the document is
    // missing or a record is null.
    counts.assign(records.size(), 0);
    if (!theDoc)
        return;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i])
            counts[i] = theDoc->GetDataCount(5070, records[i]);
}

CBaseData* CDocServicesImpl::CreateDataCopy(const CBaseData* record)
{
    if (!theDoc || !record)
        return nullptr;
    const int type = record->GetDataType();
    if (type != 5010 && type != 5161)
        return nullptr;
    return CTrellaneDoc::CreateDataCopy(type, record);
}

BOOL CDocServicesImpl::IsRecordClipboardEmpty()
{
    // || binds before ?:, and the document's clipboard is only read when theDoc exists.
    return !theDoc || theDoc->GetClipboardList().IsEmpty() ? TRUE : FALSE;
}
