#pragma once
// What the month grid asks the view that holds it when it builds its context
// menu. A grid whose parent does not implement this offers every kind and no
// Google appointments.
#include "platform/WinTypes.h"

class IMonthGridOwner
{
public:
    virtual ~IMonthGridOwner() = default;

    // The kinds the view shows (MonthViewKindMask of ui/WVCellData.h).
    virtual int GetMonthViewKindMask() const = 0;
    // Whether a Google calendar in use takes new appointments.
    virtual BOOL CanAddGoogleSchedule() const = 0;
};
