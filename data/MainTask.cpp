/*
 * Main task record whose every string index gives Content.
 */
#include "data/MainTask.h"

CMainTask::CMainTask() : CBaseData(DT_MAINTASK)
{
}

QString* CMainTask::GetString(int)
{
    return &Content;
}
