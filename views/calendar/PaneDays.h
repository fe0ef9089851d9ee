#pragma once
// Whole-day arithmetic of the schedule and task panes. A pane's day number
// is the floor of the date-time, with a nanosecond of slack so that a time
// read back as a hair under midnight still counts as its day; unlike the
// cut toward zero of DayNumber (common/DateUtil.h) it stays right for dates
// before 1899-12-30.
#include <cmath>

#include "platform/OleDateTime.h"

inline double PaneDayNumber(const COleDateTime& t)
{
    return std::floor(t.m_dt + 1e-9);
}

// 00:00:00 of t's day.
inline COleDateTime PaneDayStart(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 0, 0, 0);
}

// 23:59:59 of t's day.
inline COleDateTime PaneDayEnd(const COleDateTime& t)
{
    return COleDateTime(t.GetYear(), t.GetMonth(), t.GetDay(), 23, 59, 59);
}
