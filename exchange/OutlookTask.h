#pragma once
// A task as the Outlook import keeps it: its times and one text (the
// subject, or the subject, a line break and the body).
#include <QString>

#include "platform/OleDateTime.h"

class CBaseData;

class COutlookTask
{
public:
    virtual ~COutlookTask() = default;

    // Fills the main task target from this record. 1; 0 when target is null
    // or no main task.
    int CopyToMainTask(CBaseData* target) const;

    COleDateTime CreationTime;
    COleDateTime LastModificationTime;
    QString Text;
};
