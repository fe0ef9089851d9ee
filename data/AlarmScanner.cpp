#include "data/AlarmScanner.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/DateUtil.h"
#include "common/LogWriter.h"
#include "platform/Clock.h"
#include "data/DocMaskSource.h"
#include "data/OccurrenceStepper.h"
#include "data/RecordDate.h"
#include "data/RecordFactory.h"
#include "data/Schedule.h"
#include "data/TrellaneDoc.h"

namespace {

// The alarm pop-up is shown minimised and not activated: it only flashes in
// the task bar until the user opens it.
constexpr int kAlarmShowCommand = 7;

// Candidates look one week ahead; the longest lead is one week, so the
// occurrences that can give such a moment start within two.
constexpr double kCandidateDays = 7.0;
constexpr double kPreselectDays = 14.0;

// A minute the wall clock skipped (daylight saving time beginning) is looked
// for this far back; an alarm shown is remembered this long after its
// moment, so a clock set back within it shows nothing again.
constexpr double kSkippedClockDays = 3.0 / 24.0;
constexpr double kShownMemoryDays = 62.0;
// Occurrences of one series tried within the skipped minutes.
constexpr int kSkippedTries = 64;
// The code of the longest lead (7 days).
constexpr int kLongestLeadCode = 8;

bool IsValid(const COleDateTime& dt)
{
    return dt.GetStatus() == COleDateTime::valid;
}

bool IsKnownCode(int code)
{
    return code >= 1 && code <= 8;
}

// The lead of an alarm code in days (for the search window only; the
// moments themselves come from AlarmMoment).
double LeadDays(int code)
{
    switch (code) {
    case 2: return 5.0 / 1440.0;
    case 3: return 15.0 / 1440.0;
    case 4: return 30.0 / 1440.0;
    case 5: return 60.0 / 1440.0;
    case 6: return 1.0;
    case 7: return 3.0;
    case 8: return 7.0;
    default: return 0.0;
    }
}

// Where the skipped minutes [from, now) can still hold a shown alarm of
// that code: an occurrence still ahead, or begun at most its lead ago, has
// its alarm moment no earlier than twice the lead before now; a moment the
// wall clock skipped lies within the hours before now.
COleDateTime SkippedSince(int code, const COleDateTime& from, const COleDateTime& now)
{
    const COleDateTime start = now - COleDateTimeSpan(std::max(2.0 * LeadDays(code), kSkippedClockDays));
    return start < from ? from : start;
}

bool IsScheduleKind(const CBaseData* record)
{
    return record
        && (record->GetDataType() == DT_SCHEDULE || record->GetDataType() == DT_GOOGLESCHEDULE);
}

} // namespace

CAlarmScanner::CAlarmScanner(CTrellaneDoc& doc) : m_doc(doc)
{
}

CAlarmScanner::CAlarmScanner(CTrellaneDoc& doc, const CMaskSource& masks) : m_doc(doc), m_masks(&masks)
{
}

COleDateTime CAlarmScanner::AlarmMoment(const COleDateTime& occStart, int alarmCode)
{
    COleDateTime moment;
    switch (alarmCode) {
    case 1: moment = occStart; break;
    case 2: moment = SubtractMinutes(occStart, 5); break;
    case 3: moment = SubtractMinutes(occStart, 15); break;
    case 4: moment = SubtractMinutes(occStart, 30); break;
    case 5: moment = SubtractMinutes(occStart, 60); break;
    case 6: moment = SubtractDays(occStart, 1); break;
    case 7: moment = SubtractDays(occStart, 3); break;
    case 8: moment = SubtractDays(occStart, 7); break;
    default: moment.SetStatus(COleDateTime::invalid); return moment;
    }
    return NormalizeToSeconds(moment);
}

