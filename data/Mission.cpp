/*
 * Mission record whose every string index gives Content.
 */
#include "data/Mission.h"

CMission::CMission() : CBaseData(DT_MISSION)
{
}

QString* CMission::GetString(int)
{
    return &Content;
}
