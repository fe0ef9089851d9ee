/*
 * Builds, copies, reads and resets a weekly sheet record that is also the list of its role links,
 * with the sheet itself given to the list as owner. Both dates start at RecordDefaultDate. A copy
 * takes the four texts and both dates and then the links, while Clear resets only the texts and
 * dates.
 */
#include "data/WeeklyVellicor.h"

CWeeklyVellicor::CWeeklyVellicor()
    : CBaseData(DT_WEEKLYVELLICOR),
      CDataList(DT_WEEKLYVELLICOR, this),
      StartDate(RecordDefaultDate()),
      EndDate(RecordDefaultDate())
{
}

CWeeklyVellicor::CWeeklyVellicor(const CWeeklyVellicor& other)
    : CBaseData(other),
      CDataList(DT_WEEKLYVELLICOR, this),
      Physically(other.Physically),
      Social(other.Social),
      Mental(other.Mental),
      Spiritual(other.Spiritual),
      StartDate(other.StartDate),
      EndDate(other.EndDate)
{
    CopyChildren(other);
}

CWeeklyVellicor& CWeeklyVellicor::operator=(const CWeeklyVellicor& other)
{
    if (this == &other)
        return *this;
    CBaseData::operator=(other);
    Physically = other.Physically;
    Social = other.Social;
    Mental = other.Mental;
    Spiritual = other.Spiritual;
    StartDate = other.StartDate;
    EndDate = other.EndDate;
    CopyChildren(other);
    return *this;
}

QString* CWeeklyVellicor::GetString(int index)
{
    switch (index) {
    case 0: return &Physically;
    case 1: return &Social;
    case 2: return &Mental;
    // Indexes past 2 and negative ones both land here, so a loop up to GetStringCount reads
    // Spiritual at 3.
    default: return &Spiritual;
    }
}

void CWeeklyVellicor::Clear()
{
    Physically.clear();
    Social.clear();
    Mental.clear();
    Spiritual.clear();
    // The same default the constructor sets, so a cleared sheet's dates match those of a new one.
    StartDate = RecordDefaultDate();
    EndDate = RecordDefaultDate();
}
