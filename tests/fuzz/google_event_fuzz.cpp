// An events reply of the calendar provider, arbitrary bytes: the page goes
// through the event mapping (times, repetition rules with their counted
// ends, reminders) and each event is written back and kept in a store by key.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <map>

#include "data/GoogleSchedule.h"
#include "data/QDCalender.h"
#include "exchange/GoogleDateTime.h"
#include "exchange/GoogleEventMapping.h"
#include "exchange/GoogleJson.h"
#include "fuzz/ProviderPageInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QJsonObject page;
    CQDCalender calendar;
    if (!ReadProviderPage(data, size, page, calendar))
        return 0;
    std::map<QString, CGoogleSchedule> store;
    for (const QJsonValue& value : JsonGetArrayItems(page, QStringLiteral("items"))) {
        const QJsonObject item = value.toObject();
        CGoogleSchedule event;
        event.id = calendar.GetGUIDKey();
        if (!FromEventJson(event, item, &calendar))
            continue;
        ParseGoogleDateTime(JsonGetValue(JsonGetObject(item, QStringLiteral("originalStartTime")),
                                         QStringLiteral("dateTime")));
        if (event.IsDelete) {
            store.erase(event.GetGUIDKey());
            continue;
        }
        ToEventJson(event);
        store[event.GetGUIDKey()] = event;
    }
    return 0;
}
