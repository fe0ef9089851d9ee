// A full read of 5,000 events in 20 pages from the provider double (no
// stored sync token), against a baseline of the same 20 GETs with libcurl,
// QJsonDocument parsing of each page and one prepared INSERT per event in
// one transaction. Median of 5 interleaved runs; target: within 2x.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <curl/curl.h>

#include <cstdio>
#include <vector>

#include "BenchUtil.h"
#include "common/HttpsRequest.h"
#include "common/QDRegistry.h"
#include "common/SecretStore.h"
#include "data/QDCalender.h"
#include "data/TrellaneDoc.h"
#include "exchange/GoogleCalendarSync.h"
#include "support/GoogleProviderDouble.h"

namespace {

// 5,000 events at 250 per page make the 20 pages of the full read.
constexpr int kEvents = 5000;
constexpr int kPageSize = 250;
const QString kCalendar = QStringLiteral("bench@example.com");

// Recreates the scratch table before the timer starts. It then times, in milliseconds, every GET,
// the JSON parse and the inserts, up to and including the commit.
double Baseline(const QString& base, const QString& ca, const QString& token, const QString& scratch)
{
    sqlite3* db = nullptr;
    bench::Check(sqlite3_open(QFile::encodeName(scratch).constData(), &db), db, "open");
    bench::Check(sqlite3_exec(db, "DROP TABLE IF EXISTS e; CREATE TABLE e (id TEXT, etag TEXT, summary TEXT, "
                                  "start TEXT, end TEXT)", nullptr, nullptr, nullptr), db, "create");
    QElapsedTimer timer;
    timer.start();
    bench::Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* insert = nullptr;
    bench::Check(sqlite3_prepare_v2(db, "INSERT INTO e VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr), db, "prepare");
    QString pageToken;
    for (;;) {
        CHttpsRequest request;
        // The first request has no page token; later ones pass the nextPageToken of the page
        // before. The @ in the calendar id is written percent-encoded as %40.
        request.url = base + QStringLiteral("/calendar/v3/calendars/bench%40example.com/events/")
                      + (pageToken.isEmpty() ? QString() : QStringLiteral("?pageToken=") + pageToken);
        request.caFile = ca;
        request.headers << ("Authorization: Bearer " + token.toUtf8());
        const CHttpsReply reply = PerformHttpsRequest(request);
        // If the body is not a JSON object, the page comes out empty: it has no items and no next
        // token, so the loop ends.
        const QJsonObject page = QJsonDocument::fromJson(reply.body).object();
        for (const QJsonValue& v : page.value(QStringLiteral("items")).toArray()) {
            const QJsonObject e = v.toObject();
            bench::BindText(insert, 1, e.value(QStringLiteral("id")).toString());
            bench::BindText(insert, 2, e.value(QStringLiteral("etag")).toString());
            bench::BindText(insert, 3, e.value(QStringLiteral("summary")).toString());
            bench::BindText(insert, 4, e.value(QStringLiteral("start")).toObject().value(QStringLiteral("dateTime")).toString());
            bench::BindText(insert, 5, e.value(QStringLiteral("end")).toObject().value(QStringLiteral("dateTime")).toString());
            bench::Check(sqlite3_step(insert), db, "insert");
            sqlite3_reset(insert);
        }
        pageToken = page.value(QStringLiteral("nextPageToken")).toString();
        // An empty or absent nextPageToken marks the last page.
        if (pageToken.isEmpty())
            break;
    }
    sqlite3_finalize(insert);
    bench::Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // libcurl is set up globally before any request and cleaned up at the end.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    CSecretStore::UseFileStoreOnly(true);
    const QString live = home.filePath(QStringLiteral("live"));
    if (!bench::CopyBlankDataFiles(live))
        return 2;
    // The double's server certificate and key are written into the temporary folder, and the HTTPS
    // requests are checked against that certificate file.
    if (!testsupport::CHttpsDouble::MakeCertificate(home.path(), QStringLiteral("server"))) {
        std::fprintf(stderr, "openssl missing\n");
        return 2;
    }
    testsupport::CGoogleProviderDouble provider;
    if (!provider.Start(home.filePath(QStringLiteral("server.pem")), home.filePath(QStringLiteral("server.key"))))
        return 2;
    provider.AddCalendar(kCalendar, QStringLiteral("bench"), QStringLiteral("owner"));
    for (int i = 0; i < kEvents; ++i) {
        // The month is 1 + i % 12 and the day 1 + i % 28, both two digits; for example, i = 13
        // gives 2025-02-14T10:00:00+09:00. Start and end are the same instant.
        const QString when = QStringLiteral("2025-%1-%2T10:00:00+09:00").arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        provider.PutEvent(kCalendar, QJsonObject{
            {QStringLiteral("id"), QStringLiteral("ev%1").arg(i)},
            {QStringLiteral("summary"), QStringLiteral("일정 %1").arg(i)},
            {QStringLiteral("start"), QJsonObject{{QStringLiteral("dateTime"), when}}},
            {QStringLiteral("end"), QJsonObject{{QStringLiteral("dateTime"), when}}},
            {QStringLiteral("reminders"), QJsonObject{{QStringLiteral("useDefault"), true}}}});
    }
    provider.SetPageSize(kPageSize);
    CQDRegistry registry;
    registry.Open(QStringLiteral("SOFTWARE\\DUNMARROW\\KV"));
    // Both base URLs and the client id are pointed at the provider double.
    registry.SetString(QStringLiteral("GoogleOAuthBase"), provider.BaseUrl());
    registry.SetString(QStringLiteral("GoogleApiBase"), provider.BaseUrl());
    registry.SetString(QStringLiteral("GoogleClientId"), provider.clientId);

    CTrellaneDoc doc(live + QStringLiteral("/KVEData.vdb"), live + QStringLiteral("/KVEFile.vdb"));
    CGoogleTransport transport;
    transport.caFile = home.filePath(QStringLiteral("server.pem"));
    CGoogleCalendarSync sync(&doc, transport);
    // One calendar with its account, as a link leaves them.
    CGoogleInfo account;
    account.SetGUIDKey(QStringLiteral("BENCH-ACCOUNT"));
    account.kind = QStringLiteral("calendar#calendarList");
    doc.NewData(&account, account.GetGUIDKey());
    // The double's access token is stored under the name CGoogleCalendarSync gives for this
    // account's key.
    CSecretStore::Set(CGoogleCalendarSync::AccessTokenName(account.GetGUIDKey()), provider.AccessToken());
    CQDCalender calendar;
    calendar.account = account;
    calendar.accessRole = CQDCalender::AccessOwner;
    doc.NewData(&calendar, kCalendar);

    std::vector<double> measured;
    std::vector<double> baseline;
    for (int run = 0; run < 5; ++run) {
        // Clearing the stored events and every nextSyncToken before each run makes each PullEvents
        // a full read, not a continuation.
        doc.GetGeneralDatabase().QueryExecute(QStringLiteral("Delete From GoogleSchedule"));
        doc.GetGeneralDatabase().QueryExecute(QStringLiteral("Update QDCalender Set nextSyncToken = ''"));
        // Start runs before the timer, so only PullEvents is measured.
        sync.Start(nullptr);
        QElapsedTimer timer;
        timer.start();
        sync.PullEvents();
        measured.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Runs alternate, one sync then one baseline, so both sides see the same conditions.
        baseline.push_back(Baseline(provider.BaseUrl(), transport.caFile, provider.AccessToken(),
                                    home.filePath(QStringLiteral("scratch.db"))));
    }
    // The median of five values is the third once they are sorted.
    const double m = bench::Median(measured);
    const double b = bench::Median(baseline);
    std::printf("google full read of %d events: %.1f ms; baseline %.1f ms; ratio %.2f (target <= 2)\n", kEvents, m, b,
                m / b);
    std::printf("goal %s\n", m <= 2 * b ? "met" : "not met");
    curl_global_cleanup();
    return 0;
}
