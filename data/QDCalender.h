#pragma once
// One calendar of the linked account's calendar list. Its key is the
// provider's calendar id.
#include "data/BaseData.h"
#include "data/GoogleAlarm.h"
#include "data/GoogleInfo.h"

class CQDCalender : public CBaseData
{
public:
    // accessRole values.
    enum AccessRole : int {
        AccessNone = 0,
        AccessFreeBusyReader = 1,
        AccessReader = 2,
        AccessWriter = 3,
        AccessOwner = 4,
    };

    CQDCalender();
    CQDCalender(const CQDCalender& other) = default;
    CQDCalender& operator=(const CQDCalender& other) = default;
    ~CQDCalender() override = default;

    // 0 summary, 1 description, 2 the key, 3 etag, 4 timeZone,
    // 5 backgroundColor, any other number foregroundColor.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 6; }

    // Events of this calendar may be written (writer or owner).
    bool IsWritable() const { return accessRole == AccessWriter || accessRole == AccessOwner; }

    // The account the calendar belongs to (stored as its key in ForeignKey).
    CGoogleInfo account;
    QString nextSyncToken;  // events sync token of this calendar
    QString etag;
    QString summary;
    QString description;
    QString timeZone;
    QString backgroundColor;
    QString foregroundColor;
    // The calendar's default reminders (key in GAlarm).
    CGoogleAlarm defaultReminders;
    int accessRole = AccessNone;
    int used = 0;
    int Holiday = 0;
};
