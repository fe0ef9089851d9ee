// The Outlook import's OK handler (read the exported files, convert every
// item, test each against the store) on an .ics of 10,000 events (one in ten
// repeating, Korean summaries) and a .vcf of 5,000 cards, all of them already
// stored, against a baseline of libical parsing the same .ics plus one
// prepared SELECT each of the stored Schedule and AddressBook rows decoded
// into plain structs. Median of 5 interleaved runs; PASS when the handler
// takes at most three times the baseline and keeps nothing.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>

#include <libical/ical.h>

#include "BenchUtil.h"
#include "data/QDTransaction.h"
#include "data/TrellaneDoc.h"
#include "exchange/OutlookSyncDlg.h"
#include "platform/UserPrompt.h"
#include "platform/WinTypes.h"

namespace {

// Calendar must emit exactly this many VEVENTs, because Baseline checks its parsed event count
// against kEvents and reports any difference on stderr.
constexpr int kEvents = 10000;
constexpr int kCards = 5000;

// Answers the picker with the two files and every message with OK.
class BenchPrompt : public CUserPrompt
{
public:
    // Returned unchanged on every picker call; main fills it with cal.ics and then contacts.vcf
    // before the prompt is installed.
    QStringList paths;
    int messages = 0;
    // Answers each message the handler shows with IDOK, so no box waits for a user; the running
    // count is printed with the results.
    int ShowMessage(int, int, QObject*) override
    {
        ++messages;
        return IDOK;
    }
    QStringList GetOpenFilesOrFolder(const QString&, const QString&, const QString&, QObject*) override
    {
        return paths;
    }
};

// Builds one VCALENDAR in which every tenth event (n = 0, 10, 20, …) gets a weekly RRULE, so 1,000
// of the 10,000 events repeat, and each event has a 15-minute display alarm.
QByteArray Calendar()
{
    QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n";
    for (int n = 0; n < kEvents; ++n) {
        // Days cycle through 1–28, months advance every 28 events, and hours through 8–17; for n =
        // 30 that is day 3, month 2, hour 8, giving DTSTART:20250203T080000.
        const int day = 1 + n % 28, month = 1 + (n / 28) % 12, hour = 8 + n % 10;
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(n) + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:"
                + QStringLiteral("주간 회의 %1").arg(n).toUtf8() + "\r\nDESCRIPTION:안건 정리\r\n"
                + QStringLiteral("DTSTART:2025%1%2T%3%4\r\n")
                      .arg(month, 2, 10, QChar(u'0'))
                      .arg(day, 2, 10, QChar(u'0'))
                      .arg(hour, 2, 10, QChar(u'0'))
                      .arg(QStringLiteral("0000"))
                      .toUtf8()
                + "DURATION:PT1H\r\n" + (n % 10 == 0 ? "RRULE:FREQ=WEEKLY;BYDAY=MO,WE;COUNT=10\r\n" : "")
                + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

// Each card has a name, phone, email and address built from n, so every card differs; n = 0 gives
// the phone number 010-1000-0000.
QByteArray Cards()
{
    QByteArray text;
    for (int n = 0; n < kCards; ++n) {
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:" + QStringLiteral("홍길동 %1").arg(n).toUtf8()
                + "\r\nTEL;TYPE=CELL:010-" + QByteArray::number(1000 + n) + "-0000\r\nEMAIL:u" + QByteArray::number(n)
                + "@example.kr\r\nORG:회사;부서\r\nADR;TYPE=WORK:;;판교로 " + QByteArray::number(n)
                + ";성남시;경기도;13487;대한민국\r\nCATEGORIES:Friends\r\nBDAY:1980-05-07\r\nREV:20250101T000000Z\r\n"
                  "END:VCARD\r\n";
    }
    return text;
}

// Fails on an open error or a short write; main then exits with 2.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The handler on a fresh dialog; milliseconds, and the records kept.
double Handler(int& kept)
{
    // A new dialog on each run, so lists left over from an earlier run are not counted in kept.
    COutlookSyncDlg dialog;
    // Both boxes are ticked so the handler converts both the calendar and the cards.
    for (int id : {COutlookSyncDlg::IDC_CHK_SCHEDULE, COutlookSyncDlg::IDC_CHK_ADDRESS})
        dialog.GetCheckBox(id)->setChecked(true);
    QElapsedTimer timer;
    // Only the OK handler is timed, not building the dialog or ticking the boxes.
    timer.start();
    dialog.OnBnClickedBtnIdcBtnTakeOutlookOk();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // main stored every item before the timed runs, so the pass rule expects both lists to be
    // empty here.
    kept = int(dialog.GetScheduleList().size() + dialog.GetAddressList().size());
    return ms;
}

// The fields follow the seven columns of Baseline's first SELECT, in order, and the brace
// initialiser fills them by that position.
struct PlainSchedule {
    QString key, content;
    double start, end;
    int allday, alarm, repeat;
};
struct PlainContact {
    QString key, name, email, phone;
};

double Baseline(const QByteArray& ics, const QString& dataPath)
{
    QElapsedTimer timer;
    timer.start();
    // QByteArray keeps a terminating NUL after its data, so constData() can be handed to libical
    // as a C string.
    icalcomponent* root = icalparser_parse_string(ics.constData());
    int events = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
        ++events;
    icalcomponent_free(root);

    sqlite3* db = nullptr;
    // Read-only, so the baseline cannot change the store that the following handler runs test
    // against.
    bench::Check(sqlite3_open_v2(QFile::encodeName(dataPath).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db,
                 "open");
    std::vector<PlainSchedule> schedules;
    sqlite3_stmt* stmt = nullptr;
    bench::Check(sqlite3_prepare_v2(db,
                                    "Select GUIDKey, Content, StartTime, EndTime, Allday, Alarm, Repeat From Schedule "
                                    "Where IsDelete = 0",
                                    -1, &stmt, nullptr),
                 db, "prepare");
    // Any result other than SQLITE_ROW ends the loop, so a step error shows up only as a low row
    // count.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        schedules.push_back({bench::ColumnText(stmt, 0), bench::ColumnText(stmt, 1), sqlite3_column_double(stmt, 2),
                             sqlite3_column_double(stmt, 3), sqlite3_column_int(stmt, 4),
                             sqlite3_column_int(stmt, 5), sqlite3_column_int(stmt, 6)});
    sqlite3_finalize(stmt);
    std::vector<PlainContact> contacts;
    bench::Check(sqlite3_prepare_v2(db, "Select GUIDKey, Name, Email, MobilePhone From AddressBook Where IsDelete = 0",
                                    -1, &stmt, nullptr),
                 db, "prepare");
    while (sqlite3_step(stmt) == SQLITE_ROW)
        contacts.push_back({bench::ColumnText(stmt, 0), bench::ColumnText(stmt, 1), bench::ColumnText(stmt, 2),
                            bench::ColumnText(stmt, 3)});
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    // The check comes after the clock stops so its output is not timed; a mismatch is only
    // reported and does not change the result.
    if (events != kEvents || schedules.size() < std::size_t(kEvents) || contacts.size() < std::size_t(kCards))
        std::fprintf(stderr, "baseline read %d events, %zu schedules, %zu contacts\n", events, schedules.size(),
                     contacts.size());
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is constructed, since the platform plugin is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    bench::UsePrivateFolders(home);
    const QString folder = home.filePath(QStringLiteral("store"));
    // Setup failures exit with 2, so they can be told apart from a missed goal, which exits with
    // 1.
    if (!bench::CopyBlankDataFiles(folder))
        return 2;
    const QString dataPath = folder + QStringLiteral("/KVEData.vdb");
    const QByteArray ics = Calendar();
    BenchPrompt prompt;
    prompt.paths = {home.filePath(QStringLiteral("cal.ics")), home.filePath(QStringLiteral("contacts.vcf"))};
    if (!Write(prompt.paths[0], ics) || !Write(prompt.paths[1], Cards()))
        return 2;
    // Installed before any dialog runs, so all picker and message calls come to BenchPrompt.
    CUserPrompt::Install(&prompt);

    auto doc = std::make_unique<CTrellaneDoc>(dataPath, folder + QStringLiteral("/KVEFile.vdb"));
    {
        // The store holds every item already.
        COutlookSyncDlg dialog;
        for (int id : {COutlookSyncDlg::IDC_CHK_SCHEDULE, COutlookSyncDlg::IDC_CHK_ADDRESS})
            dialog.GetCheckBox(id)->setChecked(true);
        // An untimed handler run produces the records that are then stored, so the timed runs meet
        // items that are already in the store.
        dialog.OnBnClickedBtnIdcBtnTakeOutlookOk();
        CQDTransaction transaction(doc->GetGeneralDatabase());
        for (const QList<CBaseData*>& list : {dialog.GetScheduleList(), dialog.GetAddressList()})
            for (CBaseData* record : list)
                doc->NewData(record);
        // A failed commit would leave the store without the items, so the run stops with 2.
        if (!transaction.Commit())
            return 2;
    }

    std::vector<double> handler, baseline;
    int kept = 0;
    // The two sides take turns in each run, so slow drift over the run affects both medians alike.
    for (int run = 0; run < 5; ++run) {
        handler.push_back(Handler(kept));
        baseline.push_back(Baseline(ics, dataPath));
    }
    const double h = bench::Median(handler), b = bench::Median(baseline);
    std::printf("outlook import handler %.1f ms, baseline %.1f ms, ratio %.2f, kept %d, messages %d\n", h, b, h / b,
                kept, prompt.messages);
    // Passing needs both the time ratio and zero records kept.
    const bool pass = h <= 3.0 * b && kept == 0;
    std::printf("goal %s\n", pass ? "met" : "not met");
    // The document is released while BenchPrompt is still installed, and only then is the prompt
    // removed.
    doc.reset();
    CUserPrompt::Install(nullptr);
    return pass ? 0 : 1;
}
