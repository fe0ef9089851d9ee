/*
 * Copies a kept task's two times and its text into a main task record, refusing any other record
 * type.
 */
#include "exchange/OutlookTask.h"

#include "data/MainTask.h"

int COutlookTask::CopyToMainTask(CBaseData* target) const
{
    auto* task = dynamic_cast<CMainTask*>(target);
    if (!task)
        return 0;
    task->SetCreateTime(CreationTime);
    task->SetModifyTime(LastModificationTime);
    task->Content = Text;
    return 1;
}
