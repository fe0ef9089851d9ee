/*
 * Stores the exception that hides one occurrence of a repeating appointment or task, together with
 * the date helpers the views use to lay out occurrences. Both store functions fill a CMask with
 * the series' key, kind and the occurrence's span, and can prepare a standalone copy of the
 * occurrence, stripped of its repetition. StoreMaskWithChild then inserts the copy, then the mask,
 * and for a Google series marks the series for sync, all in one transaction. Commit is reached
 * only when every step succeeded; on any failure a message is shown and 0 returned.
 */
#include "views/calendar/OccurrenceException.h"

#include <cmath>
#include <memory>

#include "data/DataType.h"
#include "data/GoogleSchedule.h"
#include "data/Mask.h"
#include "data/PrimaryTask.h"
#include "data/QDCalender.h"
#include "data/QDTransaction.h"
#include "data/RecordPtrList.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"
#include "platform/UserPrompt.h"

namespace {
void OccurrenceExceptionTell(int id)
{
    CUserPrompt::Current().ShowMessage(id, CUserPrompt::LayoutOk);
}

const COleDateTime kOccurrenceExceptionNoDate(1900, 1, 1, 0, 0, 0);

double DayOf(const COleDateTime& t)
{
    // Floor of the serial date value; the tiny epsilon makes a value a rounding hair below
    // midnight count as the next day. For example, 45000.5 (noon) gives 45000.
    return std::floor(t.m_dt + 1e-9);
}
} // namespace

COleDateTime DayAtTimeOf(const COleDateTime& date, const COleDateTime& time)
{
    return COleDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(), time.GetMinute(),
                        time.GetSecond());
}

int DaysBetweenDates(const COleDateTime& a, const COleDateTime& b)
{
    // Asked for every occurrence a view lays out: the days are read without
    // breaking either value down into its fields.
    qint64 dayA = 0;
    qint64 dayB = 0;
    // DayOfDate gives the day numbers directly when it succeeds. Otherwise each value is cut to
    // midnight and the difference is rounded. For example, 23:00 to 01:00 of the next day gives 1.
    // The result is negative when b lies before a.
    if (DayOfDate(a, dayA) && DayOfDate(b, dayB))
        return int(dayB - dayA);
    const COleDateTime da(a.GetYear(), a.GetMonth(), a.GetDay(), 0, 0, 0);
    const COleDateTime db(b.GetYear(), b.GetMonth(), b.GetDay(), 0, 0, 0);
    return int(std::lround(db.m_dt - da.m_dt));
}

void ClearRepetition(CBaseData* record)
{
    // Records of any other kind are left unchanged.
    if (auto* s = dynamic_cast<CSchedule*>(record)) {
        s->Repeat = 0;
        s->RepeatStartDate = kOccurrenceExceptionNoDate;
        s->RepeatEndDate = kOccurrenceExceptionNoDate;
        s->IsSetRepeatEndDate = 0;
        s->RepeatTime = 1;
        s->RepeatDayOfWeek = 0;
        s->RepeatWeekOrder = 0;
    } else if (auto* t = dynamic_cast<CPrimaryTask*>(record)) {
        t->Repeat = 0;
        t->RepeatStartDate = kOccurrenceExceptionNoDate;
        t->RepeatEndDate = kOccurrenceExceptionNoDate;
        t->IsSetRepeatEndTime = 0;
        t->RepeatTime = 1;
        t->RepeatDayOfWeek = 0;
        t->RepeatWeekOrder = 0;
    }
}

