#pragma once
// A loopback HTTPS server for the updater's tests: it serves the files of a
// folder under "/KVE_UPLEVANT/" (and "/KVE_UPLEVANT/TEST/" from its "TEST"
// sub-folder) on its own thread, and can answer a path with a fault. A file
// is sent as a web server sends it: read and written a piece at a time as the
// connection takes it, so its first bytes leave at once, however large it is
// and however busy the computer.
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThread>

class QSslServer;

namespace updatertest {

// Stall: the head and 1000 bytes of a longer body, then nothing;
// NoReply: the request is taken and never answered.
enum class Fault { None, NotFound, Truncated, Stall, WrongBytes, NoReply };

// A self-signed certificate for IP:127.0.0.1 made by the openssl command.
struct Certificate
{
    QString certPath;
    QString keyPath;
    bool ok = false;
};
Certificate MakeCertificate(const QString& folder, const QString& name);

class CUpdateServer
{
public:
    CUpdateServer(const Certificate& certificate, const QString& root);
    ~CUpdateServer();

    quint16 Port() const { return m_port; }
    QString Address() const;  // "https://127.0.0.1:<port>"
    void SetFault(const QString& fileName, Fault fault);
    // Requests seen (paths), in order.
    QStringList Requests() const;

private:
    friend class ServerCore;
    QThread m_thread;
    QObject* m_core = nullptr;
    quint16 m_port = 0;
    QString m_root;
    mutable QMutex m_mutex;
    QHash<QString, Fault> m_faults;
    QStringList m_requests;
};

} // namespace updatertest
