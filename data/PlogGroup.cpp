/*
 * Tags the group DT_PLOGGROUP; every string index reaches its Content.
 */
#include "data/PlogGroup.h"

CPlogGroup::CPlogGroup() : CBaseData(DT_PLOGGROUP)
{
}

QString* CPlogGroup::GetString(int)
{
    return &Content;
}
