// The Google synchronisation against the provider double over HTTPS: the
// first link, full and incremental passes, pushes and the faults that must
// leave rows pending rather than lose them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <curl/curl.h>
#include <openssl/rand.h>

#include <random>
#include <thread>

#include <sys/stat.h>

#include "common/HttpsRequest.h"
#include "common/LogWriter.h"
#include "common/QDRegistry.h"
#include "common/SecretStore.h"
#include "data/DocKit.h"
#include "data/GoogleSchedule.h"
#include "exchange/GoogleCalendarSync.h"
#include "data/Mask.h"
#include "data/QDRecordset.h"
#include "data/QueryCondition.h"
#include "exchange/GoogleDateTime.h"
#include "exchange/GoogleEventMapping.h"
#include "platform/Ids.h"
#include "platform/MessageTarget.h"
#include "support/FakeClockScope.h"
#include "support/GoogleProviderDouble.h"
#include "support/LogTail.h"
#include "support/TestSupport.h"

namespace {

using namespace doctest;
using testsupport::CGoogleProviderDouble;
using testsupport::HttpRequest;

const QString kWriter = QStringLiteral("writer@example.com");
const QString kReader = QStringLiteral("team#reader@group.example");
const QString kSeries = QStringLiteral("series1");
const QString kMoved = QStringLiteral("series1_20250512T010000Z");
const QString kCancelled = QStringLiteral("series1_20250519T010000Z");

// A frame that only counts timer ticks.
class CTestFrame : public QObject, public CMessageTarget
{
public:
    CTestFrame() : CMessageTarget(this) {}
    QList<UINT> ticks;

protected:
    void OnTimer(UINT id) override
    {
        KillTimer(id);
        ticks << id;
    }
};

void SetSetting(const QString& name, const QString& value)
{
    CQDRegistry registry;
    ASSERT_EQ(registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV")), ERROR_SUCCESS);
    ASSERT_EQ(registry.SetString(name, value), ERROR_SUCCESS);
}

QJsonObject TimedEvent(const QString& id, const QString& summary, int day, int hour)
{
    const QString start = QStringLiteral("2025-05-%1T%2:00:00+09:00").arg(day, 2, 10, QLatin1Char('0'))
                              .arg(hour, 2, 10, QLatin1Char('0'));
    const QString end = QStringLiteral("2025-05-%1T%2:00:00+09:00").arg(day, 2, 10, QLatin1Char('0'))
                            .arg(hour + 1, 2, 10, QLatin1Char('0'));
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("summary"), summary},
                       {QStringLiteral("start"), QJsonObject{{QStringLiteral("dateTime"), start}}},
                       {QStringLiteral("end"), QJsonObject{{QStringLiteral("dateTime"), end}}},
                       {QStringLiteral("reminders"), QJsonObject{{QStringLiteral("useDefault"), true}}}};
}

