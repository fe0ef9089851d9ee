/*
 * Serves an in-memory calendar provider and its sign-in service behind one mutex: Start hands
 * Handle to the HTTPS double, and Handle takes the mutex, uses up at most one matching scripted
 * fault, then routes by path to Auth, Token, CalendarList or Events. Every change to a calendar or
 * event takes the next value of the shared counter m_change. Sync and page tokens carry such
 * numbers, so a listing shows what changed after the token's number. The test-side set-up and
 * inspection methods take the same mutex, so they can run while requests are being answered. Full
 * shapes a stored event the way a read returns it.
 */
#include "support/GoogleProviderDouble.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace testsupport {

namespace {

HttpResponse Json(int status, const QJsonObject& o)
{
    HttpResponse r;
    r.status = status;
    // Only status and body are set; every other field keeps HttpResponse's defaults.
    r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

HttpResponse Error(int status, const QString& message)
{
    // For example, Error(404, "Not Found") answers 404 with {"error":{"code":404,"message":"Not
    // Found"}}.
    return Json(status, QJsonObject{{QStringLiteral("error"),
                                     QJsonObject{{QStringLiteral("code"), status},
                                                 {QStringLiteral("message"), message}}}});
}

// The token endpoint's error form (RFC 6749 5.2).
HttpResponse OAuthError(const QString& error)
{
    // Always status 400, with the given error code and a fixed description.
    return Json(400, QJsonObject{{QStringLiteral("error"), error},
                                 {QStringLiteral("error_description"), QStringLiteral("scripted")}});
}

// A PATCH body over the stored event: named fields replace, objects merge
// one level down, null removes.
QJsonObject Merged(QJsonObject stored, const QJsonObject& patch)
{
    // Example: with stored {"start":{"dateTime":d,"timeZone":z},"location":x} and patch
    // {"start":{"timeZone":null},"location":null}, start keeps only dateTime and location is gone.
    // Objects nested two levels deep are replaced whole, and a non-object value replaces an
    // object.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull()) {
            stored.remove(it.key());
        } else if (it.value().isObject() && stored.value(it.key()).isObject()) {
            QJsonObject inner = stored.value(it.key()).toObject();
            const QJsonObject changes = it.value().toObject();
            for (auto c = changes.begin(); c != changes.end(); ++c) {
                if (c.value().isNull())
                    inner.remove(c.key());
                else
                    inner.insert(c.key(), c.value());
            }
            stored.insert(it.key(), inner);
        } else {
            stored.insert(it.key(), it.value());
        }
    }
    return stored;
}

// What the service says of a series whose times name no zone.
bool LacksZone(const QJsonObject& event)
{
    // Events with no recurrence array, or an empty one, are never refused; only series are
    // checked.
    if (event.value(QStringLiteral("recurrence")).toArray().isEmpty())
        return false;
    for (const char* side : {"start", "end"}) {
        const QJsonObject t = event.value(QLatin1String(side)).toObject();
        // A side lacks a zone when it has dateTime but its timeZone is absent or empty; a side
        // without dateTime passes.
        if (t.contains(QStringLiteral("dateTime")) && t.value(QStringLiteral("timeZone")).toString().isEmpty())
            return true;
    }
    return false;
}

QString Decode(const QByteArray& text)
{
    return QUrl::fromPercentEncoding(text);
}

QUrlQuery Form(const QByteArray& text)
{
    QUrlQuery q;
    // Bytes are read as Latin-1, and percent escapes stay until FormValue asks for them
    // FullyDecoded.
    q.setQuery(QString::fromLatin1(text));
    return q;
}

QString FormValue(const QUrlQuery& q, const QString& key)
{
    // A missing key gives an empty string, which callers treat as absent.
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

} // namespace

CGoogleProviderDouble::CGoogleProviderDouble() = default;

bool CGoogleProviderDouble::Start(const QString& certFile, const QString& keyFile)
{
    // The result is the HTTPS double's own start result.
    return m_http.Start(certFile, keyFile, [this](const HttpRequest& r) { return Handle(r); });
}

