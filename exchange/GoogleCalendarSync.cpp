#include "exchange/GoogleCalendarSync.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <system_error>

#include "common/LogWriter.h"
#include "common/SecretStore.h"
#include "common/URLStringCrypt.h"
#include "common/HttpsRequest.h"
#include "data/DataType.h"
#include "data/GoogleSchedule.h"
#include "data/Mask.h"
#include "data/QDDatabase.h"
#include "data/QDRecordset.h"
#include "data/QDTransaction.h"
#include "data/QueryCondition.h"
#include "data/RecordPtrList.h"
#include "data/TrellaneDoc.h"
#include "exchange/GoogleDateTime.h"
#include "exchange/GoogleEventMapping.h"
#include "exchange/GoogleJson.h"
#include "platform/ResponsiveWork.h"
#include "platform/Ids.h"
#include "platform/MessageTarget.h"
#include "platform/UserPrompt.h"

namespace {

// The Mask table's DataType column for exceptions of Google series.
constexpr int kGoogleMaskKind = 3;

// Write replies that a fresh token would not change: success, and the
// answers that tell where the event stands (gone, or there already).
bool IsSettledWrite(const CGoogleReply& r)
{
    return r.Ok() || r.status == 404 || r.status == 409 || r.status == 410;
}

bool IsEventReply(const CGoogleReply& r)
{
    QJsonObject o;
    return r.Ok() && JsonParseObject(r.body, o) && JsonGetValue(o, QStringLiteral("kind")) == u"calendar#event";
}

// Statuses after which an events read keeps its sync token for the next
// pass: the sign-in, the rate or the provider failed, not the token.
bool KeepsSyncToken(long status)
{
    return status == 0 || status == 401 || status == 403 || status == 429 || status >= 500;
}

bool ReadEventList(const CGoogleReply& r, QJsonObject& page)
{
    page = QJsonObject();
    return r.Ok() && JsonParseObject(r.body, page) && JsonGetValue(page, QStringLiteral("kind")) == u"calendar#events";
}

// The account without its tokens, as it may be stored.
CGoogleInfo WithoutTokens(CGoogleInfo account)
{
    account.Option1.clear();
    account.Option2.clear();
    return account;
}

bool ValidId(const QString& id)
{
    return !id.isEmpty() && id.size() <= CGoogleCalendarSync::kMaxIdLength;
}

QString FormHeaders(const CGoogleSettings& settings)
{
    return QStringLiteral("Host: ") + settings.OAuthAuthority()
           + QStringLiteral("\r\nContent-Type: application/x-www-form-urlencoded\r\n");
}

QByteArray FormField(const char* name, const QString& value)
{
    return QByteArray(name) + '=' + HttpsFormEscape(value);
}

} // namespace

CGoogleCalendarSync& CGoogleCalendarSync::GetInstance()
{
    static CGoogleCalendarSync instance(theDoc);
    return instance;
}

CGoogleCalendarSync::CGoogleCalendarSync(CTrellaneDoc* doc, const CGoogleTransport& transport)
    : m_doc(doc)
    , m_transport(transport)
{
    m_transport.stop = &m_stop;
}

CGoogleCalendarSync::~CGoogleCalendarSync()
{
    RequestStop();
}

QString CGoogleCalendarSync::AccessTokenName(const QString& accountKey)
{
    return QStringLiteral("google/") + accountKey + QStringLiteral("/access");
}

QString CGoogleCalendarSync::RefreshTokenName(const QString& accountKey)
{
    return QStringLiteral("google/") + accountKey + QStringLiteral("/refresh");
}

std::vector<CQDCalender> CGoogleCalendarSync::Calendars() const
{
    std::lock_guard lock(m_calendarMutex);
    return m_calendars;
}

// ---- start, timer, stop ---------------------------------------------------------

void CGoogleCalendarSync::Start(QObject* frame)
{
    m_frame = frame;
    m_fullPass.store(true);
    if (!m_doc)
        return;
    StartTokenMove();
    // The tokens and the client secret are read by the pass, which needs
    // them, on its worker.
    LoadCalendars(nullptr, false);
    PublishCalendars();
    m_settings = CGoogleSettings::LoadAddresses();
    if (!m_settings.IsConfigured()) {
        theLog.Log("CGoogleCalendarSync::Start", __LINE__, 1, "Google sync is not configured");
        return;
    }
    if (!Calendars().empty())
        ArmTimer(kFirstPassDelayMs);
}

void CGoogleCalendarSync::ArmTimer(unsigned ms)
{
    QObject* frame = m_frame.data();
    if (!frame || m_stop.load())
        return;
    auto arm = [frame, ms]() {
        if (auto* target = dynamic_cast<CMessageTarget*>(frame))
            target->SetTimer(TIMER_GOOGLE_SYNC, ms);
    };
    if (QThread::currentThread() == frame->thread())
        arm();
    else
        QMetaObject::invokeMethod(frame, arm, Qt::QueuedConnection);
}

