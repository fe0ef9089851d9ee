#pragma once
// An appointment mirrored from the calendar provider: a schedule with the
// provider's fields. Its key is the provider's event id.
#include "data/GoogleAlarm.h"
#include "data/Schedule.h"

class CGoogleSchedule : public CSchedule
{
public:
    CGoogleSchedule();
    CGoogleSchedule(const CGoogleSchedule& other) = default;
    CGoogleSchedule& operator=(const CGoogleSchedule& other) = default;
    ~CGoogleSchedule() override = default;

    // 0 Content, 1 description, 2 id, 3 etag, 4 htmlLink, any other number
    // location.
    QString* GetString(int index) override;
    int GetStringCount() const override { return 6; }

    QString id;           // calendar id of the calendar that holds the event
    QString etag;         // empty while the event was never sent
    QString htmlLink;
    QString description;
    QString location;     // stored in the Location column
    int colorId = 0;
    // The event's reminders; its key is stored in the GAlarm column.
    CGoogleAlarm reminders;
    int RepeatEndCount = 0;  // number of occurrences, 0 when not set
    int sync = 1;            // 1 while a local change waits to be sent
};
