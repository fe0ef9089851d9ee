#pragma once
// A note as the Outlook import keeps it: its times and body.
#include <QString>

#include "platform/OleDateTime.h"

class CBaseData;

class COutlookMemo
{
public:
    virtual ~COutlookMemo() = default;

    // Fills the daily record target from this record; its group and place
    // stay empty. 1; 0 when target is null or no daily record.
    int CopyToPlog(CBaseData* target) const;

    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    QString Body;
};
