#pragma once
// Two-way synchronisation of the Google schedules with the provider's
// calendars.
//
// One process-wide object (GetInstance). Start, at frame creation, loads the
// calendars and arms TIMER_GOOGLE_SYNC on the frame; each tick runs one pass
// on a worker thread, which re-arms the timer 60 s after it ends, so passes
// never overlap. A pass pulls first (calendar lists on the first pass after
// Start, then the events of each calendar by sync token) and then pushes
// every Google schedule waiting to be sent. The provider wins: a pulled
// event replaces the local row, a pending local edit included.
//
// A calendar read in full (the first time, or after the provider dropped
// its sync token) is a reconciliation: a synced row it does not list was
// deleted at the provider meanwhile and goes. Edits are sent as PATCH with
// the fields the planner owns, so what else the provider holds stays.
//
// The worker writes through a connection of its own, one transaction per
// page of events. Sign-in tokens live in the secret store ("google/<account
// key>/access" and ".../refresh"), never in the data file or the log; the
// account rows and the calendars' embedded accounts carry them only in
// memory.
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/QDCalender.h"
#include "exchange/GoogleHttp.h"

class CGoogleSchedule;
class COleDateTime;
class QJsonArray;
class CQDDatabase;
class CTrellaneDoc;
class QJsonObject;
class QObject;

class CGoogleCalendarSync
{
public:
    static constexpr unsigned kFirstPassDelayMs = 2000;
    static constexpr unsigned kPassIntervalMs = 60000;
    // Event and calendar ids longer than this are not taken.
    static constexpr int kMaxIdLength = 1024;

    // The program's instance, on the program's document.
    static CGoogleCalendarSync& GetInstance();

    // An instance on doc (tests make their own, with a test CA and short
    // time-outs).
    explicit CGoogleCalendarSync(CTrellaneDoc* doc, const CGoogleTransport& transport = CGoogleTransport());
    ~CGoogleCalendarSync();
    CGoogleCalendarSync(const CGoogleCalendarSync&) = delete;
    CGoogleCalendarSync& operator=(const CGoogleCalendarSync&) = delete;

    // UI thread, once the frame exists: the next pass is a full one; moves
    // tokens of an older file into the secret store on a worker (the passes
    // wait for it); loads the calendars (here and in the document's list);
    // arms the timer at 2000 ms when there is at least one calendar and the
    // service is configured. Never waits on the keyring.
    void Start(QObject* frame);
    // A tick: kills the timer and starts one pass on a worker (unless one
    // runs or a stop was requested).
    void OnTimer();
    // Aborts the request in flight and waits for the worker; no later pass
    // sends anything.
    void RequestStop();
    bool IsStopRequested() const { return m_stop.load(); }

    // One pass on the calling thread; false when it ended early.
    bool SyncOnce();

    // First link of an account: the authorisation code for the loopback
    // redirect and its PKCE verifier. Stores the account and its calendars
    // and events; afterwards (on the UI thread) reloads the calendar lists
    // and arms the first pass. Waits for a running pass.
    bool ExchangeAuthCode(const QString& code, const QString& redirectUri, const QString& codeVerifier);

    // The calendars the passes work on (copies).
    std::vector<CQDCalender> Calendars() const;
    // The frame given to Start.
    QObject* Frame() const { return m_frame.data(); }

    // Pieces of a pass, on the pass's connection (public for the tests).
    bool RefreshAccessToken(CGoogleInfo& account);
    bool PullCalendarList(CGoogleInfo& account);
    bool PullEvents(const QString& calendarId = QString());
    bool PushLocalChanges();

    // The secret-store names of an account's tokens.
    static QString AccessTokenName(const QString& accountKey);
    static QString RefreshTokenName(const QString& accountKey);

private:
    enum SendOutcome { Sent, RowFailed, PushEnds };
    // Message shown once when the provider refuses an account's sign-in.
    static constexpr int kSignInRevokedMessage = 19294;

    bool OpenDatabase();
    void CloseDatabase();
    bool RunPass();
    // The calendars and their accounts; with their tokens, which a pass
    // needs, only where asked (their read may wait on the keyring).
    bool LoadCalendars(CQDDatabase* db, bool withTokens);
    bool LoadTokens(CGoogleInfo& account);
    bool StoreAccount(CGoogleInfo account);
    bool StoreCalendar(CQDCalender calendar);
    // Moves the tokens of an older file's account rows into the secret
    // store on m_mover, when there are any.
    void StartTokenMove();
    void MoveStoredTokens();
    void PublishCalendars();
    void ArmTimer(unsigned ms);
    // A worker of the synchronisation counted from now on (WorkOnWorkerBegins),
    // stopped as RequestStop stops it.
    int CountedWorker();
    CGoogleReply Authorised(int verb, const QString& url, const QByteArray& body, CGoogleInfo& account,
                            bool json, const std::function<bool(const CGoogleReply&)>& acceptable);
    bool StorePage(const QJsonObject& page, const CQDCalender& calendar);
    // Mask rows for the occurrences a pulled series hides with EXDATE lines.
    bool StoreExceptionDates(const CGoogleSchedule& series, const QJsonArray& recurrence);
    // A row of the series already hides the occurrence starting then.
    bool HasException(const QString& seriesId, const COleDateTime& occurrenceStart);
    // After a full read: synced rows of the calendar it did not list go.
    bool Reconcile(const QString& calendarId, const std::set<QString>& listed);
    // The occurrences hidden here, as EXDATE lines should name them.
    QList<COleDateTime> LocalExceptions(const QString& seriesId);
    // The provider's refusal of a refresh token: noted for the pass, told
    // once.
    void NoteRevoked(const CGoogleInfo& account);
    bool IsRevoked(const CGoogleInfo& account) const;
    // The pulled event is what we last sent and the row has an edit since.
    bool IsEchoOfPendingRow(const CGoogleSchedule& event);
    SendOutcome SendEvent(CGoogleSchedule& schedule, const CQDCalender& calendar);
    QString EventsUrl(const QString& calendarId) const;

    CTrellaneDoc* m_doc;
    CGoogleTransport m_transport;
    CGoogleSettings m_settings;
    std::atomic<bool> m_fullPass{false};
    std::atomic<bool> m_stop{false};
    std::unique_ptr<CQDDatabase> m_db;
    // The calendars of the pass, each with its account's tokens.
    mutable std::mutex m_calendarMutex;
    std::vector<CQDCalender> m_calendars;
    // Keeps passes and the first link apart.
    std::mutex m_passMutex;
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    // The move of an older file's tokens, and whether it runs.
    std::thread m_mover;
    std::atomic<bool> m_moving{false};
    QPointer<QObject> m_frame;
    bool m_notConfiguredLogged = false;
    // An events read of this pass failed.
    bool m_readFailed = false;
    // Accounts whose refresh token the provider refused in this pass, and
    // those the user was told about (until a refresh works again).
    std::set<QString> m_revokedThisPass;
    std::set<QString> m_revokedTold;
};
