#pragma once
// Where a repetition rule's first occurrence falls, as the recurrence panes
// store it in RepeatStartDate, and the span check of weekly appointments.
// Pure functions of their inputs: nothing is shown and nothing stored here.
#include "platform/OleDateTime.h"

struct RepeatRuleInput
{
    int kind = 0;          // RepeatKind 3-7
    int interval = 1;      // n of "every n weeks / months / years"
    int day = 1;           // kinds 4 and 6: day of the month
    int order = 1;         // kinds 5 and 7: 1-4, 5 = last
    int weekday = 1;       // kinds 5 and 7: 1 = Sunday .. 7 = Saturday
    int mask = 0;          // kind 3: WeekdayMask
    int month = 1;         // kinds 6 and 7: 1-12
    COleDateTime start;    // the record's start; its time of day is the occurrence's
    COleDateTime reference; // the first occurrence lies on or after this day
    COleDateTime repeatEnd; // the record's repeat end (end day 23:59:59, or 9999-12-31 23:59:59)
    bool lunar = false;    // kind 6 on a lunar date: the start itself
    bool task = false;     // kind 7 of a task counts from 00:00:00
};

struct RepeatFirstResult
{
    enum Status {
        Found,           // first holds the first occurrence
        OutOfRange,      // no occurrence before the repeat end or year 9999 (10087)
        EndBeforeFirst,  // the repeat ends before the reference day (10068)
    };
    Status status = OutOfRange;
    COleDateTime first;
};

// Kinds 3-7. A kind-4 or kind-5 occurrence found after the repeat end is
// still Found (the caller compares it with the end); a kind-6 or kind-7 one
// at or after the end is OutOfRange.
RepeatFirstResult FindFirstRepeatOccurrence(const RepeatRuleInput& rule);

// A weekly appointment lasting more than one day must fit between two of its
// weekdays: false when it would overlap its own next occurrence (10081).
bool WeeklySpanFits(const COleDateTime& start, const COleDateTime& end, int mask);