void CGoogleProviderDouble::AddCalendar(const QString& id, const QString& summary, const QString& role)
{
    QMutexLocker lock(&m_mutex);
    Calendar c;
    c.id = id;
    c.summary = summary;
    c.accessRole = role;
    // Each calendar gets the same default popup reminder and takes the next change number, so a
    // calendar-list sync token issued before this call lists it.
    c.defaultReminders = QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("popup")},
                                                {QStringLiteral("minutes"), 10}}};
    c.changed = ++m_change;
    m_calendars.push_back(c);
}

QString CGoogleProviderDouble::NewEtag()
{
    // A quoted serial: the third etag is "\"3\"". Callers already hold m_mutex, so it takes no
    // lock itself.
    return QStringLiteral("\"%1\"").arg(++m_etag);
}

void CGoogleProviderDouble::PutEvent(const QString& calendarId, const QJsonObject& json)
{
    QMutexLocker lock(&m_mutex);
    // Acts on every calendar with this id; an unknown calendar id changes nothing.
    for (Calendar& c : m_calendars) {
        if (c.id != calendarId)
            continue;
        const QString id = json.value(QStringLiteral("id")).toString();
        // A new id goes once to the end of order. A replaced event keeps its place but loses its
        // cancelled mark, and it gets a new etag and change number, so the next incremental
        // listing carries it.
        if (!c.events.count(id))
            c.order.push_back(id);
        Event& e = c.events[id];
        e.json = json;
        e.cancelled = false;
        e.etag = NewEtag();
        e.changed = ++m_change;
    }
}

void CGoogleProviderDouble::CancelEvent(const QString& calendarId, const QString& eventId)
{
    QMutexLocker lock(&m_mutex);
    for (Calendar& c : m_calendars) {
        if (c.id != calendarId)
            continue;
        auto it = c.events.find(eventId);
        if (it == c.events.end()) {
            // A cancelled occurrence the provider only ever knew as cancelled.
            c.order.push_back(eventId);
            // The stub holds only its id, so Full gives it without recurringEventId, and a full
            // listing leaves it out.
            it = c.events.emplace(eventId, Event()).first;
            it->second.json = QJsonObject{{QStringLiteral("id"), eventId}};
        }
        it->second.cancelled = true;
        it->second.etag = NewEtag();
        it->second.changed = ++m_change;
    }
}

bool CGoogleProviderDouble::HasEvent(const QString& calendarId, const QString& eventId, bool* cancelled) const
{
    QMutexLocker lock(&m_mutex);
    for (const Calendar& c : m_calendars) {
        auto it = c.events.find(eventId);
        // Cancelled events count as present; cancelled reports which state it is in.
        if (c.id == calendarId && it != c.events.end()) {
            if (cancelled)
                *cancelled = it->second.cancelled;
            return true;
        }
    }
    return false;
}

QJsonObject CGoogleProviderDouble::EventJson(const QString& calendarId, const QString& eventId) const
{
    QMutexLocker lock(&m_mutex);
    for (const Calendar& c : m_calendars) {
        auto it = c.events.find(eventId);
        if (c.id == calendarId && it != c.events.end())
            return Full(c, it->second);
    }
    // An unknown calendar or event gives an empty object; a cancelled event gives the short
    // cancelled form from Full.
    return QJsonObject();
}

int CGoogleProviderDouble::LiveEventCount() const
{
    QMutexLocker lock(&m_mutex);
    int n = 0;
    // Counts across all calendars; cancelled events are left out.
    for (const Calendar& c : m_calendars)
        for (const auto& [id, e] : c.events)
            n += e.cancelled ? 0 : 1;
    return n;
}

std::vector<QJsonObject> CGoogleProviderDouble::AllEvents(const QString& calendarId) const
{
    QMutexLocker lock(&m_mutex);
    std::vector<QJsonObject> out;
    for (const Calendar& c : m_calendars)
        if (c.id == calendarId)
            for (const QString& id : c.order)
                out.push_back(Full(c, c.events.at(id)));
    return out;
}

void CGoogleProviderDouble::ExpireSyncTokens()
{
    QMutexLocker lock(&m_mutex);
    // Events refuses any sync token at or below this number with 410. Only the events listing
    // checks this floor; CalendarList does not.
    m_syncFloor = m_change;
}

