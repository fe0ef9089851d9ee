/*
 * Runs an HTTPS server for tests on its own QThread. Start moves the private server object to that
 * thread and blocks until Listen has loaded the certificate and key and bound a free loopback
 * port. Each accepted socket buffers bytes until the head and its Content-Length body have
 * arrived, then the request is parsed, recorded under the mutex and answered from the handler's
 * response. Requests and ClearRequests reach the recorded list from the test's thread through that
 * same mutex.
 */
#include "support/HttpsDouble.h"

#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QThread>

namespace testsupport {

QByteArray HttpRequest::Header(const QByteArray& name) const
{
    // Lines are split on '\n' alone, so trimming drops the trailing '\r'; an empty array means no
    // line matched.
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

class CHttpsDouble::CServer : public QObject
{
public:
    QThread thread;
    QSslServer* server = nullptr;
    Handler handler;
    mutable QMutex mutex;
    QList<HttpRequest> requests;
    quint16 port = 0;

    bool Listen(const QString& certFile, const QString& keyFile)
    {
        QFile cert(certFile);
        QFile key(keyFile);
        if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
            return false;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(cert.readAll()));
        config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        // The server asks clients for no certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        server = new QSslServer(this);
        server->setSslConfiguration(config);
        connect(server, &QTcpServer::pendingConnectionAvailable, this, [this]() {
            // One signal may stand for several queued connections, so all are drained.
            while (QTcpSocket* socket = server->nextPendingConnection())
                Serve(socket);
        });
        // Port 0 lets the system choose a free port, read back just after.
        if (!server->listen(QHostAddress::LocalHost, 0))
            return false;
        port = server->serverPort();
        return true;
    }

    void Serve(QTcpSocket* socket)
    {
        // Shared with the lambda so bytes from successive readyRead calls accumulate.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            // For a 100-byte head and Content-Length 10, end is 100 and the request is complete at
            // 114 buffered bytes.
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            HttpRequest request;
            request.head = buffer->left(end);
            qsizetype length = 0;
            for (const QByteArray& line : request.head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < end + 4 + length)
                return;
            request.body = buffer->mid(end + 4, length);
            // Any bytes past the body are dropped too.
            buffer->clear();
            // "GET /a?b=1 HTTP/1.1" gives method GET, path "/a", query "b=1"; value() yields empty
            // parts when absent.
            const QList<QByteArray> first = request.head.left(request.head.indexOf('\r')).split(' ');
            request.method = first.value(0);
            const QByteArray target = first.value(1);
            const qsizetype q = target.indexOf('?');
            request.path = q < 0 ? target : target.left(q);
            request.query = q < 0 ? QByteArray() : target.mid(q + 1);
            {
                // Released before the handler runs, so a handler may call Requests without
                // blocking on this non-recursive mutex.
                QMutexLocker lock(&mutex);
                requests.append(request);
            }
            // Without a handler the reply is the default: 200 with an empty body.
            const HttpResponse response = handler ? handler(request) : HttpResponse();
            switch (response.mode) {
            // The socket stays open and is deleted only once the client disconnects.
            case HttpResponse::Silent:
                return;
            case HttpResponse::Drop:
                socket->abort();
                socket->deleteLater();
                return;
            default:
                break;
            }
            if (!response.raw.isEmpty()) {
                socket->write(response.raw);
                socket->disconnectFromHost();
                return;
            }
            QByteArray out = response.version + ' ' + QByteArray::number(response.status) + " X\r\n";
            if (!response.contentType.isEmpty())
                out += "Content-Type: " + response.contentType + "\r\n";
            for (const QByteArray& line : response.headers)
                out += line + "\r\n";
            // The full size is announced even in CutShort, so a 10-byte body sends 5 bytes and a
            // 1-byte body none.
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
            if (response.mode == HttpResponse::CutShort)
                out += response.body.left(response.body.size() / 2);
            else
                out += response.body;
            socket->write(out);
            socket->disconnectFromHost();
        });
    }
};

CHttpsDouble::CHttpsDouble()
    : m_server(std::make_unique<CServer>())
{
}

CHttpsDouble::~CHttpsDouble()
{
    if (m_server->thread.isRunning()) {
        // The listener lives on the server thread, so it is deleted there, and the thread is
        // stopped before the unique_ptr destroys CServer.
        QMetaObject::invokeMethod(m_server.get(), [this]() {
            delete m_server->server;
            m_server->server = nullptr;
        }, Qt::BlockingQueuedConnection);
        m_server->thread.quit();
        m_server->thread.wait();
    }
}

bool CHttpsDouble::Start(const QString& certFile, const QString& keyFile, Handler handler)
{
    m_server->handler = std::move(handler);
    // Moved before the thread starts so that the server and its sockets are made on that thread;
    // the blocking call keeps ok and the arguments alive until Listen returns.
    m_server->moveToThread(&m_server->thread);
    m_server->thread.start();
    bool ok = false;
    QMetaObject::invokeMethod(m_server.get(), [&]() { ok = m_server->Listen(certFile, keyFile); },
                              Qt::BlockingQueuedConnection);
    return ok;
}

quint16 CHttpsDouble::Port() const
{
    return m_server->port;
}

QString CHttpsDouble::BaseUrl() const
{
    // The address matches the IP entry of the certificate MakeCertificate makes.
    return QStringLiteral("https://127.0.0.1:%1").arg(Port());
}

QList<HttpRequest> CHttpsDouble::Requests() const
{
    QMutexLocker lock(&m_server->mutex);
    return m_server->requests;
}

void CHttpsDouble::ClearRequests()
{
    QMutexLocker lock(&m_server->mutex);
    m_server->requests.clear();
}

bool CHttpsDouble::MakeCertificate(const QString& folder, const QString& name)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    QProcess p;
    // -nodes leaves the key unencrypted, so Listen reads it with no passphrase.
    p.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-addext",
                      "subjectAltName=IP:127.0.0.1,DNS:localhost", "-days", "2", "-keyout",
                      folder + "/" + name + ".key", "-out", folder + "/" + name + ".pem"});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace testsupport
