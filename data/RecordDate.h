#pragma once
// Day bounds of record dates, used by the repeat accessors of the records.
#include "platform/OleDateTime.h"

// The day of the date at 23:59:59; an invalid date stays invalid.
COleDateTime RecordDayEnd(const COleDateTime& date);
// The day of the date at 00:00:00; an invalid date stays invalid.
COleDateTime RecordDayStart(const COleDateTime& date);
// 9999-12-31 23:59:59: the repeat end of a repetition without an end date.
COleDateTime RecordOpenRepeatEnd();
