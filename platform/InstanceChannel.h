#pragma once
// One planner per user, and the requests other processes of the same user
// send to it.
//
// The first process takes a lock file in the per-user runtime folder and
// listens on a local socket beside it. A later start finds the lock taken,
// connects, sends "SHOW" and ends; "SHOW" followed by a space and the
// activation token its launcher gave it (see ShowPayload), so the first
// may take the focus the user asked for. The updater sends "MAINAPP_CLOSE" the same
// way. Every connection's peer uid is checked against the expected one, so a
// process of another user can neither show nor close the planner.
//
// Wire format: one request per connection; the payload is UTF-16LE text
// without a terminator, at most kMaxPayloadBytes, and ends when the client
// disconnects or kRequestTimeoutMs after the connection was accepted.
// Uses Qt Core and Qt Network only, so the updater can share it.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <sys/types.h>
#include <unistd.h>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class CInstanceChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPayloadBytes = 256;
    static constexpr int kRequestTimeoutMs = 500;
    static constexpr int kConnectRetryMs = 3000;

    enum Request { RequestNone = 0, RequestShow, RequestClose };

    // expectedUid: the only peer uid whose requests are taken.
    explicit CInstanceChannel(uid_t expectedUid = getuid(), QObject* parent = nullptr);
    ~CInstanceChannel() override;

    // QStandardPaths::RuntimeLocation + "/TolvaranPlanner/" (ends with "/");
    // made with mode 0700. Empty when there is no runtime folder.
    static QString DefaultFolder();

    // Takes the lock in folder (made 0700 when missing). True when this
    // process now owns it; a lock left by a process that died is taken over.
    bool TryLock(const QString& folder = DefaultFolder());
    // Whether a live process holds the lock in folder, read from the lock
    // file without taking it (a lock left by a dead process is not held).
    static bool IsLockHeld(const QString& folder = DefaultFolder());
    // Starts the server beside the lock (only after TryLock succeeded).
    bool Listen();
    bool IsListening() const;
    // Stops answering requests; the lock stays held until the process ends.
    // A planner that closes does so: a later start that finds the lock held
    // and nobody answering waits for the lock instead.
    void StopListening();
    QString SocketPath() const;

    // Sends one request to the running planner, retrying the connection for
    // up to retryMs. True when the payload was written.
    static bool SendRequest(const QByteArray& payload, const QString& folder = DefaultFolder(),
                            int retryMs = kConnectRetryMs);
    static QByteArray EncodeText(const QString& text);
    // The show request with the activation token (none: plain "SHOW"). A
    // token the payload cannot carry (empty, too long, or with other than
    // printable ASCII without spaces) is left out.
    static QByteArray ShowPayload(const QString& token);

    // What a received payload asks for: "SHOW" exactly (8 bytes) or "SHOW "
    // and a token as ShowPayload makes it, or at most
    // the first 13 characters (never beyond the byte count) equal to
    // "MAINAPP_CLOSE", case-sensitive. Anything else, and anything longer
    // than kMaxPayloadBytes, is RequestNone.
    static Request ParseRequest(const QByteArray& payload);
    // The activation token of a show request (empty for none).
    static QString ShowToken(const QByteArray& payload);

signals:
    // token: the second start's activation token, empty when it had none.
    void showRequested(const QString& token);
    void closeRequested();
    // A connection from another uid (or whose uid could not be read) was
    // dropped; the owner logs it.
    void peerRefused(uint uid, qint64 pid);

private:
    void OnNewConnection();
    void Finish(QLocalSocket* socket);

    uid_t m_expectedUid;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
