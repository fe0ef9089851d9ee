/*
 * Maps string indexes 0 to 5 to the calendar's text fields; any other index, negative included,
 * reaches foregroundColor.
 */
#include "data/QDCalender.h"

CQDCalender::CQDCalender() : CBaseData(DT_QDCALENDER)
{
}

QString* CQDCalender::GetString(int index)
{
    switch (index) {
    case 0: return &summary;
    case 1: return &description;
    case 2: return &GUIDKey;
    case 3: return &etag;
    case 4: return &timeZone;
    case 5: return &backgroundColor;
    default: return &foregroundColor;
    }
}
