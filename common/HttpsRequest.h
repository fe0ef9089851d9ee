#pragma once
// One HTTPS request with libcurl, on the calling thread: https only, peer and
// host checks on, no redirects, a capped reply, and a stop flag that aborts
// the transfer. Shared by every part of the program that talks to a web
// service. curl_global_init runs once in main() before any request.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>

struct CHttpsRequest {
    static constexpr qint64 kDefaultMaxReplyBytes = 64LL * 1024 * 1024;

    QByteArray method = "GET";   // GET, POST, PUT, DELETE
    QString url;                  // must be https
    QList<QByteArray> headers;    // whole header lines, without CR LF
    QByteArray body;              // sent for any method but GET when not empty,
    bool sendBody = false;        // or always when set (an empty body)
    QString caFile;               // trusted certificates instead of the system's (tests)
    QByteArray userAgent;
    bool http10 = false;          // speak HTTP/1.0
    int connectTimeoutMs = 120000;
    // The transfer ends when less than one byte a second moves for this long.
    int stallTimeoutMs = 120000;
    // The whole request's limit; 0 for none.
    int totalTimeoutMs = 0;
    qint64 maxReplyBytes = kDefaultMaxReplyBytes;
    // Set from another thread: the transfer aborts at its next progress call.
    const std::atomic<bool>* stop = nullptr;
    // When set, the reply body goes here piece by piece instead of into the
    // reply; false aborts the transfer.
    std::function<bool(const char* data, qsizetype length)> sink;
    // Called as bytes arrive (total 0 while unknown); false aborts the
    // transfer as the stop flag does.
    std::function<bool(qint64 received, qint64 total)> progress;
    // When not 0, a reply with another status is refused before any of its
    // body is kept.
    long onlyStatus = 0;
};

struct CHttpsReply {
    int curlCode = -1;    // CURLE_OK (0) when the exchange completed
    long status = 0;      // HTTP status, 0 when no reply arrived
    QByteArray body;
    bool tooLarge = false; // the reply passed maxReplyBytes (then status is 0)
    bool stopped = false;  // aborted by the stop flag or the progress callback
    bool sinkFailed = false;
    long refusedStatus = 0; // the status that onlyStatus refused
    qint64 received = 0;    // body bytes taken
    int errorNumber = 0;    // errno after the transfer
    QString errorText;      // curl's own words on a failure ("" when it gave none)
};

CHttpsReply PerformHttpsRequest(const CHttpsRequest& request);

// One GET of a file from a web server, for the updater: "Cache-Control:
// no-cache", only a 200 reply is taken, and a failure comes back as a curl
// code (or the HTTP status) with its text.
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
    QString text;       // curl_easy_strerror and curl's own words on it, or "HTTP <status>"
    int errorNumber = 0; // errno after the failure
    bool cancelled = false;
    qint64 received = 0;
};

CHttpsResult PerformHttpsGet(const CHttpsGet& request);

// A form value escaped as libcurl escapes it (UTF-8, every byte but
// letters, digits and "-._~" percent-encoded).
QByteArray HttpsFormEscape(const QString& value);
