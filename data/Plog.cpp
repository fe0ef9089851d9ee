/*
 * Journal entry record exposing its text and its group's name.
 */
#include "data/Plog.h"

CPlog::CPlog() : CBaseData(DT_PLOG)
{
}

QString* CPlog::GetString(int index)
{
    return index == 0 ? &Content : &Group.Content;
}
