/*
 * Makes an authentication key and asks a web service to mail it. MakeKey draws random bytes into a
 * number and keeps both its hexadecimal text and a derived value, which is the one posted. Send
 * reads the host and path from the registry store, applies a process-wide 60-second limit, and
 * runs the HTTPS post on a worker thread while a modal wait notice keeps the UI responsive. It
 * then shows one message chosen from the reply text. Test hooks, the last request time and their
 * mutex are shared by every instance.
 */
#include "shell/AuthKeyMail.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>

#include <curl/curl.h>
#include <openssl/rand.h>

#include <optional>
#include <thread>

#include "common/HttpsRequest.h"
#include "common/LogWriter.h"
#include "common/QDRegistry.h"
#include "common/SystemUtil.h"
#include "platform/Clock.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "ui/WaitDlg.h"

#ifndef TRELLANE_AUTHMAIL_API_KEY
// Both default to empty unless defined when building; registry values override them.
#define TRELLANE_AUTHMAIL_API_KEY ""
#endif
#ifndef TRELLANE_AUTHMAIL_SUPPORT
#define TRELLANE_AUTHMAIL_SUPPORT ""
#endif

namespace {

const char* const kSettingsKey = "SOFTWARE\\DUNMARROW\\KV";
// Used when "AuthMailPath" is not set in the registry store.
const char* const kDefaultPath = "/openapi/Send/kse_auth.aspx";
// A source that keeps giving keys with "18" in them must not hang the
// dialog.
constexpr int kMaxDraws = 10000;

// Process-wide state behind one mutex; lastRequestMs is empty until the first request, or again
// after ResetRequestLimit.
struct Hooks {
    QMutex mutex;
    std::function<BOOL()> connectivity;
    passwordhash::RandomSource random;
    std::optional<qint64> lastRequestMs;
};

Hooks& TheHooks()
{
    static Hooks hooks;
    return hooks;
}

bool DrawRandom(unsigned char* out, int n)
{
    passwordhash::RandomSource source;
    {
        QMutexLocker lock(&TheHooks().mutex);
        // The hook is copied under the lock and called outside it, so a hook that calls a setter
        // does not deadlock on the mutex.
        source = TheHooks().random;
    }
    // RAND_bytes reports success with 1; any other result counts as failure.
    return source ? source(out, n) : RAND_bytes(out, n) == 1;
}

BOOL Connected()
{
    std::function<BOOL()> check;
    {
        QMutexLocker lock(&TheHooks().mutex);
        check = TheHooks().connectivity;
    }
    return check ? check() : IsInternetConnected();
}

QString Setting(const char* name, const QString& fallback)
{
    // A value that is present but empty is returned as empty; the fallback applies only when the
    // key cannot be opened or the name is missing.
    CQDRegistry registry;
    QString value;
    if (registry.Open(QLatin1String(kSettingsKey)) == ERROR_SUCCESS
        && registry.GetString(QLatin1String(name), value))
        return value;
    return fallback;
}

} // namespace

CAuthKeyMail::CAuthKeyMail(const QString& caFile, int timeoutMs)
    : m_caFile(caFile)
    , m_timeoutMs(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs)
{
}

QString CAuthKeyMail::MakeKey()
{
    // Both are cleared first, so a failed draw leaves no key from an earlier call.
    m_key.clear();
    m_transmitted.clear();
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        unsigned char bytes[4] = {};
        if (!DrawRandom(bytes, 4))
            return QString();
        const quint32 a = (quint32(bytes[0]) << 8) | bytes[1];
        const quint32 b = (quint32(bytes[2]) << 8) | bytes[3];
        // The halves overlap by eight bits; for example, bytes 01 02 03 04 give a = 0x0102, b =
        // 0x0304 and number = 0x10200 + 0x0304 = 0x10504, shown as "10504".
        const quint32 number = (a << 8) + b;
        const QString key = QString::number(number, 16).toUpper();
        // A key containing "18" is redrawn; after 10000 such draws MakeKey gives up and returns
        // "".
        if (key.contains(QLatin1String("18")))
            continue;
        m_key = key;
        // Only this derived value is posted; for 0x10504 (66820) it is 66820 × 6 − 3432 = 397488.
        m_transmitted = QString::number(qint64(number) * 6 - 3432);
        return m_key;
    }
    return QString();
}

QByteArray CAuthKeyMail::BuildPostData() const
{
    const QString apiKey = Setting("AuthMailApiKey", QStringLiteral(TRELLANE_AUTHMAIL_API_KEY));
    const QString support = Setting("AuthMailSupport", QStringLiteral(TRELLANE_AUTHMAIL_SUPPORT));
    const qsizetype at = m_email.indexOf(u'@');
    // The name is the text before the first '@', or the whole address when there is none.
    const QString name = at < 0 ? m_email : m_email.left(at);
    const std::pair<const char*, QString> fields[] = {
        {"key", apiKey},
        {"q1", QStringLiteral("Brisqwell")},
        {"q2", support},
        {"q3", name},
        {"q4", m_email},
        {"q5", StringTableText(10409)},
        {"q6", m_transmitted},
        {"q7", QStringLiteral("000000000000")},
    };
    QByteArray body;
    for (const auto& [field, value] : fields) {
        // Fields are joined with '&' in the fixed order above, each value form-escaped.
        if (!body.isEmpty())
            body += '&';
        body += field;
        body += '=';
        body += HttpsFormEscape(value);
    }
    return body;
}

