// An iCalendar file, arbitrary bytes: libical's parse, then our mapping of
// events (times, reminders, repetition rules with counted ends), tasks and
// journal entries, and the reader's conversion of each item.
#include <QByteArray>

#include <cstdint>
#include <vector>

#include "exchange/ICalendarReader.h"
#include "exchange/OutlookSynk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CICalendarReader reader(COleDateTime(2025, 3, 7, 9, 0, 0));
    for (int type : {olAppointmentItem, olTaskItem, olNoteItem}) {
        std::vector<OutlookItem> items;
        if (!reader.Read(bytes, type, QStringLiteral("fuzz.ics"), items))
            return 0;
        for (const OutlookItem& item : items) {
            if (const auto* a = std::get_if<OutlookAppointmentItem>(&item.data))
                COutlookSynk::FromItem(*a);
            else if (const auto* t = std::get_if<OutlookTaskItem>(&item.data))
                COutlookSynk::FromItem(*t);
            else if (const auto* n = std::get_if<OutlookNoteItem>(&item.data))
                COutlookSynk::FromItem(*n);
        }
    }
    return 0;
}