BOOL CAlarmScanner::FindAlarmMoment(const CSchedule& schedule, const COleDateTime& from, const COleDateTime& until,
                                    const std::vector<MaskSpan>* masks, COleDateTime& moment)
{
    const int code = schedule.Alarm;
    if (!IsKnownCode(code) || !IsValid(from) || !IsValid(until))
        return FALSE;
    if (schedule.Repeat == 0) {
        const COleDateTime m = AlarmMoment(schedule.StartTime, code);
        if (!IsValid(m) || m < from || m > until)
            return FALSE;
        moment = m;
        return TRUE;
    }

    RepeatSeries series;
    if (!MakeRepeatSeries(&schedule, series))
        return FALSE;
    // The occurrences that can give a moment in [from, until] start within
    // the same window moved on by the lead (a minute of slack each side, as
    // minute leads drop the seconds). The walk goes one step of the series
    // further (a year per interval covers every kind), so each occurrence
    // keeps its whole span for the exception rows, and a series without
    // occurrences still ends its walk soon.
    const COleDateTimeSpan lead(LeadDays(code));
    const COleDateTimeSpan slack(1.0 / 1440.0);
    const COleDateTime windowStart = from + lead - slack;
    const COleDateTime windowEnd = until + lead + slack;
    if (!IsValid(windowStart) || !IsValid(windowEnd))
        return FALSE;
    COleDateTime walkEnd = windowEnd + COleDateTimeSpan(367.0 * std::max(1, int(schedule.RepeatTime)));
    if (!IsValid(walkEnd) || walkEnd > series.end)
        walkEnd = series.end;
    COccurrenceStepper stepper(series, windowStart, walkEnd);
    COleDateTime occStart, occEnd;
    while (stepper.Next(occStart, occEnd)) {
        if (occStart > windowEnd)
            break;
        if (occStart < windowStart)
            continue;
        const COleDateTime m = AlarmMoment(occStart, code);
        if (!IsValid(m) || m < from)
            continue;
        if (m > until)
            break;
        if (masks && IsOccurrenceMasked(*masks, schedule, occStart, occEnd))
            continue;
        moment = m;
        return TRUE;
    }
    return FALSE;
}

BOOL CAlarmScanner::IsAlarmCandidate(const CSchedule& schedule, const COleDateTime& today, const COleDateTime& from)
{
    if (!IsKnownCode(schedule.Alarm) || schedule.IsDelete != 0)
        return FALSE;
    const COleDateTime horizon = today + COleDateTimeSpan(kPreselectDays);
    // No alarm moment comes after its occurrence's start.
    if (schedule.Repeat == 0) {
        if (schedule.StartTime < from || schedule.StartTime > horizon)
            return FALSE;
    } else {
        if (schedule.RepeatStartDate > horizon)
            return FALSE;
        if (schedule.IsSetRepeatEndDate != 0 && schedule.RepeatEndDate < from)
            return FALSE;
    }
    COleDateTime moment;
    // Exception rows are left to the check: a candidate whose next
    // occurrence is hidden only stays in the list a little longer.
    return FindAlarmMoment(schedule, from, today + COleDateTimeSpan(kCandidateDays), nullptr, moment);
}

