// The key mail against an HTTPS double on 127.0.0.1, with a certificate the
// test makes itself and hands to the client as its only trusted one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>

#include "common/QDRegistry.h"
#include "platform/StringTable.h"
#include "shell/AuthKeyMail.h"
#include "support/FakeClockScope.h"
#include "support/HttpsDouble.h"
#include "support/LogTail.h"
#include "LenientPrompt.h"
#include "support/ScriptedPrompt.h"

namespace {

// One received request: the raw head (request line and headers) and the body.
struct Request {
    QByteArray head;
    QByteArray body;
};

// The shared HTTPS test server with one canned reply for every request, or
// none at all (the client's timeout).
class CCannedHttps
{
public:
    bool Start(const QString& certFile, const QString& keyFile)
    {
        // The handler reads reply and silent when each request arrives, so a test may change them
        // between sends. Silence makes the client hit its timeout; otherwise the raw bytes are
        // sent exactly as they stand.
        return m_http.Start(certFile, keyFile, [this](const testsupport::HttpRequest&) {
            testsupport::HttpResponse r;
            if (silent)
                r.mode = testsupport::HttpResponse::Silent;
            else
                r.raw = reply;
            return r;
        });
    }
    quint16 Port() const { return m_http.Port(); }
    // Copies the double's record into this file's own request type.
    QList<Request> Requests() const
    {
        QList<Request> out;
        for (const testsupport::HttpRequest& r : m_http.Requests())
            out.append({r.head, r.body});
        return out;
    }

    // Headers only. Tests append a body to it; left as it is, the reply has an empty body.
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n";
    std::atomic<bool> silent{false};

private:
    testsupport::CHttpsDouble m_http;
};

bool MakeCertificate(const QString& folder, const QString& name)
{
    return testsupport::CHttpsDouble::MakeCertificate(folder, name);
}

// Writes one setting under the key the mail client reads. A failed ASSERT here returns from this
// helper only, not from the calling test.
void SetSetting(const QString& name, const QString& value)
{
    CQDRegistry registry;
    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    ASSERT_EQ(registry.SetString(name, value), ERROR_SUCCESS);
}

// Splits a form body at '&' and each pair at its first '='. A pair without '=' gets index -1, so
// both its name (left(-1)) and its value (mid(0)) are the whole pair.
QList<std::pair<QByteArray, QByteArray>> Fields(const QByteArray& body)
{
    QList<std::pair<QByteArray, QByteArray>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        fields.append({pair.left(eq), pair.mid(eq + 1)});
    }
    return fields;
}

class AuthKeyMailTest : public ::testing::Test
{
protected:
    // libcurl's global setup runs once for the suite, before any test sends.
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The server serves the 'server' pair; 'other' is a second, unrelated certificate for the
        // verification failure test. Without the openssl tool every test here is skipped.
        if (!MakeCertificate(m_dir.path(), "server") || !MakeCertificate(m_dir.path(), "other"))
            GTEST_SKIP() << "openssl command line missing";
        ASSERT_TRUE(m_server.Start(m_dir.path() + "/server.pem", m_dir.path() + "/server.key"));
        // Points the client at the local double's port, and sets the path, support address and API
        // key that the form carries.
        SetSetting("AuthMailHost", QStringLiteral("127.0.0.1:%1").arg(m_server.Port()));
        SetSetting("AuthMailPath", QStringLiteral("/openapi/Send/kse_auth.aspx"));
        SetSetting("AuthMailSupport", QStringLiteral("help@maker.test"));
        SetSetting("AuthMailApiKey", QStringLiteral("0f0e0d0c-0000-1111-2222-333344445555"));
        // Each test starts with the request limit cleared, the connectivity check forced online
        // and the default random source.
        CAuthKeyMail::ResetRequestLimit();
        CAuthKeyMail::SetConnectivityCheck([]() { return TRUE; });
        CAuthKeyMail::SetRandomSource({});
    }
    // Undoes the overrides so later tests see the defaults again.
    void TearDown() override
    {
        CAuthKeyMail::SetConnectivityCheck({});
        CAuthKeyMail::SetRandomSource({});
        CAuthKeyMail::ResetRequestLimit();
    }

    // One key and one send; the message it showed.
    int SendOnce(const QString& caFile, int timeoutMs = 5000, const QString& email = "user@mail.test")
    {
        CAuthKeyMail mail(caFile, timeoutMs);
        m_key = mail.MakeKey();
        mail.SetEmail(email);
        mail.Send();
        m_transmitted = mail.GetTransmittedValue();
        // The send reports only through the prompt. Exactly one call is expected, and its id is
        // the message; 0 means nothing was shown.
        const QList<CScriptedPrompt::Call> calls = (*m_prompt).Calls();
        EXPECT_EQ(calls.size(), 1);
        return calls.isEmpty() ? 0 : calls.last().id;
    }
    QString Ca() const { return m_dir.path() + "/server.pem"; }

    // Members are destroyed in reverse order, so the server stops before the temporary folder
    // holding its certificate is removed, and the prompt scope ends last.
    CLenientPromptScope m_prompt;
    QTemporaryDir m_dir;
    CCannedHttps m_server;
    QString m_key;
    QString m_transmitted;
};

} // namespace