void CGoogleProviderDouble::RevokeRefreshToken()
{
    QMutexLocker lock(&m_mutex);
    // Also marks the access token expired, so calendar calls answer 401 and refreshing answers
    // invalid_grant until a new authorisation-code exchange clears both flags.
    m_revoked = true;
    m_expired = true;
}

void CGoogleProviderDouble::SetPageSize(int size)
{
    QMutexLocker lock(&m_mutex);
    // Used as the page length when listing events, and in the offsets carried by page tokens.
    m_pageSize = size;
}

void CGoogleProviderDouble::ExpireAccessToken()
{
    QMutexLocker lock(&m_mutex);
    m_expired = true;
}

QString CGoogleProviderDouble::AccessToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_access;
}

QString CGoogleProviderDouble::RefreshToken() const
{
    QMutexLocker lock(&m_mutex);
    return m_refresh;
}

void CGoogleProviderDouble::AddFault(const Fault& fault)
{
    QMutexLocker lock(&m_mutex);
    m_faults.push_back(fault);
}

void CGoogleProviderDouble::FailEvent(const QString& eventId, int status)
{
    QMutexLocker lock(&m_mutex);
    m_failEvents[eventId] = status;
}

QString CGoogleProviderDouble::lastChallenge() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastChallenge;
}

int CGoogleProviderDouble::TokenRequests(const QByteArray& grant) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_tokenRequests.find(grant);
    // Grants never requested count 0; rejected requests are counted too, because Token counts
    // before it checks.
    return it == m_tokenRequests.end() ? 0 : it->second;
}

QJsonObject CGoogleProviderDouble::Full(const Calendar& calendar, const Event& event) const
{
    // A status stored in json is overwritten either way.
    QJsonObject o = event.json;
    o.insert(QStringLiteral("kind"), QStringLiteral("calendar#event"));
    o.insert(QStringLiteral("etag"), event.etag);
    if (event.cancelled) {
        // A cancelled event shrinks to kind, etag, id and status, keeping only the series link
        // fields, as the provider shows deleted items.
        QJsonObject c{{QStringLiteral("kind"), QStringLiteral("calendar#event")},
                      {QStringLiteral("etag"), event.etag},
                      {QStringLiteral("id"), o.value(QStringLiteral("id"))},
                      {QStringLiteral("status"), QStringLiteral("cancelled")}};
        for (const char* key : {"recurringEventId", "originalStartTime"})
            if (o.contains(QLatin1String(key)))
                c.insert(QLatin1String(key), o.value(QLatin1String(key)));
        return c;
    }
    o.insert(QStringLiteral("status"), QStringLiteral("confirmed"));
    o.insert(QStringLiteral("htmlLink"),
             QStringLiteral("https://calendar.example/event?eid=") + o.value(QStringLiteral("id")).toString());
    // A created time supplied by the test is kept; updated is always the same fixed time.
    if (!o.contains(QStringLiteral("created")))
        o.insert(QStringLiteral("created"), QStringLiteral("2025-04-01T01:00:00.000Z"));
    o.insert(QStringLiteral("updated"), QStringLiteral("2025-04-02T01:00:00.000Z"));
    Q_UNUSED(calendar);
    return o;
}