BOOL CAuthKeyMail::CanRequestNow()
{
    QMutexLocker lock(&TheHooks().mutex);
    const std::optional<qint64> last = TheHooks().lastRequestMs;
    return !last || CClock::Current().MonotonicMs() - *last >= kResendIntervalMs;
}

void CAuthKeyMail::SetConnectivityCheck(std::function<BOOL()> check)
{
    QMutexLocker lock(&TheHooks().mutex);
    TheHooks().connectivity = std::move(check);
}

void CAuthKeyMail::SetRandomSource(passwordhash::RandomSource source)
{
    QMutexLocker lock(&TheHooks().mutex);
    TheHooks().random = std::move(source);
}

void CAuthKeyMail::ResetRequestLimit()
{
    QMutexLocker lock(&TheHooks().mutex);
    TheHooks().lastRequestMs.reset();
}

void CAuthKeyMail::Show(int stringId, QWidget* parent)
{
    // Recorded before the message is shown, so GetShownMessage reflects it even while the prompt
    // is open.
    m_shownMessage = stringId;
    CUserPrompt::Current().ShowMessage(stringId, CUserPrompt::LayoutOk, parent);
}

CAuthKeyMail::Reply CAuthKeyMail::PerformRequest(const QString& url, const QByteArray& body,
                                                 const QString& caFile, int timeoutMs)
{
    CHttpsRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {QByteArray("Content-Type: application/x-www-form-urlencoded")};
    request.body = body;
    request.sendBody = true;
    request.caFile = caFile;
    request.connectTimeoutMs = timeoutMs;
    request.stallTimeoutMs = 0;
    request.totalTimeoutMs = timeoutMs;
    request.maxReplyBytes = kMaxReplyBytes;
    const CHttpsReply done = PerformHttpsRequest(request);
    Reply reply;
    reply.curlCode = done.curlCode;
    reply.httpStatus = done.status;
    reply.body = done.body;
    return reply;
}

int CAuthKeyMail::Send(QWidget* parent)
{
    m_shownMessage = 0;
    m_requestMade = false;
    // A missing e-mail address or key (MakeKey not called, or it failed) ends the send without any
    // message.
    if (m_email.isEmpty() || m_transmitted.isEmpty())
        return 0;
    // Without the service nothing can be sent, online or not: say which
    // setting is missing rather than that sending failed.
    const QString host = Setting("AuthMailHost", QString()).trimmed();
    if (host.isEmpty()) {
        theLog.Log("CAuthKeyMail::Send", __LINE__, 3, "AuthMailHost is not set; no key is mailed");
        Show(IDS_NOT_CONFIGURED, parent);
        return 0;
    }
    if (!Connected()) {
        Show(10226, parent);
        return 0;
    }
    QString path = Setting("AuthMailPath", QLatin1String(kDefaultPath)).trimmed();
    // A path without a leading slash gets one, so host + path forms a valid URL.
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    {
        QMutexLocker lock(&TheHooks().mutex);
        const qint64 now = CClock::Current().MonotonicMs();
        const std::optional<qint64> last = TheHooks().lastRequestMs;
        // Checking and stamping under one lock means two concurrent sends cannot both pass; the
        // time is stamped before the request, so a failed request also starts the 60 seconds.
        if (last && now - *last < kResendIntervalMs) {
            // Unlocked first, so the mutex is not held while the message is on screen.
            lock.unlock();
            Show(10230, parent);
            return 0;
        }
        TheHooks().lastRequestMs = now;
    }

    const QString url = QStringLiteral("https://") + host + path;
    const QByteArray body = BuildPostData();
    // Set before the post, so it is true even when the request then fails.
    m_requestMade = true;

    Reply reply;
    CWaitDlg wait(parent);
    wait.setWindowModality(Qt::ApplicationModal);
    QPointer<CWaitDlg> waitPtr(&wait);
    const QString caFile = m_caFile;
    const int timeoutMs = m_timeoutMs;
    // reply is captured by reference; the worker writes it, and it is read only after join.
    std::thread worker([&reply, url, body, caFile, timeoutMs, waitPtr]() {
        reply = PerformRequest(url, body, caFile, timeoutMs);
        // Back on the UI thread: the wait notice ends its modal loop.
        QMetaObject::invokeMethod(waitPtr.data(), [waitPtr]() {
            if (waitPtr)
                waitPtr->done(0);
        }, Qt::QueuedConnection);
    });
    // Blocks in the notice's modal loop until the worker's queued done(0) arrives; join then waits
    // for the worker itself to end.
    wait.exec();
    worker.join();

    if (reply.curlCode != CURLE_OK) {
        theLog.Log("CAuthKeyMail::Send", __LINE__, 3, "Auth key request failed, curl code [%d]", reply.curlCode);
        Show(10230, parent);
        return 0;
    }
    const QString text = QString::fromUtf8(reply.body);
    // The success text is checked first, so a reply holding both texts counts as sent.
    if (text.contains(QStringLiteral("발송"))) {
        theLog.Log("CAuthKeyMail::Send", __LINE__, 1, "Auth key mail sent");
        Show(10227, parent);
    } else if (text.contains(QStringLiteral("서버 오류"))) {
        theLog.Log("CAuthKeyMail::Send", __LINE__, 2, "Auth key service reported a failure, status [%ld]",
                   reply.httpStatus);
        Show(10229, parent);
    } else {
        theLog.Log("CAuthKeyMail::Send", __LINE__, 2, "Auth key reply not recognised, status [%ld]",
                   reply.httpStatus);
        Show(10230, parent);
    }
    return 0;
}
