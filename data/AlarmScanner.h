#pragma once
// The document's alarm logic: which appointments may come due soon (the
// alarm list, rebuilt hourly and offered each newly written appointment) and
// which of them are due in the current minute (checked every 20 seconds).
//
// An appointment's alarm code gives the lead before each occurrence start:
// 1 at the start, 2-5 that many minutes before (5, 15, 30, 60), 6-8 that
// many days before (1, 3, 7). Each occurrence's alarm moment is its start
// minus the lead; the occurrences of a repeating appointment are those the
// views show (data/OccurrenceStepper.h), and an occurrence hidden by an
// exception row has no alarm.
//
// An appointment is a candidate when its next alarm moment at or after today
// 00:00 (or, after minutes before today that no check looked at, the first
// of them that can still show an alarm) is no later than today + 7 days.
// An alarm is due when its moment equals now to the minute. When the clock
// went past minutes without a check (a machine waking from sleep, a clock
// set forward), the alarms of those minutes are shown in the first check
// after them, each occurrence's in the order of their moments, when the
// occurrence has not begun yet or began at most the lead ago, or when the
// wall clock never showed their minute (daylight saving time beginning);
// the others stay skipped. A clock set back before midnight gets the alarm
// list of the day it lands in at once. Each occurrence's alarm is shown
// once, however the clock moves (the document's alarm memory); the fired
// list keeps the alarms shown since the last rescan.
#include "platform/OleDateTime.h"
#include "platform/WinTypes.h"

#include <vector>

#include "data/MaskSource.h"

class CSchedule;
class CTrellaneDoc;

class CAlarmScanner
{
public:
    // Works on the document's alarm and fired lists; exception rows come from
    // the document unless another source is given.
    explicit CAlarmScanner(CTrellaneDoc& doc);
    CAlarmScanner(CTrellaneDoc& doc, const CMaskSource& masks);

    // The hourly rescan: empties both lists (the memory of the alarms shown
    // keeps two months of them), then selects the appointments that can
    // have an alarm within the coming week, or in unchecked minutes before
    // today, and keeps the candidates. A failed read is logged and leaves
    // the list empty.
    void Rescan();
    // The offer of an appointment just written: a copy joins the alarm list
    // when it is a candidate.
    void Offer(const CSchedule& schedule);
    // Shows every alarm due in the current minute (the document's clock)
    // through the document's alarm message, and remembers it as fired.
    void CheckAlarmTime();
    // The same for the minute of at (seriesOnly: its repeating appointments
    // alone). While work holds the data files, a series due in it, whose
    // exception rows must be read, is checked again for that minute, alone,
    // once the work has ended.
    void CheckAlarmMinute(const COleDateTime& at, bool seriesOnly = false);

    // The candidate rule, for today at 00:00, with alarm moments looked for
    // from from (today, or earlier for minutes not yet checked).
    static BOOL IsAlarmCandidate(const CSchedule& schedule, const COleDateTime& today, const COleDateTime& from);
    // The alarm moment of an occurrence starting at occStart, to the second;
    // invalid for a code outside 1-8 or a moment a date cannot hold.
    static COleDateTime AlarmMoment(const COleDateTime& occStart, int alarmCode);
    // The first alarm moment of the appointment within [from, until], masked
    // occurrences left out when masks are given. FALSE when there is none.
    static BOOL FindAlarmMoment(const CSchedule& schedule, const COleDateTime& from, const COleDateTime& until,
                                const std::vector<MaskSpan>* masks, COleDateTime& moment);

    // Appends the alarm moments of the appointment in the skipped minutes
    // [from, now) that are still shown (see above), earliest first.
    static void FindSkippedMoments(const CSchedule& schedule, const COleDateTime& from, const COleDateTime& now,
                                   const std::vector<MaskSpan>* masks, std::vector<COleDateTime>& moments);

private:
    CTrellaneDoc& m_doc;
    const CMaskSource* m_masks = nullptr; // null: the document's
};