HttpResponse CGoogleProviderDouble::Handle(const HttpRequest& request)
{
    QMutexLocker lock(&m_mutex);
    // The decoded path is used both to match faults and to route the request.
    const QString path = Decode(request.path);
    // Scripted one-shot faults.
    std::optional<Fault> fault;
    // Faults are tried in the order they were added, and an empty method or path matches anything;
    // the one taken is erased, so it fires once.
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if ((it->method.isEmpty() || it->method == request.method)
            && (it->pathContains.isEmpty() || path.contains(it->pathContains))) {
            fault = *it;
            m_faults.erase(it);
            break;
        }
    }
    // DropBefore, Hang and Status answer before any state changes, so the request has no effect.
    if (fault && fault->kind == Fault::DropBefore) {
        HttpResponse r;
        r.mode = HttpResponse::Drop;
        return r;
    }
    if (fault && fault->kind == Fault::Hang) {
        HttpResponse r;
        r.mode = HttpResponse::Silent;
        return r;
    }
    if (fault && fault->kind == Fault::Status)
        return Error(fault->status, QStringLiteral("scripted"));

    HttpResponse response;
    if (path == u"/o/oauth2/auth") {
        response = Auth(request);
    } else if (path == u"/o/oauth2/token") {
        response = Token(request);
    } else {
        const QByteArray auth = request.Header("Authorization");
        // Any calendar call needs exactly "Bearer " plus the current access token, with no expiry
        // flag set; otherwise it answers 401.
        if (auth != "Bearer " + m_access.toUtf8() || m_expired) {
            response = Error(401, QStringLiteral("Invalid Credentials"));
        } else if (path == u"/calendar/v3/users/me/calendarList") {
            response = CalendarList(request);
        } else {
            // /calendar/v3/calendars/<id>/events/[<event id>]
            const QByteArray prefix = "/calendar/v3/calendars/";
            // Ids are cut from the raw path and then decoded, so an encoded slash inside an id
            // stays part of that id. Example: "/calendar/v3/calendars/a%40b/events/e1" gives
            // calendar "a@b" and event "e1" (at + 8 skips "/events/"), while ".../events/" gives
            // an empty event id, which means the collection.
            const QByteArray raw = request.path;
            const qsizetype at = raw.indexOf("/events/");
            if (!raw.startsWith(prefix) || at < 0) {
                response = Error(404, QStringLiteral("Not Found"));
            } else {
                const QString calendarId = Decode(raw.mid(prefix.size(), at - prefix.size()));
                const QString eventId = Decode(raw.mid(at + 8));
                Calendar* calendar = nullptr;
                // No break: with duplicate ids, the calendar added last is the one used.
                for (Calendar& c : m_calendars)
                    if (c.id == calendarId)
                        calendar = &c;
                response = calendar ? Events(request, *calendar, eventId) : Error(404, QStringLiteral("Not Found"));
            }
        }
    }
    // DropAfter and CutShort let the request take effect first, so the client sees a failure
    // although the change was made.
    if (fault && fault->kind == Fault::DropAfter)
        response.mode = HttpResponse::Drop;
    if (fault && fault->kind == Fault::CutShort)
        response.mode = HttpResponse::CutShort;
    return response;
}

HttpResponse CGoogleProviderDouble::Auth(const HttpRequest& request)
{
    // Consent is granted at once; the client id is not checked here, only at the token endpoint.
    const QUrlQuery q = Form(request.query);
    const QString redirect = FormValue(q, QStringLiteral("redirect_uri"));
    const QString code = QStringLiteral("code-%1").arg(++m_codeSerial);
    m_lastChallenge = FormValue(q, QStringLiteral("code_challenge"));
    // The challenge and redirect are kept under the code for Token's checks; codes run code-1,
    // code-2, and so on.
    m_codes[code] = {m_lastChallenge, redirect};
    QUrl target(redirect);
    QUrlQuery back;
    back.addQueryItem(QStringLiteral("code"), code);
    back.addQueryItem(QStringLiteral("state"), FormValue(q, QStringLiteral("state")));
    target.setQuery(back);
    HttpResponse r;
    r.status = 302;
    // The 302 carries no body type; the client follows Location to the redirect with the code and
    // the echoed state.
    r.contentType.clear();
    r.headers << "Location: " + target.toString(QUrl::FullyEncoded).toUtf8();
    return r;
}

