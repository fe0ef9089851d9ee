#pragma once
// What the alarm check remembers between its runs: the alarms it has shown,
// each an appointment's occurrence (its key and alarm moment), and the
// minute it last checked. Unlike the fired list, which the hourly rescan
// empties, it outlives the rescans, so a minute the clock shows again
// (daylight saving time ending, a clock set back) shows nothing twice.
#include <QString>

#include <set>
#include <utility>

#include "platform/OleDateTime.h"

struct AlarmMemory
{
    // (GUIDKey, alarm moment as a day number) of every alarm shown.
    std::set<std::pair<QString, double>> shown;
    // The minute of the last regular check; invalid before the first.
    COleDateTime lastChecked = Invalid();

    static COleDateTime Invalid()
    {
        COleDateTime none;
        none.SetStatus(COleDateTime::invalid);
        return none;
    }
};
