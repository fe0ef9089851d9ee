/*
 * Copying for a goal: the copy constructor and the assignment take the base record, both texts and
 * the step count, then CopyChildren brings the middle steps across.
 */
#include "data/GoalSet.h"

CGoalSet::CGoalSet() : CBaseData(DT_GOAL), CDataList(DT_GOAL, this)
{
}

CGoalSet::CGoalSet(const CGoalSet& other)
    : CBaseData(other),
      CDataList(DT_GOAL, this),
      Content(other.Content),
      Mission(other.Mission),
      MiddleStepCount(other.MiddleStepCount)
{
    CopyChildren(other);
}

CGoalSet& CGoalSet::operator=(const CGoalSet& other)
{
    // Assigning a goal to itself returns before anything is copied.
    if (this == &other)
        return *this;
    CBaseData::operator=(other);
    Content = other.Content;
    Mission = other.Mission;
    MiddleStepCount = other.MiddleStepCount;
    CopyChildren(other);
    return *this;
}

QString* CGoalSet::GetString(int index)
{
    // Only index 0 gives Content; any other index, negative or past 1, falls to Mission.
    return index == 0 ? &Content : &Mission;
}
