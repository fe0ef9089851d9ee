/*
 * Builds the goal record, typed DT_WLGOAL, whose one text field is Content.
 */
#include "data/WLGoal.h"

CWLGoal::CWLGoal() : CBaseData(DT_WLGOAL)
{
}

QString* CWLGoal::GetString(int)
{
    return &Content;
}