TEST_F(AuthKeyMailTest, RepliesDecideTheMessage)
{
    const struct {
        const char* body;
        int message;
    } cases[] = {
        {"<html><body>인증키를 발송하였습니다</body></html>", 10227},
        {"<html><body>서버 오류</body></html>", 10229},
        {"<html><body>뭔가 다른 답</body></html>", 10230},
    };
    // The header-only reply is kept, so each case appends its own body to it rather than to the
    // previous case's.
    const QByteArray head = m_server.reply;
    for (const auto& c : cases) {
        (*m_prompt).Reset();
        // Cleared between cases, or the second send would fall inside the one-minute limit and be
        // refused before any request.
        CAuthKeyMail::ResetRequestLimit();
        m_server.reply = head + QByteArray(c.body);
        const int before = int(m_server.Requests().size());
        EXPECT_EQ(SendOnce(Ca()), c.message) << c.body;
        EXPECT_EQ(m_server.Requests().size(), before + 1) << c.body;
    }
}

TEST_F(AuthKeyMailTest, RequestFormIsEncodedAndOrdered)
{
    m_server.reply += "발송";
    // The address holds '&' and '=' to show that they are percent-encoded inside q4 and cannot
    // start a field of their own.
    EXPECT_EQ(SendOnce(Ca(), 5000, QStringLiteral("a@b.c&q2=x")), 10227);
    ASSERT_EQ(m_server.Requests().size(), 1);
    const Request r = m_server.Requests().first();
    EXPECT_TRUE(r.head.startsWith("POST /openapi/Send/kse_auth.aspx HTTP/"));
    EXPECT_TRUE(r.head.toLower().contains("content-type: application/x-www-form-urlencoded"));
    const auto fields = Fields(r.body);
    QStringList names;
    for (const auto& f : fields)
        names << QString::fromLatin1(f.first);
    ASSERT_EQ(names, QStringList({"key", "q1", "q2", "q3", "q4", "q5", "q6", "q7"}));
    EXPECT_EQ(fields[0].second, "0f0e0d0c-0000-1111-2222-333344445555");
    EXPECT_EQ(fields[1].second, "Brisqwell");
    EXPECT_EQ(fields[2].second, "help%40maker.test");
    EXPECT_EQ(fields[3].second, "a");
    EXPECT_EQ(fields[4].second, "a%40b.c%26q2%3Dx");
    EXPECT_EQ(QUrl::fromPercentEncoding(fields[5].second), StringTableText(10409));
    // q6 is the key read as hex, times 6, minus 3432: key "10" (16) would give 96 - 3432 = -3336.
    EXPECT_EQ(fields[6].second, QString::number(m_key.toLongLong(nullptr, 16) * 6 - 3432).toLatin1());
    EXPECT_EQ(fields[7].second, "000000000000");
}

TEST_F(AuthKeyMailTest, UntrustedCertificateSendsNoBody)
{
    m_server.reply += "발송";
    // With only the other certificate given as CA, the server's certificate does not verify. The
    // double records no request and the generic message 10230 is shown.
    EXPECT_EQ(SendOnce(m_dir.path() + "/other.pem"), 10230);
    EXPECT_TRUE(m_server.Requests().isEmpty());
}

TEST_F(AuthKeyMailTest, NoReplyWithinTheTimeout)
{
    m_server.silent = true;
    // With an 800 ms timeout and a silent server, the request is recorded but no reply comes in
    // time, giving 10230.
    EXPECT_EQ(SendOnce(Ca(), 800), 10230);
    EXPECT_EQ(m_server.Requests().size(), 1);
}

TEST_F(AuthKeyMailTest, RefusedBeforeAnyRequest)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int message;
    } const cases[] = {
        {"offline", []() { CAuthKeyMail::SetConnectivityCheck([]() { return FALSE; }); }, 10226},
        // The missing setting is named, offline or not.
        {"no host, offline", []() { SetSetting("AuthMailHost", QString()); }, CAuthKeyMail::IDS_NOT_CONFIGURED},
        {"no host",
         []() {
             CAuthKeyMail::SetConnectivityCheck([]() { return TRUE; });
             SetSetting("AuthMailHost", QStringLiteral("  "));
         },
         CAuthKeyMail::IDS_NOT_CONFIGURED},
    };
    // The cases build on each other. The offline check set by the first is still in force in the
    // second, so the missing host is named even offline; the third goes back online with a blank
    // host.
    for (const Case& c : cases) {
        (*m_prompt).Reset();
        c.arrange();
        // The log's folder is made first so that the log file exists to be tailed.
        QDir().mkpath(QFileInfo(theLog.GetPath()).absolutePath());
        testsupport::LogTail tail;
        EXPECT_EQ(SendOnce(Ca()), c.message) << c.what;
        if (c.message == CAuthKeyMail::IDS_NOT_CONFIGURED) {
            EXPECT_TRUE(tail.Text().contains(QStringLiteral("Error   : CAuthKeyMail::Send"))) << c.what;
        }
    }
    // None of the three cases reached the server.
    EXPECT_TRUE(m_server.Requests().isEmpty());
    // The not-configured message names the setting that has to be filled in.
    EXPECT_TRUE(StringTableText(CAuthKeyMail::IDS_NOT_CONFIGURED).contains(QStringLiteral("AuthMailHost")));
}