void CAlarmScanner::Rescan()
{
    m_doc.GetAlarmList().RemoveAll(TRUE);
    m_doc.GetFiredList().RemoveAll(TRUE);

    const COleDateTime clockNow = m_doc.Now();
    const COleDateTime now = MakeDateTime(clockNow, clockNow.GetHour(), clockNow.GetMinute(), 0);
    const COleDateTime today = RecordDayStart(clockNow);
    AlarmMemory& memory = m_doc.GetAlarmMemory();
    auto& shown = memory.shown;
    const double forgetBefore = today.m_dt - kShownMemoryDays;
    for (auto it = shown.begin(); it != shown.end();)
        it = it->second < forgetBefore ? shown.erase(it) : std::next(it);
    // Minutes before today that no check has looked at yet (the machine
    // slept across midnight): the list keeps what they may still show, so
    // the check after them finds it (and decides, to the same minute).
    COleDateTime unchecked = AlarmMemory::Invalid();
    if (IsValid(memory.lastChecked) && memory.lastChecked + COleDateTimeSpan(0, 0, 1, 0) < today)
        unchecked = memory.lastChecked + COleDateTimeSpan(0, 0, 1, 0);
    auto fromFor = [&](int code) {
        return IsValid(unchecked) ? std::min(today, SkippedSince(code, unchecked, now)) : today;
    };
    const COleDateTime earliest = fromFor(kLongestLeadCode);
    const COleDateTime horizon = today + COleDateTimeSpan(kPreselectDays);
    // Appointments that can have an alarm moment within the coming week:
    // single ones starting within two weeks, series that have begun by then
    // and not ended before today (or the earliest unchecked moment). The
    // candidate rule decides the rest.
    CQDRecordsetPtr rs = m_doc.GetGeneralDatabase().Select(
        QStringLiteral("Select * From Schedule Where IsDelete = 0 And Alarm > 0 And ((Repeat = 0 And StartTime >= ? "
                       "And StartTime <= ?) Or (Repeat <> 0 And RepeatStartDate <= ? And (IsSetRepeatEndDate = 0 "
                       "Or RepeatEndDate >= ?)))"),
        {earliest, horizon, horizon, earliest});
    if (!rs) {
        theLog.Log("CTrellaneDoc::GetAlarmData", __LINE__, 3, "Fail");
        return;
    }
    while (!rs->IsEOF()) {
        auto schedule = std::make_unique<CSchedule>();
        const int before = rs->GetPosition();
        m_doc.SetRSToBaseData(rs.get(), schedule.get(), FALSE, FALSE, TRUE);
        if (rs->GetPosition() == before)
            rs->MoveNext();
        if (IsAlarmCandidate(*schedule, today, fromFor(schedule->Alarm)))
            m_doc.GetAlarmList().AddTail(schedule.release());
    }
}

void CAlarmScanner::Offer(const CSchedule& schedule)
{
    // Most records carry no alarm: they must not cost a clock read.
    if (!IsKnownCode(schedule.Alarm) || schedule.IsDelete != 0)
        return;
    const COleDateTime today = RecordDayStart(m_doc.Now());
    if (!IsAlarmCandidate(schedule, today, today))
        return;
    if (CBaseData* copy = CreateDataCopy(schedule.GetDataType(), &schedule))
        m_doc.GetAlarmList().AddTail(copy);
}

void CAlarmScanner::CheckAlarmTime()
{
    CheckAlarmMinute(m_doc.Now());
}

void CAlarmScanner::FindSkippedMoments(const CSchedule& schedule, const COleDateTime& from, const COleDateTime& now,
                                       const std::vector<MaskSpan>* masks, std::vector<COleDateTime>& moments)
{
    COleDateTime start = SkippedSince(schedule.Alarm, from, now);
    const COleDateTime until = now - COleDateTimeSpan(0, 0, 0, 1);
    const COleDateTime ahead = now - COleDateTimeSpan(2.0 * LeadDays(schedule.Alarm)) - COleDateTimeSpan(0, 0, 0, 1);
    COleDateTime m;
    for (int tries = 0; tries < kSkippedTries && start <= until; ++tries) {
        if (!FindAlarmMoment(schedule, start, until, masks, m))
            return;
        if (m >= ahead || !CClock::IsLocalTime(m))
            moments.push_back(m);
        start = m + COleDateTimeSpan(0, 0, 0, 1);
    }
}

