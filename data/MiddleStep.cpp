/*
 * Goal step record whose deadline starts at RecordDefaultDate.
 */
#include "data/MiddleStep.h"

CMiddleStep::CMiddleStep() : CBaseData(DT_GOALMIDDLESTEP), LimitDateStep(RecordDefaultDate())
{
}

QString* CMiddleStep::GetString(int)
{
    return &Content;
}