TEST_F(AuthKeyMailTest, SecondSendWithinAMinuteIsRefused)
{
    testsupport::CFakeClockScope clock;
    m_server.reply += "발송";
    EXPECT_TRUE(CAuthKeyMail::CanRequestNow());
    EXPECT_EQ(SendOnce(Ca()), 10227);
    // 59 s after the first send the limit still holds, so the second send gets 10230 without a
    // request. One more second, 60 s in all, lets the third through.
    clock->Advance(59000);
    (*m_prompt).Reset();
    EXPECT_FALSE(CAuthKeyMail::CanRequestNow());
    EXPECT_EQ(SendOnce(Ca()), 10230);
    EXPECT_EQ(m_server.Requests().size(), 1);
    clock->Advance(1000);
    (*m_prompt).Reset();
    EXPECT_EQ(SendOnce(Ca()), 10227);
    EXPECT_EQ(m_server.Requests().size(), 2);
}

TEST_F(AuthKeyMailTest, OnlyHttpsAndNoRedirects)
{
    // A plain http address is refused by the client itself.
    const CAuthKeyMail::Reply plain = CAuthKeyMail::PerformRequest(
        QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.Port()), "a=b", Ca(), 2000);
    // libcurl itself rejects the scheme, so nothing reaches the server.
    EXPECT_EQ(plain.curlCode, CURLE_UNSUPPORTED_PROTOCOL);
    // A redirect is not followed: its own reply is all that is read.
    m_server.reply = "HTTP/1.1 302 Found\r\nLocation: /sent\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    // The 302 has an empty body and is read as is. No sent phrase appears, so 10230 is shown, and
    // only the one request reaches the server.
    EXPECT_EQ(SendOnce(Ca()), 10230);
    EXPECT_EQ(m_server.Requests().size(), 1);
}

TEST(AuthKeyMailKey, NumberRangeAndNoEighteen)
{
    CAuthKeyMail::SetRandomSource([](unsigned char* out, int n) {
        std::fill(out, out + n, 0);
        return true;
    });
    CAuthKeyMail zero;
    EXPECT_EQ(zero.MakeKey(), "0");
    EXPECT_EQ(zero.GetTransmittedValue(), "-3432");
    CAuthKeyMail::SetRandomSource([](unsigned char* out, int n) {
        std::fill(out, out + n, 0xFF);
        return true;
    });
    CAuthKeyMail top;
    // All-0xFF bytes give the largest key, 16842495 written in upper-case hex, so keys lie between
    // 0 and 16842495.
    EXPECT_EQ(top.MakeKey(), QString::number(16842495, 16).toUpper());
    // A draw whose hex holds "18" is drawn again.
    int calls = 0;
    // The first draw's hex is "18" and is discarded. The second, "81", holds 8 and 1 but not "18"
    // and is kept, so the source is called exactly twice.
    CAuthKeyMail::SetRandomSource([&calls](unsigned char* out, int) {
        const unsigned char first[4] = {0x00, 0x00, 0x00, 0x18};
        const unsigned char second[4] = {0x00, 0x00, 0x00, 0x81};
        const unsigned char* source = calls == 0 ? first : second;
        ++calls;
        std::copy(source, source + 4, out);
        return true;
    });
    CAuthKeyMail redraw;
    EXPECT_EQ(redraw.MakeKey(), "81");
    EXPECT_EQ(calls, 2);
    // A source that fails gives an empty key.
    CAuthKeyMail::SetRandomSource([](unsigned char*, int) { return false; });
    CAuthKeyMail failing;
    EXPECT_TRUE(failing.MakeKey().isEmpty());
    CAuthKeyMail::SetRandomSource({});
    // Ten thousand draws from the default source: none contains "18", each parses as hex within
    // the range, and each transmitted value is the number times 6 minus 3432.
    for (int i = 0; i < 10000; ++i) {
        CAuthKeyMail mail;
        const QString key = mail.MakeKey();
        ASSERT_FALSE(key.contains("18")) << key.toStdString();
        bool ok = false;
        const uint number = key.toUInt(&ok, 16);
        ASSERT_TRUE(ok && number <= 16842495u) << key.toStdString();
        ASSERT_EQ(mail.GetTransmittedValue().toLongLong(), qint64(number) * 6 - 3432);
    }
}