namespace {
// The provider learns of a hidden occurrence from its series (an EXDATE
// line), so a series of a calendar the user may write to is sent again.
bool MarkGoogleSeriesPending(CTrellaneDoc& doc, const CSchedule& series, const COleDateTime& now)
{
    // Callers pass this only for a series of kind DT_GOOGLESCHEDULE.
    const auto& google = static_cast<const CGoogleSchedule&>(series);
    {
        // The lock guards only the reading of the calendar list and is released before the update
        // runs.
        std::lock_guard lock(doc.SharedMutex());
        bool writable = false;
        // A series whose calendar is not found, or is not writable, is not marked, and this still
        // counts as success.
        for (const CBaseData* entry : doc.GetCalendarList())
            if (entry && entry->GetGUIDKey() == google.id)
                writable = static_cast<const CQDCalender*>(entry)->IsWritable();
        if (!writable)
            return true;
    }
    // Marks the series as needing sync with the mask's modification time; any nonzero result
    // counts as success.
    return doc.GetGeneralDatabase().QueryExecute(
               QStringLiteral("update GoogleSchedule set sync = 1, ModifyTime = ? where GUIDKey = ?"),
               {CSqlValue(now), google.GetGUIDKey()})
           != 0;
}

// Inserts the child (when given) and the mask in one transaction, so a
// failure leaves neither.
int StoreMaskWithChild(CTrellaneDoc& doc, CMask& mask, CBaseData* child, const CSchedule* googleSeries = nullptr)
{
    CQDTransaction transaction(doc.GetGeneralDatabase());
    if (child) {
        if (doc.NewData(child) == -1) {
            OccurrenceExceptionTell(10057);
            return 0;
        }
        // ChildFK can only be set after the insert has given the copy its key.
        mask.ChildFK = child->GetGUIDKey();
    }
    if (doc.NewData(&mask) == -1
        || (googleSeries && !MarkGoogleSeriesPending(doc, *googleSeries, mask.GetModifyTime()))) {
        OccurrenceExceptionTell(10057);
        return 0;
    }
    transaction.Commit();
    return 1;
}
} // namespace

int StoreScheduleOccurrenceMask(CTrellaneDoc* doc, const CBaseData* record, CBaseData* newRecord,
                                const COleDateTime& date, BOOL storeNew, BOOL setTimes, int dayOffset)
{
    const auto* series = dynamic_cast<const CSchedule*>(record);
    if (!series)
        return 0;
    if (!doc) {
        OccurrenceExceptionTell(10056);
        return 0;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CMask mask(DT_MASK_SCHEDULE);
    // The mask kind follows the series kind: local or Google.
    mask.RecordType = series->GetDataType() == DT_SCHEDULE ? MASK_SCHEDULE : MASK_GOOGLESCHEDULE;
    mask.RepeatFK = series->GetGUIDKey();
    mask.SetModifyTime(now);
    mask.SetCreateTime(now);
    // Example: a series running from 22:00 to 01:00 of the next day has length 1. For an
    // occurrence dated Wednesday with dayOffset 0, the mask runs from Wednesday 22:00 to Thursday
    // 01:00.
    const int length = DaysBetweenDates(series->StartTime, series->EndTime);
    mask.StartDay = DayAtTimeOf(date, series->StartTime) + COleDateTimeSpan(double(dayOffset));
    mask.EndDay = DayAtTimeOf(date, series->EndTime) + COleDateTimeSpan(double(dayOffset + length));
    CBaseData* child = nullptr;
    // A copy is stored only when both newRecord and storeNew are given; otherwise only the mask
    // is.
    if (newRecord && storeNew) {
        ClearRepetition(newRecord);
        if (setTimes) {
            if (auto* copy = dynamic_cast<CSchedule*>(newRecord)) {
                copy->StartTime = mask.StartDay;
                copy->EndTime = mask.EndDay;
            }
        }
        newRecord->SetCreateTime(now);
        newRecord->SetModifyTime(now);
        child = newRecord;
    }
    return StoreMaskWithChild(*doc, mask, child, series->GetDataType() == DT_GOOGLESCHEDULE ? series : nullptr);
}

int StoreTaskOccurrenceMask(CTrellaneDoc* doc, const CBaseData* task, CBaseData* changedCopy,
                            const COleDateTime& date, BOOL setTaskDate)
{
    if (!task)
        return 0;
    if (!doc) {
        OccurrenceExceptionTell(10056);
        return 0;
    }
    const COleDateTime now = COleDateTime::GetCurrentTime();
    // The mask covers the occurrence's date at midnight, as both start and end.
    const COleDateTime day(DayOf(date));
    CMask mask(DT_MASK_TASK);
    mask.RecordType = MASK_PRIMARYTASK;
    mask.RepeatFK = task->GetGUIDKey();
    mask.SetModifyTime(now);
    mask.SetCreateTime(now);
    mask.StartDay = day;
    mask.EndDay = day;
    if (changedCopy) {
        ClearRepetition(changedCopy);
        // TaskDate moves to the occurrence day only when setTaskDate is set; otherwise the
        // caller's date stays.
        if (auto* copy = dynamic_cast<CPrimaryTask*>(changedCopy); copy && setTaskDate)
            copy->TaskDate = day;
        changedCopy->SetCreateTime(now);
        changedCopy->SetModifyTime(now);
    }
    // Tasks pass no Google series, so no sync mark is made for them.
    return StoreMaskWithChild(*doc, mask, changedCopy);
}
