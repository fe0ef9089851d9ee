#pragma once
// Lets the planner through the system firewall before it talks to the
// relay server. Linux desktops have no per-program firewall list that a
// user program may or should change: a program's outgoing connections are
// allowed as they are. So nothing is registered here and nothing on the
// system is touched or run; the class keeps its interface so that the
// synchronisation reads as it does elsewhere, and says once per run what it
// did not do.
#include <QString>

class CFirewallAuthorizer
{
public:
    CFirewallAuthorizer() = default;
    ~CFirewallAuthorizer() = default;
    CFirewallAuthorizer(const CFirewallAuthorizer&) = delete;
    CFirewallAuthorizer& operator=(const CFirewallAuthorizer&) = delete;

    // True: no list holds the program back.
    bool IsAppEnabled(const QString& imagePath) const;
    // 0 (done: nothing to add); 7 without a path or a name.
    int AddApp(const QString& imagePath, const QString& displayName);
};