void CAlarmScanner::CheckAlarmMinute(const COleDateTime& clockNow, bool seriesOnly)
{
    const COleDateTime now = MakeDateTime(clockNow, clockNow.GetHour(), clockNow.GetMinute(), 0);
    if (!IsValid(now))
        return;
    const COleDateTime minuteEnd = now + COleDateTimeSpan(0, 0, 0, 59);

    // Minutes the clock went past without a check (a machine waking from
    // sleep, a clock set forward, the hour that daylight saving time skips):
    // their alarms are looked at once, now.
    AlarmMemory& memory = m_doc.GetAlarmMemory();
    COleDateTime skippedFrom = AlarmMemory::Invalid();
    if (!seriesOnly) {
        const COleDateTime last = memory.lastChecked;
        if (IsValid(last)) {
            const bool wentPast = now > last + COleDateTimeSpan(0, 0, 1, 30);
            if (wentPast)
                skippedFrom = last + COleDateTimeSpan(0, 0, 1, 0);
            // Past midnight, or back before it (a clock set back, by any
            // length), the list of candidates was made for another day: the
            // one the clock is in gets its own. The alarm memory keeps what
            // was shown before from coming again.
            if ((wentPast || now < last) && RecordDayStart(now) != RecordDayStart(last) && !m_doc.IsHeldByWork())
                Rescan();
        }
        memory.lastChecked = now;
    }

    CRecordPtrList& fired = m_doc.GetFiredList();
    // The pop-ups are opened once the list has been walked, so nothing they
    // cause can change the list under the walk; they come in the order of
    // their moments, as they would have come to a machine awake.
    std::vector<std::pair<COleDateTime, QString>> due;
    bool heldBack = false;
    for (CBaseData* entry : m_doc.GetAlarmList()) {
        if (!IsScheduleKind(entry))
            continue;
        const auto* schedule = static_cast<const CSchedule*>(entry);
        if (!IsKnownCode(schedule->Alarm) || (seriesOnly && schedule->Repeat == 0))
            continue;
        const COleDateTime first = AlarmMoment(schedule->GetRepeatBaseTime(), schedule->Alarm);
        if (!IsValid(first)) {
            theLog.Log("CTrellaneDoc::CheckAlarmTime", __LINE__, 3, "[%s] AlarmTime is invalid",
                       schedule->Content.toUtf8().constData());
            continue;
        }
        // The moments skipped before this minute, then the one due in it.
        std::vector<COleDateTime> moments;
        auto find = [&](const std::vector<MaskSpan>* masks) {
            moments.clear();
            if (IsValid(skippedFrom))
                FindSkippedMoments(*schedule, skippedFrom, now, masks, moments);
            COleDateTime moment;
            if (FindAlarmMoment(*schedule, now, minuteEnd, masks, moment))
                moments.push_back(moment);
            return !moments.empty();
        };
        if (!find(nullptr))
            continue;
        if (schedule->Repeat != 0) {
            // Due: make sure that occurrence is not hidden by an exception.
            std::vector<MaskSpan> masks;
            if (m_masks) {
                m_masks->LoadMasks(*schedule, masks);
            } else if (m_doc.IsHeldByWork()) {
                // The read would wait behind the work (and, failing, show
                // an alarm its exception hides): checked again after it.
                heldBack = true;
                continue;
            } else {
                CDocMaskSource(m_doc).LoadMasks(*schedule, masks);
            }
            if (!find(&masks))
                continue;
        }
        for (const COleDateTime& moment : moments) {
            // One showing per occurrence, however often its minute comes.
            if (!memory.shown.emplace(schedule->GetGUIDKey(), moment.m_dt).second)
                continue;
            if (CBaseData* copy = CreateDataCopy(schedule->GetDataType(), schedule))
                fired.AddTail(copy);
            due.emplace_back(moment, schedule->Content);
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& alarm : due)
        m_doc.ShowAlarmMessage(alarm.second, kAlarmShowCommand);
    if (heldBack) {
        // One retry per minute held back, of the series alone: the other
        // alarms of the minute have been shown (and a rescan meanwhile
        // would forget that they were).
        const QByteArray name = "alarm check " + QByteArray::number(now.m_dt, 'f', 6);
        CTrellaneDoc* const doc = &m_doc;
        if (!m_doc.DeferWhileHeld(name.constData(), [doc, now] { doc->CheckAlarmTime(now); }))
            CheckAlarmMinute(now, true); // the work ended meanwhile
    }
}
