#pragma once
// One HTTPS GET through libcurl, for everything the program fetches from a
// web server: https only, peer and host verification on (with an optional CA
// file that then is the only trust), no redirects, a connect timeout, a stall
// limit, a size cap and "Cache-Control: no-cache". Only a 200 reply is
// accepted; a body shorter than its Content-Length fails. The caller calls
// curl_global_init once in main().
#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

struct CHttpsGet
{
    QString url;
    QString caFile;            // empty: the system's trust store
    int connectTimeoutSec = 15;
    int stallSeconds = 30;     // no byte received for this long fails
    qint64 maxBytes = 1 << 20; // a larger Content-Length is refused before any byte is written
    // Receives the body in pieces; false aborts the transfer.
    std::function<bool(const char* data, qsizetype length)> sink;
    // Called as bytes arrive (total 0 while unknown).
    std::function<void(qint64 received, qint64 total)> progress;
    // The transfer aborts when this reads 0.
    const std::atomic<int>* running = nullptr;
};

struct CHttpsResult
{
    bool ok = false;
    long code = 0;      // the CURLcode, or the HTTP status when that was wrong
    QString text;       // curl_easy_strerror, or "HTTP <status>"
    int errorNumber = 0; // errno after the failure
    bool cancelled = false;
    qint64 received = 0;
};

CHttpsResult PerformHttpsGet(const CHttpsGet& request);
