#pragma once
// An HTTPS server on 127.0.0.1 for tests, on a thread of its own so that code
// under test may make its requests synchronously on the test's thread. It
// reads each request whole (Content-Length), records it, and answers what the
// handler returns, with Content-Length, then closes the connection.
#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace testsupport {

struct HttpRequest {
    QByteArray method;
    QByteArray path;   // as sent (percent-encoded)
    QByteArray query;  // as sent, without "?"
    QByteArray head;   // the request line and the header lines
    QByteArray body;
    // The value of a header (first match, name compared ignoring case).
    QByteArray Header(const QByteArray& name) const;
};

struct HttpResponse {
    enum Mode {
        Normal,
        Drop,     // close the connection without a reply
        CutShort, // announce the whole body, send half of it, close
        Silent,   // never answer
    };
    int status = 200;
    QList<QByteArray> headers; // extra header lines
    QByteArray body;
    QByteArray contentType = "application/json; charset=UTF-8";
    Mode mode = Normal;
    QByteArray version = "HTTP/1.0";
    // When set, written as it stands instead of a composed reply.
    QByteArray raw;
};

class CHttpsDouble
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    CHttpsDouble();
    ~CHttpsDouble();
    CHttpsDouble(const CHttpsDouble&) = delete;
    CHttpsDouble& operator=(const CHttpsDouble&) = delete;

    // Listens with the certificate and key files; handler runs on the
    // server's thread.
    bool Start(const QString& certFile, const QString& keyFile, Handler handler);
    quint16 Port() const;
    QString BaseUrl() const; // "https://127.0.0.1:<port>"

    QList<HttpRequest> Requests() const;
    void ClearRequests();

    // A self-signed certificate for 127.0.0.1 and localhost:
    // <folder>/<name>.pem and .key. False when openssl is missing.
    static bool MakeCertificate(const QString& folder, const QString& name);

private:
    class CServer;
    std::unique_ptr<CServer> m_server;
};

} // namespace testsupport
