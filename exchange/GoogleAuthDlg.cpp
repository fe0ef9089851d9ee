#include "exchange/GoogleAuthDlg.h"

#include "common/SecretStore.h"
#include "ui/WaitDlg.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <thread>

#include "common/LogWriter.h"
#include "common/SystemUtil.h"
#include "common/URLStringCrypt.h"
#include "exchange/GoogleCalendarSync.h"
#include "exchange/GoogleHttp.h"
#include "platform/StringTable.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

namespace {

constexpr int kNotConfigured = 19290;
constexpr int kWaiting = 19291;
constexpr int kPageLinked = 19292;
constexpr int kPageRefused = 19293;
constexpr int kNoBrowser = 10642;
// Request heads larger than this are refused.
constexpr qsizetype kMaxHead = 16384;

// Unpadded base64url text of that many random bytes: 48 bytes give 64 characters, and 32 give 43.
// A failed RAND_bytes gives an empty array, which DoModal's check turns into IDCANCEL.
QByteArray RandomUrlText(int bytes)
{
    QByteArray raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
        return QByteArray();
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Compares in constant time with CRYPTO_memcmp once the sizes match. An empty first argument never
// matches, so a request without a state value is refused whatever m_state holds.
bool SameSecret(const QByteArray& a, const QByteArray& b)
{
    return !a.isEmpty() && a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

CGoogleAuthDlg::CGoogleAuthDlg(QWidget* parent, CGoogleCalendarSync* sync)
    : QDialog(parent)
    , m_sync(sync ? sync : &CGoogleCalendarSync::GetInstance())
{
    setWindowTitle(QStringLiteral("Tolvaran Planner - Google calendar sync"));
    auto* layout = new QVBoxLayout(this);
    m_label = new QLabel(StringTableText(kWaiting), this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this]() {
        if (m_busy)
            return; // the exchange is running; it ends the dialog itself
        CloseListener();
        done(IDCANCEL);
    });
    resize(360, 120);
}

CGoogleAuthDlg::~CGoogleAuthDlg()
{
    CloseListener();
}

quint16 CGoogleAuthDlg::ListenerPort() const
{
    return m_listener && m_listener->isListening() ? m_listener->serverPort() : 0;
}

// The pointer is cleared at once, so OnConnection's loop, ListenerPort and later calls see no
// listener; deleteLater leaves the deletion itself to the event loop.
void CGoogleAuthDlg::CloseListener()
{
    if (m_listener) {
        m_listener->close();
        m_listener->deleteLater();
        m_listener = nullptr;
    }
}

int CGoogleAuthDlg::DoModal()
{
    // The secret is not sent from here: the code's exchange reads it.
    const CGoogleSettings settings = CGoogleSettings::LoadAddresses();
    if (!settings.IsConfigured()) {
        CUserPrompt::Current().ShowMessage(kNotConfigured, CUserPrompt::LayoutOk, parentWidget());
        return IDCANCEL;
    }
    m_verifier = RandomUrlText(48); // 64 characters
    m_state = RandomUrlText(32);
    // RFC 7636 asks for 43 to 128 characters. 48 random bytes always encode to exactly 64, so any
    // other size means RandomUrlText failed.
    if (m_verifier.size() != 64 || m_state.isEmpty())
        return IDCANCEL;
    m_listener = new QTcpServer(this);
    if (!m_listener->listen(QHostAddress::LocalHost, 0)) {
        CloseListener();
        return IDCANCEL;
    }
    connect(m_listener, &QTcpServer::newConnection, this, &CGoogleAuthDlg::OnConnection);
    m_redirectUri = QStringLiteral("http://127.0.0.1:%1/").arg(m_listener->serverPort());

    // The S256 challenge is the SHA-256 of the verifier's text in unpadded base64url; the verifier
    // itself goes only to the exchange.
    const QByteArray challenge = QCryptographicHash::hash(m_verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const std::pair<const char*, QString> fields[] = {
        {"scope", QStringLiteral("https://www.googleapis.com/auth/calendar")},
        {"response_type", QStringLiteral("code")},
        {"redirect_uri", m_redirectUri},
        {"client_id", settings.clientId},
        {"code_challenge", QString::fromLatin1(challenge)},
        {"code_challenge_method", QStringLiteral("S256")},
        {"state", QString::fromLatin1(m_state)},
    };
    // Each value is URL-encoded, and every pair after the first is joined with '&', while the
    // first follows the '?' directly.
    QString url = settings.oauthBase + QStringLiteral("/o/oauth2/auth?");
    for (const auto& [key, value] : fields) {
        if (!url.endsWith(u'?'))
            url += u'&';
        url += QLatin1String(key) + u'=' + URLEncode(value);
    }
    // When nothing opens the page, only an http or https address is shown for opening by hand; any
    // other scheme ends the run with IDCANCEL and the listener closed.
    if (!OpenUrlInBrowser(url)) {
        const QString scheme = QUrl(url).scheme().toLower();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) {
            CloseListener();
            return IDCANCEL;
        }
        // No browser starts here: the user opens the page by hand, and the
        // answer still comes back to the listener.
        theLog.Log("CGoogleAuthDlg::DoModal", __LINE__, 2, "No program opens the consent page; its address is shown");
        ShowAddress(url);
    }
    return exec();
}

void CGoogleAuthDlg::ShowAddress(const QString& url)
{
    m_label->setText(StringTableText(kNoBrowser));
    if (!m_address) {
        m_address = new QLineEdit(this);
        m_address->setObjectName(QStringLiteral("address"));
        m_address->setReadOnly(true);
        // Index 1 places the box between the label and the row of buttons; it is made once and
        // reused if this runs again.
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_address);
    }
    m_address->setText(url);
    // All of it selected, ready to copy, with its beginning in view.
    m_address->setSelection(int(url.size()), -int(url.size()));
    m_address->setFocus();
    resize(qMax(width(), 480), sizeHint().height());
}

void CGoogleAuthDlg::OnConnection()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket* socket = m_listener->nextPendingConnection();
        // Owned here, so closing the listener from inside its handler leaves
        // the socket alive until it is done.
        socket->setParent(this);
        // The buffer is shared by the handler's copies, so partial reads build up across readyRead
        // signals until the blank line that ends the head arrives.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) {
                // A head with no end within 16384 bytes is refused with 400 instead of being
                // buffered further.
                if (buffer->size() > kMaxHead)
                    Answer(socket, 400, kPageRefused);
                return;
            }
            const QByteArray head = buffer->left(end);
            buffer->clear();
            OnRequest(socket, head);
        });
    }
}

