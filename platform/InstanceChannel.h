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
// disconnects or kRequestTimeoutMs after the connection was accepted. The
// planner answers each connection it accepts with one byte: kAnswerTaken
// (the request will be carried out) or, once it closes, kAnswerClosing (it
// will not). A client may leave the answer unread.
// Uses Qt Core and Qt Network only, so the updater can share it.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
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
    static constexpr char kAnswerTaken = 'T';
    static constexpr char kAnswerClosing = 'C';
    // How long a start gives the planner holding the lock to answer before
    // it counts as not answering (or its channel as out of reach: a planner
    // that has just taken the lock listens a moment later). Short: the
    // start's notice must come within moments of the start, and a planner
    // that answers later still takes the request then.
    static constexpr int kAnswerWaitMs = 500;

    enum Request { RequestNone = 0, RequestShow, RequestClose };

    // What a start learns of the planner that holds the lock.
    enum class Peer {
        Unknown,     // nothing yet
        Taken,       // it answered and takes the request
        Closing,     // it answered that it is closing, or its marker says so
        Silent,      // its channel took the connection, but it does not answer
        Unreachable, // its channel cannot be reached (no socket, refused, or
                     // something else answers in its place)
        Ended,       // it has ended: this channel now holds the lock
    };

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
    // From now on every request is answered kAnswerClosing and not carried
    // out; the lock stays held until the process ends. A planner that closes
    // does so: a later start learns that it is to wait for the lock. It is
    // also marked on disk beside the lock ("planner.closing", this process's
    // id), so a start learns it of a planner that cannot answer (stopped in
    // its close); the next planner to take the lock removes the marker.
    void AnswerClosing();
    // Whether the planner that holds the lock in folder has marked itself
    // closing.
    static bool IsMarkedClosing(const QString& folder = DefaultFolder());
    QString SocketPath() const;

    // Sends one request to the running planner, retrying the connection for
    // up to retryMs. True when the payload was written.
    static bool SendRequest(const QByteArray& payload, const QString& folder = DefaultFolder(),
                            int retryMs = kConnectRetryMs);
    // A start's hand-over: sends payload to the planner holding the lock in
    // folder and waits for its answer. Taken once it takes the request (an
    // older planner, which does not answer, takes it by reading it and
    // closing the connection: known as such once its channel has done so
    // twice in a row with its lock held throughout, since a planner that
    // ends drops waiting connections too); Ended once the lock is free and
    // this channel has taken it. Meanwhile what is learnt (Closing, Silent, Unreachable,
    // the last of them after kAnswerWaitMs) is told, on this thread, as it
    // changes; the request stays with a planner that does not answer, which
    // may still take it. Returns what was learnt last once stop is set.
    Peer HandOver(const QByteArray& payload, const std::atomic<bool>& stop, const std::function<void(Peer)>& told,
                  const QString& folder = DefaultFolder());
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
    bool m_closing = false;
};
