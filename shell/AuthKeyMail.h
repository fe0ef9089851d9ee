#pragma once
// One authentication key and the mail that carries it to the user.
//
// The key proves that an e-mail address belongs to the user: the planner
// makes a random number, shows nothing of it, and asks the maker's web
// service to mail it. The request is an HTTPS form post made with libcurl on
// a worker thread while the wait notice is shown; the service answers with a
// page whose text holds "발송" on success and "서버 오류" when it failed.
//
// Order of use: construct, MakeKey (keep the returned key), SetEmail, Send.
// Requests are limited program-wide: within 60 s of the last one, a send is
// refused (10230) and callers make no new key either (CanRequestNow).
//
// Settings, in the settings key of the registry store: "AuthMailHost" (host
// or host:port, empty = sending is not configured), "AuthMailPath",
// "AuthMailApiKey" and "AuthMailSupport". The last two default to values set
// when the program is built; none of them is ever logged.
#include <QByteArray>
#include <QString>

#include <functional>

#include "common/PasswordHash.h"
#include "platform/WinTypes.h"

class QWidget;

class CAuthKeyMail
{
public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr qint64 kResendIntervalMs = 60000;
    static constexpr int kMaxReplyBytes = 64 * 1024;
    // Shown instead of sending while "AuthMailHost" is empty.
    static constexpr int IDS_NOT_CONFIGURED = 10645;

    // caFile: a certificate file to trust instead of the system's (tests
    // only). timeoutMs: the whole request's limit.
    explicit CAuthKeyMail(const QString& caFile = QString(), int timeoutMs = kDefaultTimeoutMs);

    // A new key: its number as upper-case hexadecimal. "" when the random
    // source fails.
    QString MakeKey();
    void SetEmail(const QString& email) { m_email = email; }
    // Sends the mail and shows how it went (one message). Always 0.
    int Send(QWidget* parent = nullptr);

    // The url-encoded form body of the request.
    QByteArray BuildPostData() const;

    QString GetKey() const { return m_key; }
    QString GetTransmittedValue() const { return m_transmitted; }
    // The message the last Send showed (0 when none), and whether it made a
    // request.
    int GetShownMessage() const { return m_shownMessage; }
    bool RequestMade() const { return m_requestMade; }

    // Whether a request may be made now (none within the last 60 s).
    static BOOL CanRequestNow();

    // The outcome of one request.
    struct Reply {
        int curlCode = -1;
        long httpStatus = 0;
        QByteArray body;
    };
    // The HTTPS form post itself, on the calling thread.
    static Reply PerformRequest(const QString& url, const QByteArray& body, const QString& caFile,
                                int timeoutMs);

    // Test hooks: the connectivity check and the random source (empty
    // restores the real ones), and forgetting the last request time.
    static void SetConnectivityCheck(std::function<BOOL()> check);
    static void SetRandomSource(passwordhash::RandomSource source);
    static void ResetRequestLimit();

private:
    void Show(int stringId, QWidget* parent);

    QString m_caFile;
    int m_timeoutMs;
    QString m_transmitted;
    QString m_key;
    QString m_email;
    int m_shownMessage = 0;
    bool m_requestMade = false;
};