QByteArray Verifier()
{
    unsigned char bytes[48];
    RAND_bytes(bytes, sizeof bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes), sizeof bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

class GoogleSyncTest : public KitFixture
{
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void SetUp() override
    {
        KitFixture::SetUp();
        ASSERT_TRUE(m_certs.isValid());
        if (!testsupport::CHttpsDouble::MakeCertificate(m_certs.path(), QStringLiteral("server")))
            GTEST_SKIP() << "openssl command line missing";
        ASSERT_TRUE(m_provider.Start(m_certs.path() + "/server.pem", m_certs.path() + "/server.key"));
        SetSetting("GoogleOAuthBase", m_provider.BaseUrl());
        SetSetting("GoogleApiBase", m_provider.BaseUrl() + QStringLiteral("/"));
        SetSetting("GoogleClientId", m_provider.clientId);
        m_provider.AddCalendar(kWriter, QStringLiteral("내 캘린더"), QStringLiteral("owner"));
        m_provider.AddCalendar(kReader, QStringLiteral("팀"), QStringLiteral("reader"));
        for (int i = 1; i <= 25; ++i)
            m_provider.PutEvent(kWriter, TimedEvent(QStringLiteral("e%1").arg(i, 2, 10, QLatin1Char('0')),
                                                    QStringLiteral("일정 %1").arg(i), 1 + i % 28, 9));
        QJsonObject series = TimedEvent(kSeries, QStringLiteral("주간 회의"), 5, 10);
        series.insert(QStringLiteral("recurrence"), QJsonArray{QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO")});
        m_provider.PutEvent(kWriter, series);
        QJsonObject moved = TimedEvent(kMoved, QStringLiteral("주간 회의 (변경)"), 13, 15);
        moved.insert(QStringLiteral("recurringEventId"), kSeries);
        moved.insert(QStringLiteral("originalStartTime"),
                     QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-05-12T10:00:00+09:00")}});
        m_provider.PutEvent(kWriter, moved);
        QJsonObject cancelled{{QStringLiteral("id"), kCancelled},
                              {QStringLiteral("recurringEventId"), kSeries},
                              {QStringLiteral("originalStartTime"),
                               QJsonObject{{QStringLiteral("dateTime"), QStringLiteral("2025-05-19T01:00:00Z")}}}};
        m_provider.PutEvent(kWriter, cancelled);
        m_provider.CancelEvent(kWriter, kCancelled);
        for (int i = 1; i <= 3; ++i)
            m_provider.PutEvent(kReader, TimedEvent(QStringLiteral("r%1").arg(i), QStringLiteral("팀 일정"), 20 + i, 14));
        m_provider.SetPageSize(10);

        CGoogleTransport transport;
        transport.caFile = m_certs.path() + "/server.pem";
        transport.timeoutMs = 30000;
        m_sync = std::make_unique<CGoogleCalendarSync>(m_doc.get(), transport);
    }
    void TearDown() override
    {
        m_sync.reset();
        KitFixture::TearDown();
    }

    // What the browser and the loopback listener do: the consent redirect
    // gives a code for the challenge of a fresh verifier.
    bool Link()
    {
        const QByteArray verifier = Verifier();
        const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                         .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const QString redirect = QStringLiteral("http://127.0.0.1:9/");
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("redirect_uri"), redirect);
        query.addQueryItem(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("s"));
        CHttpsRequest request;
        request.url = m_provider.BaseUrl() + QStringLiteral("/o/oauth2/auth?") + query.toString(QUrl::FullyEncoded);
        request.caFile = m_certs.path() + "/server.pem";
        const CHttpsReply reply = PerformHttpsRequest(request);
        EXPECT_EQ(reply.status, 302);
        // The double numbers its codes.
        const QString code = QStringLiteral("code-%1").arg(++m_codes);
        return m_sync->ExchangeAuthCode(code, redirect, QString::fromLatin1(verifier));
    }

    QList<HttpRequest> Sent(const QByteArray& method = QByteArray(), const QString& pathPart = QString())
    {
        QList<HttpRequest> out;
        for (const HttpRequest& r : m_provider.Http().Requests())
            if ((method.isEmpty() || r.method == method)
                && (pathPart.isEmpty() || QUrl::fromPercentEncoding(r.path).contains(pathPart)))
                out << r;
        return out;
    }
    QList<HttpRequest> Writes()
    {
        QList<HttpRequest> out;
        for (const HttpRequest& r : m_provider.Http().Requests())
            if (r.method != "GET" && !r.path.startsWith("/o/"))
                out << r;
        return out;
    }
    int Rows(const QString& where = QString())
    {
        return Value(QStringLiteral("Select count(*) From GoogleSchedule ") + where).toInt();
    }
    // A new planner schedule in the writer calendar, waiting to be sent.
    CGoogleSchedule NewLocal(const QString& title)
    {
        CGoogleSchedule s;
        s.id = kWriter;
        s.Content = title;
        s.StartTime = At(2025, 6, 2, 10);
        s.EndTime = At(2025, 6, 2, 11);
        s.reminders.Alarm1 = CGoogleAlarm::MethodNone;
        s.sync = 1;
        EXPECT_EQ(m_doc->NewData(&s), 0);
        return s;
    }
    void EditLocal(const QString& key, const QString& title)
    {
        Exec(QStringLiteral("Update GoogleSchedule Set Content = ?, sync = 1 Where GUIDKey = ?"), {title, key});
    }
    void DeleteLocal(const QString& key)
    {
        CRecordPtrList all;
        ASSERT_EQ(m_doc->GetData(DT_GOOGLESCHEDULE, all, nullptr, CQueryCondition()), 0);
        for (CBaseData* r : all)
            if (r->GetGUIDKey() == key) {
                ASSERT_EQ(m_doc->RemoveData(r), 0);
            }
    }
    void PublishCalendars()
    {
        CTestFrame frame;
        m_sync->Start(&frame);
    }

    QTemporaryDir m_certs;
    CGoogleProviderDouble m_provider;
    std::unique_ptr<CGoogleCalendarSync> m_sync;
    int m_codes = 0;
};

TEST_F(GoogleSyncTest, TheFirstLinkReadsEveryPageOnceAndKeepsTokensOutOfTheFile)
{
    ASSERT_TRUE(Link());
    // Exchange: the verifier matched the challenge.
    EXPECT_EQ(m_provider.TokenRequests("authorization_code"), 1);

    const QList<HttpRequest> writerPages = Sent("GET", QStringLiteral("/calendars/") + kWriter + "/events/");
    ASSERT_EQ(writerPages.size(), 3); // 28 items at 10 a page
    EXPECT_TRUE(writerPages[0].query.isEmpty());
    EXPECT_TRUE(writerPages[1].query.startsWith("pageToken="));
    EXPECT_TRUE(writerPages[2].query.startsWith("pageToken="));
    // The calendar id is encoded in the path.
    EXPECT_TRUE(writerPages[0].path.contains("writer%40example.com"));
    EXPECT_TRUE(Sent("GET", "/events/").last().path.contains("team%23reader%40group.example"));

    EXPECT_EQ(Rows(), 30);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where DataType = 3")), QStringLiteral("2"));
    EXPECT_EQ(Value(QStringLiteral("Select ChildFK From Mask Where RepeatFK = ? And ChildFK <> ''"), {kSeries}),
              kMoved);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where RepeatFK = ? And ChildFK = ''"), {kSeries}),
              QStringLiteral("1"));
    EXPECT_FALSE(Value(QStringLiteral("Select nextSyncToken From QDCalender Where GUIDKey = ?"), {kWriter}).isEmpty());

    // The tokens are in the secrets file only.
    EXPECT_EQ(Value(QStringLiteral("Select Option1 || '|' || Option2 From GoogleInfo")), QStringLiteral("|"));
    const QByteArray token = m_provider.AccessToken().toUtf8();
    theLog.Log("test", __LINE__, 1, "flush");
    EXPECT_FALSE(FileBytes(m_dataPath).contains(token));
    EXPECT_FALSE(FileBytes(CLogWriter::Instance().GetPath()).contains(token));
    EXPECT_TRUE(FileBytes(CSecretStore::FilePath()).contains(token));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(CSecretStore::FilePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(GoogleSyncTest, PassesUseSyncTokensAndRepeatedPassesChangeNothing)
{
    ASSERT_TRUE(Link());
    testsupport::CFakeClockScope clock;
    CTestFrame frame;
    m_sync->Start(&frame);
    clock->Advance(1999);
    EXPECT_TRUE(frame.ticks.isEmpty());
    clock->Advance(1);
    EXPECT_EQ(frame.ticks, QList<UINT>{TIMER_GOOGLE_SYNC});

    // The full pass after start.
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());
    EXPECT_EQ(m_provider.TokenRequests("refresh_token"), 1);
    ASSERT_EQ(Sent("GET", "/calendarList").size(), 1);
    EXPECT_TRUE(Sent("GET", "/calendarList")[0].query.startsWith("syncToken="));
    for (const HttpRequest& r : Sent("GET", "/events/"))
        EXPECT_TRUE(r.query.startsWith("syncToken=")) << r.query.constData();

    // Incremental passes: one events read per calendar, nothing else.
    const QString mask = Value(QStringLiteral("Select count(*) From Mask"));
    const QString alarms = Value(QStringLiteral("Select count(*) From GoogleAlarm"));
    for (int pass = 0; pass < 6; ++pass) {
        m_provider.Http().ClearRequests();
        ASSERT_TRUE(m_sync->SyncOnce());
        EXPECT_EQ(m_provider.Http().Requests().size(), 2) << "pass " << pass;
        EXPECT_EQ(Sent("GET", "/events/").size(), 2);
    }
    EXPECT_EQ(Value(QStringLiteral("Select count(*) - count(distinct GUIDKey) From GoogleSchedule")),
              QStringLiteral("0"));
    EXPECT_EQ(Rows(), 30);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask")), mask);
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From GoogleAlarm")), alarms);
    EXPECT_EQ(m_provider.LiveEventCount(), 30);
    EXPECT_EQ(m_doc->GetGoogleSyncFlag(), 0);
}

TEST_F(GoogleSyncTest, RemoteChangesWinAndArrive)
{
    ASSERT_TRUE(Link());
    PublishCalendars();
    EditLocal(QStringLiteral("e01"), QStringLiteral("로컬 수정"));
    m_provider.PutEvent(kWriter, TimedEvent(QStringLiteral("e01"), QStringLiteral("원격 수정"), 2, 9));
    m_provider.PutEvent(kWriter, TimedEvent(QStringLiteral("e99"), QStringLiteral("새 일정"), 3, 9));
    m_provider.CancelEvent(kWriter, QStringLiteral("e02"));
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());

    EXPECT_EQ(Value(QStringLiteral("Select Content || '/' || sync From GoogleSchedule Where GUIDKey = 'e01'")),
              QStringLiteral("원격 수정/0"));
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e99'")), 1);
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e02'")), 0);
    EXPECT_TRUE(Writes().isEmpty());
}

TEST_F(GoogleSyncTest, LocalSchedulesArePostedPutAndDeleted)
{
    ASSERT_TRUE(Link());
    PublishCalendars();
    CGoogleSchedule s = NewLocal(QStringLiteral("a \"quoted\" error 일정"));
    const QString key = s.GetGUIDKey();
    ASSERT_EQ(key.size(), 32);
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());
    ASSERT_EQ(Writes().size(), 1);
    EXPECT_EQ(Writes()[0].method, "POST");
    EXPECT_TRUE(Writes()[0].path.endsWith("/calendars/writer%40example.com/events/"));
    EXPECT_EQ(Writes()[0].Header("Content-Type"), "application/json");
    EXPECT_EQ(m_provider.EventJson(kWriter, key).value(QStringLiteral("summary")).toString(),
              QStringLiteral("a \"quoted\" error 일정"));
    EXPECT_EQ(Value(QStringLiteral("Select sync || '/' || (etag <> '') From GoogleSchedule Where GUIDKey = ?"), {key}),
              QStringLiteral("0/1"));

    EditLocal(key, QStringLiteral("수정됨"));
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());
    ASSERT_EQ(Writes().size(), 1);
    EXPECT_EQ(Writes()[0].method, "PATCH");
    EXPECT_TRUE(Writes()[0].path.endsWith("/events/" + key.toLatin1()));

    // A synced event deleted here: DELETE, then the pull's cancellation
    // removes the row.
    DeleteLocal(key);
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());
    ASSERT_EQ(Writes().size(), 1);
    EXPECT_EQ(Writes()[0].method, "DELETE");
    EXPECT_EQ(Value(QStringLiteral("Select IsDelete || '/' || sync From GoogleSchedule Where GUIDKey = ?"), {key}),
              QStringLiteral("1/0"));
    ASSERT_TRUE(m_sync->SyncOnce());
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = '") + key + "'"), 0);

    // Deleted at the provider already (410), and deleted while an edit was
    // pending: both send the DELETE and settle.
    m_provider.CancelEvent(kWriter, QStringLiteral("e03"));
    DeleteLocal(QStringLiteral("e03"));
    EditLocal(QStringLiteral("e04"), QStringLiteral("편집 중"));
    DeleteLocal(QStringLiteral("e04"));
    m_provider.Http().ClearRequests();
    PublishCalendars(); // a full pass: the pull comes first and the cancellation of e03 arrives
    ASSERT_TRUE(m_sync->SyncOnce());
    QStringList deleted;
    for (const HttpRequest& r : Writes())
        if (r.method == "DELETE")
            deleted << QString::fromLatin1(r.path.mid(r.path.lastIndexOf('/') + 1));
    EXPECT_EQ(deleted, QStringList{QStringLiteral("e04")});
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e03'")), 0);

    // The provider already deleted it and the pull has not told us yet: 410
    // settles the row.
    m_provider.CancelEvent(kWriter, QStringLiteral("e10"));
    Exec(QStringLiteral("Update GoogleSchedule Set sync = 1, IsDelete = 1 Where GUIDKey = 'e10'"));
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->PushLocalChanges());
    ASSERT_EQ(Writes().size(), 1);
    EXPECT_EQ(Writes()[0].method, "DELETE");
    // No cancellation will come for it now: the row goes at once.
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e10'")), 0);
}

