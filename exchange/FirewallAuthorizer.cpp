/*
 * Keeps firewall registration as a no-op: IsAppEnabled is true for any non-empty path, and AddApp
 * only checks its arguments and logs once per process, on the first call that has both.
 */
#include "exchange/FirewallAuthorizer.h"

#include <atomic>

#include "common/LogWriter.h"

bool CFirewallAuthorizer::IsAppEnabled(const QString& imagePath) const
{
    return !imagePath.isEmpty();
}

int CFirewallAuthorizer::AddApp(const QString& imagePath, const QString& displayName)
{
    if (imagePath.isEmpty() || displayName.isEmpty())
        return 7;
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true))
        theLog.LogW("CFirewallAuthorizer::AddApp", __LINE__, 1,
                    QStringLiteral("No firewall registration on this system [") + displayName + u']');
    return 0;
}