void CGoogleAuthDlg::Answer(QTcpSocket* socket, int status, int pageText)
{
    const QByteArray page = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tolvaran Planner</title>"
                            "</head><body><p>"
                            + StringTableText(pageText).toHtmlEscaped().toUtf8() + "</p></body></html>";
    // Only 200 and 400 are passed here, so every other status would read Bad Request;
    // Content-Length counts the UTF-8 bytes of the page.
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Bad Request")
                       + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
                       + QByteArray::number(page.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n"
                       + page;
    socket->write(reply);
    // disconnectFromHost lets the written reply flush before closing, and the disconnected signal
    // then deletes the socket.
    socket->disconnectFromHost();
}

void CGoogleAuthDlg::OnRequest(QTcpSocket* socket, const QByteArray& head)
{
    // A request line such as "GET /?state=...&code=... HTTP/1.1" must split into exactly three
    // parts. Once the exchange has started, every request is refused.
    const QByteArray line = head.left(head.indexOf('\r'));
    const QList<QByteArray> parts = line.split(' ');
    if (m_busy || parts.size() != 3 || parts[0] != "GET") {
        Answer(socket, 400, kPageRefused);
        return;
    }
    const QUrl target(QString::fromLatin1(parts[1]), QUrl::StrictMode);
    const QUrlQuery query(target);
    const QByteArray state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded).toUtf8();
    // A wrong path or state gets 400 while the listener keeps waiting.
    if (!target.isValid() || target.path() != u"/" || !SameSecret(state, m_state)) {
        Answer(socket, 400, kPageRefused);
        return;
    }
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (!code.isEmpty()) {
        // The answer goes out before the listener closes, so the browser gets its page. m_busy is
        // set at once, so Cancel and later requests are turned away before the deferred exchange
        // begins.
        Answer(socket, 200, kPageLinked);
        CloseListener();
        // Not inside the socket's own signal: the exchange waits in a local
        // event loop, where the socket may go away.
        m_busy = true;
        QTimer::singleShot(0, this, [this, code]() {
            RunExchange(code);
            done(IDOK);
        });
        return;
    }
    // A provider error ends the wait with IDOK without any exchange.
    if (query.hasQueryItem(QStringLiteral("error"))) {
        Answer(socket, 200, kPageRefused);
        CloseListener();
        theLog.Log("CGoogleAuthDlg::OnRequest", __LINE__, 2, "Consent refused or failed");
        done(IDOK);
        return;
    }
    Answer(socket, 400, kPageRefused);
}

void CGoogleAuthDlg::RunExchange(const QString& code)
{
    // The exchange talks to the provider and writes the data file: off the
    // UI thread, while this window keeps answering.
    // Its keyring calls (the client secret, the new tokens) wait behind the
    // notice that says so, whose Cancel gives them up: nothing is stored
    // then, and the account is not linked.
    m_busy = true;
    // The members are copied before the wait so the work reads these locals; linked is read only
    // after RunWhile returns.
    bool linked = false;
    // Set by the second lambda, the wait box's Cancel, and read through the CGiveUpScope that the
    // work opens. The third lambda picks kWaitMessage while CSecretStore calls are under way, and
    // 0 otherwise.
    std::atomic<bool> giveUp{false};
    CGoogleCalendarSync* sync = m_sync;
    const QString redirect = m_redirectUri;
    const QString verifier = QString::fromLatin1(m_verifier);
    CWaitDlg::RunWhile(
        [&] {
            const CSecretStore::CGiveUpScope scope(&giveUp);
            linked = sync->ExchangeAuthCode(code, redirect, verifier);
        },
        [&giveUp] { giveUp.store(true); },
        [] { return CSecretStore::CallsUnderWay() > 0 ? CSecretStore::kWaitMessage : 0; }, this);
    m_linked = linked;
    m_busy = false;
    theLog.Log("CGoogleAuthDlg::RunExchange", __LINE__, 1, linked ? "Google account linked" : "Google account not linked");
}