TEST_F(GoogleSyncTest, FaultsLeaveRowsPendingAndLaterPassesSettleThem)
{
    ASSERT_TRUE(Link());
    PublishCalendars();

    // The provider applies a POST but the reply is lost: the next pass gets
    // 409 and sends a PUT; one event, one row.
    CGoogleSchedule lost = NewLocal(QStringLiteral("lost reply"));
    m_provider.AddFault({"POST", QStringLiteral("/events/"), CGoogleProviderDouble::Fault::DropAfter, 0});
    m_sync->SyncOnce();
    EXPECT_EQ(Value(QStringLiteral("Select sync From GoogleSchedule Where GUIDKey = ?"), {lost.GetGUIDKey()}),
              QStringLiteral("1"));
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());
    QList<QByteArray> methods;
    for (const HttpRequest& r : Writes())
        methods << r.method;
    EXPECT_EQ(methods, (QList<QByteArray>{"POST", "PATCH"}));
    EXPECT_EQ(Value(QStringLiteral("Select sync From GoogleSchedule Where GUIDKey = ?"), {lost.GetGUIDKey()}),
              QStringLiteral("0"));
    EXPECT_EQ(Rows(QStringLiteral("Where Content = 'lost reply'")), 1);
    EXPECT_EQ(m_provider.LiveEventCount(), 31);

    // An expired token: one refresh, one retry, success; the page the retry
    // read is the one stored.
    EditLocal(QStringLiteral("e05"), QStringLiteral("만료 후"));
    m_provider.PutEvent(kWriter, TimedEvent(QStringLiteral("e97"), QStringLiteral("갱신 후"), 4, 9));
    m_provider.ExpireAccessToken();
    const int refreshes = m_provider.TokenRequests("refresh_token");
    ASSERT_TRUE(m_sync->SyncOnce());
    EXPECT_EQ(m_provider.TokenRequests("refresh_token"), refreshes + 1);
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e97' And Content = '갱신 후'")), 1);
    EXPECT_EQ(m_provider.EventJson(kWriter, QStringLiteral("e05")).value(QStringLiteral("summary")).toString(),
              QStringLiteral("만료 후"));

    // One of three pending rows is refused: it stays pending and is logged;
    // the other two go.
    EditLocal(QStringLiteral("e06"), QStringLiteral("x6"));
    EditLocal(QStringLiteral("e07"), QStringLiteral("x7"));
    EditLocal(QStringLiteral("e08"), QStringLiteral("x8"));
    m_provider.FailEvent(QStringLiteral("e07"), 400);
    testsupport::LogTail log;
    m_sync->SyncOnce();
    EXPECT_EQ(Value(QStringLiteral("Select group_concat(GUIDKey) From GoogleSchedule Where sync = 1")),
              QStringLiteral("e07"));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("Event [e07] not sent, status [400]")));
    m_provider.FailEvent(QStringLiteral("e07"), 0);

    // A DELETE dropped before the provider saw it is sent in the next pass.
    DeleteLocal(QStringLiteral("e09"));
    m_provider.AddFault({"DELETE", QString(), CGoogleProviderDouble::Fault::DropBefore, 0});
    m_sync->SyncOnce();
    EXPECT_EQ(Value(QStringLiteral("Select sync From GoogleSchedule Where GUIDKey = 'e09'")), QStringLiteral("1"));
    ASSERT_TRUE(m_sync->SyncOnce());
    bool cancelled = false;
    EXPECT_TRUE(m_provider.HasEvent(kWriter, QStringLiteral("e09"), &cancelled));
    EXPECT_TRUE(cancelled);

    // A reply cut short is no reply: nothing of it is stored.
    m_provider.PutEvent(kWriter, TimedEvent(QStringLiteral("e98"), QStringLiteral("잘림"), 4, 9));
    m_provider.AddFault({"GET", QStringLiteral("/events/"), CGoogleProviderDouble::Fault::CutShort, 0});
    m_sync->SyncOnce();
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e98'")), 0);
    ASSERT_TRUE(m_sync->SyncOnce());
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e98'")), 1);
}

