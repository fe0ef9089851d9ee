/*
 * Builds the role record, typed DT_WLROLE; any string index gives Content.
 */
#include "data/WLRole.h"

CWLRole::CWLRole() : CBaseData(DT_WLROLE)
{
}

QString* CWLRole::GetString(int)
{
    return &Content;
}
