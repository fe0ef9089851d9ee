/*
 * Runs a local HTTPS file server for the updater tests on its own thread, with a self-signed
 * certificate made by the openssl command. CUpdateServer creates a ServerCore, moves it to that
 * thread and blocks until Listen has picked a free port, which Address then reports. The core
 * serves files under the root for paths that begin with /KVE_UPLEVANT/ and answers 404 otherwise.
 * SetFault can make it cut short, stall, stay silent or alter a byte for a given file name. The
 * request log and the fault table are shared across threads under m_mutex.
 */
#include "UpdateServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

namespace updatertest {

Certificate MakeCertificate(const QString& folder, const QString& name)
{
    Certificate c;
    c.certPath = folder + u'/' + name + QStringLiteral(".pem");
    c.keyPath = folder + u'/' + name + QStringLiteral(".key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), c.keyPath,
                   QStringLiteral("-out"), c.certPath});
    c.ok = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    return c;
}

class ServerCore : public QObject
{
public:
    ServerCore(CUpdateServer* owner, const Certificate& certificate)
        : m_owner(owner)
    {
        QFile cert(certificate.certPath);
        QFile key(certificate.keyPath);
        cert.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(cert.readAll()));
        config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        // No client certificate is requested.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server = new QSslServer(this);
        m_server->setSslConfiguration(config);
        // The server is the core's child and moves with it, so Accept runs on the core's thread.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &ServerCore::Accept);
    }

    quint16 Listen()
    {
        // Port 0 lets the system choose a free port; 0 is returned when listening fails.
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

private:
    void Accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            // The core parents each socket, so deleting the core also deletes any sockets left.
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            // deleteLater also frees the body file parented to the socket.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void Read(QTcpSocket* socket)
    {
        // The request is gathered across reads in a property until the blank line after the
        // headers arrives, and answered stops later reads from sending a second reply.
        QByteArray request = socket->property("request").toByteArray() + socket->readAll();
        socket->setProperty("request", request);
        if (!request.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        // The path is the second word of the request line, percent-decoded: "GET
        // /KVE_UPLEVANT/a%20b HTTP/1.1" gives "/KVE_UPLEVANT/a b".
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        const QString path = words.size() >= 2 ? QString::fromUtf8(QByteArray::fromPercentEncoding(words.at(1)))
                                               : QString();
        const QString prefix = QStringLiteral("/KVE_UPLEVANT/");
        Fault fault = Fault::NotFound;
        QString file;
        {
            // Held because SetFault and Requests run on another thread.
            QMutexLocker lock(&m_owner->m_mutex);
            m_owner->m_requests.append(path);
            if (path.startsWith(prefix)) {
                const QString rest = path.mid(prefix.size());
                file = m_owner->m_root + u'/' + rest;
                // The fault is looked up by the last path segment, so one set for "a" also hits
                // "sub/a", and unknown names are served normally; any ".." in the path gives 404.
                fault = m_owner->m_faults.value(rest.section(u'/', -1), Fault::None);
                if (rest.contains(QLatin1String("..")))
                    fault = Fault::NotFound;
            }
        }
        QFile f(file);
        // A missing or unreadable file turns any fault setting into a 404.
        if (fault != Fault::NotFound && (file.isEmpty() || !f.open(QIODevice::ReadOnly)))
            fault = Fault::NotFound;
        if (fault == Fault::NotFound) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
            socket->disconnectFromHost();
            return;
        }
        if (fault == Fault::Truncated) {
            // Promises 4096 bytes, sends 1000, then closes.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n");
            socket->write(QByteArray(1000, 'x'));
            socket->disconnectFromHost();
            return;
        }
        if (fault == Fault::Stall) {
            // Same promise and 1000 bytes, but the connection stays open with nothing more.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 4096\r\nConnection: close\r\n\r\n");
            socket->write(QByteArray(1000, 'x'));
            return; // and nothing more
        }
        // The request is read and never answered.
        if (fault == Fault::NoReply)
            return;
        // The probe handle is closed, and the body is reopened as the socket's child so that it is
        // freed with the socket.
        f.close();
        auto* ssl = qobject_cast<QSslSocket*>(socket);
        auto* body = new QFile(file, socket);
        body->open(QIODevice::ReadOnly);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body->size()) +
                      "\r\nConnection: close\r\n\r\n");
        const bool wrongBytes = fault == Fault::WrongBytes;
        // Each write of encrypted bytes pulls the next pieces; the body is the context, so this
        // connection ends when the body is freed.
        connect(ssl, &QSslSocket::encryptedBytesWritten, body,
                [ssl, body, wrongBytes] { SendMore(ssl, body, wrongBytes); });
        // The first call starts the flow without waiting for a signal.
        SendMore(ssl, body, wrongBytes);
    }

    // Keeps about kWindow bytes on their way: the next piece is read when
    // the connection has taken the last ones. Building the whole reply
    // first left the client without a byte for as long as that took (seconds
    // for 256 MiB, more than its stall bound on a busy computer).
    static void SendMore(QSslSocket* socket, QFile* body, bool wrongBytes)
    {
        constexpr qint64 kPiece = 256 * 1024;
        constexpr qint64 kWindow = 4 * kPiece;
        if (!body->isOpen())
            return;
        // A new 256 KiB piece is queued only while less than 1 MiB waits unsent in both of the
        // socket's buffers.
        while (!body->atEnd() && socket->bytesToWrite() + socket->encryptedBytesToWrite() < kWindow) {
            QByteArray piece = body->read(kPiece);
            if (piece.isEmpty())
                break;
            // WrongBytes XORs the file's last byte with 0x5A, so the length still matches
            // Content-Length.
            if (wrongBytes && body->atEnd())
                piece[piece.size() - 1] = char(piece.at(piece.size() - 1) ^ 0x5A);
            socket->write(piece);
        }
        // Closing the body makes later signals return at once, and the socket disconnects after
        // its buffers drain.
        if (body->atEnd()) {
            body->close();
            socket->disconnectFromHost();
        }
    }

    CUpdateServer* m_owner;
    QSslServer* m_server;
};

CUpdateServer::CUpdateServer(const Certificate& certificate, const QString& root)
    : m_root(root)
{
    auto* core = new ServerCore(this, certificate);
    m_core = core;
    core->moveToThread(&m_thread);
    m_thread.start();
    // Blocks until the core has listened on m_thread, so m_port is set before the constructor
    // returns.
    QMetaObject::invokeMethod(core, [this, core] { m_port = core->Listen(); }, Qt::BlockingQueuedConnection);
}

CUpdateServer::~CUpdateServer()
{
    // The core and its sockets are deleted on their own thread before that thread stops.
    QMetaObject::invokeMethod(m_core, [this] { delete m_core; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

QString CUpdateServer::Address() const
{
    // A port of 0 here means listening failed.
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

void CUpdateServer::SetFault(const QString& fileName, Fault fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults.insert(fileName, fault);
}

QStringList CUpdateServer::Requests() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a copy taken under the mutex.
    return m_requests;
}

} // namespace updatertest
