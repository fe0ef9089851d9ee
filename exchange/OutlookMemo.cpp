#include "exchange/OutlookMemo.h"

#include "data/Plog.h"

int COutlookMemo::CopyToPlog(CBaseData* target) const
{
    auto* plog = dynamic_cast<CPlog*>(target);
    if (!plog)
        return 0;
    plog->SetCreateTime(CreationTime);
    plog->SetModifyTime(LastModificationTime);
    plog->Content = Body;
    return 1;
}
