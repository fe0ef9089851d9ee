/*
 * Tells a grid day apart by its calendar date alone, ignoring the time, and ranks it for colouring
 * as Sunday or day off, Saturday, or a plain weekday.
 */
#include "ui/QDCell.h"

#include "platform/Clock.h"
#include "ui/DocServices.h"

CQDCell::~CQDCell() = default;

BOOL CQDCell::IsSameDay(const COleDateTime& date) const
{
    return m_date.GetYear() == date.GetYear() && m_date.GetMonth() == date.GetMonth() &&
           m_date.GetDay() == date.GetDay();
}

int CQDCell::GetDayKind() const
{
    const int weekday = m_date.GetDayOfWeek();
    // GetDayOfWeek counts from 1 for Sunday, so 7 is Saturday.
    if (weekday == 1)
        return 2;
    if (IDocServices* services = IDocServices::Current(); services && services->IsDayOff(m_date))
        return 2;
    return weekday == 7 ? 1 : 0;
}

BOOL CQDCell::IsToday() const
{
    return IsSameDay(CClock::Current().Now());
}