TEST_F(GoogleSyncTest, LongRepliesAreStoredUnchanged)
{
    // Korean text across byte 20480, and a percent sign that must stay.
    QString description = QStringLiteral("%41 ") + QString(20470, u'a') + QStringLiteral("가나다라마바사")
                          + QString(30000, u'b');
    QJsonObject e = TimedEvent(QStringLiteral("long1"), QStringLiteral("error"), 6, 9);
    e.insert(QStringLiteral("description"), description);
    m_provider.PutEvent(kWriter, e);
    ASSERT_TRUE(Link());
    EXPECT_EQ(Value(QStringLiteral("Select description From GoogleSchedule Where GUIDKey = 'long1'")), description);
    EXPECT_EQ(Value(QStringLiteral("Select Content From GoogleSchedule Where GUIDKey = 'long1'")),
              QStringLiteral("error"));
}

TEST_F(GoogleSyncTest, NoCalendarsOrNoSettingsArmNoTimer)
{
    CTestFrame frame;
    m_sync->Start(&frame);
    EXPECT_FALSE(frame.HasTimer(TIMER_GOOGLE_SYNC));

    ASSERT_TRUE(Link());
    frame.KillTimer(TIMER_GOOGLE_SYNC); // armed by the link
    SetSetting("GoogleApiBase", QString());
    CGoogleCalendarSync other(m_doc.get());
    other.Start(&frame);
    EXPECT_FALSE(frame.HasTimer(TIMER_GOOGLE_SYNC));
    EXPECT_FALSE(other.SyncOnce());
    SetSetting("GoogleApiBase", QStringLiteral("http://127.0.0.1:1"));
    other.Start(&frame);
    EXPECT_FALSE(frame.HasTimer(TIMER_GOOGLE_SYNC));
}

// The tokens an older file keeps in its account rows move to the secret
// store at start, on a worker (the start never waits on a keyring); the
// row gives them up once they are stored. Where the store cannot take
// them, the row keeps them, and the passes sign in with them from there.
TEST_F(GoogleSyncTest, TokensOfAnOlderFileMoveToTheSecretStoreAtStart)
{
    const QString tokensInRow = QStringLiteral("Select Option1 || '|' || Option2 From GoogleInfo");
    {
        SCOPED_TRACE("the store takes them");
        CGoogleInfo old;
        old.kind = QStringLiteral("calendar#calendarList");
        old.Option1 = QStringLiteral("old-access-token");
        old.Option2 = QStringLiteral("old-refresh-token");
        ASSERT_EQ(m_doc->NewData(&old, QStringLiteral("OLD-ACCOUNT")), 0);
        CTestFrame frame;
        m_sync->Start(&frame);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Value(tokensInRow) == QStringLiteral("|"); }, 30000));
        QString value;
        ASSERT_EQ(CSecretStore::Get(CGoogleCalendarSync::AccessTokenName(QStringLiteral("OLD-ACCOUNT")), value),
                  CSecretStore::Found);
        EXPECT_EQ(value, QStringLiteral("old-access-token"));
        ASSERT_EQ(CSecretStore::Get(CGoogleCalendarSync::RefreshTokenName(QStringLiteral("OLD-ACCOUNT")), value),
                  CSecretStore::Found);
        EXPECT_EQ(value, QStringLiteral("old-refresh-token"));
        EXPECT_FALSE(FileBytes(m_dataPath).contains("old-access-token"));
        Exec(QStringLiteral("Delete From GoogleInfo"));
    }
    {
        SCOPED_TRACE("the store cannot take them");
        ASSERT_TRUE(Link());
        const QString key = Value(QStringLiteral("Select GUIDKey From GoogleInfo"));
        const QString access = m_provider.AccessToken();
        const QString refresh = m_provider.RefreshToken();
        Exec(QStringLiteral("Update GoogleInfo Set Option1 = ?, Option2 = ?"), {access, refresh});
        ASSERT_TRUE(CSecretStore::Remove(CGoogleCalendarSync::AccessTokenName(key)));
        ASSERT_TRUE(CSecretStore::Remove(CGoogleCalendarSync::RefreshTokenName(key)));
        // Nothing can be written where the store's file goes.
        ASSERT_TRUE(QFile::remove(CSecretStore::FilePath()));
        ASSERT_TRUE(QDir().mkpath(CSecretStore::FilePath()));
        const auto unblock = qScopeGuard([] { QDir().rmdir(CSecretStore::FilePath()); });
        CTestFrame frame;
        m_sync->Start(&frame);
        m_provider.Http().ClearRequests();
        // Signed in with the row's refresh token (the access token it keeps
        // is refreshed again for each read that finds it stale).
        EXPECT_TRUE(m_sync->SyncOnce());
        EXPECT_GE(m_provider.TokenRequests("refresh_token"), 1);
        EXPECT_EQ(Sent("GET", "/calendarList").size(), 1);
        EXPECT_EQ(Value(tokensInRow), access + '|' + refresh);
    }
}

TEST_F(GoogleSyncTest, StopAbortsTheRequestInFlightAndEndsEveryLaterPass)
{
    ASSERT_TRUE(Link());
    PublishCalendars();
    NewLocal(QStringLiteral("never sent"));
    m_provider.PutEvent(kWriter, TimedEvent(QStringLiteral("e97"), QStringLiteral("멈춤"), 7, 9));
    m_provider.AddFault({"GET", QStringLiteral("/events/"), CGoogleProviderDouble::Fault::Hang, 0});
    m_provider.Http().ClearRequests();
    std::thread pass([this]() { m_sync->SyncOnce(); });
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !Sent("GET", "/events/").isEmpty(); }, 60000));
    m_sync->RequestStop();
    pass.join();
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e97'")), 0);
    const qsizetype sent = m_provider.Http().Requests().size();
    EXPECT_FALSE(m_sync->SyncOnce());
    EXPECT_EQ(m_provider.Http().Requests().size(), sent);
    EXPECT_TRUE(Writes().isEmpty());
}

