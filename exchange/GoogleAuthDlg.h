#pragma once
// Linking a Google account (the "추가" button of the calendar settings page).
//
// The consent page opens in the system browser; the provider sends the
// browser back to a one-shot listener on 127.0.0.1 (RFC 8252), and the code
// is exchanged with its PKCE verifier (RFC 7636, S256). Meanwhile a small
// window waits with a Cancel button. Only GET "/" carrying the state value
// of this run is acted on; anything else gets 400 and the wait goes on.
#include <QByteArray>
#include <QDialog>
#include <QPointer>

class CGoogleCalendarSync;
class QLabel;
class QTcpServer;
class QTcpSocket;

class CGoogleAuthDlg : public QDialog
{
public:
    // sync: the synchronisation that takes the code (null: the program's).
    explicit CGoogleAuthDlg(QWidget* parent = nullptr, CGoogleCalendarSync* sync = nullptr);
    ~CGoogleAuthDlg() override;

    // IDOK once the browser came back with a code (exchanged, whatever its
    // outcome) or with an error; IDCANCEL when cancelled or not configured.
    int DoModal();

    // The listener's port while it listens (0 otherwise).
    quint16 ListenerPort() const;
    // Whether the last exchange linked the account.
    bool Linked() const { return m_linked; }

private:
    void OnConnection();
    void OnRequest(QTcpSocket* socket, const QByteArray& head);
    void Answer(QTcpSocket* socket, int status, int pageText);
    void CloseListener();
    void RunExchange(const QString& code);

    CGoogleCalendarSync* m_sync;
    QLabel* m_label = nullptr;
    QTcpServer* m_listener = nullptr;
    QByteArray m_state;
    QByteArray m_verifier;
    QString m_redirectUri;
    bool m_linked = false;
    bool m_busy = false;
};
