#pragma once
// A calendar provider and its sign-in service, in memory, over HTTPS
// (CHttpsDouble): the consent redirect, the token endpoint (authorisation
// code with PKCE S256, refresh), the calendar list and events with sync
// tokens, page tokens and etags, and scripted faults.
//
// As the real service: a full read (no sync token) lists no deleted event
// (only the cancelled occurrences of series); a sync token from before
// ExpireSyncTokens answers 410 Gone; PATCH keeps every field it does not
// name; a series with a timed start or end but no timeZone is refused (400).
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <map>
#include <vector>

#include "support/HttpsDouble.h"

namespace testsupport {

class CGoogleProviderDouble
{
public:
    struct Event {
        QJsonObject json;   // without kind, etag, status
        QString etag;
        bool cancelled = false;
        qint64 changed = 0; // change number of the last change
    };
    struct Calendar {
        QString id;
        QString summary;
        QString accessRole = QStringLiteral("owner");
        QJsonArray defaultReminders;
        qint64 changed = 0;
        std::vector<QString> order; // event ids, first added first
        std::map<QString, Event> events;
    };
    // One-shot faults, taken by the first request that matches.
    struct Fault {
        QByteArray method;     // "" any
        QString pathContains;  // "" any
        enum Kind { DropBefore, DropAfter, Status, CutShort, Hang } kind = Status;
        int status = 500;
    };

    CGoogleProviderDouble();
    bool Start(const QString& certFile, const QString& keyFile);
    QString BaseUrl() const { return m_http.BaseUrl(); }
    CHttpsDouble& Http() { return m_http; }

    // Set-up and inspection; all thread-safe.
    void AddCalendar(const QString& id, const QString& summary, const QString& role);
    // Adds or replaces an event (a provider-side change).
    void PutEvent(const QString& calendarId, const QJsonObject& json);
    void CancelEvent(const QString& calendarId, const QString& eventId);
    bool HasEvent(const QString& calendarId, const QString& eventId, bool* cancelled = nullptr) const;
    QJsonObject EventJson(const QString& calendarId, const QString& eventId) const;
    // Every event of the calendar as a read of it gives it, cancelled ones
    // included (with status "cancelled").
    std::vector<QJsonObject> AllEvents(const QString& calendarId) const;
    int LiveEventCount() const;
    void SetPageSize(int size);
    // Later requests with the current access token answer 401.
    void ExpireAccessToken();
    // Sync tokens handed out so far answer 410 Gone from now on.
    void ExpireSyncTokens();
    // The refresh token is revoked: refreshing answers 400 invalid_grant,
    // and the access token no longer works.
    void RevokeRefreshToken();
    QString AccessToken() const;
    QString RefreshToken() const;
    void AddFault(const Fault& fault);
    // The status of requests that touch this event id (0: none).
    void FailEvent(const QString& eventId, int status);
    // Extra fields for the token endpoint's checks.
    QString clientId = QStringLiteral("test-client");
    QString lastChallenge() const;
    int TokenRequests(const QByteArray& grant) const;

private:
    HttpResponse Handle(const HttpRequest& request);
    HttpResponse Auth(const HttpRequest& request);
    HttpResponse Token(const HttpRequest& request);
    HttpResponse CalendarList(const HttpRequest& request);
    HttpResponse Events(const HttpRequest& request, Calendar& calendar, const QString& eventId);
    QJsonObject Full(const Calendar& calendar, const Event& event) const;
    QString NewEtag();

    CHttpsDouble m_http;
    mutable QMutex m_mutex;
    std::vector<Calendar> m_calendars;
    qint64 m_change = 1;
    int m_pageSize = 250;
    int m_etag = 0;
    QString m_access = QStringLiteral("at-1");
    QString m_refresh = QStringLiteral("rt-1");
    bool m_expired = false;
    bool m_revoked = false;
    qint64 m_syncFloor = 0; // sync tokens up to this change are expired
    int m_accessSerial = 1;
    std::vector<Fault> m_faults;
    std::map<QString, int> m_failEvents;
    // Authorisation codes and their challenges and redirect addresses.
    std::map<QString, std::pair<QString, QString>> m_codes;
    int m_codeSerial = 0;
    QString m_lastChallenge;
    std::map<QByteArray, int> m_tokenRequests;
};

} // namespace testsupport
