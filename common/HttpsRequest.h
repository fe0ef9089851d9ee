#pragma once
// One HTTPS request with libcurl, on the calling thread: https only, peer and
// host checks on, no redirects, a capped reply, and a stop flag that aborts
// the transfer. Shared by every part of the program that talks to a web
// service. curl_global_init runs once in main() before any request.
#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>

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
};

struct CHttpsReply {
    int curlCode = -1;    // CURLE_OK (0) when the exchange completed
    long status = 0;      // HTTP status, 0 when no reply arrived
    QByteArray body;
    bool tooLarge = false; // the reply passed maxReplyBytes (then status is 0)
    bool stopped = false;  // aborted by the stop flag
};

CHttpsReply PerformHttpsRequest(const CHttpsRequest& request);

// A form value escaped as libcurl escapes it (UTF-8, every byte but
// letters, digits and "-._~" percent-encoded).
QByteArray HttpsFormEscape(const QString& value);
