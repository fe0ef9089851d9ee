#pragma once
// Where updates come from and how they are fetched: values of the registry
// key "SOFTWARE\DUNMARROW\KV". The server is off until it is configured.
#include <QString>

namespace uplevant {

struct CUpdaterSettings
{
    QString server;       // "https://host[:port]"
    QString caFile;       // only its certificates are trusted; empty: the system's store
    QString elevation;    // launcher of installers that ask for elevation; empty: off
    int stallSeconds = 30;
    int closeWaitSeconds = 30;
    // Empty when the server can be used; otherwise why not (for the log).
    QString notConfiguredReason;

    bool IsConfigured() const { return notConfiguredReason.isEmpty(); }
    // server + "/KVE_UPLEVANT/", with "TEST/" after it for test runs.
    QString BaseAddress(bool testFolder) const;

    static CUpdaterSettings Read();
};

} // namespace uplevant
