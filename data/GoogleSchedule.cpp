/*
 * Text-field access for a mirrored event: indexes 0 to 5 reach each text field, and colorId and
 * reminders are not texts.
 */
#include "data/GoogleSchedule.h"

CGoogleSchedule::CGoogleSchedule() : CSchedule(DT_GOOGLESCHEDULE)
{
}

QString* CGoogleSchedule::GetString(int index)
{
    switch (index) {
    case 0: return &Content;
    case 1: return &description;
    case 2: return &id;
    case 3: return &etag;
    case 4: return &htmlLink;
    default: return &location;
    }
}
