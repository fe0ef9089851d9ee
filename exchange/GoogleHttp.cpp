/*
 * Reads the provider's addresses and client credentials, falling back to built-in values when the
 * registry or the secret store has none, and sends single HTTPS requests. LoadAddresses reads the
 * registry, and Load adds the secret on top of it. IsConfigured decides whether the addresses can
 * be used at all. SendHttpRequest turns a verb code into a method, splits the header text into
 * lines, copies the transport's time-outs and stop flag into the request, and logs only the
 * method, the path and the outcome.
 */
#include "exchange/GoogleHttp.h"

#include <QUrl>

#include "common/HttpsRequest.h"
#include "common/LogWriter.h"
#include "common/QDRegistry.h"
#include "common/SecretStore.h"

const char* const CGoogleSettings::kDefaultClientId =
    "2063438805-p3l4v0c9d9g2z3b8i7f9l5x8p1g8f0q1_qvbz_qalkrous_nkizpf_dahbm";
const char* const CGoogleSettings::kDefaultClientSecret = "Rk7TzQ2mWx9LpV4nHc6JdY3s";
const char* const CGoogleSettings::kClientSecretName = "google/client_secret";

namespace {

const char* const kSettingsKey = "SOFTWARE\\DUNMARROW\\KV";

QString Base(const QString& text)
{
    QString base = text.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

// A strict parse that rejects a non-https scheme, a missing host and any query; an empty base
// fails the scheme check.
bool IsHttpsBase(const QString& base)
{
    const QUrl url(base, QUrl::StrictMode);
    return url.isValid() && url.scheme() == u"https" && !url.host().isEmpty() && url.query().isEmpty();
}

} // namespace

CGoogleSettings CGoogleSettings::LoadAddresses()
{
    CGoogleSettings s;
    CQDRegistry registry;
    QString value;
    // A value overrides a member only when the key opens and the value reads; otherwise the
    // addresses stay empty and IsConfigured returns false.
    if (registry.Open(QLatin1String(kSettingsKey)) == ERROR_SUCCESS) {
        if (registry.GetString(QStringLiteral("GoogleOAuthBase"), value))
            s.oauthBase = Base(value);
        if (registry.GetString(QStringLiteral("GoogleApiBase"), value))
            s.apiBase = Base(value);
        if (registry.GetString(QStringLiteral("GoogleClientId"), value))
            s.clientId = value.trimmed();
    }
    // Runs whether or not the registry opened; a whitespace-only value also trims to empty and
    // takes the default.
    if (s.clientId.isEmpty())
        s.clientId = QLatin1String(kDefaultClientId);
    return s;
}

CGoogleSettings CGoogleSettings::Load()
{
    CGoogleSettings s = LoadAddresses();
    QString secret;
    // Found uses the stored value; Failed and any other outcome use the built-in one, and only
    // Failed is logged (level 2).
    const CSecretStore::Result stored = CSecretStore::Get(QLatin1String(kClientSecretName), secret);
    if (stored == CSecretStore::Found) {
        s.clientSecret = secret;
    } else {
        if (stored == CSecretStore::Failed)
            theLog.Log("CGoogleSettings::Load", __LINE__, 2,
                       "Client secret could not be read from the secret store; the built-in one is used");
        s.clientSecret = QLatin1String(kDefaultClientSecret);
    }
    return s;
}

bool CGoogleSettings::IsConfigured() const
{
    return IsHttpsBase(oauthBase) && IsHttpsBase(apiBase);
}

QString CGoogleSettings::OAuthAuthority() const
{
    return QUrl(oauthBase).authority();
}

QString GetHttpVerb(int code)
{
    switch (code) {
    case VerbPost: return QStringLiteral("POST");
    case VerbGet: return QStringLiteral("GET");
    case VerbDelete: return QStringLiteral("DELETE");
    case VerbPut: return QStringLiteral("PUT");
    case VerbPatch: return QStringLiteral("PATCH");
    // Unknown codes fall back to GET, so the method is never empty.
    default: return QStringLiteral("GET");
    }
}

CGoogleReply SendHttpRequest(const CGoogleTransport& transport, const QString& url, int verb,
                             const QString& headerText, const QByteArray& body)
{
    CHttpsRequest request;
    request.method = GetHttpVerb(verb).toLatin1();
    request.url = url;
    // Empty pieces are skipped, so the trailing CR LF on the last line adds no blank header.
    for (const QString& line : headerText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        request.headers << line.toUtf8();
    request.body = body;
    // A body is sent only for POST, PUT and PATCH; one passed with GET or DELETE is dropped.
    request.sendBody = verb == VerbPost || verb == VerbPut || verb == VerbPatch;
    request.caFile = transport.caFile;
    request.userAgent = "TolvaranPlanner";
    request.http10 = true;
    request.connectTimeoutMs = transport.timeoutMs;
    request.stallTimeoutMs = transport.timeoutMs;
    request.stop = transport.stop;
    const CHttpsReply done = PerformHttpsRequest(request);

    CGoogleReply reply;
    reply.curlCode = done.curlCode;
    reply.status = done.status;
    reply.body = done.body;
    // Only the encoded path is logged, so query strings never reach the log. Failures log the curl
    // code at level 2; every completed exchange logs its status at level 1, non-2xx included.
    const QByteArray path = QUrl(url).path(QUrl::FullyEncoded).toUtf8();
    if (done.curlCode != 0)
        theLog.Log("SendHttpRequest", __LINE__, 2, "%s [%s] failed, curl code [%d]%s", request.method.constData(),
                   path.constData(), done.curlCode, done.tooLarge ? " (reply too large)" : "");
    else
        theLog.Log("SendHttpRequest", __LINE__, 1, "%s [%s] status [%ld]", request.method.constData(),
                   path.constData(), reply.status);
    return reply;
}