TEST_F(GoogleSyncTest, AFullReadAfterAnExpiredSyncTokenRemovesWhatTheProviderDeleted)
{
    ASSERT_TRUE(Link());
    PublishCalendars();
    ASSERT_TRUE(m_sync->SyncOnce()); // the full pass after start
    // Deleted at the provider while its sync token expired: only a full
    // read can tell, by not listing it.
    m_provider.CancelEvent(kWriter, QStringLiteral("e02"));
    m_provider.ExpireSyncTokens();
    CGoogleSchedule pending = NewLocal(QStringLiteral("아직 안 보냄"));
    EditLocal(QStringLiteral("e05"), QStringLiteral("보낼 수정"));
    const int refreshes = m_provider.TokenRequests("refresh_token");
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());

    // 410, then at once the whole calendar; no refresh, no second try.
    const QList<HttpRequest> reads = Sent("GET", QStringLiteral("/calendars/") + kWriter + "/events/");
    ASSERT_GE(reads.size(), 2);
    EXPECT_TRUE(reads[0].query.startsWith("syncToken="));
    EXPECT_TRUE(reads[1].query.isEmpty());
    EXPECT_EQ(m_provider.TokenRequests("refresh_token"), refreshes);
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = 'e02'")), 0);
    // Rows still to be sent stay and are sent.
    EXPECT_EQ(m_provider.EventJson(kWriter, QStringLiteral("e05")).value(QStringLiteral("summary")).toString(),
              QStringLiteral("보낼 수정"));
    EXPECT_TRUE(m_provider.HasEvent(kWriter, pending.GetGUIDKey()));
    EXPECT_EQ(Rows(QStringLiteral("Where IsDelete = 0")), m_provider.LiveEventCount());
    // The series' exceptions survive the full read.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where RepeatFK = ?"), {kSeries}), QStringLiteral("2"));

    // A read that fails, retried and failing again, fails the pass and keeps
    // the token.
    const QString token = Value(QStringLiteral("Select nextSyncToken From QDCalender Where GUIDKey = ?"), {kWriter});
    for (int i = 0; i < 2; ++i)
        m_provider.AddFault({"GET", QStringLiteral("/calendars/") + kWriter, CGoogleProviderDouble::Fault::Status, 500});
    EXPECT_FALSE(m_sync->SyncOnce());
    EXPECT_EQ(Value(QStringLiteral("Select nextSyncToken From QDCalender Where GUIDKey = ?"), {kWriter}), token);
}

TEST_F(GoogleSyncTest, EditsKeepWhatOnlyTheProviderHoldsAndExceptionsTravelBothWays)
{
    QJsonObject series = TimedEvent(QStringLiteral("s2"), QStringLiteral("격주 점검"), 5, 10);
    for (const char* side : {"start", "end"}) {
        QJsonObject t = series.value(QLatin1String(side)).toObject();
        t.insert(QStringLiteral("timeZone"), QStringLiteral("Asia/Seoul"));
        series.insert(QLatin1String(side), t);
    }
    series.insert(QStringLiteral("recurrence"),
                  QJsonArray{QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO"),
                             QStringLiteral("EXDATE;TZID=Asia/Seoul:20250512T100000"),
                             QStringLiteral("RDATE;TZID=Asia/Seoul:20250611T100000")});
    series.insert(QStringLiteral("colorId"), QStringLiteral("5"));
    series.insert(QStringLiteral("attendees"),
                  QJsonArray{QJsonObject{{QStringLiteral("email"), QStringLiteral("guest@example.com")}}});
    m_provider.PutEvent(kWriter, series);
    ASSERT_TRUE(Link());
    PublishCalendars();
    // The provider's EXDATE hides that occurrence here.
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where RepeatFK = 's2' And DataType = 3 And abs(StartDay - ?) < 0.00001"),
                    {CSqlValue(At(2025, 5, 12, 10))}),
              QStringLiteral("1"));

    // Renamed here, and one more occurrence hidden here.
    CMask mine(DT_MASK);
    mine.RecordType = 3;
    mine.RepeatFK = QStringLiteral("s2");
    mine.StartDay = At(2025, 5, 19, 10);
    mine.EndDay = At(2025, 5, 19, 11);
    ASSERT_EQ(m_doc->NewData(&mine), 0);
    EditLocal(QStringLiteral("s2"), QStringLiteral("주간 점검"));
    m_provider.Http().ClearRequests();
    ASSERT_TRUE(m_sync->SyncOnce());
    ASSERT_EQ(Writes().size(), 1);
    EXPECT_EQ(Writes()[0].method, "PATCH");
    const QJsonObject at = m_provider.EventJson(kWriter, QStringLiteral("s2"));
    EXPECT_EQ(at.value(QStringLiteral("summary")).toString(), QStringLiteral("주간 점검"));
    EXPECT_EQ(at.value(QStringLiteral("colorId")).toString(), QStringLiteral("5"));
    EXPECT_EQ(at.value(QStringLiteral("attendees")).toArray().size(), 1);
    EXPECT_EQ(at.value(QStringLiteral("recurrence")).toArray(),
              (QJsonArray{QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=MO"),
                          QStringLiteral("EXDATE;TZID=Asia/Seoul:20250512T100000"),
                          QStringLiteral("RDATE;TZID=Asia/Seoul:20250611T100000"),
                          QStringLiteral("EXDATE:20250519T010000Z")}));
    // Read back: no second row for either occurrence.
    ASSERT_TRUE(m_sync->SyncOnce());
    ASSERT_TRUE(m_sync->SyncOnce());
    EXPECT_EQ(Value(QStringLiteral("Select count(*) From Mask Where RepeatFK = 's2'")), QStringLiteral("2"));
    EXPECT_EQ(Value(QStringLiteral("Select sync From GoogleSchedule Where GUIDKey = 's2'")), QStringLiteral("0"));

    // A timed series made here names its zone, so the provider takes it.
    CGoogleSchedule weekly = NewLocal(QStringLiteral("새 반복"));
    Exec(QStringLiteral("Update GoogleSchedule Set Repeat = 3, RepeatDayOfWeek = 32, RepeatTime = 1, "
                        "RepeatStartDate = StartTime Where GUIDKey = ?"),
         {weekly.GetGUIDKey()});
    ASSERT_TRUE(m_sync->SyncOnce());
    EXPECT_EQ(Value(QStringLiteral("Select sync From GoogleSchedule Where GUIDKey = ?"), {weekly.GetGUIDKey()}),
              QStringLiteral("0"));
    EXPECT_EQ(m_provider.EventJson(kWriter, weekly.GetGUIDKey())
                  .value(QStringLiteral("start")).toObject().value(QStringLiteral("timeZone")).toString(),
              GoogleLocalTimeZoneId());
}

TEST_F(GoogleSyncTest, ADeletionAfterALostPostReplyReachesTheProvider)
{
    ASSERT_TRUE(Link());
    PublishCalendars();
    CGoogleSchedule lost = NewLocal(QStringLiteral("응답 잃음"));
    m_provider.AddFault({"POST", QStringLiteral("/events/"), CGoogleProviderDouble::Fault::DropAfter, 0});
    m_sync->SyncOnce();
    ASSERT_TRUE(m_provider.HasEvent(kWriter, lost.GetGUIDKey()));
    ASSERT_EQ(Value(QStringLiteral("Select etag From GoogleSchedule Where GUIDKey = ?"), {lost.GetGUIDKey()}),
              QString());
    DeleteLocal(lost.GetGUIDKey());
    // Never sent at all: the DELETE finds nothing, and the row goes.
    CGoogleSchedule never = NewLocal(QStringLiteral("안 보냄"));
    DeleteLocal(never.GetGUIDKey());
    ASSERT_TRUE(m_sync->SyncOnce());
    ASSERT_TRUE(m_sync->SyncOnce());
    bool cancelled = false;
    EXPECT_TRUE(m_provider.HasEvent(kWriter, lost.GetGUIDKey(), &cancelled));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = '") + lost.GetGUIDKey() + "'"), 0);
    EXPECT_EQ(Rows(QStringLiteral("Where GUIDKey = '") + never.GetGUIDKey() + "'"), 0);
    EXPECT_FALSE(m_provider.HasEvent(kWriter, never.GetGUIDKey()));
}

