#pragma once
// Linking a Google account (the "추가" button of the calendar settings page).
//
// The consent page opens in the system browser; the provider sends the
// browser back to a one-shot listener on 127.0.0.1 (RFC 8252), and the code
// is exchanged with its PKCE verifier (RFC 7636, S256). Meanwhile a small
// window waits with a Cancel button. Only GET "/" carrying the state value
// of this run is acted on; anything else gets 400 and the wait goes on.
// Where no browser starts, the window shows the page's address to open by
// hand and waits the same way.
#include <QByteArray>
#include <QDialog>
#include <QPointer>

class CGoogleCalendarSync;
class QLabel;
class QLineEdit;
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
    // The consent page's address, shown when no browser could be started
    // (null while a browser took it).
    QLineEdit* GetAddressBox() const { return m_address; }

private:
    void OnConnection();
    void OnRequest(QTcpSocket* socket, const QByteArray& head);
    void Answer(QTcpSocket* socket, int status, int pageText);
    void CloseListener();
    void ShowAddress(const QString& url);
    void RunExchange(const QString& code);

    CGoogleCalendarSync* m_sync;
    QLabel* m_label = nullptr;
    QLineEdit* m_address = nullptr;
    QTcpServer* m_listener = nullptr;
    QByteArray m_state;
    QByteArray m_verifier;
    QString m_redirectUri;
    bool m_linked = false;
    bool m_busy = false;
};
