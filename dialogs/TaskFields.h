#pragma once
// What the task and copy panes share: the priority and progress-state
// combos, the half-hour preset of a new appointment and the all-day times.
#include "platform/OleDateTime.h"

class QComboBox;

// Priority 0-9 ("A0" .. "C2", "미설정") and state 0-6 ("완료" .. "미설정"),
// the index being the stored value.
void FillPriorityCombo(QComboBox* combo);
void FillStatusCombo(QComboBox* combo);
// The combo index of a stored value: values outside 0..unset show "미설정".
int PriorityIndex(int priority);
int StatusIndex(int status);

enum { kTaskPriorityUnset = 9, kTaskStatusUnset = 6, kTaskStatusDelayed = 4 };

// The half hour a preset minute lies in: below 30 hh:00 to hh:30, else
// hh:30 to hh:59 (seconds 0), on the preset's day.
void HalfHourPreset(const COleDateTime& at, COleDateTime& start, COleDateTime& end);
// An all-day appointment runs from its start day at 00:00:00 to its end day
// at 23:59:59.
void AllDayTimes(const COleDateTime& startDay, const COleDateTime& endDay, COleDateTime& start, COleDateTime& end);