TEST_F(GoogleSyncTest, ARevokedSignInIsToldOnceAndChangesWait)
{
    ASSERT_TRUE(Link());
    PublishCalendars();
    EditLocal(QStringLiteral("e05"), QStringLiteral("기다림"));
    m_provider.RevokeRefreshToken();
    const int refreshes = m_provider.TokenRequests("refresh_token");
    Expect(19294);
    testsupport::LogTail log;
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_FALSE(m_sync->SyncOnce());
        QCoreApplication::processEvents();
        // One refresh a pass, not one for each request.
        EXPECT_EQ(m_provider.TokenRequests("refresh_token"), refreshes + pass + 1);
    }
    EXPECT_EQ(AskedMessages(), QList<int>{19294});
    EXPECT_EQ(log.Text().count(QStringLiteral("was refused (invalid_grant)")), 1);
    EXPECT_FALSE(log.Text().contains(m_provider.RefreshToken()));
    EXPECT_EQ(Value(QStringLiteral("Select sync From GoogleSchedule Where GUIDKey = 'e05'")), QStringLiteral("1"));
}

// ---- mixed runs ------------------------------------------------------------------------

// Both sides as one comparable picture of the writer calendar: each live
// event (title, times, rule) and the occurrences each series hides.
QStringList ProviderPicture(const CGoogleProviderDouble& provider)
{
    QStringList out;
    std::map<QString, QSet<QString>> hidden;
    std::map<QString, CGoogleSchedule> series;
    for (const QJsonObject& e : provider.AllEvents(kWriter)) {
        const QString id = e.value(QStringLiteral("id")).toString();
        const QString parent = e.value(QStringLiteral("recurringEventId")).toString();
        if (!parent.isEmpty()) {
            const QJsonObject o = e.value(QStringLiteral("originalStartTime")).toObject();
            hidden[parent].insert(ParseGoogleDateTime(o.value(QStringLiteral("dateTime")).toString()).Format("%Y%m%d%H%M%S"));
        }
        if (e.value(QStringLiteral("status")).toString() == u"cancelled")
            continue;
        CGoogleSchedule s;
        if (!FromEventJson(s, e, nullptr))
            continue;
        out << QStringLiteral("E %1 %2 %3 %4 %5").arg(id, s.Content, s.StartTime.Format("%Y%m%d%H%M%S"),
                                                      s.EndTime.Format("%Y%m%d%H%M%S"), BuildRecurrenceRule(s));
        if (s.Repeat != 0) {
            series[id] = s;
            for (const COleDateTime& d : GoogleExceptionStarts(s, e.value(QStringLiteral("recurrence")).toArray()))
                hidden[id].insert(d.Format("%Y%m%d%H%M%S"));
        }
    }
    for (const auto& [id, dates] : hidden) {
        if (!series.count(id) || dates.isEmpty())
            continue;
        QStringList sorted(dates.begin(), dates.end());
        sorted.sort();
        out << QStringLiteral("X %1 %2").arg(id, sorted.join(u','));
    }
    out.sort();
    return out;
}

QStringList LocalPicture(CTrellaneDoc& doc)
{
    QStringList out;
    CRecordPtrList rows;
    EXPECT_EQ(doc.GetData(DT_GOOGLESCHEDULE, rows, nullptr, CQueryCondition()), 0);
    for (CBaseData* r : rows) {
        const auto* s = static_cast<const CGoogleSchedule*>(r);
        if (s->IsDelete || s->id != kWriter)
            continue;
        out << QStringLiteral("E %1 %2 %3 %4 %5").arg(s->GetGUIDKey(), s->Content, s->StartTime.Format("%Y%m%d%H%M%S"),
                                                      s->EndTime.Format("%Y%m%d%H%M%S"), BuildRecurrenceRule(*s));
        if (s->Repeat == 0)
            continue;
        QStringList dates;
        for (CQDRecordsetPtr rs = doc.QuerySelect(
                 QStringLiteral("Select StartDay From Mask Where DataType = 3 And IsDelete = 0 And RepeatFK = ? "
                                "Order By StartDay"),
                 {s->GetGUIDKey()});
             rs && !rs->IsEOF(); rs->MoveNext())
            dates << rs->GetDate("StartDay").Format("%Y%m%d%H%M%S");
        if (!dates.isEmpty())
            out << QStringLiteral("X %1 %2").arg(s->GetGUIDKey(), dates.join(u','));
    }
    out.sort();
    return out;
}

