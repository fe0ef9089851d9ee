/*
 * Builds the updater's settings from the registry key with built-in fallbacks, and records the
 * first reason the server cannot be used.
 */
#include "updater/UpdaterSettings.h"

#include <QFileInfo>

#include "common/QDRegistry.h"

#ifndef UPLEVANT_SERVER
#define UPLEVANT_SERVER ""
#endif

namespace uplevant {

namespace {

// A missing, zero or negative value gives the fallback, so 0 for UpdateStallSeconds yields 30.
int PositiveInt(const CQDRegistry& key, const char* name, int fallback)
{
    int value = 0;
    if (key.GetInt(QString::fromLatin1(name), value) && value > 0)
        return value;
    return fallback;
}

} // namespace

QString CUpdaterSettings::BaseAddress(bool testFolder) const
{
    QString base = server;
    while (base.endsWith(u'/'))
        base.chop(1);
    base += QStringLiteral("/KVE_UPLEVANT/");
    if (testFolder)
        base += QStringLiteral("TEST/");
    return base;
}

CUpdaterSettings CUpdaterSettings::Read()
{
    CUpdaterSettings s;
    CQDRegistry key;
    key.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
    if (!key.GetString(QStringLiteral("UpdateServer"), s.server))
        s.server = QStringLiteral(UPLEVANT_SERVER);
    s.server = s.server.trimmed();
    key.GetString(QStringLiteral("UpdateCAFile"), s.caFile);
    key.GetString(QStringLiteral("UpdateElevation"), s.elevation);
    s.caFile = s.caFile.trimmed();
    s.elevation = s.elevation.trimmed();
    s.stallSeconds = PositiveInt(key, "UpdateStallSeconds", 30);
    s.closeWaitSeconds = PositiveInt(key, "UpdateCloseWaitSeconds", 30);
    // The first failing check sets the reason; an empty caFile passes, while a named one must be
    // an existing file.
    if (s.server.isEmpty())
        s.notConfiguredReason = QStringLiteral("No update server is configured");
    else if (!s.server.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        s.notConfiguredReason = QStringLiteral("The update server is not an https address");
    else if (!s.caFile.isEmpty() && !QFileInfo(s.caFile).isFile())
        s.notConfiguredReason = QStringLiteral("The update CA file is missing");
    return s;
}

} // namespace uplevant