void CGoogleCalendarSync::OnTimer()
{
    if (m_stop.load() || m_running.load())
        return;
    if (auto* target = dynamic_cast<CMessageTarget*>(m_frame.data()))
        target->KillTimer(TIMER_GOOGLE_SYNC);
    if (m_worker.joinable())
        m_worker.join();
    m_running.store(true);
    const int counted = CountedWorker();
    try {
        m_worker = std::thread([this, counted]() {
            SyncOnce();
            m_running.store(false);
            ArmTimer(kPassIntervalMs);
            WorkOnWorkerEnded(counted);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the pass is tried again at the next tick.
        m_running.store(false);
        WorkOnWorkerEnded(counted);
        ArmTimer(kPassIntervalMs);
    }
}

int CGoogleCalendarSync::CountedWorker()
{
    // Counted among the work on workers: at the end of the session (the
    // display gone) it is told to stop, as the frame's stop tells it, and
    // waited for before the process lets its claim go.
    return WorkOnWorkerBegins([this] {
        m_stop.store(true);
        CSecretStore::EndKeyringCalls();
    });
}

void CGoogleCalendarSync::RequestStop()
{
    m_stop.store(true);
    // The planner closes: a keyring call of a worker's, waiting on a
    // prompt the user may not see, is given up rather than joined.
    CSecretStore::EndKeyringCalls();
    for (std::thread* thread : {&m_worker, &m_mover}) {
        if (thread->joinable() && thread->get_id() != std::this_thread::get_id())
            thread->join();
    }
}

// ---- the pass ---------------------------------------------------------------------

bool CGoogleCalendarSync::OpenDatabase()
{
    if (!m_doc)
        return false;
    if (!m_db)
        m_db = std::make_unique<CQDDatabase>();
    if (m_db->IsOpen())
        return true;
    return m_doc->OpenHeldConnection(*m_db, m_doc->GetPaths().dataFilePath) != 0;
}

void CGoogleCalendarSync::CloseDatabase()
{
    m_db.reset();
}

bool CGoogleCalendarSync::SyncOnce()
{
    std::lock_guard pass(m_passMutex);
    if (m_stop.load())
        return false;
    m_settings = CGoogleSettings::Load();
    if (!m_settings.IsConfigured()) {
        if (!m_notConfiguredLogged)
            theLog.Log("CGoogleCalendarSync::SyncOnce", __LINE__, 1, "Google sync is not configured");
        m_notConfiguredLogged = true;
        return false;
    }
    if (!OpenDatabase()) {
        theLog.Log("CGoogleCalendarSync::SyncOnce", __LINE__, 2, "Data file could not be opened");
        CloseDatabase();
        return false;
    }
    const bool ok = RunPass();
    m_fullPass.store(false);
    CloseDatabase();
    return ok;
}

bool CGoogleCalendarSync::RunPass()
{
    m_readFailed = false;
    m_revokedThisPass.clear();
    if (!LoadCalendars(m_db.get(), true))
        return false;
    if (m_fullPass.load()) {
        CRecordPtrList accounts;
        if (m_doc->GetData(DT_GOOGLEINFO, accounts, m_db.get(), CQueryCondition()) != 0)
            return false;
        for (CBaseData* record : accounts) {
            if (m_stop.load())
                return false;
            CGoogleInfo account = *static_cast<CGoogleInfo*>(record);
            if (account.kind != u"calendar#calendarList")
                continue;
            if (!LoadTokens(account))
                return false;
            if (!RefreshAccessToken(account))
                continue;
            PullCalendarList(account);
        }
    } else {
        PullEvents();
    }
    if (m_stop.load())
        return false;
    const bool pushed = PushLocalChanges();
    return pushed && !m_readFailed;
}

bool CGoogleCalendarSync::LoadTokens(CGoogleInfo& account)
{
    // A token still in the account's row is one whose move into the
    // secret store has not happened yet: it serves where the store has
    // none, or cannot be read.
    const auto load = [](const QString& name, QString& token) {
        QString stored;
        const CSecretStore::Result result = CSecretStore::Get(name, stored);
        if (result == CSecretStore::Found)
            token = stored;
        else if (result == CSecretStore::Failed && token.isEmpty())
            return false;
        return true;
    };
    const QString key = account.GetGUIDKey();
    const bool access = load(AccessTokenName(key), account.Option1);
    const bool refresh = load(RefreshTokenName(key), account.Option2);
    if (!access || !refresh) {
        theLog.Log("CGoogleCalendarSync::LoadTokens", __LINE__, 2, "Secret store unreachable, pass skipped");
        return false;
    }
    return true;
}

bool CGoogleCalendarSync::LoadCalendars(CQDDatabase* db, bool withTokens)
{
    CRecordPtrList list;
    if (m_doc->GetData(DT_QDCALENDER, list, db, CQueryCondition()) != 0)
        return false;
    std::vector<CQDCalender> calendars;
    std::map<QString, CGoogleInfo> accounts;
    for (CBaseData* record : list) {
        CQDCalender calendar = *static_cast<CQDCalender*>(record);
        const QString key = calendar.account.GetGUIDKey();
        auto found = accounts.find(key);
        if (found == accounts.end()) {
            CGoogleInfo account = calendar.account;
            if (withTokens && !LoadTokens(account))
                return false;
            found = accounts.emplace(key, account).first;
        }
        calendar.account = found->second;
        calendars.push_back(calendar);
    }
    std::lock_guard lock(m_calendarMutex);
    m_calendars = std::move(calendars);
    return true;
}

void CGoogleCalendarSync::PublishCalendars()
{
    const std::vector<CQDCalender> calendars = Calendars();
    std::lock_guard lock(m_doc->SharedMutex());
    CRecordPtrList& list = m_doc->GetCalendarList();
    list.RemoveAll(TRUE);
    for (const CQDCalender& calendar : calendars) {
        auto* copy = new CQDCalender(calendar);
        copy->account = WithoutTokens(copy->account);
        list.AddTail(copy);
    }
}

void CGoogleCalendarSync::StartTokenMove()
{
    // One move at a time; a start while one runs leaves the rows to it.
    if (m_moving.load())
        return;
    if (m_mover.joinable())
        m_mover.join();
    // Most files hold no tokens: then no worker is needed.
    CRecordPtrList accounts;
    if (m_stop.load() || m_doc->GetData(DT_GOOGLEINFO, accounts, nullptr, CQueryCondition()) != 0)
        return;
    bool any = false;
    for (CBaseData* record : accounts) {
        const auto* account = static_cast<CGoogleInfo*>(record);
        any = any || !account->Option1.isEmpty() || !account->Option2.isEmpty();
    }
    if (!any)
        return;
    // The keyring may wait (a prompt, a keyring that never answers): on a
    // worker, ahead of every pass, which waits for its outcome.
    m_moving.store(true);
    const int counted = CountedWorker();
    try {
        m_mover = std::thread([this, counted]() {
            {
                std::lock_guard pass(m_passMutex);
                if (!m_stop.load() && OpenDatabase())
                    MoveStoredTokens();
                CloseDatabase();
            }
            m_moving.store(false);
            WorkOnWorkerEnded(counted);
        });
    } catch (const std::system_error&) {
        m_moving.store(false);
        WorkOnWorkerEnded(counted);
    }
}

void CGoogleCalendarSync::MoveStoredTokens()
{
    // The rows as they are now, on the worker's own connection.
    CRecordPtrList accounts;
    if (m_doc->GetData(DT_GOOGLEINFO, accounts, m_db.get(), CQueryCondition()) != 0)
        return;
    for (CBaseData* record : accounts) {
        auto* account = static_cast<CGoogleInfo*>(record);
        if (account->Option1.isEmpty() && account->Option2.isEmpty())
            continue;
        const QString key = account->GetGUIDKey();
        const bool moved = (account->Option1.isEmpty() || CSecretStore::Set(AccessTokenName(key), account->Option1))
                           && (account->Option2.isEmpty()
                               || CSecretStore::Set(RefreshTokenName(key), account->Option2));
        // Not stored: the row keeps them, and the passes use them from there.
        if (!moved) {
            theLog.Log("CGoogleCalendarSync::MoveStoredTokens", __LINE__, 2,
                       "Tokens of an account could not be moved to the secret store");
            continue;
        }
        // The planner closes: the data file is left as it is (the tokens
        // are in both places, and the next start moves them again).
        if (m_stop.load())
            return;
        CGoogleInfo stripped = WithoutTokens(*account);
        // The old row's bytes must not linger in the file's free pages.
        m_db->QueryExecute(QStringLiteral("PRAGMA secure_delete = ON"));
        const int written = m_doc->UpdateData(&stripped, m_db.get());
        m_db->QueryExecute(QStringLiteral("PRAGMA secure_delete = OFF"));
        if (written != 0)
            theLog.Log("CGoogleCalendarSync::MoveStoredTokens", __LINE__, 2, "Account row could not be rewritten");
    }
}

bool CGoogleCalendarSync::StoreAccount(CGoogleInfo account)
{
    CGoogleInfo stripped = WithoutTokens(account);
    // Tokens the row still holds were not moved to the secret store: they
    // stay until a move has stored them.
    const CQDRecordsetPtr rs = m_db->Select(
        QStringLiteral("Select Option1, Option2 From GoogleInfo Where GUIDKey = ?"), {account.GetGUIDKey()});
    if (!rs)
        return false;
    if (!rs->IsEOF()) {
        stripped.Option1 = rs->GetString("Option1");
        stripped.Option2 = rs->GetString("Option2");
    }
    return m_doc->UpdateData(&stripped, m_db.get()) == 0;
}

bool CGoogleCalendarSync::StoreCalendar(CQDCalender calendar)
{
    calendar.account = WithoutTokens(calendar.account);
    return m_doc->UpdateData(&calendar, m_db.get()) == 0;
}

// ---- tokens -------------------------------------------------------------------------

bool CGoogleCalendarSync::RefreshAccessToken(CGoogleInfo& account)
{
    if (account.Option2.isEmpty())
        return false;
    QByteArray body = FormField("client_id", m_settings.clientId);
    if (!m_settings.clientSecret.isEmpty())
        body += '&' + FormField("client_secret", m_settings.clientSecret);
    body += '&' + FormField("refresh_token", account.Option2) + "&grant_type=refresh_token";
    // Asked once a pass: a refused sign-in stays refused until a new link.
    if (IsRevoked(account))
        return false;
    const CGoogleReply reply = SendHttpRequest(m_transport, m_settings.oauthBase + QStringLiteral("/o/oauth2/token"),
                                               VerbPost, FormHeaders(m_settings), body);
    QJsonObject o;
    const bool parsed = JsonParseObject(reply.body, o);
    if (reply.status == 400 && parsed && JsonGetValue(o, QStringLiteral("error")) == u"invalid_grant") {
        NoteRevoked(account);
        return false;
    }
    if (!reply.Ok() || !parsed)
        return false;
    const QString access = JsonGetValue(o, QStringLiteral("access_token"));
    if (access.isEmpty())
        return false;
    m_revokedTold.erase(account.GetGUIDKey());
    account.Option1 = access;
    if (!CSecretStore::Set(AccessTokenName(account.GetGUIDKey()), access))
        theLog.Log("CGoogleCalendarSync::RefreshAccessToken", __LINE__, 2, "Access token could not be stored");
    std::lock_guard lock(m_calendarMutex);
    for (CQDCalender& calendar : m_calendars)
        if (calendar.account.GetGUIDKey() == account.GetGUIDKey())
            calendar.account.Option1 = access;
    return true;
}

bool CGoogleCalendarSync::IsRevoked(const CGoogleInfo& account) const
{
    return m_revokedThisPass.count(account.GetGUIDKey()) != 0;
}

void CGoogleCalendarSync::NoteRevoked(const CGoogleInfo& account)
{
    const QString key = account.GetGUIDKey();
    m_revokedThisPass.insert(key);
    if (!m_revokedTold.insert(key).second)
        return;
    theLog.LogW("CGoogleCalendarSync::RefreshAccessToken", __LINE__, 2,
                QStringLiteral("Sign-in of account [") + key
                    + QStringLiteral("] was refused (invalid_grant); changes wait until it is linked again"));
    // Told on the UI thread, which owns every window.
    QObject* owner = m_frame ? m_frame.data() : QCoreApplication::instance();
    if (!owner)
        return;
    QMetaObject::invokeMethod(
        owner, []() { CUserPrompt::Current().ShowMessage(kSignInRevokedMessage, CUserPrompt::LayoutOk); },
        Qt::QueuedConnection);
}

bool CGoogleCalendarSync::ExchangeAuthCode(const QString& code, const QString& redirectUri,
                                           const QString& codeVerifier)
{
    bool linked = false;
    {
        std::lock_guard pass(m_passMutex);
        m_settings = CGoogleSettings::Load();
        if (!m_doc || !m_settings.IsConfigured() || m_stop.load())
            return false;
        QByteArray body = FormField("code", code) + '&' + FormField("client_id", m_settings.clientId);
        if (!m_settings.clientSecret.isEmpty())
            body += '&' + FormField("client_secret", m_settings.clientSecret);
        body += '&' + FormField("redirect_uri", redirectUri) + "&grant_type=authorization_code&"
                + FormField("code_verifier", codeVerifier);
        const CGoogleReply reply = SendHttpRequest(
            m_transport, m_settings.oauthBase + QStringLiteral("/o/oauth2/token"), VerbPost, FormHeaders(m_settings),
            body);
        QJsonObject o;
        if (!reply.Ok() || !JsonParseObject(reply.body, o))
            return false;
        CGoogleInfo account;
        account.Option1 = JsonGetValue(o, QStringLiteral("access_token"));
        account.Option2 = JsonGetValue(o, QStringLiteral("refresh_token"));
        if (account.Option1.isEmpty())
            return false;
        QString key;
        CTrellaneDoc::CreateGUIDKey(key);
        account.SetGUIDKey(key);
        // Tokens the keyring did not take serve this run (the user told);
        // the next start asks for the link again.
        const auto kept = [](const QString& name, const QString& token) {
            return CSecretStore::Set(name, token) || CSecretStore::HeldForThisRun(name);
        };
        if (!kept(AccessTokenName(key), account.Option1)
            || (!account.Option2.isEmpty() && !kept(RefreshTokenName(key), account.Option2))) {
            theLog.Log("CGoogleCalendarSync::ExchangeAuthCode", __LINE__, 2, "Tokens could not be stored");
            return false;
        }
        if (!OpenDatabase()) {
            CloseDatabase();
            return false;
        }
        linked = PullCalendarList(account);
        CloseDatabase();
    }
    if (!linked)
        return false;
    // As at start-up: both calendar lists again, and the first pass soon.
    auto again = [this]() {
        m_fullPass.store(true);
        LoadCalendars(nullptr, false);
        PublishCalendars();
        if (!m_running.load() && !Calendars().empty())
            ArmTimer(kFirstPassDelayMs);
    };
    // On the UI thread, which owns the document's connection and lists.
    QObject* owner = m_frame ? m_frame.data() : QCoreApplication::instance();
    if (owner && QThread::currentThread() != owner->thread())
        QMetaObject::invokeMethod(owner, again, Qt::BlockingQueuedConnection);
    else
        again();
    return true;
}

// ---- requests ----------------------------------------------------------------------

CGoogleReply CGoogleCalendarSync::Authorised(int verb, const QString& url, const QByteArray& body,
                                             CGoogleInfo& account, bool json,
                                             const std::function<bool(const CGoogleReply&)>& acceptable)
{
    // A refused sign-in makes every request of the account pointless this
    // pass: it is not sent (no reply), so nothing is taken as done.
    if (IsRevoked(account))
        return CGoogleReply();
    auto send = [&]() {
        QString headers;
        if (json)
            headers += QStringLiteral("Content-Type:  application/json\r\n");
        headers += QStringLiteral("Authorization: Bearer ") + account.Option1 + QStringLiteral("\r\n");
        return SendHttpRequest(m_transport, url, verb, headers, body);
    };
    CGoogleReply reply = send();
    // A reply that is neither what was asked for nor "no reply" gets one
    // token refresh and one more try.
    // 410 Gone is an answer about the request, which a token cannot change.
    if (reply.status != 0 && reply.status != 410 && !acceptable(reply) && !m_stop.load()
        && RefreshAccessToken(account))
        reply = send();
    return reply;
}

QString CGoogleCalendarSync::EventsUrl(const QString& calendarId) const
{
    return m_settings.apiBase + QStringLiteral("/calendar/v3/calendars/") + URLEncode(calendarId)
           + QStringLiteral("/events/");
}

bool CGoogleCalendarSync::PullCalendarList(CGoogleInfo& account)
{
    if (!OpenDatabase())
        return false;
    QString url = m_settings.apiBase + QStringLiteral("/calendar/v3/users/me/calendarList");
    if (!account.Option3.isEmpty())
        url += QStringLiteral("?syncToken=") + URLEncode(account.Option3);
    const CGoogleReply reply = SendHttpRequest(
        m_transport, url, VerbGet, QStringLiteral("Authorization: Bearer ") + account.Option1 + QStringLiteral("\r\n"),
        QByteArray());
    QJsonObject list;
    if (!reply.Ok() || !JsonParseObject(reply.body, list)
        || JsonGetValue(list, QStringLiteral("kind")) != u"calendar#calendarList")
        return false;
    account.kind = QStringLiteral("calendar#calendarList");
    account.Option3 = JsonGetValue(list, QStringLiteral("nextSyncToken"));

    const std::vector<CQDCalender> known = Calendars();
    {
        CQDTransaction tx(*m_db);
        if (!tx.IsActive() || !StoreAccount(account))
            return false;
        for (const QJsonValue& value : JsonGetArrayItems(list, QStringLiteral("items"))) {
            if (m_stop.load())
                return false;
            const QJsonObject item = value.toObject();
            if (JsonGetValue(item, QStringLiteral("kind")) != u"calendar#calendarListEntry"
                || !ValidId(JsonGetValue(item, QStringLiteral("id"))))
                continue;
            CQDCalender calendar;
            FromCalendarListEntry(calendar, item, account);
            // A calendar already known keeps its events sync token, so its
            // deletions still reach us.
            for (const CQDCalender& k : known)
                if (k.GetGUIDKey() == calendar.GetGUIDKey())
                    calendar.nextSyncToken = k.nextSyncToken;
            if (!StoreCalendar(calendar))
                return false;
        }
        if (!tx.Commit())
            return false;
    }
    if (!LoadCalendars(m_db.get(), true))
        return false;
    PullEvents();
    return true;
}

bool CGoogleCalendarSync::PullEvents(const QString& calendarId)
{
    if (!OpenDatabase())
        return false;
    bool ok = true;
    for (const CQDCalender& listed : Calendars()) {
        if (m_stop.load())
            return false;
        if (!calendarId.isEmpty() && listed.GetGUIDKey() != calendarId)
            continue;
        CQDCalender calendar = listed;
        QString pageToken;
        bool complete = false;
        // A listing without a sync token is the whole calendar: what it
        // leaves out was deleted at the provider.
        bool fullRead = calendar.nextSyncToken.isEmpty();
        bool restarted = false;
        bool dropped = false;
        std::set<QString> listedIds;
        for (;;) {
            // A refresh for another calendar of the account renewed the token.
            {
                std::lock_guard lock(m_calendarMutex);
                for (const CQDCalender& c : m_calendars)
                    if (c.GetGUIDKey() == calendar.GetGUIDKey())
                        calendar.account.Option1 = c.account.Option1;
            }
            QString url = EventsUrl(calendar.GetGUIDKey());
            if (!calendar.nextSyncToken.isEmpty())
                url += QStringLiteral("?syncToken=") + URLEncode(calendar.nextSyncToken);
            else if (!pageToken.isEmpty())
                url += QStringLiteral("?pageToken=") + URLEncode(pageToken);
            // A page is parsed once: the test that decides on a token
            // refresh keeps what it read, with the body it read it from, and
            // only a reply it did not see (the one after a refresh) is read
            // here.
            QJsonObject page;
            QByteArray pageBody;
            const CGoogleReply reply =
                Authorised(VerbGet, url, QByteArray(), calendar.account, false, [&](const CGoogleReply& r) {
                    const bool listed = ReadEventList(r, page);
                    pageBody = listed ? r.body : QByteArray();
                    return listed;
                });
            const bool listed =
                (!pageBody.isEmpty() && pageBody.isSharedWith(reply.body)) || ReadEventList(reply, page);
            if (!listed) {
                if (m_stop.load())
                    return false;
                // 410: the provider no longer knows the sync token and wants
                // the calendar read whole, now.
                if (reply.status == 410 && !restarted) {
                    restarted = true;
                    dropped = true;
                    fullRead = true;
                    listedIds.clear();
                    pageToken.clear();
                    calendar.nextSyncToken.clear();
                    StoreCalendar(calendar);
                    continue;
                }
                // A token the provider refused gets a full read next time; a
                // failure of the sign-in or of the provider keeps it.
                if (!KeepsSyncToken(reply.status)) {
                    dropped = true;
                    calendar.nextSyncToken.clear();
                    StoreCalendar(calendar);
                }
                ok = false;
                break;
            }
            pageToken = JsonGetValue(page, QStringLiteral("nextPageToken"));
            calendar.nextSyncToken = JsonGetValue(page, QStringLiteral("nextSyncToken"));
            if (fullRead)
                for (const QJsonValue& value : JsonGetArrayItems(page, QStringLiteral("items")))
                    listedIds.insert(JsonGetValue(value.toObject(), QStringLiteral("id")));
            if (!StorePage(page, calendar)) {
                ok = false;
                break;
            }
            if (pageToken.isEmpty()) {
                complete = true;
                break;
            }
            if (m_stop.load())
                return false;
        }
        if (complete && fullRead && !Reconcile(calendar.GetGUIDKey(), listedIds))
            ok = false;
        if (complete && !StoreCalendar(calendar))
            ok = false;
        // The pass's copy follows what is stored: the new token, or none
        // after the provider dropped it.
        if (complete || dropped) {
            std::lock_guard lock(m_calendarMutex);
            for (CQDCalender& c : m_calendars)
                if (c.GetGUIDKey() == calendar.GetGUIDKey())
                    c.nextSyncToken = complete ? calendar.nextSyncToken : QString();
        }
    }
    if (!ok)
        m_readFailed = true;
    return ok;
}

bool CGoogleCalendarSync::Reconcile(const QString& calendarId, const std::set<QString>& listed)
{
    const CQDRecordsetPtr rs = m_db->Select(
        QStringLiteral("Select GUIDKey, sync From GoogleSchedule Where id = ?"), {calendarId});
    if (!rs)
        return false;
    QStringList gone;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        const QString key = rs->GetString("GUIDKey");
        // A row still to be sent stays and is sent.
        if (listed.count(key) || rs->GetInt("sync") == 1)
            continue;
        gone << key;
    }
    if (gone.isEmpty())
        return true;
    CQDTransaction tx(*m_db);
    if (!tx.IsActive())
        return false;
    for (const QString& key : gone) {
        // As a cancellation would: the row goes, and with a series the
        // exceptions of its occurrences.
        CGoogleSchedule event;
        event.SetGUIDKey(key);
        event.id = calendarId;
        event.IsDelete = 1;
        if (m_doc->DeleteData(&event, m_db.get()) != 0
            || !m_db->QueryExecute(QStringLiteral("Delete From Mask Where DataType = ? And RepeatFK = ?"),
                                   {kGoogleMaskKind, key}))
            return false;
    }
    if (!tx.Commit())
        return false;
    theLog.Log("CGoogleCalendarSync::Reconcile", __LINE__, 1, "Full read: [%d] rows deleted at the provider removed",
               int(gone.size()));
    return true;
}

bool CGoogleCalendarSync::IsEchoOfPendingRow(const CGoogleSchedule& event)
{
    // The provider reports our own last write back to us with the etag it
    // answered then; a local edit made since is newer and still to be sent.
    // (Event ids of rows made here are ours, so the provider has them only
    // from us.)
    const CQDRecordsetPtr rs = m_db->Select(
        QStringLiteral("Select sync, etag From GoogleSchedule Where GUIDKey = ?"), {event.GetGUIDKey()});
    if (!rs || rs->IsEOF() || rs->GetValueAt(0).ToString() != u"1")
        return false;
    // A row never confirmed (no etag) that the provider knows was sent by us
    // and its reply lost: the push settles it.
    const QString stored = rs->GetValueAt(1).ToString();
    return stored.isEmpty() || stored == event.etag;
}

bool CGoogleCalendarSync::StorePage(const QJsonObject& page, const CQDCalender& calendar)
{
    CQDTransaction tx(*m_db);
    if (!tx.IsActive())
        return false;
    for (const QJsonValue& value : JsonGetArrayItems(page, QStringLiteral("items"))) {
        if (m_stop.load())
            return false; // the page rolls back
        const QJsonObject item = value.toObject();
        const QString id = JsonGetValue(item, QStringLiteral("id"));
        if (!ValidId(id))
            continue;
        CGoogleSchedule event;
        event.id = calendar.GetGUIDKey();
        if (!FromEventJson(event, item, &calendar))
            continue;
        if (event.IsDelete) {
            if (m_doc->DeleteData(&event, m_db.get()) != 0)
                return false;
        } else if (!IsEchoOfPendingRow(event) && m_doc->UpdateData(&event, m_db.get()) != 0) {
            return false;
        }
        if (!event.IsDelete && event.Repeat != 0
            && !StoreExceptionDates(event, JsonGetArrayItems(item, QStringLiteral("recurrence"))))
            return false;
        // A moved, changed or cancelled occurrence of a series.
        const QString series = JsonGetValue(item, QStringLiteral("recurringEventId"));
        if (ValidId(series)) {
            const QJsonObject original = JsonGetObject(item, QStringLiteral("originalStartTime"));
            QString when = JsonGetValue(original, QStringLiteral("dateTime"));
            if (when.isEmpty())
                when = JsonGetValue(original, QStringLiteral("date"));
            CMask mask(DT_MASK);
            mask.SetGUIDKey(GoogleStableKey(GoogleKeyMask, id));
            mask.RecordType = kGoogleMaskKind;
            mask.RepeatFK = series;
            mask.StartDay = ParseGoogleDateTime(when);
            mask.EndDay = COleDateTime(0.0);
            mask.ChildFK = event.IsDelete ? QString() : id;
            // An occurrence hidden here already (and sent as EXDATE) needs
            // no second row when the provider reports it cancelled.
            if (mask.ChildFK.isEmpty() && HasException(series, mask.StartDay))
                continue;
            mask.SetModifyTime(event.GetModifyTime());
            mask.SetCreateTime(event.GetCreateTime());
            if (m_doc->UpdateData(&mask, m_db.get()) != 0)
                return false;
        }
    }
    if (m_stop.load())
        return false;
    return tx.Commit() != FALSE;
}

bool CGoogleCalendarSync::HasException(const QString& seriesId, const COleDateTime& occurrenceStart)
{
    const COleDateTimeSpan second(0, 0, 0, 1);
    const CQDRecordsetPtr rs = m_db->Select(
        QStringLiteral("Select GUIDKey From Mask Where DataType = ? And RepeatFK = ? And IsDelete = 0 "
                       "And StartDay >= ? And StartDay <= ?"),
        {kGoogleMaskKind, seriesId, CSqlValue(occurrenceStart - second), CSqlValue(occurrenceStart + second)});
    return rs && !rs->IsEOF();
}

bool CGoogleCalendarSync::StoreExceptionDates(const CGoogleSchedule& series, const QJsonArray& recurrence)
{
    const QList<COleDateTime> named = GoogleExceptionStarts(series, recurrence);
    // An occurrence hidden here (a row of our own key) that the pulled
    // series does not name yet still has to reach the provider.
    const CQDRecordsetPtr own = m_db->Select(
        QStringLiteral("Select GUIDKey, StartDay, ChildFK From Mask Where DataType = ? And RepeatFK = ? And IsDelete = 0"),
        {kGoogleMaskKind, series.GetGUIDKey()});
    bool unsent = false;
    for (; own && !own->IsEOF(); own->MoveNext()) {
        const QString key = own->GetString("GUIDKey");
        const COleDateTime start = own->GetDate("StartDay");
        const QString child = own->GetString("ChildFK");
        const bool fromProvider =
            key == GoogleStableKey(GoogleKeyMask, GoogleOccurrenceId(series.GetGUIDKey(), start, series.Allday != 0))
            || (!child.isEmpty() && key == GoogleStableKey(GoogleKeyMask, child));
        if (!fromProvider && !ContainsSameSecond(named, start))
            unsent = true;
    }
    if (unsent && !m_db->QueryExecute(QStringLiteral("Update GoogleSchedule Set sync = 1 Where GUIDKey = ?"),
                                      {series.GetGUIDKey()}))
        return false;
    for (const COleDateTime& when : named) {
        if (HasException(series.GetGUIDKey(), when))
            continue;
        // Keyed as the provider's id of that occurrence, so a cancelled
        // occurrence reported later lands on the same row.
        CMask mask(DT_MASK);
        mask.SetGUIDKey(GoogleStableKey(GoogleKeyMask,
                                        GoogleOccurrenceId(series.GetGUIDKey(), when, series.Allday != 0)));
        mask.RecordType = kGoogleMaskKind;
        mask.RepeatFK = series.GetGUIDKey();
        mask.StartDay = when;
        mask.EndDay = COleDateTime(0.0);
        mask.SetModifyTime(series.GetModifyTime());
        mask.SetCreateTime(series.GetCreateTime());
        if (m_doc->UpdateData(&mask, m_db.get()) != 0)
            return false;
    }
    return true;
}

QList<COleDateTime> CGoogleCalendarSync::LocalExceptions(const QString& seriesId)
{
    QList<COleDateTime> starts;
    const CQDRecordsetPtr rs = m_db->Select(
        QStringLiteral("Select GUIDKey, StartDay, ChildFK From Mask Where DataType = ? And RepeatFK = ? "
                       "And IsDelete = 0 Order By StartDay"),
        {kGoogleMaskKind, seriesId});
    for (; rs && !rs->IsEOF(); rs->MoveNext()) {
        // A changed occurrence the provider keeps as an event of its own is
        // not hidden there: its own event stands in its place.
        const QString child = rs->GetString("ChildFK");
        if (!child.isEmpty() && rs->GetString("GUIDKey") == GoogleStableKey(GoogleKeyMask, child))
            continue;
        const COleDateTime start = rs->GetDate("StartDay");
        if (start.GetStatus() == COleDateTime::valid && start.m_dt >= 1.0 && !ContainsSameSecond(starts, start))
            starts << start;
    }
    return starts;
}

// ---- push ---------------------------------------------------------------------------

bool CGoogleCalendarSync::PushLocalChanges()
{
    if (!OpenDatabase())
        return false;
    CQueryCondition pending;
    pending.googleSync = 1;
    CRecordPtrList rows;
    if (m_doc->GetData(DT_GOOGLESCHEDULE, rows, m_db.get(), pending) != 0)
        return false;
    const std::vector<CQDCalender> calendars = Calendars();
    for (CBaseData* record : rows) {
        if (m_stop.load())
            return false;
        auto* schedule = static_cast<CGoogleSchedule*>(record);
        const CQDCalender* calendar = nullptr;
        for (const CQDCalender& c : calendars)
            if (c.GetGUIDKey() == schedule->id)
                calendar = &c;
        // No calendar, no account: the row waits for one.
        if (!calendar)
            continue;
        if (SendEvent(*schedule, *calendar) == PushEnds)
            return false;
    }
    return true;
}

CGoogleCalendarSync::SendOutcome CGoogleCalendarSync::SendEvent(CGoogleSchedule& s, const CQDCalender& calendar)
{
    // A row that uses the calendar's defaults carries that set's key.
    const QString defaults = calendar.defaultReminders.GetGUIDKey();
    if (!defaults.isEmpty() && s.reminders.GetGUIDKey() == defaults) {
        s.reminders.Clear();
        s.reminders.SetGUIDKey(defaults);
    }
    CGoogleInfo account;
    {
        std::lock_guard lock(m_calendarMutex);
        account = calendar.account;
        for (const CQDCalender& c : m_calendars)
            if (c.GetGUIDKey() == calendar.GetGUIDKey())
                account = c.account;
    }
    // A new event is sent whole; an edit names only the fields the planner
    // owns, so the provider keeps what else it holds (colour, guests, ...).
    int verb = s.IsDelete ? VerbDelete : s.etag.isEmpty() ? VerbPost : VerbPatch;
    const QString key = s.GetGUIDKey();
    auto urlFor = [&](int v) { return EventsUrl(calendar.GetGUIDKey()) + (v == VerbPost ? QString() : URLEncode(key)); };

    // A series carries the occurrences hidden here as EXDATE lines, next to
    // the provider's own EXDATE and RDATE lines, which the planner cannot
    // hold and so reads back before the patch replaces the list.
    QList<COleDateTime> exceptions;
    QStringList keptLines;
    if (!s.IsDelete && s.Repeat != 0) {
        exceptions = LocalExceptions(key);
        if (verb == VerbPatch) {
            const CGoogleReply current = Authorised(VerbGet, urlFor(VerbGet), QByteArray(), account, false, &IsEventReply);
            if (current.status == 0)
                return PushEnds;
            QJsonObject o;
            if (IsEventReply(current) && JsonParseObject(current.body, o))
                for (const QJsonValue& line : JsonGetArrayItems(o, QStringLiteral("recurrence")))
                    if (!line.toString().startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
                        keptLines << line.toString();
        }
    }

    auto done = [&verb](const CGoogleReply& r) {
        if (verb == VerbDelete)
            return r.Ok() || r.status == 404 || r.status == 410;
        return IsEventReply(r);
    };
    auto send = [&](int v) {
        const QByteArray body =
            v == VerbDelete ? QByteArray()
                            : ToEventJson(s, v == VerbPatch ? GoogleEventPatch : GoogleEventInsert, exceptions, keptLines);
        return Authorised(v, urlFor(v), body, account, v != VerbDelete, &IsSettledWrite);
    };
    CGoogleReply reply = send(verb);
    // An earlier POST reached the provider but its reply was lost.
    if (verb == VerbPost && reply.status == 409) {
        verb = VerbPatch;
        reply = send(verb);
    }
    if (reply.status == 0)
        return PushEnds;
    if (done(reply)) {
        if (verb == VerbDelete && !reply.Ok()) {
            // The provider has no such event (never reached it, or gone
            // already): no cancellation will come to remove the row.
            if (m_doc->DeleteData(&s, m_db.get()) != 0)
                return PushEnds;
            return Sent;
        }
        if (verb == VerbDelete)
            s.sync = 0;
        else if (!FromEventJson(s, reply.body, &calendar))
            return RowFailed;
        if (m_doc->UpdateData(&s, m_db.get()) != 0)
            return PushEnds;
        return Sent;
    }
    const long status = reply.status;
    if (status == 401 || status == 403 || status == 429 || status >= 500)
        return PushEnds;
    theLog.Log("CGoogleCalendarSync::SendEvent", __LINE__, 2, "Event [%s] not sent, status [%ld]",
               key.toUtf8().constData(), status);
    return RowFailed;
}
