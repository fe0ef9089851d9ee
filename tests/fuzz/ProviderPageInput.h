#pragma once
// The first steps of the provider fuzz targets: the input bytes as an
// events page (at most 1 MiB of JSON) and the calendar they belong to.
#include <QByteArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

#include "data/QDCalender.h"
#include "exchange/GoogleJson.h"

inline bool ReadProviderPage(const uint8_t* data, size_t size, QJsonObject& page, CQDCalender& calendar)
{
    if (size > 1 << 20)
        return false;
    if (!JsonParseObject(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), page))
        return false;
    calendar.SetGUIDKey(QStringLiteral("fuzz@example.com"));
    calendar.defaultReminders.SetGUIDKey(QStringLiteral("DEFAULTS"));
    return true;
}
