#pragma once
// Requests to the calendar provider and its sign-in service, and the
// settings that name them.
//
// Settings, in the registry store key "SOFTWARE\DUNMARROW\KV":
// "GoogleOAuthBase" and "GoogleApiBase" (https base addresses; empty, or not
// https, leaves the synchronisation off) and "GoogleClientId". The client
// secret is the secret-store entry "google/client_secret". Both fall back to
// the program's registered client when absent.
#include <QByteArray>
#include <QString>

#include <atomic>

struct CGoogleSettings {
    static const char* const kDefaultClientId;
    static const char* const kDefaultClientSecret;
    static const char* const kClientSecretName; // secret-store entry

    QString oauthBase; // without a trailing "/"
    QString apiBase;
    QString clientId;
    QString clientSecret;

    // Reads the settings and the secret now.
    static CGoogleSettings Load();
    // The settings without the secret, whose read may ask the keyring.
    static CGoogleSettings LoadAddresses();
    // Both bases are https addresses with a host.
    bool IsConfigured() const;
    // "host[:port]" of the sign-in service.
    QString OAuthAuthority() const;
};

// Method codes: 0 POST, 1 GET, 2 DELETE, 3 PUT, 4 PATCH.
enum GoogleVerb : int { VerbPost = 0, VerbGet = 1, VerbDelete = 2, VerbPut = 3, VerbPatch = 4 };
QString GetHttpVerb(int code);

struct CGoogleReply {
    long status = 0;     // 0: no reply (not sent, aborted, cut short, too large)
    QByteArray body;     // the whole reply, undecoded
    int curlCode = -1;
    bool Ok() const { return status >= 200 && status < 300; }
};

// How requests are made: a CA file (tests only) and the connect and stall
// time-outs; the stop flag aborts a request in flight.
struct CGoogleTransport {
    static constexpr int kDefaultTimeoutMs = 120000;
    QString caFile;
    int timeoutMs = kDefaultTimeoutMs;
    const std::atomic<bool>* stop = nullptr;
};

// One request. headerText holds header lines, each ending CR LF. The log
// gets the method, the path without its query, and the outcome; never
// header lines, bodies or query strings.
CGoogleReply SendHttpRequest(const CGoogleTransport& transport, const QString& url, int verb,
                             const QString& headerText, const QByteArray& body);