TEST_F(GoogleSyncTest, MixedRunsEndWithBothSidesAlike)
{
    // Five runs one after the other, each ending with both sides alike.
    ASSERT_TRUE(Link());
    PublishCalendars();
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        std::mt19937 rng(unsigned(run + 1));
        auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
        auto liveLocal = [this](bool seriesOnly) {
            QStringList keys;
            for (CQDRecordsetPtr rs = m_doc->QuerySelect(
                     QStringLiteral("Select GUIDKey From GoogleSchedule Where IsDelete = 0 And id = ? %1 Order By GUIDKey")
                         .arg(seriesOnly ? QStringLiteral("And Repeat <> 0") : QString()),
                     {kWriter});
                 rs && !rs->IsEOF(); rs->MoveNext())
                keys << rs->GetString("GUIDKey");
            return keys;
        };
        auto liveRemote = [this](bool seriesOnly) {
            std::vector<QJsonObject> events;
            for (const QJsonObject& e : m_provider.AllEvents(kWriter))
                if (e.value(QStringLiteral("status")).toString() != u"cancelled"
                    && !e.contains(QStringLiteral("recurringEventId"))
                    && (!seriesOnly || !e.value(QStringLiteral("recurrence")).toArray().isEmpty()))
                    events.push_back(e);
            return events;
        };
        // What the provider keeps of an event: its own fields only.
        auto stored = [](QJsonObject e) {
            for (const char* key : {"kind", "etag", "status", "htmlLink", "created", "updated"})
                e.remove(QLatin1String(key));
            return e;
        };
        int serial = 0;
        for (int round = 0; round < 10; ++round) {
            if (round == 3)
                m_provider.ExpireSyncTokens();
            if (round == 6) {
                // One POST reaches the provider and its reply is lost.
                NewLocal(QStringLiteral("잃은 응답 %1").arg(run));
                m_provider.AddFault({"POST", QStringLiteral("/events/"), CGoogleProviderDouble::Fault::DropAfter, 0});
            }
            for (int step = 0; step < 3; ++step) {
                const QString title = QStringLiteral("t%1-%2").arg(round).arg(++serial);
                switch (pick(8)) {
                case 0: { // added here
                    CGoogleSchedule s = NewLocal(title);
                    if (pick(3) == 0)
                        Exec(QStringLiteral("Update GoogleSchedule Set Repeat = 3, RepeatDayOfWeek = 32, "
                                            "RepeatTime = 1, RepeatStartDate = StartTime Where GUIDKey = ?"),
                             {s.GetGUIDKey()});
                    break;
                }
                case 1: { // edited here
                    const QStringList keys = liveLocal(false);
                    if (!keys.isEmpty())
                        EditLocal(keys[pick(int(keys.size()))], title);
                    break;
                }
                case 2: { // deleted here
                    const QStringList keys = liveLocal(false);
                    if (!keys.isEmpty())
                        DeleteLocal(keys[pick(int(keys.size()))]);
                    break;
                }
                case 3: { // added there
                    QJsonObject e = TimedEvent(QStringLiteral("r%1x%2").arg(run).arg(serial), title, 1 + pick(28), 8);
                    if (pick(3) == 0)
                        e.insert(QStringLiteral("recurrence"), QJsonArray{QStringLiteral("RRULE:FREQ=WEEKLY;BYDAY=TU")});
                    m_provider.PutEvent(kWriter, e);
                    break;
                }
                case 4: { // edited there
                    const auto events = liveRemote(false);
                    if (!events.empty()) {
                        QJsonObject e = stored(events[size_t(pick(int(events.size())))]);
                        e.insert(QStringLiteral("summary"), title);
                        m_provider.PutEvent(kWriter, e);
                    }
                    break;
                }
                case 5: { // deleted there
                    const auto events = liveRemote(false);
                    if (!events.empty())
                        m_provider.CancelEvent(kWriter,
                                               events[size_t(pick(int(events.size())))].value(QStringLiteral("id")).toString());
                    break;
                }
                case 6: { // one occurrence hidden here
                    const QStringList keys = liveLocal(true);
                    if (keys.isEmpty())
                        break;
                    const QString key = keys[pick(int(keys.size()))];
                    CRecordPtrList rows;
                    ASSERT_EQ(m_doc->GetData(DT_GOOGLESCHEDULE, rows, nullptr, CQueryCondition()), 0);
                    for (CBaseData* r : rows) {
                        const auto* s = static_cast<const CGoogleSchedule*>(r);
                        if (s->GetGUIDKey() != key)
                            continue;
                        CMask mask(DT_MASK);
                        mask.RecordType = 3;
                        mask.RepeatFK = key;
                        mask.StartDay = s->StartTime + COleDateTimeSpan(double(7 * (1 + pick(6))));
                        mask.EndDay = s->EndTime + (mask.StartDay - s->StartTime);
                        // As the views do: an occurrence is hidden once.
                        if (Value(QStringLiteral("Select count(*) From Mask Where RepeatFK = ? And IsDelete = 0 "
                                                 "And abs(StartDay - ?) < 0.00001"),
                                  {key, CSqlValue(mask.StartDay)})
                            != u"0")
                            break;
                        ASSERT_EQ(m_doc->NewData(&mask), 0);
                        Exec(QStringLiteral("Update GoogleSchedule Set sync = 1 Where GUIDKey = ?"), {key});
                    }
                    break;
                }
                default: { // one occurrence hidden there
                    const auto events = liveRemote(true);
                    if (events.empty())
                        break;
                    QJsonObject e = stored(events[size_t(pick(int(events.size())))]);
                    CGoogleSchedule s;
                    QJsonObject full = e;
                    full.insert(QStringLiteral("kind"), QStringLiteral("calendar#event"));
                    if (!FromEventJson(s, full, nullptr))
                        break;
                    QJsonArray lines = e.value(QStringLiteral("recurrence")).toArray();
                    lines.append(QStringLiteral("EXDATE:")
                                 + FormatUtcBasic(s.StartTime + COleDateTimeSpan(double(7 * (1 + pick(6))))));
                    e.insert(QStringLiteral("recurrence"), lines);
                    m_provider.PutEvent(kWriter, e);
                    break;
                }
                }
            }
            m_sync->SyncOnce();
        }
        for (int settle = 0; settle < 3; ++settle)
            m_sync->SyncOnce();
        EXPECT_EQ(LocalPicture(*m_doc), ProviderPicture(m_provider));
        EXPECT_EQ(Value(QStringLiteral("Select count(*) From GoogleSchedule Where sync = 1")), QStringLiteral("0"));
        EXPECT_EQ(Value(QStringLiteral("Select count(*) - count(distinct RepeatFK || '/' || cast(round(StartDay * 86400) as integer)) From Mask "
                                       "Where IsDelete = 0")),
                  QStringLiteral("0"));
    }
}

} // namespace

// ---- linking through the browser ----------------------------------------------

#include <QDesktopServices>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include "exchange/GoogleAuthDlg.h"

namespace {

// Stands in for the desktop's browser: records the address and runs what
// the test says with it.
class CBrowserStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
    std::function<void(const QUrl&)> onOpen;
public slots:
    void open(const QUrl& url)
    {
        opened << url;
        if (onOpen)
            onOpen(url);
    }
};

class GoogleLinkTest : public GoogleSyncTest
{
protected:
    void SetUp() override
    {
        GoogleSyncTest::SetUp();
        if (IsSkipped())
            return;
        m_curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        GoogleSyncTest::TearDown();
    }
    // Runs curl with the arguments without blocking the listener; done gets
    // its output.
    void Curl(const QStringList& arguments, std::function<void(const QByteArray&)> done)
    {
        auto* p = new QProcess(&m_browser);
        QObject::connect(p, &QProcess::finished, p, [p, done]() {
            done(p->readAllStandardOutput());
            p->deleteLater();
        });
        p->start(m_curl, arguments);
    }
    static quint16 RedirectPort(const QUrl& consent)
    {
        return QUrl(QUrlQuery(consent).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded)).port();
    }

    CBrowserStandIn m_browser;
    QString m_curl;
};

TEST_F(GoogleLinkTest, TheBrowserComesBackWithACodeAndTheAccountIsLinked)
{
    if (m_curl.isEmpty())
        GTEST_SKIP() << "curl missing";
    testsupport::CFakeClockScope clock;
    CTestFrame frame;
    m_sync->Start(&frame);
    EXPECT_FALSE(frame.HasTimer(TIMER_GOOGLE_SYNC)); // no calendars yet
    QByteArray landed;
    m_browser.onOpen = [&](const QUrl& url) {
        // The browser follows the consent redirect to the loopback listener.
        Curl({QStringLiteral("--cacert"), m_certs.path() + "/server.pem", QStringLiteral("-s"), QStringLiteral("-L"),
              url.toString(QUrl::FullyEncoded)},
             [&](const QByteArray& out) { landed = out; });
    };
    CGoogleAuthDlg dialog(nullptr, m_sync.get());
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(dialog.Linked());
    ASSERT_EQ(m_browser.opened.size(), 1);
    const QUrlQuery consent(m_browser.opened[0]);
    EXPECT_EQ(m_browser.opened[0].path(), QStringLiteral("/o/oauth2/auth"));
    EXPECT_EQ(consent.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
    EXPECT_EQ(consent.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded),
              QStringLiteral("https://www.googleapis.com/auth/calendar"));
    EXPECT_EQ(consent.queryItemValue(QStringLiteral("state")).size(), 43);
    // The token endpoint checked the verifier against this challenge.
    EXPECT_EQ(consent.queryItemValue(QStringLiteral("code_challenge")), m_provider.lastChallenge());
    EXPECT_EQ(m_provider.TokenRequests("authorization_code"), 1);
    EXPECT_EQ(Rows(), 30);
    EXPECT_EQ(m_doc->GetCalendarList().GetCount(), 2);
    // The first pass comes 2 s later, as after a start.
    clock->Advance(1999);
    EXPECT_TRUE(frame.ticks.isEmpty());
    clock->Advance(1);
    EXPECT_EQ(frame.ticks, QList<UINT>{TIMER_GOOGLE_SYNC});
    ASSERT_TRUE(QTest::qWaitFor([&]() { return !landed.isEmpty(); }, 30000));
    EXPECT_TRUE(QString::fromUtf8(landed).contains(QStringLiteral("연결되었습니다")));
}

