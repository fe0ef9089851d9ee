// A whole events page of the calendar provider, arbitrary bytes, taken the
// way a pull takes it and then sent back the way a push sends it: the
// paging and sync tokens are read; each item is mapped onto a row (times,
// repetition rule with its counted end, reminders), a later item of the same
// id replaces an earlier one and a cancelled one removes it; a changed or
// cancelled occurrence of a series also gives its exception date. Every row
// kept is then written as the body a push sends and that body is read back
// as the provider's answer would be.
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

namespace {

volatile double g_pageSink = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QJsonObject page;
    CQDCalender calendar;
    if (!ReadProviderPage(data, size, page, calendar))
        return 0;
    calendar.nextSyncToken = JsonGetValue(page, QStringLiteral("nextSyncToken"));
    const QString nextPage = JsonGetValue(page, QStringLiteral("nextPageToken"));
    ParseReminders(calendar.defaultReminders, JsonGetArrayItems(page, QStringLiteral("defaultReminders")));

    std::map<QString, CGoogleSchedule> rows;
    double sink = nextPage.size();
    for (const QJsonValue& value : JsonGetArrayItems(page, QStringLiteral("items"))) {
        const QJsonObject item = value.toObject();
        CGoogleSchedule event;
        event.id = calendar.GetGUIDKey();
        if (!FromEventJson(event, item, &calendar))
            continue;
        if (event.IsDelete)
            rows.erase(event.GetGUIDKey());
        else
            rows[event.GetGUIDKey()] = event;
        if (!JsonGetValue(item, QStringLiteral("recurringEventId")).isEmpty()) {
            const QJsonObject original = JsonGetObject(item, QStringLiteral("originalStartTime"));
            QString when = JsonGetValue(original, QStringLiteral("dateTime"));
            if (when.isEmpty())
                when = JsonGetValue(original, QStringLiteral("date"));
            sink += ParseGoogleDateTime(when).m_dt;
            sink += GoogleStableKey(GoogleKeyMask, JsonGetValue(item, QStringLiteral("id"))).size();
        }
    }
    for (auto& [key, row] : rows) {
        const QByteArray body = ToEventJson(row);
        sink += BuildRecurrenceRule(row).size();
        CGoogleSchedule answer;
        answer.id = calendar.GetGUIDKey();
        if (FromEventJson(answer, body, &calendar))
            sink += answer.StartTime.m_dt + answer.EndTime.m_dt;
    }
    g_pageSink = sink;
    return 0;
}