HttpResponse CGoogleProviderDouble::Token(const HttpRequest& request)
{
    const QUrlQuery q = Form(request.body);
    const QByteArray grant = FormValue(q, QStringLiteral("grant_type")).toUtf8();
    ++m_tokenRequests[grant];
    // A method other than POST or a wrong client id fails before the grant is looked at.
    if (request.method != "POST" || FormValue(q, QStringLiteral("client_id")) != clientId)
        return OAuthError(QStringLiteral("invalid_client"));
    if (grant == "authorization_code") {
        const auto it = m_codes.find(FormValue(q, QStringLiteral("code")));
        // The code must have been issued and not yet used, and redirect_uri must match the one
        // given to Auth exactly.
        if (it == m_codes.end() || it->second.second != FormValue(q, QStringLiteral("redirect_uri")))
            return OAuthError(QStringLiteral("invalid_grant"));
        const QByteArray verifier = FormValue(q, QStringLiteral("code_verifier")).toLatin1();
        // PKCE S256: unpadded base64url of the SHA-256 of the verifier must equal the stored
        // challenge.
        const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        if (challenge != it->second.first.toLatin1())
            return OAuthError(QStringLiteral("invalid_grant"));
        // Each code works once; a second exchange gets invalid_grant.
        m_codes.erase(it);
        // A new link signs in afresh.
        m_revoked = false;
        m_expired = false;
        // Hands back the current access and refresh tokens; no new ones are minted here.
        return Json(200, QJsonObject{{QStringLiteral("access_token"), m_access},
                                     {QStringLiteral("refresh_token"), m_refresh},
                                     {QStringLiteral("expires_in"), 3599},
                                     {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
    if (grant == "refresh_token") {
        if (m_revoked || FormValue(q, QStringLiteral("refresh_token")) != m_refresh)
            return OAuthError(QStringLiteral("invalid_grant"));
        // Each refresh mints at-2, at-3, and so on; the old access token then fails Handle's
        // check, while the refresh token stays the same.
        m_access = QStringLiteral("at-%1").arg(++m_accessSerial);
        m_expired = false;
        return Json(200, QJsonObject{{QStringLiteral("access_token"), m_access},
                                     {QStringLiteral("expires_in"), 3599},
                                     {QStringLiteral("token_type"), QStringLiteral("Bearer")}});
    }
    return OAuthError(QStringLiteral("unsupported_grant_type"));
}

HttpResponse CGoogleProviderDouble::CalendarList(const HttpRequest& request)
{
    const QUrlQuery q = Form(request.query);
    const QString sync = FormValue(q, QStringLiteral("syncToken"));
    // "s7" becomes 7 and lists calendars changed after 7; no token lists every calendar.
    const qint64 since = sync.isEmpty() ? 0 : sync.mid(1).toLongLong();
    QJsonArray items;
    for (const Calendar& c : m_calendars) {
        if (c.changed <= since)
            continue;
        items.append(QJsonObject{{QStringLiteral("kind"), QStringLiteral("calendar#calendarListEntry")},
                                 {QStringLiteral("etag"), QStringLiteral("\"c%1\"").arg(c.changed)},
                                 {QStringLiteral("id"), c.id},
                                 {QStringLiteral("summary"), c.summary},
                                 {QStringLiteral("timeZone"), QStringLiteral("Asia/Seoul")},
                                 {QStringLiteral("accessRole"), c.accessRole},
                                 {QStringLiteral("defaultReminders"), c.defaultReminders}});
    }
    return Json(200, QJsonObject{{QStringLiteral("kind"), QStringLiteral("calendar#calendarList")},
                                 {QStringLiteral("items"), items},
                                 {QStringLiteral("nextSyncToken"), QStringLiteral("s%1").arg(m_change)}});
}

HttpResponse CGoogleProviderDouble::Events(const HttpRequest& request, Calendar& calendar, const QString& eventId)
{
    const auto failing = m_failEvents.find(eventId);
    // Only requests naming an event id in the path are failed here; a create is checked by its
    // body id below. A status of 0 fails nothing.
    if (!eventId.isEmpty() && failing != m_failEvents.end() && failing->second)
        return Error(failing->second, QStringLiteral("scripted"));

    if (request.method == "GET" && eventId.isEmpty()) {
        const QUrlQuery q = Form(request.query);
        const QString sync = FormValue(q, QStringLiteral("syncToken"));
        const QString pageToken = FormValue(q, QStringLiteral("pageToken"));
        // Page tokens carry the listing's start: "<since>:<offset>:<as of>".
        qint64 since = 0;
        qint64 offset = 0;
        qint64 asOf = m_change;
        if (!pageToken.isEmpty()) {
            const QStringList parts = pageToken.split(u':');
            since = parts.value(0).toLongLong();
            offset = parts.value(1).toLongLong();
            asOf = parts.value(2).toLongLong();
        } else if (!sync.isEmpty()) {
            since = sync.mid(1).toLongLong();
            // A page token is not checked against the floor; only a fresh sync token is.
            if (since <= m_syncFloor)
                return Error(410, QStringLiteral("Sync token is no longer valid, a full sync is required."));
        }
        std::vector<const Event*> listed;
        for (const QString& id : calendar.order) {
            const Event& e = calendar.events.at(id);
            // With since 0 nothing is skipped here, because every stored event has a positive
            // change number.
            if (e.changed <= since)
                continue;
            // A full read leaves out cancelled events, but not the cancelled
            // occurrences of series.
            if (since == 0 && e.cancelled && !e.json.contains(QStringLiteral("recurringEventId")))
                continue;
            listed.push_back(&e);
        }
        QJsonArray items;
        // Example: page size 2, five events listed, since 0, as of 9: the first page gives items 0
        // and 1 with token "0:2:9", the next "0:4:9", and the last gives item 4 and nextSyncToken
        // "s9".
        for (qint64 i = offset; i < qint64(listed.size()) && i < offset + m_pageSize; ++i)
            items.append(Full(calendar, *listed[size_t(i)]));
        QJsonObject page{{QStringLiteral("kind"), QStringLiteral("calendar#events")},
                         {QStringLiteral("summary"), calendar.summary},
                         {QStringLiteral("items"), items}};
        if (offset + m_pageSize < qint64(listed.size()))
            page.insert(QStringLiteral("nextPageToken"),
                        QStringLiteral("%1:%2:%3").arg(since).arg(offset + m_pageSize).arg(asOf));
        else
            page.insert(QStringLiteral("nextSyncToken"), QStringLiteral("s%1").arg(asOf));
        return Json(200, page);
    }

    QJsonObject body;
    if (request.method == "POST" || request.method == "PUT" || request.method == "PATCH") {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(request.body, &error);
        // Every write method needs a body that parses as a JSON object; anything else answers 400
        // before any state is touched.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return Error(400, QStringLiteral("Parse Error"));
        body = doc.object();
    }
    if (request.method == "POST" && eventId.isEmpty()) {
        const QString id = body.value(QStringLiteral("id")).toString();
        if (m_failEvents.count(id) && m_failEvents[id])
            return Error(m_failEvents[id], QStringLiteral("scripted"));
        // A cancelled event still holds its id, so re-creating it answers 409.
        if (calendar.events.count(id))
            return Error(409, QStringLiteral("The requested identifier already exists."));
        if (LacksZone(body))
            return Error(400, QStringLiteral("Missing time zone definition for start time."));
        // The id is taken from the body as given and is appended to the listing order.
        calendar.order.push_back(id);
        Event& e = calendar.events[id];
        e.json = body;
        e.etag = NewEtag();
        e.changed = ++m_change;
        return Json(200, Full(calendar, e));
    }
    auto it = calendar.events.find(eventId);
    if (request.method == "PUT" || request.method == "PATCH") {
        if (it == calendar.events.end())
            return Error(404, QStringLiteral("Not Found"));
        // PUT replaces the whole body, PATCH merges into the stored body, and the zone check runs
        // on the result.
        const QJsonObject next = request.method == "PUT" ? body : Merged(it->second.json, body);
        if (LacksZone(next))
            return Error(400, QStringLiteral("Missing time zone definition for start time."));
        it->second.json = next;
        // A patch leaves a deleted event deleted; a whole new body is a new
        // event under the old id.
        if (request.method == "PUT")
            it->second.cancelled = false;
        it->second.etag = NewEtag();
        it->second.changed = ++m_change;
        return Json(200, Full(calendar, it->second));
    }
    if (request.method == "DELETE") {
        if (it == calendar.events.end())
            return Error(404, QStringLiteral("Not Found"));
        // Deleting an event that is already cancelled answers 410 and changes nothing.
        if (it->second.cancelled)
            return Error(410, QStringLiteral("Resource has been deleted"));
        it->second.cancelled = true;
        it->second.etag = NewEtag();
        it->second.changed = ++m_change;
        HttpResponse r;
        // 204 carries no body, so the content type is cleared.
        r.status = 204;
        r.contentType.clear();
        return r;
    }
    // A single GET also finds cancelled events and returns their short cancelled form.
    if (request.method == "GET" && it != calendar.events.end())
        return Json(200, Full(calendar, it->second));
    return Error(404, QStringLiteral("Not Found"));
}

} // namespace testsupport