TEST_F(GoogleLinkTest, WithoutABrowserTheAddressIsShownAndTheAnswerStillLinks)
{
    if (m_curl.isEmpty())
        GTEST_SKIP() << "curl missing";
    // A desktop where nothing opens an address: no handler, no program on
    // the PATH, no BROWSER.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const bool hadBrowser = qEnvironmentVariableIsSet("BROWSER");
    qputenv("PATH", "");
    qunsetenv("BROWSER");
    QDir().mkpath(QFileInfo(theLog.GetPath()).absolutePath());
    testsupport::LogTail tail;
    CGoogleAuthDlg dialog(nullptr, m_sync.get());
    QString shown;
    QTimer::singleShot(0, &dialog, [&]() {
        ASSERT_TRUE(dialog.GetAddressBox());
        shown = dialog.GetAddressBox()->text();
        EXPECT_EQ(dialog.GetAddressBox()->selectedText(), shown);
        testsupport::SaveShot(&dialog, QStringLiteral("google_auth_no_browser"));
        // The user pastes the address into a browser elsewhere.
        Curl({QStringLiteral("--cacert"), m_certs.path() + "/server.pem", QStringLiteral("-s"), QStringLiteral("-L"),
              shown},
             [](const QByteArray&) {});
    });
    const int result = dialog.DoModal();
    qputenv("PATH", path);
    if (hadBrowser)
        qputenv("BROWSER", browser);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(dialog.Linked());
    const QUrl consent(shown);
    EXPECT_EQ(consent.path(), QStringLiteral("/o/oauth2/auth"));
    EXPECT_EQ(QUrlQuery(consent).queryItemValue(QStringLiteral("state")).size(), 43);
    EXPECT_TRUE(m_browser.opened.isEmpty());
    EXPECT_EQ(m_provider.TokenRequests("authorization_code"), 1);
    const QString log = tail.Text();
    EXPECT_TRUE(log.contains(QStringLiteral("Warning : CGoogleAuthDlg::DoModal"))) << log.toStdString();
    // The address carries this run's state: it is shown, never logged.
    EXPECT_FALSE(log.contains(QUrlQuery(consent).queryItemValue(QStringLiteral("state")))) << log.toStdString();
}

TEST_F(GoogleLinkTest, AWrongStateIsRefusedAndCancelClosesThePort)
{
    if (m_curl.isEmpty())
        GTEST_SKIP() << "curl missing";
    CGoogleAuthDlg dialog(nullptr, m_sync.get());
    QByteArray status;
    quint16 port = 0;
    m_browser.onOpen = [&](const QUrl& url) {
        port = RedirectPort(url);
        const QString wrong = QStringLiteral("http://127.0.0.1:%1/?code=stolen&state=guess").arg(port);
        Curl({QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
              QStringLiteral("%{http_code}"), wrong},
             [&](const QByteArray& out) {
                 status = out;
                 EXPECT_NE(dialog.ListenerPort(), 0); // still waiting
                 testsupport::SaveShot(&dialog, QStringLiteral("google_auth"));
                 QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
             });
    };
    EXPECT_NE(dialog.DoModal(), IDOK);
    EXPECT_EQ(status, "400");
    EXPECT_EQ(m_provider.TokenRequests("authorization_code"), 0);
    QCoreApplication::processEvents();
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(5000));
}

TEST_F(GoogleLinkTest, WithoutServiceAddressesNothingListens)
{
    SetSetting("GoogleOAuthBase", QString());
    Expect(19290);
    CGoogleAuthDlg dialog(nullptr, m_sync.get());
    EXPECT_NE(dialog.DoModal(), IDOK);
    EXPECT_TRUE(m_browser.opened.isEmpty());
    EXPECT_EQ(dialog.ListenerPort(), 0);
    EXPECT_EQ(AskedMessages(), QList<int>{19290});
}

TEST_F(GoogleSyncTest, OnlyTheTrustedCertificateIsAccepted)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl missing";
    // openssl's own server hands out a canned calendar list.
    const QString root = m_certs.path() + QStringLiteral("/www");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/calendar/v3/users/me")));
    ASSERT_TRUE(WriteBytes(root + QStringLiteral("/calendar/v3/users/me/calendarList"),
                           R"({"kind":"calendar#calendarList","nextSyncToken":"t1","items":[
                              {"kind":"calendar#calendarListEntry","id":"tls@example.com","accessRole":"owner"}]})"));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.setWorkingDirectory(root);
    server.start(openssl, {QStringLiteral("s_server"), QStringLiteral("-accept"), QString::number(port),
                           QStringLiteral("-cert"), m_certs.path() + "/server.pem", QStringLiteral("-key"),
                           m_certs.path() + "/server.key", QStringLiteral("-WWW"), QStringLiteral("-quiet")});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        return s.waitForConnected(200);
    }, 30000));
    SetSetting("GoogleApiBase", QStringLiteral("https://127.0.0.1:%1").arg(port));

    CGoogleTransport untrusted;
    untrusted.timeoutMs = 30000;
    CGoogleCalendarSync refusing(m_doc.get(), untrusted);
    refusing.Start(nullptr);
    CGoogleInfo account;
    account.SetGUIDKey(QStringLiteral("ACCOUNT"));
    account.Option1 = QStringLiteral("t");
    testsupport::LogTail log;
    EXPECT_FALSE(refusing.PullCalendarList(account));
    EXPECT_TRUE(log.Text().contains(QStringLiteral("curl code [60]")));
    EXPECT_EQ(Count(QStringLiteral("QDCalender")), 0);

    m_sync->Start(nullptr);
    EXPECT_TRUE(m_sync->PullCalendarList(account));
    EXPECT_EQ(Value(QStringLiteral("Select GUIDKey From QDCalender")), QStringLiteral("tls@example.com"));
    server.kill();
    server.waitForFinished();
}

} // namespace

#include "GoogleSyncTest.moc"
